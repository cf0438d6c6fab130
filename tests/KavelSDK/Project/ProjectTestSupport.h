#pragma once

// Stand-ins for the project tests: a stage element that notes what the setup
// held when it loaded, a tool that notes the stage's world matrix when the
// setup updates it, a translating placement, a test projector that names its
// processor, a virtual screen that is a scene target and renderables of the
// class name the setup queries look for.

#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>
#include <KavelSDK/VideoProcessor/VirtualScreen.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

#include <glm/gtc/matrix_transform.hpp>

namespace projecttest
{
// Translates by `offset`.
class ProjectTestPlacement : public kavel::Placement3d
{
public:
    kavel::Position3d offset;

    void setFromMatrix(const glm::mat4& matrix) override { offset.setVector(glm::vec3(matrix[3]), true); }
    void computeMatrix(glm::mat4& result, qix::Object* /*state*/) const override
    {
        result = glm::translate(glm::mat4(1.0f), offset.getVector());
    }

    QIX_CLASS(ProjectTestPlacement, Placement3d, .members = {{QIX_MEMBER(offset)}})
};

// Notes, as it loads, how many content maps and compositions the setup
// above it held then.
class ProjectTestStageElement : public kavel::StageElement
{
public:
    int mapsAtLoad = -1;
    int composAtLoad = -1;

    bool load(qix::ObjectImporter& importer) override
    {
        if (const kavel::Setup* setup = kavel::findSetup(this))
        {
            mapsAtLoad = setup->contentMaps.size();
            composAtLoad = setup->compos.size();
        }
        return StageElement::load(importer);
    }

    QIX_CLASS(ProjectTestStageElement, StageElement)
};

// A video projector whose processor is named by pointer.
class ProjectTestProjector : public kavel::StageElement
{
public:
    qix::WeakPointer<kavel::ProcessorCompo> processor;

    void accept(kavel::ElementVisitor& visitor) override { visitor.visitVideoProjector(*this); }

    QIX_CLASS(ProjectTestProjector, StageElement, .members = {{QIX_MEMBER(processor)}})
};

// Notes the world matrix of the element it watches at each check of the
// setup's validity, which the element update of the setup makes.
class ProjectTestSetup : public kavel::Setup
{
public:
    const kavel::StageElement* watched = nullptr;
    std::vector<glm::vec3> seen;

    bool checkValidity(qix::SuccessStatus& result) override
    {
        if (watched != nullptr)
            seen.push_back(glm::vec3(watched->worldMatrix.getMatrix()[3]));
        return Setup::checkValidity(result);
    }

    QIX_CLASS(ProjectTestSetup, Setup)
};

// A virtual screen that layers can name as their target.
class ProjectTestScreen : public kavel::VirtualScreen, public kavel::SceneTarget
{
public:
    glm::vec2 getSize() const override { return getResolution(); }
    glm::vec2 getResolution() const override { return glm::vec2(resolution.getResolution()); }
    qix::Object* getObject() const override { return const_cast<ProjectTestScreen*>(this); }
    juce::String getTargetName() const override { return label.getValue(); }
    bool belongsTo(const qix::Object* owner) const override { return owner == this; }
    void collectContentMaps(kavel::ContentMapSet& /*maps*/) override {}
    bool drawLayer(kavel::GraphicsRenderer& /*renderer*/, qix::Object* /*owner*/,
                   kavel::SingleLayerRenderer& /*layerRenderer*/, kavel::Texture* /*texture*/,
                   double /*opacity*/) override
    {
        return false;
    }

    QIX_CLASS(ProjectTestScreen, VirtualScreen, .abstract = false)
};

// A renderable of the exact class name that the setup looks for, and one
// derived from it.
class MasterScene3dRenderable : public kavel::Renderable
{
public:
    QIX_CLASS(MasterScene3dRenderable, Renderable)
};

class ProjectTestDerivedRenderable : public MasterScene3dRenderable
{
public:
    QIX_CLASS(ProjectTestDerivedRenderable, MasterScene3dRenderable)
};

class ProjectTestClasses : public qix::Library
{
public:
    ProjectTestClasses()
    {
        declare<ProjectTestPlacement>();
        declare<ProjectTestStageElement>();
        declare<ProjectTestProjector>();
        declare<ProjectTestSetup>();
        declare<ProjectTestScreen>();
        declare<MasterScene3dRenderable>();
        declare<ProjectTestDerivedRenderable>();
    }
    juce::String getName() const override { return "ProjectTest"; }
};

// The SDK's root with the stand-ins, without a running program.
class ProjectRootTest : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ProjectTestClasses());
    }
    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("ProjectTest");
        SdkRootTest::TearDown();
    }

    juce::String report;
    qix::ToStringExecutionContext context{&report};

    // A new object of the class, held by none yet.
    template <class T>
    static T* make(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        return c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr;
    }

    // Loads the state text into a new object of the class; the reports go to `report`.
    template <class T>
    qix::Ref<T> load(const char* className, const juce::String& text, juce::String& report, bool& ok)
    {
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        EXPECT_NE(state.get(), nullptr) << text;
        qix::Ref<T> made(make<T>(className));
        ok = state != nullptr && made.get() != nullptr && made->loadFromState(context, *state);
        return made;
    }
};
} // namespace projecttest
