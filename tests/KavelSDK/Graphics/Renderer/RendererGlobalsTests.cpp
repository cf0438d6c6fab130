// The renderer's registry and its uniform block on the CPU: the seven rows
// and the encoders' first row with their sources, the block's eighteen
// members, which change raises which flag and which derived matrices an
// update recomputes, and the shader interface the rendering service gives
// its graphics context.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/PixelEncoder/EncoderVertexToFragmentAttributes.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
struct RendererRegistryRow
{
    const char* name;
    const char* base;
    const char* folder;
};

const RendererRegistryRow rendererRegistryRows[] = {
    {"BaseGeometryAttributes", "Object", "Renderer"},
    {"GeometryAttributes", "Object", "Renderer"},
    {"VertexToFragmentAttributes", "Object", "Renderer"},
    {"GraphicsRendererGlobals", "Object", "Renderer"},
    {"GraphicsRendererWithoutGSVertexShader", "VertexShader", "Renderer"},
    {"GraphicsRendererWithGSVertexShader", "VertexShader", "Renderer"},
    {"Simple2dVertexShader", "VertexShader", "Renderer"},
};

class RendererGlobalsRegistryTest : public sdktest::SdkRootTest
{
protected:
    static qix::Library* library(const char* path)
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath(path);
    }

    static juce::StringArray classNames(const qix::Library& library)
    {
        juce::StringArray names;
        for (const qix::Class* c : library.getClasses())
            names.add(c->getName());
        return names;
    }
};

TEST_F(RendererGlobalsRegistryTest, TheRowsInOrderEachWithItsSourceAndOrigin)
{
    qix::Library* renderer = library("KavelSDK/Graphics/Renderer");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getName(), "Renderer");
    juce::StringArray expected;
    for (const auto& row : rendererRegistryRows)
        expected.add(row.name);
    EXPECT_EQ(classNames(*renderer), expected);

    qix::Library* encoders = library("KavelSDK/Graphics/PixelEncoder");
    ASSERT_NE(encoders, nullptr);
    EXPECT_EQ(encoders->getName(), "PixelEncoder");
    ASSERT_GE(encoders->getClasses().size(), 1u);
    EXPECT_EQ(encoders->getClasses().front()->getName(), "EncoderVertexToFragmentAttributes");

    std::vector<RendererRegistryRow> rows(std::begin(rendererRegistryRows), std::end(rendererRegistryRows));
    rows.push_back({"EncoderVertexToFragmentAttributes", "Object", "PixelEncoder"});
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        EXPECT_EQ(c->getBaseClass()->getName(), row.base);
        EXPECT_FALSE(c->isAbstract());
        EXPECT_EQ(c->getVersion(), 0);
        const qix::Ref<qix::Object> made(c->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), c);
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"),
                  "KavelSDK/Graphics/" + juce::String(row.folder) + "/" + row.name + ".kglsl");
        EXPECT_TRUE(c->getTextAttribute("shaderSourceCode").contains("struct " + juce::String(row.name)));
    }

    // The vertex shaders' modifiers are a selection of their own.
    for (const char* name : {"GraphicsRendererWithoutGSVertexShader", "GraphicsRendererWithGSVertexShader"})
    {
        SCOPED_TRACE(name);
        const qix::Class* c = qix::findClass(name);
        ASSERT_EQ(c->getNumVariables(), 1);
        EXPECT_EQ(c->getVariableDeclaration(0)->name, "vertexModifiers");
        EXPECT_EQ(c->getVariableDeclaration(0)->declaredClass->getName(), "Selection(VertexModifier)");
        const qix::Ref<qix::Object> shader(qix::findClass(name)->createObject());
        ASSERT_NE(shader.get(), nullptr);
        auto* modifiers = dynamic_cast<qix::ObjectSelection*>(shader->getVariable(0));
        ASSERT_NE(modifiers, nullptr);
        EXPECT_EQ(modifiers->getOwner(), shader.get());
        EXPECT_EQ(modifiers->size(), 0);
    }
    EXPECT_EQ(qix::findClass("Simple2dVertexShader")->getNumVariables(), 0);
}

