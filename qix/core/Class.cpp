#include <qix/core/Class.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>

namespace qix
{
namespace
{
// Asked for every member of every new object.
const juce::String& propagateChildrenChangesName()
{
    static const juce::String name("propagateChildrenChanges");
    return name;
}
} // namespace

Class*& Object::staticClassSlot()
{
    static Class* slot = nullptr;
    return slot;
}

Class*& Class::staticClassSlot()
{
    static Class* slot = nullptr;
    return slot;
}

juce::String VariableSignature::getFriendlyName() const
{
    const juce::String declared = attributes.getString("friendlyName", {});
    return declared.isNotEmpty() ? declared : Class::makeFriendlyName(name, true);
}

// --- class objects ------------------------------------------------------------------

Class::Class()
{
}

Class::~Class()
{
    deletePrototype();
}

Class* Class::computeClass() const
{
    return Class::getStaticClass();
}

juce::String Class::getOrganization() const
{
    return "Kavel";
}

Object* Class::getVariable(Object* instance, int index) const
{
    return baseClass != nullptr ? baseClass->getVariable(instance, index) : nullptr;
}

void Class::assignTo(Object& target) const
{
    if (auto* holder = Object::castTo<ClassObject>(&target))
        holder->set(const_cast<Class*>(this), true);
}

// --- declaring -------------------------------------------------------------------------

StatePtr Class::parseDeclarationLiteral(ExecutionContext& context, const juce::String& literal,
                                        const juce::String& attributeName, const juce::String& variableName) const
{
    juce::String stream = "Declaration of " + getName() + "::";
    if (variableName.isNotEmpty())
        stream += variableName + "::";
    return State::parse(context, literal, stream + attributeName);
}

void Class::declareVariable(ExecutionContext& context, const juce::String& classExpressionText,
                            const juce::String& name, bool readOnly, const StateMap& variableAttributes)
{
    Class* declared = resolveClassExpression(classExpressionText);
    if (declared == nullptr)
    {
        context.error("Could not parse class name: " + classExpressionText + " (in " + getName() + ")");
        declared = ClassRegistry::getInstance().findClass("Void");
    }
    VariableSignature::Ptr signature = new VariableSignature();
    signature->attributes = variableAttributes;
    signature->declaredClass = declared;
    signature->name = name;
    signature->readOnly = readOnly;
    declarations.push_back(signature);
}

void Class::copyVariableDeclarations(const juce::String& classExpressionText, int first, int count)
{
    const Class* source = resolveClassExpression(classExpressionText);
    if (source == nullptr)
        return;
    const int available = source->getNumVariables();
    const int end = count < 0 ? available : juce::jmin(available, first + count);
    for (int i = juce::jmax(0, first); i < end; ++i)
        declarations.push_back(source->declarations[static_cast<size_t>(i)]);
}

void Class::setAttribute(ExecutionContext& context, const juce::String& name, StatePtr state)
{
    if (state == nullptr)
        return;
    attributes.set(name, state);

    if (state->getKind() != State::Kind::String || !name.endsWith("Origin"))
        return;
    const juce::String targetName = name.dropLastCharacters(6);
    const StatePtr target = attributes.get(targetName);
    if (target == nullptr)
        return;
    // A relative origin is never read, and never made a file (which JUCE
    // reports as a fault): only an absolute path may replace a source.
    if (!juce::File::isAbsolutePath(state->getString()))
        return;
    const juce::File file(state->getString());
    if (!file.existsAsFile())
        return;
    const juce::String text = file.loadFileAsString().replace("\r\n", "\n").trim();
    if (text.isEmpty())
        return;
    if (target->getKind() == State::Kind::String)
    {
        if (target->getString().trim() != text)
            target->setString(text);
        return;
    }
    if (StatePtr parsed = State::parse(context, text, targetName))
        setAttributeSilently(targetName, parsed);
}

void Class::setAttributeSilently(const juce::String& name, StatePtr state)
{
    ExecutionContext silent;
    setAttribute(silent, name, std::move(state));
}

void Class::setVariableAttribute(const juce::String& variableName, const juce::String& attributeName, StatePtr state)
{
    if (state == nullptr)
        return;
    for (auto& d : declarations)
        if (d->name == variableName)
        {
            d->attributes.set(attributeName, state);
            return;
        }
}

// --- attributes ------------------------------------------------------------------------------

bool Class::getBooleanAttribute(const juce::String& name, bool defaultValue, const StateMap* first) const
{
    if (first != nullptr && first->contains(name))
        return first->getBoolean(name, defaultValue);
    return attributes.getBoolean(name, defaultValue);
}

int64_t Class::getIntegerAttribute(const juce::String& name, int64_t defaultValue, const StateMap* first) const
{
    if (first != nullptr && first->contains(name))
        return first->getInteger(name, defaultValue);
    return attributes.getInteger(name, defaultValue);
}

double Class::getRealAttribute(const juce::String& name, double defaultValue, const StateMap* first) const
{
    if (first != nullptr && first->contains(name))
        return first->getReal(name, defaultValue);
    return attributes.getReal(name, defaultValue);
}

juce::String Class::getTextAttribute(const juce::String& name, const juce::String& defaultValue,
                                     const StateMap* first) const
{
    if (first != nullptr && first->contains(name))
        return first->getString(name, defaultValue);
    return attributes.getString(name, defaultValue);
}

std::vector<const Class*> Class::getClassListAttribute(const juce::String& name) const
{
    const State* s = attributes.getState(name);
    return s != nullptr ? s->getClassList() : std::vector<const Class*>{};
}

Class* Class::getClassAttribute(const juce::String& name, Class* defaultValue) const
{
    const State* s = attributes.getState(name);
    if (s != nullptr && s->getKind() == State::Kind::ClassExpression)
        return const_cast<Class*>(s->getClassValue());
    if (s == nullptr)
    {
        if (defaultValue != nullptr)
            return defaultValue;
        if (name == "interpolationKey" || name == "diff")
            return const_cast<Class*>(this);
    }
    return defaultValue;
}

juce::StringArray Class::listAttributesOfKind(State::Kind kind, const juce::String& prefix) const
{
    juce::StringArray result;
    for (int i = 0; i < attributes.size(); ++i)
    {
        const auto& s = attributes.getEntryState(i);
        if (s != nullptr && s->getKind() == kind && attributes.getEntryName(i).startsWith(prefix))
            result.add(attributes.getEntryName(i));
    }
    return result;
}

// --- names ------------------------------------------------------------------------------------

juce::String Class::getName() const
{
    return expression != nullptr ? expression->toString() : juce::String();
}

juce::String Class::getIdentifierText() const
{
    return expression != nullptr ? expression->toIdentifierText() : juce::String();
}

juce::String Class::getFriendlyName() const
{
    const juce::ScopedLock sl(friendlyNameLock);
    if (friendlyName.isEmpty())
        friendlyName = computeFriendlyName();
    return friendlyName;
}

juce::String Class::computeFriendlyName() const
{
    const juce::String own = attributes.getString("friendlyName", {});
    if (own.isNotEmpty() && (baseClass == nullptr || own != baseClass->getAttributes().getString("friendlyName", {})))
        return own;

    juce::String name = getName();
    for (const Class* base = baseClass; base != nullptr; base = base->baseClass)
    {
        const juce::String suffix = base->attributes.getString("nameForFriendlyNames", base->getIdentifierText());
        if (suffix.isNotEmpty() && name.endsWith(suffix)
            && !base->attributes.getBoolean("keepNameInFriendlyNames", false))
        {
            if (suffix.length() < name.length())
                name = name.dropLastCharacters(suffix.length());
            break;
        }
    }
    return makeFriendlyName(name, true);
}

juce::String Class::makeFriendlyName(const juce::String& identifier, bool capitalise)
{
    juce::StringArray words;
    juce::String word;
    juce::juce_wchar previous = 0;
    for (auto p = identifier.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        const bool startsWord = (juce::CharacterFunctions::isUpperCase(c) || juce::CharacterFunctions::isDigit(c))
                                && juce::CharacterFunctions::isLowerCase(previous);
        if (startsWord && word.isNotEmpty())
        {
            words.add(word);
            word.clear();
        }
        word += juce::String::charToString(c);
        previous = c;
    }
    if (word.isNotEmpty())
        words.add(word);

    for (auto& w : words)
    {
        const juce::String first = w.substring(0, 1);
        const bool small = words.size() > 1 && (w.equalsIgnoreCase("in") || w.equalsIgnoreCase("of"));
        if (capitalise && !small)
            w = first.toUpperCase() + w.substring(1);
        else
            w = first.toLowerCase() + w.substring(1);
    }
    return words.joinIntoString(" ");
}

// --- variables ----------------------------------------------------------------------------------

const VariableSignature* Class::getVariableDeclaration(int index) const
{
    if (index < 0 || index >= getNumVariables())
        return nullptr;
    return declarations[static_cast<size_t>(index)].get();
}

int Class::findVariableIndex(const juce::String& name) const
{
    // Names read back from States made in this process share the text of
    // the declaration's name: found by the text's address before any
    // comparing of characters.
    for (size_t i = 0; i < declarations.size(); ++i)
        if (declarations[i]->name.getCharPointer().getAddress() == name.getCharPointer().getAddress())
            return static_cast<int>(i);
    for (size_t i = 0; i < declarations.size(); ++i)
        if (declarations[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

const VariableSignature* Class::findVariableDeclaration(const juce::String& name) const
{
    return getVariableDeclaration(findVariableIndex(name));
}

// --- instances ------------------------------------------------------------------------------------

Object* Class::getPrototype()
{
    const juce::ScopedLock sl(prototypeLock);
    if (prototype == nullptr)
        prototype = createPrototype();
    return prototype;
}

void Class::deletePrototype()
{
    const juce::ScopedLock sl(prototypeLock);
    delete prototype;
    prototype = nullptr;
}

Object* Class::createPrototype()
{
    Object* instance = createInstance();
    if (instance == nullptr)
        return nullptr;
    instance->setOwner(this);
    instance->disableReferenceCounting();
    instance->setFlag(Prototype);
    initializePrototype(instance);
    return instance;
}

Object* Class::createObject(Object* owner)
{
    if (isAbstract())
        return nullptr;
    Object* proto = getPrototype();
    Object* instance = createInstance();
    if (instance == nullptr)
        return nullptr;
    instance->enableReferenceCounting();
    instance->setOwner(owner);
    initializeObject(instance, proto);
    instance->setNumChanges(0);
    return instance;
}

Object* Class::createObjectFromState(ExecutionContext& context, const State& state, Object* owner)
{
    Object* created = nullptr;
    if (state.getClassExpression() == nullptr)
    {
        State tagged(state);
        tagged.setClass(this);
        created = Object::createObjectFromState(context, tagged, nullptr, 1, owner);
    }
    else
        created = Object::createObjectFromState(context, state, nullptr, 1, owner);
    if (created == nullptr)
        context.error("Could not create object \"" + state.toString() + "\"");
    return created;
}

void Class::initializeObject(Object* instance, Object* proto)
{
    instance->setClass(this);
    const ScopedAssignment initializing(*instance);
    for (int i = 0; i < getNumVariables(); ++i)
    {
        const VariableSignature* d = declarations[static_cast<size_t>(i)].get();
        Object* v = getVariable(instance, i);
        if (v == nullptr)
            continue;
        v->setOwner(instance);
        if (proto != nullptr)
            if (Object* from = getVariable(proto, i))
                from->copyTo(*v);
        if (d->attributes.getBoolean(propagateChildrenChangesName(), false))
            v->setFlag(PropagateChildrenChanges);
        if (d->declaredClass != nullptr)
            d->declaredClass->initializeObject(v, nullptr);
        v->setNumChanges(0);
    }
}

void Class::initializePrototype(Object* instance)
{
    instance->setClass(this);
    for (int i = 0; i < getNumVariables(); ++i)
    {
        const VariableSignature* d = declarations[static_cast<size_t>(i)].get();
        Object* v = getVariable(instance, i);
        if (v == nullptr)
            continue;
        v->setOwner(instance);
        if (d->declaredClass != nullptr)
            d->declaredClass->initializePrototype(v);
        if (const State* defaultState = d->attributes.getState("default"))
        {
            ExecutionContext silent;
            v->loadFromState(silent, *defaultState, nullptr, 1);
        }
        if (d->attributes.getBoolean(propagateChildrenChangesName(), false))
            v->setFlag(PropagateChildrenChanges);
    }
}

// --- class tests and lookups ------------------------------------------------------------------------

namespace
{
bool parametersCompatible(const State& mine, const State& theirs)
{
    if (mine.getKind() != theirs.getKind())
        return false;
    if (mine.getKind() == State::Kind::ClassExpression)
    {
        const Class* a = mine.getClassValue();
        const Class* b = theirs.getClassValue();
        return a != nullptr && b != nullptr && a->inheritsFrom(b);
    }
    if (mine.getKind() == State::Kind::Variables)
    {
        if (mine.getNumVariables() != theirs.getNumVariables())
            return false;
        for (int i = 0; i < mine.getNumVariables(); ++i)
            if (!parametersCompatible(mine.getVariableState(i), theirs.getVariableState(i)))
                return false;
        return true;
    }
    return false;
}
} // namespace

bool Class::inheritsFrom(const Class* other) const
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (baseClass != nullptr && baseClass->inheritsFrom(other))
        return true;
    if (expression == nullptr || expression->getKind() != ClassExpression::TemplateInstance)
        return false;
    const ClassExpression* theirs = other->expression;
    if (theirs == nullptr)
        return false;
    if (theirs->getKind() == ClassExpression::Name)
        return theirs->getName() == expression->getName();
    if (theirs->getKind() == ClassExpression::TemplateInstance && theirs->getName() == expression->getName()
        && expression->getParameters() != nullptr && theirs->getParameters() != nullptr)
        return parametersCompatible(*expression->getParameters(), *theirs->getParameters());
    return false;
}

const Class* Class::commonBaseClass(const Class* other) const
{
    if (other == nullptr)
        return nullptr;
    if (inheritsFrom(other))
        return other;
    if (other->inheritsFrom(this))
        return this;
    const Class* root = Object::getStaticClass();
    if (this == root || other == root)
        return root;
    const Class* a = baseClass != nullptr ? baseClass->commonBaseClass(other) : nullptr;
    const Class* b = other->baseClass != nullptr ? commonBaseClass(other->baseClass) : nullptr;
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    return a->inheritsFrom(b) ? a : b;
}

Class* Class::resolveClassExpression(const juce::String& text) const
{
    auto& registry = ClassRegistry::getInstance();
    juce::String ignored;
    const ClassExpression* parsed = registry.parseClassExpression(text, ignored);
    if (parsed == nullptr)
        return nullptr;
    return registry.getClassWithError(parsed->substitute(this), ignored);
}

namespace
{
void appendCandidates(const ClassExpression* e, const juce::String& suffix, juce::StringArray& out)
{
    if (e == nullptr)
        return;
    if (e->getKind() != ClassExpression::TemplateInstance)
    {
        out.add(e->toString() + suffix);
        return;
    }
    const State* p = e->getParameters().get();
    const juce::String own = e->getName() + suffix;
    if (p != nullptr && p->getKind() == State::Kind::ClassExpression)
        appendCandidates(p->getClassExpressionValue(), own, out);
    else if (p != nullptr && p->getKind() == State::Kind::Variables)
    {
        juce::String joined;
        for (int i = 0; i < p->getNumVariables(); ++i)
        {
            const State& v = p->getVariableState(i);
            joined += v.getKind() == State::Kind::ClassExpression && v.getClassExpressionValue() != nullptr
                          ? v.getClassExpressionValue()->toIdentifierText()
                          : v.toString();
        }
        out.add(joined + own);
    }
    else if (p != nullptr)
        out.add(p->toString() + own);
    out.add(own);
}
} // namespace

Class* Class::findCompanionClass(const juce::String& suffix)
{
    auto& registry = ClassRegistry::getInstance();
    // A class declared since may be the answer, and an undeclared one is
    // deleted: answers from before either are dropped.
    const uint64_t declarations = registry.getDeclarationCount();
    {
        const juce::ScopedLock sl(companionLock);
        if (companionCacheDeclarations != declarations)
        {
            companionCache.clear();
            companionCacheDeclarations = declarations;
        }
        if (const auto it = companionCache.find(suffix); it != companionCache.end())
            return it->second;
    }
    Class* answer = nullptr;
    for (Class* k = this; k != nullptr && answer == nullptr; k = k->baseClass)
    {
        juce::StringArray candidates;
        appendCandidates(k->expression, suffix, candidates);
        const bool templateInstance =
            k->expression != nullptr && k->expression->getKind() == ClassExpression::TemplateInstance;
        for (const auto& candidate : candidates)
        {
            Class* d = registry.getClass(registry.internName(candidate));
            if (d == nullptr)
                continue;
            const Class* target = d->getClassAttribute("target");
            const bool hasTarget = d->getAttributes().contains("target") && target != nullptr;
            if (hasTarget && !inheritsFrom(target) && suffix != "GroupCommand" && suffix != "SelectionMenu"
                && !(templateInstance && candidate == k->expression->getName() + suffix))
                continue;
            answer = d;
            break;
        }
    }
    const juce::ScopedLock sl(companionLock);
    if (companionCacheDeclarations == declarations && registry.getDeclarationCount() == declarations)
        companionCache[suffix] = answer;
    return answer;
}

// --- life of a class object -------------------------------------------------------------------------

void Class::initialize()
{
    if (initialized)
        return;
    initialized = true;

    juce::String collected;
    ToStringExecutionContext context(&collected);
    declareClassAttributes(context);
    const StateMap own = attributes;

    baseClass = getBaseClass();
    if (baseClass != nullptr)
    {
        baseClass->initialize();
        attributes = baseClass->attributes;
        for (int i = 0; i < own.size(); ++i)
            attributes.set(own.getEntryName(i), own.getEntryState(i));

        for (const auto& inherited : baseClass->declarations)
        {
            VariableSignature::Ptr copy = new VariableSignature();
            copy->attributes = inherited->attributes;
            copy->declaredClass = inherited->declaredClass;
            copy->name = inherited->name;
            copy->readOnly = inherited->readOnly;
            declarations.push_back(copy);
        }
    }
    collected.clear();
    declareVariables(context);
    ClassRegistry::getInstance().classInitialized(this);
}

void Class::deinitialize()
{
    if (!initialized)
        return;
    deletePrototype();
    if (ClassRegistry* registry = ClassRegistry::getInstanceIfExists())
        registry->classDeinitialized(this);
    initialized = false;
    declarations.clear();
    attributes.clear();
    {
        const juce::ScopedLock sl(companionLock);
        companionCache.clear();
    }
    {
        const juce::ScopedLock sl(friendlyNameLock);
        friendlyName.clear();
    }
    baseClass = nullptr;
}

// --- template-generated classes -------------------------------------------------------------------------

void TemplateGeneratedClass::declareClassAttributes(ExecutionContext&)
{
    for (const auto& [name, state] : templateParameters)
        setAttributeSilently(name, state);
}

void TemplateGeneratedClass::setTemplateParameter(const juce::String& parameterName, StatePtr state)
{
    for (auto& p : templateParameters)
        if (p.first == parameterName)
        {
            p.second = state;
            return;
        }
    templateParameters.emplace_back(parameterName, state);
}

// --- class-valued variables -------------------------------------------------------------------------------

void ClassObject::set(Class* classObject, bool notify)
{
    if (value == classObject)
        return;
    value = classObject;
    if (notify)
        changed();
}

void ClassObject::copyTo(Object& target) const
{
    if (auto* holder = Object::castTo<ClassObject>(&target))
        holder->set(value, true);
}

bool ClassObject::equals(const Object& other) const
{
    const auto* holder = Object::castTo<ClassObject>(&other);
    return holder != nullptr && holder->value == value;
}

juce::String ClassObject::toString() const
{
    return value != nullptr ? value->getName() : juce::String("<null>");
}

juce::String ClassObject::getFriendlyName() const
{
    return value != nullptr ? value->getFriendlyName() : juce::String("<null>");
}

bool ClassObject::load(ObjectImporter& importer)
{
    const State& state = importer.getCurrentState();
    if (state.getKind() == State::Kind::String)
    {
        set(state.getString().isEmpty() ? nullptr : ClassRegistry::getInstance().findClass(state.getString()), true);
        return true;
    }
    if (state.getKind() == State::Kind::Void)
    {
        set(nullptr, true);
        return true;
    }
    if (state.getKind() != State::Kind::ClassExpression)
    {
        importer.reportError(getClassName() + "::load()", "Unexpected state type");
        return false;
    }
    set(const_cast<Class*>(state.getClassValue()), true);
    return true;
}
} // namespace qix
