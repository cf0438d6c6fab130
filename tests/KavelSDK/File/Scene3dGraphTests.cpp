#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/state/Message.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/Enumeration.h>
#include <qix/values/StringObject.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// --- test classes ---------------------------------------------------------------------------------------------

// A placement of any matrix, skews included; copies carry the matrix.
class MatrixTestPlacement : public kavel::Placement3d
{
public:
    glm::mat4 matrix{1.0f};

    void setFromMatrix(const glm::mat4& m) override
    {
        matrix = m;
        invalidateMatrix();
    }
    void computeMatrix(glm::mat4& result, qix::Object*) const override { result = matrix; }
    void copyTo(qix::Object& target) const override
    {
        Placement3d::copyTo(target);
        if (auto* other = dynamic_cast<MatrixTestPlacement*>(&target))
            other->setFromMatrix(matrix);
    }

    QIX_CLASS(MatrixTestPlacement, Placement3d)
};

// What an import makes: groups holding their children, and mesh elements
// holding their placement and generator.
class ImportTestGroup : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> children;

    QIX_CLASS(ImportTestGroup, Element, .members = {{QIX_MEMBER(children)}})
};

class ImportTestMesh : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::Placement3d> placement;
    qix::OwnedPointer<kavel::NodeGenerator> generator;

    QIX_CLASS(ImportTestMesh, Element, .members = {{QIX_MEMBER(placement)}, {QIX_MEMBER(generator)}})
};

// The members an import fills in the referenced generator of a mesh.
class ImportTestReferencedGenerator : public kavel::NodeGenerator
{
public:
    qix::OwnedPointer<kavel::Scene3dFileFormatOptions> fileFormatOptions;
    qix::StringObject subGeometryToUse;
    qix::Boolean useLocalPlacement;
    kavel::FileReference file;

    kavel::Geometry* createGeometry(kavel::GraphicsRenderer&) override { return nullptr; }

    QIX_CLASS(ImportTestReferencedGenerator, NodeGenerator,
              .members = {{QIX_MEMBER(fileFormatOptions)},
                          {QIX_MEMBER(subGeometryToUse)},
                          {QIX_MEMBER(useLocalPlacement)},
                          {QIX_MEMBER(file)}})
};

class ImportTestFormatOptions : public kavel::Scene3dFileFormatOptions
{
public:
    qix::StringObject flavour;

    QIX_CLASS(ImportTestFormatOptions, Scene3dFileFormatOptions, .members = {{QIX_MEMBER(flavour)}})
};

class SceneGraphTestLibrary : public qix::Library
{
public:
    SceneGraphTestLibrary()
    {
        declare<MatrixTestPlacement>();
        declare<ImportTestGroup>();
        declare<ImportTestMesh>();
        declare<ImportTestReferencedGenerator>();
        declare<ImportTestFormatOptions>();
    }
    ~SceneGraphTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "SceneGraphTest"; }
};

// --- the scripted graph ---------------------------------------------------------------------------------------

struct ScriptMesh
{
    ScriptMesh(const char* meshName, const glm::mat4& m = glm::mat4(1.0f), uint64_t vertices = 8, uint64_t faces = 12)
        : name(meshName), matrix(m), numVertices(vertices), numFaces(faces)
    {
    }

    juce::String name;
    glm::mat4 matrix;
    uint64_t numVertices;
    uint64_t numFaces;
};

struct ScriptNode
{
    ScriptNode(const char* nodeName = "", const glm::mat4& m = glm::mat4(1.0f), std::vector<ScriptMesh> nodeMeshes = {},
               std::vector<ScriptNode> nodeChildren = {}, int cameras = 0, int lights = 0)
        : name(nodeName),
          matrix(m),
          meshes(std::move(nodeMeshes)),
          children(std::move(nodeChildren)),
          numCameras(cameras),
          numLights(lights)
    {
    }

    juce::String name;
    glm::mat4 matrix;
    std::vector<ScriptMesh> meshes;
    std::vector<ScriptNode> children;
    int numCameras;
    int numLights;
};

