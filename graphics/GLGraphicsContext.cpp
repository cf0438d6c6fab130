#include <graphics/Color3dBuffer.h>
#include <graphics/ColorBuffer.h>
#include <graphics/ContextVertexArray.h>
#include <graphics/GLBufferAdapter.h>
#include <graphics/GLColor2dBuffer.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLGraphicsTimer.h>
#include <graphics/GLMultiContextFrameBuffer.h>
#include <graphics/GLPixelBuffers.h>
#include <graphics/GLResampledFrameBuffer.h>
#include <graphics/GLSamplerBinding.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/TextureUploads.h>
#include <graphics/TransformFeedback.h>
#include <graphics/X11GraphicsWindow.h>

#include <qix/core/ExecutionContext.h>
#include <qix/containers/MemoryBlockDescription.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace graphics
{
namespace
{
// Process-wide, one per call site that throttles its reports.
std::atomic<uint64_t> videoMemoryPanicReport{0};
std::atomic<uint64_t> frameBufferCreationReport{0};
std::atomic<uint64_t> openGLErrorReport{0};
std::atomic<bool> pointSizeWarned{false};

constexpr int64_t oneGibibyte = 1073741824;
constexpr GLenum gpuMemoryInfoTotalAvailableMemory = 0x9048;

juce::String glString(const char* text)
{
    return text != nullptr ? juce::String::fromUTF8(text) : juce::String();
}

juce::String getErrorName(GLenum error)
{
    switch (error)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
        default: return "0x" + juce::String::toHexString(static_cast<int>(error));
    }
}

// A colour pixel buffer made or pointed at new sources uploads them at once
// and passes through the upload manager.
template <class Sourced, class Source>
void attachSources(GraphicsContextObjectUploadManager& uploads, Sourced& pixelBuffer,
                   const std::vector<Source*>& buffers)
{
    pixelBuffer.setSources(buffers);
    uploads.registerUpload(&pixelBuffer);
}

template <class Sourced, class Source>
void updateSources(GraphicsContextObjectUploadManager& uploads, PixelBuffer* pixelBuffer,
                   const std::vector<Source*>& buffers)
{
    if (auto* sourced = dynamic_cast<Sourced*>(pixelBuffer))
        attachSources(uploads, *sourced, buffers);
}

void releaseGraphicsResourcesOf(PixelBuffer* pixelBuffer)
{
    if (auto* object = dynamic_cast<GraphicsContextObject*>(pixelBuffer))
        object->releaseGraphicsResources();
}
} // namespace

namespace
{
uint64_t nextGraphicsContextSerial()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

GLGraphicsContext::GLGraphicsContext(GLXGraphicsSystem* system,
                                     const GraphicsContextConfiguration* contextConfiguration,
                                     const ShaderInterface& interface)
    : configuration(contextConfiguration),
      deleter(std::make_shared<GLObjectDeleter>(this)),
      frameBufferPool(this, "Frame Buffer"),
      uploadManager(this),
      graphicsSystem(system),
      bufferManager(deleter),
      samplingParametersManager(deleter),
      transformFeedbackManager(bufferManager),
      managers(this),
      programManager([this] { return getCurrentFunctions(); }, interface, contextConfiguration),
      shaderInterface(interface),
      serial(nextGraphicsContextSerial())
{
    setClass(GraphicsContext::getStaticClass());
    programManager.setSamplerBinder([this](GLFunctions& functions, GLuint unit, SamplerPixelBuffer& sampler) {
        bindSampler(*this, functions, unit, sampler);
    });
    programManager.setBufferBinder(
        [this](GLFunctions& functions, GLuint unit, GLenum samplerType, qix::Buffer* buffer) {
            bindBufferSampler(*this, functions, unit, samplerType, buffer);
        });
}

GLGraphicsContext::~GLGraphicsContext()
{
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    context.enterScope("Deinitialize OpenGL Graphics");
    graphicsEnvironment.deinitialize();
    programManager.deinitialize(context);
    managers.releaseAllObjects();
    bufferArrayManager.releaseAll();
    bufferManager.releaseAll();
    samplingParametersManager.releaseAll();
    transformFeedbackManager.releaseAll();
    // What the current native context still holds of ours goes with it;
    // other contexts' objects go with their contexts.
    if (GLFunctions* functions = getCurrentFunctions())
    {
        bufferArrayPool.releaseContext(functions);
        frameBufferObjectPool.releaseContext(functions);
    }
    deleter->processDeferredDeletions();
    context.leaveScope();
    deleter->detachContext();
}

bool GLGraphicsContext::initialize(qix::ExecutionContext& context)
{
    const qix::ExecutionContextScope scope(context, "Initialize OpenGL Graphics");
    nativeManager = graphicsSystem != nullptr ? graphicsSystem->getNativeContextManager() : nullptr;
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || !functions->hasVersion33())
    {
        context.error("graphic context doesn't support OpenGL 3.3, update your graphic driver.");
        return false;
    }
    vendor = glString(functions->getVendor());
    renderer = glString(functions->getRenderer());
    version = glString(functions->getVersion());
    shadingLanguageVersion = glString(functions->getShadingLanguageVersion());
    amdGpu = functions->isAmd();
    // The program manager has said why when it fails.
    if (!programManager.initialize(context))
        return false;

    managers.add(&uploadManager);
    managers.add(&frameBufferPool);
    totalVideoMemory = computeTotalVideoMemory(*functions);
    usedVideoMemory = 0;
    context.information(toString());

    juce::String environmentError;
    if (!graphicsEnvironment.initialize(environmentError, true))
        context.error(environmentError);
    return true;
}

int64_t GLGraphicsContext::computeTotalVideoMemory(GLFunctions& functions)
{
    if (functions.hasNvxGpuMemoryInfo())
    {
        GLint kilobytes = 0;
        functions.getIntegerv(gpuMemoryInfoTotalAvailableMemory, &kilobytes);
        functions.drainErrors();
        if (kilobytes != 0)
            return static_cast<int64_t>(kilobytes) * 1024;
    }
    // The GPU-association query exists only for WGL: under GLX the
    // extension is never offered, so the next source answers.
    NativeGraphicsContextManager* manager = nativeManager.load();
    const uint64_t bytes = manager != nullptr ? manager->getTotalVideoMemory() : 0;
    return bytes != 0 ? static_cast<int64_t>(bytes) : oneGibibyte;
}

