#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/FileFormat/TdiIffPixelFileFormat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Writes IFF files: groups and data chunks with big-endian headers, each
// child padded to its group's alignment from the file's start.
class IffWriter
{
public:
    void beginGroup(const char* id, const char* formType, int alignment)
    {
        openGroups.push_back({bytes.size(), alignment});
        appendId(id);
        appendBigEndian32(0);
        appendId(formType);
    }

    void endGroup()
    {
        const Group group = openGroups.back();
        openGroups.pop_back();
        const uint32_t size = static_cast<uint32_t>(bytes.size() - group.start - 8);
        for (int i = 0; i < 4; ++i)
            bytes[group.start + 4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
        pad();
    }

    void chunk(const char* id, const std::vector<uint8_t>& data)
    {
        appendId(id);
        appendBigEndian32(static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        pad();
    }

    std::vector<uint8_t> bytes;

private:
    struct Group
    {
        size_t start;
        int alignment;
    };

    void appendId(const char* id) { bytes.insert(bytes.end(), id, id + 4); }
    void appendBigEndian32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
    }
    void pad()
    {
        if (openGroups.empty())
            return;
        while (bytes.size() % static_cast<size_t>(openGroups.back().alignment) != 0)
            bytes.push_back(0);
    }

    std::vector<Group> openGroups;
};

void appendBigEndian(std::vector<uint8_t>& data, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        data.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> headerChunk(int width, int height, int flags)
{
    std::vector<uint8_t> data;
    appendBigEndian(data, static_cast<uint32_t>(width), 4);
    appendBigEndian(data, static_cast<uint32_t>(height), 4);
    appendBigEndian(data, 0, 4);
    appendBigEndian(data, static_cast<uint32_t>(flags), 4);
    appendBigEndian(data, 0, 2);
    appendBigEndian(data, 4, 2);
    appendBigEndian(data, 0, 4);
    return data;
}

std::vector<uint8_t> littleEndianFloats(float a, float b)
{
    std::vector<uint8_t> data(8);
    uint32_t bits[2] = {};
    std::memcpy(&bits[0], &a, 4);
    std::memcpy(&bits[1], &b, 4);
    for (int i = 0; i < 8; ++i)
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(bits[i / 4] >> (8 * (i % 4)));
    return data;
}

// Runs of one byte (3 or more) as repeats, the rest as literals, each run at
// most 128 bytes.
void appendRunLengthCoded(std::vector<uint8_t>& out, const std::vector<uint8_t>& plane)
{
    size_t i = 0;
    while (i < plane.size())
    {
        size_t same = 1;
        while (i + same < plane.size() && same < 128 && plane[i + same] == plane[i])
            ++same;
        if (same >= 3)
        {
            out.push_back(static_cast<uint8_t>(0x80 | (same - 1)));
            out.push_back(plane[i]);
            i += same;
            continue;
        }
        size_t literal = 0;
        while (i + literal < plane.size() && literal < 128
               && !(i + literal + 2 < plane.size() && plane[i + literal] == plane[i + literal + 1]
                    && plane[i + literal] == plane[i + literal + 2]))
            ++literal;
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), plane.begin() + static_cast<long>(i), plane.begin() + static_cast<long>(i + literal));
        i += literal;
    }
}

// The byte b of the pixel (x, y) of a buffer: varied along both axes, with
// runs of one value in the last byte.
using ByteFunction = std::function<uint8_t(int x, int y, int b)>;

uint8_t patternByte(int x, int y, int b)
{
    if (b == 3)
        return static_cast<uint8_t>(x < 40 ? 255 : 17 * y);
    return static_cast<uint8_t>(x * 3 + y * 5 + b * 70);
}

// A tile chunk's data: its corners, then its pixels' bytes as they are
// (raw), or coded plane by plane from the last plane down, plane p taken
// from byte planeBytes[p] of each pixel.
std::vector<uint8_t> tileChunk(int x1, int y1, int x2, int y2, int bytesPerPixel, const ByteFunction& byteAt,
                               bool coded, const std::vector<int>& planeBytes = {})
{
    std::vector<uint8_t> data;
    for (int corner : {x1, y1, x2, y2})
        appendBigEndian(data, static_cast<uint32_t>(corner), 2);
    if (!coded)
    {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                for (int b = 0; b < bytesPerPixel; ++b)
                    data.push_back(byteAt(x, y, b));
        return data;
    }
    for (int plane = bytesPerPixel - 1; plane >= 0; --plane)
    {
        std::vector<uint8_t> bytes;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                bytes.push_back(byteAt(x, y, planeBytes[static_cast<size_t>(plane)]));
        appendRunLengthCoded(data, bytes);
    }
    return data;
}

