// The texture operators', maps' and pixel decoders' rows as their classes
// declare them (bases, members in order with their types, attributes read
// down the class tree, starting values), and what trees of operators cost.

#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>

#include <qix/containers/ObjectOwnedVector.h>

#include <gtest/gtest.h>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Warnings told to the current execution context.
struct TextureRegistryWarnings : qix::ExecutionContextView
{
    void warning(const juce::String& text) override { lines.add(text); }
    juce::StringArray lines;
};

// What a document holds textures in: any objects, in a list.
class TextureRegistryTreeOwner : public qix::Object
{
public:
    qix::OwnedVector<qix::Object> items;

    QIX_CLASS(TextureRegistryTreeOwner, Object, .members = {{QIX_MEMBER(items)}})
};

// A derived single-component texture with nothing of its own.
class TextureRegistryComponentTexture : public kavel::SingleComponentTexture
{
public:
    QIX_CLASS(TextureRegistryComponentTexture, SingleComponentTexture)
};

// A gradient of one colour.
class TextureRegistryFlatGradient : public kavel::ColorFunction
{
public:
    glm::vec4 computeColor(double /*x*/) const override { return glm::vec4(1.0f); }
    void fillKeyframes(kavel::KeyframeFunction& /*target*/) const override {}

    QIX_CLASS(TextureRegistryFlatGradient, ColorFunction)
};

class TextureRegistryTestLibrary : public qix::Library
{
public:
    TextureRegistryTestLibrary()
    {
        declare<TextureRegistryTreeOwner>();
        declare<TextureRegistryComponentTexture>();
        declare<TextureRegistryFlatGradient>();
    }
    juce::String getName() const override { return "TextureRegistryTest"; }
};

class TextureRegistryTest : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new TextureRegistryTestLibrary());
    }

    void TearDown() override
    {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("TextureRegistryTest");
        SdkRootTest::TearDown();
    }

public:
    static qix::Library* library(const char* path)
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath(path);
    }

    // Member names and declared types of the class's own members (those past
    // its base's), in order.
    static std::vector<std::pair<juce::String, juce::String>> ownMembers(const qix::Class& c)
    {
        const qix::Class* base = c.getBaseClassIfKnown();
        std::vector<std::pair<juce::String, juce::String>> members;
        for (int i = base != nullptr ? base->getNumVariables() : 0; i < c.getNumVariables(); ++i)
        {
            const qix::VariableSignature* declaration = c.getVariableDeclaration(i);
            members.emplace_back(declaration->name,
                                 declaration->declaredClass != nullptr ? declaration->declaredClass->getName() : "?");
        }
        return members;
    }
};

struct TextureRegistryRow
{
    const char* name;
    const char* base;
    std::vector<std::pair<juce::String, juce::String>> members;
    double baseLookupCost; // < 0: none anywhere up the tree
};

// Checks one row: its base, that it makes an object of its class, its own
// members, its effective lookup cost, and that it never becomes a texture
// when it is not declared one.
void expectTextureRegistryRow(const TextureRegistryRow& row, const char* originFolder)
{
    SCOPED_TRACE(row.name);
    qix::Class* c = qix::findClass(row.name);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getBaseClassIfKnown(), nullptr);
    EXPECT_EQ(c->getBaseClassIfKnown()->getName(), row.base);
    EXPECT_FALSE(c->isAbstract());
    qix::Ref<qix::Object> made(c->createObject());
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getClass(), c);
    EXPECT_EQ(TextureRegistryTest::ownMembers(*c), row.members);
    EXPECT_EQ(c->getRealAttribute("baseLookupCost", -1.0), row.baseLookupCost);
    EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin").upToLastOccurrenceOf(".", false, false),
              juce::String(originFolder) + row.name);
}
} // namespace

