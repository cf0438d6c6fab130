// The point-cache animation on Mesa: an OBJ grid played through a cache that
// moves every position along x, read back through an identity capture; the
// normals rebuilt from the moved positions; the transport's length; the
// topology checks, the validity, the converter and the registry's rows.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/FileFormat/PC2TestSupport.h"
#include "Plugins/Node/Modifier/ModifierTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Assimp/AssimpFileFormat.h>
#include <Plugins/Node/FileFormat/ObjFileFormat.h>
#include <Plugins/Node/FileFormat/PC2File.h>
#include <Plugins/Node/Generator/Animation/ReferencedPC2FileNodeGeneratorAnimation.h>
#include <Plugins/Node/Generator/ReferencedScene3dGraphNodeGenerator.h>
#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/KglslShader.h>

#include <qix/containers/ObjectConverter.h>

#include <kglsl/ProgramSignature.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ReferencedPC2FileNodeGeneratorAnimation;

constexpr float gridStep = 0.1f;

// The OBJ text of a grid of columns x rows positions at (0.1 i, 0.1 j, 0),
// position i + columns j, two triangles a cell.
juce::String gridObj(int columns, int rows)
{
    juce::MemoryOutputStream text;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            text << "v " << gridStep * static_cast<float>(i) << " " << gridStep * static_cast<float>(j) << " 0\n";
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < columns; ++i)
        {
            const int a = 1 + i + columns * j;
            text << "f " << a << " " << a + 1 << " " << a + 1 + columns << "\n";
            text << "f " << a << " " << a + 1 + columns << " " << a + columns << "\n";
        }
    return text.toString();
}

class PC2AnimationOnMesa : public modifiertest::ModifierOnMesa
{
protected:
    void SetUp() override
    {
        ModifierOnMesa::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-pc2-animation-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        qix::Class* animationClass = qix::findClass("ReferencedPC2FileNodeGeneratorAnimation");
        ASSERT_NE(animationClass, nullptr);
        animation = dynamic_cast<ReferencedPC2FileNodeGeneratorAnimation*>(animationClass->createObject());
        ASSERT_NE(animation, nullptr);
        // Its frames are the task's.
        ASSERT_TRUE(task->space.setRootElement(animation, nullptr, false));
        task->context.frameInformation.number.setValue(1, false);
    }

    void TearDown() override
    {
        for (auto& mesh : meshes)
            release(*mesh);
        meshes.clear();
        task.reset();
        animation = nullptr;
        folder.deleteRecursively();
        ModifierOnMesa::TearDown();
    }

    // The mesh of an OBJ file of the text, as the OBJ reader fills it.
    kavel::BufferArrayGeometry& objMesh(const juce::String& text)
    {
        const juce::File native = folder.getChildFile("mesh" + juce::String(meshes.size()) + ".obj");
        EXPECT_TRUE(native.replaceWithText(text));
        kavel::Scene3dFile file;
        file.nativeFile.setValue(native, false);
        kavel::ObjScene3dGraph graph(&file);
        juce::String message;
        EXPECT_TRUE(graph.load(message, nullptr)) << message;
        meshes.push_back(std::make_unique<kavel::BufferArrayGeometry>());
        if (!graph.getShapes().empty())
            graph.fillGeometry(graph.getShapes().front(), *meshes.back());
        graph.unload();
        return *meshes.back();
    }

    // The cache of the floats, given to the animation as its new content.
    kavel::PC2FileContent* showCache(int points, int samples, const std::vector<float>& floats)
    {
        pc2test::Header header;
        header.points = points;
        header.samples = samples;
        const juce::File native = folder.getChildFile("cache.pc2");
        EXPECT_TRUE(pc2test::writeBytes(native, pc2test::cacheBytes(header, floats)));
        auto* content = new kavel::PC2FileContent();
        juce::String message;
        EXPECT_TRUE(content->loadFromFile(native, message)) << message;
        animation->loadedContent.set(content, true);
        return content;
    }

    // A cache over the grid's positions moving every one by (0.01 k, 0, 0)
    // at sample k.
    kavel::PC2FileContent* showMovingGridCache(int columns, int points, int samples)
    {
        return showCache(points, samples,
                         pc2test::movingPositions(
                             points, samples,
                             [columns](int v) {
                                 return juce::Point<float>(gridStep * static_cast<float>(v % columns),
                                                           gridStep * static_cast<float>(v / columns));
                             },
                             0.01f));
    }