TEST_F(RendererGlobalsRegistryTest, TheBlockDeclaresItsEighteenMembersInOrder)
{
    struct Member
    {
        const char* name;
        const char* type;
        bool readOnly;
    };
    const Member members[] = {{"targetResolution", "PixelSize", false},
                              {"window", "Matrix4d", false},
                              {"projection", "Matrix4d", false},
                              {"view", "Matrix4d", false},
                              {"model", "Matrix4d", false},
                              {"insideCamera", "Boolean", false},
                              {"inverseWindow", "Matrix4d", true},
                              {"inverseView", "Matrix4d", true},
                              {"inverseModel", "Matrix4d", true},
                              {"modelView", "Matrix4d", true},
                              {"inverseModelView", "Matrix4d", true},
                              {"projectionWindow", "Matrix4d", true},
                              {"inverseProjectionWindow", "Matrix4d", true},
                              {"modelViewProjectionWindow", "Matrix4d", true},
                              {"inverseModelViewProjectionWindow", "Matrix4d", true},
                              {"numGroups", "PositiveInteger", false},
                              {"currentGroup", "PositiveInteger", false},
                              {"numRenderingInstances", "PositiveInteger", false}};
    const qix::Class* c = qix::findClass("GraphicsRendererGlobals");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getNumVariables(), static_cast<int>(std::size(members)));
    kavel::GraphicsRendererGlobals block;
    for (int i = 0; i < c->getNumVariables(); ++i)
    {
        SCOPED_TRACE(members[i].name);
        const qix::VariableSignature* declaration = c->getVariableDeclaration(i);
        EXPECT_EQ(declaration->name, members[i].name);
        ASSERT_NE(declaration->declaredClass, nullptr);
        EXPECT_EQ(declaration->declaredClass->getName(), members[i].type);
        EXPECT_EQ(declaration->readOnly, members[i].readOnly);
        EXPECT_EQ(block.getVariable(i), block.getVariableByName(members[i].name)) << "access by index";
        // In the shader struct, in the same order.
        const juce::String source = c->getTextAttribute("shaderSourceCode");
        if (i > 0)
        {
            EXPECT_LT(source.indexOf(" " + juce::String(members[i - 1].name) + ";"),
                      source.indexOf(" " + juce::String(members[i].name) + ";"));
        }
    }
    EXPECT_EQ(block.targetResolution.width.getValue(), 0);
    EXPECT_EQ(block.targetResolution.height.getValue(), 0);
    EXPECT_FALSE(block.insideCamera.getValue());
    EXPECT_EQ(block.numGroups.getValue() + block.currentGroup.getValue() + block.numRenderingInstances.getValue(), 0);
    EXPECT_TRUE(block.window.isIdentity() && block.inverseModelViewProjectionWindow.isIdentity());
}

TEST_F(RendererGlobalsRegistryTest, EveryClassMatchesItsDeclaration)
{
    for (const char* path : {"KavelSDK/Graphics/Renderer", "KavelSDK/Graphics/PixelEncoder"})
    {
        SCOPED_TRACE(path);
        qix::Library* found = library(path);
        ASSERT_NE(found, nullptr);
        declarationtest::expectEveryClassMatchesItsDeclaration(*found);
    }
}

TEST_F(RendererGlobalsRegistryTest, TeardownGoesInReverseAndClearsTheAccessors)
{
    const juce::StringArray names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });
    sdktest::expectDeinitialisedInReverse(names, rendererRegistryRows);
    EXPECT_TRUE(names.contains("EncoderVertexToFragmentAttributes"));

    EXPECT_EQ(kavel::BaseGeometryAttributes::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::GraphicsRendererGlobals::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Simple2dVertexShader::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::EncoderVertexToFragmentAttributes::getStaticClass(), nullptr);
    // Put back for the fixture's teardown.
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
}

// --- the uniform block ------------------------------------------------------------------------------

using RendererGlobalsFlags = std::array<bool, 4>;

RendererGlobalsFlags rendererGlobalsFlags(const kavel::GraphicsRendererGlobals& block)
{
    return {block.windowChanged, block.projectionChanged, block.viewChanged, block.modelChanged};
}

// Distinct, invertible matrices, so that a product in the wrong order shows.
const glm::mat4 rendererGlobalsWindow =
    glm::mat4(glm::vec4(2, 0, 0, 0), glm::vec4(0, -2, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(-1, 1, 0, 1));
const glm::mat4 rendererGlobalsProjection = glm::perspective(1.0f, 1.5f, 0.1f, 100.0f);
const glm::mat4 rendererGlobalsView = glm::lookAt(glm::vec3(1, 2, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
const glm::mat4 rendererGlobalsModel =
    glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -1.0f, 2.0f)), 0.7f, glm::vec3(1, 2, 3)),
               glm::vec3(2.0f, 1.0f, 0.5f));
