#pragma once

// The node module's class catalogue and template families, as its registry
// declares them.

#include "KavelSDK/CatalogueTestSupport.h"

namespace nodetest
{
inline const sdktest::CatalogueRow nodeRows[] = {
    {"Placement3d", "Element", true},
    {"PositionOrientationSize3dPlacement", "Placement3d"},
    {"Placed3dElement", "AnnotatedElement", true},
    {"PositionTargetRoll3dPlacement", "Placement3d"},
    {"TargetOrientationDistance3dPlacement", "Placement3d"},
    {"PositionOrientation3dPlacement", "Placement3d"},
    {"LightShader", "Object", true},
    {"StandardLightShader", "LightShader", true},
    {"DefaultLightShader", "LightShader"},
    {"LightShaderSelection", "Selection(LightShader)"},
    {"LightFragmentColorShader", "FragmentColorShader", true},
    {"Light", "Renderable", true},
    {"LightComponentParameters", "Object"},
    {"LightSpecularParameters", "LightComponentParameters"},
    {"StandardLight", "Light", true},
    {"GroupLightShader", "LightShader"},
    {"ParticleAttributes", "Object"},
    {"Field", "AnnotatedElement", true},
    {"PositionSampler", "AnnotatedElement", true},
    {"Mapping3d", "Element", true},
    {"UVMapping", "Mapping3d"},
    {"ClippingDistanceInterval", "Interval(Meters)"},
    {"Frustum", "Mapping3d", true},
    {"OrthographicFrustum", "Frustum"},
    {"PerspectiveFrustum", "Frustum", true},
    {"FieldOfViewPerspectiveFrustum", "PerspectiveFrustum"},
    {"Homogeneous2dVertexModifier", "VertexModifier"},
    {"NodeUser", "AnnotatedElement", true},
    {"RendererDepthSettings", "Object"},
    {"NodeRenderer", "NodeUser", true},
    {"SurfaceState", "Object"},
    {"SurfaceComponentShader", "Object", true},
    {"SurfaceComponent", "AnnotatedElement", true},
    {"LayerBasedSurfaceComponentShader", "SurfaceComponentShader", true},
    {"LayerBasedSurfaceComponent", "SurfaceComponent", true},
    {"DirectionalMapGenerator", "AnnotatedElement", true},
    {"ShaderDirectionalMapGenerator", "DirectionalMapGenerator", true},
    {"DirectionalMapBasedSurfaceComponentShader", "SurfaceComponentShader", true},
    {"DirectionalMapBasedSurfaceComponent", "SurfaceComponent", true},
    {"Camera", "Placed3dElement", true},
    {"AffineCamera", "Camera"},
    {"VertexMask", "AnnotatedElement", true},
    {"FullVertexMask", "VertexMask"},
    {"MultiplyVertexMask", "VertexMask"},
    {"CompositeVertexMask", "VertexMask"},
    {"NodeGenerator", "AnnotatedElement", true},
    {"ParametricNodeGenerator", "NodeGenerator", true},
    {"OwnedNodeGenerator", "NodeGenerator"},
    {"PlaneNodeGenerator", "ParametricNodeGenerator(PlaneGeometry)"},
    {"NodeModifier", "AnnotatedElement", true},
    {"ApplyMaskVertexModifier", "VertexModifier"},
    {"VertexNodeModifier", "NodeModifier", true},
    {"ShaderVertexNodeModifier", "VertexNodeModifier", true},
    {"TextureBasedVertexModifier", "VertexModifier"},
    {"LayerBasedVertexNodeModifier", "VertexNodeModifier", true},
    {"Node", "Renderable"},
};

// Classes whose new instances never compare equal by equals(), so that the
// declaration check compares only what they save: the node and the camera
// own their placement (an owned pointer equals only itself), and the
// field-of-view angles start from a double one step away from the declared
// 32-digit literal, which the saved text does not tell apart.
inline const juce::StringArray neverEqualNodeClasses{"FieldOfViewPerspectiveFrustum", "AffineCamera", "Node"};
// The light components' constructors build them black while their class
// makes them white: only their class's instances take the declared defaults.
inline const juce::StringArray classMadeNodeClasses{"LightComponentParameters", "LightSpecularParameters"};

// The template families: each generator bears its family class's name and
// takes one class argument under the parameter's name.
struct Family
{
    const char* name;
    const char* parameter;
};

inline const Family nodeFamilies[] = {
    {"SurfaceComponent", "shader"},
    {"LayerBasedSurfaceComponent", "shader"},
    {"ShaderDirectionalMapGenerator", "shader"},
    {"DirectionalMapBasedSurfaceComponent", "shader"},
    {"ParametricNodeGenerator", "geometry"},
    {"ShaderVertexNodeModifier", "shader"},
    {"LayerBasedVertexNodeModifier", "shader"},
};
} // namespace nodetest
