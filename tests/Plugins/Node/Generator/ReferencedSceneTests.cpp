// The scene-file generator over OBJ files and scripted scenes: the choices a
// new content gives, what each choice extracts and where, the limits, the
// validity, the animation, the local placement and the converter. The
// generator's file and content are set by the test, as its file loading
// would set them.

#include "Plugins/Node/Generator/SceneGeneratorTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Assimp/AssimpFileFormat.h>
#include <Plugins/Node/FileFormat/ObjFileFormat.h>
#include <Plugins/Node/Generator/ReferencedScene3dGraphNodeGenerator.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/VariableDependencies.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ReferencedScene3dGraphNodeGenerator;
using scenetest::ObjShape;

// Answers a geometry of its own in place of the extracted one.
class SwappingTestAnimation : public kavel::NodeGeneratorAnimation
{
public:
    kavel::BufferArrayGeometry replacement;
    int numCalls = 0;

    kavel::Geometry* animateGeometry(kavel::BufferArrayGeometry& /*geometry*/) override
    {
        ++numCalls;
        return &replacement;
    }

    QIX_CLASS(SwappingTestAnimation, NodeGeneratorAnimation)
};

class SceneGeneratorTestLibrary : public qix::Library
{
public:
    SceneGeneratorTestLibrary()
    {
        declare<scenetest::MatrixScenePlacement>();
        declare<SwappingTestAnimation>();
    }
    ~SceneGeneratorTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "SceneGeneratorTest"; }
};

class SceneGenerator : public nodeplugintest::NodePluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new SceneGeneratorTestLibrary(); }

    void SetUp() override
    {
        NodePluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-scene-generator-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        generator = new ReferencedScene3dGraphNodeGenerator();
    }

    void TearDown() override
    {
        generator->file.file.set(nullptr, false);
        generator->loadedContent.set(nullptr, false);
        generator = nullptr;
        sceneFile = nullptr;
        folder.deleteRecursively();
        NodePluginTest::TearDown();
    }

    // The scene file over the native file, referenced by the generator.
    void reference(const juce::File& native)
    {
        sceneFile = new kavel::Scene3dFile();
        sceneFile->nativeFile.setValue(native, false);
        generator->file.path.setValue(native.getFileName(), false);
        generator->file.file.set(sceneFile.get(), true);
    }

    // Writes the OBJ file, references it and hands its graph over as new content.
    void showObj(const std::vector<ObjShape>& shapes, const char* name = "scene.obj")
    {
        const juce::File native = folder.getChildFile(name);
        ASSERT_TRUE(native.replaceWithText(scenetest::objText(shapes)));
        reference(native);
        generator->loadedContent.set(new kavel::ObjScene3dGraph(sceneFile.get()), true);
    }

    scenetest::ScriptedSceneTestGraph* showScript(const scenetest::SceneNode& root)
    {
        reference(folder.getChildFile("scripted.test"));
        auto* graph = new scenetest::ScriptedSceneTestGraph(sceneFile.get());
        graph->root = root;
        generator->loadedContent.set(graph, true);
        return graph;
    }

    uint32_t extractedVertices() { return generator->getExtractedGeometry().getNumVertices(); }

    glm::vec3 firstPosition()
    {
        const auto* positions = generator->getExtractedGeometry().getPositions();
        return positions != nullptr && positions->getNumElements() > 0 ? positions->getData()[0] : glm::vec3(-1.0f);
    }

    struct Validity
    {
        bool valid = false;
        bool warning = false;
        bool error = false;
        juce::String message;
    };

    Validity validity()
    {
        qix::SuccessStatus status;
        Validity v;
        v.valid = generator->checkValidity(status);
        v.warning = status.isWarning();
        v.error = status.isError();
        v.message = status.getMessage();
        return v;
    }

    juce::File folder;
    qix::Ref<kavel::Scene3dFile> sceneFile;
    qix::Ref<ReferencedScene3dGraphNodeGenerator> generator;
};

const std::vector<ObjShape> carShapes = {{"Car/Wheel", 1}, {"Car/Wheel2", 2}, {"Body", 4}};

