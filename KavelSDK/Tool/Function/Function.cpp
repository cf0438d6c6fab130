#include <KavelSDK/Tool/Function/Function.h>

#include <KavelSDK/Tool/Function/Keyframe.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/Number.h>

#include <utility>
#include <vector>

namespace kavel
{
Function::Function(qix::Class* input, qix::Class* output) : inputClass(input), outputClass(output)
{
}

namespace
{
qix::Class* cachedClassAttribute(const Function& function, std::atomic<qix::Class*>& cache, const char* attribute)
{
    if (qix::Class* known = cache.load(std::memory_order_acquire))
        return known;
    const qix::Class* c = function.getClass();
    qix::Class* found = c != nullptr ? c->getClassAttribute(attribute) : nullptr;
    if (found != nullptr)
        cache.store(found, std::memory_order_release);
    return found;
}

// The objects `computeScalar` evaluates into, one per output class for each
// thread: made once, never the class's default instance, which every new
// object of the class is copied from. They go when the classes may have
// changed, as a class object once undeclared may be followed by another at
// its address.
class ScratchObjects
{
public:
    qix::Ref<qix::Object> get(qix::Class& c)
    {
        const qix::ClassRegistry* registry = qix::ClassRegistry::getInstanceIfExists();
        if (registry == nullptr)
            return c.createObject();
        const uint64_t declarations = registry->getDeclarationCount();
        if (declarations != declarationCount)
        {
            objects.clear();
            declarationCount = declarations;
        }
        for (const auto& [classObject, object] : objects)
            if (classObject == &c)
                return object;
        qix::Ref<qix::Object> made(c.createObject());
        if (made.get() != nullptr)
            objects.emplace_back(&c, made);
        return made;
    }

private:
    std::vector<std::pair<const qix::Class*, qix::Ref<qix::Object>>> objects;
    uint64_t declarationCount = 0;
};

thread_local ScratchObjects scratchObjects;
} // namespace

qix::Class* Function::getInputClass() const
{
    return cachedClassAttribute(*this, inputClass, "input");
}

qix::Class* Function::getOutputClass() const
{
    return cachedClassAttribute(*this, outputClass, "output");
}

bool Function::getInputRange(double& begin, double& end) const
{
    qix::Class* input = getInputClass();
    const auto* number = input != nullptr ? castTo<qix::Number>(input->getPrototype()) : nullptr;
    if (number == nullptr)
        return false;
    const double minimum = number->getMinimum();
    const double maximum = number->getMaximum();
    if (minimum == qix::Number::lowest || maximum == qix::Number::largest)
        return false;
    begin = minimum;
    end = maximum;
    return true;
}

bool Function::getDisplayedInputRange(double& begin, double& end) const
{
    return getInputRange(begin, end);
}

void Function::collectKeyInputs(std::set<double>& inputs) const
{
    double begin = 0.0;
    double end = 0.0;
    if (!getInputRange(begin, end))
        return;
    inputs.insert(begin);
    inputs.insert(end);
}

Keyframe* Function::createKeyframe(double x) const
{
    auto* made = new Keyframe(getInputClass(), getOutputClass());
    made->enableReferenceCounting();
    qix::Object* value = made->getKeyValue();
    made->setPositionValue(x);
    if (value == nullptr || made->getPositionObject() == nullptr || !compute(x, *value))
    {
        const qix::Ref<Keyframe> dropped(made);
        return nullptr;
    }
    return made;
}

void Function::copyFunction(double /*position*/, Function& target) const
{
    copyTo(target);
}

bool Function::computeScalar(double x, double& y) const
{
    qix::Class* output = getOutputClass();
    if (output == nullptr)
        return false;
    const qix::Ref<qix::Object> scratch = scratchObjects.get(*output);
    if (scratch.get() == nullptr || !compute(x, *scratch))
        return false;
    if (const auto* number = castTo<qix::Number>(scratch.get()))
    {
        y = number->getNumericValue();
        return true;
    }
    if (scratch->getNumNumericComponents() == 0)
        return false;
    const auto* first = castTo<qix::Number>(scratch->getNumericComponent(0));
    if (first == nullptr)
        return false;
    y = first->getNumericValue();
    return true;
}

bool Function::getOutputRange(double& /*minimum*/, double& /*maximum*/) const
{
    return false;
}

bool Function::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "tools")
        return true;
    return Element::loadVariable(importer, name);
}

qix::ClassGenerator* Function::createGenerator()
{
    return new FunctionClassGenerator();
}

void FamilyClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("input", "Object");
    declareParameter("output", "Object");
}

qix::Class* findFunctionClass(const juce::String& templateName, const qix::Class* inputClass,
                              const qix::Class* outputClass)
{
    if (inputClass == nullptr || outputClass == nullptr)
        return nullptr;
    return qix::findClass(templateName + "({input=" + inputClass->getName() + ", output=" + outputClass->getName()
                          + "})");
}
} // namespace kavel
