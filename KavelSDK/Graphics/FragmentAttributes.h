#pragma once

#include <KavelSDK/Graphics/ColorFragmentOutputAttributes.kglsl.h>
#include <KavelSDK/Graphics/FragmentAttributes.kglsl.h>

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// The attributes a fragment stage receives (its dialect struct).
class FragmentAttributes : public qix::Object
{
public:
    QIX_CLASS(FragmentAttributes, Object,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_FragmentAttributes},
                             {"shaderSourceCodeOrigin", "\"Graphics/FragmentAttributes.kglsl\""}})
};

// The output of a colour fragment stage (its dialect struct).
class ColorFragmentOutputAttributes : public qix::Object
{
public:
    QIX_CLASS(ColorFragmentOutputAttributes, Object,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_ColorFragmentOutputAttributes},
                             {"shaderSourceCodeOrigin", "\"Graphics/ColorFragmentOutputAttributes.kglsl\""}})
};
} // namespace kavel
