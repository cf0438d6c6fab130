#include "GraphicsTestSupport.h"
#include "WindowEditabilityTestSupport.h"

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsCardChoice.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/MultiSamplingQuality.h>
#include <graphics/SamplingParameters.h>

#include <qix/core/Class.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using graphicstest::GraphicsTest;

namespace
{
// A configuration of the graphics library's own that holds a member of the
// name the engine's general configuration gives its automatic placement:
// without the engine's class (the graphics library's tests have none), a
// window beside it follows its owners alone.
class TestOtherGeneralConfiguration : public qix::Object
{
public:
    qix::Boolean autoWindowGlobalBounds;

    QIX_CLASS(TestOtherGeneralConfiguration, Object, .members = {{QIX_MEMBER(autoWindowGlobalBounds)}})
};

// A general configuration beside a window, as an engine configuration holds
// them. When locked, it tells every member of its own that it may not be
// edited.
WINDOW_EDITABILITY_OUTPUTS(TestOtherOutputs, TestOtherGeneralConfiguration)

class RecordTestLibrary : public qix::Library
{
public:
    RecordTestLibrary()
    {
        declare<TestOtherGeneralConfiguration>();
        declare<TestOtherOutputs>();
    }
    juce::String getName() const override { return "RecordTest"; }
};

class Records : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new RecordTestLibrary());
    }
    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("RecordTest");
        GraphicsTest::TearDown();
    }
};

struct MemberRow
{
    const char* name;
    const char* type;
    // nullptr: declared without a default.
    const char* defaultLiteral;
};

struct DeclarationCase
{
    const char* className;
    const char* base;
    std::vector<MemberRow> members;
};

// The members each class declares after its base's, with their types and
// the literals of their defaults (the stored names keep their spelling).
const DeclarationCase declarationCases[] = {
    {"GraphicsContextConfiguration",
     "Object",
     {{"offscreenContextPoolSize", "PositiveInteger", "0"},
      {"maxAgeOfUnusedReusableObjectInFrames", "PositiveInteger", "10"},
      {"minimumFreeVideoMemory", "MemorySize", "100663296"},
      {"useShaderCache", "Boolean", "True"},
      {"inlineShaderChoices", "Boolean", "True"},
      {"shaderConstantFolding", "Boolean", "True"}}},
    {"GraphicsDeviceParameters",
     "Object",
     {{"multiSampling", "MultiSamplingQuality", "1"},
      {"colorDepthBits", "PositiveInteger", "8"},
      {"alphaDepthBits", "PositiveInteger", "0"},
      {"depthBufferBits", "PositiveInteger", "16"},
      {"swapExchange", "Boolean", "True"},
      {"graphicsAdapterIndex", "PositiveInteger", nullptr},
      {"outputIndex", "PositiveInteger", nullptr},
      {"fullScreen", "Boolean", nullptr},
      {"debugContext", "Boolean", nullptr},
      {"compatibiltyProfile", "Boolean", nullptr},
      {"forwardCompatibleProfile", "Boolean", "True"}}},
    {"GraphicsWindowConfiguration",
     "NameableObject",
     {{"name", "String", nullptr},
      {"graphicsCard", "GraphicsCardChoice", nullptr},
      {"verticalSynchronization", "VerticalSynchronizationInterval", nullptr},
      {"bounds", "PixelRectangle", "{size = {width = 1, height = 1}}"},
      {"enableOutput", "Boolean", nullptr},
      {"restoreOutputAtBoot", "Boolean", nullptr},
      {"graphicsDeviceParameters", "GraphicsDeviceParameters", nullptr},
      {"ejectMouseCursor", "Boolean", "True"},
      {"topMost", "Boolean", "True"}}},
    {"FrameBufferParameters",
     "Object",
     {{"width", "PositiveInteger", "1920"},
      {"height", "PositiveInteger", "1080"},
      {"multiSampling", "MultiSamplingQuality", "1"},
      {"enableMipMapping", "Boolean", nullptr},
      {"renderTargets", "OwnedVector(RenderTargetParameters)", nullptr}}},
    {"RenderTargetParameters",
     "Object",
     {{"targetType", "RenderTargetType", nullptr}, {"bottomToTop", "Boolean", "True"}, {"face", "CubeFace", nullptr}}},
    {"ColorRenderTargetParameters",
     "RenderTargetParameters",
     {{"targetType", "RenderTargetType", nullptr},
      {"bottomToTop", "Boolean", "True"},
      {"face", "CubeFace", nullptr},
      {"components", "PixelComponents", nullptr},
      {"type", "PixelType", nullptr},
      {"premultipliedAlpha", "Boolean", "True"}}},
    {"DepthRenderTargetParameters",
     "RenderTargetParameters",
     {{"targetType", "RenderTargetType", nullptr},
      {"bottomToTop", "Boolean", "True"},
      {"face", "CubeFace", nullptr},
      {"type", "DepthPixelType", "\"clamped24Bits\""}}},
    {"SamplingParameters",
     "Object",
     {{"minificationFilter", "Boolean", "True"},
      {"magnificationFilter", "Boolean", "True"},
      {"bindFilters", "Boolean", "True"},
      {"horizontalWrapMode", "TextureWrapMode", "\"clampToEdge\""},
      {"verticalWrapMode", "TextureWrapMode", "\"clampToEdge\""},
      {"depthWrapMode", "TextureWrapMode", "\"clampToEdge\""},
      {"bindWrapModes", "Boolean", "True"},
      {"anisotropy", "PositiveInteger", "16"},
      {"compareWithDepth", "Boolean", nullptr}}},
    {"MultiSamplingQuality", "StrictlyPositiveInteger", {}},
    {"GraphicsCardChoice", "ConfigurableString", {}},
};

