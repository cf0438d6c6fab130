#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <Plugins/Layer/FileFormat/LutFileFormats.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using Entry = std::array<float, 3>;

class LutReaders : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-lut-test-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        LayerPluginTest::TearDown();
    }

    // What the format reads of a file of that name and text, and the errors
    // told to the file's context.
    qix::Ref<qix::Object> readFile(const kavel::FileFormat& format, const juce::String& path, const juce::String& text,
                                   std::vector<juce::String>& events)
    {
        const juce::File native = folder.getChildFile(path);
        EXPECT_TRUE(native.getParentDirectory().createDirectory());
        EXPECT_TRUE(native.replaceWithText(text, false, false, "\n"));
        const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
        EXPECT_NE(file, nullptr);
        if (file == nullptr)
            return {};
        qix::ExecutionContext context;
        context.addView(new runtime_test::RecordingView(events));
        kavel::FileFormatInput input(*file, &context);
        EXPECT_TRUE(format.canRead(input));
        return qix::Ref<qix::Object>(format.read(input));
    }

    juce::File folder;
};

Entry entryAt(const graphics::Color3dBuffer& buffer, int index)
{
    Entry entry{};
    const uint8_t* values = buffer.beginRead();
    std::memcpy(entry.data(), values + index * 12, 12);
    buffer.endRead(values);
    return entry;
}

// Entries first to last - 1 of a 2 x 2 x 2 table, red fastest, a line each;
// the values times the scale.
juce::String cubeLines(int first, int last, float scale = 1.0f)
{
    juce::String lines;
    for (int i = first; i < last; ++i)
        lines << juce::String((i & 1) * scale) << " " << juce::String(((i >> 1) & 1) * scale) << "\t"
              << juce::String((((i >> 2) & 1) * 0.5f + i * 0.01f) * scale) << "\n";
    return lines;
}

juce::String cubeLines(int count)
{
    return cubeLines(0, count);
}

Entry expectedCubeEntry(int i)
{
    return {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), ((i >> 2) & 1) * 0.5f + i * 0.01f};
}

