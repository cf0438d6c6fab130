#pragma once

#include <graphics/GLProgramManager.h>
#include <graphics/GLBufferManager.h>
#include <graphics/GLMultiContextBufferArrayManager.h>
#include <graphics/GLObjectDeleter.h>
#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsContextObjectManager.h>
#include <graphics/GraphicsContextObjectUploadManager.h>
#include <graphics/MultiContextObjectPool.h>
#include <graphics/ReusableGraphicsContextObjectManager.h>
#include <graphics/SamplingParametersManager.h>
#include <graphics/TransformFeedbackManager.h>

#include <kedid/GraphicsEnvironment.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>

namespace qix
{
class ExecutionContext;
}

namespace graphics
{
class ContextVertexArray;
class GLColorPixel2dBuffer;
class GLFrameBuffer;
class GLFunctions;
class GLMultiContextFrameBuffer;
class GLNativeFrameBuffer;
class GLXGraphicsSystem;
class GraphicsContextConfiguration;
class SamplingParameters;

// The graphics context on OpenGL 3.3: it records the driver's identity, owns
// the managers and pools of OpenGL objects, keeps the frame index and the
// video-memory figures, and changes render state only where the state cache
// of the current native context differs.
class GLGraphicsContext : public GraphicsContext
{
public:
    GLGraphicsContext(GLXGraphicsSystem* system, const GraphicsContextConfiguration* configuration,
                      const ShaderInterface& shaderInterface);
    ~GLGraphicsContext() override;

    // With the rendering service's own native context current on the
    // calling thread.
    bool initialize(qix::ExecutionContext& context);

    juce::String toString() const override;

    void releaseNativeContextObjects() override;
    void releaseUnusedObjects() override;
    void beginFrame(const juce::String& graphicsCardName, uint64_t frameIndex) override;
    uint64_t getFrameIndex() const override { return frameIndex; }
    const juce::String& getVendor() const override { return vendor; }
    const juce::String& getRenderer() const override { return renderer; }
    const juce::String& getVersion() const override { return version; }
    const juce::String& getShadingLanguageVersion() const override { return shadingLanguageVersion; }

