#include <Plugins/Tool/Function/ComponentFunctions.h>

#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableHolder.h>
#include <qix/values/Number.h>

#include <algorithm>
#include <limits>

namespace kavel
{
namespace
{
constexpr double largest = std::numeric_limits<double>::max();

const qix::AttributeDeclarations& componentAttributes()
{
    static const qix::AttributeDeclarations attributes = {{"friendlyName", "\"Component\""},
                                                          {"creatableInteractively", "False"}};
    return attributes;
}

const std::vector<TypedFunctionMember>& noMembers()
{
    static const std::vector<TypedFunctionMember> members;
    return members;
}

qix::Object* makeComponentFunction()
{
    return new ComponentFunction();
}

qix::Object* noTypedMember(qix::Object& /*instance*/, int /*member*/)
{
    return nullptr;
}

const FunctionFamilyClassGenerator::Family& componentFamily()
{
    static const FunctionFamilyClassGenerator::Family family{"Function({input=input,output=output})",
                                                             &makeComponentFunction,
                                                             &ComponentFunction::getStaticClass,
                                                             componentAttributes(),
                                                             noMembers(),
                                                             &noTypedMember};
    return family;
}

// Component i of a value: the number it is, or its numeric component i.
qix::Number* componentOf(const qix::Object& value, int i)
{
    if (auto* number = qix::Object::castTo<qix::Number>(const_cast<qix::Object*>(&value)))
        return number;
    return qix::Object::castTo<qix::Number>(value.getNumericComponent(i));
}

// Clears the mark when the question that set it is answered.
class ReadingScope
{
public:
    explicit ReadingScope(bool& flag) noexcept : mark(flag) { mark = true; }
    ~ReadingScope() { mark = false; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    bool& mark;
};

// The class of an interpolator as far as merging goes: every Bezier
// interpolator is one, whatever its value class; none for an empty side.
const qix::Class* mergeClassOf(const KeyframeInterpolator* interpolator)
{
    if (interpolator == nullptr)
        return nullptr;
    if (qix::Object::castTo<BezierKeyframeInterpolator>(interpolator) != nullptr)
        return BezierKeyframeInterpolator::getStaticClass();
    return interpolator->getClass();
}
} // namespace

// --- component ---------------------------------------------------------------------------------

const Function* ComponentFunction::enter() const
{
    return reading ? nullptr : function.get();
}

bool ComponentFunction::getInputRange(double& begin, double& end) const
{
    const Function* referenced = enter();
    if (referenced == nullptr)
        return false;
    const ReadingScope scope(reading);
    return referenced->getInputRange(begin, end);
}

qix::Object* ComponentFunction::getInputEndVariable() const
{
    const Function* referenced = enter();
    if (referenced == nullptr)
        return nullptr;
    const ReadingScope scope(reading);
    return referenced->getInputEndVariable();
}

bool ComponentFunction::compute(double x, qix::Object& output) const
{
    double y = 0.0;
    if (!computeScalar(x, y))
        return false;
    qix::Number* number = componentOf(output, 0);
    if (number == nullptr)
        return false;
    number->setNumericValue(y);
    return true;
}

bool ComponentFunction::computeScalar(double x, double& y) const
{
    const Function* referenced = enter();
    if (referenced == nullptr)
        return false;
    qix::Class* output = referenced->getOutputClass();
    if (output == nullptr)
        return false;
    // Made again for a function of another output class, so that no function
    // writes into an object of a class it does not make.
    if (cache.get() == nullptr || cache->getClass() != output)
        cache = qix::Ref<qix::Object>(output->createObject());
    if (cache.get() == nullptr)
        return false;
    const ReadingScope scope(reading);
    if (!referenced->compute(x, *cache))
        return false;
    const qix::Number* component = componentOf(*cache, static_cast<int>(index.getValue()));
    if (component == nullptr)
        return false;
    y = component->getNumericValue();
    return true;
}

bool ComponentFunction::getOutputRange(double& minimum, double& maximum) const
{
    const auto* keys = castTo<KeyframeFunction>(enter());
    if (keys == nullptr)
        return false;
    double low = largest;
    double high = -largest;
    const int c = static_cast<int>(index.getValue());
    for (size_t i = 0; i < keys->getNumKeyframes(); ++i)
    {
        const Keyframe* key = keys->getKeyframe(i);
        const qix::Object* value = key != nullptr ? key->getKeyValue() : nullptr;
        const qix::Number* component = value != nullptr ? componentOf(*value, c) : nullptr;
        if (component == nullptr)
            continue;
        low = std::min(low, component->getNumericValue());
        high = std::max(high, component->getNumericValue());
    }
    if (!(high >= low))
        return false;
    minimum = low;
    maximum = high;
    return true;
}

qix::ClassGenerator* ComponentFunction::createGenerator()
{
    return new FunctionFamilyClassGenerator(componentFamily());
}

// --- separate ----------------------------------------------------------------------------------

SeparateFunction::~SeparateFunction()
{
    // Before the base goes: the pointers name this function as their owner.
    dropComponents();
}

void SeparateFunction::dropComponents()
{
    // Emptied first, so that the member accessor finds no pointer that is
    // being deleted.
    auto former = std::move(components);
    components.clear();
    former.clear();
}

qix::ObjectOwnedPointer* SeparateFunction::getComponentPointer(int i) const
{
    if (i < 0 || i >= getNumComponents())
        return nullptr;
    return static_cast<qix::ObjectOwnedPointer*>(components[static_cast<size_t>(i)]->get());
}

Function* SeparateFunction::getComponent(int i) const
{
    const qix::ObjectOwnedPointer* pointer = getComponentPointer(i);
    return pointer != nullptr ? castTo<Function>(pointer->get()) : nullptr;
}

void SeparateFunction::setClass(qix::Class* classObject)
{
    BufferisableFunction::setClass(classObject);
    const qix::Class* own = getClassIfKnown();
    if (own == componentsClass)
        return;
    dropComponents();
    componentsClass = own;
    const qix::Class* base = own != nullptr ? own->getBaseClassIfKnown() : nullptr;
    if (own == nullptr || base == nullptr)
        return;
    const int first = base->getNumVariables();
    for (int i = first; i < own->getNumVariables(); ++i)
    {
        auto* pointer = new qix::ObjectOwnedPointer();
        pointer->setClass(own->getVariableDeclaration(i)->declaredClass);
        pointer->setFlag(PropagateChildrenChanges);
        components.push_back(std::make_unique<qix::VariableHolder>());
        components.back()->set(pointer, this);
    }
}

void SeparateFunction::setComponent(int i, Function* made)
{
    qix::ObjectOwnedPointer* pointer = getComponentPointer(i);
    if (pointer == nullptr)
    {
        const qix::Ref<Function> dropped(made);
        return;
    }
    pointer->set(made, true);
}

bool SeparateFunction::getInputRange(double& begin, double& end) const
{
    if (components.empty())
        return false;
    double low = largest;
    double high = -largest;
    for (int i = 0; i < getNumComponents(); ++i)
    {
        const Function* component = getComponent(i);
        double b = 0.0;
        double e = 0.0;
        if (component == nullptr || !component->getInputRange(b, e))
            continue;
        low = std::min(low, b);
        high = std::max(high, e);
    }
    if (!(high >= low))
        return false;
    begin = low;
    end = high;
    return true;
}

bool SeparateFunction::compute(double x, qix::Object& output) const
{
    const qix::ScopedAssignment assigning(output);
    const int n = std::min(output.getNumNumericComponents(), getNumComponents());
    for (int i = 0; i < n; ++i)
    {
        const Function* component = getComponent(i);
        qix::Object* target = output.getNumericComponent(i);
        if (component != nullptr && target != nullptr)
            component->compute(x, *target);
    }
    return true;
}

void SeparateFunction::collectKeyInputs(std::set<double>& inputs) const
{
    for (int i = 0; i < getNumComponents(); ++i)
        if (const Function* component = getComponent(i))
            component->collectKeyInputs(inputs);
}

Keyframe* SeparateFunction::createKeyframe(double x) const
{
    Keyframe* made = BufferisableFunction::createKeyframe(x);
    if (made == nullptr || components.empty())
        return made;
    // The keys of the components at x, in component order; none for a
    // component without such a key.
    std::vector<const Keyframe*> keys(components.size(), nullptr);
    bool anyKey = false;
    for (int i = 0; i < getNumComponents(); ++i)
    {
        const auto* function = castTo<KeyframeFunction>(getComponent(i));
        if (function == nullptr)
            continue;
        const size_t at = function->findKeyAt(x);
        if (at >= function->getNumKeyframes())
            continue;
        keys[static_cast<size_t>(i)] = function->getKeyframe(at);
        anyKey = keys[static_cast<size_t>(i)] != nullptr || anyKey;
    }
    if (!anyKey)
        return made;

    const qix::ScopedAssignment merging(*made);
    for (const bool input : {true, false})
    {
        const auto side = [input](const Keyframe& key) {
            return input ? key.inputInterpolator.get() : key.outputInterpolator.get();
        };
        const qix::Class* common = nullptr;
        bool first = true;
        bool same = true;
        for (const Keyframe* key : keys)
        {
            if (key == nullptr)
                continue;
            const qix::Class* c = mergeClassOf(side(*key));
            if (first)
                common = c;
            else if (c != common)
                same = false;
            first = false;
        }
        if (!same || common == nullptr)
            continue;
        const bool bezier = common == BezierKeyframeInterpolator::getStaticClass();
        qix::Class* wanted = const_cast<qix::Class*>(common);
        if (bezier)
            wanted = getOutputClass() != nullptr
                         ? qix::findClass("BezierKeyframeInterpolator(" + getOutputClass()->getName() + ")")
                         : nullptr;
        if (wanted == nullptr)
            continue;
        qix::OwnedPointer<KeyframeInterpolator>& slot = input ? made->inputInterpolator : made->outputInterpolator;
        if (slot.get() != nullptr && slot.get()->getClass() == wanted)
            continue;
        auto* interpolator = dynamic_cast<KeyframeInterpolator*>(wanted->createObject());
        if (interpolator == nullptr)
            continue;
        slot.set(interpolator, false);
        if (auto* ease = castTo<EaseKeyframeInterpolator>(interpolator))
        {
            // In component order: the last component's settings remain.
            for (const Keyframe* key : keys)
                if (key != nullptr)
                    if (const KeyframeInterpolator* from = side(*key))
                        from->copyTo(*ease);
            continue;
        }
        auto* curve = castTo<BezierKeyframeInterpolator>(interpolator);
        if (curve == nullptr)
            continue;
        double proportions = 0.0;
        int curves = 0;
        for (size_t j = 0; j < keys.size(); ++j)
        {
            const auto* from = keys[j] != nullptr ? castTo<BezierKeyframeInterpolator>(side(*keys[j])) : nullptr;
            if (from == nullptr)
                continue;
            proportions += from->timeProportion.getValue();
            ++curves;
            const qix::Object* slope = curve->getSlope();
            const qix::Object* fromSlope = from->getSlope();
            qix::Number* component = slope != nullptr ? componentOf(*slope, static_cast<int>(j)) : nullptr;
            const qix::Number* given = fromSlope != nullptr ? componentOf(*fromSlope, 0) : nullptr;
            if (component != nullptr && given != nullptr)
                component->setNumericValue(given->getNumericValue());
        }
        if (curves > 0)
            curve->timeProportion.setValue(proportions / curves, false);
    }
    return made;
}

void SeparateFunction::copyFunction(double position, Function& target) const
{
    auto* separate = castTo<SeparateFunction>(&target);
    if (separate == nullptr)
    {
        BufferisableFunction::copyFunction(position, target);
        return;
    }
    for (int i = 0; i < getNumComponents(); ++i)
    {
        const Function* component = getComponent(i);
        qix::ObjectOwnedPointer* destination = separate->getComponentPointer(i);
        if (component == nullptr || destination == nullptr)
            continue;
        auto* copy = dynamic_cast<Function*>(component->getClass()->createObject());
        if (copy == nullptr)
            continue;
        destination->set(copy, true);
        component->copyFunction(position, *copy);
    }
}

bool SeparateFunction::canConvertFrom(const qix::Object& source) const
{
    return haveSameClasses(*this, source)
           && (castTo<KeyframeFunction>(&source) != nullptr || castTo<ConstantFunction>(&source) != nullptr);
}

void SeparateFunction::convertFrom(const qix::Object& source)
{
    if (const auto* keys = castTo<KeyframeFunction>(&source))
    {
        for (int i = 0; i < getNumComponents(); ++i)
            setComponent(i, keys->extractComponentFunction(i));
        return;
    }
    const auto* constant = castTo<ConstantFunction>(&source);
    const qix::Object* value = constant != nullptr ? constant->getValue() : nullptr;
    qix::Class* input = constant != nullptr ? constant->getInputClass() : nullptr;
    if (value == nullptr || input == nullptr)
        return;
    for (int i = 0; i < getNumComponents(); ++i)
    {
        const qix::Number* c = componentOf(*value, i);
        if (c == nullptr)
            continue;
        qix::Class* made = qix::findClass("ConstantFunction({input=" + input->getName()
                                          + ", output=" + c->getClass()->getName() + "})");
        auto* function = made != nullptr ? dynamic_cast<ConstantFunction*>(made->createObject()) : nullptr;
        if (function == nullptr)
            continue;
        if (auto* number = castTo<qix::Number>(function->getValue()))
            number->setNumericValue(c->getNumericValue());
        setComponent(i, function);
    }
}

void SeparateFunction::saveVariable(qix::ObjectExporter& exporter, int index) const
{
    const qix::VariableSignature* d = getVariableDeclaration(index);
    const qix::Object* v = getVariable(index);
    if (d != nullptr && v != nullptr && d->name == SeparateTemplateGeneratedClass::unnamedComponent)
    {
        exporter.exportVariable(storedUnnamedComponent, *v);
        return;
    }
    BufferisableFunction::saveVariable(exporter, index);
}

bool SeparateFunction::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == storedUnnamedComponent)
        if (qix::Object* v = getVariableByName(SeparateTemplateGeneratedClass::unnamedComponent))
            return importer.importVariable(name, *v);
    return BufferisableFunction::loadVariable(importer, name);
}