// A new content is read for its counts and choices and left unloaded; each
// choice extracts only its own meshes: "Car/Wheel" leaves "Car/Wheel2" out.
TEST_F(SceneGenerator, TheChoicesComeFromTheSceneAndEachExtractsItsOwnMeshesOnly)
{
    showObj(carShapes);
    EXPECT_EQ(generator->subGeometryToUse.getChoiceList(),
              juce::StringArray({"<ALL>", "Car/Wheel", "Car/Wheel2", "Body"}));
    EXPECT_EQ(sceneFile->meshes.getValue(), 3);
    EXPECT_EQ(sceneFile->triangles.getValue(), 7);
    ASSERT_NE(generator->loadedContent.get(), nullptr);
    EXPECT_FALSE(generator->loadedContent->isLoaded()) << "read only for the step";
    EXPECT_TRUE(generator->getSuccess());
    EXPECT_EQ(generator->getMessage(), "");

    const struct
    {
        const char* choice;
        uint32_t vertices;
        float firstX;
    } cases[] = {
        {"<ALL>", 21, 0.0f}, {"Car/Wheel", 3, 0.0f}, {"Car/Wheel2", 6, 100.0f}, {"Body", 12, 200.0f}, {"Car", 9, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.choice);
        generator->subGeometryToUse.setValue(c.choice, false);
        generator->rebuildGeometry();
        EXPECT_TRUE(generator->getSuccess());
        EXPECT_EQ(extractedVertices(), c.vertices);
        EXPECT_EQ(firstPosition().x, c.firstX);
        EXPECT_FALSE(generator->loadedContent->isLoaded());
    }
}

// A stored choice written with " - Mesh" after an offered one becomes it;
// one that is not offered becomes "<ALL>".
TEST_F(SceneGenerator, AStoredChoiceIsMendedToAnOfferedOne)
{
    showObj(carShapes);
    const struct
    {
        const char* stored;
        const char* kept;
    } cases[] = {{"Body - Mesh", "Body"}, {"Car/Wheel2", "Car/Wheel2"}, {"Gone", "<ALL>"}, {"Body - Mesh2", "<ALL>"}};
    for (const auto& c : cases)
    {
        generator->subGeometryToUse.setValue(c.stored, false);
        generator->checkSubGeometryToUse();
        EXPECT_EQ(generator->subGeometryToUse.getValue(), c.kept) << c.stored;
    }
}

// Nested nodes with placements: "<ALL>" lands in scene coordinates with the
// identity recorded; a node's path takes every mesh below it in the node's
// frame and records its parent's world matrix; a mesh's path takes that
// mesh in its node's frame and records the node's world matrix.
TEST_F(SceneGenerator, AChosenPartIsExtractedInItsOwnFrameAndItsParentsPlaceIsRecorded)
{
    const glm::mat4 rootMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
    const glm::mat4 carMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    const glm::mat4 wheelMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0));
    const glm::mat4 tyreMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 1));
    scenetest::SceneNode wheel{"Wheel", wheelMatrix, {{"Rim"}, {"Tyre", tyreMatrix}}, {}};
    scenetest::SceneNode car{"Car", carMatrix, {}, {wheel, {"Wheel2", glm::mat4(1.0f), {{"Hub"}}, {}}}};
    showScript({"root", rootMatrix, {}, {car}});
    EXPECT_EQ(generator->subGeometryToUse.getChoiceList(),
              juce::StringArray({"<ALL>", "Car", "Car/Wheel", "Car/Wheel/Rim", "Car/Wheel/Tyre", "Car/Hub"}));

    const struct
    {
        const char* choice;
        uint32_t vertices;
        glm::vec3 first;
        glm::mat4 recorded;
    } cases[] = {
        {"<ALL>", 9, {10, 2, 5}, glm::mat4(1.0f)},
        {"Car", 9, {10, 2, 0}, rootMatrix},
        {"Car/Wheel", 6, {0, 2, 0}, rootMatrix * carMatrix},
        {"Car/Wheel/Rim", 3, {0, 0, 0}, rootMatrix * carMatrix * wheelMatrix},
        {"Car/Wheel/Tyre", 3, {0, 0, 1}, rootMatrix * carMatrix * wheelMatrix},
        // A leaf node's level is left out: its mesh is named below the parent.
        {"Car/Hub", 3, {0, 0, 0}, rootMatrix * carMatrix},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.choice);
        generator->subGeometryToUse.setValue(c.choice, false);
        generator->rebuildGeometry();
        EXPECT_EQ(extractedVertices(), c.vertices);
        const glm::vec3 first = firstPosition();
        EXPECT_NEAR(first.x, c.first.x, 1e-5);
        EXPECT_NEAR(first.y, c.first.y, 1e-5);
        EXPECT_NEAR(first.z, c.first.z, 1e-5);
        const glm::mat4 recorded = generator->getSceneTransform().localMatrix.getMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(recorded[i][j], c.recorded[i][j], 1e-5) << i << "," << j;
    }
}