TEST_F(Records, MembersTypesAndDeclaredDefaults)
{
    for (const DeclarationCase& c : declarationCases)
    {
        SCOPED_TRACE(c.className);
        qix::Class* classObject = qix::findClass(c.className);
        ASSERT_NE(classObject, nullptr);
        ASSERT_NE(classObject->getBaseClass(), nullptr);
        EXPECT_EQ(classObject->getBaseClass()->getName(), juce::String(c.base));
        const int first = classObject->getNumVariables() - static_cast<int>(c.members.size());
        EXPECT_TRUE(first == 0 || c.members.empty() || juce::String(c.base) == "RenderTargetParameters") << first;
        for (size_t i = 0; i < c.members.size(); ++i)
        {
            const MemberRow& row = c.members[i];
            const qix::VariableSignature* declaration =
                classObject->getVariableDeclaration(static_cast<int>(i) + (first > 0 ? 0 : first));
            ASSERT_NE(declaration, nullptr) << row.name;
            EXPECT_EQ(declaration->name, juce::String(row.name));
            ASSERT_NE(declaration->declaredClass, nullptr) << row.name;
            EXPECT_EQ(declaration->declaredClass->getName(), juce::String(row.type)) << row.name;
            EXPECT_FALSE(declaration->readOnly) << row.name;
            const qix::StatePtr declaredDefault = declaration->attributes.get("default");
            if (row.defaultLiteral == nullptr)
            {
                EXPECT_EQ(declaredDefault, nullptr) << row.name;
            }
            else
            {
                ASSERT_NE(declaredDefault, nullptr) << row.name;
                EXPECT_EQ(declaredDefault->toString(), juce::String(row.defaultLiteral)) << row.name;
            }
        }
        EXPECT_EQ(classObject->getNumVariables(), static_cast<int>(c.members.size()) + (first > 0 ? first : 0));
    }
    EXPECT_LT(qix::findClass("GraphicsDeviceParameters")->findVariableIndex("compatibilityProfile"), 0);
}

TEST_F(Records, SamplingMembersKeptOutOfParameterDisplays)
{
    qix::Class* c = qix::findClass("SamplingParameters");
    ASSERT_NE(c, nullptr);
    juce::StringArray hidden;
    for (int i = 0; i < c->getNumVariables(); ++i)
        if (const qix::StatePtr shown = c->getVariableDeclaration(i)->attributes.get("displayInParameters"))
        {
            EXPECT_EQ(shown->toString(), "False");
            hidden.add(c->getVariableDeclaration(i)->name);
        }
    EXPECT_EQ(hidden, juce::StringArray({"horizontalWrapMode", "verticalWrapMode", "depthWrapMode", "bindWrapModes",
                                         "compareWithDepth"}));
    EXPECT_TRUE(make<SamplingParameters>("SamplingParameters")->isTransactionUnit());
}

