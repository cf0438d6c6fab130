#pragma once

// The object library with a small module of classes that hold value members
// under declarations with their own attributes.

#include <qix/AtomicLibrary.h>
#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Enumeration.h>
#include <qix/ExecutionContext.h>
#include <qix/Integer.h>
#include <qix/Library.h>
#include <qix/MemorySize.h>
#include <qix/ObjectExporter.h>
#include <qix/ObjectImporter.h>
#include <qix/Rational.h>
#include <qix/Real.h>
#include <qix/StringObject.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace valuetest
{
// Bit flags a = 1, b = 2, c = 4; the class itself says nothing about bit flags.
class TestFlags : public qix::Enumeration
{
    QIX_ENUMERATION(TestFlags, .name = "ValueTestFlags", .elements = {{"a", 1}, {"b", 2}, {"c", 4}})
};

// A blending-mode-like enumeration with display texts.
class Mode : public qix::Enumeration
{
    QIX_ENUMERATION(Mode, .name = "ValueTestMode",
                    .elements = {{"normal", 0},
                                 {"linearDodge", 1, "Linear Dodge (Add)"},
                                 {"oneKSquare", 2, "1K Square"},
                                 {"colorOfLight", 3}})
};

// Value members whose declarations carry their own attributes.
class Holder : public qix::Object
{
public:
    qix::PositiveInteger index; // oneBased
    qix::Integer limited;       // minimum -5, maximum 5
    qix::Percentage amount;     // maximum 2.0, unit "parts"; default 0.25
    qix::Angle angle;           // default "30 deg"
    qix::Seconds time;          // at the frame rate of timeBase
    qix::Rational timeBase;     // default {p=25, q=1}
    TestFlags flags;            // bitFlags
    TestFlags plainFlags;       // no attribute
    Mode mode;                  // default "linearDodge"
    qix::MemorySize cache;      // default 4352
    qix::StringObject label;    // default "none"
    qix::Boolean enabled;       // default True

    QIX_CLASS(Holder, Object, .name = "ValueHolder",
              .members = {
                  {QIX_MEMBER(index), .attributes = {{"oneBased", "True"}}},
                  {QIX_MEMBER(limited), .attributes = {{"minimum", "-5"}, {"maximum", "5"}}},
                  {QIX_MEMBER(amount), .attributes = {{"maximum", "2.0"}, {"unit", "\"parts\""}, {"default", "0.25"}}},
                  {QIX_MEMBER(angle), .attributes = {{"default", "\"30 deg\""}}},
                  {QIX_MEMBER(time)},
                  {QIX_MEMBER(timeBase), .attributes = {{"default", "{p=25,q=1}"}}},
                  {QIX_MEMBER(flags), .attributes = {{"bitFlags", "True"}}},
                  {QIX_MEMBER(plainFlags)},
                  {QIX_MEMBER(mode), .attributes = {{"default", "\"linearDodge\""}}},
                  {QIX_MEMBER(cache), .attributes = {{"default", "4352"}}},
                  {QIX_MEMBER(label), .attributes = {{"default", "\"none\""}}},
                  {QIX_MEMBER(enabled), .attributes = {{"default", "True"}}}})
};

class ValueTestLibrary : public qix::Library
{
public:
    ValueTestLibrary()
    {
        declare<TestFlags>();
        declare<Mode>();
        declare<Holder>();
    }
    juce::String getName() const override { return "ValueTest"; }
};

// Error and warning texts told to a context.
struct Messages : qix::ExecutionContextView
{
    explicit Messages(juce::StringArray& e, juce::StringArray& w) : errors(e), warnings(w) {}
    void error(const juce::String& text) override { errors.add(text); }
    void warning(const juce::String& text) override { warnings.add(text); }
    juce::StringArray& errors;
    juce::StringArray& warnings;
};

// The object library loaded, local time in UTC and the C locale.
class ValueTypes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        std::setlocale(LC_ALL, "C");
    }

    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ValueTestLibrary());
    }

    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("ValueTest");
        qix::shutdownCoreLibraries();
    }

    // A new instance by class name, counted, released when the Ref goes.
    template <class T>
    static qix::Ref<T> make(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        if (c == nullptr)
            return {};
        return qix::Ref<T>(dynamic_cast<T*>(c->createObject()));
    }

    // Parses state text and loads it into the object; messages go to errors and warnings.
    bool load(qix::Object& object, const juce::String& text)
    {
        qix::ExecutionContext context;
        context.addView(new Messages(errors, warnings));
        const qix::StatePtr state = qix::State::parse(context, text, {});
        if (state == nullptr)
            return false;
        return object.loadFromState(context, *state);
    }

    // The object's state text, without its class tag.
    static juce::String save(const qix::Object& object, int options = 0)
    {
        qix::StateObjectExporter exporter(options);
        exporter.exportObject(object, false);
        return exporter.getRootState()->toString();
    }

    // Change notifications the object received since the mark.
    static int64_t changes(const qix::Object& object, uint64_t mark)
    {
        return static_cast<int64_t>(object.getNumChanges() - mark);
    }

    juce::StringArray errors;
    juce::StringArray warnings;
};
} // namespace valuetest
