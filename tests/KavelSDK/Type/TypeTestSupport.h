#pragma once

// The object library with the graphics library and the SDK's root loaded, as
// the program loads them; a canvas that tests set, and objects that provide
// it to the values they hold.

#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Canvas.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>

namespace typetest
{
// A canvas whose extent the test sets; it may answer 0 × 0 for its first
// few resolution queries, as a canvas does before it is set up.
class FakeCanvas : public kavel::Canvas
{
public:
    glm::vec2 getResolution() const override
    {
        if (unknownResolutionQueries.load() > 0)
        {
            --unknownResolutionQueries;
            return glm::vec2(0.0f);
        }
        return {resolutionWidth.load(), resolutionHeight.load()};
    }
    glm::vec2 getSize() const override { return {sizeWidth.load(), sizeHeight.load()}; }
    qix::Object* getObject() const override { return object; }

    void setResolution(float w, float h)
    {
        resolutionWidth = w;
        resolutionHeight = h;
    }
    void setSize(float w, float h)
    {
        sizeWidth = w;
        sizeHeight = h;
    }

    std::atomic<float> resolutionWidth{0.0f}, resolutionHeight{0.0f};
    std::atomic<float> sizeWidth{0.0f}, sizeHeight{0.0f};
    mutable std::atomic<int> unknownResolutionQueries{0};
    qix::Object* object = nullptr;
};

// An object that provides a canvas to the values it holds, as layers do.
class CanvasHolder : public qix::Object, public kavel::CanvasProvider
{
public:
    CanvasHolder() { canvas.object = this; }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    // Makes the object one of the values measured against the canvas.
    void hold(qix::Object& value) { value.setOwner(this); }

    FakeCanvas canvas;
};

// Error and warning texts told to a context.
struct Messages : qix::ExecutionContextView
{
    explicit Messages(juce::StringArray& e) : errors(e) {}
    void error(const juce::String& text) override { errors.add(text); }
    void warning(const juce::String& text) override { errors.add("warning: " + text); }
    juce::StringArray& errors;
};

class TypeTest : public sdktest::SdkRootTest
{
protected:
    // A new instance made by its class object, released when the Ref goes.
    template <class T>
    static qix::Ref<T> make(const juce::String& classExpression)
    {
        qix::Class* c = qix::findClass(classExpression);
        if (c == nullptr)
            return {};
        return qix::Ref<T>(dynamic_cast<T*>(c->createObject()));
    }

    // Loads state text into the object; messages go to errors.
    bool load(qix::Object& object, const juce::String& text)
    {
        qix::ExecutionContext context;
        context.addView(new Messages(errors));
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        return state != nullptr && object.loadFromState(context, *state);
    }

    // The object's state text, without its class tag.
    static juce::String save(const qix::Object& object)
    {
        qix::StateObjectExporter exporter(0);
        exporter.exportObject(object, false);
        return exporter.getRootState()->toString();
    }

    // Declares a class of a test in the type module, ready for use as the
    // module's own classes are once loaded.
    static void declareTestClass(const juce::String& name, qix::Class* classObject)
    {
        qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Type")->declareClass(name, classObject);
        classObject->initialize();
    }

    static void undeclareTestClass(qix::Class* classObject)
    {
        qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Type")->undeclareClass(classObject);
    }

    juce::StringArray errors;
};
} // namespace typetest
