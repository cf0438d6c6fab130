#include <graphics/GraphicsBufferLibrary.h>

#include <graphics/Color3dBuffer.h>
#include <graphics/JuceImageColor2dBuffer.h>

namespace graphics
{
using qix::DeclaredClass;
using qix::memberAccess;

GraphicsBufferLibrary::GraphicsBufferLibrary()
{
    declare("ColorBuffer", new DeclaredClass<ColorBuffer>({"NameableObject", true}));
    declare("Color2dBuffer",
            new DeclaredClass<Color2dBuffer>({"ColorBuffer", true, {{"heightWhenUsedInParameterRow", "180"}}}));
    declare("OwnedColor2dBuffer",
            new DeclaredClass<OwnedColor2dBuffer>(
                {"Color2dBuffer",
                 false,
                 {},
                 {{"PixelFormat", "pixelFormat", &memberAccess<&OwnedColor2dBuffer::pixelFormat>},
                  {"Integer", "lineStride", &memberAccess<&OwnedColor2dBuffer::lineStride>},
                  {"PositiveInteger", "width", &memberAccess<&OwnedColor2dBuffer::width>},
                  {"PositiveInteger", "height", &memberAccess<&OwnedColor2dBuffer::height>},
                  {"UInt8Buffer", "pixelBuffer", &memberAccess<&OwnedColor2dBuffer::pixelBuffer>}}}));
    declare("Color3dBuffer",
            new DeclaredClass<Color3dBuffer>({"ColorBuffer", true, {{"heightWhenUsedInParameterRow", "180"}}}));
    declare("OwnedColor3dBuffer",
            new DeclaredClass<OwnedColor3dBuffer>(
                {"Color3dBuffer",
                 false,
                 {},
                 {{"PixelFormat", "pixelFormat", &memberAccess<&OwnedColor3dBuffer::pixelFormat>},
                  {"PositiveInteger", "width", &memberAccess<&OwnedColor3dBuffer::width>},
                  {"PositiveInteger", "height", &memberAccess<&OwnedColor3dBuffer::height>},
                  {"PositiveInteger", "depth", &memberAccess<&OwnedColor3dBuffer::depth>},
                  {"UInt8Buffer", "pixelBuffer", &memberAccess<&OwnedColor3dBuffer::pixelBuffer>}}}));
    addSubLibrary(new GraphicsBufferColor2dBufferLibrary());
}

GraphicsBufferLibrary::~GraphicsBufferLibrary()
{
    removeSubLibrary("Color2dBuffer");
    undoDeclarations();
    removeEverything();
}

GraphicsBufferColor2dBufferLibrary::GraphicsBufferColor2dBufferLibrary()
{
    declare("JuceImageColor2dBuffer", new DeclaredClass<JuceImageColor2dBuffer>({"Color2dBuffer", true}));
}

GraphicsBufferColor2dBufferLibrary::~GraphicsBufferColor2dBufferLibrary()
{
    undoDeclarations();
    removeEverything();
}

qix::Library* createGraphicsBufferLibrary()
{
    return new GraphicsBufferLibrary();
}
} // namespace graphics