juce::String GLGraphicsContext::toString() const
{
    return "Memory size: " + juce::String(juce::SystemStats::getMemorySizeInMegabytes() + 1) + " MBytes\n\n"
           + "OpenGL vendor: " + vendor + "\n" + "OpenGL render: " + renderer + " version: " + version + "\n"
           + "OpenGL shading language version: " + shadingLanguageVersion + "\n";
}

GLFunctions* GLGraphicsContext::getCurrentFunctions() const
{
    NativeGraphicsContextManager* manager = nativeManager.load();
    if (manager == nullptr)
        return nullptr;
    NativeGraphicsContext* current = manager->getCurrentContext();
    return current != nullptr ? &current->getGLFunctions() : nullptr;
}

int64_t GLGraphicsContext::getMaxAgeOfUnusedObjects() const
{
    return configuration != nullptr ? configuration->maxAgeOfUnusedReusableObjectInFrames.getValue() : 10;
}

GraphicsWindow* GLGraphicsContext::getMainWindow() const
{
    return graphicsSystem != nullptr ? graphicsSystem->getMainWindow() : nullptr;
}

NativeGraphicsContextManager* GLGraphicsContext::getNativeContextManager()
{
    if (nativeManager.load() == nullptr && graphicsSystem != nullptr)
        nativeManager = graphicsSystem->getNativeContextManager();
    return nativeManager.load();
}

// --- frames, memory, reports --------------------------------------------------------------------

void GLGraphicsContext::reportThrottled(const juce::String& scope, const juce::String& text,
                                        std::atomic<uint64_t>& lastReportFrame, bool warning) const
{
    const uint64_t last = lastReportFrame.load();
    if (last != 0 && frameIndex - last <= 500)
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope enter(context, scope);
    if (warning)
        context.warning(text);
    else
        context.error(text);
    lastReportFrame = frameIndex;
}

void GLGraphicsContext::resetReportMarks()
{
    videoMemoryPanicReport = 0;
    frameBufferCreationReport = 0;
    openGLErrorReport = 0;
    pointSizeWarned = false;
}

void GLGraphicsContext::beginFrame(const juce::String& graphicsCardName, uint64_t index)
{
    frameIndex = index;
    managers.beginFrame(index);
    bufferManager.processDeferredDeletions();
    samplingParametersManager.processDeferredDeletions();
    bufferArrayManager.processDeferredDeletions();
    kedid::GraphicsCard* card =
        graphicsEnvironment.isInitialized() ? graphicsEnvironment.findGraphicsCard(graphicsCardName, true) : nullptr;
    usedVideoMemory = card != nullptr ? static_cast<int64_t>(card->getUsedVideoMemory()) : 0;
}

void GLGraphicsContext::releaseUnusedObjects()
{
    managers.releaseUnusedObjects();
    if (GLFunctions* functions = getCurrentFunctions())
    {
        bufferArrayPool.releaseUnused(functions);
        frameBufferObjectPool.releaseUnused(functions);
    }
    programManager.releaseUnused();
}

void GLGraphicsContext::releaseNativeContextObjects()
{
    if (GLFunctions* functions = getCurrentFunctions())
    {
        bufferArrayPool.releaseContext(functions);
        frameBufferObjectPool.releaseContext(functions);
    }
}

bool GLGraphicsContext::ensureFreeVideoMemory(int64_t requestedBytes)
{
    const int64_t total = getTotalVideoMemory();
    const int64_t used = getUsedVideoMemory();
    int64_t available = std::max<int64_t>(0, total - used);
    const int64_t reserve =
        configuration != nullptr ? static_cast<int64_t>(configuration->minimumFreeVideoMemory.getValue()) : 100663296;
    const int64_t needed = requestedBytes + reserve;
    while (available < needed)
    {
        const int64_t freed = managers.releaseOldestUnusedObject();
        if (freed == 0)
            break;
        available += freed;
    }
    if (available >= needed)
        return true;
    reportThrottled("GraphicsContext", "Requested Video Ram panic: " + juce::String(needed), videoMemoryPanicReport,
                    false);
    juce::Logger::outputDebugString("Requested Video Ram panic: " + juce::String(needed));
    juce::Logger::outputDebugString("Total ram: " + juce::String(total));
    juce::Logger::outputDebugString("used ram: " + juce::String(used));
    return false;
}

void GLGraphicsContext::collectMemoryUsage(qix::MemoryBlockDescription* description)
{
    if (description == nullptr)
        return;
    auto* programs = new qix::MemoryBlockDescription("Shader and Program", 0);
    programManager.describeMemory(programs);
    description->addChild(programs);
    auto* buffers = new qix::MemoryBlockDescription("Buffer", 0);
    bufferManager.describeMemory(buffers);
    buffers->updateSize();
    description->addChild(buffers);
    managers.describeMemory(description);
    description->updateSize();
}

GraphicsTimer* GLGraphicsContext::createTimer()
{
    GLFunctions* functions = getCurrentFunctions();
    return functions != nullptr ? new GLGraphicsTimer(*functions) : nullptr;
}

GraphicsTime* GLGraphicsContext::createTime()
{
    GLFunctions* functions = getCurrentFunctions();
    return functions != nullptr ? new GLGraphicsTime(*functions) : nullptr;
}

// --- pixel buffers ---------------------------------------------------------------------------------

qix::Ref<Pixel1dBuffer> GLGraphicsContext::createFloat32Pixel1dBuffer(const std::vector<qix::Buffer*>& buffers,
                                                                      bool withMipMaps)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || buffers.empty() || buffers.front() == nullptr)
        return {};
    const auto width = static_cast<int>(buffers.front()->getDataSize() / sizeof(float));
    if (!ensureFreeVideoMemory(static_cast<int64_t>(width) * 4))
        return {};
    const GLuint texture = createTexture(*functions, GL_TEXTURE_1D, withMipMaps);
    qix::Ref<GLFloat32Pixel1dBuffer> made(new GLFloat32Pixel1dBuffer(deleter, texture, width, withMipMaps));
    attachSources(uploadManager, *made, buffers);
    return qix::Ref<Pixel1dBuffer>(made.get());
}

void GLGraphicsContext::updateFloat32Pixel1dBuffer(Pixel1dBuffer* pixelBuffer, const std::vector<qix::Buffer*>& buffers)
{
    updateSources<GLFloat32Pixel1dBuffer>(uploadManager, pixelBuffer, buffers);
}

