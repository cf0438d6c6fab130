#pragma once

// The image and look-up table formats whose readers are not written yet:
// each knows its name and extensions, accepts no file and reads nothing, so
// that a file one of them would claim stays a plain data file meanwhile. Their
// colour buffers are empty.

#include <KavelSDK/File/FileFormat.h>

#include <graphics/Color3dBuffer.h>
#include <graphics/ColorBuffer.h>

namespace kavel
{
// A colour buffer without pixels: the default pixel format and no size.
class EmptyColor2dBuffer : public graphics::Color2dBuffer
{
public:
    graphics::PixelFormat pixelFormat;

    const graphics::PixelFormat& getPixelFormat() const override { return pixelFormat; }
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    const uint8_t* beginRead() const override { return nullptr; }
    uint8_t* beginReadWrite() override { return nullptr; }
    uint64_t getStorageSize() const override { return 0; }
};

// A compressed texture read from a DDS file.
class DdsGLColor2dBuffer : public EmptyColor2dBuffer
{
    QIX_CLASS(DdsGLColor2dBuffer, Color2dBuffer)
};

// Pixels read through libtiff.
class LibTiffColor2dBuffer : public EmptyColor2dBuffer
{
    QIX_CLASS(LibTiffColor2dBuffer, Color2dBuffer)
};

// A pixel format that reads nothing yet.
class DeclaredPixelFileFormat : public PixelFileFormat
{
public:
    bool canRead(FileFormatInput& /*input*/) const override { return false; }
    graphics::Color2dBuffer* readPixels(juce::InputStream* /*stream*/, juce::String& /*error*/) const override
    {
        return nullptr;
    }
};

class DdsPixelFileFormat : public DeclaredPixelFileFormat
{
public:
    juce::String getFormatName() const override { return "Direct Draw Surface"; }
    juce::StringArray getExtensions() const override { return {"dds"}; }

    QIX_CLASS(DdsPixelFileFormat, PixelFileFormat)
};

class TdiIffPixelFileFormat : public DeclaredPixelFileFormat
{
public:
    juce::String getFormatName() const override { return "TDI Explore IFF"; }
    juce::StringArray getExtensions() const override { return {"iff"}; }

    QIX_CLASS(TdiIffPixelFileFormat, PixelFileFormat)
};

// Its one extension is the TDI Explore format's: "tif" and "tiff" files are
// FreeImage's.
class TiffPixelFileFormat : public DeclaredPixelFileFormat
{
public:
    juce::String getFormatName() const override { return "TIFF"; }
    juce::StringArray getExtensions() const override { return {"iff"}; }

    QIX_CLASS(TiffPixelFileFormat, PixelFileFormat)
};

// A look-up table format that reads nothing yet.
class DeclaredLutFileFormat : public FileFormatOf<graphics::Color3dBuffer>
{
public:
    bool canRead(FileFormatInput& /*input*/) const override { return false; }
    qix::Object* read(FileFormatInput& /*input*/) const override { return nullptr; }
};

class CubeLutFileFormat : public DeclaredLutFileFormat
{
public:
    juce::StringArray getExtensions() const override { return {"cube"}; }

    QIX_CLASS(CubeLutFileFormat, FileFormatOf<graphics::Color3dBuffer>)
};

class LookLutFileFormat : public DeclaredLutFileFormat
{
public:
    juce::StringArray getExtensions() const override { return {"look"}; }

    QIX_CLASS(LookLutFileFormat, FileFormatOf<graphics::Color3dBuffer>)
};
} // namespace kavel
