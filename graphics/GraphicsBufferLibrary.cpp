#include <graphics/GraphicsBufferLibrary.h>

#include <graphics/Color3dBuffer.h>
#include <graphics/FrameBuffer.h>
#include <graphics/JuceImageColor2dBuffer.h>
#include <graphics/PixelBuffer.h>
#include <graphics/Sampler.h>

namespace graphics
{
GraphicsBufferLibrary::GraphicsBufferLibrary()
{
    declare<ColorBuffer>();
    declare<Color2dBuffer>();
    declare<OwnedColor2dBuffer>();
    declare<Color3dBuffer>();
    declare<OwnedColor3dBuffer>();
    declare<PixelBuffer>();
    declare<Pixel1dBuffer>();
    declare<Pixel2dBuffer>();
    declare<Pixel3dBuffer>();
    declare<Pixel2dBufferArray>();
    declare<PixelCubeMapBuffer>();
    declare<PixelRectangleBuffer>();
    declare<SamplerPixelBuffer>();
    declare<Sampler1d>();
    declare<Sampler2d>();
    declare<SamplerRectangle>();
    declare<Sampler3d>();
    declare<SamplerCube>();
    declare<Sampler2dArray>();
    declare<FrameBuffer>();
    addSubLibrary(new GraphicsBufferColor2dBufferLibrary());
}

GraphicsBufferColor2dBufferLibrary::GraphicsBufferColor2dBufferLibrary()
{
    declare<JuceImageColor2dBuffer>();
}

qix::Library* createGraphicsBufferLibrary()
{
    return new GraphicsBufferLibrary();
}
} // namespace graphics