void GLGraphicsContext::releasePixel1dBuffer(Pixel1dBuffer* pixelBuffer)
{
    releaseGraphicsResourcesOf(pixelBuffer);
}

qix::Ref<Pixel2dBuffer> GLGraphicsContext::createColorPixel2dBuffer(const std::vector<Color2dBuffer*>& buffers,
                                                                    bool withMipMaps)
{
    qix::Ref<GLColorPixel2dBuffer> made = createUnmanagedColorPixel2dBuffer(buffers, withMipMaps);
    if (!made)
        return {};
    uploadManager.registerUpload(made.get());
    return qix::Ref<Pixel2dBuffer>(made.get());
}

qix::Ref<GLColorPixel2dBuffer>
GLGraphicsContext::createUnmanagedColorPixel2dBuffer(const std::vector<Color2dBuffer*>& buffers, bool withMipMaps)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || buffers.empty() || buffers.front() == nullptr)
        return {};
    const Color2dBuffer& first = *buffers.front();
    int levels = 0;
    const uint64_t bytes = getMipChainSize2D(first.getPixelFormat(), first.getWidth(), first.getHeight(),
                                             first.getRowSize(), withMipMaps, levels);
    if (!ensureFreeVideoMemory(static_cast<int64_t>(bytes)))
        return {};
    const GLuint texture = createTexture(*functions, GL_TEXTURE_2D, withMipMaps);
    functions->getTextureBindings(GLFunctions::TextureTarget::texture2d).bindTexture(0);
    qix::Ref<GLColorPixel2dBuffer> made(new GLColorPixel2dBuffer(deleter, texture, first, withMipMaps));
    // Made at the first buffer's size, so the first upload reallocates.
    {
        const GLuint previous = made->getGLPixelBuffer()->bind(*functions);
        texImage2D(*functions, GL_TEXTURE_2D, 0, first.getWidth(), first.getHeight(), first.getRowSize(),
                   first.getPixelFormat(), first.getPixelFormat().isCompressed() ? first.getDataSize() : 0, nullptr);
        made->getGLPixelBuffer()->restoreBinding(*functions, previous);
    }
    made->setSources(buffers);
    return made;
}

void GLGraphicsContext::updateColorPixel2dBuffer(Pixel2dBuffer* pixelBuffer, const std::vector<Color2dBuffer*>& buffers)
{
    updateSources<GLColorPixel2dBuffer>(uploadManager, pixelBuffer, buffers);
}

Pixel2dBuffer* GLGraphicsContext::createPixel2dBuffer(const juce::String& name, const PixelFormat& format, int width,
                                                      int height, bool withMipMaps)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || width <= 0 || height <= 0)
        return nullptr;
    int levels = 0;
    const uint64_t bytes = getMipChainSize2D(format, width, height, format.getRowSize(width), withMipMaps, levels);
    if (!ensureFreeVideoMemory(static_cast<int64_t>(bytes)))
        return nullptr;
    const GLuint texture = createTexture(*functions, GL_TEXTURE_2D, withMipMaps);
    texImage2D(*functions, GL_TEXTURE_2D, 0, width, height, format.getRowSize(width), format,
               format.isCompressed() ? format.getImageSize(width, height, 0) : 0, nullptr);
    if (withMipMaps)
        generateMipmaps(*functions, GL_TEXTURE_2D, 0);
    functions->getTextureBindings(GLFunctions::TextureTarget::texture2d).bindTexture(0);
    return new GLPixel2dBuffer(name, deleter, texture, true, format, width, height, levels);
}

void GLGraphicsContext::releasePixel2dBuffer(Pixel2dBuffer* pixelBuffer)
{
    releaseGraphicsResourcesOf(pixelBuffer);
}

Pixel2dBuffer* GLGraphicsContext::createReferencePixel2dBuffer(int textureName, const juce::String& name,
                                                               const PixelFormat& format, int width, int height,
                                                               bool withMipMaps)
{
    int levels = 0;
    if (withMipMaps)
        getMipChainSize2D(format, width, height, format.getRowSize(width), true, levels);
    return new GLPixel2dBuffer(name, deleter, static_cast<GLuint>(textureName), false, format, width, height, levels);
}

PixelRectangleBuffer* GLGraphicsContext::createReferencePixelRectangleBuffer(int textureName, const juce::String& name,
                                                                             const PixelFormat& format, int width,
                                                                             int height)
{
    return new GLPixelRectangleBuffer(name, deleter, static_cast<GLuint>(textureName), false, format, width, height);
}

qix::Ref<Pixel3dBuffer> GLGraphicsContext::createColorPixel3dBuffer(const std::vector<Color3dBuffer*>& buffers,
                                                                    bool withMipMaps)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || buffers.empty() || buffers.front() == nullptr)
        return {};
    if (!ensureFreeVideoMemory(static_cast<int64_t>(buffers.front()->getDataSize())))
        return {};
    const GLuint texture = createTexture(*functions, GL_TEXTURE_3D, withMipMaps);
    functions->getTextureBindings(GLFunctions::TextureTarget::texture3d).bindTexture(0);
    qix::Ref<GLColorPixel3dBuffer> made(new GLColorPixel3dBuffer(deleter, texture, *buffers.front(), withMipMaps));
    attachSources(uploadManager, *made, buffers);
    return qix::Ref<Pixel3dBuffer>(made.get());
}

void GLGraphicsContext::updateColorPixel3dBuffer(Pixel3dBuffer* pixelBuffer, const std::vector<Color3dBuffer*>& buffers)
{
    updateSources<GLColorPixel3dBuffer>(uploadManager, pixelBuffer, buffers);
}

Pixel3dBuffer* GLGraphicsContext::createPixel3dBuffer(const juce::String& name, const PixelFormat& format, int width,
                                                      int height, int depth, bool withMipMaps)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || width <= 0 || height <= 0 || depth <= 0)
        return nullptr;
    int levels = 0;
    const int64_t row = format.getRowSize(width);
    const uint64_t bytes = getMipChainSize3D(format, width, height, depth, row, row * height, withMipMaps, levels);
    if (!ensureFreeVideoMemory(static_cast<int64_t>(bytes)))
        return nullptr;
    const GLuint texture = createTexture(*functions, GL_TEXTURE_3D, withMipMaps);
    texImage3D(*functions, GL_TEXTURE_3D, 0, width, height, depth, row, format, 0, nullptr);
    if (withMipMaps)
        generateMipmaps(*functions, GL_TEXTURE_3D, 0);
    functions->getTextureBindings(GLFunctions::TextureTarget::texture3d).bindTexture(0);
    return new GLPixel3dBuffer(name, deleter, texture, format, width, height, depth, levels);
}

