#pragma once

// Small classes with plain names that exercise the object kernel.

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/CoreLibrary.h>
#include <qix/ExecutionContext.h>
#include <qix/Library.h>
#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>

#include <string>
#include <vector>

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

// A value class: an integer with change notification.
class Number : public qix::Object
{
    QIX_OBJECT(Number)

public:
    int64_t get() const noexcept { return value; }
    void set(int64_t v, bool notify = true)
    {
        if (v == value)
            return;
        value = v;
        if (notify)
            changed();
    }

    void copyTo(qix::Object& target) const override
    {
        if (auto* n = qix::Object::castTo<Number>(&target); n != nullptr && n != this)
            n->set(value, true);
    }
    bool equals(const qix::Object& other) const override
    {
        const auto* n = qix::Object::castTo<Number>(&other);
        return n != nullptr && n->value == value;
    }
    juce::String toString() const override { return juce::String(static_cast<juce::int64>(value)); }
    void save(qix::ObjectExporter& exporter) const override { exporter.exportInteger(value); }
    bool load(qix::ObjectImporter& importer) override
    {
        const qix::State& s = importer.getCurrentState();
        if (s.getKind() != qix::State::Kind::Integer)
        {
            importer.reportError("Number::load()", "Unexpected state type");
            return false;
        }
        set(s.getInteger(), true);
        return true;
    }
    void onChanged() override
    {
        if (recording)
            record("onChanged " + getClassName());
    }

    bool recording = false;

private:
    int64_t value = 0;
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
        declareClass("Gadget", new qix::DeclaredClass<Gadget>({"Toy",
                                                                false,
                                                                {{"friendlyName", "\"Gadget\""}, {"colour", "2"}},
                                                                {{"Toy", "inner", &memberAccess<&Gadget::inner>},
                                                                 {"Number", "extra", &memberAccess<&Gadget::extra>, true}}}));
        declareClass("Number", new qix::DeclaredClass<Number>({"Object"}));
        declareClass("Toy", new qix::DeclaredClass<Toy>(
                                {"Object",
                                 false,
                                 {{"colour", "1"}, {"shape", "\"round\""}},
                                 {{"Number", "count", &memberAccess<&Toy::count>, false, {{"default", "3"}}},
                                  {"Number", "size", &memberAccess<&Toy::size>, false,
                                   {{"propagateChildrenChanges", "True"}, {"friendlyName", "\"Toy size\""}}}}}));
        declareClass("AbstractThing", new qix::DeclaredClass<AbstractThing>({"Object", true}));
        declareClass("ThingA", new qix::DeclaredClass<ThingA>({"AbstractThing"}));
        declareClass("ThingB", new qix::DeclaredClass<ThingB>({"AbstractThing"}));
        declareClass("Tool", new qix::DeclaredClass<Tool>({"Object"}));
        declareClass("ColorTool", new qix::DeclaredClass<ColorTool>({"Tool"}));
    }
    ~KernelTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "KernelTest"; }
};
} // namespace kerneltest