qix::ClassGenerator* SeparateFunction::createGenerator()
{
    return new SeparateFunctionClassGenerator();
}

// --- the separate classes --------------------------------------------------------------------------

qix::Class* SeparateTemplateGeneratedClass::getBaseClass()
{
    return resolveClassExpression("BufferisableFunction({input=input,output=output})");
}

void SeparateTemplateGeneratedClass::declareClassAttributes(qix::ExecutionContext& context)
{
    setAttribute(context, "friendlyName", parseDeclarationLiteral(context, "\"Separate\"", "friendlyName"));
    setAttribute(context, "creatableInteractively",
                 parseDeclarationLiteral(context, "False", "creatableInteractively"));
    TemplateGeneratedClass::declareClassAttributes(context);
}

void SeparateTemplateGeneratedClass::declareVariables(qix::ExecutionContext& context)
{
    numComponentMembers = 0;
    qix::Class* input = getClassAttribute("input");
    qix::Class* output = getClassAttribute("output");
    const qix::Object* prototype = output != nullptr ? output->getPrototype() : nullptr;
    if (input == nullptr || prototype == nullptr)
        return;
    qix::StateMap attributes;
    if (auto advanced = parseDeclarationLiteral(context, "True", "advanced"))
        attributes.set("advanced", advanced);
    for (int i = 0; i < prototype->getNumNumericComponents(); ++i)
    {
        const qix::Object* component = prototype->getNumericComponent(i);
        const qix::Class* componentClass = component != nullptr ? component->getClass() : nullptr;
        // Member i stands for component i: a gap would shift the rest.
        if (componentClass == nullptr)
            break;
        const qix::VariableSignature* declaration = component != prototype ? component->getDeclaration() : nullptr;
        const juce::String name = declaration != nullptr ? declaration->name : juce::String(unnamedComponent);
        declareVariable(context,
                        "OwnedPointer(Function({input=" + input->getName() + ", output=" + componentClass->getName()
                            + "}))",
                        name, false, attributes);
        ++numComponentMembers;
    }
}

qix::Object* SeparateTemplateGeneratedClass::getVariable(qix::Object* instance, int index) const
{
    const int ownStart = getNumVariables() - numComponentMembers;
    if (index < ownStart)
        return Class::getVariable(instance, index);
    auto* separate = dynamic_cast<SeparateFunction*>(instance);
    return separate != nullptr ? separate->getComponentPointer(index - ownStart) : nullptr;
}

void SeparateFunctionClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("input", "Object");
    declareParameter("output", "Object");
}
} // namespace kavel
