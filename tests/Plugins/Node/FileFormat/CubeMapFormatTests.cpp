// Cube-map directories: the face rules over names, the six PNG faces of
// ".cubemap" folders read through the layer plug-in's image formats, and the
// folders that are refused.

#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Node/FileFormat/CubeMapFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ExecutionContext.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class CubeMapReportList : public qix::ExecutionContextView
{
public:
    explicit CubeMapReportList(std::shared_ptr<juce::StringArray> target) : lines(std::move(target)) {}
    void error(const juce::String& text) override { lines->add("error " + text); }
    void warning(const juce::String& text) override { lines->add("warning " + text); }

private:
    std::shared_ptr<juce::StringArray> lines;
};

const char* const faceNames[] = {"posx.png", "negx.png", "posy.png", "negy.png", "posz.png", "negz.png"};

class CubeMapFormat : public nodeplugintest::NodePluginTest
{
protected:
    void SetUp() override
    {
        NodePluginTest::SetUp();
        ASSERT_NE(layerplugintest::addLayerPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-cubemap-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        endProgram();
        layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
        NodePluginTest::TearDown();
        folder.deleteRecursively();
    }

    // A PNG `width` pixels wide and one high: the faces are told apart by it.
    static void writeFace(const juce::File& file, int width)
    {
        juce::Image image(juce::Image::RGB, width, 1, true);
        juce::PNGImageFormat png;
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(png.writeImageToStream(image, out));
    }

    juce::File makeCubeMap(const juce::String& name, std::initializer_list<const char*> faces)
    {
        const juce::File directory = folder.getChildFile(name);
        EXPECT_TRUE(directory.createDirectory());
        int width = 1;
        for (const char* face : faces)
            writeFace(directory.getChildFile(face), width++);
        return directory;
    }

    // The format's read of the native path; the reports it gave.
    std::unique_ptr<kavel::CubeMapColor2dBuffers> read(const juce::File& native, juce::StringArray& reports,
                                                       bool* canRead = nullptr)
    {
        const auto format = nodeplugintest::makeByName<kavel::FileFormat>("CubeMapFileFormat");
        EXPECT_NE(format.get(), nullptr);
        if (format.get() == nullptr)
            return nullptr;
        kavel::CubeMapFile file;
        file.nativeFile.setValue(native, false);
        auto lines = std::make_shared<juce::StringArray>();
        qix::ExecutionContext context;
        context.addView(new CubeMapReportList(lines));
        kavel::FileFormatInput input(file, &context);
        if (canRead != nullptr)
            *canRead = format->canRead(input);
        std::unique_ptr<qix::Object> made(format->read(input));
        reports = *lines;
        auto* cubeMap = dynamic_cast<kavel::CubeMapColor2dBuffers*>(made.get());
        if (cubeMap != nullptr)
            made.release();
        return std::unique_ptr<kavel::CubeMapColor2dBuffers>(cubeMap);
    }

    static void expectFaceWidths(kavel::CubeMapColor2dBuffers& cubeMap, const int (&widths)[6])
    {
        for (int i = 0; i < 6; ++i)
        {
            graphics::Color2dBuffer* face = cubeMap.getFace(i).get();
            ASSERT_NE(face, nullptr) << i;
            EXPECT_EQ(face->getWidth(), widths[i]) << "face " << i;
        }
    }

    juce::File folder;
};

TEST_F(CubeMapFormat, NamesGiveTheirFaces)
{
    const struct
    {
        const char* name;
        int face;
    } cases[] = {
        {"posx.png", 0},  {"negx.png", 1},      {"posy.jpg", 2},      {"negy.jpg", 3},    {"posz.tga", 4},
        {"negz.tif", 5},  {"sky_pos_x.png", 0}, {"sky_neg_z.png", 5}, {"NegX.png", -1},   {"POSX.png", -1},
        {"posxy.png", 2}, {"posx.y.png", 0},    {"negy.z.png", 3},    {"posnegx.png", 1}, {"x.png", -1},
        {"posw.png", -1}, {".posy.png", 2},     {"pos_x", -1},        {"negz.", 5},       {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kavel::CubeMapFileFormat::getFaceIndex(c.name), c.face) << c.name;
}

TEST_F(CubeMapFormat, SixFacesReadInFaceOrderWhateverTheirNamingStyle)
{
    const int inOrder[6] = {1, 2, 3, 4, 5, 6};
    const juce::File plain = makeCubeMap(
        "plain.cubemap", {faceNames[0], faceNames[1], faceNames[2], faceNames[3], faceNames[4], faceNames[5]});
    // Written in another order, one hidden, beside files that are no face.
    const juce::File styled =
        makeCubeMap("styled.cubemap", {"sky_neg_z.png", "sky_pos_z.png", "sky_neg_y.png", ".sky_pos_y.png",
                                       "sky_neg_x.png", "sky_pos_x.png", "NegX.png", "readme.png"});
    const int styledWidths[6] = {6, 5, 4, 3, 2, 1};
    for (const auto& [directory, widths] :
         {std::pair<juce::File, const int(*)[6]>{plain, &inOrder}, {styled, &styledWidths}})
    {
        SCOPED_TRACE(directory.getFileName());
        const kavel::CubeMapFileFormat::FacePaths paths = kavel::CubeMapFileFormat::findFaceFiles(directory);
        for (const juce::File& path : paths)
            EXPECT_TRUE(path.existsAsFile());
        juce::StringArray reports;
        bool canRead = false;
        const auto cubeMap = read(directory, reports, &canRead);
        EXPECT_TRUE(canRead);
        ASSERT_NE(cubeMap, nullptr) << reports.joinIntoString("\n");
        EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
        expectFaceWidths(*cubeMap, *widths);
    }
}

TEST_F(CubeMapFormat, MissingFacesAndPlainFilesAreRefused)
{
    const juce::File two = makeCubeMap("two.cubemap", {"posx.png", "negx.png"});
    juce::StringArray reports;
    bool canRead = true;
    EXPECT_EQ(read(two, reports, &canRead), nullptr);
    EXPECT_FALSE(canRead);
    EXPECT_EQ(reports, juce::StringArray({"error Could not load face number 3"}));

    // A face file that holds no image stops the read at its face.
    const juce::File broken = makeCubeMap(
        "broken.cubemap", {faceNames[0], faceNames[1], faceNames[2], faceNames[3], faceNames[4], faceNames[5]});
    ASSERT_TRUE(broken.getChildFile("posz.png").replaceWithText("no picture"));
    EXPECT_EQ(read(broken, reports, &canRead), nullptr);
    EXPECT_TRUE(canRead) << "all six are files";
    EXPECT_TRUE(reports.contains("error Could not load face number 5")) << reports.joinIntoString("\n");

    const juce::File plainFile = folder.getChildFile("file.cubemap");
    ASSERT_TRUE(plainFile.replaceWithText("x"));
    EXPECT_EQ(read(plainFile, reports, &canRead), nullptr);
    EXPECT_FALSE(canRead);
    EXPECT_EQ(reports, juce::StringArray({"error " + plainFile.getFullPathName() + " is not a directory"}));

    // A face named by a folder is no face file.
    const juce::File folderFace =
        makeCubeMap("folder.cubemap", {faceNames[0], faceNames[1], faceNames[2], faceNames[3], faceNames[4]});
    ASSERT_TRUE(folderFace.getChildFile("negz.png").createDirectory());
    EXPECT_EQ(read(folderFace, reports, &canRead), nullptr);
    EXPECT_FALSE(canRead);
    EXPECT_EQ(reports, juce::StringArray({"error Could not load face number 6"}));
}

// Of two files for one face the later name wins, whichever the folder
// lists first.
TEST_F(CubeMapFormat, TwoFilesForOneFaceResolveTheSameWhicheverIsWrittenFirst)
{
    for (const bool laterFirst : {false, true})
    {
        SCOPED_TRACE(laterFirst);
        const juce::File directory = folder.getChildFile(laterFirst ? "b.cubemap" : "a.cubemap");
        ASSERT_TRUE(directory.createDirectory());
        const int order[2] = {laterFirst ? 1 : 0, laterFirst ? 0 : 1};
        for (const int k : order)
            writeFace(directory.getChildFile(k == 0 ? "a_posx.png" : "posx.png"), k == 0 ? 7 : 8);
        for (int i = 1; i < 6; ++i)
            writeFace(directory.getChildFile(faceNames[i]), i + 1);
        const kavel::CubeMapFileFormat::FacePaths paths = kavel::CubeMapFileFormat::findFaceFiles(directory);
        EXPECT_EQ(paths[0].getFileName(), "posx.png");
        juce::StringArray reports;
        const auto cubeMap = read(directory, reports);
        ASSERT_NE(cubeMap, nullptr) << reports.joinIntoString("\n");
        EXPECT_EQ(cubeMap->positiveXFace->getWidth(), 8);
    }
}

// A program whose data service serves one media folder.
class CubeMapMediaFolderProgram : public sdktest::SdkTestProgram
{
public:
    explicit CubeMapMediaFolderProgram(const juce::File& media) : folder(media) {}

    void createDataService()
    {
        dataService.set(makeDataService(), true);
        dataService.get()->setFlag(qix::Object::Prototype);
    }

    bool loadDataConfiguration(qix::ExecutionContext&, qix::Object& object, const juce::StringArray&,
                               const juce::File&) override
    {
        if (auto* configuration = dynamic_cast<kavel::DataServiceConfiguration*>(&object))
            configuration->addMediaDirectory("Skies", folder, false);
        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File folder;
};

TEST_F(CubeMapFormat, ACubeMapFolderOfAMediaFolderLoadsItsSixFacesOnTheDataService)
{
    makeCubeMap("sky.cubemap", {faceNames[0], faceNames[1], faceNames[2], faceNames[3], faceNames[4], faceNames[5]});
    program.reset();
    auto made = std::make_unique<CubeMapMediaFolderProgram>(folder);
    made->createDataService();
    program = std::move(made);
    qix::Service* service = program->dataService.get();
    auto reports = std::make_shared<juce::StringArray>();
    service->getExecutionContext().addView(new CubeMapReportList(reports));
    ASSERT_TRUE(program->startDataService({}, {}));

    kavel::CubeMapFile* file = nullptr;
    servicetest::eventually([&] {
        service->runOnServiceThread([&] {
            auto* root = dynamic_cast<kavel::DataRootDirectory*>(
                static_cast<kavel::DataService*>(service)->dataSpace.getRootObject());
            if (root != nullptr)
                file = dynamic_cast<kavel::CubeMapFile*>(root->findFile("Skies/sky.cubemap"));
        });
        return file != nullptr;
    });
    ASSERT_NE(file, nullptr) << reports->joinIntoString("\n");
    juce::Array<int> widths;
    bool loaded = false;
    service->runOnServiceThread([&] {
        loaded = file->loadContent();
        file->withContent([&](qix::Object* content) {
            if (auto* cubeMap = dynamic_cast<kavel::CubeMapColor2dBuffers*>(content))
                for (int i = 0; i < 6; ++i)
                    widths.add(cubeMap->getFace(i).get() != nullptr ? cubeMap->getFace(i)->getWidth() : 0);
        });
        file->unloadContent();
    });
    EXPECT_TRUE(loaded) << reports->joinIntoString("\n");
    EXPECT_EQ(widths, juce::Array<int>({1, 2, 3, 4, 5, 6}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
