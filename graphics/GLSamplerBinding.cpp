#include <graphics/GLSamplerBinding.h>

#include <graphics/GLBufferAdapter.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLPixelBuffer.h>
#include <graphics/Sampler.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/SamplingParametersManager.h>

#include <qix/containers/Buffer.h>
#include <qix/core/ExecutionContext.h>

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

    // Anisotropy has no meaning along one dimension, and Mesa's llvmpipe
    // crashes compiling an anisotropic one-dimensional read: those read
    // without it.
    const bool oneDimensional = target == GL_TEXTURE_1D || target == GL_TEXTURE_1D_ARRAY;
    const GLSamplingParameters* state = context.getSamplingParameters(
        sampler.samplingParameters, mipMaps ? 1 : 0, oneDimensional ? 1 : functions.getSamplerAnisotropyLimit());
    const GLuint samplerObject = state != nullptr ? state->getSampler() : 0;
    if (functions.getBoundSampler(unit) != samplerObject)
        functions.bindSampler(unit, samplerObject);
    return name;
}

GLenum getBufferTextureFormat(const qix::Buffer& buffer, GLenum samplerType)
{
    // A buffer made on the card (a capture's output) reads by the layout it
    // was made with.
    const qix::BufferLayout* found = nullptr;
    if (const auto* resizable = dynamic_cast<const qix::ResizableBuffer*>(&buffer))
        found = &resizable->getLayout();
    else if (const auto* adapter = dynamic_cast<const GLBufferAdapter*>(&buffer);
             adapter != nullptr && adapter->hasLayout())
        found = &adapter->getLayout();
    if (found == nullptr)
        return 0;
    const qix::BufferLayout& layout = *found;
    const int64_t componentType = layout.componentType.getValue();
    const uint64_t components = layout.numComponents.getValue();
    // A stride between elements has no buffer-texture format.
    if (layout.stride.getValue() != 0)
        return 0;
    if (samplerType == GL_SAMPLER_BUFFER && componentType == qix::BufferComponentType::float32)
    {
        switch (components)
        {
            case 1: return GL_R32F;
            case 2: return GL_RG32F;
            case 3: return GL_RGB32F;
            case 4: return GL_RGBA32F;
            default: return 0;
        }
    }
    if (samplerType == GL_UNSIGNED_INT_SAMPLER_BUFFER && componentType == qix::BufferComponentType::uint32
        && components == 1)
        return GL_R32UI;
    return 0;
}

GLuint bindBufferSampler(GLGraphicsContext& context, GLFunctions& functions, GLuint unit, GLenum samplerType,
                         qix::Buffer* buffer)
{
    GLuint texture = 0;
    if (buffer != nullptr)
    {
        const GLenum format = getBufferTextureFormat(*buffer, samplerType);
        if (format == 0)
        {
            if (context.reportOnce(GLGraphicsContext::unreadableBufferReport))
                qix::getCurrentExecutionContext().error("A buffer sampler cannot read the elements of "
                                                        + buffer->getClassName() + ": left unbound");
        }
        // Core from OpenGL 4.0 on; on 3.3 only through the extension.
        else if (format == GL_RGB32F && !functions.hasVersion42() && !functions.hasTextureBufferObjectRgb32())
        {
            if (context.reportOnce(GLGraphicsContext::rgb32BufferReport))
                qix::getCurrentExecutionContext().error(
                    "Buffer textures of three 32-bit floats are not supported: left unbound");
        }
        else if (const auto copy = context.getBufferManager().getBuffer(
                     &functions, buffer, "samplerBuffer", BufferType::samplerBuffer, BufferUsage::staticDraw))
            texture = copy->getBufferTexture(functions, format);
    }
    if (functions.getActiveTexture() != GL_TEXTURE0 + unit)
        functions.activeTexture(GL_TEXTURE0 + unit);
    GLTextureBindingCache& bindings = functions.getTextureBindings(GLFunctions::TextureTarget::textureBuffer);
    if (bindings.getBoundTexture() != texture)
        bindings.bindTexture(texture);
    return texture;
}
} // namespace graphics
