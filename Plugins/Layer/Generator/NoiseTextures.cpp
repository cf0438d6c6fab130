#include <Plugins/Layer/Generator/NoiseTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
// The members start at their declared defaults, as the class makes them.
MarbleTexture::MarbleTexture()
{
    // The sides exist once the member knows its generated class.
    if (qix::Class* sizeClass = qix::findClass("Size3d(Real)"))
        noiseScale.setClass(sizeClass);
    setNumber(noiseScale.getX(), 0.5, false);
    setNumber(noiseScale.getY(), 0.1, false);
    setNumber(noiseScale.getZ(), 0.1, false);
    noiseScale.storeProportions();
}

WoodTexture::WoodTexture() : noiseScale(qix::Real::getStaticClass(), 0.5, 0.1)
{
}

NoiseTexture::NoiseTexture() : scale(qix::PositiveReal::getStaticClass(), 0.1, 0.1), offset(glm::vec2(0.5f, 0.5f))
{
    scale.linked.setValue(true, false);
    transport.length.setValue(CueTransport::endless, false);
    octaves.setValue(1, false);
}

double NoiseTexture::getLookupCost()
{
    return static_cast<double>(octaves.getValue()) * 0.5 + 0.7;
}

WhiteNoiseTexture::WhiteNoiseTexture()
{
    transport.length.setValue(CueTransport::endless, false);
}

// The texture is made on first use, here too, so that the name follows the
// function from the first time it is asked for.
static NoiseTexture* noiseTextureOf(const NoiseLayerGenerator& generator)
{
    return qix::Object::castTo<NoiseTexture>(const_cast<NoiseLayerGenerator&>(generator).getShader());
}

juce::String NoiseLayerGenerator::getDefaultFriendlyName() const
{
    if (const NoiseTexture* texture = noiseTextureOf(*this))
        if (const NoiseFunction* function = texture->function.get())
            return function->getFriendlyName() + " Noise";
    return ShaderBasedLayerGenerator::getDefaultFriendlyName();
}

void NoiseLayerGenerator::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    if (NoiseTexture* texture = noiseTextureOf(*this))
        declarator.declare(&texture->function);
    ShaderBasedLayerGenerator::declareFriendlyNameDependencies(declarator);
}
} // namespace kavel