// What no derived matrix ever is: tells a matrix that was left alone.
const glm::mat4 rendererGlobalsSentinel(7.0f);

::testing::AssertionResult rendererGlobalsNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!(std::abs(actual[c][r] - expected[c][r]) <= 1e-4f * (1.0f + std::abs(expected[c][r]))))
                return ::testing::AssertionFailure()
                       << "column " << c << " row " << r << ": " << actual[c][r] << " instead of " << expected[c][r];
    return ::testing::AssertionSuccess();
}

class RendererGlobalsBlockTest : public sdktest::SdkRootTest
{
protected:
    // The nine derived members in declaration order.
    static std::array<graphics::Matrix4d*, 9> derived(kavel::GraphicsRendererGlobals& b)
    {
        return {&b.inverseWindow,
                &b.inverseView,
                &b.inverseModel,
                &b.modelView,
                &b.inverseModelView,
                &b.projectionWindow,
                &b.inverseProjectionWindow,
                &b.modelViewProjectionWindow,
                &b.inverseModelViewProjectionWindow};
    }

    // Each derived member either holds its expected value or still the
    // sentinel, as `current` says, in declaration order.
    static void expectCurrentOrLeft(kavel::GraphicsRendererGlobals& b, const std::array<glm::mat4, 9>& expected,
                                    const std::array<bool, 9>& current)
    {
        const auto members = derived(b);
        for (size_t i = 0; i < members.size(); ++i)
        {
            SCOPED_TRACE(i);
            if (current[i])
            {
                EXPECT_TRUE(rendererGlobalsNear(members[i]->getMatrix(), expected[i]));
            }
            else
            {
                EXPECT_EQ(members[i]->getMatrix(), rendererGlobalsSentinel);
            }
        }
    }

    // The nine derived values of the four inputs, in declaration order.
    static std::array<glm::mat4, 9> reference(const kavel::GraphicsRendererGlobals& b)
    {
        const glm::mat4 w = b.window.getMatrix(), p = b.projection.getMatrix(), v = b.view.getMatrix(),
                        m = b.model.getMatrix();
        const glm::mat4 mv = v * m, pw = w * p, mvpw = w * p * v * m;
        return {glm::inverse(w),   glm::inverse(v), glm::inverse(m), mv, glm::inverse(mv), pw, glm::inverse(pw), mvpw,
                glm::inverse(mvpw)};
    }
};

TEST_F(RendererGlobalsBlockTest, ANewBlockUpdatesToIdentitiesWithItsFlagsDown)
{
    kavel::GraphicsRendererGlobals block;
    EXPECT_EQ(rendererGlobalsFlags(block), (RendererGlobalsFlags{true, true, true, true}));
    block.updateDerivedMatrices();
    EXPECT_EQ(rendererGlobalsFlags(block), (RendererGlobalsFlags{false, false, false, false}));
    for (graphics::Matrix4d* m : derived(block))
        EXPECT_TRUE(m->isIdentity()) << m->toString();
}

TEST_F(RendererGlobalsBlockTest, TheDerivedMatricesAreTheInversesAndColumnVectorProducts)
{
    kavel::GraphicsRendererGlobals block;
    block.window.setMatrix(rendererGlobalsWindow);
    block.projection.setMatrix(rendererGlobalsProjection);
    block.view.setMatrix(rendererGlobalsView);
    block.model.setMatrix(rendererGlobalsModel);
    block.updateDerivedMatrices();
    const auto expected = reference(block);
    const auto members = derived(block);
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_TRUE(rendererGlobalsNear(members[i]->getMatrix(), expected[i])) << i;
}

