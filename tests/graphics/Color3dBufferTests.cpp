#include "GraphicsTestSupport.h"

#include <graphics/Color3dBuffer.h>

#include <qix/core/StateTextParser.h>

#include <cstring>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;
using graphics::OwnedColor3dBuffer;
using graphics::PixelFormat;
using CS = graphics::PixelColorSpace;
using SS = graphics::PixelSubSampling;
using CT = qix::BufferComponentType;
using PC = graphics::PixelCompression;

namespace
{
using VolumeBuffers = GraphicsTest;

const PixelFormat rgba8(CS::rgba, 0, SS::none, CT::int8, PC::none);
} // namespace

TEST_F(VolumeBuffers, SizesAreComputedFromWidthHeightAndDepth)
{
    OwnedColor3dBuffer volume(rgba8);
    EXPECT_TRUE(volume.isEmpty());
    volume.setSize(4, 2, 3);
    EXPECT_EQ(volume.getRowSize(), 16);
    EXPECT_EQ(volume.getSliceSize(), 32);
    EXPECT_EQ(volume.getDataSize(), 96u);
    EXPECT_EQ(volume.getStorageSize(), 96u);
    EXPECT_FALSE(volume.isEmpty());

    volume.setSize(4, 2, 0);
    EXPECT_TRUE(volume.isEmpty());
    EXPECT_EQ(volume.getStorageSize(), 0u);

    // Compressed volumes have no size of their own: the storage stays empty.
    volume.setFormatAndSize(PixelFormat(CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt1), 4, 4, 4);
    EXPECT_EQ(volume.getDataSize(), 0u);
    EXPECT_EQ(volume.getStorageSize(), 0u);
    EXPECT_TRUE(volume.isEmpty());

    auto made = make<OwnedColor3dBuffer>("OwnedColor3dBuffer");
    const uint64_t mark = made->getNumChanges();
    made->setFormatAndSize(PixelFormat(CS::rgb, 0, SS::none, CT::float32, PC::none), 2, 2, 2);
    EXPECT_GT(changes(*made, mark), 0);
    EXPECT_EQ(made->getDataSize(), 96u);
    made->clear(true);
    EXPECT_TRUE(made->isEmpty());
    EXPECT_EQ(made->beginRead(), nullptr);
}

TEST_F(VolumeBuffers, AVolumeComesBackFromItsSideFile)
{
    const juce::File folder = makeDirectory();
    auto volume = make<OwnedColor3dBuffer>("OwnedColor3dBuffer");
    volume->setFormatAndSize(rgba8, 2, 2, 2);
    uint8_t* bytes = volume->beginWrite();
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    volume->endWrite(bytes);

    qix::ExecutionContext context;
    context.addView(new Messages(errors, warnings));
    const juce::File file = folder.getChildFile("lut.state");
    ASSERT_TRUE(volume->saveToFile(context, file));
    auto loaded = make<OwnedColor3dBuffer>("OwnedColor3dBuffer");
    ASSERT_TRUE(loaded->loadFromFile(context, file)) << errors.joinIntoString("\n");
    EXPECT_EQ(loaded->getDepth(), 2);
    ASSERT_EQ(loaded->getStorageSize(), 32u);
    EXPECT_EQ(std::memcmp(loaded->beginRead(), volume->beginRead(), 32), 0);
}

TEST_F(VolumeBuffers, StoredByteCountsMustMatchTheVolume)
{
    const struct
    {
        const char* label;
        const char* sizes;
        size_t bytes;
        const char* report;
    } cases[] = {
        {"oneByteShort", "width = 2, height = 2, depth = 2", 31, "holds 31 bytes where its format and size need 32"},
        {"noBytes", "width = 2, height = 2, depth = 2", 0, "holds 0 bytes where its format and size need 32"},
        {"negativeDepth", "width = 2, height = 2, depth = -2", 0, "Value -2 out of the range of PositiveInteger"},
        {"overflowingSizes", "width = 2147483647, height = 2147483647, depth = 2147483647", 16,
         "need 18446744073709551615"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        errors.clear();
        const juce::String text = "{pixelFormat = {colorSpace = \"rgba\"}, " + juce::String(c.sizes)
                                  + ", pixelBuffer = {buffer = [0 " + juce::String(static_cast<int>(c.bytes)) + "]}}";
        const std::string side(c.bytes, '\x01');
        juce::MemoryInputStream sideStream(side.data(), side.size(), false);
        qix::ExecutionContext context;
        context.addView(new Messages(errors, warnings));
        qix::StateTextParser parser(text, "crafted", context, &sideStream);
        const qix::StatePtr state = parser.parseState(true);
        ASSERT_NE(state, nullptr);

        auto volume = make<OwnedColor3dBuffer>("OwnedColor3dBuffer");
        volume->setFormatAndSize(rgba8, 1, 1, 1);
        EXPECT_FALSE(volume->loadFromState(context, *state));
        EXPECT_TRUE(volume->isEmpty());
        EXPECT_EQ(volume->getStorageSize(), 0u);
        EXPECT_EQ(volume->getDataSize(), 0u);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.report)) << errors[0];
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