// ".cube" texts that read: the size, the entries filled, the name.
TEST_F(LutReaders, CubeTextsGiveTheirTableInFileOrder)
{
    struct Row
    {
        const char* name;
        juce::String text;
        int filled;
        const char* title;
        int size;
    };
    const Row rows[] = {
        {"8 lines", "LUT_3D_SIZE 2\n" + cubeLines(8), 8, "", 2},
        {"10 lines, the last two ignored", "LUT_3D_SIZE 2\n" + cubeLines(8) + "5 5 5\n6 6 6\n", 8, "", 2},
        {"5 lines, the rest as made", "LUT_3D_SIZE 2\n" + cubeLines(5), 5, "", 2},
        {"domain 0 to 2 halves the values",
         "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\nLUT_3D_SIZE 2\n" + cubeLines(0, 8, 2.0f), 8, "", 2},
        {"comments and blank lines anywhere",
         "# made by hand\n\nTITLE \"Warm look\"\n   \n\t\nLUT_3D_SIZE 2\n# the data\n" + cubeLines(0, 4) + "#more\n\n"
             + cubeLines(4, 8),
         8, "Warm look", 2},
        {"unknown keywords ignored, title unquoted",
         "TITLE grade\nLUT_3D_INPUT_RANGE 0 1\nLUT_3D_SIZE 2\n" + cubeLines(8), 8, "grade", 2},
        {"only headers", "TITLE a\nLUT_3D_SIZE 2\n", 0, "a", 2},
        {"the largest size", "LUT_3D_SIZE 256\n0 0 0\n", 1, "", 256},
        {"data from a line starting like a number", "LUT_3D_SIZE 2\n.0 -0 +0\n", 1, "", 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        juce::String error;
        const qix::Ref<graphics::OwnedColor3dBuffer> buffer(kavel::parseCubeLut(row.text, {}, error));
        ASSERT_NE(buffer.get(), nullptr) << error;
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(buffer->getName(), row.title);
        const graphics::PixelFormat& format = buffer->getPixelFormat();
        EXPECT_EQ(format.getColorSpace(), graphics::PixelColorSpace::rgb);
        EXPECT_EQ(format.getFlags(), 0);
        EXPECT_EQ(format.getComponentType(), qix::BufferComponentType::float32);
        EXPECT_FALSE(format.isCompressed());
        const int size = row.size;
        EXPECT_EQ(buffer->getWidth(), size);
        EXPECT_EQ(buffer->getHeight(), size);
        EXPECT_EQ(buffer->getDepth(), size);
        ASSERT_EQ(buffer->getStorageSize(), static_cast<uint64_t>(size) * size * size * 12);
        if (size != 2)
            continue;
        for (int i = 0; i < 8; ++i)
        {
            const Entry wanted = i < row.filled ? expectedCubeEntry(i) : Entry{0.0f, 0.0f, 0.0f};
            const Entry got = entryAt(*buffer, i);
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(got[c], wanted[c]) << "entry " << i << " component " << c;
        }
    }
}

// ".cube" texts that fail, each with its message.
TEST_F(LutReaders, CubeTextsThatFailSayWhy)
{
    const juce::String data = cubeLines(8);
    const juce::String size = "LUT_3D_SIZE 2\n";
    const std::vector<std::pair<juce::String, juce::String>> rows = {
        {"", "invalid file cannot determine if it a 1D or a 3D lookup table"},
        {"# only a comment\n  \n", "invalid file cannot determine if it a 1D or a 3D lookup table"},
        {"TITLE a\n" + data, "invalid file cannot determine if it a 1D or a 3D lookup table"},
        {"LUT_3D_SIZE 1\n" + data, "invalid size (1) for LUT_3D_SIZE"},
        {"LUT_3D_SIZE 257\n" + data, "invalid size (257) for LUT_3D_SIZE"},
        {"LUT_3D_SIZE 99999999999\n", "invalid size (2147483647) for LUT_3D_SIZE"},
        {"LUT_3D_SIZE 2 2\n" + data, "invalid LUT_3D_SIZE section"},
        {size + size + data, "invalid file with multiple LUT_3D_SIZE section"},
        {"LUT_1D_SIZE 16\n" + data, "lookup table 1D are not supported yet for .cube file format"},
        {"TITLE a\nTITLE b\n" + size + data, "invalid file with multiple TITLE section"},
        {"TITLE a b\n" + size + data, "invalid TITLE section"},
        {"DOMAIN_MIN 0 0\n" + size + data, "invalid DOMAIN section"},
        {"DOMAIN_MAX 1 1 1 1\n" + size + data, "invalid DOMAIN section"},
        {"DOMAIN_MIN 0 0 0\nDOMAIN_MIN 0 0 0\n" + size + data, "invalid file with multiple DOMAIN_MIN section"},
        {"DOMAIN_MAX 1 1 1\nDOMAIN_MAX 1 1 1\n" + size + data, "invalid file with multiple DOMAIN_MAX section"},
        // An empty domain in one component would divide by 0.
        {"DOMAIN_MIN 0 0.5 0\nDOMAIN_MAX 1 0.5 1\n" + size + data, "invalid DOMAIN section"},
        {size + "0 0\n" + data, "invalid color line should be 3 element got 2"},
        {size + "0 0 0\n0 0 0\nLUT_3D_SIZE 2\n", "invalid color line should be 3 element got 2"},
        {size + "0 0 0 0\n", "invalid color line should be 3 element got 4"},
    };
    for (const auto& [text, message] : rows)
    {
        SCOPED_TRACE(text.toStdString());
        juce::String error;
        const qix::Ref<graphics::OwnedColor3dBuffer> buffer(kavel::parseCubeLut(text, {}, error));
        EXPECT_EQ(buffer.get(), nullptr);
        EXPECT_EQ(error, message);
    }
}

// The text of a look file of a table of the size with the given values,
// each as eight digits of its bits.
juce::String lookText(const juce::String& size, const std::vector<float>& values, int digits = 8)
{
    juce::String data;
    for (size_t i = 0; i < values.size(); ++i)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], 4);
        data
            << juce::String::toHexString(static_cast<int>(bits)).paddedLeft('0', 8).substring(8 - digits).toUpperCase();
        if (i % 3 == 2)
            data << "\n  ";
    }
    return "<?xml version=\"1.0\"?>\n<look>\n <LUT>\n  <size>\"" + size + "\"</size>\n  <data>\"\n  " + data
           + "\"</data>\n </LUT>\n</look>\n";
}