    // What the geometry gives drawn through the identity capture.
    std::vector<kavel::RenderedVertex> capture(kavel::Geometry& geometry)
    {
        kavel::IdentityTrianglesRenderedGeometry recording;
        juce::String message;
        bool ok = false;
        inFrame([&](kavel::GraphicsRenderer& renderer) { ok = recording.record(renderer, geometry, message); });
        EXPECT_TRUE(ok) << message;
        auto records = download(recording);
        release(recording);
        return records;
    }

    // The animated mesh at the transport's time, captured.
    std::vector<kavel::RenderedVertex> play(kavel::BufferArrayGeometry& mesh, double seconds)
    {
        animation->getVertexModifier().transport.position.setValue(seconds, false);
        kavel::IdentityTrianglesRenderedGeometry recording;
        juce::String message;
        bool ok = false;
        inFrame([&](kavel::GraphicsRenderer& renderer) {
            kavel::Geometry* animated = animation->animateGeometry(mesh);
            ASSERT_NE(animated, nullptr);
            ok = recording.record(renderer, *animated, message);
        });
        EXPECT_TRUE(ok) << message;
        auto records = download(recording);
        release(recording);
        return records;
    }

    // The grid position a captured vertex of the unmoved mesh stands on.
    static int gridIndex(const glm::vec3& position, int columns)
    {
        return static_cast<int>(std::lround(position.x / gridStep))
               + columns * static_cast<int>(std::lround(position.y / gridStep));
    }

    static void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const char* what)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " axis " << c;
    }

    juce::String validityMessage(bool& valid)
    {
        qix::SuccessStatus status;
        valid = animation->checkValidity(status);
        return status.getMessage();
    }

    juce::File folder;
    ReferencedPC2FileNodeGeneratorAnimation* animation = nullptr;
    std::vector<std::unique_ptr<kavel::BufferArrayGeometry>> meshes;
};

