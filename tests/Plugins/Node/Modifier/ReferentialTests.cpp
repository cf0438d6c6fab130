// The referential modifiers on Mesa: a block's position function applied to
// vertices of varied frames through the vertex probe, against the same
// finite differences, blending and rebuilt normal on the CPU; the hosted
// block's life; the class generator and the registry's rows, which come
// down before its families.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Modifier/Distort/DistortTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Modifier/ReferentialModifier.h>

#include <qix/core/ClassRegistry.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using distorttest::Frame;
using vertexprobetest::ProbeVertex;

constexpr float epsilon = 0.001f;

// What the referential vertex modifier makes of the vertex at that
// intensity, with the block's function f.
Frame referentialOnCpu(const std::function<glm::vec3(const glm::vec3&)>& f, const ProbeVertex& v, float intensity)
{
    const glm::vec3 normal = glm::normalize(v.normal);
    const float det = glm::determinant(glm::mat3(v.tangent, normal, v.bitangent));
    const glm::vec3 moved = f(v.position);
    const glm::vec3 t = (f(v.position + v.tangent * epsilon) - moved) / epsilon;
    const glm::vec3 b = (f(v.position + v.bitangent * epsilon) - moved) / epsilon;
    Frame out;
    out.position = glm::mix(v.position, moved, intensity);
    out.tangent = glm::normalize(glm::mix(v.tangent, t, intensity));
    out.bitangent = glm::normalize(glm::mix(v.bitangent, b, intensity));
    out.normal = glm::normalize(glm::cross(out.bitangent, out.tangent));
    if (det < 0.0f)
        out.normal = -out.normal;
    return out;
}

std::vector<Frame> referentialOnCpu(const std::function<glm::vec3(const glm::vec3&)>& f,
                                    const std::vector<ProbeVertex>& vertices, float intensity)
{
    std::vector<Frame> frames;
    for (const ProbeVertex& v : vertices)
        frames.push_back(referentialOnCpu(f, v, intensity));
    return frames;
}

glm::vec3 unchanged(const glm::vec3& p)
{
    return p;
}

class Referential : public distorttest::DistortOnMesa
{
};

TEST_F(Referential, TheInterfacesOwnFunctionKeepsPositionsAndDirectionsAndRebuildsTheNormal)
{
    auto* node = make<kavel::ReferentialNodeModifier>("ReferentialNodeModifier(UnchangedTestBlock)");
    ASSERT_NE(node, nullptr);
    kavel::VertexModifier* own = node->getVertexModifier(stand);
    ASSERT_NE(own, nullptr);
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    // Alone (intensity 1) and through the node's masks at intensity 0.4.
    distorttest::expectFrames(probe({own}, vertices), referentialOnCpu(unchanged, vertices, 1.0f));
    node->intensity.setValue(0.4, true);
    const auto weighted = probe({applied(*node)}, vertices);
    distorttest::expectFrames(weighted, referentialOnCpu(unchanged, vertices, 0.4f));
    for (size_t i = 0; i < weighted.size(); ++i)
    {
        EXPECT_NEAR(glm::length(weighted[i].tangent), 1.0f, 1e-5f) << i;
        // Mirrored frames included: the rebuilt normal stays on the side of
        // the incoming one.
        EXPECT_GT(glm::dot(weighted[i].normal, vertices[i].normal), 0.0f) << i;
    }
}

TEST_F(Referential, TheIntensityBlendsFromTheIncomingVertexToTheFunctionAndItsFiniteDifferences)
{
    auto* node = make<kavel::ReferentialNodeModifier>("ReferentialNodeModifier(SquareBendTestBlock)");
    ASSERT_NE(node, nullptr);
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    for (const float intensity : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(intensity);
        node->intensity.setValue(intensity, true);
        distorttest::expectFrames(probe({applied(*node)}, vertices),
                                  referentialOnCpu(&distorttest::SquareBendTestBlock::at, vertices, intensity));
    }
    // At full intensity the tangent is the function's own derivative along
    // it: t + (0, 2 x t.x, 0), normalised.
    const auto bent = probe({applied(*node)}, vertices);
    ASSERT_EQ(bent.size(), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const glm::vec3& t = vertices[i].tangent;
        const glm::vec3 derivative = glm::normalize(t + glm::vec3(0.0f, 2.0f * vertices[i].position.x * t.x, 0.0f));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(bent[i].tangent[c], derivative[c], 1e-3f) << "vertex " << i << " axis " << c;
        EXPECT_GT(glm::dot(bent[i].normal, vertices[i].normal), 0.0f) << "vertex " << i;
    }
}

