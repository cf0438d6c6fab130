#include <graphics/GraphicsTypeLibrary.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/Matrix.h>
#include <graphics/PixelFormat.h>
#include <graphics/Vector.h>

namespace graphics
{
namespace
{
// Nine points of the unit square; y grows downwards.
const char* const vector2dPresets = "{\n"
                                    "center = {x=0.5, y=0.5},\n"
                                    "left = {x=0.0, y=0.5},\n"
                                    "topLeft = {x=0.0, y=0.0},\n"
                                    "top = {x=0.5, y=0.0},\n"
                                    "topRight = {x=1.0, y=0.0},\n"
                                    "right = {x=1.0, y=0.5},\n"
                                    "bottomRight = {x=1.0, y=1.0},\n"
                                    "bottom = {x=0.5, y=1.0},\n"
                                    "bottomLeft = {x=0.0, y=1.0}\n"
                                    "}";
} // namespace

using qix::DeclaredClass;
using qix::memberAccess;

GraphicsTypeLibrary::GraphicsTypeLibrary()
{
    declare("PixelColorSpace", new PixelColorSpaceClass());
    declare("PixelSubSampling", new PixelSubSamplingClass());
    declare("PixelCompression", new PixelCompressionClass());
    declare("PixelFormat", new DeclaredClass<PixelFormat>(
                               {"Object",
                                false,
                                {},
                                {{"PixelColorSpace", "colorSpace", &memberAccess<&PixelFormat::colorSpace>},
                                 {"Integer", "flags", &memberAccess<&PixelFormat::flags>},
                                 {"PixelSubSampling", "subSampling", &memberAccess<&PixelFormat::subSampling>},
                                 {"BufferComponentType", "componentType", &memberAccess<&PixelFormat::componentType>},
                                 {"PixelCompression", "compression", &memberAccess<&PixelFormat::compression>}}}));
    declare("TextureWrapMode", new TextureWrapModeClass());
    declare("CubeFace", new CubeFaceClass());
    declare("PixelType", new PixelTypeClass());
    declare("DepthPixelType", new DepthPixelTypeClass());
    declare("PixelComponents", new PixelComponentsClass());
    declare("RenderTargetType", new RenderTargetTypeClass());
    declare("VerticalSynchronizationInterval", new VerticalSynchronizationIntervalClass());
    declare("BufferType", new BufferTypeClass());
    declare("PrimitiveType", new PrimitiveTypeClass());
    declare("IndexBufferType", new IndexBufferTypeClass());
    declare("BufferUsage", new BufferUsageClass());
    declare("GeometryType", new GeometryTypeClass());
    declare("CullingMode", new CullingModeClass());
    declare("WindingOrder", new WindingOrderClass());
    declare("BlendingEquation", new BlendingEquationClass());
    declare("BlendingFactor", new BlendingFactorClass());
    declare("IVector2d", new DeclaredClass<IVector2d>({"Object",
                                                       false,
                                                       {},
                                                       {{"Integer", "x", &memberAccess<&IVector2d::x>},
                                                        {"Integer", "y", &memberAccess<&IVector2d::y>}}}));
    declare("IVector3d", new DeclaredClass<IVector3d>({"Object",
                                                       false,
                                                       {},
                                                       {{"Integer", "x", &memberAccess<&IVector3d::x>},
                                                        {"Integer", "y", &memberAccess<&IVector3d::y>},
                                                        {"Integer", "z", &memberAccess<&IVector3d::z>}}}));
    declare("IVector4d", new DeclaredClass<IVector4d>({"Object",
                                                       false,
                                                       {},
                                                       {{"Integer", "x", &memberAccess<&IVector4d::x>},
                                                        {"Integer", "y", &memberAccess<&IVector4d::y>},
                                                        {"Integer", "z", &memberAccess<&IVector4d::z>},
                                                        {"Integer", "w", &memberAccess<&IVector4d::w>}}}));
    declare("Vector2d", new DeclaredClass<Vector2d>({"Object",
                                                     false,
                                                     {{"presets", vector2dPresets}},
                                                     {{"Real", "x", &memberAccess<&Vector2d::x>},
                                                      {"Real", "y", &memberAccess<&Vector2d::y>}}}));
    declare("Vector3d", new DeclaredClass<Vector3d>({"Object"}));
    declareGenerator("Vector3d", new Vector3dClassGenerator());
    declare("Vector4d", new DeclaredClass<Vector4d>({"Object",
                                                     false,
                                                     {},
                                                     {{"Real", "x", &memberAccess<&Vector4d::x>},
                                                      {"Real", "y", &memberAccess<&Vector4d::y>},
                                                      {"Real", "z", &memberAccess<&Vector4d::z>},
                                                      {"Real", "w", &memberAccess<&Vector4d::w>}}}));
    declare(
        "Matrix3d",
        new DeclaredClass<Matrix3d>(
            {"Object",
             false,
             {},
             {{"Vector3d(Real)", "x", &memberAccess<&Matrix3d::x>, false, {{"default", "{x=1.0, y=0.0, z=0.0}"}}},
              {"Vector3d(Real)", "y", &memberAccess<&Matrix3d::y>, false, {{"default", "{x=0.0, y=1.0, z=0.0}"}}},
              {"Vector3d(Real)", "z", &memberAccess<&Matrix3d::z>, false, {{"default", "{x=0.0, y=0.0, z=1.0}"}}}}}));
    declare(
        "Matrix4d",
        new DeclaredClass<Matrix4d>(
            {"Object",
             false,
             {{"heightWhenUsedInParameterRow", "70"}, {"resizableWhenUsedInParameterRow", "False"}},
             {{"Vector4d", "x", &memberAccess<&Matrix4d::x>, false, {{"default", "{x=1.0, y=0.0, z=0.0, w=0.0}"}}},
              {"Vector4d", "y", &memberAccess<&Matrix4d::y>, false, {{"default", "{x=0.0, y=1.0, z=0.0, w=0.0}"}}},
              {"Vector4d", "z", &memberAccess<&Matrix4d::z>, false, {{"default", "{x=0.0, y=0.0, z=1.0, w=0.0}"}}},
              {"Vector4d", "w", &memberAccess<&Matrix4d::w>, false, {{"default", "{x=0.0, y=0.0, z=0.0, w=1.0}"}}}}}));
    declare("Vector2Buffer", new DeclaredClass<Vector2Buffer>({"ResizableBuffer"}));
    declare("Vector3Buffer", new DeclaredClass<Vector3Buffer>({"ResizableBuffer"}));
    declare("Vector4Buffer", new DeclaredClass<Vector4Buffer>({"ResizableBuffer"}));
}

GraphicsTypeLibrary::~GraphicsTypeLibrary()
{
    undoDeclarations();
    removeEverything();
}

qix::Library* createGraphicsTypeLibrary()
{
    return new GraphicsTypeLibrary();
}
} // namespace graphics