struct Corners
{
    int x1, y1, x2, y2;
};

// 64 x 48 in four tiles of 32 x 24.
const Corners quarterTiles[] = {{0, 0, 31, 23}, {32, 0, 63, 23}, {0, 24, 31, 47}, {32, 24, 63, 47}};

// The planes of a coded colour tile, as they follow each other in the chunk
// (the last plane first), fill the bytes 3, 0, 1, 2 of an rgba pixel and
// 0, 1, 2 of an rgb one: entry p is the byte plane p fills.
const std::vector<int> rgbaPlaneBytes = {2, 1, 0, 3};
const std::vector<int> rgbPlaneBytes = {2, 1, 0};
// A depth tile's planes fill bytes 3, 2, 1, 0.
const std::vector<int> depthPlaneBytes = {0, 1, 2, 3};

// A whole image file: a CIMG group with the header, then a TBMP group of the
// given chunks.
std::vector<uint8_t> imageFile(int width, int height, int flags,
                               const std::vector<std::pair<const char*, std::vector<uint8_t>>>& tiles,
                               const char* group = "FOR4", int alignment = 4)
{
    // Chunks of an odd size, which no reader uses, make each group's padding count.
    const std::vector<uint8_t> odd = {1, 2, 3, 4, 5};
    IffWriter writer;
    writer.beginGroup(group, "CIMG", alignment);
    writer.chunk("INFO", odd);
    writer.chunk("TBHD", headerChunk(width, height, flags));
    writer.beginGroup(group, "TBMP", alignment);
    writer.chunk("INFO", odd);
    for (const auto& [id, data] : tiles)
        writer.chunk(id, data);
    writer.endGroup();
    writer.endGroup();
    return writer.bytes;
}

std::vector<std::pair<const char*, std::vector<uint8_t>>> quarterTileChunks(const char* id, int bytesPerPixel,
                                                                            bool coded, const std::vector<int>& planes)
{
    std::vector<std::pair<const char*, std::vector<uint8_t>>> tiles;
    for (const Corners& c : quarterTiles)
        tiles.emplace_back(id, tileChunk(c.x1, c.y1, c.x2, c.y2, bytesPerPixel, patternByte, coded, planes));
    return tiles;
}

// Every byte of the buffer is what the function says inside the rectangle
// and 0 outside it; rows as stored.
void expectBytes(const graphics::Color2dBuffer& buffer, const ByteFunction& byteAt, const Corners& written)
{
    const uint8_t* pixels = buffer.beginRead();
    ASSERT_NE(pixels, nullptr);
    const int bytesPerPixel = buffer.getBytesPerPixel();
    int wrong = 0;
    for (int y = 0; y < buffer.getHeight(); ++y)
        for (int x = 0; x < buffer.getWidth(); ++x)
            for (int b = 0; b < bytesPerPixel; ++b)
            {
                const bool inside = x >= written.x1 && x <= written.x2 && y >= written.y1 && y <= written.y2;
                const int wanted = inside ? byteAt(x, y, b) : 0;
                const int got = pixels[y * buffer.getRowSize() + x * bytesPerPixel + b];
                if (got != wanted && ++wrong <= 5)
                    ADD_FAILURE() << "byte " << b << " of pixel " << x << ", " << y << ": " << got << " not " << wanted;
            }
    buffer.endRead(pixels);
}

class IffReader : public layerplugintest::LayerPluginTest
{
};