void GLGraphicsContext::releasePixel3dBuffer(Pixel3dBuffer* pixelBuffer)
{
    releaseGraphicsResourcesOf(pixelBuffer);
}

Pixel2dBufferArray* GLGraphicsContext::createPixel2dBufferArray(const juce::String& name, const PixelFormat& format,
                                                                int width, int height, int layers, bool withMipMaps)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || width <= 0 || height <= 0 || layers <= 0)
        return nullptr;
    int levels = 0;
    const int64_t row = format.getRowSize(width);
    const uint64_t bytes = getMipChainSize2D(format, width, height, row, withMipMaps, levels) * layers;
    if (!ensureFreeVideoMemory(static_cast<int64_t>(bytes)))
        return nullptr;
    const GLuint texture = createTexture(*functions, GL_TEXTURE_2D_ARRAY, withMipMaps);
    texImage3D(*functions, GL_TEXTURE_2D_ARRAY, 0, width, height, layers, row, format, 0, nullptr);
    if (withMipMaps)
        generateMipmaps(*functions, GL_TEXTURE_2D_ARRAY, 0);
    functions->getTextureBindings(GLFunctions::TextureTarget::texture2dArray).bindTexture(0);
    return new GLPixel2dBufferArray(name, deleter, texture, format, width, height, layers, levels);
}

qix::Ref<PixelCubeMapBuffer>
GLGraphicsContext::createColorPixelCubeMapBuffer(const std::array<Color2dBuffer*, 6>& faces, bool withMipMaps)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr || faces[0] == nullptr || faces[0]->getWidth() != faces[0]->getHeight())
        return {};
    if (!ensureFreeVideoMemory(static_cast<int64_t>(faces[0]->getDataSize()) * 6))
        return {};
    const GLuint texture = createTexture(*functions, GL_TEXTURE_CUBE_MAP, withMipMaps);
    qix::Ref<GLColorPixelCubeMapBuffer> made(new GLColorPixelCubeMapBuffer(deleter, texture, faces, withMipMaps));
    functions->getTextureBindings(GLFunctions::TextureTarget::cubeMap).bindTexture(0);
    uploadManager.registerUpload(made.get());
    return qix::Ref<PixelCubeMapBuffer>(made.get());
}

void GLGraphicsContext::releasePixelCubeMapBuffer(PixelCubeMapBuffer* pixelBuffer)
{
    releaseGraphicsResourcesOf(pixelBuffer);
}

Color2dBuffer* GLGraphicsContext::createColor2dBuffer(const PixelFormat& format, int width, int height, int rowSize,
                                                      bool reallocateOnWrite, int32_t usage)
{
    return new GLColor2dBuffer(deleter, format, width, height, rowSize, reallocateOnWrite, usage);
}

// --- frame buffers -------------------------------------------------------------------------------------

FrameBuffer* GLGraphicsContext::createResampledFrameBuffer(const FrameBufferParameters& parameters,
                                                           juce::String& errorText, const juce::String& name)
{
    auto* frameBuffer = new GLResampledFrameBuffer(this, name);
    if (frameBuffer->initialize(parameters, errorText))
        return frameBuffer;
    delete frameBuffer;
    return nullptr;
}

void GLGraphicsContext::destroyResampledFrameBuffer(FrameBuffer*& frameBuffer)
{
    if (frameBuffer == nullptr)
        return;
    if (auto* resampled = dynamic_cast<GLResampledFrameBuffer*>(frameBuffer))
        resampled->release();
    delete frameBuffer;
    frameBuffer = nullptr;
}

GLFrameBuffer* GLGraphicsContext::createManagedFrameBuffer(const FrameBufferParameters& parameters, qix::Object* owner,
                                                           const juce::String& name)
{
    juce::String message;
    qix::Ref<GLFrameBuffer> frameBuffer = frameBufferPool.acquire(parameters, message);
    if (message.isNotEmpty())
    {
        if (!frameBuffer)
        {
            reportThrottled("GLGraphicsContext::createManagedFrameBuffer", "FrameBuffer creation failed: " + message,
                            frameBufferCreationReport, false);
            return nullptr;
        }
        reportThrottled("GLGraphicsContext::createManagedFrameBuffer", "FrameBuffer creation: " + message,
                        frameBufferCreationReport, true);
    }
    frameBuffer->setOwnerObject(owner);
    frameBuffer->setName(name, true);
    return frameBuffer.get();
}

void GLGraphicsContext::releaseManagedFrameBuffer(GLFrameBuffer* frameBuffer)
{
    // Only frame buffers this context lent are shared; others are left alone.
    if (frameBuffer == nullptr || frameBuffer->isNotReferenceCounted())
        return;
    frameBufferPool.giveBack(qix::Ref<GLFrameBuffer>(frameBuffer));
}

std::shared_ptr<GLMultiContextFrameBuffer> GLGraphicsContext::createMultiContextFrameBuffer(const juce::String& name)
{
    return std::make_shared<GLMultiContextFrameBuffer>(name, frameBufferObjectPool);
}

GLSamplingParameters* GLGraphicsContext::getSamplingParameters(const SamplingParameters& parameters, int withMipMaps,
                                                               int anisotropyLimit)
{
    return samplingParametersManager.get(parameters, withMipMaps, anisotropyLimit);
}

void GLGraphicsContext::setSamplerAnisotropyLimit(int limit)
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->setSamplerAnisotropyLimit(limit);
}

int GLGraphicsContext::getSamplerAnisotropyLimit() const
{
    const GLFunctions* functions = getCurrentFunctions();
    return functions != nullptr ? functions->getSamplerAnisotropyLimit() : 0;
}

// --- buffers and draws -----------------------------------------------------------------------------

