// The texture registry's rows, and the lookup costs of texture
// trees: class attributes inherited down the tree, pointed textures counted
// by their members' lookup counts, retargeted members, and the cycles a
// loaded document can make.

#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The registry's rows, in its order.
const char* const textureBaseRows[] = {"AlphaInterpreter",
                                       "IgnoreAlphaInterpreter",
                                       "StraightAlphaInterpreter",
                                       "PremultipliedAlphaInterpreter",
                                       "Texture",
                                       "LeafTexture",
                                       "DecoratorTexture",
                                       "HelpersTexture",
                                       "SingleComponentTexture",
                                       "UniformTexture",
                                       "Sampler2dTexture",
                                       "SamplerRectangleTexture",
                                       "ModifyPositionTexture",
                                       "HelpersTextureWithOpacity",
                                       "ApplyMaskTexture",
                                       "ApplyUVMapTexture",
                                       "ExtractedTexture",
                                       "DepthMap",
                                       "EmptyDepthMap",
                                       "Sampler2dDepthMap",
                                       "DirectionalMap",
                                       "SamplerCubeDirectionalMap",
                                       "Texture3d",
                                       "Sampler3dTexture"};

// A texture whose member reads its input nine times per fragment.
class TextureBaseNineLookups : public kavel::Texture
{
public:
    qix::WeakPointer<kavel::Texture> input;

    QIX_CLASS(TextureBaseNineLookups, Texture, .members = {{QIX_MEMBER(input), .attributes = {{"numLookups", "9"}}}})
};

// A class with no cost of its own anywhere up its chain, two texture members
// and two members that are not entered: an owned pointer and a pointer to
// another class.
class TextureBaseTwoInputs : public kavel::Texture
{
public:
    qix::WeakPointer<kavel::Texture> first;
    qix::WeakPointer<kavel::Texture> second;
    qix::OwnedPointer<kavel::Texture> owned;
    qix::WeakPointer<kavel::AlphaInterpreter> interpreter;

    QIX_CLASS(TextureBaseTwoInputs, Texture,
              .members = {{QIX_MEMBER(first)}, {QIX_MEMBER(second)}, {QIX_MEMBER(owned)}, {QIX_MEMBER(interpreter)}})
};

// Watches computeLookupInfo, which a plug-in texture may override: how often
// it is asked, and how many entries the base has recorded after each call.
class TextureBaseCountingDecorator : public kavel::HelpersTexture
{
public:
    void computeLookupInfo() override
    {
        ++asked;
        HelpersTexture::computeLookupInfo();
        entries = getLookupEntries().size();
    }
    int asked = 0;
    size_t entries = 0;

    QIX_CLASS(TextureBaseCountingDecorator, HelpersTexture)
};

class TextureBaseTestLibrary : public qix::Library
{
public:
    TextureBaseTestLibrary()
    {
        declare<TextureBaseNineLookups>();
        declare<TextureBaseTwoInputs>();
        declare<TextureBaseCountingDecorator>();
    }
    juce::String getName() const override { return "TextureBaseTest"; }
};

// Warnings told to the current execution context.
struct TextureBaseWarnings : qix::ExecutionContextView
{
    void warning(const juce::String& text) override { lines.add(text); }
    juce::StringArray lines;
};

class TextureBaseTest : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new TextureBaseTestLibrary());
        warnings = new TextureBaseWarnings();
        qix::getCurrentExecutionContext().addView(warnings);
    }

    void TearDown() override
    {
        qix::getCurrentExecutionContext().removeView(warnings);
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("TextureBaseTest");
        SdkRootTest::TearDown();
    }

    static qix::Library* textureLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Graphics/Texture");
    }

    TextureBaseWarnings* warnings = nullptr;
};
} // namespace