TEST_F(Records, NewRecordsHoldTheirInitialValues)
{
    const GraphicsContextConfiguration context;
    EXPECT_EQ(context.offscreenContextPoolSize.getValue(), 0);
    EXPECT_EQ(context.maxAgeOfUnusedReusableObjectInFrames.getValue(), 10);
    EXPECT_EQ(context.minimumFreeVideoMemory.getValue(), 100663296u);
    EXPECT_TRUE(context.useShaderCache.getValue() && context.inlineShaderChoices.getValue()
                && context.shaderConstantFolding.getValue());

    const GraphicsDeviceParameters device;
    EXPECT_EQ(
        (std::vector<int>{device.multiSampling.getValue(), device.colorDepthBits.getValue(),
                          device.alphaDepthBits.getValue(), device.depthBufferBits.getValue(),
                          device.swapExchange.getValue(), device.graphicsAdapterIndex.getValue(),
                          device.outputIndex.getValue(), device.fullScreen.getValue(), device.debugContext.getValue(),
                          device.compatibiltyProfile.getValue(), device.forwardCompatibleProfile.getValue()}),
        (std::vector<int>{1, 8, 0, 16, 1, 0, 0, 0, 0, 0, 1}));

    // Made by code or by the class object, a window starts 1 x 1 at 0, 0.
    const GraphicsWindowConfiguration window;
    const auto created = make<GraphicsWindowConfiguration>("GraphicsWindowConfiguration");
    ASSERT_NE(created.get(), nullptr);
    for (const GraphicsWindowConfiguration* w : std::vector<const GraphicsWindowConfiguration*>{&window, created.get()})
    {
        EXPECT_EQ(w->bounds.size.width.getValue(), 1);
        EXPECT_EQ(w->bounds.size.height.getValue(), 1);
        EXPECT_EQ(w->bounds.position.x.getValue(), 0);
        EXPECT_EQ(w->graphicsCard.getValue(), "");
        EXPECT_EQ(w->verticalSynchronization.getValue(), VerticalSynchronizationInterval::active);
        EXPECT_FALSE(w->enableOutput.getValue());
        EXPECT_TRUE(w->ejectMouseCursor.getValue());
        EXPECT_TRUE(w->topMost.getValue());
        EXPECT_EQ(w->graphicsDeviceParameters.getOwner(), w);
    }
}

TEST_F(Records, AChangeInsideAWindowReachesItsOwners)
{
    TestOtherOutputs outputs;
    const uint64_t windowMark = outputs.window.getNumChanges();
    const uint64_t outputsMark = outputs.getNumChanges();
    outputs.window.graphicsDeviceParameters.multiSampling.setValue(4);
    EXPECT_GT(outputs.window.getNumChanges(), windowMark);
    EXPECT_GT(outputs.getNumChanges(), outputsMark);
}

TEST_F(Records, MultiSamplingQualityRange)
{
    const auto quality = make<MultiSamplingQuality>("MultiSamplingQuality");
    ASSERT_NE(quality.get(), nullptr);
    EXPECT_EQ(quality->getValue(), 1);
    EXPECT_EQ(qix::findClass("MultiSamplingQuality")->getIntegerAttribute("maximum", 0), 64);
    EXPECT_EQ(quality->getMinimum(), 1.0);
    EXPECT_EQ(quality->getMaximum(), 64.0);
    EXPECT_EQ(quality->constrain(0), 1.0);
    EXPECT_EQ(quality->constrain(128), 64.0);
}

TEST_F(Records, CardChoiceIsPickedNotTyped)
{
    qix::Class* c = qix::findClass("GraphicsCardChoice");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->getBooleanAttribute("editableText", true));
    EXPECT_EQ(c->getTextAttribute("textWhenEmpty"), "OS default");
    const auto choice = make<GraphicsCardChoice>("GraphicsCardChoice");
    ASSERT_NE(choice.get(), nullptr);
    EXPECT_EQ(choice->getValue(), "");
}

// The engine's automatic placement is its tests' (KavelSDK/Engine).
TEST_F(Records, WindowBoundsWithoutTheEnginesConfigurationFollowTheirOwners)
{
    for (const windoweditabilitytest::EditabilityCase& c : windoweditabilitytest::otherGeneralCases)
        windoweditabilitytest::expectEditability<TestOtherOutputs>(c, false);

    const GraphicsWindowConfiguration alone;
    EXPECT_TRUE(alone.bounds.isEditable());
}

