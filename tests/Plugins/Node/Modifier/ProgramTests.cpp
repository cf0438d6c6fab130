// The module's dialect sources as the renderer links them: each chain they
// take part in checked by the reference compiler and bound on Mesa, and the
// computed geometry's sampling drawn and compared with the recorded point
// that the same hash-based random number picks on the CPU.

#include "Plugins/Node/Modifier/ModifierTestSupport.h"
#include "support/GlslangValidation.h"
#include "support/DialectRandom.h"

#include <Plugins/Node/Modifier/Operator/DownloadablePoints.h>
#include <Plugins/Node/Modifier/Utility/ComputedGeometry.h>
#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>
#include <Plugins/Node/Modifier/Utility/NormalsModifiers.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::shaderSourceLiteral;

class ModifierPrograms : public modifiertest::ModifierOnMesa
{
protected:
    juce::String generateStage(qix::Object& object, int32_t stage, bool withGeometryStage)
    {
        const auto signature = gpu().createProgramSignature(&object, stage, withGeometryStage, &globals);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    }

    kavel::GraphicsRendererGlobals globals;
};

TEST_F(ModifierPrograms, EveryChainOfTheModulesSourcesValidatesAndLinks)
{
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh =
        modifiertest::makeTestMesh(graphics::PrimitiveType::triangles, 3, 2);
    ASSERT_TRUE(mesh);
    kavel::InvertNormalsVertexModifier invert;
    kavel::ApplyNormalsVertexModifier applyNormals;
    applyNormals.geometry.set(mesh.get(), false);
    kavel::RecomputeNormalsGeometryShader recompute;
    recompute.geometry.set(mesh.get(), false);
    kavel::IdentityPointsRenderedGeometryShader points;
    kavel::IdentityLinesRenderedGeometryShader lines;
    kavel::IdentityTrianglesRenderedGeometryShader triangles;
    // The downloadable points under the mask a modifier without masks acts through.
    kavel::FullVertexMask full;
    kavel::CompositeVertexMask composite;
    composite.setMasks({&full});
    kavel::DownloadablePointsGeometryShader downloadable;
    downloadable.mask.set(&composite, false);
    kavel::ComputedGeometry computed;
    modifiertest::SamplingTestProbe sampling;
    sampling.geometry.set(&computed, false);
    // The fragment stages as the renderer makes them: a blend over the colour.
    kavel::ColorAttributesFragmentColorShader colour;
    kavel::StraightBlendFragmentShader blendColour;
    blendColour.colorShader.set(&colour, false);
    kavel::StraightBlendFragmentShader blendSampling;
    blendSampling.colorShader.set(&sampling, false);
    kavel::GraphicsRendererWithGSVertexShader withGS;
    withGS.vertexModifiers.add(&invert, false, true);
    withGS.vertexModifiers.add(&applyNormals, false, true);
    kavel::GraphicsRendererWithoutGSVertexShader withoutGS;
    withoutGS.vertexModifiers.add(&invert, false, true);
    withoutGS.vertexModifiers.add(&applyNormals, false, true);
    const struct
    {
        const char* what;
        qix::Object* vertex;
        qix::Object* geometry;
        qix::Object* fragment;
    } chains[] = {
        // A recording's records go to the capture, not to a fragment stage:
        // its vertex and geometry stages are linked alone.
        {"points recording", &withGS, &points, nullptr},
        {"lines recording", &withGS, &lines, nullptr},
        {"triangles recording", &withGS, &triangles, nullptr},
        {"downloadable points", &withGS, &downloadable, nullptr},
        {"normals recomputation", &withGS, &recompute, &blendColour},
        {"sampling a computed geometry, inverted and applied normals", &withoutGS, nullptr, &blendSampling},
    };
    for (const auto& c : chains)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> stages;
        const juce::String vertexText = generateStage(*c.vertex, kglsl::VertexStage, c.geometry != nullptr);
        ASSERT_TRUE(vertexText.isNotEmpty());
        stages.emplace_back(vertexText.toStdString(), "vert");
        if (c.geometry != nullptr)
        {
            const juce::String geometryText = generateStage(*c.geometry, kglsl::GeometryStage, false);
            ASSERT_TRUE(geometryText.isNotEmpty());
            stages.emplace_back(geometryText.toStdString(), "geom");
        }
        if (c.fragment != nullptr)
        {
            const juce::String fragmentText = generateStage(*c.fragment, kglsl::FragmentStage, false);
            ASSERT_TRUE(fragmentText.isNotEmpty());
            stages.emplace_back(fragmentText.toStdString(), "frag");
        }
        const auto validation = glslangtest::validateGlsl(stages);
        EXPECT_TRUE(validation.passed) << validation.output;
        bool changed = false;
        if (c.fragment != nullptr)
            EXPECT_TRUE(gpu().bindShaderProgram(c.vertex, c.geometry, c.fragment, nullptr, &globals, changed));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
    withGS.vertexModifiers.clear(false);
    withoutGS.vertexModifiers.clear(false);
    release(*mesh);
}

TEST_F(ModifierPrograms, SamplingAComputedGeometryReadsTheRecordTheRandomNumberPicks)
{
    constexpr int count = 100;
    qix::Ref<kavel::OwnedBufferArrayGeometry> cloud =
        modifiertest::makeTestMesh(graphics::PrimitiveType::points, 1, count);
    ASSERT_TRUE(cloud);
    // A samplable input: the cloud's own points recording.
    kavel::IdentityPointsRenderedGeometry source;
    kavel::ComputedGeometry computed;
    computed.geometry.set(&source, false);
    modifiertest::SamplingTestProbe probe;
    probe.geometry.set(&computed, false);
    juce::String message;
    bool recorded = false;
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        recorded = source.record(renderer, *cloud, message) && computed.computePoints(renderer, message);
    });
    ASSERT_TRUE(recorded) << message;
    // Published to shaders by the update, as a frame's does.
    ASSERT_TRUE(computed.hasProperty(kavel::GeometryProperty::samplable));
    computed.update(gpu());
    ASSERT_EQ(computed.geometryBufferNumVertices.getValue(), count);
    const auto records = download(*computed.getPointsGeometry());
    ASSERT_EQ(records.size(), static_cast<size_t>(count));
    const auto pixels = inFrame(
        [&](kavel::GraphicsRenderer& renderer) {
            if (renderer.beginDraw(probe, nullptr))
            {
                renderer.drawQuad();
                renderer.endDraw();
            }
        },
        modifiertest::samplingSide, modifiertest::samplingSide);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(modifiertest::samplingSide * modifiertest::samplingSide));
    for (int i = 0; i < modifiertest::samplingSide * modifiertest::samplingSide; ++i)
    {
        const int picked =
            static_cast<int>(dialectrandom::random(static_cast<float>(i) + 0.5f) * static_cast<float>(count));
        const glm::vec3& expected = records[static_cast<size_t>(picked)].position;
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(pixels[static_cast<size_t>(i)][c], expected[c], 1e-6f) << "pixel " << i << " axis " << c;
        ASSERT_EQ(pixels[static_cast<size_t>(i)].a, 1.0f) << i;
    }
    release(computed);
    release(source);
    release(*cloud);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
