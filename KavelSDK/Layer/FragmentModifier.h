#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Layer/AlphaTestFragmentModifier.kglsl.h>
#include <KavelSDK/Layer/DashedFragmentModifier.kglsl.h>
#include <KavelSDK/Layer/FragmentModifier.kglsl.h>
#include <KavelSDK/Layer/HomogeneousClipFragmentModifier.kglsl.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <graphics/Matrix.h>

#include <qix/values/Real.h>

namespace kavel
{
// A piece of fragment-shader code that renderers push for their draws: every
// fragment passes through it after its colour, and it may change the
// fragment's attributes or drop the fragment. It draws helpers as every
// element does (an element is a BuiltinHelpersRenderer).
class FragmentModifier : public AnnotatedElement
{
public:
    QIX_CLASS(FragmentModifier, AnnotatedElement, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Layer_FragmentModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/FragmentModifier.kglsl\""}})
};

// Drops the fragments less opaque than the threshold.
class AlphaTestFragmentModifier : public FragmentModifier
{
public:
    qix::Percentage threshold;

    // With an alpha threshold above 0, takes it on, clamped to [0, 1], and
    // pushes itself on the renderer; whether it did, for the matching pop.
    bool pushForThreshold(GraphicsRenderer& renderer, double alphaThreshold);

    QIX_CLASS(AlphaTestFragmentModifier, FragmentModifier,
              .attributes = {{"shaderSourceCode", shadersource::Layer_AlphaTestFragmentModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/AlphaTestFragmentModifier.kglsl\""},
                             {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(threshold)}})
};

// Drops every other cell of a screen-aligned checkerboard, which draws lines
// dashed.
class DashedFragmentModifier : public FragmentModifier
{
public:
    DashedFragmentModifier();

    Canvas2dSize size;

    QIX_CLASS(DashedFragmentModifier, FragmentModifier,
              .attributes = {{"shaderSourceCode", shadersource::Layer_DashedFragmentModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/DashedFragmentModifier.kglsl\""}},
              .members = {{QIX_MEMBER(size),
                           .attributes = {{"default", "{width=4.0, height=4.0, linked=True, unit=\"pixels\"}"}}}})
};

// Drops the fragments outside the unit square of a 2D frame, given the
// inverse of the matrix that placed the frame in the window.
class HomogeneousClipFragmentModifier : public FragmentModifier
{
public:
    graphics::Matrix4d inverseWindowMatrix;

    QIX_CLASS(HomogeneousClipFragmentModifier, FragmentModifier,
              .attributes = {{"shaderSourceCode", shadersource::Layer_HomogeneousClipFragmentModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/HomogeneousClipFragmentModifier.kglsl\""},
                             {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(inverseWindowMatrix), .attributes = {{"dynamic", "True"}}}})
};
} // namespace kavel