TEST_F(Records, FrameBufferFactoryRequest)
{
    const auto request = make<FrameBufferParameters>("FrameBufferParameters");
    ASSERT_NE(request.get(), nullptr);
    EXPECT_EQ(request->width.getValue(), 1920);
    EXPECT_EQ(request->height.getValue(), 1080);
    EXPECT_EQ(request->multiSampling.getValue(), 1);
    EXPECT_FALSE(request->enableMipMapping.getValue());
    EXPECT_TRUE(request->renderTargets.isEmpty());
    EXPECT_FALSE(request->hasDepthRenderTarget());
    EXPECT_FALSE(request->isDepthOnly());

    const FrameBufferParameters sized(640, 480, 4, true);
    EXPECT_EQ(sized.multiSampling.getValue(), 4);
    EXPECT_TRUE(sized.enableMipMapping.getValue());

    EXPECT_TRUE(qix::findClass("RenderTargetParameters")->isAbstract());
    EXPECT_EQ(qix::findClass("RenderTargetParameters")->createObject(), nullptr);
    const auto color = make<ColorRenderTargetParameters>("ColorRenderTargetParameters");
    ASSERT_NE(color.get(), nullptr);
    EXPECT_EQ((std::vector<int64_t>{color->targetType.getValue(), color->bottomToTop.getValue(), color->face.getValue(),
                                    color->components.getValue(), color->type.getValue(),
                                    color->premultipliedAlpha.getValue()}),
              (std::vector<int64_t>{RenderTargetType::buffer, 1, CubeFace::positiveX, PixelComponents::color,
                                    PixelType::clamped8Bits, 1}));
    const auto depth = make<DepthRenderTargetParameters>("DepthRenderTargetParameters");
    ASSERT_NE(depth.get(), nullptr);
    EXPECT_EQ(depth->type.getValue(), DepthPixelType::clamped24Bits);
    EXPECT_TRUE(depth->bottomToTop.getValue());
}

struct TargetCase
{
    const char* name;
    int64_t colorSpace;
    int32_t flags;
    int64_t subSampling;
    int64_t componentType;
    int64_t compression;
    bool depth;
    // Colour: components and pixel type; depth: the depth pixel type.
    int64_t components;
    int64_t type;
    bool premultiplied;
    bool bottomToTop;
    // What the target's getPixelFormat answers.
    int64_t storedColorSpace;
    int32_t storedFlags;
    int64_t storedComponentType;
};

void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

using CT = qix::BufferComponentType;
using CS = PixelColorSpace;

const TargetCase targetCases[] = {
    // The channel order is not kept.
    {"bgraPremultipliedBottomUp", CS::bgra, 5, PixelSubSampling::none, CT::int8, PixelCompression::none, false,
     PixelComponents::colorWithAlpha, PixelType::clamped8Bits, true, true, CS::rgba, 5, CT::int8},
    {"depthFloat", CS::depth, 0, PixelSubSampling::none, CT::float32, PixelCompression::none, true, 0,
     DepthPixelType::hdr32Bits, false, false, CS::depth, 0, CT::float32},
    {"depthBottomUp", CS::depth, 5, PixelSubSampling::none, CT::int24, PixelCompression::none, true, 0,
     DepthPixelType::clamped24Bits, false, true, CS::depth, 4, CT::int24},
    {"yuv709", CS::yuvItu709, 0, PixelSubSampling::none, CT::int8, PixelCompression::none, false,
     PixelComponents::color, PixelType::clamped8Bits, false, false, CS::rgb, 0, CT::int8},
    {"yCoCg", CS::yCoCg, 0, PixelSubSampling::none, CT::int8, PixelCompression::none, false,
     PixelComponents::colorWithAlpha, PixelType::clamped8Bits, false, false, CS::rgba, 0, CT::int8},
    // Sub-sampling, compression and the other flag bits are dropped.
    {"planarHalf", CS::grayScaleAndAlpha, 2 | 8, PixelSubSampling::none + 1, CT::float16, PixelCompression::none + 1,
     false, PixelComponents::grayscaleWithAlpha, PixelType::hdr16Bits, false, false, CS::grayScaleAndAlpha, 0,
     CT::float16},
    {"gray16", CS::grayScale, 1, PixelSubSampling::none, CT::int16, PixelCompression::none, false,
     PixelComponents::grayscale, PixelType::clamped16Bits, true, false, CS::grayScale, 1, CT::int16},
    {"unknownComponentType", CS::rgb, 4, PixelSubSampling::none, CT::uint16, PixelCompression::none, false,
     PixelComponents::color, PixelType::clamped8Bits, false, true, CS::rgb, 4, CT::int8},
};

