#include <graphics/ColorBuffer.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLResampledFrameBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLPixelBuffers.h>
#include <graphics/ReusableGraphicsContextObjectManager.h>
#include <graphics/TextureUploads.h>

#include <qix/containers/MemoryBlockDescription.h>

#include <algorithm>

namespace graphics
{
GLFrameBuffer::GLFrameBuffer(GLGraphicsContext* owningContext, ReusableGraphicsContextObjectManager* owningPool,
                             const juce::String& name)
    : FrameBuffer(name),
      context(owningContext),
      pool(owningPool),
      deleter(owningContext != nullptr ? owningContext->getDeleter() : nullptr)
{
}

GLFrameBuffer::~GLFrameBuffer()
{
    releaseGraphicsResources();
}

void GLFrameBuffer::recordUse() const
{
    if (pool != nullptr && pool->isDescribing())
        return;
    if (context != nullptr)
        lastUse = context->getFrameIndex();
}

namespace
{
int64_t targetBytes(const RenderTargetParameters& request, int width, int height, int samples, bool mipMaps)
{
    const PixelFormat format = request.getPixelFormat();
    int levels = 0;
    const uint64_t bytes = getMipChainSize2D(format, width, height, format.getRowSize(width), mipMaps, levels);
    const int64_t perFace = static_cast<int64_t>(bytes) * std::max(1, samples);
    return request.targetType.getValue() == RenderTargetType::cubeMap ? perFace * 6 : perFace;
}
} // namespace

bool GLFrameBuffer::makeTarget(GLFunctions& functions, const RenderTargetParameters& request, int colorIndex,
                               juce::String& message)
{
    const PixelFormat format = request.getPixelFormat();
    const bool color = format.getColorSpace() != PixelColorSpace::depth;
    const int width = parameters.width.getValue();
    const int height = parameters.height.getValue();
    const int samples = parameters.multiSampling.getValue();
    const bool mipMaps = parameters.enableMipMapping.getValue();
    Target target;
    target.color = color;
    target.attachment = color ? static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + colorIndex) : GL_DEPTH_ATTACHMENT;
    const auto internal = static_cast<GLenum>(format.getGLInternalFormat());

    const int64_t kind = request.targetType.getValue();
    if (kind == RenderTargetType::buffer || samples > 1)
    {
        functions.genRenderbuffers(1, &target.renderbuffer);
        const GLuint previous = functions.getRenderbuffer();
        functions.bindRenderbuffer(target.renderbuffer);
        const bool stored =
            samples > 1 ? functions.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height)
                        : functions.renderbufferStorage(GL_RENDERBUFFER, internal, width, height);
        functions.bindRenderbuffer(previous);
        targets.push_back(std::move(target));
        if (!stored)
            message = "Out of video memory for a render buffer of " + juce::String(width) + "x" + juce::String(height);
        return stored;
    }

    if (kind == RenderTargetType::pixel2dBuffer)
    {
        const GLuint texture = createTexture(functions, GL_TEXTURE_2D, mipMaps);
        int levels = 0;
        if (mipMaps)
            getMipChainSize2D(format, width, height, format.getRowSize(width), true, levels);
        auto* buffer = new GLPixel2dBuffer(getName(), deleter, texture, true, format, width, height, levels);
        target.texture = buffer;
        texImage2D(functions, GL_TEXTURE_2D, 0, width, height, format.getRowSize(width), format, 0, nullptr);
        if (mipMaps)
            generateMipmaps(functions, GL_TEXTURE_2D, 0);
        functions.getTextureBindings(GLFunctions::TextureTarget::texture2d).bindTexture(0);
        targets.push_back(std::move(target));
        return texture != 0;
    }
    if (kind == RenderTargetType::cubeMap && width == height)
    {
        const GLuint texture = createTexture(functions, GL_TEXTURE_CUBE_MAP, mipMaps);
        allocateCubeMapFaces(functions, 0, width, format);
        if (mipMaps)
            generateMipmaps(functions, GL_TEXTURE_CUBE_MAP, 0);
        functions.getTextureBindings(GLFunctions::TextureTarget::cubeMap).bindTexture(0);
        target.texture = new GLPixelCubeMapBuffer(getName(), deleter, texture, format, width, 0);
        targets.push_back(std::move(target));
        return texture != 0;
    }
    message = "Unsupported render target: " + request.targetType.toString() + " of " + juce::String(width) + "x"
              + juce::String(height);
    return false;
}

