// The replay of imported scenes: against what Assimp itself reads from the
// same bytes, and on scenes built by hand for the filling of geometries,
// node placements, lights and cameras.

#include "Plugins/Assimp/AssimpTestSupport.h"

#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using assimptest::AssimpTest;
using assimptest::BoundGraph;
using assimptest::RecordingVisitor;

glm::mat4 toMat4(const aiMatrix4x4& m)
{
    return glm::transpose(
        glm::mat4(m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4));
}

void expectNear(const glm::mat4& actual, const glm::mat4& expected, const char* what, float tolerance = 1e-4f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << what << " [" << c << "][" << r << "]";
}

void expectNear(const glm::vec4& actual, const glm::vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// What Assimp reads from the file's bytes, with the graph's flags and hint.
struct Peer
{
    explicit Peer(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE(file.loadFileAsData(bytes)) << file.getFullPathName();
        scene = importer.ReadFileFromMemory(bytes.getData(), bytes.getSize(), kavel::AssimpScene3dGraph::importFlags,
                                            kavel::AssimpScene3dGraph::formatHintOf(file.getFileName()).toRawUTF8());
    }

    Assimp::Importer importer;
    const aiScene* scene = nullptr;
};

// The peer's nodes in the graph's order, the root named after the file.
void collectNodes(const aiNode& node, const juce::String& name, juce::StringArray& names,
                  std::vector<const aiNode*>& order)
{
    names.add(name.isNotEmpty() ? name : juce::String(node.mName.C_Str()));
    order.push_back(&node);
    for (unsigned int i = 0; i < node.mNumChildren; ++i)
        collectNodes(*node.mChildren[i], {}, names, order);
}

class AssimpPeerModel : public AssimpTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(AssimpPeerModel, TheReplayTellsWhatAssimpReadsFromTheSameBytes)
{
    const juce::File model = assimptest::publicModel(GetParam());
    if (!model.existsAsFile())
        GTEST_SKIP() << model.getFullPathName() << " is not installed";
    // Copied, also under its name in capitals: the root correction follows the
    // extension in any case.
    for (const juce::String& name : {model.getFileName(), model.getFileName().toUpperCase()})
    {
        SCOPED_TRACE(name.toStdString());
        const juce::File native = copy(model, name);
        Peer peer(native);
        ASSERT_NE(peer.scene, nullptr);
        ASSERT_NE(peer.scene->mRootNode, nullptr);

        BoundGraph bound(native);
        juce::String message;
        ASSERT_TRUE(bound.graph.load(message, nullptr)) << message;
        RecordingVisitor visitor;
        ASSERT_TRUE(visitor.visit(bound.graph, message)) << message;

        juce::StringArray names;
        std::vector<const aiNode*> order;
        collectNodes(*peer.scene->mRootNode, name, names, order);
        ASSERT_EQ(visitor.nodes.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            EXPECT_EQ(visitor.nodes[i].name, names[static_cast<int>(i)]);
            EXPECT_EQ(visitor.nodes[i].children, order[i]->mNumChildren);
            EXPECT_EQ(visitor.nodes[i].meshes, order[i]->mNumMeshes);
        }
        EXPECT_EQ(visitor.nodes[0].name, name) << "the root is named after the file";

        glm::mat4 correction(1.0f);
        if (model.hasFileExtension("blend"))
            correction = glm::rotate(glm::mat4(1.0f), -1.5707964f, glm::vec3(1.0f, 0.0f, 0.0f));
        expectNear(visitor.nodes[0].matrix, correction * toMat4(peer.scene->mRootNode->mTransformation), "root");
        for (size_t i = 1; i < order.size(); ++i)
            expectNear(visitor.nodes[i].matrix, toMat4(order[i]->mTransformation), "node");

        std::vector<const aiMesh*> meshes;
        for (const aiNode* node : order)
            for (unsigned int i = 0; i < node->mNumMeshes; ++i)
                meshes.push_back(peer.scene->mMeshes[node->mMeshes[i]]);
        ASSERT_EQ(visitor.meshes.size(), meshes.size());
        ASSERT_FALSE(meshes.empty());
        for (size_t m = 0; m < meshes.size(); ++m)
        {
            const aiMesh& expected = *meshes[m];
            const RecordingVisitor::Mesh& got = visitor.meshes[m];
            EXPECT_EQ(got.name, juce::String(expected.mName.C_Str()));
            EXPECT_EQ(got.vertices, expected.mNumVertices);
            EXPECT_EQ(got.faces, expected.mNumFaces);
            ASSERT_NE(got.geometry, nullptr);
            ASSERT_EQ(got.geometry->getNumVertices(), expected.mNumVertices);
            const glm::vec3* positions = got.geometry->getPositions()->getData();
            for (unsigned int v = 0; v < expected.mNumVertices; ++v)
            {
                EXPECT_EQ(positions[v].x, expected.mVertices[v].x);
                EXPECT_EQ(positions[v].y, expected.mVertices[v].y);
                EXPECT_EQ(positions[v].z, expected.mVertices[v].z);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PublicModels, AssimpPeerModel,
                         ::testing::Values("PLY/cube.ply", "STL/Spider_ascii.stl", "3DS/test1.3ds", "BLEND/box.blend"));

// A triangle in ASCII STL, written by the tests.
TEST_F(AssimpTest, AWrittenStlTriangleIsOneMeshOfThreeVertices)
{
    const juce::File native =
        writeText("triangle.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                  "vertex 0 1 0\nendloop\nendfacet\nendsolid t\n");
    BoundGraph bound(native);
    juce::String message;
    ASSERT_TRUE(bound.graph.load(message, nullptr)) << message;
    RecordingVisitor visitor;
    ASSERT_TRUE(visitor.visit(bound.graph, message)) << message;
    ASSERT_EQ(visitor.meshes.size(), 1u);
    EXPECT_EQ(visitor.meshes[0].vertices, 3u);
    EXPECT_EQ(visitor.meshes[0].faces, 1u);
    EXPECT_EQ(visitor.nodes[0].name, "triangle.stl");
    expectNear(visitor.nodes[0].matrix, glm::mat4(1.0f), "root");
}

// A binary PLY of 100,000 triangles merged into one geometry whose indices all
// name its vertices.
TEST_F(AssimpTest, AHundredThousandTrianglesMergeIntoOneGeometry)
{
    constexpr int columns = 100, rows = 500;
    std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex "
                        + std::to_string((columns + 1) * (rows + 1))
                        + "\nproperty float x\nproperty float y\nproperty float z\nelement face "
                        + std::to_string(2 * columns * rows) + "\nproperty list uchar int vertex_indices\nend_header\n";
    const auto put = [&bytes](const auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
        {
            put(x * 0.1f);
            put(0.0f);
            put(y * 0.1f);
        }
    const auto index = [](int x, int y) { return static_cast<int32_t>(y * (columns + 1) + x); };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            const int32_t corners[2][3] = {{index(x, y), index(x + 1, y), index(x + 1, y + 1)},
                                           {index(x, y), index(x + 1, y + 1), index(x, y + 1)}};
            for (const auto& triangle : corners)
            {
                put(static_cast<unsigned char>(3));
                for (const int32_t i : triangle)
                    put(i);
            }
        }
    BoundGraph bound(write("grid.ply", bytes.data(), bytes.size()));
    juce::String message;
    ASSERT_TRUE(bound.graph.load(message, nullptr)) << message;
    kavel::BufferArrayGeometry merged;
    kavel::GeometryExtractorScene3dGraphVisitor extractor(&merged);
    ASSERT_TRUE(extractor.visit(bound.graph, message)) << message;
    EXPECT_EQ(merged.getNumTriangles(), 2u * columns * rows);
    std::vector<uint32_t> triangles;
    merged.getTriangleList(triangles);
    EXPECT_EQ(triangles.size(), 6u * columns * rows) << "every index names a vertex";
}

// --- scenes built by hand -------------------------------------------------------------------------------------

std::unique_ptr<aiMesh> meshOf(unsigned int numVertices, std::vector<std::vector<unsigned int>> faces)
{
    auto mesh = std::make_unique<aiMesh>();
    mesh->mName = "hand";
    mesh->mNumVertices = numVertices;
    mesh->mVertices = new aiVector3D[numVertices];
    for (unsigned int i = 0; i < numVertices; ++i)
        mesh->mVertices[i] = aiVector3D(static_cast<float>(i), 0.0f, 0.0f);
    mesh->mNumFaces = static_cast<unsigned int>(faces.size());
    mesh->mFaces = new aiFace[faces.size()];
    for (size_t f = 0; f < faces.size(); ++f)
    {
        mesh->mFaces[f].mNumIndices = static_cast<unsigned int>(faces[f].size());
        mesh->mFaces[f].mIndices = new unsigned int[faces[f].size()];
        std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
    }
    return mesh;
}

// Records, at each invalidation, how far the fill had come.
class InvalidationTestGeometry : public kavel::BufferArrayGeometry
{
public:
    void invalidate() override
    {
        seen.push_back({getNumVertices(), getPrimitives().size()});
        BufferArrayGeometry::invalidate();
    }

    std::vector<std::pair<uint32_t, int>> seen;
};

std::vector<uint32_t> indicesOf(const kavel::GeometryPrimitive& primitive)
{
    return {primitive.indexBuffer.getData(), primitive.indexBuffer.getData() + primitive.indexBuffer.getNumElements()};
}

TEST_F(AssimpTest, FacesFillPrimitivesByRunsOfEqualCornerCounts)
{
    const auto mesh = meshOf(5, {{0}, {1}, {0, 1, 2}, {0, 1, 2, 3}, {2, 1, 0}, {3, 4}});
    InvalidationTestGeometry geometry;
    kavel::AssimpScene3dGraph::fillGeometry(*mesh, geometry);

    ASSERT_EQ(geometry.getPrimitives().size(), 4);
    const struct
    {
        const char* name;
        int32_t type;
        std::vector<uint32_t> indices;
    } expected[] = {
        {"Points", 0, {0, 1}}, {"Triangles", 6, {0, 1, 2}}, {"Triangles", 6, {2, 1, 0}}, {"Lines", 1, {3, 4}}};
    for (int i = 0; i < 4; ++i)
    {
        const kavel::GeometryPrimitive& primitive = *geometry.getPrimitives()[i];
        EXPECT_EQ(primitive.getName(), expected[i].name) << i;
        EXPECT_EQ(primitive.type.getValue(), expected[i].type) << i;
        EXPECT_EQ(indicesOf(primitive), expected[i].indices) << i << ": the quad adds no index and ends the run";
    }
    ASSERT_FALSE(geometry.seen.empty());
    EXPECT_EQ(geometry.seen.back(), std::make_pair(uint32_t(5), 4)) << "invalidated once everything is in";

    // Each run's list has room for every index the faces from its start to
    // the mesh's end could give: filling it up moves none of its indices.
    const uint64_t room[] = {6 * 1, (6 - 2) * 3, (6 - 4) * 3, (6 - 5) * 2};
    for (int i = 0; i < 4; ++i)
    {
        qix::UInt32Buffer& indices = geometry.getPrimitives()[i]->indexBuffer;
        const uint32_t* before = indices.getData();
        while (indices.getNumElements() < room[i])
            indices.append(0);
        EXPECT_EQ(indices.getData(), before) << i << ": room for " << room[i] << " indices";
    }
}

TEST_F(AssimpTest, MissingAttributesGetTheirDefaultsAndTangentsNeedBitangents)
{
    auto mesh = meshOf(3, {{0, 1, 2}});
    mesh->mNormals = new aiVector3D[3];
    mesh->mTangents = new aiVector3D[3];
    for (int i = 0; i < 3; ++i)
    {
        mesh->mNormals[i] = aiVector3D(0.0f, 0.0f, 1.0f);
        mesh->mTangents[i] = aiVector3D(1.0f, 0.0f, 0.0f);
    }
    kavel::BufferArrayGeometry plain;
    kavel::AssimpScene3dGraph::fillGeometry(*mesh, plain);
    ASSERT_EQ(plain.getNumVertices(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(plain.getColors()->getData()[i], glm::vec4(1.0f)) << "white";
        EXPECT_EQ(plain.getTexCoords()->getData()[i], glm::vec2(0.0f));
        EXPECT_EQ(plain.getNormals()->getData()[i], glm::vec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(plain.getTangents()->getData()[i], glm::vec3(0.0f)) << "no bitangents: no tangents either";
        EXPECT_EQ(plain.getBitangents()->getData()[i], glm::vec3(0.0f));
    }

    // With both, and with colours and coordinates, they are taken as they are.
    mesh->mBitangents = new aiVector3D[3];
    mesh->mColors[0] = new aiColor4D[3];
    mesh->mTextureCoords[0] = new aiVector3D[3];
    mesh->mNumUVComponents[0] = 2;
    for (int i = 0; i < 3; ++i)
    {
        mesh->mBitangents[i] = aiVector3D(0.0f, 1.0f, 0.0f);
        mesh->mColors[0][i] = aiColor4D(0.25f, 0.5f, 0.75f, 0.5f);
        mesh->mTextureCoords[0][i] = aiVector3D(0.125f * i, 0.5f, 9.0f);
    }
    kavel::BufferArrayGeometry full;
    kavel::AssimpScene3dGraph::fillGeometry(*mesh, full);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(full.getColors()->getData()[i], glm::vec4(0.25f, 0.5f, 0.75f, 0.5f));
        EXPECT_EQ(full.getTexCoords()->getData()[i], glm::vec2(0.125f * i, 0.5f));
        EXPECT_EQ(full.getTangents()->getData()[i], glm::vec3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(full.getBitangents()->getData()[i], glm::vec3(0.0f, 1.0f, 0.0f));
    }

    kavel::BufferArrayGeometry empty;
    const auto none = meshOf(0, {});
    kavel::AssimpScene3dGraph::fillGeometry(*none, empty);
    EXPECT_EQ(empty.getNumVertices(), 0u);
    EXPECT_EQ(empty.getPrimitives().size(), 0);
}

// A scene of hand-made parts; the scene frees them.
struct HandScene
{
    HandScene()
    {
        scene = std::make_unique<aiScene>();
        scene->mRootNode = new aiNode("root");
    }

    aiNode* addNode(aiNode& parent, const char* name, const aiMatrix4x4& matrix = aiMatrix4x4())
    {
        auto* node = new aiNode(name);
        node->mTransformation = matrix;
        node->mParent = &parent;
        auto** children = new aiNode*[parent.mNumChildren + 1];
        std::copy(parent.mChildren, parent.mChildren + parent.mNumChildren, children);
        children[parent.mNumChildren++] = node;
        delete[] parent.mChildren;
        parent.mChildren = children;
        return node;
    }
    void setMeshes(std::vector<aiMesh*> meshes)
    {
        scene->mNumMeshes = static_cast<unsigned int>(meshes.size());
        scene->mMeshes = new aiMesh*[meshes.size()];
        std::copy(meshes.begin(), meshes.end(), scene->mMeshes);
    }
    static void giveMeshes(aiNode& node, std::vector<unsigned int> indices)
    {
        node.mNumMeshes = static_cast<unsigned int>(indices.size());
        node.mMeshes = new unsigned int[indices.size()];
        std::copy(indices.begin(), indices.end(), node.mMeshes);
    }
    aiLight* addLight(const char* name, aiLightSourceType type)
    {
        auto* light = new aiLight();
        light->mName = name;
        light->mType = type;
        lights.push_back(light);
        scene->mNumLights = static_cast<unsigned int>(lights.size());
        delete[] scene->mLights;
        scene->mLights = new aiLight*[lights.size()];
        std::copy(lights.begin(), lights.end(), scene->mLights);
        return light;
    }
    aiCamera* addCamera(const char* name)
    {
        auto* camera = new aiCamera();
        camera->mName = name;
        cameras.push_back(camera);
        scene->mNumCameras = static_cast<unsigned int>(cameras.size());
        delete[] scene->mCameras;
        scene->mCameras = new aiCamera*[cameras.size()];
        std::copy(cameras.begin(), cameras.end(), scene->mCameras);
        return camera;
    }

    std::unique_ptr<aiScene> scene;
    std::vector<aiLight*> lights;
    std::vector<aiCamera*> cameras;
};

aiMatrix4x4 toAiMatrix(const glm::mat4& m)
{
    return aiMatrix4x4(m[0][0], m[1][0], m[2][0], m[3][0], m[0][1], m[1][1], m[2][1], m[3][1], m[0][2], m[1][2],
                       m[2][2], m[3][2], m[0][3], m[1][3], m[2][3], m[3][3]);
}

TEST_F(AssimpTest, DeclinedMeshesAreStillAnnouncedAndMaterialsFollowEachMesh)
{
    HandScene hand;
    hand.setMeshes({meshOf(3, {{0, 1, 2}}).release(), meshOf(3, {{0, 1, 2}}).release()});
    hand.scene->mMeshes[1]->mName = "second";
    hand.scene->mNumMaterials = 1;
    hand.scene->mMaterials = new aiMaterial* [1] { new aiMaterial() };
    // Node order: a missing mesh index is skipped.
    HandScene::giveMeshes(*hand.scene->mRootNode, {0, 7, 1});
    BoundGraph bound(folder.getChildFile("hand.ply"));

    for (const int mode : {0, 1, 2})
    {
        RecordingVisitor visitor;
        visitor.acceptsMeshes = mode != 1;
        visitor.givesGeometry = mode != 2;
        bound.graph.replayScene(*hand.scene, visitor);
        const juce::String none = mode == 0 ? "" : " (none)";
        juce::StringArray expected;
        for (const juce::String& call :
             {juce::String("node hand.ply"), juce::String("accept hand"), "mesh hand" + none, juce::String("material"),
              juce::String("accept second"), "mesh second" + none, juce::String("material"), juce::String("end")})
            expected.add(call);
        EXPECT_EQ(visitor.calls, expected) << mode;
        EXPECT_EQ(visitor.nodes[0].meshes, 3) << "the node's indices as it lists them";
    }
}

TEST_F(AssimpTest, NodePlacementsReproduceTheirMatrices)
{
    const glm::mat4 regular = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, -2.0f, 3.0f))
                              * glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)))
                              * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 0.5f, 3.0f));
    glm::mat4 skewed(1.0f);
    skewed[1][0] = 0.5f;
    skewed[3] = glm::vec4(4.0f, 5.0f, 6.0f, 1.0f);

    HandScene hand;
    hand.addNode(*hand.scene->mRootNode, "regular", toAiMatrix(regular));
    hand.addNode(*hand.scene->mRootNode, "skewed", toAiMatrix(skewed));
    BoundGraph bound(folder.getChildFile("nodes.ply"));
    RecordingVisitor visitor;
    bound.graph.replayScene(*hand.scene, visitor);
    ASSERT_EQ(visitor.nodes.size(), 3u);
    EXPECT_EQ(visitor.nodes[0].placementClass, "PositionOrientationSize3dPlacement");
    EXPECT_EQ(visitor.nodes[1].name, "regular");
    EXPECT_EQ(visitor.nodes[1].placementClass, "PositionOrientationSize3dPlacement");
    expectNear(visitor.nodes[1].matrix, regular, "regular", 1e-5f);
    EXPECT_EQ(visitor.nodes[2].name, "skewed");
    EXPECT_EQ(visitor.nodes[2].placementClass, "Matrix3dPlacement");
    EXPECT_EQ(visitor.nodes[2].matrix, skewed);
}