// Images written with raw and coded tiles, in each alignment, read back as
// written; the buffers' formats follow the header's flags.
TEST_F(IffReader, TilesReadBackAsWritten)
{
    struct Row
    {
        const char* name;
        std::vector<uint8_t> file;
        int64_t colorSpace;
        Corners written;
    };
    const Corners whole{0, 0, 63, 47};
    const Row rows[] = {
        {"rgba, 4 raw tiles", imageFile(64, 48, 3, quarterTileChunks("RGBA", 4, false, {})),
         graphics::PixelColorSpace::rgba, whole},
        {"rgba, 4 coded tiles", imageFile(64, 48, 3, quarterTileChunks("RGBA", 4, true, rgbaPlaneBytes)),
         graphics::PixelColorSpace::rgba, whole},
        {"rgb, 4 coded tiles", imageFile(64, 48, 1, quarterTileChunks("RGBA", 3, true, rgbPlaneBytes)),
         graphics::PixelColorSpace::rgb, whole},
        {"FORM groups, aligned to 2",
         imageFile(64, 48, 3, quarterTileChunks("RGBA", 4, true, rgbaPlaneBytes), "FORM", 2),
         graphics::PixelColorSpace::rgba, whole},
        {"FOR8 groups, aligned to 8",
         imageFile(64, 48, 3, quarterTileChunks("RGBA", 4, true, rgbaPlaneBytes), "FOR8", 8),
         graphics::PixelColorSpace::rgba, whole},
        {"one tile",
         imageFile(64, 48, 3, {{"RGBA", tileChunk(32, 0, 63, 23, 4, patternByte, true, rgbaPlaneBytes)}}),
         graphics::PixelColorSpace::rgba,
         {32, 0, 63, 23}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        kavel::TdiIffImage image;
        ASSERT_TRUE(kavel::readTdiIffChunks(row.file.data(), row.file.size(), image));
        ASSERT_NE(image.color.get(), nullptr);
        EXPECT_EQ(image.depth.get(), nullptr);
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 48);
        const graphics::Color2dBuffer& color = *image.color;
        EXPECT_EQ(color.getName(), "Color");
        EXPECT_EQ(color.getWidth(), 64);
        EXPECT_EQ(color.getHeight(), 48);
        EXPECT_EQ(color.getPixelFormat().getColorSpace(), row.colorSpace);
        EXPECT_TRUE(color.getPixelFormat().isBottomToTop());
        EXPECT_EQ(color.getPixelFormat().getComponentType(), qix::BufferComponentType::int8);
        expectBytes(color, patternByte, row.written);

        juce::String error;
        const qix::Ref<graphics::Color2dBuffer> read(kavel::readTdiIffImage(row.file.data(), row.file.size(), error));
        ASSERT_NE(read.get(), nullptr);
        EXPECT_TRUE(error.isEmpty());
        expectBytes(*read, patternByte, row.written);
    }
}

// Depth tiles, the clip range and the eye ratio go to the image holder; the
// reader returns the colour alone.
TEST_F(IffReader, DepthTilesAndLittleEndianFloatsGoToTheImage)
{
    auto tiles = quarterTileChunks("ZBUF", 4, true, depthPlaneBytes);
    tiles.emplace_back("RGBA", tileChunk(0, 0, 63, 47, 4, patternByte, false));
    tiles.emplace_back("CLPZ", littleEndianFloats(0.25f, 1000.0f));
    tiles.emplace_back("ESXY", littleEndianFloats(1.5f, 0.75f));
    const std::vector<uint8_t> file = imageFile(64, 48, 1 | 2 | 4, tiles);
    kavel::TdiIffImage image;
    ASSERT_TRUE(kavel::readTdiIffChunks(file.data(), file.size(), image));
    ASSERT_NE(image.depth.get(), nullptr);
    EXPECT_EQ(image.depth->getName(), "Depth");
    EXPECT_EQ(image.depth->getPixelFormat().getColorSpace(), graphics::PixelColorSpace::depth);
    EXPECT_EQ(image.depth->getPixelFormat().getComponentType(), qix::BufferComponentType::float32);
    EXPECT_TRUE(image.depth->getPixelFormat().isBottomToTop());
    expectBytes(*image.depth, patternByte, {0, 0, 63, 47});
    expectBytes(*image.color, patternByte, {0, 0, 63, 47});
    EXPECT_EQ(image.clipNear, 0.25f);
    EXPECT_EQ(image.clipFar, 1000.0f);
    EXPECT_EQ(image.eyeX, 1.5f);
    EXPECT_EQ(image.eyeY, 0.75f);

    juce::String error;
    const qix::Ref<graphics::Color2dBuffer> read(kavel::readTdiIffImage(file.data(), file.size(), error));
    ASSERT_NE(read.get(), nullptr);
    EXPECT_EQ(read->getName(), "Color");

    // Without the chunks the defaults stay.
    const std::vector<uint8_t> plain = imageFile(4, 4, 1, {});
    kavel::TdiIffImage defaults;
    ASSERT_TRUE(kavel::readTdiIffChunks(plain.data(), plain.size(), defaults));
    EXPECT_EQ(defaults.clipNear, 0.0f);
    EXPECT_EQ(defaults.clipFar, 1.0f);
    EXPECT_EQ(defaults.eyeX, 1.0f);
    EXPECT_EQ(defaults.eyeY, 1.0f);
}

