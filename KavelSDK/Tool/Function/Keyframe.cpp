#include <KavelSDK/Tool/Function/Keyframe.h>

#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>

namespace kavel
{
namespace
{
const std::vector<TypedFunctionMember>& keyframeMembers()
{
    static const qix::AttributeDeclarations interpolatorAttributes = {{"propagateChildrenChanges", "True"},
                                                                      {"default", "=> 'StepKeyframeInterpolator void"}};
    static const std::vector<TypedFunctionMember> members = {
        {.type = "input", .name = "position"},
        {.type = "PositiveInteger", .name = "priority", .attributes = {{"advanced", "True"}}},
        {.type = "output:interpolationKey", .name = "key"},
        {.type = "Boolean", .name = "linkInterpolators", .attributes = {{"default", "True"}}},
        {.type = "OwnedPointer(KeyframeInterpolator)",
         .name = "inputInterpolator",
         .attributes = interpolatorAttributes},
        {.type = "OwnedPointer(KeyframeInterpolator)",
         .name = "outputInterpolator",
         .attributes = interpolatorAttributes}};
    return members;
}

const qix::AttributeDeclarations& noAttributes()
{
    static const qix::AttributeDeclarations none;
    return none;
}

qix::Object* makeKeyframe()
{
    return new Keyframe();
}

template <class T>
T* makeInterpolator()
{
    qix::Class* c = T::getStaticClass();
    return c != nullptr ? static_cast<T*>(c->createObject()) : nullptr;
}

// Makes destination equal to source: emptied with it, given a new object of
// its class when it holds none or one of another class, then copied into.
void makeEqual(const qix::OwnedPointer<KeyframeInterpolator>& source, qix::OwnedPointer<KeyframeInterpolator>& target)
{
    const KeyframeInterpolator* from = source.get();
    if (from == nullptr)
    {
        target.set(nullptr, true);
        return;
    }
    KeyframeInterpolator* to = target.get();
    if (to == nullptr || to->getClass() != from->getClass())
    {
        qix::Class* c = from->getClass();
        to = c != nullptr ? dynamic_cast<KeyframeInterpolator*>(c->createObject()) : nullptr;
        if (to == nullptr)
            return;
        target.set(to, true);
    }
    from->copyTo(*to);
}

bool isPositionClassWithin(const qix::Class* c, int depth)
{
    if (c == nullptr || depth > 8)
        return false;
    if (c->inheritsFrom(Canvas2dPosition::getStaticClass()) || c->inheritsFrom(Position3d::getStaticClass()))
        return true;
    const qix::VariableSignature* member = c->findVariableDeclaration("position");
    return member != nullptr && isPositionClassWithin(member->declaredClass, depth + 1);
}

// The state of an interpolator that an older key named by a text, with its
// separate data: "Linear", "Smooth", "Bezier" (with the data's "time" and
// "value") or a step.
qix::StatePtr convertOlderInterpolator(const juce::String& text, const qix::State* data, qix::Class* outputClass)
{
    qix::Class* c = StepKeyframeInterpolator::getStaticClass();
    if (text == "Linear")
        c = LinearKeyframeInterpolator::getStaticClass();
    else if (text == "Smooth")
        c = SmoothKeyframeInterpolator::getStaticClass();
    else if (text == "Bezier" && outputClass != nullptr)
        if (qix::Class* bezier = qix::findTemplateClass("BezierKeyframeInterpolator", outputClass))
            c = bezier;
    const qix::Ref<qix::Object> made(c != nullptr ? c->createObject() : nullptr);
    if (made.get() == nullptr)
        return nullptr;
    qix::StatePtr state = made->exportToState(false);
    if (state == nullptr)
        return nullptr;
    state->setClass(c);
    const qix::State* content =
        data != nullptr && data->getKind() == qix::State::Kind::OwnedPointer ? data->getPointedState().get() : nullptr;
    if (text == "Bezier" && content != nullptr)
    {
        if (qix::StatePtr time = content->findVariable("time"))
        {
            state->removeVariable("timeProportion");
            state->addVariable("timeProportion", time);
        }
        // No class declares it: loading reports it, and the old tangent (an
        // offset, not a rate) is not used.
        if (qix::StatePtr value = content->findVariable("value"))
            state->addVariable("deltaValue", value);
    }
    return state;
}

// A copy of an older key's state whose interpolators stored as texts are
// states of interpolators; none when there is nothing to convert.
qix::StatePtr convertOlderKeyState(const qix::State& stored, qix::Class* outputClass)
{
    static const char* const pairs[][2] = {{"inputInterpolator", "inputInterpolationData"},
                                           {"outputInterpolator", "outputInterpolationData"}};
    qix::StatePtr converted;
    for (const auto& pair : pairs)
    {
        const qix::StatePtr entry = (converted != nullptr ? *converted : stored).findVariable(pair[0]);
        if (entry == nullptr || entry->getKind() != qix::State::Kind::String)
            continue;
        if (converted == nullptr)
            converted = new qix::State(stored);
        const qix::StatePtr data = converted->findVariable(pair[1]);
        const qix::StatePtr interpolator = convertOlderInterpolator(entry->getString(), data.get(), outputClass);
        converted->removeVariable(pair[0]);
        converted->removeVariable(pair[1]);
        if (interpolator == nullptr)
            continue;
        qix::StatePtr pointer(new qix::State());
        pointer->setOwnedPointer(interpolator);
        converted->addVariable(pair[0], pointer);
    }
    return converted;
}
} // namespace

bool isInterpolable(const qix::Class* classObject)
{
    auto* c = const_cast<qix::Class*>(classObject);
    if (c == nullptr)
        return false;
    if (const qix::Object* prototype = c->getPrototype();
        prototype != nullptr && prototype->getNumNumericComponents() > 0)
        return true;
    if (!c->inheritsFrom(qix::ObjectOwnedVector::getStaticClass()))
        return false;
    qix::Class* element = c->getClassAttribute("target");
    const qix::Object* elementPrototype = element != nullptr ? element->getPrototype() : nullptr;
    return elementPrototype != nullptr && elementPrototype->getNumNumericComponents() > 0;
}

bool isPositionClass(const qix::Class* classObject)
{
    return isPositionClassWithin(classObject, 0);
}

Keyframe::Keyframe()
{
    adoptKeyMembers();
}

Keyframe::Keyframe(qix::Class* input, qix::Class* output, qix::Class* keyClass)
{
    adoptKeyMembers();
    if (keyClass != nullptr)
    {
        setClass(keyClass);
        inputClass = input;
        outputClass = output;
        return;
    }
    if (input != nullptr && output != nullptr)
        setClass(qix::findClass("Keyframe({input=" + input->getName() + ",output=" + output->getName() + "})"));
}

void Keyframe::adoptKeyMembers()
{
    // Declared only by the typed classes, these members tell the key of
    // their changes in every class.
    for (qix::Object* member :
         {static_cast<qix::Object*>(&priority), static_cast<qix::Object*>(&linkInterpolators),
          static_cast<qix::Object*>(&inputInterpolator), static_cast<qix::Object*>(&outputInterpolator)})
        member->setOwner(this);
    inputInterpolator.setFlag(PropagateChildrenChanges);
    outputInterpolator.setFlag(PropagateChildrenChanges);
}

void Keyframe::setClass(qix::Class* classObject)
{
    if (classObject != nullptr)
    {
        qix::Class* input = classObject->getClassAttribute("input");
        if (input != nullptr && position.get() == nullptr)
        {
            inputClass = input;
            position.createIfEmpty(input, this);
            positionNumber = castTo<qix::Number>(position.get());
        }
        qix::Class* output = classObject->getClassAttribute("output");
        const qix::VariableSignature* keyDeclaration = classObject->findVariableDeclaration("key");
        if (output != nullptr && key.get() == nullptr)
        {
            outputClass = output;
            key.createIfEmpty(keyDeclaration != nullptr ? keyDeclaration->declaredClass : output, this);
            if (auto* list = dynamic_cast<qix::ObjectOwnedVector*>(key.get()))
                list->setFlag(PropagateChildrenChanges);
        }
    }
    PositionedKey::setClass(classObject);
}

double Keyframe::getPositionValue() const
{
    const qix::Number* number = getPosition();
    return number != nullptr ? number->getNumericValue() : 0.0;
}

void Keyframe::setPositionValue(double x)
{
    if (qix::Number* number = getPosition())
        number->setNumericValue(x);
}

qix::Number* Keyframe::getPosition() const
{
    return positionNumber;
}

qix::Number* Keyframe::getValue() const
{
    return castTo<qix::Number>(key.get());
}

void Keyframe::setDefaultInterpolators()
{
    if (!isInterpolable(outputClass))
    {
        inputInterpolator.set(makeInterpolator<StepKeyframeInterpolator>(), true);
        outputInterpolator.set(makeInterpolator<StepKeyframeInterpolator>(), true);
        return;
    }
    if (outputClass->inheritsFrom(qix::ObjectOwnedVector::getStaticClass()))
    {
        inputInterpolator.set(makeInterpolator<SmoothKeyframeInterpolator>(), true);
        outputInterpolator.set(makeInterpolator<SmoothKeyframeInterpolator>(), true);
        return;
    }
    inputInterpolator.set(makeInterpolator<LinearKeyframeInterpolator>(), true);
    outputInterpolator.set(makeInterpolator<LinearKeyframeInterpolator>(), true);
}

Keyframe* Keyframe::extractComponentKeyframe(int c) const
{
    const qix::Object* component = key.get() != nullptr ? key.get()->getNumericComponent(c) : nullptr;
    qix::Class* componentClass = component != nullptr ? component->getClass() : nullptr;
    if (componentClass == nullptr)
        return nullptr;
    auto* made = new Keyframe(inputClass, componentClass);
    made->enableReferenceCounting();
    if (made->position.get() != nullptr && position.get() != nullptr)
        position.get()->copyTo(*made->position.get());
    made->priority.setValue(priority.getValue(), false);
    if (auto* value = castTo<qix::Number>(made->key.get()))
        if (const auto* number = castTo<qix::Number>(component))
            value->setNumericValue(number->getNumericValue());
    made->linkInterpolators.setValue(linkInterpolators.getValue(), false);
    {
        // The copies are equal already: no link to follow.
        const qix::ScopedAssignment copying(*made);
        if (const KeyframeInterpolator* in = inputInterpolator.get())
            made->inputInterpolator.set(in->getComponentInterpolator(c, componentClass), false);
        if (const KeyframeInterpolator* out = outputInterpolator.get())
            made->outputInterpolator.set(out->getComponentInterpolator(c, componentClass), false);
    }
    return made;
}

juce::String Keyframe::toString() const
{
    const juce::String at = position.get() != nullptr ? position.get()->toString() : juce::String();
    const juce::String value = key.get() != nullptr ? key.get()->toString() : juce::String();
    return "Position: " + at + "\n" + "Key: " + value;
}

juce::String Keyframe::getFriendlyName() const
{
    return "Key " + (position.get() != nullptr ? position.get()->toString() : juce::String());
}

uint64_t Keyframe::getChangeCount() const
{
    uint64_t count = PositionedKey::getChangeCount();
    if (const KeyframeInterpolator* in = inputInterpolator.get())
        count += in->getNumChanges();
    if (const KeyframeInterpolator* out = outputInterpolator.get())
        count += out->getNumChanges();
    return count;
}

bool Keyframe::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &inputInterpolator || variable == &outputInterpolator || variable == &linkInterpolators)
        return outputClass != nullptr && isInterpolable(outputClass);
    return PositionedKey::isVariableVisible(variable);
}