bool GLFrameBuffer::initialize(const FrameBufferParameters& requested, juce::String& message)
{
    requested.copyTo(parameters);
    const int width = parameters.width.getValue();
    const int height = parameters.height.getValue();
    if (width <= 0 || height <= 0)
    {
        message = "Empty frame buffer size " + juce::String(width) + "x" + juce::String(height);
        return false;
    }
    GLFunctions* functions = context != nullptr ? context->getCurrentFunctions() : nullptr;
    if (functions == nullptr)
    {
        message = "No OpenGL context is current";
        return false;
    }

    int64_t bytes = 0;
    for (int i = 0; i < parameters.renderTargets.size(); ++i)
        bytes += targetBytes(*parameters.renderTargets[i], width, height, parameters.multiSampling.getValue(),
                             parameters.enableMipMapping.getValue());
    if (!context->ensureFreeVideoMemory(bytes))
    {
        message = "Not enough video memory for " + juce::String(bytes) + " bytes";
        return false;
    }

    int colorIndex = 0;
    for (int i = 0; i < parameters.renderTargets.size(); ++i)
    {
        const RenderTargetParameters& request = *parameters.renderTargets[i];
        const bool color = request.getPixelFormat().getColorSpace() != PixelColorSpace::depth;
        if (!makeTarget(*functions, request, colorIndex, message))
        {
            releaseGraphicsResources();
            return false;
        }
        if (color)
            ++colorIndex;
    }
    memorySize = bytes;

    multi = context->createMultiContextFrameBuffer(getName());
    GLNativeFrameBuffer* native = multi->getNativeFrameBuffer(functions);
    if (native == nullptr || !attach(*functions, *native))
    {
        message = "Incomplete frame buffer of " + juce::String(width) + "x" + juce::String(height);
        releaseGraphicsResources();
        return false;
    }
    return true;
}

bool GLFrameBuffer::attach(GLFunctions& functions, GLNativeFrameBuffer& native)
{
    const GLuint previous = functions.getDrawFramebuffer();
    functions.bindDrawFramebuffer(native.framebuffer);
    for (const Target& target : targets)
    {
        if (target.renderbuffer != 0)
            functions.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, target.attachment, GL_RENDERBUFFER,
                                              target.renderbuffer);
        else if (auto* cube = dynamic_cast<GLPixelCubeMapBuffer*>(target.texture.get()))
            functions.framebufferTexture2D(GL_DRAW_FRAMEBUFFER, target.attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                                           cube->getTextureId(), 0);
        else if (target.texture)
            functions.framebufferTexture2D(GL_DRAW_FRAMEBUFFER, target.attachment, GL_TEXTURE_2D,
                                           target.texture->getTextureId(), 0);
    }
    selectDrawBuffers(functions, GL_NONE);
    GLenum status = 0;
    const bool complete = functions.isFramebufferComplete(GL_DRAW_FRAMEBUFFER, status);
    functions.bindDrawFramebuffer(previous);
    native.attached = complete;
    return complete;
}

void GLFrameBuffer::selectDrawBuffers(GLFunctions& functions, GLenum only) const
{
    std::vector<GLenum> drawBuffers;
    for (const Target& target : targets)
        if (target.color && (only == GL_NONE || target.attachment == only))
            drawBuffers.push_back(target.attachment);
    if (drawBuffers.empty())
        functions.drawBuffer(GL_NONE);
    else
        functions.drawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
}