TEST_F(TextureRegistryTest, TheOperatorsAndMapsAreDeclaredAsTheirRowsSay)
{
    using M = std::vector<std::pair<juce::String, juce::String>>;
    const TextureRegistryRow rows[] = {
        {"UniformTexture", "Texture", M{{"color", "ColorWithAlpha"}}, 0.1},
        {"ModifyPositionTexture", "Texture",
         M{{"inputTexture", "WeakPointer(Texture)"},
           {"maskTexture", "WeakPointer(Texture)"},
           {"transform", "WeakPointer(Transform2d)"},
           {"wrapModes", "FrameWrapModes"}},
         0.7},
        {"ApplyMaskTexture", "Texture",
         M{{"opacity", "Percentage"},
           {"inputTexture", "WeakPointer(Texture)"},
           {"maskTexture", "WeakPointer(Texture)"}},
         0.4},
        {"ApplyUVMapTexture", "Texture",
         M{{"backgroundTexture", "WeakPointer(Texture)"},
           {"inputTexture", "WeakPointer(Texture)"},
           {"uvMapTexture", "WeakPointer(Texture)"},
           {"maskTexture", "WeakPointer(Texture)"}},
         0.5},
        // Its own cost although it derives from a decorator, as HelpersTexture
        // does with none.
        {"ExtractedTexture", "DecoratorTexture", M{{"transform", "WeakPointer(Transform2d)"}}, 0.1},
        {"HelpersTexture", "DecoratorTexture", M{}, -1.0},
        // The maps are not textures: no lookup cost.
        {"EmptyDepthMap", "DepthMap", M{}, -1.0},
        {"Sampler2dDepthMap", "DepthMap", M{{"sampler", "Sampler2d"}, {"resolution", "PixelSize"}}, -1.0},
        {"SamplerCubeDirectionalMap", "DirectionalMap",
         M{{"sampler", "SamplerCube"},
           {"bottomToTop", "Boolean"},
           {"alphaInterpreter", "OwnedPointer(AlphaInterpreter)"}},
         -1.0},
        {"Sampler3dTexture", "Texture3d", M{{"sampler", "Sampler3d"}}, -1.0},
    };
    for (const TextureRegistryRow& row : rows)
        expectTextureRegistryRow(row, "KavelSDK/Graphics/Texture/");

    struct Abstract
    {
        const char* name;
        M members;
    };
    const Abstract abstractRows[] = {
        {"SingleComponentTexture",
         M{{"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"}}},
        {"DepthMap", M{{"projectionMatrix", "Matrix4d"}, {"inverseProjectionMatrix", "Matrix4d"}}},
        {"DirectionalMap", M{{"rotationMatrix", "Matrix3d"}}},
        {"Texture3d", M{}},
    };
    for (const Abstract& row : abstractRows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isAbstract());
        EXPECT_EQ(qix::Ref<qix::Object>(c->createObject()).get(), nullptr);
        EXPECT_EQ(ownMembers(*c), row.members);
    }
    EXPECT_EQ(qix::findClass("SingleComponentTexture")->getRealAttribute("baseLookupCost", 1.0), 1.0);

    const qix::Class* texture = kavel::Texture::getStaticClass();
    for (const char* map : {"DepthMap", "EmptyDepthMap", "Sampler2dDepthMap", "DirectionalMap",
                            "SamplerCubeDirectionalMap", "Texture3d", "Sampler3dTexture"})
        EXPECT_FALSE(qix::findClass(map)->inheritsFrom(texture)) << map;

    // Member attributes.
    const qix::Class* uniform = kavel::UniformTexture::getStaticClass();
    EXPECT_TRUE(uniform->findVariableDeclaration("color")->attributes.getBoolean("oftenAnimated", false));
    for (const char* matrix : {"projectionMatrix", "inverseProjectionMatrix"})
        EXPECT_TRUE(
            kavel::DepthMap::getStaticClass()->findVariableDeclaration(matrix)->attributes.getBoolean("dynamic", false))
            << matrix;
    // Not creatable interactively, down to the sampler of a 3D texture.
    for (const char* name : {"Texture3d", "Sampler3dTexture", "UniformTexture", "ExtractedTexture"})
        EXPECT_FALSE(qix::findClass(name)->getBooleanAttribute("creatableInteractively", true)) << name;
    for (const char* name : {"DepthMap", "SamplerCubeDirectionalMap"})
        EXPECT_TRUE(qix::findClass(name)->getBooleanAttribute("creatableInteractively", true)) << name;
}