class RenderTargetTest : public Records, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P(RenderTargetTest, AddRenderTargetStoresThePixelFormat)
{
    const TargetCase& c = GetParam();
    FrameBufferParameters request;
    const uint64_t mark = request.getNumChanges();
    const PixelFormat format(c.colorSpace, c.flags, c.subSampling, c.componentType, c.compression);
    RenderTargetParameters* target = request.addRenderTarget(RenderTargetType::cubeMap, format, CubeFace::negativeZ);
    ASSERT_NE(target, nullptr);
    EXPECT_GT(request.getNumChanges(), mark);
    ASSERT_EQ(request.renderTargets.size(), 1);
    EXPECT_EQ(request.renderTargets.getElement(0), target);
    EXPECT_EQ(target->getOwner(), &request.renderTargets);
    EXPECT_EQ(target->targetType.getValue(), RenderTargetType::cubeMap);
    EXPECT_EQ(target->face.getValue(), CubeFace::negativeZ);
    EXPECT_EQ(target->bottomToTop.getValue(), c.bottomToTop);
    EXPECT_EQ(request.hasDepthRenderTarget(), c.depth);
    EXPECT_EQ(request.isDepthOnly(), c.depth);
    if (c.depth)
    {
        auto* depth = dynamic_cast<DepthRenderTargetParameters*>(target);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->type.getValue(), c.type);
    }
    else
    {
        auto* color = dynamic_cast<ColorRenderTargetParameters*>(target);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->components.getValue(), c.components);
        EXPECT_EQ(color->type.getValue(), c.type);
        EXPECT_EQ(color->premultipliedAlpha.getValue(), c.premultiplied);
    }
    const PixelFormat stored = target->getPixelFormat();
    EXPECT_EQ(stored.getColorSpace(), c.storedColorSpace);
    EXPECT_EQ(stored.getFlags(), c.storedFlags);
    EXPECT_EQ(stored.getComponentType(), c.storedComponentType);
    EXPECT_EQ(stored.getSubSampling(), PixelSubSampling::none);
    EXPECT_EQ(stored.getCompression(), PixelCompression::none);
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderTargetTest, ::testing::ValuesIn(targetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Records, DepthOnlyNeedsASingleDepthTarget)
{
    FrameBufferParameters request;
    request.addDepthRenderTarget(RenderTargetType::buffer, DepthPixelType::clamped16Bits, false, CubeFace::positiveX);
    EXPECT_TRUE(request.isDepthOnly());
    request.addColorRenderTarget(RenderTargetType::pixel2dBuffer, PixelComponents::color, PixelType::hdr32Bits, false,
                                 true, CubeFace::positiveX);
    EXPECT_TRUE(request.hasDepthRenderTarget());
    EXPECT_FALSE(request.isDepthOnly());
}

TEST_F(Records, RenderTargetsCompareWithoutTheirFace)
{
    const ColorRenderTargetParameters a(RenderTargetType::cubeMap, true, CubeFace::positiveX, PixelComponents::color,
                                        PixelType::clamped8Bits, true);
    const ColorRenderTargetParameters otherFace(RenderTargetType::cubeMap, true, CubeFace::negativeY,
                                                PixelComponents::color, PixelType::clamped8Bits, true);
    const ColorRenderTargetParameters otherType(RenderTargetType::cubeMap, true, CubeFace::positiveX,
                                                PixelComponents::color, PixelType::hdr16Bits, true);
    const ColorRenderTargetParameters otherOrder(RenderTargetType::cubeMap, false, CubeFace::positiveX,
                                                 PixelComponents::color, PixelType::clamped8Bits, true);
    const DepthRenderTargetParameters depth(RenderTargetType::cubeMap, true, CubeFace::positiveX,
                                            DepthPixelType::clamped24Bits);
    const DepthRenderTargetParameters depthOtherFace(RenderTargetType::cubeMap, true, CubeFace::positiveZ,
                                                     DepthPixelType::clamped24Bits);
    EXPECT_TRUE(a.equals(a));
    EXPECT_TRUE(a.equals(otherFace));
    EXPECT_TRUE(otherFace.equals(a));
    EXPECT_FALSE(a.equals(otherType));
    EXPECT_FALSE(a.equals(otherOrder));
    EXPECT_FALSE(a.equals(depth));
    EXPECT_FALSE(depth.equals(a));
    EXPECT_TRUE(depth.equals(depthOtherFace));
}