void GLFrameBuffer::drawFirstRenderTargetOnly(bool only)
{
    const GLenum first = getColorAttachment(0);
    if (first == GL_NONE)
        return;
    const GLuint framebuffer = getFramebufferForCurrentContext();
    if (framebuffer == 0)
        return;
    // The selection belongs to the frame buffer object, bound or not.
    GLFunctions& functions = *context->getCurrentFunctions();
    const GLuint previous = functions.getDrawFramebuffer();
    functions.bindDrawFramebuffer(framebuffer);
    selectDrawBuffers(functions, only ? first : GL_NONE);
    functions.bindDrawFramebuffer(previous);
}

GLenum GLFrameBuffer::getColorAttachment(int index) const
{
    if (index < 0 || index >= static_cast<int>(targets.size()) || !targets[static_cast<size_t>(index)].color)
        return GL_NONE;
    return targets[static_cast<size_t>(index)].attachment;
}

bool GLFrameBuffer::hasDepthAttachment() const
{
    return std::any_of(targets.begin(), targets.end(), [](const Target& t) { return !t.color; });
}

GLuint GLFrameBuffer::getFramebufferForCurrentContext()
{
    if (multi == nullptr || context == nullptr)
        return 0;
    GLFunctions* functions = context->getCurrentFunctions();
    GLNativeFrameBuffer* native = multi->getNativeFrameBuffer(functions);
    if (native == nullptr)
        return 0;
    if (!native->attached && !attach(*functions, *native))
        return 0;
    return native->framebuffer;
}

bool GLFrameBuffer::bind()
{
    const GLuint framebuffer = getFramebufferForCurrentContext();
    if (framebuffer == 0)
        return false;
    GLFunctions& functions = *context->getCurrentFunctions();
    if (!bound)
    {
        previousDraw = functions.getDrawFramebuffer();
        previousRead = functions.getReadFramebuffer();
        previousViewport = functions.getViewport();
    }
    functions.bindDrawFramebuffer(framebuffer);
    functions.bindReadFramebuffer(framebuffer);
    functions.viewport(0, 0, parameters.width.getValue(), parameters.height.getValue());
    bound = true;
    recordUse();
    return true;
}

void GLFrameBuffer::unbind()
{
    GLFunctions* functions = context != nullptr ? context->getCurrentFunctions() : nullptr;
    if (!bound || functions == nullptr)
        return;
    functions->bindDrawFramebuffer(previousDraw);
    functions->bindReadFramebuffer(previousRead);
    functions->viewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    bound = false;
    if (!parameters.enableMipMapping.getValue())
        return;
    for (const Target& target : targets)
    {
        if (!target.texture || target.renderbuffer != 0)
            continue;
        GLPixelBuffer* gl = target.texture->getGLPixelBuffer();
        const GLuint previous = gl->bind(*functions);
        generateMipmaps(*functions, gl->getTarget(), 0);
        gl->restoreBinding(*functions, previous);
    }
}

Pixel2dBuffer* GLFrameBuffer::getRenderTargetPixel2dBuffer(int index) const
{
    if (index < 0 || index >= static_cast<int>(targets.size()))
        return nullptr;
    recordUse();
    return dynamic_cast<Pixel2dBuffer*>(targets[static_cast<size_t>(index)].texture.get());
}

PixelCubeMapBuffer* GLFrameBuffer::getRenderTargetPixelCubeMapBuffer(int index) const
{
    if (index < 0 || index >= static_cast<int>(targets.size()))
        return nullptr;
    recordUse();
    return dynamic_cast<PixelCubeMapBuffer*>(targets[static_cast<size_t>(index)].texture.get());
}