TEST_F(TextureRegistryTest, NewOperatorsAndMapsHoldTheirStartingValues)
{
    kavel::UniformTexture uniform;
    EXPECT_EQ(std::vector<double>({uniform.color.red.getValue(), uniform.color.green.getValue(),
                                   uniform.color.blue.getValue(), uniform.color.alpha.getValue()}),
              std::vector<double>({0.0, 0.0, 0.0, 1.0}))
        << "opaque black";
    kavel::ApplyMaskTexture mask;
    EXPECT_EQ(mask.opacity.getValue(), 0.0);
    EXPECT_EQ(mask.inputTexture.get(), nullptr);
    kavel::ModifyPositionTexture modify;
    EXPECT_TRUE(modify.wrapModes.isDefault());
    EXPECT_EQ(modify.transform.get(), nullptr);
    kavel::SamplerCubeDirectionalMap cube;
    EXPECT_TRUE(cube.bottomToTop.getValue());
    EXPECT_EQ(cube.alphaInterpreter.get(), nullptr);
    EXPECT_EQ(cube.sampler.getPixelBuffer(), nullptr);
    EXPECT_EQ(cube.rotationMatrix.getMatrix(), glm::mat3(1.0f));
    kavel::Sampler2dDepthMap depth;
    EXPECT_EQ(depth.resolution.width.getValue(), 0);
    EXPECT_EQ(depth.resolution.height.getValue(), 0);
    EXPECT_EQ(depth.projectionMatrix.getMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(depth.inverseProjectionMatrix.getMatrix(), glm::mat4(1.0f));
    kavel::Sampler3dTexture volume;
    EXPECT_EQ(volume.sampler.getPixelBuffer(), nullptr);
}

TEST_F(TextureRegistryTest, ASingleComponentTextureDefaultsToABitoneAndStaysEmptyWithoutIt)
{
    const qix::Class* single = kavel::SingleComponentTexture::getStaticClass();
    const qix::VariableSignature* gradient = single->findVariableDeclaration("gradient");
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->declaredClass,
              qix::findClass("OwnedPointer(Function({input=Percentage,output=ColorWithAlpha}))"));
    // Right after the leaf's resolution, where the generators start copying.
    EXPECT_EQ(single->getVariableDeclaration(1), gradient);
    const qix::State* initial = gradient->attributes.getState("default");
    ASSERT_NE(initial, nullptr);
    ASSERT_EQ(initial->getKind(), qix::State::Kind::OwnedPointer);
    EXPECT_EQ(initial->getPointedState()->getClassExpression()->toString(), "BitoneColorFunction");

    // The bitone's plug-in is not loaded here: made through its class or by
    // its constructor, a derived texture has no gradient and costs 1.
    qix::Class* derived = qix::findClass("TextureRegistryComponentTexture");
    ASSERT_NE(derived, nullptr);
    qix::Ref<qix::Object> made(derived->createObject());
    ASSERT_NE(made.get(), nullptr);
    auto* texture = dynamic_cast<TextureRegistryComponentTexture*>(made.get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->gradient.get(), nullptr);
    EXPECT_DOUBLE_EQ(texture->getLookupCost(), 1.0);
    TextureRegistryComponentTexture built;
    EXPECT_EQ(built.gradient.get(), nullptr);

    // A gradient is a function, not a texture: it adds nothing.
    texture->gradient.set(new TextureRegistryFlatGradient(), false);
    EXPECT_DOUBLE_EQ(texture->getLookupCost(), 1.0);
}

TEST_F(TextureRegistryTest, ThePixelDecoderRowsFollowTheirOrder)
{
    qix::Library* decoders = library("KavelSDK/Graphics/PixelDecoder");
    ASSERT_NE(decoders, nullptr);
    EXPECT_EQ(decoders->getName(), "PixelDecoder");
    juce::StringArray names;
    for (const qix::Class* c : decoders->getClasses())
        names.add(c->getName());
    EXPECT_EQ(names, juce::StringArray({"DecoderTexture", "ApplyColorMatrix", "MuxedUYVY422ToTexture",
                                        "MuxedUYVY422RGBAToTexture", "MuxedYUYV422ToTexture", "Planar3dToTexture",
                                        "Planar4dToTexture", "YCoCgToTexture", "BlendFieldsDeinterlacedTexture"}));

    using M = std::vector<std::pair<juce::String, juce::String>>;
    const M oneSampler{{"sampler", "Sampler2d"}};
    const TextureRegistryRow rows[] = {
        {"DecoderTexture", "LeafTexture",
         M{{"colorSpaceTransformation", "Matrix4d"},
           {"alphaInterpreter", "OwnedPointer(AlphaInterpreter)"},
           {"alphaScaleFactor", "Real"}},
         -1.0},
        {"ApplyColorMatrix", "DecoderTexture", oneSampler, 0.6},
        {"MuxedUYVY422ToTexture", "DecoderTexture", oneSampler, 1.6},
        {"MuxedUYVY422RGBAToTexture", "DecoderTexture", oneSampler, 1.6},
        {"MuxedYUYV422ToTexture", "DecoderTexture", oneSampler, 1.6},
        {"Planar3dToTexture", "DecoderTexture",
         M{{"sampler1", "Sampler2d"}, {"sampler2", "Sampler2d"}, {"sampler3", "Sampler2d"}}, 0.6},
        {"Planar4dToTexture", "DecoderTexture",
         M{{"sampler1", "Sampler2d"}, {"sampler2", "Sampler2d"}, {"sampler3", "Sampler2d"}, {"sampler4", "Sampler2d"}},
         0.8},
        {"YCoCgToTexture", "DecoderTexture", oneSampler, -1.0},
        {"BlendFieldsDeinterlacedTexture", "Texture",
         M{{"currentFrame", "WeakPointer(Texture)"}, {"previousFrame", "WeakPointer(Texture)"}}, 0.9},
    };
    for (const TextureRegistryRow& row : rows)
        expectTextureRegistryRow(row, "KavelSDK/Graphics/PixelDecoder/");

    const qix::Class* deinterlacer = kavel::BlendFieldsDeinterlacedTexture::getStaticClass();
    for (const char* field : {"currentFrame", "previousFrame"})
        EXPECT_EQ(deinterlacer->findVariableDeclaration(field)->attributes.getInteger("numLookups", 1), 2) << field;

    // Starting values, through the class as through the constructor.
    for (const char* name : {"DecoderTexture", "Planar4dToTexture"})
    {
        SCOPED_TRACE(name);
        qix::Ref<qix::Object> made(qix::findClass(name)->createObject());
        auto* decoder = dynamic_cast<kavel::DecoderTexture*>(made.get());
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->colorSpaceTransformation.getMatrix(), glm::mat4(1.0f));
        EXPECT_EQ(decoder->alphaInterpreter.get(), nullptr);
        EXPECT_EQ(decoder->alphaScaleFactor.getValue(), 0.0);
    }
    kavel::Planar4dToTexture planar;
    for (const graphics::Sampler2d* sampler : {&planar.sampler1, &planar.sampler2, &planar.sampler3, &planar.sampler4})
        EXPECT_EQ(sampler->getPixelBuffer(), nullptr);
}

