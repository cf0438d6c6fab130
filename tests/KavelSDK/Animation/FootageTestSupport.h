#pragma once

// Test classes of the footage and automation-target tests: curves of the
// tests' own, elements with and without intensity and transport, generators
// that hold a bare transport, and a fixture whose rendering service runs on
// the test thread.

#include "KavelSDK/Animation/AnimationTestSupport.h"

#include <KavelSDK/Animation/ElementAutomationTarget.h>
#include <KavelSDK/Animation/Footage.h>
#include <KavelSDK/Animation/FootageCue.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>

namespace footagetest
{
// The identity curve.
class FootageTestRamp : public kavel::FunctionShape
{
public:
    double evaluate(double x) const override { return x; }

    QIX_CLASS(FootageTestRamp, FunctionShape)
};

// A curve that is not the identity, to tell a shape from none.
class FootageTestSquare : public kavel::FunctionShape
{
public:
    double evaluate(double x) const override { return x * x; }

    QIX_CLASS(FootageTestSquare, FunctionShape)
};

// An element with an intensity and a transport of the standalone kind,
// whose name is "Transport".
class FootageTestLamp : public kavel::AnnotatedElement
{
public:
    qix::Percentage opacity;
    kavel::StandalonePlayableCueTransport transport;

    QIX_CLASS(FootageTestLamp, AnnotatedElement, .members = {{QIX_MEMBER(opacity)}, {QIX_MEMBER(transport)}})
};

// An element with neither intensity nor transport.
class FootageTestPlain : public kavel::Element
{
public:
    QIX_CLASS(FootageTestPlain, Element)
};

// An element that holds a bare transport named "Clock" and may hold more
// elements.
class FootageTestHolder : public kavel::Element
{
public:
    kavel::CueTransport clock;
    qix::OwnedVector<kavel::Element> elements;

    QIX_CLASS(FootageTestHolder, Element, .members = {{QIX_MEMBER(clock)}, {QIX_MEMBER(elements)}})
};

// A layer generator with a bare transport of its own.
class FootageTestLayerSource : public kavel::LayerGenerator
{
public:
    kavel::CueTransport clock;

    kavel::Texture* getTexture() override { return nullptr; }
    glm::vec2 getResolution() const override { return {16.0f, 16.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(FootageTestLayerSource, LayerGenerator, .members = {{QIX_MEMBER(clock)}})
};

// A node generator with a bare transport of its own.
class FootageTestNodeSource : public kavel::NodeGenerator
{
public:
    kavel::CueTransport clock;

    kavel::Geometry* createGeometry(kavel::GraphicsRenderer& /*renderer*/) override { return nullptr; }

    QIX_CLASS(FootageTestNodeSource, NodeGenerator, .members = {{QIX_MEMBER(clock)}})
};

class FootageTestLibrary : public animationtest::AnimationTestLibrary
{
public:
    FootageTestLibrary()
    {
        declare<FootageTestRamp>();
        declare<FootageTestSquare>();
        declare<FootageTestLamp>();
        declare<FootageTestPlain>();
        declare<FootageTestHolder>();
        declare<FootageTestLayerSource>();
        declare<FootageTestNodeSource>();
    }
};

// Counts the changes of the watched objects.
class ChangeCount : public qix::View
{
public:
    explicit ChangeCount(std::initializer_list<qix::Object*> watched)
    {
        for (qix::Object* o : watched)
            observe(o, false);
    }
    ~ChangeCount() override { unobserveAll(); }

    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++changes; }

    int changes = 0;
};

template <class T>
T* create(const char* className)
{
    return static_cast<T*>(qix::findClass(className)->createObject());
}

class FootageTest : public animationtest::SteppedTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new FootageTestLibrary(); }

    // Puts the element in the task's space, loaded and active, so that what
    // it holds may be activated.
    void runActive(kavel::Element* root)
    {
        task->space.clearRootElement();
        ASSERT_TRUE(task->space.setRootElement(root, nullptr, true));
    }

    // Gives the ease the identity curve of the tests, in place of the plug-in's.
    static void useRamp(qix::OwnedPointer<kavel::FunctionShape>& shape) { shape.set(new FootageTestRamp(), true); }

    // The play range, set out first so that the in-point is not held below it.
    static void setRange(kavel::FootagePosition& position, double in, double out)
    {
        position.out.getValue()->setValue(out, true);
        position.out.setEnabled(true);
        position.in.getValue()->setValue(in, true);
        position.in.setEnabled(in != 0.0);
    }

    // A linear fade of the given length, switched on.
    static void setFade(qix::Option<kavel::OpacityEaseParameters>& fade, double length)
    {
        fade.getValue()->length.setValue(length, true);
        useRamp(fade.getValue()->shape);
        fade.setEnabled(true);
    }
};
} // namespace footagetest