bool GLFrameBuffer::downloadTo(Color2dBuffer& target, int renderTarget)
{
    if (renderTarget < 0 || renderTarget >= static_cast<int>(targets.size()) || parameters.multiSampling.getValue() > 1)
        return false;
    const Target& source = targets[static_cast<size_t>(renderTarget)];
    const int width = parameters.width.getValue();
    const int height = parameters.height.getValue();
    const PixelFormat& format = target.getPixelFormat();
    if (!source.color || target.getWidth() != width || target.getHeight() != height || format.isCompressed()
        || !target.hasReadableRows())
        return false;
    const GLuint framebuffer = getFramebufferForCurrentContext();
    if (framebuffer == 0)
        return false;
    GLFunctions& functions = *context->getCurrentFunctions();
    uint8_t* pixels = target.beginWrite();
    if (pixels == nullptr)
        return false;
    const GLuint previousReadBuffer = functions.getReadFramebuffer();
    const GLuint packBuffer = functions.getBufferBinding(GL_PIXEL_PACK_BUFFER_BINDING);
    if (packBuffer != 0)
        functions.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    functions.bindReadFramebuffer(framebuffer);
    functions.readBuffer(source.attachment);
    {
        GLPixelStoreScope scope(functions, true, target.getRowSize(), width, format.getBytesPerPixel());
        functions.readPixels(0, 0, width, height, format.getGLFormat(), format.getGLType(), pixels);
    }
    functions.bindReadFramebuffer(previousReadBuffer);
    if (packBuffer != 0)
        functions.bindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    target.endWrite(pixels);
    recordUse();
    return true;
}

bool GLFrameBuffer::copyToPixelBuffer(int renderTarget, Pixel2dBuffer& target, int level)
{
    const GLenum readAttachment = getColorAttachment(renderTarget);
    GLPixelBuffer* texture = target.getGLPixelBuffer();
    const int width = parameters.width.getValue();
    const int height = parameters.height.getValue();
    if (readAttachment == GL_NONE || texture == nullptr || texture->getTarget() != GL_TEXTURE_2D
        || texture->getTexture() == 0 || level < 0 || level > target.getNumMipMapLevels()
        || std::max(1, target.getWidth() >> level) != width || std::max(1, target.getHeight() >> level) != height
        || parameters.multiSampling.getValue() > 1 || context == nullptr)
        return false;
    const GLuint framebuffer = getFramebufferForCurrentContext();
    GLFunctions* functions = context->getCurrentFunctions();
    if (framebuffer == 0 || functions == nullptr)
        return false;
    const GLuint previousRead = functions->getReadFramebuffer();
    functions->bindReadFramebuffer(framebuffer);
    functions->readBuffer(readAttachment);
    const GLuint previousTexture = texture->bind(*functions);
    functions->copyTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, 0, 0, width, height);
    texture->restoreBinding(*functions, previousTexture);
    if (readAttachment != getColorAttachment(0))
        functions->readBuffer(getColorAttachment(0));
    functions->bindReadFramebuffer(previousRead);
    recordUse();
    return true;
}

void GLFrameBuffer::blitColorTo(int sourceRenderTarget, FrameBuffer& target, int targetRenderTarget, int32_t filter)
{
    GLFrameBuffer* destination = dynamic_cast<GLFrameBuffer*>(&target);
    if (auto* resampled = dynamic_cast<GLResampledFrameBuffer*>(&target))
        destination = resampled->getResolvedFrameBuffer();
    if (destination == nullptr || context == nullptr)
        return;
    const GLenum readAttachment = getColorAttachment(sourceRenderTarget);
    const GLenum drawAttachment = destination->getColorAttachment(targetRenderTarget);
    if (readAttachment == GL_NONE || drawAttachment == GL_NONE)
        return;
    const GLuint source = getFramebufferForCurrentContext();
    const GLuint drawn = destination->getFramebufferForCurrentContext();
    GLFunctions* functions = context->getCurrentFunctions();
    if (source == 0 || drawn == 0 || functions == nullptr)
        return;
    const GLuint previousRead = functions->getReadFramebuffer();
    const GLuint previousDraw = functions->getDrawFramebuffer();
    // A blit is clipped by the scissor box; the copy is of the whole area.
    const bool scissored = functions->isEnabled(GLFunctions::Capability::scissorTest);
    if (scissored)
        functions->disable(GLFunctions::Capability::scissorTest);
    functions->bindReadFramebuffer(source);
    functions->bindDrawFramebuffer(drawn);
    functions->readBuffer(readAttachment);
    const bool onlyTarget = destination->getNumRenderTargets() == 1;
    if (!onlyTarget)
        destination->selectDrawBuffers(*functions, drawAttachment);
    functions->blitFramebuffer(0, 0, parameters.width.getValue(), parameters.height.getValue(), 0, 0,
                               destination->parameters.width.getValue(), destination->parameters.height.getValue(),
                               GL_COLOR_BUFFER_BIT, filter == 0 ? GL_NEAREST : GL_LINEAR);
    if (!onlyTarget)
        destination->selectDrawBuffers(*functions, GL_NONE);
    // Reads of the frame buffer go to its first colour target again.
    if (readAttachment != getColorAttachment(0) && getColorAttachment(0) != GL_NONE)
        functions->readBuffer(getColorAttachment(0));
    functions->bindReadFramebuffer(previousRead);
    functions->bindDrawFramebuffer(previousDraw);
    if (scissored)
        functions->enable(GLFunctions::Capability::scissorTest);
    recordUse();
    destination->recordUse();
}