TEST_F(TextureRegistryTest, EveryClassOfBothModulesMatchesItsDeclaration)
{
    for (const char* path : {"KavelSDK/Graphics/Texture", "KavelSDK/Graphics/PixelDecoder"})
    {
        SCOPED_TRACE(path);
        qix::Library* found = library(path);
        ASSERT_NE(found, nullptr);
        declarationtest::expectEveryClassMatchesItsDeclaration(*found);
    }
}

TEST_F(TextureRegistryTest, NoDecoderResolvesAfterTeardown)
{
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    for (const char* name : {"DecoderTexture", "ApplyColorMatrix", "BlendFieldsDeinterlacedTexture", "UniformTexture",
                             "DepthMap", "SamplerCubeDirectionalMap", "Texture3d"})
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(kavel::DecoderTexture::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ModifyPositionTexture::getStaticClass(), nullptr);
    // Put back for the fixture's teardown.
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
}

TEST_F(TextureRegistryTest, ASavedTreeLoadsItsPointersAndNamingAUidTwiceMakesEachItsOwnClass)
{
    // A document's space: uids come from its service, and addresses resolve
    // while a program runs.
    qix::Program program("texture registry test");
    qix::Service service("textures");
    qix::ObjectSpace space("document");
    space.setOwner(&service);
    service.addObjectSpace(&space);
    auto* owner = static_cast<TextureRegistryTreeOwner*>(TextureRegistryTreeOwner::getStaticClass()->createObject());
    space.setRootObject(owner, true);

    // The mask's uid is the moved texture's: a damaged or hand-made file.
    const juce::String text = "'TextureRegistryTreeOwner @1 {items = {"
                              "=> 'UniformTexture @a1 {color = {red = 1., green = 1., blue = 1., alpha = 1.}}, "
                              "=> 'ModifyPositionTexture @a5 {maskTexture = {\"document\", -> @a1}}, "
                              "=> 'ApplyMaskTexture @a5 {opacity = 0.5, inputTexture = {\"document\", -> @a1}}}}";
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = qix::State::parse(context, text, "document");
    ASSERT_NE(state, nullptr) << report;
    owner->loadFromState(context, *state);
    ASSERT_EQ(owner->items.size(), 3) << report;
    auto* uniform = dynamic_cast<kavel::UniformTexture*>(owner->items[0]);
    auto* moved = dynamic_cast<kavel::ModifyPositionTexture*>(owner->items[1]);
    auto* mask = dynamic_cast<kavel::ApplyMaskTexture*>(owner->items[2]);
    ASSERT_NE(uniform, nullptr);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(mask, nullptr) << "a new object of the class the text names";
    EXPECT_EQ(moved->getClass(), kavel::ModifyPositionTexture::getStaticClass()) << "the first keeps its class";
    EXPECT_EQ(moved->maskTexture.get(), uniform);
    EXPECT_EQ(mask->inputTexture.get(), uniform);
    EXPECT_EQ(mask->opacity.getValue(), 0.5);
    EXPECT_DOUBLE_EQ(moved->getLookupCost(), 0.7 + 0.1);
    EXPECT_DOUBLE_EQ(mask->getLookupCost(), 0.4 + 0.1);
    space.clear();
}