    qix::Ref<Pixel1dBuffer> createFloat32Pixel1dBuffer(const std::vector<qix::Buffer*>& buffers,
                                                       bool withMipMaps) override;
    void updateFloat32Pixel1dBuffer(Pixel1dBuffer* pixelBuffer, const std::vector<qix::Buffer*>& buffers) override;
    void releasePixel1dBuffer(Pixel1dBuffer* pixelBuffer) override;
    using GraphicsContext::createColorPixel2dBuffer;
    qix::Ref<Pixel2dBuffer> createColorPixel2dBuffer(const std::vector<Color2dBuffer*>& buffers,
                                                     bool withMipMaps) override;
    void updateColorPixel2dBuffer(Pixel2dBuffer* pixelBuffer, const std::vector<Color2dBuffer*>& buffers) override;
    // As createColorPixel2dBuffer, without passing through the upload
    // manager, which only the frame's own thread may reach: for threads that
    // upload on an offscreen context of their own and then refill the
    // texture through its setSources.
    qix::Ref<GLColorPixel2dBuffer> createUnmanagedColorPixel2dBuffer(const std::vector<Color2dBuffer*>& buffers,
                                                                     bool withMipMaps);
    Pixel2dBuffer* createPixel2dBuffer(const juce::String& name, const PixelFormat& format, int width, int height,
                                       bool withMipMaps) override;
    void releasePixel2dBuffer(Pixel2dBuffer* pixelBuffer) override;
    Pixel2dBuffer* createReferencePixel2dBuffer(int textureName, const juce::String& name, const PixelFormat& format,
                                                int width, int height, bool withMipMaps) override;
    PixelRectangleBuffer* createReferencePixelRectangleBuffer(int textureName, const juce::String& name,
                                                              const PixelFormat& format, int width,
                                                              int height) override;
    qix::Ref<Pixel3dBuffer> createColorPixel3dBuffer(const std::vector<Color3dBuffer*>& buffers,
                                                     bool withMipMaps) override;
    void updateColorPixel3dBuffer(Pixel3dBuffer* pixelBuffer, const std::vector<Color3dBuffer*>& buffers) override;
    Pixel3dBuffer* createPixel3dBuffer(const juce::String& name, const PixelFormat& format, int width, int height,
                                       int depth, bool withMipMaps) override;
    void releasePixel3dBuffer(Pixel3dBuffer* pixelBuffer) override;
    Pixel2dBufferArray* createPixel2dBufferArray(const juce::String& name, const PixelFormat& format, int width,
                                                 int height, int layers, bool withMipMaps) override;
    void releasePixel2dBufferArray(Pixel2dBufferArray*) override {}
    qix::Ref<PixelCubeMapBuffer> createColorPixelCubeMapBuffer(const std::array<Color2dBuffer*, 6>& faces,
                                                               bool withMipMaps) override;
    void releasePixelCubeMapBuffer(PixelCubeMapBuffer* pixelBuffer) override;
    Color2dBuffer* createColor2dBuffer(const PixelFormat& format, int width, int height, int rowSize,
                                       bool reallocateOnWrite, int32_t usage) override;
    FrameBuffer* createResampledFrameBuffer(const FrameBufferParameters& parameters, juce::String& errorText,
                                            const juce::String& name) override;
    void destroyResampledFrameBuffer(FrameBuffer*& frameBuffer) override;
    void setTargetFrameBuffer(FrameBuffer*) override {}
    qix::Buffer* createBuffer(const juce::String& name, uint64_t byteSize, const void* initialData, int32_t type,
                              int32_t usage, qix::BufferLayout* layout) override;
    qix::Buffer* createBuffer(const juce::String& name, uint64_t byteSize, const void* initialData, int32_t type,
                              int32_t usage) override;
    void releaseBuffer(qix::Buffer* buffer) override;

    bool drawElements(qix::BufferArray* arrays, int32_t primitiveType, qix::Buffer* indices, int count,
                      int32_t indexType, int offset) override;
    bool drawArrays(qix::BufferArray* arrays, int32_t primitiveType, int first, int count) override;
    bool drawElementsInstanced(qix::BufferArray* arrays, int32_t primitiveType, qix::Buffer* indices, int count,
                               int32_t indexType, int offset, int instances) override;
    bool drawArraysInstanced(qix::BufferArray* arrays, int32_t primitiveType, int first, int count,
                             int instances) override;
    void releaseBufferArray(qix::BufferArray* arrays) override;
    bool beginTransformFeedback(TransformFeedback* feedback, int32_t geometryType, bool rasterize) override;
    bool endTransformFeedback(TransformFeedback* feedback) override;
    bool getTransformFeedbackPrimitiveCounts(TransformFeedback* feedback, uint64_t& generated,
                                             uint64_t& written) override;
    bool pauseTransformFeedback(TransformFeedback* feedback) override;
    bool resumeTransformFeedback(TransformFeedback* feedback) override;
    bool drawTransformFeedback(TransformFeedback* feedback, int32_t primitiveType) override;
    bool drawTransformFeedbackInstanced(TransformFeedback* feedback, int32_t primitiveType, int instances) override;

    const ShaderInterface& getShaderInterface() const override { return shaderInterface; }
    GLProgramManager& getProgramManager() noexcept { return programManager; }
    // The program of a chain of shader objects, from the program manager.
    bool bindShaderProgram(qix::Object* first, qix::Object* second, qix::Object* third, TransformFeedback* feedback,
                           qix::Object* uniformBlock, bool& programChanged) override;
    // Replaces the class's "shaderSourceCode" and rebuilds the shader library.
    void updateSourceCode(qix::Class* shaderClass, const juce::String& source) override;