// The scene transform wraps the extracted geometry unless the local
// placement is asked for, which only a chosen part may ask.
TEST_F(SceneGenerator, TheLocalPlacementGivesTheExtractedGeometryAndIsEditableOnlyForAPart)
{
    showObj(carShapes);
    qix::IgnoreVariableDependenciesDeclarator ignore;
    kavel::DummyGraphicsRenderer renderer;
    EXPECT_FALSE(generator->declareVariableDependencies(&generator->useLocalPlacement, ignore));
    EXPECT_FALSE(generator->declareVariableDependencies(&generator->fileFormatOptions, ignore));
    EXPECT_TRUE(generator->declareVariableDependencies(&generator->subGeometryToUse, ignore));
    EXPECT_EQ(generator->createGeometry(renderer), &generator->getSceneTransform());
    EXPECT_EQ(generator->getSceneTransform().geometry.get(), &generator->getExtractedGeometry());

    generator->subGeometryToUse.setValue("Body", false);
    EXPECT_TRUE(generator->declareVariableDependencies(&generator->useLocalPlacement, ignore));
    generator->useLocalPlacement.setValue(true, false);
    EXPECT_EQ(generator->createGeometry(renderer), &generator->getExtractedGeometry());
}

// An active animation replaces the extracted geometry, an inactive one
// leaves it.
TEST_F(SceneGenerator, AnActiveAnimationReplacesTheGeometryAnInactiveOneLeavesIt)
{
    showObj(carShapes);
    generator->useLocalPlacement.setValue(true, false);
    auto* animation = new SwappingTestAnimation();
    generator->animation.set(animation, true);
    kavel::DummyGraphicsRenderer renderer;
    animation->activation.setValue(qix::ActivationState::active);
    EXPECT_EQ(generator->createGeometry(renderer), &animation->replacement);
    animation->activation.setValue(qix::ActivationState::inactive);
    EXPECT_EQ(generator->createGeometry(renderer), &generator->getExtractedGeometry());
    EXPECT_EQ(animation->numCalls, 1);
}

// Loaded, a new choice is extracted at once; unloading drops the content
// and the extracted geometry.
TEST_F(SceneGenerator, WhileLoadedANewChoiceIsExtractedAtOnceAndUnloadClearsEverything)
{
    showObj(carShapes);
    generator->preload(nullptr);
    ASSERT_TRUE(generator->isLoaded());
    EXPECT_EQ(extractedVertices(), 21u);
    generator->subGeometryToUse.setValue("Body", true);
    EXPECT_EQ(extractedVertices(), 12u);
    generator->subGeometryToUse.setValue("Body - Mesh", true);
    EXPECT_EQ(generator->subGeometryToUse.getValue(), "Body");
    EXPECT_EQ(extractedVertices(), 12u);

    generator->unload(true);
    EXPECT_FALSE(generator->isLoaded());
    EXPECT_EQ(generator->loadedContent.get(), nullptr);
    EXPECT_EQ(extractedVertices(), 0u);
}