class TextureOperatorCostTest : public TextureRegistryTest
{
protected:
    void SetUp() override
    {
        TextureRegistryTest::SetUp();
        warnings = new TextureRegistryWarnings();
        qix::getCurrentExecutionContext().addView(warnings);
    }

    void TearDown() override
    {
        qix::getCurrentExecutionContext().removeView(warnings);
        TextureRegistryTest::TearDown();
    }

    TextureRegistryWarnings* warnings = nullptr;
};

TEST_F(TextureOperatorCostTest, AnOperatorCostsItsBasePlusTheTexturesItReads)
{
    kavel::Sampler2dTexture sampler; // 1.5
    kavel::UniformTexture uniform;   // 0.1
    kavel::Homogeneous2dTransform transform;

    kavel::ApplyMaskTexture mask;
    mask.inputTexture.set(&sampler, false);
    mask.maskTexture.set(&uniform, false);
    kavel::ApplyUVMapTexture uv;
    uv.backgroundTexture.set(&uniform, false);
    uv.inputTexture.set(&sampler, false);
    uv.uvMapTexture.set(&sampler, false);
    uv.maskTexture.set(&uniform, false);
    kavel::ModifyPositionTexture modify;
    modify.inputTexture.set(&sampler, false);
    modify.maskTexture.set(&uniform, false);
    modify.transform.set(&transform, false);
    kavel::ExtractedTexture extracted;
    extracted.texture.set(&mask, false);
    extracted.transform.set(&transform, false);
    kavel::Sampler2dTexture field;
    kavel::BlendFieldsDeinterlacedTexture deinterlaced;
    deinterlaced.currentFrame.set(&sampler, false);
    deinterlaced.previousFrame.set(&field, false);

    kavel::ApplyMaskTexture emptyMask;
    kavel::ApplyUVMapTexture emptyUV;
    kavel::ModifyPositionTexture emptyModify;
    kavel::ExtractedTexture emptyExtracted;
    kavel::BlendFieldsDeinterlacedTexture emptyDeinterlaced;
    kavel::ApplyColorMatrix decoder;

    struct Case
    {
        const char* what;
        kavel::Texture& texture;
        double cost;
    };
    const Case cases[] = {
        {"uniform", uniform, 0.1},
        {"mask: input and mask", mask, 0.4 + 1.5 + 0.1},
        {"UV map: background, input, map and mask", uv, 0.5 + 0.1 + 1.5 + 1.5 + 0.1},
        {"modify position: the transform is not counted", modify, 0.7 + 1.5 + 0.1},
        {"extracted: the wrapped tree", extracted, 0.1 + 0.4 + 1.5 + 0.1},
        {"deinterlaced: each field read twice", deinterlaced, 0.9 + 2 * 1.5 + 2 * 1.5},
        {"empty mask", emptyMask, 0.4},
        {"empty UV map", emptyUV, 0.5},
        {"empty modify position", emptyModify, 0.7},
        {"empty extracted", emptyExtracted, 0.1},
        {"empty deinterlaced", emptyDeinterlaced, 0.9},
        {"a decoder of one plane", decoder, 0.6},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.texture.getLookupCost(), c.cost) << c.what;
    EXPECT_TRUE(warnings->lines.isEmpty()) << warnings->lines.joinIntoString("\n");
}

TEST_F(TextureOperatorCostTest, ACycleThroughOperatorsCostsOnceAndWarns)
{
    kavel::ApplyMaskTexture mask;
    kavel::ModifyPositionTexture modify;
    kavel::UniformTexture uniform;
    mask.inputTexture.set(&modify, false);
    mask.maskTexture.set(&uniform, false);
    modify.inputTexture.set(&mask, false);
    modify.maskTexture.set(&mask, false);
    EXPECT_DOUBLE_EQ(mask.getLookupCost(), 0.4 + 0.7 + 0.1);
    // Once per texture, at the first member that closes the cycle.
    EXPECT_EQ(warnings->lines, juce::StringArray("Texture cycle at ModifyPositionTexture::inputTexture"));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