qix::Buffer* GLGraphicsContext::createBuffer(const juce::String& name, uint64_t byteSize, const void* initialData,
                                             int32_t type, int32_t usage, qix::BufferLayout* layout)
{
    auto* buffer = new GLBufferAdapter(&bufferManager, name, layout);
    buffer->allocate(byteSize, initialData, type, usage);
    return buffer;
}

qix::Buffer* GLGraphicsContext::createBuffer(const juce::String& name, uint64_t byteSize, const void* initialData,
                                             int32_t type, int32_t usage)
{
    return createBuffer(name, byteSize, initialData, type, usage, nullptr);
}

void GLGraphicsContext::releaseBuffer(qix::Buffer* buffer)
{
    bufferManager.eraseBuffer(buffer);
}

std::shared_ptr<GLMultiContextBufferArray> GLGraphicsContext::getMultiContextBufferArray(qix::BufferArray* arrays,
                                                                                         int32_t type, int32_t usage)
{
    return getMultiContextBufferArray(getCurrentFunctions(), arrays, type, usage);
}

std::shared_ptr<GLMultiContextBufferArray> GLGraphicsContext::getMultiContextBufferArray(GLFunctions* functions,
                                                                                         qix::BufferArray* arrays,
                                                                                         int32_t type, int32_t usage)
{
    if (arrays == nullptr || functions == nullptr)
        return {};
    std::shared_ptr<GLMultiContextBufferArray> array = bufferArrayManager.find(arrays);
    static const juce::String name = "<BufferArray>";
    auto locationOf = [this](const juce::String& layoutName) -> int64_t {
        const auto attribute =
            std::find_if(shaderInterface.vertexAttributes.begin(), shaderInterface.vertexAttributes.end(),
                         [&layoutName](const ShaderVariableLocation& v) { return v.name == layoutName; });
        return attribute != shaderInterface.vertexAttributes.end() ? attribute->location : -1;
    };
    if (array != nullptr && array->getRecordedChanges() == arrays->getNumChanges())
    {
        qix::Buffer* refreshed = nullptr;
        bool bound = true;
        for (int i = 0; i < arrays->size(); ++i)
        {
            // Interleaved elements share one buffer: it is brought up to
            // date once.
            qix::BufferWithLayout* element = (*arrays)[i];
            qix::Buffer* buffer = element->buffer.get();
            if (buffer == nullptr)
                continue;
            if (buffer != refreshed)
                bufferManager.refreshBuffer(functions, buffer, name, type, usage);
            refreshed = buffer;
            // A GPU copy that was forgotten since the bindings were made is
            // made anew: the bindings follow it, or the array would go on
            // drawing the forgotten copy's old values.
            const int64_t location = locationOf(element->layout.getName());
            if (location == -1)
                continue;
            const auto& wanted = array->getWantedBindings();
            const auto at = wanted.find(static_cast<uint64_t>(location));
            if (at == wanted.end()
                || at->second.buffer
                       != bufferManager.getBuffer(functions, buffer, name + ":" + element->layout.getName(), type,
                                                  usage))
                bound = false;
        }
        if (bound)
            return array;
    }
    if (array == nullptr)
    {
        array = std::make_shared<GLMultiContextBufferArray>(name, bufferArrayPool);
        bufferArrayManager.registerArray(arrays, array);
    }
    array->clearWantedBindings();
    for (int i = 0; i < arrays->size(); ++i)
    {
        qix::BufferWithLayout* element = (*arrays)[i];
        qix::Buffer* buffer = element->buffer.get();
        if (buffer == nullptr)
            continue;
        const juce::String& layoutName = element->layout.getName();
        const auto attribute =
            std::find_if(shaderInterface.vertexAttributes.begin(), shaderInterface.vertexAttributes.end(),
                         [&layoutName](const ShaderVariableLocation& v) { return v.name == layoutName; });
        if (attribute == shaderInterface.vertexAttributes.end() || attribute->location == -1)
            continue;
        array->setWantedBinding(static_cast<uint64_t>(attribute->location),
                                bufferManager.getBuffer(functions, buffer, name + ":" + layoutName, type, usage),
                                VertexLayout::from(element->layout));
    }
    array->setRecordedChanges(arrays->getNumChanges());
    return array;
}

namespace
{
// The name index buffers are made under; one string for every draw, which
// would otherwise build its own.
const juce::String& indexBufferName()
{
    static const juce::String name("BufferArray index");
    return name;
}
} // namespace

// The draw lookups of one native context: for each CPU buffer array drawn
// there, its multi-context array and vertex array, and what its buffers
// looked like when they were last brought up to date. A draw of an array
// that changed nothing since then touches neither lock nor map of the
// shared managers. Any of them forgetting something moves the generation,
// and everything remembered is looked up again.
class GLGraphicsContext::DrawLookups : public GLFunctions::ContextData
{
public:
    using ContextData::ContextData;

    // A buffer by its address and serial: a new buffer at a destroyed one's
    // address is another buffer.
    struct Seen
    {
        const qix::Buffer* buffer = nullptr;
        uint64_t serial = 0;
        uint64_t changes = 0;
        uint64_t size = 0;
    };
    struct Lookup
    {
        GLMultiContextBufferArray* array = nullptr;
        ContextVertexArray* vertexArray = nullptr;
        uint64_t arrayChanges = 0;
        std::vector<Seen> buffers;
    };

    // Forgets everything remembered.
    void clear(uint64_t now)
    {
        lookups.clear();
        last = nullptr;
        lastLookup = nullptr;
        generation = now;
    }

    // The lookup of an array, the last one asked for without the map.
    Lookup& find(const qix::BufferArray* arrays)
    {
        if (arrays != last || lastLookup == nullptr)
        {
            lastLookup = &lookups[arrays];
            last = arrays;
        }
        return *lastLookup;
    }

    void forget(const qix::BufferArray* arrays)
    {
        lookups.erase(arrays);
        if (arrays == last)
        {
            last = nullptr;
            lastLookup = nullptr;
        }
    }

    uint64_t generation = 0;

private:
    std::unordered_map<const qix::BufferArray*, Lookup> lookups;
    // The map's entries stay where they are until erased or cleared, which
    // forget and clear above alone do.
    const qix::BufferArray* last = nullptr;
    Lookup* lastLookup = nullptr;
};

uint64_t GLGraphicsContext::getDrawLookupsGeneration() const noexcept
{
    return bufferManager.getGeneration() + bufferArrayManager.getGeneration() + bufferArrayPool.getGeneration();
}

