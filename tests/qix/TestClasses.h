#pragma once

// Small classes with plain names that exercise the object kernel.

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/containers/ObjectConverter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/values/ScalarValue.h>

#include <cmath>

#include <string>
#include <vector>

namespace juce
{
// Readable failure messages for lists of texts.
inline void PrintTo(const StringArray& texts, std::ostream* os)
{
    *os << "[" << texts.joinIntoString(" | ").toStdString() << "]";
}
inline void PrintTo(const String& text, std::ostream* os)
{
    *os << "\"" << text.toStdString() << "\"";
}
} // namespace juce

namespace kerneltest
{
// Everything the tests want to see in order.
inline std::vector<std::string>& events()
{
    static std::vector<std::string> log;
    return log;
}

inline void record(const juce::String& text)
{
    events().push_back(text.toStdString());
}

// A value class: an integer with change notification that can record it.
class Number : public qix::ScalarValue<Number, qix::Object, int64_t>
{
public:
    int64_t get() const noexcept { return getValue(); }
    void set(int64_t v, bool notify = true) { setValue(v, notify); }

    void onChanged() override
    {
        if (recording)
            record("onChanged " + getClassName());
    }

    bool recording = false;

    QIX_CLASS(Number, Object, .name = "KernelNumber")
};

// A real value, for hashing and number forms.
class Real : public qix::Object
{
public:
    double value = 0.0;
    void set(double v)
    {
        if (v == value && std::signbit(v) == std::signbit(value))
            return;
        value = v;
        changed();
    }
    void copyTo(qix::Object& target) const override
    {
        if (auto* r = qix::Object::castTo<Real>(&target); r != nullptr && r != this)
            r->set(value);
    }
    bool equals(const qix::Object& other) const override
    {
        const auto* r = qix::Object::castTo<Real>(&other);
        return r != nullptr && r->value == value;
    }
    juce::String toString() const override { return juce::String(value); }
    void save(qix::ObjectExporter& exporter) const override { exporter.exportReal(value); }
    bool load(qix::ObjectImporter& importer) override
    {
        double v = 0.0;
        if (!importer.readReal(v))
            return false;
        set(v);
        return true;
    }

    QIX_CLASS(Real, Object, .name = "KernelReal")
};

// A text value.
class Text : public qix::Object
{
public:
    juce::String value;
    void set(const juce::String& v)
    {
        if (v == value)
            return;
        value = v;
        changed();
    }
    void copyTo(qix::Object& target) const override
    {
        if (auto* t = qix::Object::castTo<Text>(&target); t != nullptr && t != this)
            t->set(value);
    }
    bool equals(const qix::Object& other) const override
    {
        const auto* t = qix::Object::castTo<Text>(&other);
        return t != nullptr && t->value == value;
    }
    juce::String toString() const override { return value; }
    void save(qix::ObjectExporter& exporter) const override { exporter.exportString(value); }
    bool load(qix::ObjectImporter& importer) override
    {
        juce::String v;
        if (!importer.readString(v))
            return false;
        set(v);
        return true;
    }

    QIX_CLASS(Text, Object)
};

// Read-only and internal members next to ordinary ones.
class Settings : public qix::Object
{
public:
    Number plain;
    Number fixed;
    Number hidden;
    Real ratio;
    Text label;

    QIX_CLASS(Settings, Object,
              .members = {{QIX_MEMBER(plain)},
                          {QIX_MEMBER(fixed), .readOnly = true, .attributes = {{"default", "5"}}},
                          {QIX_MEMBER(hidden), .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(ratio), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(label)}})
};

// Converts a number into a toy whose count holds the number.
class NumberToToy : public qix::Converter<Number, class Toy>
{
public:
    bool convertTyped(qix::ExecutionContext& context, const Number& source, Toy& target) const override;

private:
    using NumberToToyConverter = qix::Converter<Number, Toy>;

    QIX_CLASS(NumberToToy, NumberToToyConverter)
};

class SecretNumberToToy : public NumberToToy
{
    QIX_CLASS(SecretNumberToToy, NumberToToy, .attributes = {{"secret", "True"}})
};

// An object with embedded members that records what reaches it.
class Toy : public qix::Object
{
public:
    Number count;
    Number size;

    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        record("variableChanged " + getClassName() + " " + juce::String(getVariableIndex(variable))
               + (origin == variable ? " direct" : " nested"));
    }

    QIX_CLASS(Toy, Object, .attributes = {{"colour", "1"}, {"shape", "\"round\""}},
              .members = {{QIX_MEMBER(count), .attributes = {{"default", "3"}}},
                          {QIX_MEMBER(size),
                           .attributes = {{"propagateChildrenChanges", "True"}, {"friendlyName", "\"Toy size\""}}}})
};

class Gadget : public Toy
{
public:
    Toy inner;
    Number extra;

    QIX_CLASS(Gadget, Toy, .attributes = {{"friendlyName", "\"Gadget\""}, {"colour", "2"}},
              .members = {{QIX_MEMBER(inner)}, {QIX_MEMBER(extra), .readOnly = true}})
};

class AbstractThing : public qix::Object
{
    QIX_CLASS(AbstractThing, Object, .abstract = true)
};

class ThingA : public AbstractThing
{
    QIX_CLASS(ThingA, AbstractThing)
};

class ThingB : public AbstractThing
{
    QIX_CLASS(ThingB, AbstractThing)
};

class Tool : public qix::Object
{
    QIX_CLASS(Tool, Object, .name = "KernelTool")
};

class ColorTool : public Tool
{
    QIX_CLASS(ColorTool, Tool, .name = "ColorKernelTool")
};

// Declares Gadget before its base class Toy, so that initialisation must
// reach for the base first.
class KernelTestLibrary : public qix::Library
{
public:
    KernelTestLibrary()
    {
        declare<Gadget>();
        declare<Number>();
        declare<Toy>();
        declare<AbstractThing>();
        declare<ThingA>();
        declare<ThingB>();
        declare<Tool>();
        declare<ColorTool>();
        declare<Real>();
        declare<Text>();
        declare<Settings>();
        declare<NumberToToy>();
        declare<SecretNumberToToy>();
    }
    juce::String getName() const override { return "KernelTest"; }
};
inline bool NumberToToy::convertTyped(qix::ExecutionContext&, const Number& source, Toy& target) const
{
    target.count.set(source.get());
    return true;
}
} // namespace kerneltest
