#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Element/VisitorTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Type/RenderingQuality.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/KavelSDKVideoProcessorLibrary.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/VideoPostProcessor.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>
#include <KavelSDK/VideoProcessor/VirtualScreen.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
// A rasterizer that draws nothing.
class VideoProcessorTestRasterizer : public kavel::VideoRasterizer
{
public:
    int rasterized = 0;

    bool rasterize(kavel::VideoRasterizerInfoMap&, kavel::GraphicsRenderer&) override
    {
        ++rasterized;
        return true;
    }

    QIX_CLASS(VideoProcessorTestRasterizer, VideoRasterizer)
};

// A texture standing for a rendered picture.
class VideoProcessorTestTexture : public kavel::Texture
{
public:
    QIX_CLASS(VideoProcessorTestTexture, Texture, .abstract = false)
};

// The one kind of virtual screen: the system has none.
class VideoProcessorTestScreen : public kavel::VirtualScreen
{
public:
    QIX_CLASS(VideoProcessorTestScreen, VirtualScreen)
};

class VideoProcessorTestClasses : public qix::Library
{
public:
    VideoProcessorTestClasses()
    {
        declare<VideoProcessorTestRasterizer>();
        declare<VideoProcessorTestTexture>();
        declare<VideoProcessorTestScreen>();
    }
    juce::String getName() const override { return "VideoProcessorTest"; }
};

class VideoProcessorLibrary : public elementtest::ElementTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new VideoProcessorTestClasses(); }
};

const sdktest::CatalogueRow videoProcessorRows[] = {
    {"VideoRasterizerInfo", "Object", false},
    {"VideoRasterizer", "Element", true},
    {"VideoPostProcessor", "Element", true},
    {"RenderedVideoPostProcessor", "VideoPostProcessor", true},
    {"MouseCrossVideoPostProcessor", "RenderedVideoPostProcessor", false},
    {"VirtualScreen", "AnnotatedElement", true},
    {"ContentAreaTargetFragmentModifier", "FragmentModifier", false},
    {"ContentArea", "Element", false},
    {"ContentMapVideoRasterizer", "VideoRasterizer", false},
    {"ContentMap", "AnnotatedElement", false},
    {"ProcessorCompo", "Compo", false},
    {"PixelizedTexture", "DecoratorTexture", false}};

TEST_F(VideoProcessorLibrary, TheRasterizerIsAnAbstractElementWithItsThreeMembers)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/VideoProcessor");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "VideoProcessor");
    sdktest::expectCatalogueRows(*library, videoProcessorRows);
    qix::Class* c = qix::findClass("VideoRasterizer");
    EXPECT_EQ(c, kavel::VideoRasterizer::getStaticClass());
    EXPECT_EQ(c->getVersion(), 0);

    const sdktest::MemberRow members[] = {{"resolution", "InheritableImageResolution", false},
                                          {"quality", "RenderingQuality", false},
                                          {"alphaLayer", "Boolean", false}};
    sdktest::expectMemberRows(c, members, kavel::Element::numElementVariables);
    const qix::VariableSignature* resolution = c->findVariableDeclaration("resolution");
    EXPECT_EQ(resolution->attributes.size(), 0);
    const qix::VariableSignature* quality = c->findVariableDeclaration("quality");
    EXPECT_EQ(quality->attributes.size(), 1);
    EXPECT_TRUE(quality->attributes.getBoolean("advanced", false));
    const qix::VariableSignature* alphaLayer = c->findVariableDeclaration("alphaLayer");
    EXPECT_EQ(alphaLayer->attributes.size(), 1);
    ASSERT_NE(alphaLayer->attributes.getState("default"), nullptr);
    EXPECT_FALSE(alphaLayer->attributes.getBoolean("default", true));

    for (const char* attribute : {"canHavePresets", "creatableInteractively"})
    {
        ASSERT_NE(c->getAttribute(attribute), nullptr) << attribute;
        EXPECT_FALSE(c->getBooleanAttribute(attribute, true)) << attribute;
    }
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}