GLMultiContextBufferArray* GLGraphicsContext::prepareDraw(GLFunctions* functions, qix::BufferArray* arrays,
                                                          ContextVertexArray*& vertexArray)
{
    vertexArray = nullptr;
    if (functions == nullptr || arrays == nullptr)
        return nullptr;
    auto* lookups = static_cast<DrawLookups*>(functions->getContextData());
    if (lookups == nullptr || lookups->owner != serial)
    {
        functions->setContextData(std::make_unique<DrawLookups>(serial));
        lookups = static_cast<DrawLookups*>(functions->getContextData());
    }
    const uint64_t generation = getDrawLookupsGeneration();
    if (lookups->generation != generation)
        lookups->clear(generation);
    DrawLookups::Lookup& lookup = lookups->find(arrays);
    if (lookup.array != nullptr && lookup.arrayChanges == arrays->getNumChanges()
        && static_cast<int>(lookup.buffers.size()) == arrays->size())
    {
        bool unchanged = true;
        for (int i = 0; i < arrays->size() && unchanged; ++i)
        {
            const qix::Buffer* buffer = (*arrays)[i]->buffer.get();
            const DrawLookups::Seen& seen = lookup.buffers[static_cast<size_t>(i)];
            unchanged = buffer == seen.buffer
                        && (buffer == nullptr
                            || (buffer->getSerial() == seen.serial && buffer->getNumChanges() == seen.changes
                                && buffer->getDataSize() == seen.size));
        }
        if (unchanged)
        {
            vertexArray = lookup.vertexArray;
            return lookup.array;
        }
    }

    const std::shared_ptr<GLMultiContextBufferArray> array =
        getMultiContextBufferArray(functions, arrays, BufferType::array, BufferUsage::dynamicDraw);
    if (array == nullptr)
    {
        lookups->forget(arrays);
        return nullptr;
    }
    vertexArray = array->getVertexArray(functions);
    // Made or found through the managers, which may have forgotten others
    // meanwhile: what was remembered before is looked up again.
    const uint64_t now = getDrawLookupsGeneration();
    if (now != generation)
        lookups->clear(now);
    DrawLookups::Lookup& fresh = lookups->find(arrays);
    fresh.array = array.get();
    fresh.vertexArray = vertexArray;
    fresh.arrayChanges = arrays->getNumChanges();
    fresh.buffers.clear();
    for (int i = 0; i < arrays->size(); ++i)
    {
        const qix::Buffer* buffer = (*arrays)[i]->buffer.get();
        fresh.buffers.push_back({buffer, buffer != nullptr ? buffer->getSerial() : 0,
                                 buffer != nullptr ? buffer->getNumChanges() : 0,
                                 buffer != nullptr ? buffer->getDataSize() : 0});
    }
    return array.get();
}

bool GLGraphicsContext::drawElements(qix::BufferArray* arrays, int32_t primitiveType, qix::Buffer* indices, int count,
                                     int32_t indexType, int offset)
{
    GLFunctions* functions = getCurrentFunctions();
    ContextVertexArray* vertexArray = nullptr;
    GLMultiContextBufferArray* array = prepareDraw(functions, arrays, vertexArray);
    auto gpuIndices =
        bufferManager.getBuffer(functions, indices, indexBufferName(), BufferType::index, BufferUsage::dynamicDraw);
    return array != nullptr
           && array->drawElements(functions, primitiveType, gpuIndices.get(), count, indexType, offset, vertexArray);
}

bool GLGraphicsContext::drawArrays(qix::BufferArray* arrays, int32_t primitiveType, int first, int count)
{
    GLFunctions* functions = getCurrentFunctions();
    ContextVertexArray* vertexArray = nullptr;
    GLMultiContextBufferArray* array = prepareDraw(functions, arrays, vertexArray);
    return array != nullptr && array->drawArrays(functions, primitiveType, first, count, vertexArray);
}

bool GLGraphicsContext::drawElementsInstanced(qix::BufferArray* arrays, int32_t primitiveType, qix::Buffer* indices,
                                              int count, int32_t indexType, int offset, int instances)
{
    GLFunctions* functions = getCurrentFunctions();
    ContextVertexArray* vertexArray = nullptr;
    GLMultiContextBufferArray* array = prepareDraw(functions, arrays, vertexArray);
    auto gpuIndices =
        bufferManager.getBuffer(functions, indices, indexBufferName(), BufferType::index, BufferUsage::dynamicDraw);
    return array != nullptr
           && array->drawElementsInstanced(functions, primitiveType, gpuIndices.get(), count, indexType, offset,
                                           instances, vertexArray);
}

bool GLGraphicsContext::drawArraysInstanced(qix::BufferArray* arrays, int32_t primitiveType, int first, int count,
                                            int instances)
{
    GLFunctions* functions = getCurrentFunctions();
    ContextVertexArray* vertexArray = nullptr;
    GLMultiContextBufferArray* array = prepareDraw(functions, arrays, vertexArray);
    return array != nullptr
           && array->drawArraysInstanced(functions, primitiveType, first, count, instances, vertexArray);
}

void GLGraphicsContext::releaseBufferArray(qix::BufferArray* arrays)
{
    bufferArrayManager.erase(arrays);
}

// --- transform feedback ----------------------------------------------------------------------------

bool GLGraphicsContext::beginTransformFeedback(TransformFeedback* feedback, int32_t geometryType, bool rasterize)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return false;
    GLTransformFeedbackObject* object = transformFeedbackManager.getOrCreate(*functions, feedback);
    return object != nullptr && object->begin(*functions, geometryType, rasterize);
}

bool GLGraphicsContext::endTransformFeedback(TransformFeedback* feedback)
{
    GLFunctions* functions = getCurrentFunctions();
    GLTransformFeedbackObject* object = transformFeedbackManager.find(feedback);
    return functions != nullptr && object != nullptr && object->end(*functions);
}

bool GLGraphicsContext::getTransformFeedbackPrimitiveCounts(TransformFeedback* feedback, uint64_t& generated,
                                                            uint64_t& written)
{
    GLFunctions* functions = getCurrentFunctions();
    GLTransformFeedbackObject* object = transformFeedbackManager.find(feedback);
    if (functions == nullptr || object == nullptr || feedback->bufferArray.get() == nullptr)
        return false;
    return object->getPrimitiveCounts(*functions, generated, written);
}