glm::mat4 translation(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

glm::mat4 skew()
{
    glm::mat4 m(1.0f);
    m[1][0] = 0.5f; // x grows with y
    return m;
}

// A graph that replays a described tree as the concrete graphs do: each
// node's meshes (a unit triangle fan of the described counts), then its
// lights and cameras, then its children. It records what was asked of it.
class ScriptedTestGraph : public kavel::Scene3dGraph
{
public:
    explicit ScriptedTestGraph(kavel::Scene3dFile* file = nullptr) : Scene3dGraph(file) {}
    ~ScriptedTestGraph() override { unloadBeforeDestruction(); }

    ScriptNode root;
    bool loadResult = true;
    juce::String loadMessage;
    bool acceptResult = true;
    juce::String acceptMessage;
    juce::StringArray* trace = nullptr;
    kavel::Scene3dFileFormatOptions* optionsSeenByLoad = nullptr;
    int numFilled = 0;
    int numMaterials = 0;
    // Fills each mesh instead of the unit fan when set.
    std::function<void(kavel::BufferArrayGeometry&)> meshFill;

    bool loadGraph(juce::String& message) override
    {
        note("loadGraph");
        optionsSeenByLoad = getFormatOptions();
        message = loadMessage;
        return loadResult;
    }
    void unloadGraph() override { note("unloadGraph"); }
    bool accept(kavel::Scene3dGraphVisitor& visitor, juce::String& message) override
    {
        note("accept");
        replay(visitor, root);
        if (acceptMessage.isNotEmpty())
            message = acceptMessage;
        return acceptResult;
    }

private:
    void note(const juce::String& line)
    {
        if (trace != nullptr)
            trace->add(line);
    }

    void replay(kavel::Scene3dGraphVisitor& visitor, const ScriptNode& node)
    {
        MatrixTestPlacement placement;
        placement.setFromMatrix(node.matrix);
        visitor.nodeEntered(node.name, placement, static_cast<int64_t>(node.children.size()),
                            static_cast<int64_t>(node.meshes.size()), node.numCameras, node.numLights);
        for (const ScriptMesh& mesh : node.meshes)
        {
            kavel::BufferArrayGeometry* geometry = nullptr;
            if (visitor.acceptMesh(mesh.name, mesh.numVertices, mesh.numFaces))
                geometry = visitor.getMeshGeometry();
            if (geometry != nullptr)
            {
                ++numFilled;
                if (meshFill)
                    meshFill(*geometry);
                else
                    fill(*geometry, mesh.numVertices);
            }
            MatrixTestPlacement meshPlacement;
            meshPlacement.setFromMatrix(mesh.matrix);
            visitor.visitMesh(mesh.name, meshPlacement, geometry);
            if (visitor.acceptMaterial({}))
            {
                ++numMaterials;
                visitor.visitMaterial("material", nullptr, nullptr);
            }
        }
        for (int i = 0; i < node.numLights; ++i)
            visitor.visitPointLight("light", placement, glm::vec4(1.0f), glm::vec4(1.0f));
        kavel::FieldOfViewPerspectiveFrustum frustum;
        for (int i = 0; i < node.numCameras; ++i)
            visitor.visitCamera("camera", placement, frustum);
        for (const ScriptNode& child : node.children)
            replay(visitor, child);
        visitor.nodeLeft();
    }

    // Vertices on the unit square of z = 0: (0,0), (1,0), (1,1), (0,1), ...
    static void fill(kavel::BufferArrayGeometry& geometry, uint64_t numVertices)
    {
        const glm::vec3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        geometry.reserveVertices(numVertices, true, true, true);
        for (uint64_t i = 0; i < numVertices; ++i)
            geometry.addVertex(corners[i % 4], glm::vec3(0, 0, 1), glm::vec2(0.0f));
        geometry.addPrimitive("Triangles", graphics::PrimitiveType::triangles, 3);
        for (uint32_t i : {0u, 1u, 2u})
            geometry.addIndex(i);
        geometry.endPrimitive();
    }
};

// A visitor that writes each hook into a trace with the depth, the current
// path and the skipped levels at that moment.
class TracingVisitor : public kavel::Scene3dGraphVisitor
{
public:
    explicit TracingVisitor(bool collapse) : Scene3dGraphVisitor(collapse) {}

    juce::StringArray lines;
    bool beginResult = true;
    bool acceptsMeshes = false;
    juce::String ownText;

    juce::String where() const
    {
        return " d" + juce::String(getDepth()) + " s" + juce::String(getNumSkippedLevels()) + " '" + getCurrentPath()
               + "'";
    }
    bool begin(kavel::Scene3dGraph& graph, juce::String& message) override
    {
        Scene3dGraphVisitor::begin(graph, message);
        lines.add("begin" + where());
        ownMessage = ownText;
        return beginResult;
    }
    bool end(kavel::Scene3dGraph& graph, juce::String& message) override
    {
        lines.add("end" + where());
        return Scene3dGraphVisitor::end(graph, message);
    }
    void beginRootNode(const juce::String& name, const kavel::Placement3d& p, int64_t c, int64_t m, int64_t k,
                       int64_t l) override
    {
        lines.add("root " + name + where());
        Scene3dGraphVisitor::beginRootNode(name, p, c, m, k, l);
    }
    void beginNode(const juce::String& name, const kavel::Placement3d&, int64_t, int64_t, int64_t, int64_t) override
    {
        lines.add("node " + name + where());
    }
    void endNode() override { lines.add("endNode" + where()); }
    void endRootNode() override
    {
        lines.add("endRoot" + where());
        Scene3dGraphVisitor::endRootNode();
    }
    void enterPath(const juce::String& path) override { lines.add("enter " + path); }
    void leavePath(const juce::String& path, int64_t numMeshes) override
    {
        lines.add("leave " + path + " " + juce::String(numMeshes));
    }
    bool acceptMesh(const juce::String&, uint64_t, uint64_t) override { return acceptsMeshes; }
};

// Records what the import makes; groups and meshes go into the children of
// their parent, the top one into a holder of the test's.
class RecordingImporter : public kavel::BaseImportScene3dGraphVisitor
{
public:
    RecordingImporter(kavel::Scene3dGraphImportOptions& options, kavel::Scene3dFileFormatOptions* formatOptions)
        : BaseImportScene3dGraphVisitor(options, formatOptions), top(new ImportTestGroup())
    {
        classes.matrixPlacement = "MatrixTestPlacement";
        classes.referencedGenerator = "ImportTestReferencedGenerator";
        top->label.setValue("top", false);
    }

    juce::StringArray groups;
    std::map<juce::String, ImportTestMesh*> meshes;
    int numMaterials = 0;
    qix::Ref<ImportTestGroup> top;

    kavel::Element* createGroup(const juce::String& name, const kavel::Placement3d&, kavel::Element* parent) override
    {
        auto* holder = dynamic_cast<ImportTestGroup*>(parent != nullptr ? parent : top.get());
        if (holder == nullptr)
            return nullptr;
        auto* group = new ImportTestGroup();
        group->label.setValue(name, false);
        holder->children.append(group, true);
        groups.add(name + " in " + holder->label.getValue());
        return group;
    }
    kavel::Element* createMeshElement(const juce::String& name, std::unique_ptr<kavel::Placement3d> placement,
                                      std::unique_ptr<kavel::NodeGenerator> generator, kavel::Element* parent) override
    {
        auto* holder = dynamic_cast<ImportTestGroup*>(parent != nullptr ? parent : top.get());
        if (holder == nullptr)
            return nullptr;
        auto* mesh = new ImportTestMesh();
        mesh->label.setValue(name, false);
        mesh->placement.set(placement.release(), true);
        mesh->generator.set(generator.release(), true);
        holder->children.append(mesh, true);
        meshes[name + " in " + holder->label.getValue()] = mesh;
        return mesh;
    }
    void visitMaterial(const juce::String&, kavel::Element*, kavel::Element*) override { ++numMaterials; }
};

class SceneGraphs : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new SceneGraphTestLibrary(); }
};

