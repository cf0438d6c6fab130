// The scene importer's registry row, its file format, and the loading of a
// graph: its messages, and the importer it keeps and releases.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Assimp/AssimpTestSupport.h"

#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <assimp/scene.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using assimptest::AssimpTest;
using assimptest::BoundGraph;

const sdktest::CatalogueRow assimpRows[] = {{"AssimpFileFormat", "FileFormat(Scene3dGraph)"}};

// The errors and warnings told to a context.
class ReportList : public qix::ExecutionContextView
{
public:
    explicit ReportList(std::shared_ptr<juce::StringArray> target) : lines(std::move(target)) {}
    void error(const juce::String& text) override { lines->add("error " + text); }
    void warning(const juce::String& text) override { lines->add("warning " + text); }

private:
    std::shared_ptr<juce::StringArray> lines;
};

const char plyTriangle[] = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                           "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                           "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

TEST_F(AssimpTest, TheRegistryDeclaresTheFormatAndNothingResolvesAfterTearDown)
{
    qix::Library* plugin = qix::TopLevelLibrary::getInstance().findSubLibrary(assimptest::assimpPluginName);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Assimp");
    EXPECT_EQ(plugin->getLocalizedName("us-en"), "ASSIMP Plugin");
    EXPECT_EQ(plugin->getLocalizedName("fr-fr"), "");
    sdktest::expectCatalogueRows(*plugin, assimpRows);

    const juce::File native = writeText("scene.ply", plyTriangle);
    kavel::Scene3dFile scene;
    scene.nativeFile.setValue(native, false);
    const kavel::FileFormat* found = kavel::findScene3dFileFormat(scene);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getClassName(), "AssimpFileFormat");

    plugintest::removePlugin(qix::TopLevelLibrary::getInstance(), assimptest::assimpPluginName);
    EXPECT_EQ(qix::findClass("AssimpFileFormat"), nullptr);
    EXPECT_EQ(kavel::findScene3dFileFormat(scene), nullptr) << "without the plug-in";
}

TEST_F(AssimpTest, TheFormatBindsAnUnreadGraphToAScene3dFile)
{
    const auto format = plugintest::makeByName<kavel::FileFormat>("AssimpFileFormat");
    ASSERT_NE(format.get(), nullptr);
    EXPECT_EQ(format->getExtensions(), juce::StringArray({"blend", "ply", "3ds", "dxf", "lwo", "stl"}));
    EXPECT_EQ(format->toString(), "Import 3D Layer (scene/mesh)");
    EXPECT_EQ(format->getFileContentClass(), qix::findClass("Scene3dGraph"));

    const juce::File native = writeText("Scene.PLY", plyTriangle);
    const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
    ASSERT_NE(dynamic_cast<kavel::Scene3dFile*>(file.get()), nullptr);
    EXPECT_TRUE(format->canConvertFile(*file)) << "the extension in any case";
    qix::ExecutionContext context;
    {
        kavel::FileFormatInput input(*file, &context);
        EXPECT_TRUE(format->canRead(input));
        const std::unique_ptr<qix::Object> read(format->read(input));
        auto* graph = dynamic_cast<kavel::AssimpScene3dGraph*>(read.get());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->getFile(), file.get());
        EXPECT_FALSE(graph->isLoaded()) << "nothing is imported yet";
        EXPECT_FALSE(graph->hasImporter());
        EXPECT_EQ(graph->getScene(), nullptr);
    }

    kavel::DataFile plain(native);
    {
        kavel::FileFormatInput input(plain, &context);
        const std::unique_ptr<qix::Object> read(format->read(input));
        auto* graph = dynamic_cast<kavel::AssimpScene3dGraph*>(read.get());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->getFile(), nullptr) << "bound to nothing";
    }

    const std::unique_ptr<kavel::File> gone(kavel::createFileForNativeFile(folder.getChildFile("gone.stl")));
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(format->canConvertFile(*gone));
    kavel::FileFormatInput goneInput(*gone, &context);
    EXPECT_FALSE(format->canRead(goneInput));
}