// Each primary matrix recomputes exactly the derived matrices that depend on
// it; the others keep whatever they held (a sentinel here).
TEST_F(RendererGlobalsBlockTest, EachInputRecomputesExactlyItsDerivedMatrices)
{
    struct Case
    {
        const char* input;
        std::function<void(kavel::GraphicsRendererGlobals&)> change;
        RendererGlobalsFlags flags;
        // Per derived member in declaration order: recomputed or left alone.
        std::array<bool, 9> recomputed;
    };
    const Case cases[] = {
        {"window",
         [](auto& b) { b.window.setMatrix(rendererGlobalsWindow); },
         {true, false, false, false},
         {true, false, false, false, false, true, true, true, true}},
        {"projection",
         [](auto& b) { b.projection.setMatrix(rendererGlobalsProjection); },
         {false, true, false, false},
         {false, false, false, false, false, true, true, true, true}},
        {"view",
         [](auto& b) { b.view.setMatrix(rendererGlobalsView); },
         {false, false, true, false},
         {false, true, false, true, true, false, false, true, true}},
        {"model",
         [](auto& b) { b.model.setMatrix(rendererGlobalsModel); },
         {false, false, false, true},
         {false, false, true, true, true, false, false, true, true}},
        {"view and model",
         [](auto& b) {
             b.view.setMatrix(rendererGlobalsView);
             b.model.setMatrix(rendererGlobalsModel);
         },
         {false, false, true, true},
         {false, true, true, true, true, false, false, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        kavel::GraphicsRendererGlobals block;
        // Start from other values than the identity, so that the products
        // that are recomputed take the unchanged inputs into account.
        block.window.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.0f, 0.0f)));
        block.projection.setMatrix(glm::ortho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 20.0f));
        block.view.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f)));
        block.model.setMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));
        block.updateDerivedMatrices();
        for (graphics::Matrix4d* m : derived(block))
            m->setMatrix(rendererGlobalsSentinel);
        ASSERT_EQ(rendererGlobalsFlags(block), (RendererGlobalsFlags{false, false, false, false}));

        c.change(block);
        EXPECT_EQ(rendererGlobalsFlags(block), c.flags);
        block.updateDerivedMatrices();
        EXPECT_EQ(rendererGlobalsFlags(block), (RendererGlobalsFlags{false, false, false, false}));
        auto expected = reference(block);
        const auto members = derived(block);
        // The full product is made of the two partial products as stored,
        // recomputed or not.
        expected[7] = members[5]->getMatrix() * members[3]->getMatrix();
        expected[8] = glm::inverse(expected[7]);
        expectCurrentOrLeft(block, expected, c.recomputed);
    }
}

// Before a program's uniforms, only the derived matrices the program reads
// are brought up to date, with those they are made of; the others wait,
// outdated, until a program or an update asks for them.
TEST_F(RendererGlobalsBlockTest, AProgramDerivesOnlyWhatItReadsAndTheRestFollowsWhenAsked)
{
    struct Step
    {
        const char* program;
        std::vector<std::string> members; // empty: a full update
        // Per derived member in declaration order: up to date after the step
        // (else it still holds the sentinel).
        std::array<bool, 9> current;
    };
    const Step steps[] = {
        {"the window and the model-view only",
         {"window", "modelView", "targetResolution"},
         {false, false, false, true, false, false, false, false, false}},
        {"the inverse of the full product",
         {"inverseModelViewProjectionWindow"},
         {false, false, false, true, false, true, false, true, true}},
        {"no derived matrix", {"window", "numGroups"}, {false, false, false, true, false, true, false, true, true}},
        {"a full update", {}, {true, true, true, true, true, true, true, true, true}},
    };
    kavel::GraphicsRendererGlobals block;
    block.window.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.0f, 0.0f)));
    block.projection.setMatrix(rendererGlobalsProjection);
    block.view.setMatrix(rendererGlobalsView);
    block.model.setMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));
    block.updateDerivedMatrices();
    for (graphics::Matrix4d* m : derived(block))
        m->setMatrix(rendererGlobalsSentinel);
    // Every derived matrix is now outdated.
    block.window.setMatrix(rendererGlobalsWindow);
    block.model.setMatrix(rendererGlobalsModel);
    block.view.setMatrix(glm::lookAt(glm::vec3(0, 1, 4), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
    const auto expected = reference(block);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.program);
        if (step.members.empty())
            block.updateDerivedMatrices();
        else
        {
            // Each program has a memo of its own.
            graphics::PreparedUniformBlock::Memo memo;
            block.prepareMembersRead(step.members, memo);
            EXPECT_EQ(memo.blockClass, block.getClass());
        }
        EXPECT_EQ(rendererGlobalsFlags(block), (RendererGlobalsFlags{false, false, false, false}));
        expectCurrentOrLeft(block, expected, step.current);
    }
}