// Tiles reaching past the image land clipped, tiles turned inside out are
// skipped, and a chunk cut short ends the walk with what came before it.
TEST_F(IffReader, DamagedTilesAndChunksStayInsideTheImage)
{
    // A raw tile of 32 x 16 from (48, 40) covers (48..63, 40..47) of the image.
    const auto past = imageFile(64, 48, 3, {{"RGBA", tileChunk(48, 40, 79, 55, 4, patternByte, false)}});
    // A coded one from (60, 0) over 65535 columns: only 4 columns are inside.
    const auto wide =
        imageFile(64, 48, 3, {{"RGBA", tileChunk(60, 0, 65535, 0, 4, patternByte, true, rgbaPlaneBytes)}});
    auto insideOut = tileChunk(10, 10, 20, 20, 4, patternByte, false);
    insideOut[4] = 0;
    insideOut[5] = 5;
    const auto skipped = imageFile(64, 48, 3, {{"RGBA", insideOut}});
    // The third tile claims more than its group holds: the first two remain.
    std::vector<uint8_t> cut = imageFile(64, 48, 3, quarterTileChunks("RGBA", 4, false, {}));
    const uint8_t tileId[] = {'R', 'G', 'B', 'A'};
    size_t third = 0;
    for (int found = 0; found < 3; ++found)
        third = static_cast<size_t>(
            std::search(cut.begin() + static_cast<long>(third) + 1, cut.end(), std::begin(tileId), std::end(tileId))
            - cut.begin());
    ASSERT_LT(third + 8, cut.size());
    cut[third + 4] = 0x00;
    cut[third + 5] = 0x01;
    // A tile far from the image writes nothing.
    const auto away = imageFile(64, 48, 3, {{"RGBA", tileChunk(100, 100, 101, 101, 4, patternByte, false)}});

    struct Row
    {
        const char* name;
        const std::vector<uint8_t>& file;
        Corners written;
    };
    const Row rows[] = {
        {"past the corner", past, {48, 40, 63, 47}}, {"wide coded tile", wide, {60, 0, 63, 0}},
        {"inside out", skipped, {1, 1, 0, 0}},       {"third tile too long", cut, {0, 0, 63, 23}},
        {"away from the image", away, {1, 1, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        kavel::TdiIffImage image;
        ASSERT_TRUE(kavel::readTdiIffChunks(row.file.data(), row.file.size(), image));
        ASSERT_NE(image.color.get(), nullptr);
        expectBytes(*image.color, patternByte, row.written);
    }
}

// Files that give no buffer: not an image group, a size the engine does not
// take, no colour flag, too few bytes.
TEST_F(IffReader, FilesWithoutAnImageGiveNoBuffer)
{
    IffWriter tiles;
    tiles.beginGroup("FOR4", "TBMP", 4);
    tiles.chunk("RGBA", tileChunk(0, 0, 1, 1, 4, patternByte, false));
    tiles.endGroup();
    IffWriter catalogue;
    catalogue.beginGroup("CAT4", "CIMG", 4);
    catalogue.chunk("TBHD", headerChunk(4, 4, 1));
    catalogue.endGroup();
    std::vector<uint8_t> oversized = imageFile(4, 4, 1, {});
    const std::vector<uint8_t> elevenBytes(oversized.begin(), oversized.begin() + 11);
    oversized[7] = static_cast<uint8_t>(oversized[7] + 1);
    struct Row
    {
        const char* name;
        std::vector<uint8_t> file;
        bool walked;
    };
    const Row rows[] = {
        {"first group of tiles", tiles.bytes, false},
        {"width 0", imageFile(0, 48, 3, quarterTileChunks("RGBA", 4, false, {})), true},
        {"width 20000", imageFile(20000, 48, 3, {}), true},
        {"height 20000", imageFile(4, 20000, 3, {}), true},
        {"depth without colour", imageFile(64, 48, 4, quarterTileChunks("ZBUF", 4, false, {})), true},
        {"first chunk larger than the file", oversized, false},
        {"eleven bytes", elevenBytes, false},
        {"no bytes", {}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        kavel::TdiIffImage image;
        EXPECT_EQ(kavel::readTdiIffChunks(row.file.data(), row.file.size(), image), row.walked);
        juce::String error;
        EXPECT_EQ(kavel::readTdiIffImage(row.file.data(), row.file.size(), error), nullptr);
        EXPECT_TRUE(error.isEmpty());
    }
    // A catalogue of image form type is walked like a form.
    kavel::TdiIffImage image;
    EXPECT_TRUE(kavel::readTdiIffChunks(catalogue.bytes.data(), catalogue.bytes.size(), image));
    EXPECT_NE(image.color.get(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
