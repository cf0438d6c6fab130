#pragma once

// Stand-ins for the stage tests: placements that translate (one by a member
// "state", as the free placements keep their pose), stage elements of the
// plain, projector and surface categories, one with a source, a tool and a
// renderable that write down what they are asked, and a recording renderer
// that also notes depth states and has a view of its own.

#include "KavelSDK/SdkRootTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Library.h>

#include <glm/gtc/matrix_transform.hpp>

namespace stagetest
{
inline glm::mat4 translation(const glm::vec3& offset)
{
    return glm::translate(glm::mat4(1.0f), offset);
}

// Translates by `offset`.
class StageTestPlacement : public kavel::Placement3d
{
public:
    kavel::Position3d offset;

    void setFromMatrix(const glm::mat4& matrix) override { offset.setVector(glm::vec3(matrix[3]), true); }
    void computeMatrix(glm::mat4& result, qix::Object* /*state*/) const override
    {
        result = translation(offset.getVector());
    }

    QIX_CLASS(StageTestPlacement, Placement3d, .members = {{QIX_MEMBER(offset)}})
};

// Translates by the position given as its state; the identity for none.
class StageTestStatePlacement : public kavel::Placement3d
{
public:
    kavel::Position3d state;

    void setFromMatrix(const glm::mat4& matrix) override { state.setVector(glm::vec3(matrix[3]), true); }
    void computeMatrix(glm::mat4& result, qix::Object* given) const override
    {
        const auto* position = qix::Object::castTo<kavel::Position3d>(given);
        result = position != nullptr ? translation(position->getVector()) : glm::mat4(1.0f);
    }

    QIX_CLASS(StageTestStatePlacement, Placement3d, .members = {{QIX_MEMBER(state)}})
};

// A stage element of the plain category that notes, at each of its renders,
// its label and how deep its own and the root's timing are.
class StageTestElement : public kavel::StageElement
{
public:
    juce::StringArray* renders = nullptr;
    const kavel::Element* timedRoot = nullptr;

    void render(kavel::GraphicsRenderer& renderer, kavel::StageRenderArguments& arguments) override
    {
        kavel::StageElement::render(renderer, arguments);
        if (renders != nullptr)
            renders->add(label.getValue() + " " + juce::String(getTimingDepth()) + " "
                         + juce::String(timedRoot != nullptr ? timedRoot->getTimingDepth() : -1));
    }

    QIX_CLASS(StageTestElement, StageElement)
};

class StageTestProjector : public StageTestElement
{
public:
    void accept(kavel::ElementVisitor& visitor) override { visitor.visitVideoProjector(*this); }

    QIX_CLASS(StageTestProjector, StageTestElement)
};

// Holds calibration points, as a surface does.
class StageTestSurface : public StageTestElement
{
public:
    qix::OwnedVector<kavel::CalibrationStageElement> calibrationElements;

    void accept(kavel::ElementVisitor& visitor) override { visitor.visitSurface(*this); }

    QIX_CLASS(StageTestSurface, StageTestElement, .members = {{QIX_MEMBER(calibrationElements)}})
};

class StageTestSourced : public kavel::StageElementWithSource
{
public:
    QIX_CLASS(StageTestSourced, StageElementWithSource)
};

// Adds one point as its helper.
class StageTestTool : public kavel::Tool
{
public:
    void addHelpers(kavel::GraphicsRenderer& renderer) override { renderer.drawPoint(glm::vec3(0.0f), 1.0f); }

    QIX_CLASS(StageTestTool, Tool)
};

// Notes how it was drawn in 3D.
class StageTestContent : public kavel::Renderable
{
public:
    juce::StringArray drawn;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& interpreter) override
    {
        if (auto* recording = dynamic_cast<typetest::RecordingRenderer*>(&renderer))
            recording->passCalls.add("content");
        const auto* pure = dynamic_cast<kavel::Pure3dLayerInterpreter*>(&interpreter);
        drawn.add(juce::String(pure != nullptr ? "pure3d" : "other") + (interpreter.isDepthOnly() ? " depthOnly" : "")
                  + (interpreter.rendersCompositionsIn3d() ? " compositionsIn3d" : "")
                  + (pure != nullptr && pure->uniformWhite ? " white" : ""));
    }

    QIX_CLASS(StageTestContent, Renderable)
};

// Also notes depth states, and sees through a view of the test's.
class StageTestRenderer : public typetest::RecordingRenderer
{
public:
    glm::mat4 view{1.0f};

    void pushDepthState(bool test, bool write) override
    {
        passCalls.add(juce::String("pushDepth ") + (test ? "test" : "-") + (write ? " write" : " -"));
    }
    void popDepthState() override { passCalls.add("popDepth"); }
    glm::mat4 getViewMatrix() const override { return view; }
};

class StageTestOptionsOwner : public qix::Object
{
public:
    kavel::StageRenderingOptions options;

    QIX_CLASS(StageTestOptionsOwner, Object, .members = {{QIX_MEMBER(options)}})
};

class StageTestClasses : public qix::Library
{
public:
    StageTestClasses()
    {
        declare<StageTestPlacement>();
        declare<StageTestStatePlacement>();
        declare<StageTestElement>();
        declare<StageTestProjector>();
        declare<StageTestSurface>();
        declare<StageTestSourced>();
        declare<StageTestTool>();
        declare<StageTestContent>();
        declare<StageTestOptionsOwner>();
    }
    juce::String getName() const override { return "StageTest"; }
};

// The SDK's root with the stand-ins, without a running program.
class StageRootTest : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new StageTestClasses());
    }
    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("StageTest");
        SdkRootTest::TearDown();
    }
};

template <class T>
T* make(const char* className)
{
    qix::Class* c = qix::findClass(className);
    return c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr;
}

// A stage element of the class placed by a test placement at the offset.
template <class T = StageTestElement>
T* placed(const char* className, const juce::String& name, const glm::vec3& offset)
{
    T* element = make<T>(className);
    auto* placement = make<StageTestPlacement>("StageTestPlacement");
    placement->offset.setVector(offset, false);
    element->placement.set(placement, false);
    element->label.setValue(name, false);
    return element;
}
} // namespace stagetest

template <>
struct kavel::VisitCategoryOf<stagetest::StageTestProjector>
    : kavel::VisitCategory<&kavel::ElementVisitor::visitVideoProjector>
{
};