TEST_F(Records, FrameBufferRequestsCompareTheirTargetsPairwise)
{
    auto build = [](std::initializer_list<std::pair<bool, int64_t>> targets, int width = 1920) {
        auto request = std::make_unique<FrameBufferParameters>(width, 1080, 1, false);
        for (const auto& [depth, face] : targets)
            if (depth)
                request->addDepthRenderTarget(RenderTargetType::cubeMap, DepthPixelType::clamped24Bits, true, face);
            else
                request->addColorRenderTarget(RenderTargetType::cubeMap, PixelComponents::colorWithAlpha,
                                              PixelType::clamped8Bits, true, true, face);
        return request;
    };
    const auto reference = build({{false, CubeFace::positiveX}, {true, CubeFace::positiveX}});
    EXPECT_TRUE(reference->equals(*build({{false, CubeFace::negativeX}, {true, CubeFace::positiveY}})));
    EXPECT_FALSE(reference->equals(*build({{true, CubeFace::positiveX}, {false, CubeFace::positiveX}})));
    EXPECT_FALSE(reference->equals(*build({{false, CubeFace::positiveX}})));
    EXPECT_FALSE(reference->equals(*build({{false, CubeFace::positiveX}, {true, CubeFace::positiveX}}, 1280)));
}

// The target list passes its elements' changes on to the request.
TEST_F(Records, TheTargetListPassesChangesOn)
{
    const FrameBufferParameters request;
    EXPECT_TRUE(request.renderTargets.hasFlag(qix::Object::PropagateChildrenChanges));
    const auto created = make<FrameBufferParameters>("FrameBufferParameters");
    ASSERT_NE(created.get(), nullptr);
    EXPECT_TRUE(created->renderTargets.hasFlag(qix::Object::PropagateChildrenChanges));
}

struct BindCase
{
    const char* name;
    // Applied in order to a record that starts with both binds on.
    std::function<void(SamplingParameters&)> change;
    bool minification;
    bool magnification;
    bool bindFilters;
    int64_t horizontal;
    int64_t vertical;
    int64_t depth;
};