TEST_F(AssimpTest, TheFormatHintIsTheExtensionAfterTheLastSeparator)
{
    const struct
    {
        const char* name;
        const char* hint;
    } cases[] = {{"cube.ply", ".ply"},    {"BOX.BLEND", ".BLEND"}, {"a.b/c", ""},   {"a.b\\c", ""},
                 {"dir.x/m.3ds", ".3ds"}, {"noextension", ""},     {"trail.", "."}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(kavel::AssimpScene3dGraph::formatHintOf(c.name), c.hint) << c.name;
}

TEST_F(AssimpTest, APlyHeaderNeedsALineStartingWithEndHeader)
{
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n";
    const struct
    {
        std::string bytes;
        bool refused;
    } cases[] = {
        {header + "end_header\n0\n", false},
        {header + "end_header", false},
        {header + " \tend_header \n0\n", false},
        {header + "end_header x\n0\n", false},
        {"ply\rformat ascii 1.0\rend_header\r0\r", false},
        {"\r\n\nPLY\nformat ascii 1.0\nend_header\n", false},
        {header + "0\n", true},
        {header, true},
        {header + "end_headerx\n0\n", true},
        {header + "END_HEADER\n0\n", true},
        {header + "comment end_header\n", true},
        {"ply\nformat ascii 1.0\nelement vertex 3end_header\n0 0 0\n", true},
        {"\r\r\nPly\nformat ascii 1.0\n", true},
        {"plywood\n", true},
        {std::string("ply\nformat ascii 1.0\neda\0\0\0end_header 0 0\n", 42), true},
        {header + "comment \r\rend_header\n0\n", true},
        {header + std::string("comment \0end_header\n0\n", 22), false},
        {header + "comment \f\nend_header\n0\n", false},
        {"ply", true},
        {"pl", false},
        {" ply\nformat ascii 1.0\n", false},
        {std::string("\0ply\n", 5), false},
        {"solid triangle\nendsolid\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kavel::AssimpScene3dGraph::isPlyWithoutHeaderEnd(c.bytes.data(), c.bytes.size()), c.refused)
            << testing::PrintToString(c.bytes);
}

// A header's counts against the bytes after it, one byte a value at least:
// a count no file of that size can hold is refused before the importer
// sizes its lists by it; every file whose values fit passes.
TEST_F(AssimpTest, APlyHeaderDeclaringMoreValuesThanItsBytesHoldIsRefused)
{
    const std::string twoVertices = "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n";
    const std::string binary = "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty uchar x\n"
                               "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const struct
    {
        std::string bytes;
        bool refused;
    } cases[] = {
        {twoVertices + "end_header\n0 0\n1 1\n", false},
        {twoVertices + "end_header\n0 0 1 ", false},
        {twoVertices + "end_header\n0 0", true},
        {binary + std::string("\x07\x00", 2), false},
        {binary + "\x07", true},
        {"ply\nformat ascii 1.0\nelement vertex 4294967295\nproperty float x\nend_header\n0\n", true},
        {"ply\nformat ascii 1.0\nelement vertex 99999999999999999999999999\nend_header\n0\n", true},
        {"ply\nformat ascii 1.0\nelement vertex 3\nend_header\n0\n", true},
        {"ply\nformat ascii 1.0\nelement vertex 3end_header\nproperty float x\nend_header\n1 2 3\n", false},
        {"ply\nformat ascii 1.0\ncomment element vertex 900\nelement vertex 1\nproperty float x\nend_header\n0\n",
         false},
        {"ply\nformat ascii 1.0\nelement vertex 900\n", false},
        {"solid triangle\nelement vertex 900\nend_header\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kavel::AssimpScene3dGraph::plyDeclaresMoreThanItHolds(c.bytes.data(), c.bytes.size()), c.refused)
            << testing::PrintToString(c.bytes);
}

// Whether a file without read permission cannot be opened here: a process
// that may read anything opens it all the same.
bool permissionsHold(const juce::File& file)
{
    std::ifstream probe(file.getFullPathName().toStdString());
    return !probe.is_open();
}

TEST_F(AssimpTest, EachLoadingFailureIsAMessageAndAFalseResult)
{
    auto reports = std::make_shared<juce::StringArray>();
    qix::getCurrentExecutionContext().addView(new ReportList(reports));

    writeText("empty.ply", "");
    writeText("noise.ply", "these bytes are no scene of any kind\n");
    // The importer's PLY reader would never return from this header.
    writeText("headless.ply", "ply\nformat ascii 1.0\nelement vertex 3end_header\n0 0 0\n");
    // A face list cut short: the importer's triangulation would stop the
    // process on its face of no index.
    writeText("cut.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                         "property float z\nelement face 3\nproperty list uchar int vertex_indices\nend_header\n"
                         "0 0 0\n1 0 0\n0 1  1 2\n");
    folder.getChildFile("folder.ply").createDirectory();

    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {{"missing.ply", "file: missing.ply doesn't exists"},
                 {"empty.ply", "empty.ply is empty"},
                 {"noise.ply", "noise.ply seems not to be a 3D scene/mesh"},
                 {"headless.ply", "headless.ply seems not to be a 3D scene/mesh"},
                 {"cut.ply", "cut.ply seems not to be a 3D scene/mesh"},
                 {"folder.ply", "unable to open folder.ply for reading"}};
    for (const auto& c : cases)
    {
        BoundGraph bound(folder.getChildFile(c.name));
        juce::String message;
        EXPECT_FALSE(bound.graph.load(message, nullptr)) << c.name;
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(bound.graph.isLoaded());
        EXPECT_EQ(bound.graph.getScene(), nullptr);

        assimptest::RecordingVisitor visitor;
        message.clear();
        EXPECT_FALSE(visitor.visit(bound.graph, message)) << c.name;
        EXPECT_EQ(message, "file doesn't contains a 3D scene/mesh");
        EXPECT_TRUE(visitor.calls.isEmpty());
    }
    kavel::AssimpScene3dGraph unbound(nullptr);
    juce::String message;
    EXPECT_FALSE(unbound.load(message, nullptr));
    EXPECT_EQ(message, "file not specified");
    assimptest::RecordingVisitor visitor;
    message.clear();
    EXPECT_FALSE(visitor.visit(unbound, message));
    EXPECT_EQ(message, "no file specified!");

    EXPECT_TRUE(reports->isEmpty()) << reports->joinIntoString("\n");
}

TEST_F(AssimpTest, AFileWithoutReadPermissionCannotBeOpened)
{
    const juce::File locked = writeText("locked.ply", plyTriangle);
    std::filesystem::permissions(locked.getFullPathName().toStdString(), std::filesystem::perms::none);
    if (!permissionsHold(locked))
        GTEST_SKIP() << "this process reads files without read permission";
    BoundGraph bound(locked);
    juce::String message;
    EXPECT_FALSE(bound.graph.load(message, nullptr));
    EXPECT_EQ(message, "unable to open locked.ply for reading");
    std::filesystem::permissions(locked.getFullPathName().toStdString(), std::filesystem::perms::owner_all);
}

TEST_F(AssimpTest, LoadingAgainReplacesTheSceneAndUnloadingReleasesIt)
{
    const juce::File native = writeText("triangle.ply", plyTriangle);
    BoundGraph bound(native);
    juce::String message;
    ASSERT_TRUE(bound.graph.load(message, nullptr)) << message;
    EXPECT_TRUE(bound.graph.isLoaded());
    const aiScene* first = bound.graph.getScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mNumMeshes, 1u);

    // Another content under the same name: the second load reads it.
    const char quad[] = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                        "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                        "0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n";
    writeText("triangle.ply", quad);
    ASSERT_TRUE(bound.graph.load(message, nullptr)) << message;
    ASSERT_NE(bound.graph.getScene(), nullptr);
    ASSERT_EQ(bound.graph.getScene()->mNumMeshes, 1u);
    EXPECT_EQ(bound.graph.getScene()->mMeshes[0]->mNumFaces, 2u) << "the quad, triangulated";

    assimptest::RecordingVisitor visitor;
    EXPECT_TRUE(visitor.visit(bound.graph, message)) << message;
    EXPECT_TRUE(visitor.visit(bound.graph, message)) << "a loaded graph replays any number of times";
    ASSERT_EQ(visitor.meshes.size(), 2u);
    EXPECT_NE(visitor.meshes[0].geometry, visitor.meshes[1].geometry) << "a new geometry each time";

    bound.graph.unload();
    EXPECT_FALSE(bound.graph.isLoaded());
    EXPECT_FALSE(bound.graph.hasImporter());
    EXPECT_EQ(bound.graph.getScene(), nullptr);
    message.clear();
    EXPECT_FALSE(visitor.visit(bound.graph, message));
    EXPECT_EQ(message, "file doesn't contains a 3D scene/mesh");

    // Destroyed loaded: the importer goes with the graph (the leak checker
    // of the sanitised build sees to it).
    auto loaded = std::make_unique<BoundGraph>(native);
    ASSERT_TRUE(loaded->graph.load(message, nullptr));
    loaded.reset();
}

// Graphs are their owners' own; two owners import at once without meeting.
TEST_F(AssimpTest, TwoGraphsLoadAndReplayOnTwoThreadsAtOnce)
{
    const juce::File first = writeText("first.ply", plyTriangle);
    const juce::File second = writeText("second.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                                      "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n");
    const auto run = [](const juce::File& native, int& numMeshes) {
        BoundGraph bound(native);
        for (int i = 0; i < 25; ++i)
        {
            juce::String message;
            assimptest::RecordingVisitor visitor;
            if (bound.graph.load(message, nullptr) && visitor.visit(bound.graph, message))
                numMeshes += static_cast<int>(visitor.meshes.size());
            bound.graph.unload();
        }
    };
    int a = 0, b = 0;
    std::thread one([&] { run(first, a); });
    std::thread two([&] { run(second, b); });
    one.join();
    two.join();
    EXPECT_EQ(a, 25);
    EXPECT_EQ(b, 25);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