bool GLGraphicsContext::pauseTransformFeedback(TransformFeedback* feedback)
{
    GLFunctions* functions = getCurrentFunctions();
    GLTransformFeedbackObject* object = transformFeedbackManager.find(feedback);
    return functions != nullptr && object != nullptr && object->pause(*functions);
}

bool GLGraphicsContext::resumeTransformFeedback(TransformFeedback* feedback)
{
    GLFunctions* functions = getCurrentFunctions();
    GLTransformFeedbackObject* object = transformFeedbackManager.find(feedback);
    return functions != nullptr && object != nullptr && object->resume(*functions);
}

bool GLGraphicsContext::drawTransformFeedback(TransformFeedback* feedback, int32_t primitiveType)
{
    GLFunctions* functions = getCurrentFunctions();
    qix::BufferArray* arrays = feedback != nullptr ? feedback->bufferArray.get() : nullptr;
    GLTransformFeedbackObject* object = transformFeedbackManager.find(feedback);
    if (functions == nullptr || arrays == nullptr || object == nullptr)
        return false;
    auto array = getMultiContextBufferArray(arrays, BufferType::array, BufferUsage::dynamicDraw);
    if (array == nullptr || !array->bindVertexArray(functions))
        return false;
    if (object->draw(*functions, primitiveType))
        return true;
    uint64_t generated = 0, written = 0;
    object->getPrimitiveCounts(*functions, generated, written);
    return drawArrays(arrays, primitiveType, 0, static_cast<int>(written));
}

bool GLGraphicsContext::drawTransformFeedbackInstanced(TransformFeedback* feedback, int32_t primitiveType,
                                                       int instances)
{
    GLFunctions* functions = getCurrentFunctions();
    qix::BufferArray* arrays = feedback != nullptr ? feedback->bufferArray.get() : nullptr;
    GLTransformFeedbackObject* object = transformFeedbackManager.find(feedback);
    if (functions == nullptr || arrays == nullptr || object == nullptr)
        return false;
    auto array = getMultiContextBufferArray(arrays, BufferType::array, BufferUsage::dynamicDraw);
    if (array == nullptr || !array->bindVertexArray(functions))
        return false;
    if (object->drawInstanced(*functions, primitiveType, instances))
        return true;
    uint64_t generated = 0, written = 0;
    object->getPrimitiveCounts(*functions, generated, written);
    return drawArrays(arrays, primitiveType, 0, static_cast<int>(written));
}

// --- programs --------------------------------------------------------------------------------------

bool GLGraphicsContext::bindShaderProgram(qix::Object* first, qix::Object* second, qix::Object* third,
                                          TransformFeedback* feedback, qix::Object* uniformBlock, bool& programChanged)
{
    return programManager.bindProgram(first, second, third, feedback, uniformBlock, programChanged);
}

void GLGraphicsContext::updateSourceCode(qix::Class* shaderClass, const juce::String& source)
{
    programManager.updateSourceCode(shaderClass, source, qix::getCurrentExecutionContext());
}

// --- render state ----------------------------------------------------------------------------------

void GLGraphicsContext::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->colorMask(red, green, blue, alpha);
}

namespace
{
void setPremultipliedClearColor(GLFunctions& functions, const GraphicsColor& color)
{
    const std::array<GLfloat, 4> premultiplied{color.red * color.alpha, color.green * color.alpha,
                                               color.blue * color.alpha, color.alpha};
    if (functions.getClearColor() != premultiplied)
        functions.clearColor(premultiplied[0], premultiplied[1], premultiplied[2], premultiplied[3]);
}

void clearWithDepthWrites(GLFunctions& functions, GLbitfield mask)
{
    const bool writing = functions.getDepthWriteMask();
    if (!writing)
        functions.depthMask(true);
    functions.clear(mask);
    if (!writing)
        functions.depthMask(false);
}
} // namespace

void GLGraphicsContext::clearColorBuffer(const GraphicsColor& color)
{
    if (GLFunctions* functions = getCurrentFunctions())
    {
        setPremultipliedClearColor(*functions, color);
        functions->clear(GL_COLOR_BUFFER_BIT);
    }
}

void GLGraphicsContext::clearDepthBuffer()
{
    if (GLFunctions* functions = getCurrentFunctions())
        clearWithDepthWrites(*functions, GL_DEPTH_BUFFER_BIT);
}

void GLGraphicsContext::clearColorAndDepthBuffers(const GraphicsColor& color)
{
    if (GLFunctions* functions = getCurrentFunctions())
    {
        setPremultipliedClearColor(*functions, color);
        clearWithDepthWrites(*functions, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void GLGraphicsContext::setDepthTest(bool test, bool write)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    if (functions->getDepthWriteMask() != write)
        functions->depthMask(write);
    const GLenum func = test ? GL_LEQUAL : GL_ALWAYS;
    if (functions->getDepthFunc() != func)
        functions->depthFunc(func);
    if (!functions->isEnabled(GLFunctions::Capability::depthTest))
        functions->enable(GLFunctions::Capability::depthTest);
}

void GLGraphicsContext::exchangeDepthTest(bool& previousTest, bool& previousWrite, bool test, bool write)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    previousTest = functions->getDepthFunc() == GL_LEQUAL;
    previousWrite = functions->getDepthWriteMask();
    setDepthTest(test, write);
}

void GLGraphicsContext::setCullingMode(int32_t mode)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    using C = GLFunctions::Capability;
    if (!isCullingEnabled(mode))
    {
        if (functions->isEnabled(C::faceCulling))
            functions->disable(C::faceCulling);
        return;
    }
    if (!functions->isEnabled(C::faceCulling))
        functions->enable(C::faceCulling);
    const GLenum face = getGLCullFace(mode);
    if (functions->getCullFaceMode() != face)
        functions->cullFace(face);
}

void GLGraphicsContext::setWindingOrder(int32_t order)
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->frontFace(getGLFrontFace(order));
}

int32_t GLGraphicsContext::getWindingOrder()
{
    GLFunctions* functions = getCurrentFunctions();
    return functions != nullptr ? static_cast<int32_t>(getWindingOrderFromGL(functions->getFrontFace()))
                                : WindingOrder::counterClockwise;
}