void Keyframe::variableChanged(qix::Object* variable, qix::Object* origin)
{
    const bool interpolators =
        variable == &inputInterpolator || variable == &outputInterpolator || variable == &linkInterpolators;
    if (interpolators && linkInterpolators.getValue() && !hasFlag(BeingAssigned)
        && (origin == nullptr || !origin->hasFlag(BeingAssigned)))
    {
        const qix::ScopedAssignment linking(*this);
        if (variable == &outputInterpolator)
            makeEqual(outputInterpolator, inputInterpolator);
        else
            makeEqual(inputInterpolator, outputInterpolator);
    }
    PositionedKey::variableChanged(variable, origin);
}

bool Keyframe::load(qix::ObjectImporter& importer)
{
    const qix::StatePtr converted = convertOlderKeyState(importer.getCurrentState(), outputClass);
    bool loaded = false;
    if (converted != nullptr)
    {
        importer.pushState(converted);
        loaded = PositionedKey::load(importer);
        importer.popState();
    }
    else
        loaded = PositionedKey::load(importer);
    if (linkInterpolators.getValue() && !qix::Object::areEqual(inputInterpolator.get(), outputInterpolator.get()))
        linkInterpolators.setValue(false, true);
    return loaded;
}

bool Keyframe::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "interpolator")
        return PositionedKey::loadVariable(importer, name);
    const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
    if (stored != nullptr && stored->getKind() == qix::State::Kind::String && stored->getString() == "default")
    {
        setDefaultInterpolators();
        return true;
    }
    const bool input = importer.importVariable(name, inputInterpolator);
    // The second side loads from a copy without uids, so that the two
    // pointers never share the object the first load made.
    qix::StatePtr copy(new qix::State());
    if (stored != nullptr)
    {
        qix::StatePtr entry(new qix::State(*stored));
        entry->clearUids();
        copy->addVariable(name, entry);
    }
    importer.pushState(copy);
    const bool output = importer.importVariable(name, outputInterpolator);
    importer.popState();
    return input && output;
}

uint32_t Keyframe::getTypeColour() const
{
    if (const Element* parent = getParentElement())
        return parent->getTypeColour();
    return PositionedKey::getTypeColour();
}

qix::Object* Keyframe::getTypedMember(qix::Object& instance, int member)
{
    auto* keyframe = dynamic_cast<Keyframe*>(&instance);
    if (keyframe == nullptr)
        return nullptr;
    switch (member)
    {
        case 0: return keyframe->position.get();
        case 1: return &keyframe->priority;
        case 2: return keyframe->key.get();
        case 3: return &keyframe->linkInterpolators;
        case 4: return &keyframe->inputInterpolator;
        case 5: return &keyframe->outputInterpolator;
        default: return nullptr;
    }
}

qix::ClassGenerator* Keyframe::createGenerator()
{
    return new KeyframeClassGenerator();
}

qix::TemplateGeneratedClass* KeyframeClassGenerator::createClass()
{
    return new KeyframeClass("Keyframe", &makeKeyframe, nullptr, noAttributes(), keyframeMembers(),
                             &Keyframe::getTypedMember);
}
} // namespace kavel
