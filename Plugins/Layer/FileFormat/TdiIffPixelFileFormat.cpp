#include <Plugins/Layer/FileFormat/TdiIffPixelFileFormat.h>

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>

#include <cstring>
#include <vector>

namespace kavel
{
namespace
{
constexpr uint32_t fourCC(const char (&id)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24)
           | (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16)
           | (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8)
           | static_cast<uint32_t>(static_cast<uint8_t>(id[3]));
}

// Groups nested deeper than this are skipped: a file of nothing but group
// headers would otherwise walk as deep as it is long.
constexpr int maximumGroupDepth = 64;

// The alignment of the chunks inside a group chunk of this id; 0 for a data
// chunk.
uint64_t findGroupAlignment(uint32_t id)
{
    switch (id)
    {
        case fourCC("FORM"):
        case fourCC("CAT "):
        case fourCC("LIST"):
        case fourCC("PROP"): return 2;
        case fourCC("FOR4"):
        case fourCC("CAT4"):
        case fourCC("LIS4"):
        case fourCC("PRO4"): return 4;
        case fourCC("FOR8"):
        case fourCC("CAT8"):
        case fourCC("LIS8"):
        case fourCC("PRO8"): return 8;
        default: return 0;
    }
}

uint32_t readIffUint32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
           | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t readIffUint16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

float readLittleEndianFloat(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
                          | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The walk over one file's bytes. Every chunk is bounded by its group, and
// every group by the file.
class IffWalk
{
public:
    IffWalk(const uint8_t* bytes, uint64_t length, TdiIffImage& target) : data(bytes), size(length), image(target) {}

    bool walkFile()
    {
        if (size < 12)
            return false;
        const uint32_t id = readIffUint32(data);
        const uint64_t chunkSize = readIffUint32(data + 4);
        const uint64_t alignment = findGroupAlignment(id);
        if (alignment == 0 || chunkSize < 4 || chunkSize > size - 8 || readIffUint32(data + 8) != fourCC("CIMG"))
            return false;
        walkGroup(12, 8 + chunkSize, alignment, fourCC("CIMG"), 1);
        return true;
    }

private:
    // False when a chunk does not fit: the walk ends there.
    bool walkGroup(uint64_t position, uint64_t end, uint64_t alignment, uint32_t formType, int depth)
    {
        while (position < end)
        {
            if (end - position < 8)
                return false;
            const uint32_t id = readIffUint32(data + position);
            const uint64_t chunkSize = readIffUint32(data + position + 4);
            const uint64_t content = position + 8;
            if (chunkSize > end - content)
                return false;
            const uint64_t childAlignment = findGroupAlignment(id);
            if (childAlignment != 0)
            {
                if (chunkSize >= 4 && depth < maximumGroupDepth
                    && !walkGroup(content + 4, content + chunkSize, childAlignment, readIffUint32(data + content),
                                  depth + 1))
                    return false;
            }
            else
                readDataChunk(formType, id, data + content, chunkSize);
            position = content + chunkSize;
            position = (position + alignment - 1) / alignment * alignment;
        }
        return true;
    }

    void readDataChunk(uint32_t formType, uint32_t id, const uint8_t* chunk, uint64_t chunkSize)
    {
        if (formType == fourCC("CIMG") && id == fourCC("TBHD"))
            readHeader(chunk, chunkSize);
        else if (formType == fourCC("TBMP"))
        {
            if (id == fourCC("RGBA"))
                readTile(image.color.get(), chunk, chunkSize);
            else if (id == fourCC("ZBUF"))
                readTile(image.depth.get(), chunk, chunkSize);
            else if (id == fourCC("CLPZ") && chunkSize >= 8)
            {
                image.clipNear = readLittleEndianFloat(chunk);
                image.clipFar = readLittleEndianFloat(chunk + 4);
            }
            else if (id == fourCC("ESXY") && chunkSize >= 8)
            {
                image.eyeX = readLittleEndianFloat(chunk);
                image.eyeY = readLittleEndianFloat(chunk + 4);
            }
        }
    }

    void readHeader(const uint8_t* chunk, uint64_t chunkSize)
    {
        if (chunkSize < 24)
            return;
        const auto width = static_cast<int32_t>(readIffUint32(chunk));
        const auto height = static_cast<int32_t>(readIffUint32(chunk + 4));
        // The buffers get the size the header claims: one the engine does not
        // take is refused.
        if (width < 1 || height < 1 || width > maximumImageSide || height > maximumImageSide)
            return;
        image.width = width;
        image.height = height;
        image.flags = static_cast<int32_t>(readIffUint32(chunk + 12));
        image.tileCount = static_cast<int16_t>(readIffUint16(chunk + 18));
        image.color = nullptr;
        image.depth = nullptr;
        if ((image.flags & 1) != 0)
        {
            const bool alpha = (image.flags & 2) != 0;
            image.color = makeBuffer("Color", alpha ? graphics::PixelColorSpace::rgba : graphics::PixelColorSpace::rgb,
                                     qix::BufferComponentType::int8);
        }
        if ((image.flags & 4) != 0)
            image.depth = makeBuffer("Depth", graphics::PixelColorSpace::depth, qix::BufferComponentType::float32);
    }

    qix::Ref<graphics::OwnedColor2dBuffer> makeBuffer(const char* name, int64_t colorSpace, int64_t componentType)
    {
        qix::Ref<graphics::OwnedColor2dBuffer> buffer(new graphics::OwnedColor2dBuffer());
        const graphics::PixelFormat format(colorSpace, graphics::PixelFormat::bottomToTopFlag,
                                           graphics::PixelSubSampling::none, componentType,
                                           graphics::PixelCompression::none);
        if (!buffer->allocate(format, image.width, image.height))
            return {};
        buffer->setName(name, false);
        return buffer;
    }

    // A tile lands where its header says, clipped to the buffer.
    void readTile(graphics::OwnedColor2dBuffer* buffer, const uint8_t* chunk, uint64_t chunkSize)
    {
        if (buffer == nullptr || chunkSize < 8)
            return;
        const int x1 = readIffUint16(chunk);
        const int y1 = readIffUint16(chunk + 2);
        const int x2 = readIffUint16(chunk + 4);
        const int y2 = readIffUint16(chunk + 6);
        if (x2 < x1 || y2 < y1)
            return;
        Tile tile;
        tile.x1 = x1;
        tile.y1 = y1;
        tile.width = x2 - x1 + 1;
        tile.height = y2 - y1 + 1;
        tile.bytesPerPixel = buffer->getBytesPerPixel();
        tile.components = static_cast<int>(buffer->getPixelFormat().getNumComponents());
        tile.rowSize = buffer->getRowSize();
        tile.columns = juce::jlimit(0, tile.width, buffer->getWidth() - x1);
        tile.rows = juce::jlimit(0, tile.height, buffer->getHeight() - y1);
        if (tile.columns == 0 || tile.rows == 0)
            return;
        const uint8_t* payload = chunk + 8;
        const uint64_t payloadSize = chunkSize - 8;
        uint8_t* pixels = buffer->beginReadWrite();
        if (pixels == nullptr)
            return;
        if (payloadSize == uint64_t(tile.width) * uint64_t(tile.height) * uint64_t(tile.bytesPerPixel))
            copyRawTile(tile, payload, pixels);
        else
            decodeTilePlanes(tile, payload, payloadSize, pixels);
        buffer->endReadWrite(pixels);
    }

    struct Tile
    {
        int x1 = 0;
        int y1 = 0;
        int width = 0;
        int height = 0;
        // The part inside the buffer, from the tile's first column and row.
        int columns = 0;
        int rows = 0;
        int bytesPerPixel = 0;
        int components = 0;
        int64_t rowSize = 0;
    };

    static void copyRawTile(const Tile& tile, const uint8_t* payload, uint8_t* pixels)
    {
        const size_t tileRow = size_t(tile.width) * size_t(tile.bytesPerPixel);
        const size_t copied = size_t(tile.columns) * size_t(tile.bytesPerPixel);
        for (int k = 0; k < tile.rows; ++k)
            std::memcpy(pixels + (tile.y1 + k) * tile.rowSize + int64_t(tile.x1) * tile.bytesPerPixel,
                        payload + k * tileRow, copied);
    }

    // Each byte plane, the last first, coded in runs: a control byte c with
    // n = (c & 0x7F) + 1, then one byte repeated n times when c has its top
    // bit, else n bytes as they are. A plane's bytes that no run reaches are
    // 0. Planes 0 and 2 of a colour are its third and first bytes.
    void decodeTilePlanes(const Tile& tile, const uint8_t* payload, uint64_t payloadSize, uint8_t* pixels)
    {
        const uint64_t planeSize = uint64_t(tile.width) * uint64_t(tile.height);
        uint64_t position = 0;
        for (int plane = tile.bytesPerPixel - 1; plane >= 0; --plane)
        {
            planeBytes.clear();
            while (planeBytes.size() < planeSize && position < payloadSize)
            {
                const uint8_t control = payload[position];
                const uint64_t count = (control & 0x7Fu) + 1u;
                const bool repeated = (control & 0x80u) != 0;
                const uint64_t coded = repeated ? 1 : count;
                if (planeBytes.size() + count > planeSize || coded > payloadSize - position - 1)
                    break;
                if (repeated)
                    planeBytes.insert(planeBytes.end(), static_cast<size_t>(count), payload[position + 1]);
                else
                    planeBytes.insert(planeBytes.end(), payload + position + 1, payload + position + 1 + count);
                position += 1 + coded;
            }
            int offset = plane;
            if (tile.components > 1 && (plane == 0 || plane == 2))
                offset = 2 - plane;
            writePlane(tile, offset, pixels);
        }
    }

    void writePlane(const Tile& tile, int offset, uint8_t* pixels) const
    {
        const size_t decoded = planeBytes.size();
        for (int k = 0; k < tile.rows; ++k)
        {
            uint8_t* row = pixels + (tile.y1 + k) * tile.rowSize + int64_t(tile.x1) * tile.bytesPerPixel + offset;
            const size_t first = size_t(k) * size_t(tile.width);
            for (int x = 0; x < tile.columns; ++x)
                row[x * tile.bytesPerPixel] = first + size_t(x) < decoded ? planeBytes[first + size_t(x)] : 0;
        }
    }

    const uint8_t* const data;
    const uint64_t size;
    TdiIffImage& image;
    // The decoded bytes of one plane, reused for every tile.
    std::vector<uint8_t> planeBytes;
};

// The whole stream from its start; its position is kept.
juce::MemoryBlock readWholeStream(juce::InputStream& stream)
{
    const int64_t position = stream.getPosition();
    juce::MemoryBlock bytes;
    if (stream.setPosition(0))
        stream.readIntoMemoryBlock(bytes);
    stream.setPosition(position);
    return bytes;
}
} // namespace

bool readTdiIffChunks(const void* data, size_t size, TdiIffImage& image)
{
    if (data == nullptr)
        return false;
    IffWalk walk(static_cast<const uint8_t*>(data), size, image);
    return walk.walkFile();
}

graphics::Color2dBuffer* readTdiIffImage(const void* data, size_t size, juce::String& /*error*/)
{
    TdiIffImage image;
    if (!readTdiIffChunks(data, size, image) || image.color.get() == nullptr)
        return nullptr;
    // The caller takes the buffer as a new object, without a reference.
    graphics::OwnedColor2dBuffer* color = image.color.detachWithoutRelease();
    color->release(false);
    return color;
}

bool TdiIffPixelFileFormat::canRead(FileFormatInput& input) const
{
    juce::InputStream* stream = input.getStream();
    if (stream == nullptr)
        return false;
    const int64_t position = stream->getPosition();
    uint8_t head[12] = {};
    const bool read = stream->setPosition(0) && stream->read(head, sizeof head) == sizeof head;
    const int64_t length = stream->getTotalLength();
    stream->setPosition(position);
    if (!read)
        return false;
    const uint64_t chunkSize = readIffUint32(head + 4);
    return findGroupAlignment(readIffUint32(head)) != 0 && chunkSize >= 4
           && (length < 0 || chunkSize <= static_cast<uint64_t>(length) - 8)
           && readIffUint32(head + 8) == fourCC("CIMG");
}

graphics::Color2dBuffer* TdiIffPixelFileFormat::readPixels(juce::InputStream* stream, juce::String& error) const
{
    if (stream == nullptr)
        return nullptr;
    const juce::MemoryBlock bytes = readWholeStream(*stream);
    return readTdiIffImage(bytes.getData(), bytes.getSize(), error);
}
} // namespace kavel
