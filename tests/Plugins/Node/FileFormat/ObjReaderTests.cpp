// OBJ files read into scene graphs and replayed: small generated files, and
// the public models of Assimp's test package, read by Assimp as well.

#include "Plugins/Node/FileFormat/ObjTestSupport.h"

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using objtest::indicesOf;
using objtest::KeepingVisitor;
using objtest::ObjScene;

class ObjReader : public nodeplugintest::NodePluginTest
{
protected:
    void SetUp() override
    {
        NodePluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-obj-test-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        NodePluginTest::TearDown();
    }

    juce::File write(const juce::String& name, const juce::String& text) const
    {
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(text, false, false, "\n"));
        return file;
    }

    juce::File folder;
};

const char twoTriangles[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 3 2 4\n";

TEST_F(ObjReader, SmallFilesGiveTheirVerticesPrimitivesAndTopology)
{
    struct Case
    {
        const char* what;
        const char* text;
        uint32_t numVertices;
        std::vector<const char*> primitives;
        std::vector<uint32_t> triangles, lines, points;
        std::vector<uint32_t> topology;
        glm::vec3 firstPosition, firstNormal;
        glm::vec2 firstTexCoord;
    };
    const Case cases[] = {
        {"two triangles without normals or coordinates",
         twoTriangles,
         6,
         {"Triangles"},
         {0, 1, 2, 3, 4, 5},
         {},
         {},
         {0, 1, 2, 2, 1, 3},
         {0, 0, 0},
         {0, 1, 0},
         {0.5f, 0.5f}},
        {"normals and coordinates of their own",
         "v 1 2 3\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0.25 0.75\nf 1/1/1 2/1/1 3/1/1\n",
         3,
         {"Triangles"},
         {0, 1, 2},
         {},
         {},
         {0, 1, 2},
         {1, 2, 3},
         {0, 0, 1},
         {0.25f, 0.75f}},
        {"indices out of range give the defaults",
         "v 1 2 3\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0.25 0.75\nf 1/5/7 2/5/7 3/5/7\n",
         3,
         {"Triangles"},
         {0, 1, 2},
         {},
         {},
         {0, 1, 2},
         {1, 2, 3},
         {0, 1, 0},
         {0.5f, 0.5f}},
        {"a quad is two triangles, split as the reader does",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n",
         6,
         {"Triangles"},
         {0, 1, 2, 3, 4, 5},
         {},
         {},
         {0, 1, 3, 1, 2, 3},
         {0, 0, 0},
         {0, 1, 0},
         {0.5f, 0.5f}},
        {"points, a polyline and a face come out as Triangles, Lines, Points",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2\nl 1 2 3\nf 1 2 3\n",
         9,
         {"Triangles", "Lines", "Points"},
         {0, 1, 2},
         {3, 4, 5, 6},
         {7, 8},
         {0, 1, 2, 0, 1, 1, 2, 0, 1},
         {0, 0, 0},
         {0, 1, 0},
         {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjScene scene(write("small.obj", c.text));
        KeepingVisitor visitor;
        juce::String message;
        ASSERT_TRUE(scene.read(visitor, message)) << message;
        ASSERT_EQ(visitor.geometries.size(), 1u);
        EXPECT_EQ(visitor.nodes, juce::StringArray({"small.obj 1 0", " 0 1"}));
        kavel::BufferArrayGeometry& g = *visitor.geometries[0];
        ASSERT_EQ(g.getNumVertices(), c.numVertices);
        EXPECT_EQ(objtest::primitiveNames(g),
                  juce::StringArray(c.primitives.data(), static_cast<int>(c.primitives.size())));
        EXPECT_EQ(indicesOf(g, "Triangles"), c.triangles);
        EXPECT_EQ(indicesOf(g, "Lines"), c.lines);
        EXPECT_EQ(indicesOf(g, "Points"), c.points);
        uint64_t numPositions = 0;
        EXPECT_EQ(objtest::topologyOf(g, numPositions), c.topology);
        EXPECT_EQ(numPositions, scene.graph.getPositions().size() / 3);
        EXPECT_EQ((*g.getPositions())[0], c.firstPosition);
        EXPECT_EQ((*g.getNormals())[0], c.firstNormal);
        EXPECT_EQ((*g.getTexCoords())[0], c.firstTexCoord);
    }
}

TEST_F(ObjReader, ShapesBecomeNodesAndAVisitorMayDeclineTheirGeometry)
{
    const juce::File native =
        write("shapes.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\no first\nf 1 2 3\no second\nf 3 2 1\nf 1 2 3\n");
    ObjScene scene(native);
    KeepingVisitor declining;
    declining.acceptsMeshes = false;
    juce::String message;
    ASSERT_TRUE(scene.read(declining, message)) << message;
    EXPECT_EQ(declining.nodes, juce::StringArray({"shapes.obj 2 0", "first 0 1", "second 0 1"}));
    EXPECT_EQ(declining.meshNames, juce::StringArray({"first (no geometry)", "second (no geometry)"}));
    EXPECT_TRUE(declining.geometries.empty());

    // The metadata walk counts corners as vertices and the triangles.
    kavel::MetaDataExtractorScene3dGraphVisitor counter(&scene.file);
    ASSERT_TRUE(scene.read(counter, message)) << message;
    EXPECT_EQ(scene.file.meshes.getValue(), 2);
    EXPECT_EQ(scene.file.vertices.getValue(), 9);
    EXPECT_EQ(scene.file.triangles.getValue(), 3);

    // A file without shapes is a root without children.
    ObjScene empty(write("empty.obj", "# nothing but a vertex\nv 0 0 0\n"));
    KeepingVisitor visitor;
    ASSERT_TRUE(empty.read(visitor, message)) << message;
    EXPECT_EQ(visitor.nodes, juce::StringArray({"empty.obj 0 0"}));
}

TEST_F(ObjReader, FailuresTellTheirReason)
{
    juce::String message;
    ObjScene missing(folder.getChildFile("x.obj"));
    EXPECT_FALSE(missing.graph.load(message, nullptr));
    EXPECT_EQ(message, "Failed to open x.obj");
    EXPECT_FALSE(missing.graph.isLoaded());

    // A folder named like a file is no file to read.
    ASSERT_TRUE(folder.getChildFile("dir.obj").createDirectory());
    ObjScene directory(folder.getChildFile("dir.obj"));
    EXPECT_FALSE(directory.graph.load(message, nullptr));
    EXPECT_EQ(message, "Failed to open dir.obj");

    // Walking a graph that was never loaded.
    ObjScene unloaded(write("later.obj", twoTriangles));
    KeepingVisitor visitor;
    message.clear();
    EXPECT_FALSE(visitor.visit(unloaded.graph, message));
    EXPECT_EQ(message, "later.obj is not loaded");
    EXPECT_TRUE(visitor.geometries.empty());

    // A graph bound to no file.
    kavel::ObjScene3dGraph unbound(nullptr);
    message.clear();
    EXPECT_FALSE(unbound.load(message, nullptr));
    EXPECT_EQ(message, "No file !");
    message.clear();
    EXPECT_FALSE(visitor.visit(unbound, message));
    EXPECT_EQ(message, "No file !");
}

// Reading a file again without unloading first yields the new shapes alone,
// over the new arrays (an appending reader kept the old shapes in front,
// indexing arrays that are no longer theirs).
TEST_F(ObjReader, ASecondLoadYieldsOnlyTheNewShapes)
{
    const juce::File native =
        write("again.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\no old1\nf 1 2 4\no old2\nf 4 2 3\n");
    ObjScene scene(native);
    juce::String message;
    ASSERT_TRUE(scene.graph.load(message, nullptr)) << message;
    ASSERT_EQ(scene.graph.getShapes().size(), 2u);
    write("again.obj", "v 7 0 0\nv 0 7 0\nv 0 0 7\no fresh\nf 1 2 3\n");
    ASSERT_TRUE(scene.graph.load(message, nullptr)) << message;
    KeepingVisitor visitor;
    ASSERT_TRUE(visitor.visit(scene.graph, message)) << message;
    EXPECT_EQ(visitor.nodes, juce::StringArray({"again.obj 1 0", "fresh 0 1"}));
    ASSERT_EQ(visitor.geometries.size(), 1u);
    EXPECT_EQ((*visitor.geometries[0]->getPositions())[0], glm::vec3(7, 0, 0));
    scene.graph.unload();
    EXPECT_TRUE(scene.graph.getShapes().empty());
}

// --- the public models ----------------------------------------------------------------------------------------

#define KAVEL_SKIP_WITHOUT_MODELS()                                                                                    \
    if (!objtest::publicModels().isDirectory())                                                                        \
    GTEST_SKIP() << "the package assimp-testmodels is not installed (" << objtest::publicModels().getFullPathName()    \
                 << " is missing)"

TEST_F(ObjReader, TestMixedGivesTrianglesLinesAndPointsInThatOrder)
{
    KAVEL_SKIP_WITHOUT_MODELS();
    ObjScene scene(objtest::publicModels().getChildFile("testmixed.obj"));
    KeepingVisitor visitor;
    juce::String message;
    ASSERT_TRUE(scene.read(visitor, message)) << message;
    ASSERT_EQ(visitor.geometries.size(), 1u);
    kavel::BufferArrayGeometry& g = *visitor.geometries[0];
    EXPECT_EQ(g.getNumVertices(), 96u);
    EXPECT_EQ(objtest::primitiveNames(g), juce::StringArray({"Triangles", "Lines", "Points"}));
    EXPECT_EQ(indicesOf(g, "Triangles").size(), 36u);
    EXPECT_EQ(indicesOf(g, "Lines").size(), 36u);
    EXPECT_EQ(indicesOf(g, "Points").size(), 24u);
}

using Corner = std::array<float, 3>;
using Triangle = std::array<Corner, 3>;

// The corners of each face, a face being two triangles in a row (box.obj is
// made of quads): the two readers split a quad along different diagonals.
std::vector<std::vector<Corner>> facesOf(const std::vector<Triangle>& triangles)
{
    std::vector<std::vector<Corner>> faces;
    for (size_t t = 0; t + 1 < triangles.size(); t += 2)
    {
        std::vector<Corner> corners(triangles[t].begin(), triangles[t].end());
        corners.insert(corners.end(), triangles[t + 1].begin(), triangles[t + 1].end());
        std::sort(corners.begin(), corners.end());
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        faces.push_back(corners);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

TEST_F(ObjReader, BoxGivesTheFacesAssimpReadsOnTheSamePositions)
{
    KAVEL_SKIP_WITHOUT_MODELS();
    const juce::File box = objtest::publicModels().getChildFile("box.obj");
    ObjScene scene(box);
    KeepingVisitor visitor;
    juce::String message;
    ASSERT_TRUE(scene.read(visitor, message)) << message;
    ASSERT_EQ(visitor.geometries.size(), 1u);
    kavel::BufferArrayGeometry& g = *visitor.geometries[0];
    EXPECT_EQ(g.getNumVertices(), 36u);
    EXPECT_EQ(g.getNumTriangles(), 12u);
    uint64_t numPositions = 0;
    const std::vector<uint32_t> table = objtest::topologyOf(g, numPositions);
    EXPECT_EQ(numPositions, 8u);
    ASSERT_EQ(table.size(), 36u);
    for (size_t i = 0; i < table.size(); ++i)
    {
        ASSERT_LT(table[i], 8u);
        const std::vector<float>& p = scene.graph.getPositions();
        EXPECT_EQ((*g.getPositions())[static_cast<uint32_t>(i)],
                  glm::vec3(p[3 * table[i]], p[3 * table[i] + 1], p[3 * table[i] + 2]))
            << "vertex " << i << " sits on its table's position";
    }

    std::vector<Triangle> ours;
    const std::vector<uint32_t> indices = indicesOf(g, "Triangles");
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        Triangle triangle;
        for (size_t k = 0; k < 3; ++k)
        {
            const glm::vec3 v = (*g.getPositions())[indices[t + k]];
            triangle[k] = {v.x, v.y, v.z};
        }
        ours.push_back(triangle);
    }

    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(box.getFullPathName().toStdString(), aiProcess_Triangulate);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    std::vector<Triangle> theirs;
    for (unsigned m = 0; m < read->mNumMeshes; ++m)
    {
        const aiMesh* mesh = read->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            ASSERT_EQ(mesh->mFaces[f].mNumIndices, 3u);
            Triangle triangle;
            for (unsigned k = 0; k < 3; ++k)
            {
                const aiVector3D& v = mesh->mVertices[mesh->mFaces[f].mIndices[k]];
                triangle[k] = {v.x, v.y, v.z};
            }
            theirs.push_back(triangle);
        }
    }
    ASSERT_EQ(theirs.size(), 12u);
    ASSERT_EQ(ours.size(), 12u);
    // The same six quads on the same eight positions, face by face.
    const auto ourFaces = facesOf(ours);
    EXPECT_EQ(ourFaces, facesOf(theirs));
    for (const auto& face : ourFaces)
        EXPECT_EQ(face.size(), 4u);
    // tinyobjloader splits "f a b c d" into (a, b, d) and (b, c, d), Assimp
    // into (a, b, c) and (a, c, d): the triangles themselves differ.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_NE(ours, theirs);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