TEST_F(Referential, TheBlockIsMadeOnceOwnedByTheNodeModifierAndTheEmbeddedModifierPointsAtIt)
{
    auto* node = make<kavel::ReferentialNodeModifier>("ReferentialNodeModifier(SquareBendTestBlock)");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getShaderIfMade(), nullptr) << "made on first need";
    kavel::VertexModifier* first = node->getVertexModifier(stand);
    kavel::ReferentialModifier* block = node->getShaderIfMade();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(first, &node->getEmbeddedVertexModifier());
    EXPECT_EQ(block->getOwner(), node);
    EXPECT_NE(dynamic_cast<distorttest::SquareBendTestBlock*>(block), nullptr);
    EXPECT_EQ(node->getEmbeddedVertexModifier().modifier.get(), block);
    EXPECT_EQ(node->getEmbeddedVertexModifier().getOwner(), node);
    EXPECT_EQ(node->getVertexModifier(stand), first);
    EXPECT_EQ(node->getShaderIfMade(), block);
    EXPECT_EQ(node->getEmbeddedVertexModifier().modifier.get(), block);
}

TEST_F(Referential, TheGeneratorMakesConcreteClassesOverABlockClassAndTheFamilyAloneMakesNothing)
{
    qix::Class* generated = qix::findClass("ReferentialNodeModifier(SquareBendTestBlock)");
    ASSERT_NE(generated, nullptr);
    EXPECT_FALSE(generated->isAbstract());
    ASSERT_NE(generated->getBaseClass(), nullptr);
    EXPECT_EQ(generated->getBaseClass()->getName(), "ReferentialNodeModifier");
    EXPECT_EQ(generated->getClassAttribute("shader"), qix::findClass("SquareBendTestBlock"));
    EXPECT_EQ(generated->getNumVariables(), qix::findClass("ReferentialNodeModifier")->getNumVariables());
    const qix::Ref<qix::Object> made(generated->createObject());
    EXPECT_NE(dynamic_cast<kavel::ReferentialNodeModifier*>(made.get()), nullptr);

    qix::Class* family = qix::findClass("ReferentialNodeModifier");
    ASSERT_NE(family, nullptr);
    EXPECT_TRUE(family->isAbstract());
    EXPECT_EQ(qix::Ref<qix::Object>(family->createObject()).get(), nullptr);
    // Made by hand, the family's own object has no block and applies nothing.
    kavel::ReferentialNodeModifier bare;
    EXPECT_EQ(bare.getVertexModifier(stand), nullptr);

    // A subclass that declares nothing finds the block class through its base.
    auto* subclass = make<distorttest::BendingTestNodeModifier>("BendingTestNodeModifier");
    ASSERT_NE(subclass, nullptr);
    ASSERT_NE(subclass->getVertexModifier(stand), nullptr);
    EXPECT_NE(dynamic_cast<distorttest::SquareBendTestBlock*>(subclass->getShaderIfMade()), nullptr);
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    distorttest::expectFrames(probe({subclass->getVertexModifier(stand)}, vertices),
                              referentialOnCpu(&distorttest::SquareBendTestBlock::at, vertices, 1.0f));

    // A class that is no referential modifier gives no vertex modifier, so
    // the node draws nothing.
    auto* wrong = make<kavel::ReferentialNodeModifier>("ReferentialNodeModifier(DriftTestNoise)");
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->getVertexModifier(stand), nullptr);
    EXPECT_EQ(applied(*wrong), nullptr);
}

