#pragma once

#include <qix/core/ClassRegistry.h>
#include <qix/core/Class.h>
#include <qix/containers/ObjectOwnedPointer.h>

#include <vector>

namespace qix
{
class ConverterClassGenerator;
class OwnedPointerConverterClassGenerator;

// Turns an object of one class into the value of an object of another class.
// The process keeps one instance of every concrete converter class.
class ObjectConverter : public Object
{
public:
    void setClass(Class* classObject) override;

    virtual const Class* getTargetClass() const;
    virtual bool isSecret() const;
    virtual bool canConvert(const Object& /*source*/) const { return true; }
    virtual bool convert(ExecutionContext& context, const Object& source, Object& target) const = 0;

    const Class* getSourceClass() const;
    bool accepts(const Object& source, const Class* requestedClass) const;
    // The part of accepts that depends on the classes alone: what is left
    // is the instance's own answer (canConvert).
    bool acceptsClasses(const Class* sourceClass, const Class* requestedClass) const;

    static bool satisfiesTarget(const Class* targetClass, const Class* requestedClass);

private:
    mutable const Class* sourceClass = nullptr;
    mutable const Class* targetClass = nullptr;

    QIX_CLASS(ObjectConverter, Object, .abstract = true,
              .templates = {
                  {.name = "Converter", .create = &makeGenerator<ConverterClassGenerator>},
                  {.name = "OwnedPointerConverter", .create = &makeGenerator<OwnedPointerConverterClassGenerator>}})
};

// A converter between two known classes, with typed operations.
template <class Source, class Target>
class Converter : public ObjectConverter
{
public:
    // The class expression of this instance of the template ("Converter({source=S,target=T})").
    using QixThisClass = Converter;
    static juce::String getClassExpression()
    {
        return "Converter({source=" + detail::classExpressionOf<Source>()
               + ",target=" + detail::classExpressionOf<Target>() + "})";
    }

    virtual bool convertTyped(ExecutionContext& context, const Source& source, Target& target) const = 0;
    virtual bool canConvertTyped(const Source& /*source*/) const { return true; }

    bool canConvert(const Object& source) const override
    {
        const auto* typed = Object::castTo<Source>(&source);
        return typed != nullptr && canConvertTyped(*typed);
    }

    bool convert(ExecutionContext& context, const Object& source, Object& target) const override
    {
        const auto* typedSource = Object::castTo<Source>(&source);
        auto* typedTarget = Object::castTo<Target>(&target);
        return typedSource != nullptr && typedTarget != nullptr && convertTyped(context, *typedSource, *typedTarget);
    }
};

// A converter from owned pointers to objects of class SourcePointee to owned
// pointers to objects of class TargetPointee: the target pointer receives a
// new pointee made from the source's. The pointers are taken as the untyped
// pointer class, since pointers made from class expressions are of that class.
template <class SourcePointee, class TargetPointee>
class OwnedPointerConverter : public Converter<ObjectOwnedPointer, ObjectOwnedPointer>
{
public:
    // The class expression of this instance of the template
    // ("OwnedPointerConverter({sourcePointed=S, targetPointed=T})").
    using QixThisClass = OwnedPointerConverter;
    static juce::String getClassExpression()
    {
        return "OwnedPointerConverter({sourcePointed=" + detail::classExpressionOf<SourcePointee>()
               + ", targetPointed=" + detail::classExpressionOf<TargetPointee>() + "})";
    }

    // The converted pointee, a new object that the target pointer will own;
    // none when the conversion failed.
    virtual TargetPointee* convertPointee(ExecutionContext& context, const SourcePointee& pointee,
                                          ObjectOwnedPointer& targetPointer) const = 0;

    bool convertTyped(ExecutionContext& context, const ObjectOwnedPointer& source,
                      ObjectOwnedPointer& target) const override
    {
        const Object* held = source.get();
        if (held == nullptr)
        {
            target.set(nullptr, true);
            return true;
        }
        const auto* pointee = Object::castTo<SourcePointee>(held);
        if (pointee == nullptr)
            return false;
        TargetPointee* converted = convertPointee(context, *pointee, target);
        if (converted == nullptr)
            return false;
        target.set(converted, true);
        return true;
    }
};

// The process-wide set of converters, one of every concrete converter class.
class ObjectConverters : public AutoDeclaredSingletons
{
public:
    static ObjectConverters& getInstance();
    static ObjectConverters* getInstanceIfExists();
    ~ObjectConverters() override;

    ObjectConverter* findConverter(const Object& source, const Class* requestedClass) const;
    bool hasConverter(const Object& source, const Class* requestedClass) const
    {
        return findConverter(source, requestedClass) != nullptr;
    }
    void findConverters(const Object& source, const Class* requestedClass, std::vector<ObjectConverter*>& out) const;
    void findConvertersFrom(const Object& source, std::vector<ObjectConverter*>& out) const;
    // The converters that sources of the class may reach the requested class
    // through, in the order findConverter tries them: for a source of that
    // class, the first of them whose canConvert accepts it is the one
    // findConverter gives. The answer holds until the set of converters
    // changes (AutoDeclaredSingletons::getChangeCount moves).
    void findConvertersForClasses(const Class* sourceClass, const Class* requestedClass,
                                  std::vector<ObjectConverter*>& out) const;
    juce::StringArray listConverterNames(const Object& source, const Class* requestedClass, bool includeSecret) const;
    ObjectConverter* findConverterNamed(const Object& source, const Class* requestedClass,
                                        const juce::String& text) const;
    ObjectConverter* findConverterOfClass(const Class* converterClass) const;

    bool convert(const Object& source, Object& target) const;
    bool convertWithContext(const Object& source, ExecutionContext& context, Object& target) const;

private:
    ObjectConverters() : AutoDeclaredSingletons("ObjectConverter") {}
    ObjectConverter* converterAt(int index) const
    {
        return static_cast<ObjectConverter*>(AutoDeclaredSingletons::getInstance(index));
    }
};

// Generators of the converter templates: the generated classes are abstract,
// declare no variables and carry their parameters as class attributes.
class ConverterClassGenerator : public TemplateClassGenerator
{
public:
    TemplateGeneratedClass* createClass() override;
    void declareParameters(ExecutionContext& context) override;
};

class OwnedPointerConverterClassGenerator : public TemplateClassGenerator
{
public:
    TemplateGeneratedClass* createClass() override;
    void declareParameters(ExecutionContext& context) override;
};
} // namespace qix
