#pragma once

// Small classes with plain names that exercise the object kernel.

#include "TestIntegerValue.h"

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/CoreLibrary.h>
#include <qix/ExecutionContext.h>
#include <qix/Library.h>
#include <qix/ObjectExporter.h>
#include <qix/ObjectConverter.h>
#include <qix/ObjectImporter.h>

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
class Number : public testvalues::IntegerValue<struct NumberTag>
{
    QIX_OBJECT(Number)

public:
    void onChanged() override
    {
        if (recording)
            record("onChanged " + getClassName());
    }

    bool recording = false;
};

// A real value, for hashing and number forms.
class Real : public qix::Object
{
    QIX_OBJECT(Real)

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
};

// A text value.
class Text : public qix::Object
{
    QIX_OBJECT(Text)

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
};

// Read-only and internal members next to ordinary ones.
class Settings : public qix::Object
{
    QIX_OBJECT(Settings)

public:
    Number plain;
    Number fixed;
    Number hidden;
    Real ratio;
    Text label;
};

// Converts a number into a toy whose count holds the number.
class NumberToToy : public qix::Converter<Number, class Toy>
{
    QIX_OBJECT(NumberToToy)

public:
    bool convertTyped(qix::ExecutionContext& context, const Number& source, Toy& target) const override;
};

class SecretNumberToToy : public NumberToToy
{
    QIX_OBJECT(SecretNumberToToy)
};

// An object with embedded members that records what reaches it.
class Toy : public qix::Object
{
    QIX_OBJECT(Toy)

public:
    Number count;
    Number size;

    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        record("variableChanged " + getClassName() + " " + juce::String(getVariableIndex(variable))
               + (origin == variable ? " direct" : " nested"));
    }
};

class Gadget : public Toy
{
    QIX_OBJECT(Gadget)

public:
    Toy inner;
    Number extra;
};

class AbstractThing : public qix::Object
{
    QIX_OBJECT(AbstractThing)
};

class ThingA : public AbstractThing
{
    QIX_OBJECT(ThingA)
};

class ThingB : public AbstractThing
{
    QIX_OBJECT(ThingB)
};

class ColorTool : public qix::Object
{
    QIX_OBJECT(ColorTool)
};

class Tool : public qix::Object
{
    QIX_OBJECT(Tool)
};

// Declares Gadget before its base class Toy, so that initialisation must
// reach for the base first.
class KernelTestLibrary : public qix::Library
{
public:
    KernelTestLibrary()
    {
        using qix::memberAccess;
        declareClass("Gadget",
                     new qix::DescribedClass<Gadget>({"Toy",
                                                      false,
                                                      {{"friendlyName", "\"Gadget\""}, {"colour", "2"}},
                                                      {{"Toy", "inner", &memberAccess<&Gadget::inner>},
                                                       {"Number", "extra", &memberAccess<&Gadget::extra>, true}}}));
        declareClass("Number", new qix::DescribedClass<Number>({"Object"}));
        declareClass("Toy", new qix::DescribedClass<Toy>(
                                {"Object",
                                 false,
                                 {{"colour", "1"}, {"shape", "\"round\""}},
                                 {{"Number", "count", &memberAccess<&Toy::count>, false, {{"default", "3"}}},
                                  {"Number",
                                   "size",
                                   &memberAccess<&Toy::size>,
                                   false,
                                   {{"propagateChildrenChanges", "True"}, {"friendlyName", "\"Toy size\""}}}}}));
        declareClass("AbstractThing", new qix::DescribedClass<AbstractThing>({"Object", true}));
        declareClass("ThingA", new qix::DescribedClass<ThingA>({"AbstractThing"}));
        declareClass("ThingB", new qix::DescribedClass<ThingB>({"AbstractThing"}));
        declareClass("Tool", new qix::DescribedClass<Tool>({"Object"}));
        declareClass("ColorTool", new qix::DescribedClass<ColorTool>({"Tool"}));
        declareClass("Real", new qix::DescribedClass<Real>({"Object"}));
        declareClass("Text", new qix::DescribedClass<Text>({"Object"}));
        declareClass("Settings",
                     new qix::DescribedClass<Settings>(
                         {"Object",
                          false,
                          {},
                          {{"Number", "plain", &memberAccess<&Settings::plain>},
                           {"Number", "fixed", &memberAccess<&Settings::fixed>, true, {{"default", "5"}}},
                           {"Number", "hidden", &memberAccess<&Settings::hidden>, false, {{"internal", "True"}}},
                           {"Real", "ratio", &memberAccess<&Settings::ratio>, false, {{"default", "0.5"}}},
                           {"Text", "label", &memberAccess<&Settings::label>}}}));
        declareClass("NumberToToy", new qix::DescribedClass<NumberToToy>({"Converter({source=Number, target=Toy})"}));
        declareClass("SecretNumberToToy",
                     new qix::DescribedClass<SecretNumberToToy>({"NumberToToy", false, {{"secret", "True"}}}));
    }
    ~KernelTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "KernelTest"; }
};
inline bool NumberToToy::convertTyped(qix::ExecutionContext&, const Number& source, Toy& target) const
{
    target.count.set(source.get());
    return true;
}
} // namespace kerneltest
