#include <Plugins/Layer/Generator/ProceduralTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>

namespace kavel
{
// The members start at their declared defaults, as the class makes them.
BrickTexture::BrickTexture()
{
    brickSize.setSize(0.3, 0.15, false);
}

CheckerBoardTexture::CheckerBoardTexture()
{
    size.setSize(0.1, 0.1, false);
    size.linked.setValue(true, false);
}

DotsTexture::DotsTexture()
{
    dotSize.setSize(0.1, 0.1, false);
    dotSize.linked.setValue(true, false);
}

LinearGradientTexture::LinearGradientTexture()
{
    segment.begin.setPoint({0.5f, 0.0f}, false);
    segment.end.setPoint({0.5f, 1.0f}, false);
}

SoftEdgeTexture::SoftEdgeTexture() : interval(qix::findClass("Percentage"), 0.5, 1.0, 0.0, 1.0)
{
}

// The functions are of their declared classes however the texture is made.
FunctionCurveTexture::FunctionCurveTexture()
{
    function.setClass(qix::findClass(functionClassExpression));
}

RadialFunctionTexture::RadialFunctionTexture()
{
    function.setClass(qix::findClass(functionClassExpression));
}

bool LinearGradientLayerGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "beginPosition" || name == "endPosition")
        if (auto* segment = castTo<Segment2d>(getVariableByName("segment")))
            return importer.importVariable(name, name == "beginPosition" ? segment->begin : segment->end);
    return ShaderBasedLayerGenerator::loadVariable(importer, name);
}
} // namespace kavel