    // --- the shader dialect ---------------------------------------------------------------------------
    // The context's shader library, built when the context starts (in the
    // scope "Initialize glsl") and rebuilt when a class's source changes.
    void initializeGlsl(qix::ExecutionContext& context);
    void releaseGlsl();
    kglsl::ShaderLibrary* getShaderLibrary() const noexcept;
    // One stage's signature of a shader chain (see GLProgramManager).
    std::unique_ptr<kglsl::ProgramSignature> createProgramSignature(qix::Object* shaderObject, int32_t stage,
                                                                    bool withGeometryStage = false,
                                                                    qix::Object* uniformBlock = nullptr);
    bool isAmdGpu() const override { return amdGpu; }
    GraphicsWindow* getMainWindow() const override;
    NativeGraphicsContextManager* getNativeContextManager() override;
    void collectMemoryUsage(qix::MemoryBlockDescription* description) override;
    int64_t getTotalVideoMemory() const override { return totalVideoMemory; }
    int64_t getUsedVideoMemory() const override { return usedVideoMemory; }
    GraphicsTimer* createTimer() override;
    GraphicsTime* createTime() override;

    void setColorMask(bool red, bool green, bool blue, bool alpha) override;
    void clearColorBuffer(const GraphicsColor& color) override;
    void clearDepthBuffer() override;
    void clearColorAndDepthBuffers(const GraphicsColor& color) override;
    void setDepthTest(bool test, bool write) override;
    void exchangeDepthTest(bool& previousTest, bool& previousWrite, bool test, bool write) override;
    void setCullingMode(int32_t mode) override;
    void setWindingOrder(int32_t order) override;
    int32_t getWindingOrder() override;
    void setLineSmoothing(bool enable, uint8_t quality) override;
    void setPointSize(double size) override;
    juce::Rectangle<int> getViewport() override;
    void setViewport(const juce::Rectangle<int>& area) override;
    juce::Rectangle<int> getScissorBox() override;
    void setScissorBox(const juce::Rectangle<int>& area) override;
    void setScissorTest(bool enable) override;
    void setBlending(int32_t equationRgb, int32_t equationAlpha, int32_t sourceRgb, int32_t destinationRgb,
                     int32_t sourceAlpha, int32_t destinationAlpha) override;
    void disableBlending() override;
    void resetRenderState() override;
    void setSamplerAnisotropyLimit(int limit) override;
    int getSamplerAnisotropyLimit() const override;
    void invalidateStateCache() override;
    void flush() override;
    void finish() override;
    // Drains every pending OpenGL error and answers true; the drained errors
    // are reported as a warning, at most once per throttle window.
    bool checkErrors(bool report) override;

    // --- for the OpenGL resources -----------------------------------------------------------
    // Called before a texture or frame buffer allocates: releases unused
    // pooled objects until the request and the configured reserve fit.
    bool ensureFreeVideoMemory(int64_t requestedBytes);
    // A frame buffer lent from the pool, or null when even the dummy could
    // not be had; owner and name are set on it.
    GLFrameBuffer* createManagedFrameBuffer(const FrameBufferParameters& parameters, qix::Object* owner,
                                            const juce::String& name);
    void releaseManagedFrameBuffer(GLFrameBuffer* frameBuffer);
    std::shared_ptr<GLMultiContextFrameBuffer> createMultiContextFrameBuffer(const juce::String& name);
    std::shared_ptr<GLMultiContextBufferArray> getMultiContextBufferArray(qix::BufferArray* arrays, int32_t type,
                                                                          int32_t usage);
    GLSamplingParameters* getSamplingParameters(const SamplingParameters& parameters, int withMipMaps,
                                                int anisotropyLimit = 0);