bool setByName(qix::Enumeration& value, const juce::String& name)
{
    const qix::EnumerationClass* c = value.getEnumerationClass();
    const int index = c != nullptr ? c->findElementIndex(name) : -1;
    if (index < 0)
        return false;
    value.setValue(c->getElementValue(index));
    return true;
}

glm::vec3 positionOf(const kavel::BufferArrayGeometry& geometry, uint32_t i)
{
    return (*geometry.getPositions())[i];
}

// The scene the import cases walk: a root "Scene" holding "Car" (a mesh
// "Body" and a child "Wheel" with one mesh "Rim"), "Lamp" (a mesh and a
// light) and "Box" (one mesh under a skewed placement).
ScriptNode importScene()
{
    ScriptNode wheel{"Wheel", translation(0, 0, 3), {{"Rim", translation(0, 0, 4)}}, {}};
    ScriptNode car{"Car", translation(1, 0, 0), {{"Body", translation(0, 2, 0)}}, {wheel}};
    ScriptNode lamp{"Lamp", translation(0, 5, 0), {{"Bulb"}}, {}, 0, 1};
    ScriptNode box{"Box", skew(), {{"Cube", translation(0, 1, 0)}}, {}};
    return {"Scene", translation(9, 9, 9), {}, {car, lamp, box}};
}

// --- the visitor protocol -------------------------------------------------------------------------------------