void PrintTo(const BindCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int64_t clamp = TextureWrapMode::clampToEdge;
constexpr int64_t repeat = TextureWrapMode::repeat;
constexpr int64_t mirror = TextureWrapMode::mirroredRepeat;

const BindCase bindCases[] = {
    {"magnificationCopiedToMinification", [](SamplingParameters& s) { s.magnificationFilter.setValue(false); }, false,
     false, true, clamp, clamp, clamp},
    {"minificationCopiedToMagnification", [](SamplingParameters& s) { s.minificationFilter.setValue(false); }, false,
     false, true, clamp, clamp, clamp},
    {"verticalCopiedToTheOthers", [](SamplingParameters& s) { s.verticalWrapMode.setValue(repeat); }, true, true, true,
     repeat, repeat, repeat},
    {"horizontalCopiedToTheOthers", [](SamplingParameters& s) { s.horizontalWrapMode.setValue(mirror); }, true, true,
     true, mirror, mirror, mirror},
    {"depthCopiedToTheOthers", [](SamplingParameters& s) { s.depthWrapMode.setValue(repeat); }, true, true, true,
     repeat, repeat, repeat},
    {"unboundFiltersDiffer",
     [](SamplingParameters& s) {
         s.bindFilters.setValue(false);
         s.magnificationFilter.setValue(false);
     },
     true, false, false, clamp, clamp, clamp},
    {"bindingFiltersTakesLinearWhenEitherIs",
     [](SamplingParameters& s) {
         s.bindFilters.setValue(false);
         s.magnificationFilter.setValue(false);
         s.bindFilters.setValue(true);
     },
     true, true, true, clamp, clamp, clamp},
    {"bindingNearestFiltersKeepsNearest",
     [](SamplingParameters& s) {
         s.bindFilters.setValue(false);
         s.magnificationFilter.setValue(false);
         s.minificationFilter.setValue(false);
         s.bindFilters.setValue(true);
     },
     false, false, true, clamp, clamp, clamp},
    {"unboundWrapModesDiffer",
     [](SamplingParameters& s) {
         s.bindWrapModes.setValue(false);
         s.verticalWrapMode.setValue(repeat);
     },
     true, true, true, clamp, repeat, clamp},
    {"bindingWrapModesTakesTheHorizontalOne",
     [](SamplingParameters& s) {
         s.bindWrapModes.setValue(false);
         s.verticalWrapMode.setValue(repeat);
         s.horizontalWrapMode.setValue(mirror);
         s.bindWrapModes.setValue(true);
     },
     true, true, true, mirror, mirror, mirror},
    {"otherMembersChangeNothing",
     [](SamplingParameters& s) {
         s.anisotropy.setValue(4);
         s.compareWithDepth.setValue(true);
     },
     true, true, true, clamp, clamp, clamp},
    {"setFiltersDifferentUnbinds", [](SamplingParameters& s) { s.setFilters(true, false); }, true, false, false, clamp,
     clamp, clamp},
    {"setFiltersEqualKeepsTheBind", [](SamplingParameters& s) { s.setFilters(false, false); }, false, false, true,
     clamp, clamp, clamp},
    {"setFiltersEqualKeepsAnUnbind",
     [](SamplingParameters& s) {
         s.bindFilters.setValue(false);
         s.setFilters(false, false);
     },
     false, false, false, clamp, clamp, clamp},
};

class SamplingBindTest : public Records, public ::testing::WithParamInterface<BindCase>
{
};

TEST_P(SamplingBindTest, KeepsBoundMembersEqual)
{
    const BindCase& c = GetParam();
    SamplingParameters sampling;
    c.change(sampling);
    EXPECT_EQ(sampling.minificationFilter.getValue(), c.minification);
    EXPECT_EQ(sampling.magnificationFilter.getValue(), c.magnification);
    EXPECT_EQ(sampling.bindFilters.getValue(), c.bindFilters);
    EXPECT_EQ(sampling.horizontalWrapMode.getValue(), c.horizontal);
    EXPECT_EQ(sampling.verticalWrapMode.getValue(), c.vertical);
    EXPECT_EQ(sampling.depthWrapMode.getValue(), c.depth);
    EXPECT_FALSE(sampling.hasFlag(qix::Object::BeingAssigned));
}

INSTANTIATE_TEST_SUITE_P(Binds, SamplingBindTest, ::testing::ValuesIn(bindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An assignment already under way keeps its mark after setFilters.
TEST_F(Records, SetFiltersInsideAnAssignmentKeepsItsMark)
{
    SamplingParameters sampling;
    {
        const qix::ScopedAssignment outer(sampling);
        sampling.setFilters(true, false);
        EXPECT_TRUE(sampling.hasFlag(qix::Object::BeingAssigned));
        // Nothing reacts while marked.
        sampling.verticalWrapMode.setValue(repeat);
        EXPECT_EQ(sampling.horizontalWrapMode.getValue(), clamp);
    }
    EXPECT_FALSE(sampling.hasFlag(qix::Object::BeingAssigned));
}

TEST_F(Records, LoadingKeepsTheStoredFilters)
{
    const auto sampling = make<SamplingParameters>("SamplingParameters");
    ASSERT_NE(sampling.get(), nullptr);
    ASSERT_TRUE(load(*sampling, "{minificationFilter = True, magnificationFilter = False, bindFilters = True, "
                                "horizontalWrapMode = \"repeat\", verticalWrapMode = \"clampToEdge\"}"));
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
    EXPECT_TRUE(sampling->minificationFilter.getValue());
    EXPECT_FALSE(sampling->magnificationFilter.getValue());
    EXPECT_TRUE(sampling->bindFilters.getValue());
    EXPECT_EQ(sampling->horizontalWrapMode.getValue(), repeat);
    EXPECT_EQ(sampling->verticalWrapMode.getValue(), clamp);
    EXPECT_FALSE(sampling->hasFlag(qix::Object::BeingAssigned));

    // Once loaded, the binds work again.
    sampling->magnificationFilter.setValue(true);
    EXPECT_TRUE(sampling->minificationFilter.getValue());
    sampling->verticalWrapMode.setValue(mirror);
    EXPECT_EQ(sampling->horizontalWrapMode.getValue(), mirror);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
