#include <graphics/GraphicsTypeLibrary.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsCardChoice.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/Matrix.h>
#include <graphics/MultiSamplingQuality.h>
#include <graphics/PixelFormat.h>
#include <graphics/SamplingParameters.h>
#include <graphics/Vector.h>
#include <graphics/VectorConverters.h>

namespace graphics
{
GraphicsTypeLibrary::GraphicsTypeLibrary()
{
    declare<PixelColorSpace>();
    declare<PixelSubSampling>();
    declare<PixelCompression>();
    declare<PixelFormat>();
    declare<TextureWrapMode>();
    declare<SamplingParameters>();
    declare<CubeFace>();
    declare<PixelType>();
    declare<DepthPixelType>();
    declare<PixelComponents>();
    declare<RenderTargetType>();
    declare<RenderTargetParameters>();
    declare<ColorRenderTargetParameters>();
    declare<DepthRenderTargetParameters>();
    declare<MultiSamplingQuality>();
    declare<FrameBufferParameters>();
    declare<GraphicsDeviceParameters>();
    declare<VerticalSynchronizationInterval>();
    declare<GraphicsCardChoice>();
    declare<GraphicsWindowConfiguration>();
    declare<GraphicsContextConfiguration>();
    declare<BufferType>();
    declare<PrimitiveType>();
    declare<IndexBufferType>();
    declare<BufferUsage>();
    declare<GeometryType>();
    declare<CullingMode>();
    declare<WindingOrder>();
    declare<BlendingEquation>();
    declare<BlendingFactor>();
    declare<IVector2d>();
    declare<IVector3d>();
    declare<IVector4d>();
    declare<Vector2d>();
    declare<Vector3d>();
    declare<Vector4d>();
    declare<Matrix3d>();
    declare<Matrix4d>();
    declare<Vector2Buffer>();
    declare<Vector3Buffer>();
    declare<Vector4Buffer>();
    declare<PixelSizeToIVector2d>();
    declare<AngleToVector2d>();
    declare<ColorToVector3d>();
    declare<GammaCorrectionToVector3d>();
}

qix::Library* createGraphicsTypeLibrary()
{
    return new GraphicsTypeLibrary();
}
} // namespace graphics