// 499 shapes are extracted; 500 are refused: the content step warns of the
// mesh limit, the rebuild refuses with the longer message as an error.
TEST_F(SceneGenerator, FiveHundredMeshesAreRefusedFourHundredNinetyNineAreNot)
{
    showObj(scenetest::manyShapes(499), "499.obj");
    generator->rebuildGeometry();
    EXPECT_EQ(extractedVertices(), 499u * 3u);
    EXPECT_TRUE(validity().valid);

    showObj(scenetest::manyShapes(500), "500.obj");
    EXPECT_EQ(generator->getMessage(), ReferencedScene3dGraphNodeGenerator::tooManyMeshesMessage);
    EXPECT_EQ(generator->subGeometryToUse.getChoiceList().size(), 500) << "choices of the earlier file";
    Validity v = validity();
    EXPECT_FALSE(v.valid);
    EXPECT_TRUE(v.warning);
    EXPECT_EQ(v.message,
              "The file contains more than 500 meshes, please try to merge all your object into minimum of parts");

    generator->rebuildGeometry();
    EXPECT_EQ(extractedVertices(), 0u);
    v = validity();
    EXPECT_FALSE(v.valid);
    EXPECT_TRUE(v.error);
    EXPECT_EQ(v.message, "The file contains more than 500 meshes (or more than 2 millions triangles, or 6 "
                         "millions vertices), please try to merge all your object into minimum of parts");
}

// The file's counts refuse a rebuild from 500 meshes, 2000000 triangles or
// 6000000 vertices on; one less is extracted.
TEST_F(SceneGenerator, TheCountLimitsAreInclusive)
{
    showObj(carShapes);
    const struct
    {
        int meshes, triangles, vertices;
        bool extracted;
    } cases[] = {{499, 7, 21, true},      {500, 7, 21, false},   {3, 1999999, 21, true},
                 {3, 2000000, 21, false}, {3, 7, 5999999, true}, {3, 7, 6000000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.meshes) + " " + juce::String(c.triangles) + " " + juce::String(c.vertices));
        sceneFile->meshes.setValue(c.meshes, false);
        sceneFile->triangles.setValue(c.triangles, false);
        sceneFile->vertices.setValue(c.vertices, false);
        generator->rebuildGeometry();
        EXPECT_EQ(generator->getSuccess(), c.extracted);
        EXPECT_EQ(extractedVertices(), c.extracted ? 21u : 0u);
        EXPECT_EQ(generator->getMessage().isEmpty(), c.extracted);
    }
}

// A content whose file is gone extracts nothing and fails; a load that fails
// after a good one is an error, not a warning.
TEST_F(SceneGenerator, AMissingFileOrAFailedLoadIsAnError)
{
    showObj(carShapes);
    generator->file.file.set(nullptr, false);
    generator->rebuildGeometry();
    EXPECT_FALSE(generator->getSuccess());
    EXPECT_EQ(extractedVertices(), 0u);

    scenetest::ScriptedSceneTestGraph* graph = showScript({"root", glm::mat4(1.0f), {{"Mesh"}}, {}});
    EXPECT_TRUE(generator->getSuccess());
    graph->loadResult = false;
    graph->loadMessage = "Could not read the scene";
    generator->loadedContent.changed();
    EXPECT_FALSE(generator->getSuccess());
    const Validity v = validity();
    EXPECT_FALSE(v.valid);
    EXPECT_TRUE(v.error);
    EXPECT_EQ(v.message, "Could not read the scene");
}

// Without a path, or active with a path that names nothing, the file is what
// is wrong; otherwise a good scene is valid.
TEST_F(SceneGenerator, ThePathIsCheckedFirst)
{
    Validity v = validity();
    EXPECT_FALSE(v.valid);
    EXPECT_TRUE(v.error);
    EXPECT_EQ(v.message, "No selected file");
    generator->file.path.setValue("a/b.obj", false);
    v = validity();
    EXPECT_TRUE(v.valid) << "inactive: " << v.message;
    EXPECT_EQ(generator->getDefaultFriendlyName(), "b.obj");
}