// A program's memo holds what the block worked out from its names: the same
// program asks again without its names being read.
TEST_F(RendererGlobalsBlockTest, AProgramsMemoIsWorkedOutOnce)
{
    kavel::GraphicsRendererGlobals block;
    graphics::PreparedUniformBlock::Memo memo;
    block.prepareMembersRead({"modelViewProjectionWindow"}, memo);
    const uint64_t first = memo.value;
    EXPECT_NE(first, 0u);
    block.model.setMatrix(rendererGlobalsModel);
    // Names the memo no longer reads: the memo's own choice holds.
    block.prepareMembersRead({}, memo);
    EXPECT_EQ(memo.value, first);
    EXPECT_TRUE(rendererGlobalsNear(block.modelViewProjectionWindow.getMatrix(), rendererGlobalsModel));
    EXPECT_TRUE(block.inverseModel.isIdentity()) << "not read, left as it was";
}

TEST_F(RendererGlobalsBlockTest, OnlyARealChangeOfAPrimaryMatrixRaisesAFlag)
{
    struct Case
    {
        const char* change;
        std::function<void(kavel::GraphicsRendererGlobals&)> apply;
    };
    glm::mat4 nearlyIdentity(1.0f);
    nearlyIdentity[3][0] = 1e-5f; // a squared difference of 1e-10
    const Case cases[] = {
        {"window below the threshold", [&](auto& b) { b.window.setMatrix(nearlyIdentity); }},
        {"model set to its value", [](auto& b) { b.model.setMatrix(glm::mat4(1.0f)); }},
        {"a derived matrix", [](auto& b) { b.inverseModel.setMatrix(rendererGlobalsModel); }},
        {"the product", [](auto& b) { b.modelViewProjectionWindow.setMatrix(rendererGlobalsModel); }},
        {"targetResolution",
         [](auto& b) {
             b.targetResolution.width.setValue(640);
             b.targetResolution.height.setValue(480);
         }},
        {"insideCamera", [](auto& b) { b.insideCamera.setValue(true); }},
        {"numGroups", [](auto& b) { b.numGroups.setValue(3); }},
        {"currentGroup", [](auto& b) { b.currentGroup.setValue(2); }},
        {"numRenderingInstances", [](auto& b) { b.numRenderingInstances.setValue(5); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        kavel::GraphicsRendererGlobals block;
        block.updateDerivedMatrices();
        c.apply(block);
        EXPECT_EQ(rendererGlobalsFlags(block), (RendererGlobalsFlags{false, false, false, false}));
    }
    kavel::GraphicsRendererGlobals block;
    block.updateDerivedMatrices();
    block.window.setMatrix(nearlyIdentity);
    EXPECT_TRUE(block.window.isIdentity()) << "nothing written below the threshold";
}

// --- the shader interface ---------------------------------------------------------------------------

TEST(RenderingShaderInterfaceTest, ThirteenAttributesFourOutputsAndTheCommonUnit)
{
    struct Attribute
    {
        const char* name;
        float value;
    };
    const Attribute attributes[] = {{"position", 1}, {"normal", 0},   {"color", 1},   {"texCoord", 1},  {"velocity", 1},
                                    {"seed", 1},     {"life", 0},     {"tangent", 1}, {"bitangent", 1}, {"mask", 1},
                                    {"scale", 1},    {"rotation", 1}, {"age", 1}};
    const graphics::ShaderInterface interface = kavel::createRenderingShaderInterface();
    ASSERT_EQ(interface.vertexAttributes.size(), std::size(attributes));
    for (size_t i = 0; i < std::size(attributes); ++i)
    {
        SCOPED_TRACE(attributes[i].name);
        EXPECT_EQ(interface.vertexAttributes[i].name, attributes[i].name);
        EXPECT_EQ(interface.vertexAttributes[i].location, static_cast<int64_t>(i));
        const float v = attributes[i].value;
        EXPECT_EQ(interface.vertexAttributes[i].defaultValue, (std::array<float, 4>{v, v, v, v}));
    }
    ASSERT_EQ(interface.fragmentOutputs.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(interface.fragmentOutputs[static_cast<size_t>(i)].name, "color" + juce::String(i));
        EXPECT_EQ(interface.fragmentOutputs[static_cast<size_t>(i)].location, i);
        EXPECT_EQ(interface.fragmentOutputs[static_cast<size_t>(i)].defaultValue,
                  (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
    }
    EXPECT_EQ(interface.commonSourceName, "Common.kglsl");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