    // The functions of the native context current on the calling thread, if
    // it is one of ours.
    GLFunctions* getCurrentFunctions() const;
    const GLObjectDeleterPtr& getDeleter() const noexcept { return deleter; }
    int64_t getMaxAgeOfUnusedObjects() const;
    const GraphicsContextConfiguration* getConfiguration() const noexcept { return configuration; }

    ReusableGraphicsContextObjectManager& getFrameBufferPool() noexcept { return frameBufferPool; }
    GraphicsContextObjectUploadManager& getUploadManager() noexcept { return uploadManager; }
    CompositeGraphicsContextObjectManager& getManagers() noexcept { return managers; }
    GLBufferManager& getBufferManager() noexcept { return bufferManager; }
    GLMultiContextBufferArrayManager& getBufferArrayManager() noexcept { return bufferArrayManager; }
    MultiContextBufferArrayPool& getBufferArrayPool() noexcept { return bufferArrayPool; }
    MultiContextFrameBufferPool& getFrameBufferObjectPool() noexcept { return frameBufferObjectPool; }
    SamplingParametersManager& getSamplingParametersManager() noexcept { return samplingParametersManager; }
    TransformFeedbackManager& getTransformFeedbackManager() noexcept { return transformFeedbackManager; }
    kedid::GraphicsEnvironment& getGraphicsEnvironment() noexcept { return graphicsEnvironment; }

    // Reports once, then stays quiet while frameIndex is within 500 frames of
    // the frame of the last report (a report at frame 0 silences nothing).
    void reportThrottled(const juce::String& scope, const juce::String& text, std::atomic<uint64_t>& lastReportFrame,
                         bool warning) const;
    // Forgets the process-wide throttle marks and the point-size warning.
    static void resetReportMarks();

    // Things this context reports the first time only.
    enum OnceReport
    {
        unreadableBufferReport = 0,
        rgb32BufferReport,
        numOnceReports
    };
    // True the first time it is asked for the report.
    bool reportOnce(OnceReport report) noexcept { return !std::exchange(reported[report], true); }

private:
    class DrawLookups;

    int64_t computeTotalVideoMemory(GLFunctions& functions);
    std::shared_ptr<GLMultiContextBufferArray>
    getMultiContextBufferArray(GLFunctions* functions, qix::BufferArray* arrays, int32_t type, int32_t usage);
    // The multi-context buffer array of a draw, brought up to date, and this
    // native context's vertex array of it; null when there is none.
    GLMultiContextBufferArray* prepareDraw(GLFunctions* functions, qix::BufferArray* arrays,
                                           ContextVertexArray*& vertexArray);
    uint64_t getDrawLookupsGeneration() const noexcept;

    const GraphicsContextConfiguration* configuration;
    uint64_t frameIndex = 0;
    GLObjectDeleterPtr deleter;
    ReusableGraphicsContextObjectManager frameBufferPool;
    GraphicsContextObjectUploadManager uploadManager;
    GLXGraphicsSystem* graphicsSystem;
    GLBufferManager bufferManager;
    SamplingParametersManager samplingParametersManager;
    TransformFeedbackManager transformFeedbackManager;
    GLMultiContextBufferArrayManager bufferArrayManager;
    MultiContextBufferArrayPool bufferArrayPool;
    MultiContextFrameBufferPool frameBufferObjectPool;
    CompositeGraphicsContextObjectManager managers;
    GLProgramManager programManager;
    int64_t totalVideoMemory = 0;
    int64_t usedVideoMemory = 0;
    std::array<bool, numOnceReports> reported{};
    juce::String vendor, renderer, version, shadingLanguageVersion;
    ShaderInterface shaderInterface;
    bool vertexAttributeDefaultsSet = false;
    kedid::GraphicsEnvironment graphicsEnvironment;
    bool amdGpu = false;
    std::atomic<NativeGraphicsContextManager*> nativeManager{nullptr};
    // Tells this context's draw lookups apart from those of an earlier
    // context on the same native context.
    const uint64_t serial;
};
} // namespace graphics