void GLFrameBuffer::blitDepthTo(FrameBuffer& target)
{
    GLFrameBuffer* destination = dynamic_cast<GLFrameBuffer*>(&target);
    if (auto* resampled = dynamic_cast<GLResampledFrameBuffer*>(&target))
        destination = resampled->getResolvedFrameBuffer();
    if (destination == nullptr || destination == this || context == nullptr || !hasDepthAttachment()
        || !destination->hasDepthAttachment())
        return;
    // A depth blit cannot scale.
    const int width = parameters.width.getValue();
    const int height = parameters.height.getValue();
    if (destination->parameters.width.getValue() != width || destination->parameters.height.getValue() != height)
        return;
    const GLuint source = getFramebufferForCurrentContext();
    const GLuint drawn = destination->getFramebufferForCurrentContext();
    GLFunctions* functions = context->getCurrentFunctions();
    if (source == 0 || drawn == 0 || functions == nullptr)
        return;
    const GLuint previousRead = functions->getReadFramebuffer();
    const GLuint previousDraw = functions->getDrawFramebuffer();
    const bool scissored = functions->isEnabled(GLFunctions::Capability::scissorTest);
    if (scissored)
        functions->disable(GLFunctions::Capability::scissorTest);
    functions->bindReadFramebuffer(source);
    functions->bindDrawFramebuffer(drawn);
    functions->blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    functions->bindReadFramebuffer(previousRead);
    functions->bindDrawFramebuffer(previousDraw);
    if (scissored)
        functions->enable(GLFunctions::Capability::scissorTest);
    recordUse();
    destination->recordUse();
}

void GLFrameBuffer::releaseGraphicsResources()
{
    for (Target& target : targets)
    {
        if (target.renderbuffer != 0 && deleter != nullptr)
            deleter->deleteObject(GLObjectDeleter::Kind::renderbuffer, target.renderbuffer);
        if (target.texture)
            target.texture->getGLPixelBuffer()->release();
    }
    targets.clear();
    multi.reset();
    memorySize = 0;
}

void GLFrameBuffer::describeMemory(qix::MemoryBlockDescription* block)
{
    if (block == nullptr)
        return;
    block->identifier.setValue(getName(), false);
    block->sizeInBytes.setValue(static_cast<uint64_t>(memorySize), false);
    block->addProperty("size",
                       juce::String(parameters.width.getValue()) + "x" + juce::String(parameters.height.getValue()));
}

DummyGLFrameBuffer::DummyGLFrameBuffer(GLGraphicsContext* owningContext,
                                       ReusableGraphicsContextObjectManager* owningPool)
    : GLFrameBuffer(owningContext, owningPool, "dummy")
{
}
} // namespace graphics