TEST_F(PC2AnimationOnMesa, TheTransportPicksAndMixesTheSamplesAndHoldsTheLast)
{
    kavel::BufferArrayGeometry& mesh = objMesh(gridObj(10, 10));
    uint64_t positions = 0;
    ASSERT_NE(mesh.getVertexToPositionIndices(positions), nullptr);
    ASSERT_EQ(positions, 100u);
    showMovingGridCache(10, 100, 100);
    const std::vector<kavel::RenderedVertex> still = capture(mesh);
    ASSERT_EQ(still.size(), 9u * 9u * 2u * 3u);

    const struct
    {
        double seconds;
        float shift;
    } cases[] = {{0.0, 0.0f}, {0.01, 0.005f}, {0.02, 0.01f}, {1.0, 0.5f}, {1.98, 0.99f}, {10.0, 0.99f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const auto records = play(mesh, c.seconds);
        ASSERT_EQ(records.size(), still.size());
        for (size_t k = 0; k < records.size(); ++k)
        {
            SCOPED_TRACE(k);
            expectNear(records[k].position, still[k].position + glm::vec3(c.shift, 0.0f, 0.0f), 2e-5f, "position");
            // A flat grid: every rebuilt normal is the grid's.
            expectNear(records[k].normal, {0.0f, 0.0f, 1.0f}, 2e-3f, "normal");
            if (HasFailure())
                return;
        }
    }
    bool valid = false;
    animation->file.path.setValue("cache.pc2", false);
    EXPECT_TRUE(validityMessage(valid).isEmpty());
    EXPECT_TRUE(valid);
}

TEST_F(PC2AnimationOnMesa, TheTransportLastsTheCacheAtTheFrameRate)
{
    kavel::PC2VertexModifier& modifier = animation->getVertexModifier();
    EXPECT_DOUBLE_EQ(modifier.fileFrameRate.getValue(), 50.0);
    showMovingGridCache(10, 100, 100);
    EXPECT_DOUBLE_EQ(modifier.transport.length.getValue(), 2.0);
    modifier.fileFrameRate.setValue(25.0, true);
    EXPECT_DOUBLE_EQ(modifier.transport.length.getValue(), 4.0);
    // Through the animation's own member, the same object.
    auto* rate = dynamic_cast<qix::Frequency*>(animation->getVariableByName("fileFrameRate"));
    ASSERT_EQ(rate, &modifier.fileFrameRate);
    rate->setValue(100.0, true);
    EXPECT_DOUBLE_EQ(modifier.transport.length.getValue(), 1.0);
    EXPECT_EQ(animation->findTransport(), &modifier.transport);

    // No points: no samples and no length, nothing divided by zero.
    showCache(0, 7, {});
    EXPECT_DOUBLE_EQ(modifier.transport.length.getValue(), 0.0);
    EXPECT_EQ(kavel::PC2VertexModifier::getSampleCount(*animation->loadedContent.get()), 0);
    // And it moves nothing.
    kavel::BufferArrayGeometry& mesh = objMesh(gridObj(3, 3));
    const std::vector<kavel::RenderedVertex> still = capture(mesh);
    const auto records = play(mesh, 0.1);
    ASSERT_EQ(records.size(), still.size());
    for (size_t k = 0; k < records.size(); ++k)
        expectNear(records[k].position, still[k].position, 1e-6f, "unmoved");
}

// Three texels a position in a square: the side of the next power of two
// where that holds them, else the smallest side that does.
TEST(PC2NormalsTexture, TheSideHoldsThreeTexelsAPosition)
{
    const struct
    {
        uint64_t positions;
        int side;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {41, 12}, {100, 23}, {1000, 64}, {100000, 724}};
    for (const auto& c : cases)
    {
        const int side = ReferencedPC2FileNodeGeneratorAnimation::getNormalsTextureSide(c.positions);
        EXPECT_EQ(side, c.side) << c.positions;
        EXPECT_GE(static_cast<uint64_t>(side) * static_cast<uint64_t>(side), 3 * c.positions) << c.positions;
    }
}

// Positions the cache lacks stay where the mesh has them; the others play.
TEST_F(PC2AnimationOnMesa, ACacheOfFewerPointsPlaysThemAndReportsTheCounts)
{
    kavel::BufferArrayGeometry& mesh = objMesh(gridObj(10, 100));
    showMovingGridCache(10, 999, 4);
    const std::vector<kavel::RenderedVertex> still = capture(mesh);
    const auto records = play(mesh, 0.06);
    ASSERT_EQ(records.size(), still.size());
    int unmoved = 0;
    for (size_t k = 0; k < records.size(); ++k)
    {
        const bool beyond = gridIndex(still[k].position, 10) >= 999;
        unmoved += beyond ? 1 : 0;
        expectNear(records[k].position, still[k].position + glm::vec3(beyond ? 0.0f : 0.03f, 0.0f, 0.0f), 2e-5f,
                   beyond ? "beyond the cache" : "in the cache");
        if (HasFailure())
            return;
    }
    EXPECT_EQ(unmoved, 2) << "the last position is a corner of the last cell's two triangles";
    EXPECT_EQ(animation->getMessage(), "The input geometry and the PC2 file have different number of topology "
                                       "vertices (1000 in geometry and 999 in PC2 file)");
    animation->file.path.setValue("cache.pc2", false);
    bool valid = true;
    EXPECT_EQ(validityMessage(valid), animation->getMessage());
    EXPECT_FALSE(valid);
}

// Two triangles at an angle over a shared edge: the cache folds a flat OBJ
// quad, and the shared positions get the normalised sum of the folded faces'
// normals.
TEST_F(PC2AnimationOnMesa, SharedPositionsGetTheNormalisedSumOfTheMovedFacesNormals)
{
    kavel::BufferArrayGeometry& mesh = objMesh("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n");
    const glm::vec3 folded[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2}};
    std::vector<float> floats;
    for (const glm::vec3& p : folded)
        floats.insert(floats.end(), {p.x, p.y, p.z});
    showCache(4, 1, floats);
    const glm::vec3 first = glm::cross(folded[1] - folded[0], folded[2] - folded[0]);
    const glm::vec3 second = glm::cross(folded[2] - folded[0], folded[3] - folded[0]);
    const glm::vec3 shared = glm::normalize(first + second);
    const auto records = play(mesh, 0.0);
    ASSERT_EQ(records.size(), 6u);
    const struct
    {
        size_t record;
        glm::vec3 normal;
    } expected[] = {{0, shared}, {1, glm::normalize(first)}, {2, shared}, {3, shared},
                    {4, shared}, {5, glm::normalize(second)}};
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.record);
        expectNear(records[e.record].normal, e.normal, 2e-3f, "normal");
    }
    expectNear(records[5].position, folded[3], 1e-6f, "the folded corner");
}

