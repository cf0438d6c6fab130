#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/ColorSelector.kglsl.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
// How a mask combines with the masks before it.
class MaskBlendingMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        add = 0,
        remove = 1,
        multiply = 2,
        replace = 3
    };

    QIX_ENUMERATION(MaskBlendingMode,
                    .elements = {{"add", add}, {"remove", remove}, {"multiply", multiply}, {"replace", replace}})
};

// A 2D mask: which part of a layer or modifier shows, and how strongly. It is
// the canvas of its own picture; the kinds of masks are plug-ins.
class Mask : public AnnotatedElement, public Canvas, public CanvasProvider, public HitTestable
{
public:
    InheritableImageResolution resolution;
    MaskBlendingMode blendingMode;
    qix::Percentage opacity{1.0};
    qix::Boolean inverse;

    qix::Object* getObject() const override { return const_cast<Mask*>(this); }

    QIX_CLASS(Mask, AnnotatedElement, .abstract = true,
              .attributes = {{"friendlyName", "\"2D Mask\""},
                             {"keepNameInFriendlyNames", "True"},
                             {"mainValue", "\"opacity\""},
                             {"secondValue", "\"blendingMode\""},
                             {"presets", "{placementMask = 'PlacementMask void, polygonalMask = 'PolygonalMask void, "
                                         "linearMask = 'LinearMask void, radialMask = 'RadialMask void, "
                                         "noiseMask = 'NoiseMask void, layerMask = 'LayerMask void, "
                                         "colorMask = 'ColorMask void, depthMask = 'DepthMask void, "
                                         "functionMask = 'FunctionMask void}"}},
              .members = {{QIX_MEMBER(resolution), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(blendingMode), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(inverse), .attributes = {{"default", "False"}}}})
};

// How strongly a colour is selected, for the masks that select by colour.
class ColorSelector : public Element
{
public:
    QIX_CLASS(ColorSelector, Element, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Layer_ColorSelector},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/ColorSelector.kglsl\""}})
};
} // namespace kavel