std::vector<float> rampValues(int size)
{
    std::vector<float> values;
    for (int i = 0; i < size * size * size * 3; ++i)
        values.push_back(static_cast<float>(i) * 0.125f - 1.0f);
    return values;
}

// Look files that read: their sizes and their floats, bit for bit.
TEST_F(LutReaders, LookTextsGiveTheirFloatsBitForBit)
{
    for (int size : {1, 2, 3})
    {
        SCOPED_TRACE(size);
        const std::vector<float> values = rampValues(size);
        juce::String error;
        const qix::Ref<graphics::OwnedColor3dBuffer> buffer(
            kavel::parseLookLut(lookText(juce::String(size), values), "name", error));
        ASSERT_NE(buffer.get(), nullptr) << error;
        EXPECT_EQ(buffer->getName(), "name");
        EXPECT_EQ(buffer->getWidth(), size);
        EXPECT_EQ(buffer->getDepth(), size);
        EXPECT_EQ(buffer->getPixelFormat().getComponentType(), qix::BufferComponentType::float32);
        ASSERT_EQ(buffer->getStorageSize(), values.size() * 4);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(entryAt(*buffer, static_cast<int>(i / 3))[i % 3], values[i]) << i;
    }
    // "3F800000" is 1.0, lower-case digits as well.
    juce::String error;
    const qix::Ref<graphics::OwnedColor3dBuffer> ones(kavel::parseLookLut(
        "<look><LUT><size>1</size><data>3F800000 3f800000 BF800000</data></LUT></look>", {}, error));
    ASSERT_NE(ones.get(), nullptr) << error;
    EXPECT_EQ(entryAt(*ones, 0), (Entry{1.0f, 1.0f, -1.0f}));
}

// Look files that fail, each with its message.
TEST_F(LutReaders, LookTextsThatFailSayWhy)
{
    const juce::String oneEntry = "3F8000003F8000003F800000";
    const std::vector<std::pair<juce::String, juce::String>> rows = {
        {"", "not a valid xml file"},
        {"<look><LUT>", "not a valid xml file"},
        // JUCE's reader would never return from this one.
        {"<look><LUT><?x?>b</LUT></look>", "not a valid xml file"},
        {"<?xml version=\"1.0\"?><?style x?><look/>", "not a valid xml file"},
        {"<cube/>", "not a look file"},
        {"<look><TABLE/></look>", "Lookup table section is missing from the file"},
        {"<look><LUT><data>" + oneEntry + "</data></LUT></look>", "could not find the size of the lookup table"},
        {"<look><LUT><size><n>1</n></size></LUT></look>", "could not find the size of the lookup table"},
        {"<look><LUT><size>0</size></LUT></look>", "invalid size"},
        {"<look><LUT><size>-3</size></LUT></look>", "invalid size"},
        {"<look><LUT><size>one</size></LUT></look>", "invalid size"},
        {"<look><LUT><size>257</size></LUT></look>", "lookup table is too big"},
        {"<look><LUT><size>1</size></LUT></look>", "could not find the lookup table data"},
        {"<look><LUT><size>1</size><data><d/></data></LUT></look>", "could not find the lookup table data"},
        {"<look><LUT><size>1</size><data>" + oneEntry + "0</data></LUT></look>", "invalid lookup table data"},
        {"<look><LUT><size>1</size><data>3F8000003F800000</data></LUT></look>", "invalid lookup table data"},
        {"<look><LUT><size>1</size><data>3F80000G3F8000003F800000</data></LUT></look>", "invalid lookup table data"},
        {lookText("2", rampValues(2), 7), "invalid lookup table data"},
    };
    for (const auto& [text, message] : rows)
    {
        SCOPED_TRACE(text.toStdString());
        juce::String error;
        const qix::Ref<graphics::OwnedColor3dBuffer> buffer(kavel::parseLookLut(text, "x", error));
        EXPECT_EQ(buffer.get(), nullptr);
        EXPECT_EQ(error, message);
    }
}