TEST_F(PC2AnimationOnMesa, TheNormalsPassRunsOncePerFrame)
{
    kavel::BufferArrayGeometry& mesh = objMesh(gridObj(4, 4));
    showMovingGridCache(4, 16, 2);
    EXPECT_EQ(animation->getNormalsPassCount(), 0);
    inFrame([&](kavel::GraphicsRenderer&) {
        kavel::Geometry* once = animation->animateGeometry(mesh);
        kavel::Geometry* twice = animation->animateGeometry(mesh);
        EXPECT_EQ(once, twice);
    });
    EXPECT_EQ(animation->getNormalsPassCount(), 1);
    task->context.frameInformation.number.setValue(2, false);
    inFrame([&](kavel::GraphicsRenderer&) { animation->animateGeometry(mesh); });
    EXPECT_EQ(animation->getNormalsPassCount(), 2);
    EXPECT_NE(animation->getApplyNormals().normals.get(), nullptr);
}

// A mesh the scene importer made tells no position of its vertices.
TEST_F(PC2AnimationOnMesa, AGeometryWithoutTopologyIsReported)
{
    const juce::File native = folder.getChildFile("imported.obj");
    ASSERT_TRUE(native.replaceWithText(gridObj(3, 3)));
    kavel::Scene3dFile file;
    file.nativeFile.setValue(native, false);
    kavel::AssimpScene3dGraph graph(&file);
    juce::String message;
    ASSERT_TRUE(graph.load(message, nullptr)) << message;
    meshes.push_back(std::make_unique<kavel::BufferArrayGeometry>());
    kavel::SubGeometryExtractorScene3dGraphVisitor extractor(kavel::SubGeometryExtractorScene3dGraphVisitor::allPaths,
                                                             meshes.back().get());
    ASSERT_TRUE(extractor.visit(graph, message)) << message;
    graph.unload();
    kavel::BufferArrayGeometry& imported = *meshes.back();
    ASSERT_GT(imported.getNumVertices(), 0u);
    uint64_t positions = 0;
    EXPECT_EQ(imported.getVertexToPositionIndices(positions), nullptr);

    showMovingGridCache(3, 9, 2);
    kavel::Geometry* drawn = nullptr;
    inFrame([&](kavel::GraphicsRenderer&) { drawn = animation->animateGeometry(imported); });
    EXPECT_NE(drawn, nullptr);
    EXPECT_EQ(animation->getMessage(), ReferencedPC2FileNodeGeneratorAnimation::normalsNoTopologyMessage);
    EXPECT_EQ(animation->getApplyNormals().normals.get(), nullptr);
    animation->file.path.setValue("cache.pc2", false);
    bool valid = true;
    EXPECT_EQ(validityMessage(valid),
              "The input gometry has no topology informations (please use .obj format and place the modifier first)");
    EXPECT_FALSE(valid);
}

TEST_F(PC2AnimationOnMesa, WithoutContentTheInputIsDrawnAsItIs)
{
    kavel::BufferArrayGeometry& mesh = objMesh(gridObj(3, 3));
    EXPECT_EQ(animation->animateGeometry(mesh), &mesh);
    EXPECT_EQ(animation->getNormalsPassCount(), 0);
    EXPECT_TRUE(animation->getMessage().isEmpty());
}

TEST_F(PC2AnimationOnMesa, AMissingFileIsReportedOnlyOnceActivated)
{
    bool valid = true;
    EXPECT_EQ(validityMessage(valid), "No selected file");
    EXPECT_FALSE(valid);
    animation->file.setPath("caches/gone.pc2");
    EXPECT_TRUE(validityMessage(valid).isEmpty());
    EXPECT_TRUE(valid) << "inactive";
    EXPECT_EQ(animation->getDefaultFriendlyName(), "gone.pc2");
    animation->setActivation(qix::ActivationState::active);
    animation->preloadAndActivate(nullptr, false);
    ASSERT_TRUE(animation->isActive());
    EXPECT_EQ(validityMessage(valid), "Could not find file caches/gone.pc2");
    EXPECT_FALSE(valid);
    animation->deactivateAndUnload();
}