TEST_F(Referential, TheRegistryDeclaresTheThreeClassesAndTheGeneratorAfterItsFourFamilies)
{
    qix::Library* modifiers = nodeplugintest::nodeModule("Modifier");
    ASSERT_NE(modifiers, nullptr);
    const sdktest::CatalogueRow rows[] = {{"ReferentialModifier", "Object", true},
                                          {"ReferentialVertexModifier", "VertexModifier"},
                                          {"ReferentialNodeModifier", "VertexNodeModifier", true}};
    sdktest::expectCatalogueRows(*modifiers, rows);
    EXPECT_EQ(modifiers->getClassGeneratorNames(), juce::StringArray("ReferentialNodeModifier"));
    ASSERT_EQ(modifiers->getNumSubLibraries(), 4);
    sdktest::expectMemberRows(qix::findClass("ReferentialVertexModifier"),
                              std::array{sdktest::MemberRow{"modifier", "WeakPointer(ReferentialModifier)"}});
    const sdktest::ClassAttributeRow attributes[] = {
        {"ReferentialModifier", "shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/ReferentialModifier.kglsl\""},
        {"ReferentialVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/ReferentialVertexModifier.kglsl\""},
    };
    sdktest::expectClassAttributes(attributes);
}

// Sits inside the last family of the node-modifier registry and notes, as
// that family comes down, what the registry above it still holds and which
// classes still resolve.
class TeardownWitnessTestLibrary : public qix::Library
{
public:
    struct Seen
    {
        bool ran = false;
        size_t ownClasses = 0;
        int ownGenerators = 0;
        bool referentialResolves = true;
        juce::StringArray familiesResolving;
    };

    TeardownWitnessTestLibrary(qix::Library& registryAbove, Seen& seenOut) : registry(registryAbove), seen(seenOut) {}

    ~TeardownWitnessTestLibrary() override
    {
        seen.ran = true;
        seen.ownClasses = registry.getClasses().size();
        seen.ownGenerators = registry.getClassGeneratorNames().size();
        seen.referentialResolves = qix::findClass("ReferentialVertexModifier") != nullptr;
        for (const char* name : {"AttributeVertexModifier", "DisplaceVertexModifier", "TrianglesRenderedGeometry"})
            if (qix::findClass(name) != nullptr)
                seen.familiesResolving.add(name);
        removeEverything();
    }

    juce::String getName() const override { return "TeardownWitnessTest"; }

private:
    qix::Library& registry;
    Seen& seen;
};

using ReferentialRegistryLife = nodeplugintest::NodePluginTest;

// The last family to be added is the first removed: by then the registry's
// own three classes and its generator are gone, and the other families'
// classes still resolve.
TEST_F(ReferentialRegistryLife, TheRowsAndTheGeneratorGoBeforeTheFamilies)
{
    qix::Library* modifiers = nodeplugintest::nodeModule("Modifier");
    qix::Library* utility = nodeplugintest::nodeModule("Modifier/Utility");
    ASSERT_NE(modifiers, nullptr);
    ASSERT_NE(utility, nullptr);
    ASSERT_EQ(modifiers->getSubLibrary(modifiers->getNumSubLibraries() - 1), utility);
    TeardownWitnessTestLibrary::Seen seen;
    utility->addSubLibrary(new TeardownWitnessTestLibrary(*modifiers, seen));

    endProgram();
    plugintest::removePlugin(qix::TopLevelLibrary::getInstance(), nodeplugintest::nodePluginName);

    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.ownClasses, 0u);
    EXPECT_EQ(seen.ownGenerators, 0);
    EXPECT_FALSE(seen.referentialResolves);
    EXPECT_EQ(seen.familiesResolving,
              juce::StringArray("AttributeVertexModifier", "DisplaceVertexModifier", "TrianglesRenderedGeometry"));
    EXPECT_EQ(qix::findClass("AttributeVertexModifier"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
