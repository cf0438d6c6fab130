#pragma once

// The object library with the graphics library added, as the program loads them.

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <clocale>

namespace graphicstest
{
// Error and warning texts told to a context.
struct Messages : qix::ExecutionContextView
{
    Messages(juce::StringArray& e, juce::StringArray& w) : errors(e), warnings(w) {}
    void error(const juce::String& text) override { errors.add(text); }
    void warning(const juce::String& text) override { warnings.add(text); }
    juce::StringArray& errors;
    juce::StringArray& warnings;
};

class GraphicsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { std::setlocale(LC_ALL, "C"); }

    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
    }

    void TearDown() override
    {
        if (directory != juce::File())
            directory.deleteRecursively();
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::shutdownCoreLibraries();
    }

    // A new instance made by its class object, released when the Ref goes.
    template <class T>
    static qix::Ref<T> make(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        if (c == nullptr)
            return {};
        return qix::Ref<T>(dynamic_cast<T*>(c->createObject()));
    }

    // Loads state text into the object; messages go to errors and warnings.
    bool load(qix::Object& object, const juce::String& text)
    {
        qix::ExecutionContext context;
        context.addView(new Messages(errors, warnings));
        const qix::StatePtr state = qix::State::parse(context, text, {});
        return state != nullptr && object.loadFromState(context, *state);
    }

    // The object's state text, without its class tag.
    static juce::String save(const qix::Object& object, int options = 0)
    {
        qix::StateObjectExporter exporter(options);
        exporter.exportObject(object, false);
        return exporter.getRootState()->toString();
    }

    static int64_t changes(const qix::Object& object, uint64_t mark)
    {
        return static_cast<int64_t>(object.getNumChanges() - mark);
    }

    // A fresh folder for the files of this test, removed after it.
    juce::File makeDirectory()
    {
        directory = juce::File::getCurrentWorkingDirectory().getNonexistentChildFile(
            "GraphicsTest-" + juce::String::toHexString(juce::Random().nextInt64()), "", false);
        EXPECT_TRUE(directory.createDirectory());
        return directory;
    }

    juce::File directory;
    juce::StringArray errors;
    juce::StringArray warnings;
};
} // namespace graphicstest