void GLGraphicsContext::setLineSmoothing(bool enable, uint8_t quality)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    if (enable)
        functions->enable(GLFunctions::Capability::lineSmooth);
    else
        functions->disable(GLFunctions::Capability::lineSmooth);
    functions->hint(GLFunctions::Hint::lineSmooth, static_cast<GLenum>(GL_FASTEST + quality));
}

void GLGraphicsContext::setPointSize(double size)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    const std::array<GLfloat, 2> range = functions->getPointSizeRange();
    const bool outside = size < range[0] || size > range[1];
    if (outside && !pointSizeWarned.exchange(true))
        qix::getCurrentExecutionContext().warning("Point size " + juce::String(size, 2) + " exceed plateform limit ["
                                                  + juce::String(range[0], 2) + ":" + juce::String(range[1], 2) + "]");
    functions->pointSize(
        static_cast<GLfloat>(std::clamp(size, static_cast<double>(range[0]), static_cast<double>(range[1]))));
}

juce::Rectangle<int> GLGraphicsContext::getViewport()
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return {};
    const auto v = functions->getViewport();
    return {v[0], v[1], v[2], v[3]};
}

void GLGraphicsContext::setViewport(const juce::Rectangle<int>& area)
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->viewport(area);
}

juce::Rectangle<int> GLGraphicsContext::getScissorBox()
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return {};
    const auto v = functions->getScissorBox();
    return {v[0], v[1], v[2], v[3]};
}

void GLGraphicsContext::setScissorBox(const juce::Rectangle<int>& area)
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->scissor(area);
}

void GLGraphicsContext::setScissorTest(bool enable)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    if (enable)
        functions->enable(GLFunctions::Capability::scissorTest);
    else
        functions->disable(GLFunctions::Capability::scissorTest);
}

void GLGraphicsContext::setBlending(int32_t equationRgb, int32_t equationAlpha, int32_t sourceRgb,
                                    int32_t destinationRgb, int32_t sourceAlpha, int32_t destinationAlpha)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    if (!functions->isEnabled(GLFunctions::Capability::blending))
        functions->enable(GLFunctions::Capability::blending);
    const GLenum rgb = getGLBlendingEquation(equationRgb);
    const GLenum alpha = getGLBlendingEquation(equationAlpha);
    if (functions->getBlendEquationRgb() != rgb || functions->getBlendEquationAlpha() != alpha)
        functions->blendEquationSeparate(rgb, alpha);
    const GLenum sRgb = getGLBlendingFactor(sourceRgb);
    const GLenum dRgb = getGLBlendingFactor(destinationRgb);
    const GLenum sAlpha = getGLBlendingFactor(sourceAlpha);
    const GLenum dAlpha = getGLBlendingFactor(destinationAlpha);
    if (functions->getBlendSourceRgb() != sRgb || functions->getBlendDestinationRgb() != dRgb
        || functions->getBlendSourceAlpha() != sAlpha || functions->getBlendDestinationAlpha() != dAlpha)
        functions->blendFuncSeparate(sRgb, dRgb, sAlpha, dAlpha);
}

namespace
{
bool readsSecondSource(GLenum factor)
{
    return factor == GL_SRC1_COLOR || factor == GL_ONE_MINUS_SRC1_COLOR || factor == GL_SRC1_ALPHA
           || factor == GL_ONE_MINUS_SRC1_ALPHA;
}

// Factors of the second colour source count even with blending off: Mesa
// then refuses draws into more than one colour buffer. Plain factors take
// their place once, when blending goes off after a dual-source blend.
void dropSecondSourceFactors(GLFunctions& functions)
{
    if (readsSecondSource(functions.getBlendSourceRgb()) || readsSecondSource(functions.getBlendDestinationRgb())
        || readsSecondSource(functions.getBlendSourceAlpha())
        || readsSecondSource(functions.getBlendDestinationAlpha()))
        functions.blendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
}
} // namespace

void GLGraphicsContext::disableBlending()
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    if (functions->isEnabled(GLFunctions::Capability::blending))
        functions->disable(GLFunctions::Capability::blending);
    dropSecondSourceFactors(*functions);
}

void GLGraphicsContext::resetRenderState()
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return;
    using C = GLFunctions::Capability;
    if (functions->getHint(GLFunctions::Hint::textureCompression) != GL_NICEST)
        functions->hint(GLFunctions::Hint::textureCompression, GL_NICEST);
    if (functions->getDepthFunc() != GL_LEQUAL)
        functions->depthFunc(GL_LEQUAL);
    if (functions->isEnabled(C::depthTest))
        functions->disable(C::depthTest);
    if (functions->isEnabled(C::blending))
        functions->disable(C::blending);
    dropSecondSourceFactors(*functions);
    if (!functions->isEnabled(C::primitiveRestart))
        functions->enable(C::primitiveRestart);
    if (functions->getPrimitiveRestartIndex() != 0xFFFFFFFFu)
        functions->primitiveRestartIndex(0xFFFFFFFFu);
    if (vertexAttributeDefaultsSet)
        return;
    const auto limit = static_cast<size_t>(std::max(0, functions->getMaxVertexAttributes()));
    const std::vector<ShaderVariableLocation>& attributes = shaderInterface.vertexAttributes;
    for (size_t i = 0; i < limit; ++i)
    {
        const std::array<float, 4> value =
            i < attributes.size() ? attributes[i].defaultValue : std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f};
        functions->vertexAttrib4f(static_cast<GLuint>(i), value[0], value[1], value[2], value[3]);
    }
    vertexAttributeDefaultsSet = true;
}

void GLGraphicsContext::invalidateStateCache()
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->resetStateCache();
}

void GLGraphicsContext::flush()
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->flush();
}

void GLGraphicsContext::finish()
{
    if (GLFunctions* functions = getCurrentFunctions())
        functions->finish();
}

bool GLGraphicsContext::checkErrors(bool)
{
    GLFunctions* functions = getCurrentFunctions();
    if (functions == nullptr)
        return true;
    juce::StringArray names;
    // A context that lost its connection answers errors forever: the drain
    // stops after a bounded number of reads.
    for (int i = 0; i < 64; ++i)
    {
        const GLenum error = functions->getError();
        if (error == GL_NO_ERROR)
            break;
        names.add(getErrorName(error));
    }
    if (!names.isEmpty())
        reportThrottled("GraphicsContext", "OpenGL errors: " + names.joinIntoString(", "), openGLErrorReport, true);
    return true;
}
} // namespace graphics