TEST_F(TextureBaseTest, TheRowsResolveInTheRegistrysOrderWithTheirBases)
{
    qix::Library* library = textureLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Texture");
    juce::StringArray names;
    for (const qix::Class* c : library->getClasses())
        names.add(c->getName());
    EXPECT_EQ(names, juce::StringArray(textureBaseRows, static_cast<int>(std::size(textureBaseRows))));

    struct Row
    {
        const char* name;
        const char* base;
        bool abstract;
    };
    const Row rows[] = {
        {"AlphaInterpreter", "Object", true},
        {"IgnoreAlphaInterpreter", "AlphaInterpreter", false},
        {"StraightAlphaInterpreter", "AlphaInterpreter", false},
        {"PremultipliedAlphaInterpreter", "AlphaInterpreter", false},
        {"Texture", "Object", true},
        {"LeafTexture", "Texture", true},
        {"DecoratorTexture", "Texture", true},
        {"HelpersTexture", "DecoratorTexture", false},
        {"SingleComponentTexture", "LeafTexture", true},
        {"UniformTexture", "Texture", false},
        {"Sampler2dTexture", "LeafTexture", false},
        {"SamplerRectangleTexture", "LeafTexture", false},
        {"ModifyPositionTexture", "Texture", false},
        {"HelpersTextureWithOpacity", "HelpersTexture", false},
        {"ApplyMaskTexture", "Texture", false},
        {"ApplyUVMapTexture", "Texture", false},
        {"ExtractedTexture", "DecoratorTexture", false},
        {"DepthMap", "Object", true},
        {"EmptyDepthMap", "DepthMap", false},
        {"Sampler2dDepthMap", "DepthMap", false},
        {"DirectionalMap", "Object", true},
        {"SamplerCubeDirectionalMap", "DirectionalMap", false},
        {"Texture3d", "Object", true},
        {"Sampler3dTexture", "Texture3d", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClassIfKnown(), nullptr);
        EXPECT_EQ(c->getBaseClassIfKnown()->getName(), row.base);
        EXPECT_EQ(c->isAbstract(), row.abstract);
        qix::Ref<qix::Object> made(c->createObject());
        EXPECT_EQ(made.get() == nullptr, row.abstract) << "abstract classes make nothing";
        if (made)
        {
            EXPECT_EQ(made->getClass(), c);
        }
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin").upToLastOccurrenceOf(".", false, false),
                  "KavelSDK/Graphics/Texture/" + juce::String(row.name));
        EXPECT_TRUE(c->getTextAttribute("shaderSourceCode").contains(row.name));
    }
}