TEST_F(VideoProcessorLibrary, ThePostProcessorsScreensAndProcessorCompositionsAreDeclaredWithTheirBases)
{
    struct Case
    {
        const char* name;
        bool creatable;
    };
    const Case cases[] = {{"VideoRasterizerInfo", true},
                          {"VideoRasterizer", false},
                          {"VideoPostProcessor", false},
                          {"RenderedVideoPostProcessor", false},
                          {"MouseCrossVideoPostProcessor", true},
                          {"VirtualScreen", false},
                          {"ContentAreaTargetFragmentModifier", true},
                          {"ContentArea", true},
                          {"ContentMapVideoRasterizer", true},
                          {"ContentMap", true},
                          {"ProcessorCompo", true},
                          {"PixelizedTexture", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Class* classObject = qix::findClass(c.name);
        ASSERT_NE(classObject, nullptr);
        EXPECT_EQ(classObject->getVersion(), 0);
        const qix::Ref<qix::Object> made(classObject->createObject());
        EXPECT_EQ(made.get() != nullptr, c.creatable);
    }
    qix::Class* processorCompo = qix::findClass("ProcessorCompo");
    EXPECT_EQ(processorCompo, kavel::ProcessorCompo::getStaticClass());
    EXPECT_EQ(processorCompo->getBaseClass()->getName(), "Compo");
    const qix::Ref<qix::Object> compo(processorCompo->createObject());
    for (const char* base : {"Compo", "LayerGenerator", "Element"})
        EXPECT_TRUE(compo->getClass()->inheritsFrom(qix::findClass(base))) << base;
    EXPECT_NE(dynamic_cast<kavel::Compo*>(compo.get()), nullptr);

    const qix::Ref<VideoProcessorTestScreen> screen(
        static_cast<VideoProcessorTestScreen*>(qix::findClass("VideoProcessorTestScreen")->createObject()));
    ASSERT_NE(screen.get(), nullptr);
    EXPECT_EQ(screen->resolution.getResolution(), glm::ivec2(1024, 1024));
    const sdktest::MemberRow screenMembers[] = {{"resolution", "ImageResolution", false}};
    sdktest::expectMemberRows(kavel::VirtualScreen::getStaticClass(), screenMembers,
                              kavel::AnnotatedElement::getStaticClass()->getNumVariables());
    for (const char* name : {"VideoPostProcessor", "RenderedVideoPostProcessor", "MouseCrossVideoPostProcessor"})
        EXPECT_EQ(qix::findClass(name)->getNumVariables(), kavel::Element::getStaticClass()->getNumVariables())
            << name << " declares no member";
}

// Content areas, their target modifier and content maps: members in order,
// with their defaults and attributes.
TEST_F(VideoProcessorLibrary, TheContentClassesDeclareTheirMembersDefaultsAndAttributes)
{
    const sdktest::MemberRow areaMembers[] = {{"resolution", "InheritableImageResolution"},
                                              {"displayHelperWireframe", "Boolean"},
                                              {"placement", "OwnedPointer(Placement2d)"},
                                              {"masks", "OwnedVector(Mask)"},
                                              {"areas", "OwnedVector(ContentArea)"}};
    qix::Class* area = qix::findClass("ContentArea");
    sdktest::expectMemberRows(area, areaMembers, kavel::Element::numElementVariables);
    const qix::State* placement = area->findVariableDeclaration("placement")->attributes.getState("default");
    ASSERT_NE(placement, nullptr);
    ASSERT_EQ(placement->getKind(), qix::State::Kind::OwnedPointer);
    EXPECT_EQ(placement->getPointedState()->getClassExpression()->toString(), "Parametric2dPlacement");
    const qix::Ref<kavel::ContentArea> made(static_cast<kavel::ContentArea*>(area->createObject()));
    EXPECT_TRUE(made->displayHelperWireframe.getValue());
    EXPECT_EQ(made->resolution.preset.getValue(), kavel::ImageResolutionPreset::inheritedResolution);
    EXPECT_EQ(made->areaTransform.matrix.getMatrix(), glm::mat3(1.0f));

    qix::Class* modifier = qix::findClass("ContentAreaTargetFragmentModifier");
    const sdktest::MemberRow modifierMembers[] = {{"inverseWindowMatrix", "Matrix4d"},
                                                  {"maskTexture", "WeakPointer(Texture)"}};
    sdktest::expectMemberRows(modifier, modifierMembers, modifier->getBaseClass()->getNumVariables());
    EXPECT_TRUE(modifier->findVariableDeclaration("inverseWindowMatrix")->attributes.getBoolean("dynamic", false));
    EXPECT_FALSE(modifier->getBooleanAttribute("creatableInteractively", true));
    EXPECT_EQ(modifier->getTextAttribute("shaderSourceCodeOrigin"),
              "KavelSDK/VideoProcessor/ContentAreaTargetFragmentModifier.kglsl");
    EXPECT_TRUE(modifier->getTextAttribute("shaderSourceCode").contains("struct ContentAreaTargetFragmentModifier"));

    qix::Class* map = qix::findClass("ContentMap");
    const sdktest::MemberRow mapMembers[] = {
        {"processor", "ContentMapVideoRasterizer"},  {"rootArea", "ContentArea"},
        {"modifiers", "OwnedVector(LayerModifier)"}, {"opacity", "Percentage"},
        {"signalMonitor", "VideoSignalMonitor"},     {"prepassRendering", "Boolean"}};
    sdktest::expectMemberRows(map, mapMembers, kavel::AnnotatedElement::getStaticClass()->getNumVariables());
    EXPECT_TRUE(map->findVariableDeclaration("modifiers")->attributes.getBoolean("showAtBottom", false));
    for (const char* advanced : {"opacity", "prepassRendering"})
        EXPECT_TRUE(map->findVariableDeclaration(advanced)->attributes.getBoolean("advanced", false)) << advanced;
    EXPECT_TRUE(map->findVariableDeclaration("opacity")->attributes.getBoolean("oftenAnimated", false));
    const qix::Ref<kavel::ContentMap> contentMap(static_cast<kavel::ContentMap*>(map->createObject()));
    EXPECT_DOUBLE_EQ(contentMap->opacity.getValue(), 1.0);
    EXPECT_FALSE(contentMap->prepassRendering.getValue());
    EXPECT_EQ(qix::findClass("ContentMapVideoRasterizer")->getNumVariables(),
              kavel::VideoRasterizer::getStaticClass()->getNumVariables())
        << "the map's rasterizer declares no member";

    // A map is visited as a content map: its tools, then its rasterizer.
    contentMap->label.setValue("m", false);
    visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    contentMap->accept(visitor);
    ASSERT_GE(visitor.visits.size(), 2u);
    EXPECT_EQ(visitor.visits.front(), "visitContentMap m");
    EXPECT_TRUE(visitor.visits[1].startsWith("visitVideoRasterizer")) << visitor.visits[1];
}

TEST_F(VideoProcessorLibrary, ANewRasterizerStartsUncountedWithTheBaseAnswers)
{
    const qix::Ref<VideoProcessorTestRasterizer> rasterizer(
        dynamic_cast<VideoProcessorTestRasterizer*>(qix::findClass("VideoProcessorTestRasterizer")->createObject()));
    ASSERT_NE(rasterizer.get(), nullptr);
    EXPECT_EQ(rasterizer->changeCounter, 0u);
    EXPECT_FALSE(rasterizer->isCompositionRasterizer());
    EXPECT_FALSE(rasterizer->writesDepth(nullptr));
    EXPECT_FALSE(rasterizer->alphaLayer.getValue());
    // The resolution inherits until told otherwise.
    EXPECT_EQ(rasterizer->resolution.preset.getValue(), kavel::ImageResolutionPreset::inheritedResolution);
    EXPECT_TRUE(rasterizer->quality.automatic.getValue());

    VideoProcessorTestTexture picture;
    EXPECT_EQ(rasterizer->postProcess(&picture, nullptr), &picture);
    EXPECT_EQ(rasterizer->postProcess(nullptr, nullptr), nullptr);

    rasterizer->label.setValue("r", false);
    visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    rasterizer->accept(visitor);
    ASSERT_FALSE(visitor.visits.empty());
    EXPECT_EQ(visitor.visits.front(), "visitVideoRasterizer r");
    EXPECT_EQ(rasterizer->rasterized, 0) << "accepting a visitor draws nothing";
}

// The SDK's root adds the renderable and video processor registries after
// the tool registry and before the project registry.
using VideoProcessorRoot = sdktest::SdkTest;

TEST_F(VideoProcessorRoot, TheRootHoldsItsRegistriesInTheSdksOrder)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    top.addSubLibrary(kavel::createKavelSDKLibrary());
    qix::Library* root = top.findLibraryByPath("KavelSDK");
    ASSERT_NE(root, nullptr);
    juce::StringArray names;
    for (int i = 0; i < root->getNumSubLibraries(); ++i)
        names.add(root->getSubLibrary(i)->getName());
    EXPECT_EQ(names.joinIntoString(" "),
              "Type Graphics Device File Engine Network Element Tool Animation Renderable VideoProcessor Project Layer "
              "Math Node Stage Calibration");
    EXPECT_NE(qix::findClass("VideoRasterizer"), nullptr);
    EXPECT_NE(qix::findClass("Group3d"), nullptr);
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDK");
    EXPECT_EQ(qix::findClass("VideoRasterizer"), nullptr);
    EXPECT_EQ(kavel::VideoRasterizer::getStaticClass(), nullptr);
    top.addSubLibrary(new sdktest::SdkModules());
}

TEST_F(VideoProcessorRoot, TheRegistryTakesItsClassesDownInReverse)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    const juce::StringArray names = sdktest::recordDeinitialisation([&top] {
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
    });
    sdktest::expectDeinitialisedInReverse(names, videoProcessorRows);
    EXPECT_EQ(kavel::ProcessorCompo::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::MouseCrossVideoPostProcessor::getStaticClass(), nullptr);
    top.addSubLibrary(new sdktest::SdkModules());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