TEST_F(SceneGenerator, TheClassIsA3dFileGeneratorNotMadeInteractively)
{
    const qix::Class* c = qix::findClass("ReferencedScene3dGraphNodeGenerator");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getTextAttribute("friendlyName"), "3D File");
    EXPECT_FALSE(const_cast<qix::Class*>(c)->getBooleanAttribute("creatableInteractively", true));
    EXPECT_EQ(generator->subGeometryToUse.getValue(), "<ALL>");
    const qix::Class* animation = qix::findClass("NodeGeneratorAnimation");
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(const_cast<qix::Class*>(animation)->isAbstract());
}

// A Blender file read through Assimp: its nodes' and meshes' paths are the
// choices, and "<ALL>" holds every vertex of the meshes the file's nodes
// place, as Assimp reads them with the same flags.
TEST_F(SceneGenerator, ABlenderFileListsItsPartsAndMergesAllTheVerticesAssimpReads)
{
    const juce::File native("/usr/share/assimp/models/BLEND/CubeHierarchy_248.blend");
    if (!native.existsAsFile())
        GTEST_SKIP() << "Assimp's test models are not installed";
    reference(native);
    generator->loadedContent.set(new kavel::AssimpScene3dGraph(sceneFile.get()), true);
    ASSERT_TRUE(generator->getSuccess()) << generator->getMessage();

    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(native.getFullPathName().toStdString(), kavel::AssimpScene3dGraph::importFlags);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    uint64_t placedVertices = 0;
    juce::StringArray nodesWithMeshes;
    const std::function<void(const aiNode&, bool)> walk = [&](const aiNode& node, bool isRoot) {
        for (unsigned int i = 0; i < node.mNumMeshes; ++i)
            placedVertices += scene->mMeshes[node.mMeshes[i]]->mNumVertices;
        if (!isRoot && node.mNumMeshes > 0)
            nodesWithMeshes.add(juce::String(node.mName.C_Str()));
        for (unsigned int i = 0; i < node.mNumChildren; ++i)
            walk(*node.mChildren[i], false);
    };
    walk(*scene->mRootNode, true);

    const juce::StringArray& choices = generator->subGeometryToUse.getChoiceList();
    ASSERT_GT(choices.size(), 1);
    EXPECT_EQ(choices[0], "<ALL>");
    for (const juce::String& name : nodesWithMeshes)
    {
        bool named = false;
        for (const juce::String& choice : choices)
            named = named || juce::StringArray::fromTokens(choice, "/", "").contains(name);
        EXPECT_TRUE(named) << name << " in " << choices.joinIntoString(", ");
    }
    generator->rebuildGeometry();
    EXPECT_TRUE(generator->getSuccess()) << generator->getMessage();
    EXPECT_EQ(extractedVertices(), placedVertices);
    EXPECT_EQ(static_cast<uint64_t>(sceneFile->vertices.getValue()), placedVertices);
}

// The converter is left out for 3ds, dxf, lwo and stl files in any case, and
// points the new generator at the scene file.
TEST_F(SceneGenerator, TheConverterIsSecretForSingleMeshFormatsAndReferencesTheFile)
{
    auto& converters = qix::ObjectConverters::getInstance();
    auto* converter = dynamic_cast<kavel::Scene3dFileToReferencedNodeGenerator*>(
        converters.findConverterOfClass(qix::findClass("Scene3dFileToReferencedNodeGenerator")));
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->toString(), "Reference");
    const struct
    {
        const char* name;
        bool secret;
    } cases[] = {{"a.3DS", true},  {"b.stl", true},    {"c.Lwo", true}, {"d.dxf", true},
                 {"e.obj", false}, {"f.blend", false}, {"stl", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<kavel::Scene3dFile> file(new kavel::Scene3dFile());
        file->nativeFile.setValue(folder.getChildFile(c.name), false);
        EXPECT_EQ(converter->isSecret(*file), c.secret);
        EXPECT_TRUE(converter->canConvert(*file));
    }

    qix::Ref<kavel::Scene3dFile> file(new kavel::Scene3dFile());
    file->nativeFile.setValue(folder.getChildFile("scene.obj"), false);
    qix::OwnedPointer<ReferencedScene3dGraphNodeGenerator> target;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    ASSERT_TRUE(converter->convert(context, *file, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target->file.getTarget(false), file.get());
    target->file.file.set(nullptr, false);
    target.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