TEST_F(TextureBaseTest, AttributesAreInheritedDownTheTree)
{
    struct Case
    {
        const char* name;
        double baseLookupCost;
    };
    // HelpersTexture derives from a decorator but takes the default, not
    // the opacity texture's 0.2 (which derives from it).
    const Case cases[] = {{"Texture", 1.0},
                          {"LeafTexture", 1.0},
                          {"DecoratorTexture", 1.0},
                          {"HelpersTexture", 1.0},
                          {"Sampler2dTexture", 1.5},
                          {"SamplerRectangleTexture", 1.5},
                          {"HelpersTextureWithOpacity", 0.2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Class* textureClass = qix::findClass(c.name);
        ASSERT_NE(textureClass, nullptr);
        EXPECT_EQ(textureClass->getRealAttribute("baseLookupCost", 1.0), c.baseLookupCost);
        EXPECT_FALSE(textureClass->getBooleanAttribute("creatableInteractively", true));
    }
    for (const char* interpreter : {"AlphaInterpreter", "PremultipliedAlphaInterpreter"})
        EXPECT_TRUE(qix::findClass(interpreter)->getBooleanAttribute("creatableInteractively", true)) << interpreter;
}

TEST_F(TextureBaseTest, NewObjectsHoldTheirDefaults)
{
    kavel::Sampler2dTexture sampler;
    EXPECT_TRUE(sampler.bottomToTop.getValue());
    EXPECT_EQ(sampler.alphaInterpreter.get(), nullptr);
    EXPECT_EQ(sampler.sampler.getPixelBuffer(), nullptr);
    EXPECT_EQ(sampler.redirectedHelpersHost, nullptr);
    EXPECT_EQ(sampler.resolution.width.getValue(), 0);
    kavel::SamplerRectangleTexture rectangle;
    EXPECT_TRUE(rectangle.bottomToTop.getValue());
    kavel::HelpersTextureWithOpacity withOpacity;
    EXPECT_EQ(withOpacity.opacity.getValue(), 0.0);
    EXPECT_EQ(withOpacity.texture.get(), nullptr);
    kavel::PremultipliedAlphaInterpreter premultiplied;
    EXPECT_EQ(premultiplied.mattedWithColor.red.getValue() + premultiplied.mattedWithColor.green.getValue()
                  + premultiplied.mattedWithColor.blue.getValue(),
              0.0);
}

TEST_F(TextureBaseTest, AnImageTextureSavesAsASampler2dTexture)
{
    kavel::OwnedImageTexture owned;
    EXPECT_EQ(owned.getClass(), kavel::Sampler2dTexture::getStaticClass());
    EXPECT_EQ(owned.getClassName(), "Sampler2dTexture");
    EXPECT_EQ(owned.getImageSize(), std::make_pair(0, 0));
    qix::StateObjectExporter exporter(0);
    exporter.exportObject(owned, true);
    EXPECT_EQ(exporter.getRootState()->getClass(), kavel::Sampler2dTexture::getStaticClass());
}

TEST_F(TextureBaseTest, EveryClassMatchesItsDeclaration)
{
    qix::Library* library = textureLibrary();
    ASSERT_NE(library, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}

TEST_F(TextureBaseTest, NoRowResolvesAfterTeardown)
{
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    qix::TopLevelLibrary::getInstance().removeSubLibrary("TextureBaseTest");
    qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    for (const char* name : textureBaseRows)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(kavel::Texture::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Sampler2dTexture::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Sampler3dTexture::getStaticClass(), nullptr);
    // Put back for the fixture's teardown.
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
    qix::TopLevelLibrary::getInstance().addSubLibrary(new TextureBaseTestLibrary());
}

TEST_F(TextureBaseTest, ATreeCostsWhatItsMembersReach)
{
    kavel::Sampler2dTexture sampler;
    kavel::HelpersTextureWithOpacity withOpacity;
    withOpacity.texture.set(&sampler, false);
    kavel::HelpersTexture helpers;
    helpers.texture.set(&sampler, false);
    kavel::HelpersTexture emptyDecorator;
    TextureBaseNineLookups nine;
    nine.input.set(&sampler, false);
    TextureBaseTwoInputs twice;
    twice.first.set(&sampler, false);
    twice.second.set(&sampler, false);
    twice.owned.set(new kavel::Sampler2dTexture(), false);
    TextureBaseTwoInputs bare;

    struct Case
    {
        const char* what;
        kavel::Texture& texture;
        double cost;
    };
    const Case cases[] = {
        {"a sampler", sampler, 1.5},
        {"opacity over a sampler", withOpacity, 1.7},
        {"helpers over a sampler", helpers, 2.5},
        {"an empty decorator", emptyDecorator, 1.0},
        {"nine lookups of a sampler", nine, 1.0 + 13.5},
        {"one sampler reached twice, owned pointers not entered", twice, 1.0 + 1.5 + 1.5},
        {"no cost anywhere up the chain, nothing pointed", bare, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.texture.getLookupCost(), c.cost) << c.what;
    EXPECT_TRUE(warnings->lines.isEmpty()) << warnings->lines.joinIntoString("\n");
}

TEST_F(TextureBaseTest, RetargetingAMemberChangesTheNextCostWithoutRecomputing)
{
    kavel::Sampler2dTexture sampler;
    kavel::HelpersTextureWithOpacity withOpacity;
    withOpacity.texture.set(&sampler, false);
    TextureBaseCountingDecorator decorator;
    EXPECT_DOUBLE_EQ(decorator.getLookupCost(), 1.0);
    decorator.texture.set(&sampler, true);
    EXPECT_DOUBLE_EQ(decorator.getLookupCost(), 2.5);
    decorator.setDecoratedTexture(&withOpacity, false);
    EXPECT_DOUBLE_EQ(decorator.getLookupCost(), 2.7);
    decorator.setDecoratedTexture(nullptr, false);
    EXPECT_DOUBLE_EQ(decorator.getLookupCost(), 1.0);
    EXPECT_EQ(decorator.asked, 4) << "asked each time";
    EXPECT_EQ(decorator.entries, 1u) << "computed once: its one member entered once";
    decorator.computeLookupInfo();
    decorator.texture.set(&sampler, false);
    EXPECT_DOUBLE_EQ(decorator.getLookupCost(), 2.5);
    EXPECT_EQ(decorator.entries, 1u);
}

TEST_F(TextureBaseTest, ACycleCostsWhatLiesOnItOnceAndWarnsOnce)
{
    kavel::HelpersTexture self;
    self.texture.set(&self, false);
    EXPECT_DOUBLE_EQ(self.getLookupCost(), 1.0);
    EXPECT_DOUBLE_EQ(self.getLookupCost(), 1.0);
    EXPECT_EQ(warnings->lines, juce::StringArray("Texture cycle at HelpersTexture::texture"));

    warnings->lines.clear();
    kavel::HelpersTextureWithOpacity first;
    kavel::HelpersTexture second;
    first.texture.set(&second, false);
    second.texture.set(&first, false);
    EXPECT_DOUBLE_EQ(first.getLookupCost(), 0.2 + 1.0);
    EXPECT_EQ(warnings->lines, juce::StringArray("Texture cycle at HelpersTexture::texture"));

    // Out of the cycle, the same textures count as usual again.
    warnings->lines.clear();
    kavel::Sampler2dTexture sampler;
    second.texture.set(&sampler, false);
    EXPECT_DOUBLE_EQ(first.getLookupCost(), 0.2 + 1.0 + 1.5);
    EXPECT_TRUE(warnings->lines.isEmpty());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
