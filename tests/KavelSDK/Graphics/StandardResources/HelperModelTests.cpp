// The helper models the standard resources read from scene files of the
// data tree: a test format reads ".fbx" files holding OBJ vertex lines into
// a one-mesh scene, and a test class stands for the 3D file support.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::GraphicsStandardResources;

// The "v x y z" lines of the native file as the vertices of one mesh; a file
// without any fails to load.
class ObjTextTestGraph : public kavel::Scene3dGraph
{
public:
    explicit ObjTextTestGraph(const juce::File& native) : source(native) {}
    ~ObjTextTestGraph() override { unloadBeforeDestruction(); }

    bool loadGraph(juce::String& message) override
    {
        juce::StringArray lines;
        lines.addLines(source.loadFileAsString());
        for (const juce::String& line : lines)
            if (line.startsWith("v "))
            {
                juce::StringArray parts;
                parts.addTokens(line, " ", "");
                positions.emplace_back(parts[1].getFloatValue(), parts[2].getFloatValue(), parts[3].getFloatValue());
            }
        if (positions.empty())
            message = "No vertex in " + source.getFileName();
        return !positions.empty();
    }
    void unloadGraph() override { positions.clear(); }
    bool accept(kavel::Scene3dGraphVisitor& visitor, juce::String& /*message*/) override
    {
        kavel::PositionOrientation3dPlacement placement;
        visitor.nodeEntered("root", placement, 0, 1, 0, 0);
        kavel::BufferArrayGeometry* geometry =
            visitor.acceptMesh("Model", positions.size(), 0) ? visitor.getMeshGeometry() : nullptr;
        if (geometry != nullptr)
            for (const glm::vec3& p : positions)
                geometry->addVertex(p, glm::vec3(0, 0, 1), glm::vec2(0.0f));
        visitor.visitMesh("Model", placement, geometry);
        visitor.nodeLeft();
        return true;
    }

private:
    const juce::File source;
    std::vector<glm::vec3> positions;
};

class ObjTextTestFormat : public kavel::FileFormatOf<kavel::Scene3dGraph>
{
public:
    juce::StringArray getExtensions() const override { return {"fbx"}; }
    bool canRead(kavel::FileFormatInput& /*input*/) const override { return true; }
    qix::Object* read(kavel::FileFormatInput& input) const override
    {
        ++numReads;
        return new ObjTextTestGraph(input.nativeFile);
    }

    static inline std::atomic<int> numReads{0};

    QIX_CLASS(ObjTextTestFormat, kavel::FileFormatOf<kavel::Scene3dGraph>)
};

// Stands for the 3D file support, whose class the resources ask for.
class SceneSupportTestGenerator : public kavel::OwnedNodeGenerator
{
    QIX_CLASS(SceneSupportTestGenerator, OwnedNodeGenerator)
};

class HelperModelTestLibrary : public qix::Library
{
public:
    explicit HelperModelTestLibrary(bool withSceneSupport)
    {
        declare<ObjTextTestFormat>();
        if (withSceneSupport)
            declare<SceneSupportTestGenerator>();
    }
    ~HelperModelTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "HelperModelTest"; }
};

class HelperModels : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        ObjTextTestFormat::numReads = 0;
        folder = juce::File::createTempFile("helper-models");
        ASSERT_TRUE(folder.getChildFile("Helper").createDirectory());
    }

    void TearDown() override
    {
        resources.reset();
        root.reset();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("HelperModelTest");
        folder.deleteRecursively();
        SdkRootTest::TearDown();
    }

    // The data root over the folder as "Velmora", listed at once, and the
    // resources it owns.
    void start(bool withSceneSupport)
    {
        qix::TopLevelLibrary::getInstance().addSubLibrary(new HelperModelTestLibrary(withSceneSupport));
        root = std::make_unique<kavel::DataRootDirectory>();
        auto* media = new kavel::MediaDirectory(folder, "Velmora");
        root->mediaDirectories.files.insertSorted(media);
        media->ensureIsUpToDate();
        if (kavel::File* helpers = media->findChild("Helper"))
            helpers->ensureIsUpToDate();
        resources = std::make_unique<GraphicsStandardResources>();
        resources->sceneFileGeneratorClass = "SceneSupportTestGenerator";
        resources->setOwner(root.get());
    }

    void writeModel(const juce::String& name, int numVertices)
    {
        juce::String text;
        for (int i = 0; i < numVertices; ++i)
            text << "v " << i << " 0 0\n";
        ASSERT_TRUE(folder.getChildFile("Helper/" + name + ".fbx").replaceWithText(text.isEmpty() ? "empty" : text));
    }

    kavel::OwnedNodeGenerator* stored(const char* className)
    {
        const auto& all = resources->getHelperGeometries();
        const auto found = all.find(qix::findClass(className));
        return found != all.end() ? found->second : nullptr;
    }

    juce::File folder;
    std::unique_ptr<kavel::DataRootDirectory> root;
    std::unique_ptr<GraphicsStandardResources> resources;
};

// A model is read once into a generator kept under the class, active; a
// class without a model of its own takes its nearest base's.
TEST_F(HelperModels, AModelIsReadOnceKeptUnderTheClassAndFoundThroughTheBases)
{
    writeModel("VertexMask", 4);
    writeModel("Node", 2);
    start(true);
    const struct
    {
        const char* className;
        uint32_t vertices;
    } cases[] = {{"VertexMask", 4}, {"FullVertexMask", 4}, {"Node", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        const int readsBefore = ObjTextTestFormat::numReads;
        kavel::Geometry* geometry = resources->getHelperGeometry(qix::findClass(c.className));
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(ObjTextTestFormat::numReads, readsBefore + 1);
        kavel::OwnedNodeGenerator* generator = stored(c.className);
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->geometry.getNumVertices(), c.vertices);
        EXPECT_TRUE(generator->isActive());
        EXPECT_EQ(generator->getOwner(), resources.get());

        EXPECT_EQ(resources->getHelperGeometry(qix::findClass(c.className)), geometry);
        EXPECT_EQ(ObjTextTestFormat::numReads, readsBefore + 1) << "answered without reading";
    }
}

// A model that cannot be read is reported, nothing is kept, and the next
// call reads it again.
TEST_F(HelperModels, AModelThatFailsIsReportedKeptNowhereAndReadAgain)
{
    writeModel("VertexMask", 0);
    start(true);
    geometrytest::GeometryErrorRecorder recorder;
    for (int k = 1; k <= 2; ++k)
    {
        EXPECT_EQ(resources->getHelperGeometry(qix::findClass("VertexMask")), nullptr);
        EXPECT_EQ(ObjTextTestFormat::numReads, k);
        EXPECT_TRUE(resources->getHelperGeometries().empty());
    }
    EXPECT_EQ(recorder.errors, juce::StringArray({"No vertex in VertexMask.fbx", "No vertex in VertexMask.fbx"}));
}

// Without the 3D file support nothing is read.
TEST_F(HelperModels, WithoutTheSceneSupportNothingIsRead)
{
    writeModel("VertexMask", 4);
    start(false);
    EXPECT_EQ(resources->getHelperGeometry(qix::findClass("VertexMask")), nullptr);
    EXPECT_EQ(ObjTextTestFormat::numReads, 0);
    EXPECT_TRUE(resources->getHelperGeometries().empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
