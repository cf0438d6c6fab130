#include <qix/containers/ObjectConverter.h>

#include <qix/core/UpperLayerCalls.h>
#include <qix/core/Class.h>
#include <qix/core/ClassExpression.h>
#include <qix/core/ExecutionContext.h>

#include <atomic>
#include <mutex>

namespace qix
{
namespace
{
std::atomic<ObjectConverters*> theConverters{nullptr};
std::mutex convertersLock;

const Class* classOfParameter(const State* parameter)
{
    return parameter != nullptr && parameter->getKind() == State::Kind::ClassExpression ? parameter->getClassValue()
                                                                                        : nullptr;
}
} // namespace

// --- converters -------------------------------------------------------------------------

void ObjectConverter::setClass(Class* classObject)
{
    Object::setClass(classObject);
    targetClass = nullptr;
}

const Class* ObjectConverter::getTargetClass() const
{
    if (targetClass == nullptr)
        if (const Class* c = getClass())
            targetClass = c->getClassAttribute("target");
    return targetClass;
}

const Class* ObjectConverter::getSourceClass() const
{
    if (sourceClass == nullptr)
        if (const Class* c = getClass())
            sourceClass = c->getClassAttribute("source");
    return sourceClass;
}

bool ObjectConverter::isSecret() const
{
    const Class* c = getClass();
    return c != nullptr && c->getBooleanAttribute("secret", false);
}

bool ObjectConverter::accepts(const Object& source, const Class* requestedClass) const
{
    return acceptsClasses(source.getClass(), requestedClass) && canConvert(source);
}

bool ObjectConverter::acceptsClasses(const Class* c, const Class* requestedClass) const
{
    return c != nullptr && c->inheritsFrom(getSourceClass()) && satisfiesTarget(getTargetClass(), requestedClass);
}

bool ObjectConverter::satisfiesTarget(const Class* target, const Class* requested)
{
    if (target == nullptr || requested == nullptr)
        return false;
    if (target->inheritsFrom(requested))
        return true;
    const ClassExpression* t = target->getExpression();
    const ClassExpression* r = requested->getExpression();
    if (t == nullptr || r == nullptr || t->getKind() != ClassExpression::TemplateInstance
        || r->getKind() != ClassExpression::TemplateInstance || t->getName() != r->getName())
        return false;
    const State* tp = t->getParameters().get();
    const State* rp = r->getParameters().get();
    if (tp == nullptr || rp == nullptr)
        return false;
    if (tp->getKind() == State::Kind::ClassExpression)
        return satisfiesTarget(classOfParameter(tp), classOfParameter(rp));
    if (tp->getKind() == State::Kind::Variables)
    {
        if (rp->getKind() != State::Kind::Variables || rp->getNumVariables() < tp->getNumVariables())
            return false;
        for (int i = 0; i < tp->getNumVariables(); ++i)
        {
            const State& entry = tp->getVariableState(i);
            if (entry.getKind() == State::Kind::ClassExpression
                && !satisfiesTarget(entry.getClassValue(), classOfParameter(&rp->getVariableState(i))))
                return false;
        }
        return true;
    }
    return false;
}

// --- the set of converters ------------------------------------------------------------------

ObjectConverters& ObjectConverters::getInstance()
{
    if (ObjectConverters* c = theConverters.load())
        return *c;
    const std::lock_guard<std::mutex> guard(convertersLock);
    if (theConverters.load() == nullptr)
        theConverters.store(new ObjectConverters());
    return *theConverters.load();
}

ObjectConverters* ObjectConverters::getInstanceIfExists()
{
    return theConverters.load();
}

ObjectConverters::~ObjectConverters()
{
    ObjectConverters* expected = this;
    theConverters.compare_exchange_strong(expected, nullptr);
}

ObjectConverter* ObjectConverters::findConverter(const Object& source, const Class* requestedClass) const
{
    for (int i = 0; i < getNumInstances(); ++i)
        if (converterAt(i)->accepts(source, requestedClass))
            return converterAt(i);
    return nullptr;
}

void ObjectConverters::findConverters(const Object& source, const Class* requestedClass,
                                      std::vector<ObjectConverter*>& out) const
{
    for (int i = 0; i < getNumInstances(); ++i)
        if (converterAt(i)->accepts(source, requestedClass))
            out.push_back(converterAt(i));
}

void ObjectConverters::findConvertersFrom(const Object& source, std::vector<ObjectConverter*>& out) const
{
    const Class* c = source.getClass();
    if (c == nullptr)
        return;
    for (int i = 0; i < getNumInstances(); ++i)
        if (c->inheritsFrom(converterAt(i)->getSourceClass()) && converterAt(i)->canConvert(source))
            out.push_back(converterAt(i));
}

void ObjectConverters::findConvertersForClasses(const Class* sourceClass, const Class* requestedClass,
                                                std::vector<ObjectConverter*>& out) const
{
    for (int i = 0; i < getNumInstances(); ++i)
        if (converterAt(i)->acceptsClasses(sourceClass, requestedClass))
            out.push_back(converterAt(i));
}

juce::StringArray ObjectConverters::listConverterNames(const Object& source, const Class* requestedClass,
                                                       bool includeSecret) const
{
    juce::StringArray names;
    for (int i = 0; i < getNumInstances(); ++i)
        if (converterAt(i)->accepts(source, requestedClass) && (includeSecret || !converterAt(i)->isSecret()))
            names.add(converterAt(i)->toString());
    return names;
}

ObjectConverter* ObjectConverters::findConverterNamed(const Object& source, const Class* requestedClass,
                                                      const juce::String& text) const
{
    for (int i = 0; i < getNumInstances(); ++i)
        if (converterAt(i)->accepts(source, requestedClass) && converterAt(i)->toString() == text)
            return converterAt(i);
    return nullptr;
}

ObjectConverter* ObjectConverters::findConverterOfClass(const Class* converterClass) const
{
    for (int i = 0; i < getNumInstances(); ++i)
        if (converterAt(i)->getClass() != nullptr && converterAt(i)->getClass()->inheritsFrom(converterClass))
            return converterAt(i);
    return nullptr;
}

bool ObjectConverters::convert(const Object& source, Object& target) const
{
    return convertWithContext(source, getCurrentExecutionContext(), target);
}

bool ObjectConverters::convertWithContext(const Object& source, ExecutionContext& context, Object& target) const
{
    if (const ObjectConverter* converter = findConverter(source, target.getClass()))
        return converter->convert(context, source, target);
    source.assignTo(target);
    return true;
}

// --- converter templates ---------------------------------------------------------------------

namespace
{
class GeneratedConverterClass : public TemplateGeneratedClass
{
public:
    explicit GeneratedConverterClass(juce::String base) : baseExpression(std::move(base)) {}
    bool isAbstract() const override { return true; }
    Class* getBaseClass() override { return resolveClassExpression(baseExpression); }

private:
    const juce::String baseExpression;
};
} // namespace

TemplateGeneratedClass* ConverterClassGenerator::createClass()
{
    return new GeneratedConverterClass("ObjectConverter");
}

void ConverterClassGenerator::declareParameters(ExecutionContext&)
{
    declareParameter("source", "Object");
    declareParameter("target", "Object");
}

TemplateGeneratedClass* OwnedPointerConverterClassGenerator::createClass()
{
    return new GeneratedConverterClass(
        "Converter({source=OwnedPointer(sourcePointed), target=OwnedPointer(targetPointed)})");
}

void OwnedPointerConverterClassGenerator::declareParameters(ExecutionContext&)
{
    declareParameter("sourcePointed", "Object");
    declareParameter("targetPointed", "Object");
}

bool hasObjectConverter(const Object& source, const Class* requestedClass)
{
    const auto* converters = ObjectConverters::getInstanceIfExists();
    return converters != nullptr && converters->hasConverter(source, requestedClass);
}
} // namespace qix