// The content reaches the modifier and its counts the file's cache.
TEST_F(PC2AnimationOnMesa, NewContentBindsTheModifierAndCountsTheFile)
{
    qix::Ref<kavel::PC2File> file(new kavel::PC2File());
    file->nativeFile.setValue(folder.getChildFile("cache.pc2"), false);
    animation->file.path.setValue("cache.pc2", false);
    animation->file.file.set(file.get(), true);
    kavel::PC2FileContent* content = showMovingGridCache(10, 100, 30);
    EXPECT_EQ(animation->getVertexModifier().data.get(), content);
    EXPECT_EQ(file->numVertices.getValue(), 100);
    EXPECT_EQ(file->numSamples.getValue(), 30);
    EXPECT_DOUBLE_EQ(animation->getVertexModifier().transport.length.getValue(), 0.6);
    animation->file.file.set(nullptr, false);
    animation->loadedContent.set(nullptr, false);
}

TEST_F(PC2AnimationOnMesa, TheMembersAreTheModifiersAndTheConverterReferencesTheFile)
{
    qix::Class* animationClass = animation->getClass();
    ASSERT_NE(animationClass, nullptr);
    const int file = animationClass->findVariableIndex("file");
    const int transport = animationClass->findVariableIndex("transport");
    const int rate = animationClass->findVariableIndex("fileFrameRate");
    ASSERT_GE(file, 0);
    EXPECT_EQ(transport, file + 1);
    EXPECT_EQ(rate, file + 2);
    EXPECT_EQ(animationClass->getNumVariables(), rate + 1);
    EXPECT_EQ(animation->getVariable(transport), &animation->getVertexModifier().transport);
    EXPECT_EQ(animation->getVariable(rate), &animation->getVertexModifier().fileFrameRate);
    EXPECT_EQ(animation->getVariable(file), &animation->file);
    EXPECT_EQ(animationClass->getBaseClass(), qix::findClass("NodeGeneratorAnimation"));

    kavel::PC2File pc2File;
    pc2File.nativeFile.setValue(folder.getChildFile("any.pc2"), false);
    qix::OwnedPointer<ReferencedPC2FileNodeGeneratorAnimation> target;
    const qix::ObjectConverter* converter =
        qix::ObjectConverters::getInstance().findConverter(pc2File, target.getClass());
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->toString(), "Reference as animation");
    qix::ExecutionContext context;
    ASSERT_TRUE(converter->convert(context, pc2File, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target->file.file.get(), &pc2File);
    target.set(nullptr, false);
}

TEST_F(PC2AnimationOnMesa, TheModifiersSourceValidates)
{
    kavel::BufferArrayGeometry& mesh = objMesh(gridObj(3, 3));
    showMovingGridCache(3, 9, 2);
    kavel::PC2VertexModifier& modifier = animation->getVertexModifier();
    modifier.geometry.set(&mesh, false);
    kavel::GraphicsRendererGlobals globals;
    const auto generate = [&](qix::Object& object, int32_t stage) {
        const auto signature = gpu().createProgramSignature(&object, stage, false, &globals);
        if (signature == nullptr)
            return juce::String();
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    };
    kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
    vertexStage.vertexModifiers.add(&modifier, false, false);
    kavel::ColorAttributesFragmentColorShader colour;
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&colour, false);
    const juce::String vertexText = generate(vertexStage, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty())
        << juce::StringArray(reported.data(), (int)reported.size()).joinIntoString("\n");
    const juce::String fragmentText = generate(blend, kglsl::FragmentStage);
    ASSERT_TRUE(fragmentText.isNotEmpty());
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << vertexText;
}

const sdktest::CatalogueRow animationRows[] = {
    {"NodeGeneratorAnimation", "Element", true},
    {"PC2VertexModifier", "VertexModifier"},
    {"ReferencedPC2FileNodeGeneratorAnimation", "NodeGeneratorAnimation"},
    {"PC2FileToReferencedNodeGenerator",
     "Converter({source = PC2File, target = OwnedPointer(ReferencedPC2FileNodeGeneratorAnimation)})"}};

TEST_F(PC2AnimationOnMesa, TheRegistryDeclaresTheAnimationClassesInOrder)
{
    qix::Library* animations = nodeplugintest::nodeModule("Generator/Animation");
    ASSERT_NE(animations, nullptr);
    sdktest::expectCatalogueRows(*animations, animationRows);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