TEST_F(SceneGraphs, TheWalkTracksDepthPathsAndSkippedLevels)
{
    struct Case
    {
        const char* what;
        bool collapse;
        ScriptNode root;
        std::vector<juce::String> expected;
    };
    const ScriptNode oneMeshNode{"Root", glm::mat4(1.0f), {}, {{"Node", glm::mat4(1.0f), {{"Mesh"}}, {}}}};
    const ScriptNode nested{
        "Root",
        glm::mat4(1.0f),
        {{"Top"}},
        {{"A", glm::mat4(1.0f), {{"a1"}, {"a2"}}, {{"B", glm::mat4(1.0f), {{"b1"}}, {}}, {"C", glm::mat4(1.0f)}}}}};
    const Case cases[] = {
        {"collapse on: the leaf adds no level, its mesh is named alone",
         true,
         oneMeshNode,
         {"begin d-1 s0 ''", "root Root d0 s0 ''", "node Root d0 s0 ''", "node Node d1 s1 ''", "enter Mesh",
          "leave Mesh 1", "endNode d1 s1 ''", "endRoot d0 s0 ''", "endNode d0 s0 ''", "end d-1 s0 ''"}},
        {"collapse off: every node but the root adds a level",
         false,
         oneMeshNode,
         {"begin d-1 s0 ''", "root Root d0 s0 ''", "node Root d0 s0 ''", "enter Node", "node Node d1 s0 'Node'",
          "enter Node/Mesh", "leave Node/Mesh 1", "endNode d1 s0 'Node'", "leave Node 1", "endRoot d0 s0 ''",
          "endNode d0 s0 ''", "end d-1 s0 ''"}},
        {"mesh counts: a level counts every mesh entered below it",
         true,
         nested,
         {"begin d-1 s0 ''",  "root Root d0 s0 ''", "node Root d0 s0 ''", "enter Top",    "leave Top 1",
          "enter A",          "node A d1 s0 'A'",   "enter A/a1",         "leave A/a1 1", "enter A/a2",
          "leave A/a2 1",     "node B d2 s1 'A'",   "enter A/b1",         "leave A/b1 1", "endNode d2 s1 'A'",
          "node C d2 s1 'A'", "endNode d2 s1 'A'",  "endNode d1 s0 'A'",  "leave A 3",    "endRoot d0 s0 ''",
          "endNode d0 s0 ''", "end d-1 s0 ''"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedTestGraph graph;
        graph.root = c.root;
        TracingVisitor visitor(c.collapse);
        EXPECT_EQ(visitor.getDepth(), -1);
        juce::String message;
        ASSERT_TRUE(visitor.visit(graph, message)) << message;
        EXPECT_EQ(visitor.lines, juce::StringArray(c.expected.data(), static_cast<int>(c.expected.size())))
            << visitor.lines.joinIntoString("\n");
        EXPECT_EQ(visitor.getDepth(), -1);
        EXPECT_EQ(visitor.getNumPathLevels(), 0u);
    }
}

TEST_F(SceneGraphs, AWalkStopsAtTheFirstFailingStep)
{
    struct Case
    {
        const char* what;
        bool beginResult;
        bool acceptResult;
        const char* graphMessage;
        const char* visitorMessage;
        bool result;
        const char* message;
        const char* lastLine;
    };
    const Case cases[] = {
        {"begin fails: the graph is not walked", false, true, "", "", false, "", "begin d-1 s0 ''"},
        {"the graph fails: end is not called", true, false, "cannot", "", false, "cannot", "endNode d0 s0 ''"},
        {"the graph wrote a message and answered true: end fails", true, true, "warned", "", false, "warned",
         "end d-1 s0 ''"},
        {"the visitor's own message is handed on", true, true, "", "mine", true, "mine", "end d-1 s0 ''"},
        {"all well", true, true, "", "", true, "", "end d-1 s0 ''"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedTestGraph graph;
        graph.root = {"Root"};
        graph.acceptResult = c.acceptResult;
        graph.acceptMessage = c.graphMessage;
        TracingVisitor visitor(true);
        visitor.beginResult = c.beginResult;
        visitor.ownText = c.visitorMessage;
        juce::String message;
        EXPECT_EQ(visitor.visit(graph, message), c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(visitor.lines[visitor.lines.size() - 1], c.lastLine);
    }
}

// --- the extractors -------------------------------------------------------------------------------------------

TEST_F(SceneGraphs, TheGeometryExtractorPlacesMeshesThroughTheirNodes)
{
    ScriptedTestGraph graph;
    graph.root = {"Root",
                  translation(1, 0, 0),
                  {},
                  {{"Node", translation(1, 0, 0), {{"Mesh", glm::mat4(1.0f), 4, 2}}, {}},
                   {"Other", glm::mat4(1.0f), {{"Lifted", translation(0, 0, 5), 4, 2}}, {}}}};
    kavel::BufferArrayGeometry target;
    kavel::GeometryExtractorScene3dGraphVisitor extractor(&target);
    juce::String message;
    ASSERT_TRUE(extractor.visit(graph, message)) << message;
    ASSERT_EQ(target.getNumVertices(), 8u);
    const glm::vec3 expected[] = {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0},
                                  {1, 0, 5}, {2, 0, 5}, {2, 1, 5}, {1, 1, 5}};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(positionOf(target, i), expected[i]) << i;
    EXPECT_EQ(target.getPrimitives().size(), 2);

    // A second walk starts from an empty stack: the same geometry again.
    ASSERT_TRUE(extractor.visit(graph, message));
    EXPECT_EQ(target.getNumVertices(), 16u);
    EXPECT_EQ(positionOf(target, 8), expected[0]);

    // Without its target the walk still succeeds and merges nothing.
    kavel::GeometryExtractorScene3dGraphVisitor orphan(nullptr);
    EXPECT_TRUE(orphan.visit(graph, message));
}

// Everything a geometry holds, in the order it holds it.
struct GeometryDump
{
    std::vector<juce::String> bufferNames;
    std::vector<std::vector<float>> attributes;
    std::vector<std::pair<juce::String, int64_t>> primitives;
    std::vector<std::vector<uint32_t>> indices;
    std::vector<uint32_t> table;
    uint64_t numPositions = 0;
    uint32_t numVertices = 0;

    explicit GeometryDump(kavel::BufferArrayGeometry& g) : numVertices(g.getNumVertices())
    {
        qix::BufferArray& array = g.getBufferArray();
        for (int i = 0; i < array.size(); ++i)
            bufferNames.push_back(array[i] != nullptr ? array[i]->layout.getName() : juce::String("?"));
        const auto add = [this](auto* buffer) {
            std::vector<float> values;
            if (buffer != nullptr)
            {
                const auto* data = reinterpret_cast<const float*>(buffer->getData());
                values.assign(data, data + buffer->getDataSize() / sizeof(float));
            }
            attributes.push_back(std::move(values));
        };
        add(g.getPositions());
        add(g.getNormals());
        add(g.getTexCoords());
        add(g.getTangents());
        add(g.getBitangents());
        add(g.getColors());
        for (int p = 0; p < g.getPrimitives().size(); ++p)
        {
            const kavel::GeometryPrimitive* primitive = g.getPrimitives()[p];
            primitives.emplace_back(primitive->getName(), primitive->type.getValue());
            const uint32_t* data = primitive->indexBuffer.getData();
            indices.emplace_back(data, data + primitive->indexBuffer.getNumElements());
        }
        if (const qix::UInt32Buffer* t = g.getVertexToPositionIndices(numPositions))
            table.assign(t->getData(), t->getData() + t->getNumElements());
    }

    bool operator==(const GeometryDump&) const = default;
};

TEST_F(SceneGraphs, AMeshReadIntoAnEmptyTargetComesOutAsAppendingItWould)
{
    // Mixed add operations (some attributes short of the vertex count), an
    // index past the vertices, a restart and a vertex-to-position table,
    // under a turned and moved node.
    const auto fillMesh = [](kavel::BufferArrayGeometry& g) {
        g.reserveVertices(3, true, true, true);
        g.addVertex({0, 0, 0}, {0, 0, 1}, {0.25f, 0.5f});
        g.addVertex({1, 0, -0.0f}, {1, 0, 0}, {1, 0});
        g.addVertexWithColor({1, 1, 2}, {0, 1, 0}, {1, 1}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f, 1});
        g.addPrimitive("Triangles", graphics::PrimitiveType::triangles, 6);
        for (const uint32_t i : {0u, 1u, 2u, 2u, 1u, 99u})
            g.addIndex(i);
        g.endPrimitive();
        g.addPrimitive("Points", graphics::PrimitiveType::points, 0);
        for (const uint32_t i : {2u, kavel::GeometryPrimitive::restartIndex, 0u})
            g.addIndex(i);
        g.endPrimitive();
        g.setVertexToPositionIndices({0, 1, 0}, 2);
    };
    // Attributes made in another order than appending makes them.
    const auto fillOutOfOrder = [](kavel::BufferArrayGeometry& g) {
        g.reserveVertexAttributes(2, false, true, false, false, false, true);
        g.addVertex({0, 1, 0}, {0, 0, 1}, {0, 0});
        g.addVertex({1, 1, 0}, {0, 0, 1}, {1, 0});
        g.addPrimitive("Lines", graphics::PrimitiveType::lines, 2);
        for (const uint32_t i : {0u, 1u})
            g.addIndex(i);
        g.endPrimitive();
    };
    const glm::mat4 node = glm::rotate(translation(1, 2, 3), 1.0f, glm::vec3(0, 0, 1));
    const glm::mat4 mesh = translation(0, 0, 5);
    struct Case
    {
        const char* what;
        std::function<void(kavel::BufferArrayGeometry&)> fill;
        int numMeshes;
    };
    const Case cases[] = {{"one mesh", fillMesh, 1},
                          {"a second mesh after it", fillMesh, 2},
                          {"attributes made out of order", fillOutOfOrder, 1}};
    for (const Case& c : cases)
    {
        kavel::BufferArrayGeometry read;
        c.fill(read);
        kavel::BufferArrayGeometry expected;
        for (int i = 0; i < c.numMeshes; ++i)
            expected.appendGeometry(read, node * mesh);

        ScriptedTestGraph graph;
        graph.meshFill = c.fill;
        graph.root = {
            "Root", node, std::vector<ScriptMesh>(static_cast<size_t>(c.numMeshes), {"Mesh", mesh, 3, 1}), {}};
        kavel::BufferArrayGeometry target;
        kavel::GeometryExtractorScene3dGraphVisitor extractor(&target);
        juce::String message;
        ASSERT_TRUE(extractor.visit(graph, message)) << message;
        const GeometryDump got(target);
        EXPECT_TRUE(got == GeometryDump(expected)) << c.what;
        for (const std::vector<uint32_t>& indices : got.indices)
            for (const uint32_t index : indices)
                EXPECT_TRUE(index < got.numVertices || index == kavel::GeometryPrimitive::restartIndex) << c.what;
    }
}

// The batches of edits a space sends.
struct BatchRecorder : qix::MessageProcessor
{
    void processMessages(const qix::MessageBatch& batch, qix::Object*) override { batches.push_back(batch); }
    std::vector<qix::MessageBatch> batches;
};

TEST_F(SceneGraphs, TheMetaDataExtractorCountsIntoTheFile)
{
    ScriptedTestGraph graph;
    graph.root = {"Root", glm::mat4(1.0f), {{"m1"}}, {{"A", glm::mat4(1.0f), {{"m2"}, {"m3"}}, {}, 1, 2}}, 0, 1};
    // The file in a space of its own that sends its edits: the five counts
    // go as one volatile batch, which records no undo step.
    qix::ObjectSpace space("scenes");
    auto* owned = new kavel::Scene3dFile();
    space.setRootObject(owned, true);
    BatchRecorder sent;
    space.enableTransactions(&sent);
    kavel::Scene3dFile& file = *owned;
    file.vertices.setValue(999, false);
    kavel::MetaDataExtractorScene3dGraphVisitor extractor(&file);
    juce::String message;
    ASSERT_TRUE(extractor.visit(graph, message)) << message;
    EXPECT_EQ(sent.batches.size(), 1u) << "one transaction";
    EXPECT_FALSE(space.isInsideVolatileTransaction());
    EXPECT_EQ(space.getHistory(&file), nullptr);
    EXPECT_EQ(graph.numFilled, 0) << "no geometry is read";
    EXPECT_EQ(file.meshes.getValue(), 3);
    EXPECT_EQ(file.vertices.getValue(), 24);
    EXPECT_EQ(file.triangles.getValue(), 36);
    EXPECT_EQ(file.lights.getValue(), 3);
    EXPECT_EQ(file.cameras.getValue(), 1);

    kavel::MetaDataExtractorScene3dGraphVisitor withoutTarget(nullptr);
    message.clear();
    EXPECT_FALSE(withoutTarget.visit(graph, message));
    EXPECT_EQ(message, "invalid target");
}

TEST_F(SceneGraphs, ThePathsExtractorListsNodesBeforeTheirDescendants)
{
    struct Case
    {
        const char* what;
        ScriptNode root;
        std::vector<juce::String> expected;
    };
    const ScriptNode wheel{"Wheel", glm::mat4(1.0f), {{"Rim"}, {"Tyre"}}, {}};
    const Case cases[] = {
        {"a car",
         {"car.obj", glm::mat4(1.0f), {}, {{"Car", glm::mat4(1.0f), {{"Body"}}, {wheel}}}},
         {"<ALL>", "Car", "Car/Body", "Car/Wheel", "Car/Wheel/Rim", "Car/Wheel/Tyre"}},
        {"a sibling whose name begins with a node's name stays in front of it",
         {"cars.obj",
          glm::mat4(1.0f),
          {},
          {{"Car2", glm::mat4(1.0f), {{"a"}, {"b"}}, {}}, {"Car", glm::mat4(1.0f), {{"c"}, {"d"}}, {}}}},
         {"<ALL>", "Car2", "Car2/a", "Car2/b", "Car", "Car/c", "Car/d"}},
        {"leaves with one mesh add no level; empty nodes are not listed",
         {"flat.obj",
          glm::mat4(1.0f),
          {{"RootMesh"}},
          {{"Leaf", glm::mat4(1.0f), {{"Only"}}, {}}, {"Empty", glm::mat4(1.0f), {}, {{"Void"}}}}},
         {"<ALL>", "RootMesh", "Only"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedTestGraph graph;
        graph.root = c.root;
        kavel::SubGeometryPathsExtractorScene3dGraphVisitor extractor;
        juce::String message;
        ASSERT_TRUE(extractor.visit(graph, message)) << message;
        EXPECT_EQ(extractor.getPaths(), juce::StringArray(c.expected.data(), static_cast<int>(c.expected.size())))
            << extractor.getPaths().joinIntoString(", ");
        // A second walk starts over.
        ASSERT_TRUE(extractor.visit(graph, message));
        EXPECT_EQ(extractor.getPaths().size(), static_cast<int>(c.expected.size()));
    }
}

// --- the import visitor ---------------------------------------------------------------------------------------

TEST_F(SceneGraphs, TheHierarchyDecidesWhichNodesBecomeGroupsAndWhereMeshesGo)
{
    struct Case
    {
        const char* hierarchy;
        std::vector<juce::String> groups;
        // Mesh "in" parent -> its combined matrix.
        std::vector<std::pair<juce::String, glm::mat4>> meshes;
        // Meshes whose placement is the skew's class.
        std::vector<juce::String> skewed;
    };
    const ScriptNode scene = importScene();
    const glm::mat4 car = translation(1, 0, 0), wheel = translation(0, 0, 3), lamp = translation(0, 5, 0);
    const glm::mat4 body = translation(0, 2, 0), rim = translation(0, 0, 4), cube = translation(0, 1, 0);
    const Case cases[] = {
        {"optimized",
         {"Scene in top", "Car in Scene", "Lamp in Scene"},
         {{"Body in Car", body},
          {"Rim in Car", wheel * rim},
          {"Bulb in Lamp", glm::mat4(1.0f)},
          {"Cube in Scene", skew() * cube}},
         {"Cube in Scene"}},
        {"groupOfGroups",
         {"Scene in top", "Car in Scene", "Lamp in Scene", "Box in Scene"},
         {{"Body in Car", body}, {"Rim in Car", wheel * rim}, {"Bulb in Lamp", glm::mat4(1.0f)}, {"Cube in Box", cube}},
         {}},
        {"flattened",
         {"Scene in top"},
         {{"Body in Scene", car * body},
          {"Rim in Scene", car * wheel * rim},
          {"Bulb in Scene", lamp},
          {"Cube in Scene", skew() * cube}},
         {"Cube in Scene"}},
        {"raw",
         {"Scene in top", "Car in Scene", "Wheel in Car", "Lamp in Scene", "Box in Scene"},
         {{"Body in Car", body}, {"Rim in Wheel", rim}, {"Bulb in Lamp", glm::mat4(1.0f)}, {"Cube in Box", cube}},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hierarchy);
        ScriptedTestGraph graph;
        graph.root = scene;
        kavel::Scene3dGraphImportOptions options;
        ASSERT_TRUE(setByName(options.hierarchy, c.hierarchy));
        options.useReferences.setValue(false, false);
        RecordingImporter importer(options, nullptr);
        juce::String message;
        ASSERT_TRUE(importer.visit(graph, message)) << message;
        EXPECT_EQ(importer.groups, juce::StringArray(c.groups.data(), static_cast<int>(c.groups.size())))
            << importer.groups.joinIntoString(", ");
        ASSERT_EQ(importer.meshes.size(), c.meshes.size());
        for (const auto& [where, matrix] : c.meshes)
        {
            SCOPED_TRACE(where);
            ASSERT_EQ(importer.meshes.count(where), 1u);
            const ImportTestMesh& mesh = *importer.meshes.at(where);
            const kavel::Placement3d* placement = mesh.placement.get();
            ASSERT_NE(placement, nullptr);
            const bool isSkewed = std::find(c.skewed.begin(), c.skewed.end(), where) != c.skewed.end();
            const bool folded = juce::String(c.hierarchy) != "raw"
                                && !(matrix == glm::mat4(1.0f) && !isSkewed && where.startsWith("Bulb"));
            if (isSkewed)
                EXPECT_EQ(placement->getClassName(), "MatrixTestPlacement");
            else if (folded && juce::String(c.hierarchy) == "flattened")
                EXPECT_EQ(placement->getClassName(), "PositionOrientationSize3dPlacement");
            const glm::mat4 got = placement->getMatrix();
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(got[col][row], matrix[col][row], 1e-5f) << col << "," << row;
            // Copied geometry: each mesh owns the eight vertices it was given.
            auto* owned = dynamic_cast<kavel::OwnedNodeGenerator*>(mesh.generator.get());
            ASSERT_NE(owned, nullptr);
            EXPECT_EQ(owned->geometry.getNumVertices(), 8u);
        }
        // Raw meshes keep copies of their own placements, of their own class.
        if (juce::String(c.hierarchy) == "raw")
            for (const auto& entry : importer.meshes)
                EXPECT_EQ(entry.second->placement->getClassName(), "MatrixTestPlacement");
        EXPECT_EQ(graph.numFilled, 4);
        // The result is the root group, until the next walk begins.
        ASSERT_NE(importer.getResult(), nullptr);
        EXPECT_EQ(importer.getResult()->label.getValue(), "Scene");
    }
}

TEST_F(SceneGraphs, ReferencedMeshesReadNoGeometryAndNameTheirPartOfTheFile)
{
    kavel::Scene3dFile file;
    file.nativeFile.setValue(juce::File("/media/scenes/garage.obj"), false);
    ScriptedTestGraph graph(&file);
    graph.root = importScene();
    kavel::Scene3dGraphImportOptions options;
    ASSERT_TRUE(options.useReferences.getValue()) << "the default";
    ImportTestFormatOptions formatOptions;
    formatOptions.flavour.setValue("spicy", false);
    RecordingImporter importer(options, &formatOptions);
    juce::String message;
    ASSERT_TRUE(importer.visit(graph, message)) << message;
    EXPECT_EQ(graph.numFilled, 0) << "no geometry is read";
    const std::pair<const char*, const char*> paths[] = {
        {"Body in Car", "Car/Body"}, {"Rim in Car", "Car/Rim"}, {"Bulb in Lamp", "Bulb"}, {"Cube in Scene", "Cube"}};
    ASSERT_EQ(importer.meshes.size(), 4u);
    for (const auto& [where, path] : paths)
    {
        SCOPED_TRACE(where);
        ASSERT_EQ(importer.meshes.count(where), 1u);
        auto* generator = dynamic_cast<ImportTestReferencedGenerator*>(importer.meshes.at(where)->generator.get());
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->subGeometryToUse.getValue(), path);
        EXPECT_TRUE(generator->useLocalPlacement.getValue());
        EXPECT_EQ(generator->file.path.getValue(), "/media/scenes/garage.obj");
        auto* copied = dynamic_cast<ImportTestFormatOptions*>(generator->fileFormatOptions.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, &formatOptions) << "a copy";
        EXPECT_EQ(copied->flavour.getValue(), "spicy");
    }

    // Without the generator's class, meshes get no element.
    RecordingImporter missing(options, nullptr);
    missing.classes.referencedGenerator = "NoSuchSceneGenerator";
    ASSERT_TRUE(missing.visit(graph, message));
    EXPECT_TRUE(missing.meshes.empty());
    EXPECT_EQ(missing.groups.size(), 3);
}

TEST_F(SceneGraphs, MaterialsAreAskedForOnlyForMeshesThatGotAnElement)
{
    for (const bool discard : {false, true})
    {
        SCOPED_TRACE(discard ? "discarded" : "kept");
        ScriptedTestGraph graph;
        graph.root = importScene();
        kavel::Scene3dGraphImportOptions options;
        options.useReferences.setValue(false, false);
        options.discardMaterials.setValue(discard, false);
        RecordingImporter importer(options, nullptr);
        juce::String message;
        ASSERT_TRUE(importer.visit(graph, message));
        EXPECT_EQ(importer.numMaterials, discard ? 0 : 4);
        EXPECT_EQ(graph.numMaterials, discard ? 0 : 4);
    }
}

TEST_F(SceneGraphs, TheImportResultStaysUntilTheNextBegin)
{
    ScriptedTestGraph graph;
    graph.root = importScene();
    kavel::Scene3dGraphImportOptions options;
    RecordingImporter importer(options, nullptr);
    juce::String message;
    ASSERT_TRUE(importer.visit(graph, message));
    const qix::Ref<kavel::Element> first(importer.getResult());
    ASSERT_NE(first.get(), nullptr);
    importer.top->children.clear(true);
    EXPECT_EQ(importer.getResult(), first.get()) << "held by the visitor after its tree let it go";
    ASSERT_TRUE(importer.begin(graph, message));
    EXPECT_EQ(importer.getResult(), nullptr);
    ASSERT_TRUE(importer.visit(graph, message));
    EXPECT_NE(importer.getResult(), nullptr);
    EXPECT_NE(importer.getResult(), first.get());
}

// --- graphs, options and registry -----------------------------------------------------------------------------

TEST_F(SceneGraphs, LoadingBindsTheOptionsAndAFailureLeavesTheGraphUnloaded)
{
    juce::StringArray trace;
    ImportTestFormatOptions options;
    {
        ScriptedTestGraph graph;
        graph.trace = &trace;
        juce::String message;
        ASSERT_TRUE(graph.load(message, &options));
        EXPECT_TRUE(graph.isLoaded());
        EXPECT_EQ(graph.optionsSeenByLoad, &options) << "bound before the read";
        EXPECT_EQ(graph.getFormatOptions(), &options);
        graph.unload();
        EXPECT_FALSE(graph.isLoaded());
        EXPECT_EQ(graph.getFormatOptions(), nullptr);

        graph.loadResult = false;
        graph.loadMessage = "broken";
        EXPECT_FALSE(graph.load(message, &options));
        EXPECT_EQ(message, "broken");
        EXPECT_FALSE(graph.isLoaded());
        EXPECT_EQ(graph.getFormatOptions(), nullptr);
    }
    EXPECT_EQ(trace, juce::StringArray({"loadGraph", "unloadGraph", "loadGraph"})) << "an unloaded graph goes quietly";

    trace.clear();
    {
        ScriptedTestGraph graph;
        graph.trace = &trace;
        juce::String message;
        ASSERT_TRUE(graph.load(message, nullptr));
    }
    EXPECT_EQ(trace, juce::StringArray({"loadGraph", "unloadGraph"})) << "a loaded graph unloads as it goes";

    // The graph's file: its native file, or none.
    kavel::Scene3dFile file;
    file.nativeFile.setValue(juce::File("/somewhere/scene.obj"), false);
    EXPECT_EQ(ScriptedTestGraph(&file).getNativeFile(), juce::File("/somewhere/scene.obj"));
    EXPECT_EQ(ScriptedTestGraph().getNativeFile(), juce::File());
    // Without a format of scene graphs registered, a scene file has none.
    EXPECT_EQ(kavel::findScene3dFileFormat(file), nullptr);
}

TEST_F(SceneGraphs, TheHierarchyAndTheImportOptionsHaveTheirValuesAndDefaults)
{
    const std::pair<const char*, int> values[] = {{"optimized", 0}, {"groupOfGroups", 1}, {"flattened", 2}, {"raw", 3}};
    kavel::Scene3dGraphHierarchy hierarchy;
    EXPECT_EQ(hierarchy.getValue(), 0);
    for (const auto& [name, value] : values)
    {
        ASSERT_TRUE(setByName(hierarchy, name)) << name;
        EXPECT_EQ(hierarchy.getValue(), value) << name;
    }

    const qix::Ref<qix::Object> made(qix::findClass("Scene3dGraphImportOptions")->createObject());
    auto* options = dynamic_cast<kavel::Scene3dGraphImportOptions*>(made.get());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->hierarchy.getValue(), kavel::Scene3dGraphHierarchy::optimized);
    EXPECT_TRUE(options->useReferences.getValue());
    EXPECT_FALSE(options->discardMaterials.getValue());
    EXPECT_TRUE(options->showDialog.getValue());
    const qix::Class* c = options->getClass();
    ASSERT_EQ(c->getNumVariables(), 4);
    const char* names[] = {"hierarchy", "useReferences", "discardMaterials", "showDialog"};
    const char* declaredDefaults[] = {nullptr, "True", nullptr, "True"};
    for (int i = 0; i < 4; ++i)
    {
        const auto* declaration = c->getVariableDeclaration(i);
        EXPECT_EQ(declaration->name, names[i]);
        const qix::State* declared = declaration->attributes.getState("default");
        if (declaredDefaults[i] == nullptr)
            EXPECT_EQ(declared, nullptr) << names[i];
        else
            EXPECT_NE(declared, nullptr) << names[i];
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