// Through the formats: a file that exists is accepted, the look table is
// named after its file, and a failure names the file and the reason and
// gives nothing.
TEST_F(LutReaders, FilesAreReadOrReportedUnderTheirName)
{
    const kavel::CubeLutFileFormat cube;
    const kavel::LookLutFileFormat look;
    std::vector<juce::String> events;

    const qix::Ref<qix::Object> grade = readFile(look, "looks/grade.look", lookText("1", {0.5f, 0.25f, 1.0f}), events);
    auto* table = dynamic_cast<graphics::OwnedColor3dBuffer*>(grade.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getName(), "grade");
    EXPECT_EQ(entryAt(*table, 0), (Entry{0.5f, 0.25f, 1.0f}));

    const qix::Ref<qix::Object> titled =
        readFile(cube, "warm.cube", "TITLE Warm\nLUT_3D_SIZE 2\n" + cubeLines(8), events);
    ASSERT_NE(dynamic_cast<graphics::OwnedColor3dBuffer*>(titled.get()), nullptr);
    EXPECT_EQ(titled->getClassName(), "OwnedColor3dBuffer");
    EXPECT_EQ(dynamic_cast<graphics::OwnedColor3dBuffer*>(titled.get())->getName(), "Warm");
    EXPECT_TRUE(events.empty());

    EXPECT_EQ(readFile(cube, "bad.cube", "LUT_3D_SIZE 1\n", events).get(), nullptr);
    EXPECT_EQ(readFile(look, "bad.look", "<cube/>", events).get(), nullptr);
    EXPECT_EQ(events, (std::vector<juce::String>{"error bad.cube loading error: invalid size (1) for LUT_3D_SIZE",
                                                 "error bad.look loading error: not a look file"}));

    // Bytes that are not UTF-8 are read as Latin-1: a title written by an
    // older tool, or the noise of a damaged look file.
    const juce::File latin = folder.getChildFile("latin.cube");
    const char latinText[] = "TITLE Caf\xe9\nLUT_3D_SIZE 2\n";
    ASSERT_TRUE(latin.replaceWithData(latinText, sizeof latinText - 1));
    const juce::File noise = folder.getChildFile("noise.look");
    const char noiseText[] = "<?\x88\x92\x93\xdf\xff\xff\xff\xff";
    ASSERT_TRUE(noise.replaceWithData(noiseText, sizeof noiseText - 1));
    for (const juce::File& native : {latin, noise})
    {
        const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
        ASSERT_NE(file, nullptr);
        qix::ExecutionContext context;
        context.addView(new runtime_test::RecordingView(events));
        kavel::FileFormatInput input(*file, &context);
        const kavel::FileFormat& format = native == latin ? static_cast<const kavel::FileFormat&>(cube) : look;
        const qix::Ref<qix::Object> read(format.read(input));
        if (native == latin)
        {
            auto* latinTable = dynamic_cast<graphics::OwnedColor3dBuffer*>(read.get());
            ASSERT_NE(latinTable, nullptr);
            EXPECT_EQ(latinTable->getName(), juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9")));
        }
        else
            EXPECT_EQ(read.get(), nullptr);
    }
    EXPECT_EQ(events.back(), "error noise.look loading error: not a valid xml file");

    // A missing file is not read.
    const std::unique_ptr<kavel::File> missing(kavel::createFileForNativeFile(folder.getChildFile("gone.cube")));
    if (missing != nullptr)
    {
        kavel::FileFormatInput input(*missing, nullptr);
        EXPECT_FALSE(cube.canRead(input));
        EXPECT_FALSE(look.canRead(input));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