TEST_F(AssimpTest, NamesThatAreNoUtf8AreReadAsLatin1)
{
    HandScene hand;
    hand.addNode(*hand.scene->mRootNode, "caf\xe9");
    hand.addNode(*hand.scene->mRootNode, "caf\xc3\xa9");
    BoundGraph bound(folder.getChildFile("names.ply"));
    RecordingVisitor visitor;
    bound.graph.replayScene(*hand.scene, visitor);
    ASSERT_EQ(visitor.nodes.size(), 3u);
    EXPECT_EQ(visitor.nodes[1].name, juce::String::fromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(visitor.nodes[2].name, juce::String::fromUTF8("caf\xc3\xa9"));
}

// The image of the local view axis (0, 0, -1) under the matrix.
glm::vec3 viewAxis(const glm::mat4& m)
{
    return glm::vec3(m * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
}

TEST_F(AssimpTest, LightsAreAnnouncedUnderTheNodeTheirNameFinds)
{
    HandScene hand;
    hand.addNode(*hand.scene->mRootNode, "lamp");
    hand.addNode(*hand.scene->mRootNode, "other");
    const struct
    {
        aiLightSourceType type;
        const char* name;
    } made[] = {{aiLightSource_DIRECTIONAL, "lamp"}, {aiLightSource_POINT, "lamp"}, {aiLightSource_SPOT, "lamp"},
                {aiLightSource_AMBIENT, "lamp"},     {aiLightSource_AREA, "lamp"},  {aiLightSource_UNDEFINED, "lamp"},
                {aiLightSource_POINT, "nowhere"},    {aiLightSource_POINT, "other"}};
    for (const auto& m : made)
    {
        aiLight* light = hand.addLight(m.name, m.type);
        light->mColorDiffuse = aiColor3D(0.1f, 0.2f, 0.3f);
        light->mColorSpecular = aiColor3D(0.4f, 0.5f, 0.6f);
        light->mColorAmbient = aiColor3D(0.7f, 0.8f, 0.9f);
        light->mPosition = aiVector3D(1.0f, 2.0f, 3.0f);
        light->mDirection = aiVector3D(1.0f, 0.0f, 0.0f);
        light->mAngleInnerCone = 0.25f;
        light->mAngleOuterCone = 0.5f;
        light->mSize = aiVector2D(2.0f, 3.0f);
    }
    hand.lights[7]->mDirection = aiVector3D(0.0f, 0.0f, 0.0f);

    BoundGraph bound(folder.getChildFile("lights.ply"));
    RecordingVisitor visitor;
    bound.graph.replayScene(*hand.scene, visitor);
    EXPECT_EQ(visitor.calls,
              juce::StringArray({"node lights.ply", "node lamp", "light directional lamp", "light point lamp",
                                 "light spot lamp", "light ambient lamp", "light area lamp", "end", "node other",
                                 "light point other", "end", "end"}));
    ASSERT_EQ(visitor.nodes.size(), 3u);
    EXPECT_EQ(visitor.nodes[0].lights, 0);
    EXPECT_EQ(visitor.nodes[1].lights, 6) << "every light of the name counts, of any type";
    EXPECT_EQ(visitor.nodes[2].lights, 1);
    ASSERT_EQ(visitor.lights.size(), 6u);
    for (size_t i = 0; i < 5; ++i)
    {
        const RecordingVisitor::Light& light = visitor.lights[i];
        const glm::vec4 first =
            light.kind == "ambient" ? glm::vec4(0.7f, 0.8f, 0.9f, 1.0f) : glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
        EXPECT_EQ(light.first, first) << light.kind;
        EXPECT_EQ(light.second, glm::vec4(0.4f, 0.5f, 0.6f, 1.0f)) << light.kind;
        expectNear(light.matrix[3], glm::vec3(1.0f, 2.0f, 3.0f), "position");
        expectNear(glm::vec4(viewAxis(light.matrix), 0.0f), glm::vec3(1.0f, 0.0f, 0.0f), "points along (1, 0, 0)");
    }
    EXPECT_EQ(visitor.lights[2].inner, 0.25);
    EXPECT_EQ(visitor.lights[2].outer, 0.5);
    EXPECT_EQ(visitor.lights[4].size, glm::vec2(2.0f, 3.0f));
    glm::mat4 unturned(1.0f);
    unturned[3] = glm::vec4(1.0f, 2.0f, 3.0f, 1.0f);
    expectNear(visitor.lights[5].matrix, unturned, "a zero direction: no rotation");
}

TEST_F(AssimpTest, CamerasLookAlongTheirDirectionWithTheSceneFrustum)
{
    HandScene hand;
    hand.addNode(*hand.scene->mRootNode, "eye");
    hand.addNode(*hand.scene->mRootNode, "flat");
    hand.addNode(*hand.scene->mRootNode, "wide");
    aiCamera* eye = hand.addCamera("eye");
    eye->mPosition = aiVector3D(5.0f, 0.0f, 0.0f);
    eye->mLookAt = aiVector3D(0.0f, 0.0f, -1.0f);
    eye->mClipPlaneNear = 0.5f;
    eye->mClipPlaneFar = 50.0f;
    eye->mHorizontalFOV = 1.2f;
    eye->mAspect = 2.0f;
    aiCamera* flat = hand.addCamera("flat");
    flat->mLookAt = aiVector3D(0.0f, 0.0f, 1.0f);
    flat->mHorizontalFOV = 0.9f;
    flat->mAspect = 0.0f;
    aiCamera* wide = hand.addCamera("wide");
    wide->mLookAt = aiVector3D(0.0f, 0.0f, 0.0f);
    wide->mHorizontalFOV = 4.0f;
    wide->mAspect = 0.5f;
    hand.addCamera("nowhere");

    BoundGraph bound(folder.getChildFile("cameras.ply"));
    RecordingVisitor visitor;
    bound.graph.replayScene(*hand.scene, visitor);
    ASSERT_EQ(visitor.cameras.size(), 3u) << "the camera of no node is not announced";
    EXPECT_EQ(visitor.nodes[1].cameras, 1);

    const RecordingVisitor::Camera& a = visitor.cameras[0];
    EXPECT_EQ(a.name, "eye");
    expectNear(glm::vec4(viewAxis(a.matrix), 0.0f), glm::vec3(0.0f, 0.0f, -1.0f), "the look-at is a direction");
    expectNear(a.matrix[3], glm::vec3(5.0f, 0.0f, 0.0f), "position");
    EXPECT_DOUBLE_EQ(a.near, 0.5);
    EXPECT_DOUBLE_EQ(a.far, 50.0);
    EXPECT_NEAR(a.horizontal, 1.2, 1e-6);
    EXPECT_NEAR(a.vertical, 0.6, 1e-6);

    const RecordingVisitor::Camera& b = visitor.cameras[1];
    expectNear(glm::vec4(viewAxis(b.matrix), 0.0f), glm::vec3(0.0f, 0.0f, 1.0f), "turned half about");
    EXPECT_NEAR(b.horizontal, 0.9, 1e-6);
    EXPECT_EQ(b.vertical, b.horizontal) << "no aspect ratio";

    const RecordingVisitor::Camera& c = visitor.cameras[2];
    expectNear(c.matrix, glm::mat4(1.0f), "no direction: no rotation");
    EXPECT_DOUBLE_EQ(c.horizontal, std::numbers::pi) << "clamped";
    EXPECT_DOUBLE_EQ(c.vertical, std::numbers::pi);
}

TEST_F(AssimpTest, ABlenderSceneAnnouncesTheLightsAndCamerasAssimpReads)
{
    const juce::File model = assimptest::publicModel("BLEND/TorusLightsCams_250_compressed.blend");
    if (!model.existsAsFile())
        GTEST_SKIP() << model.getFullPathName() << " is not installed";
    const juce::File native = copy(model, model.getFileName());
    Peer peer(native);
    ASSERT_NE(peer.scene, nullptr);
    BoundGraph bound(native);
    juce::String message;
    ASSERT_TRUE(bound.graph.load(message, nullptr)) << message;
    RecordingVisitor visitor;
    ASSERT_TRUE(visitor.visit(bound.graph, message)) << message;

    juce::StringArray expectedLights, expectedCameras, gotLights, gotCameras;
    for (unsigned int i = 0; i < peer.scene->mNumLights; ++i)
        if (peer.scene->mRootNode->FindNode(peer.scene->mLights[i]->mName) != nullptr)
            expectedLights.add(peer.scene->mLights[i]->mName.C_Str());
    for (unsigned int i = 0; i < peer.scene->mNumCameras; ++i)
        if (peer.scene->mRootNode->FindNode(peer.scene->mCameras[i]->mName) != nullptr)
            expectedCameras.add(peer.scene->mCameras[i]->mName.C_Str());
    for (const RecordingVisitor::Light& light : visitor.lights)
        gotLights.add(light.name);
    for (const RecordingVisitor::Camera& camera : visitor.cameras)
        gotCameras.add(camera.name);
    EXPECT_GT(expectedLights.size(), 0);
    EXPECT_GT(expectedCameras.size(), 0);
    expectedLights.sort(false);
    gotLights.sort(false);
    expectedCameras.sort(false);
    gotCameras.sort(false);
    EXPECT_EQ(gotLights, expectedLights);
    EXPECT_EQ(gotCameras, expectedCameras);
    int64_t numLights = 0, numCameras = 0;
    for (const RecordingVisitor::Node& node : visitor.nodes)
    {
        numLights += node.lights;
        numCameras += node.cameras;
    }
    EXPECT_EQ(numLights, expectedLights.size());
    EXPECT_EQ(numCameras, expectedCameras.size());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
