#include <graphics/GLSamplerBinding.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLPixelBuffer.h>
#include <graphics/Sampler.h>
#include <graphics/SamplingParametersManager.h>

namespace graphics
{
GLuint bindSampler(GLGraphicsContext& context, GLFunctions& functions, GLuint unit, SamplerPixelBuffer& sampler)
{
    PixelBuffer* texture = sampler.getPixelBuffer();
    GLPixelBuffer* side = texture != nullptr ? texture->getGLPixelBuffer() : nullptr;
    const GLuint name = side != nullptr ? side->getTextureName(functions) : 0;
    const bool mipMaps = side != nullptr && texture->hasMipMaps();

    const GLenum target = getSamplerTextureTarget(sampler);
    if (functions.getActiveTexture() != GL_TEXTURE0 + unit)
        functions.activeTexture(GL_TEXTURE0 + unit);
    GLTextureBindingCache& bindings = functions.getTextureBindings(GLPixelBuffer::getCacheTarget(target));
    if (bindings.getBoundTexture() != name)
        bindings.bindTexture(name);

    const GLSamplingParameters* state = context.getSamplingParameters(sampler.samplingParameters, mipMaps ? 1 : 0);
    const GLuint samplerObject = state != nullptr ? state->getSampler() : 0;
    if (functions.getBoundSampler(unit) != samplerObject)
        functions.bindSampler(unit, samplerObject);
    return name;
}
} // namespace graphics
