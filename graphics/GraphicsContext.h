#pragma once

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/Object.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qix
{
class Buffer;
class BufferArray;
class BufferLayout;
class Class;
class MemoryBlockDescription;
} // namespace qix

namespace graphics
{
class Color2dBuffer;
class Color3dBuffer;
class FrameBuffer;
class FrameBufferParameters;
class GraphicsTime;
class GraphicsTimer;
class GraphicsWindow;
class NativeGraphicsContextManager;
class Pixel1dBuffer;
class Pixel2dBuffer;
class Pixel2dBufferArray;
class Pixel3dBuffer;
class PixelCubeMapBuffer;
class PixelFormat;
class PixelRectangleBuffer;
class TransformFeedback;

// A shader input or output: its name, its attribute index or fragment output
// number, and the value an unbound attribute reads.
struct ShaderVariableLocation
{
    juce::String name;
    int64_t location = 0;
    std::array<float, 4> defaultValue{};
};

// The shader inputs and outputs the program builder binds, and the source
// every program includes.
struct ShaderInterface
{
    std::vector<ShaderVariableLocation> vertexAttributes;
    std::vector<ShaderVariableLocation> fragmentOutputs;
    juce::String commonSourceName;
};

// Not premultiplied.
struct GraphicsColor
{
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;
};

// The one way the drawing code reaches the graphics card: one OpenGL context
// with its shared resources, render-state cache and video-memory accounting.
// Every operation works on the function table of the native context current
// on the calling thread (as its manager records it), so any thread may call
// it once it has made one of the context's native contexts current.
class GraphicsContext : public qix::Object
{
public:
    // Per native context objects (vertex arrays, frame buffer objects) of
    // the native context current here, before that context goes away.
    virtual void releaseNativeContextObjects() = 0;
    virtual void releaseUnusedObjects() = 0;
    virtual void beginFrame(const juce::String& graphicsCardName, uint64_t frameIndex) = 0;
    virtual uint64_t getFrameIndex() const = 0;
    virtual const juce::String& getVendor() const = 0;
    virtual const juce::String& getRenderer() const = 0;
    virtual const juce::String& getVersion() const = 0;
    virtual const juce::String& getShadingLanguageVersion() const = 0;

    virtual qix::Ref<Pixel1dBuffer> createFloat32Pixel1dBuffer(const std::vector<qix::Buffer*>& buffers,
                                                               bool withMipMaps) = 0;
    virtual void updateFloat32Pixel1dBuffer(Pixel1dBuffer* pixelBuffer, const std::vector<qix::Buffer*>& buffers) = 0;
    virtual void releasePixel1dBuffer(Pixel1dBuffer* pixelBuffer) = 0;
    virtual qix::Ref<Pixel2dBuffer> createColorPixel2dBuffer(const std::vector<Color2dBuffer*>& buffers,
                                                             bool withMipMaps) = 0;
    // One colour buffer, or none (an empty list).
    qix::Ref<Pixel2dBuffer> createColorPixel2dBuffer(Color2dBuffer* buffer, bool withMipMaps);
    virtual void updateColorPixel2dBuffer(Pixel2dBuffer* pixelBuffer, const std::vector<Color2dBuffer*>& buffers) = 0;
    virtual Pixel2dBuffer* createPixel2dBuffer(const juce::String& name, const PixelFormat& format, int width,
                                               int height, bool withMipMaps) = 0;
    virtual void releasePixel2dBuffer(Pixel2dBuffer* pixelBuffer) = 0;
    virtual Pixel2dBuffer* createReferencePixel2dBuffer(int textureName, const juce::String& name,
                                                        const PixelFormat& format, int width, int height,
                                                        bool withMipMaps) = 0;
    virtual PixelRectangleBuffer* createReferencePixelRectangleBuffer(int textureName, const juce::String& name,
                                                                      const PixelFormat& format, int width,
                                                                      int height) = 0;
    virtual qix::Ref<Pixel3dBuffer> createColorPixel3dBuffer(const std::vector<Color3dBuffer*>& buffers,
                                                             bool withMipMaps) = 0;
    virtual void updateColorPixel3dBuffer(Pixel3dBuffer* pixelBuffer, const std::vector<Color3dBuffer*>& buffers) = 0;
    virtual Pixel3dBuffer* createPixel3dBuffer(const juce::String& name, const PixelFormat& format, int width,
                                               int height, int depth, bool withMipMaps) = 0;
    virtual void releasePixel3dBuffer(Pixel3dBuffer* pixelBuffer) = 0;
    virtual Pixel2dBufferArray* createPixel2dBufferArray(const juce::String& name, const PixelFormat& format, int width,
                                                         int height, int layers, bool withMipMaps) = 0;
    virtual void releasePixel2dBufferArray(Pixel2dBufferArray* pixelBuffer) = 0;
    virtual qix::Ref<PixelCubeMapBuffer> createColorPixelCubeMapBuffer(const std::array<Color2dBuffer*, 6>& faces,
                                                                       bool withMipMaps) = 0;
    virtual void releasePixelCubeMapBuffer(PixelCubeMapBuffer* pixelBuffer) = 0;
    virtual Color2dBuffer* createColor2dBuffer(const PixelFormat& format, int width, int height, int rowSize,
                                               bool reallocateOnWrite, int32_t usage) = 0;
    virtual FrameBuffer* createResampledFrameBuffer(const FrameBufferParameters& parameters, juce::String& errorText,
                                                    const juce::String& name) = 0;
    virtual void destroyResampledFrameBuffer(FrameBuffer*& frameBuffer) = 0;
    virtual void setTargetFrameBuffer(FrameBuffer* frameBuffer) = 0;
    virtual qix::Buffer* createBuffer(const juce::String& name, uint64_t byteSize, const void* initialData,
                                      int32_t type, int32_t usage, qix::BufferLayout* layout) = 0;
    virtual qix::Buffer* createBuffer(const juce::String& name, uint64_t byteSize, const void* initialData,
                                      int32_t type, int32_t usage) = 0;
    virtual void releaseBuffer(qix::Buffer* buffer) = 0;

    virtual bool drawElements(qix::BufferArray* arrays, int32_t primitiveType, qix::Buffer* indices, int count,
                              int32_t indexType, int offset) = 0;
    virtual bool drawArrays(qix::BufferArray* arrays, int32_t primitiveType, int first, int count) = 0;
    virtual bool drawElementsInstanced(qix::BufferArray* arrays, int32_t primitiveType, qix::Buffer* indices, int count,
                                       int32_t indexType, int offset, int instances) = 0;
    virtual bool drawArraysInstanced(qix::BufferArray* arrays, int32_t primitiveType, int first, int count,
                                     int instances) = 0;
    virtual void releaseBufferArray(qix::BufferArray* arrays) = 0;
    virtual bool beginTransformFeedback(TransformFeedback* feedback, int32_t geometryType, bool rasterize) = 0;
    virtual bool endTransformFeedback(TransformFeedback* feedback) = 0;
    virtual bool getTransformFeedbackPrimitiveCounts(TransformFeedback* feedback, uint64_t& generated,
                                                     uint64_t& written) = 0;
    virtual bool pauseTransformFeedback(TransformFeedback* feedback) = 0;
    virtual bool resumeTransformFeedback(TransformFeedback* feedback) = 0;
    virtual bool drawTransformFeedback(TransformFeedback* feedback, int32_t primitiveType) = 0;
    virtual bool drawTransformFeedbackInstanced(TransformFeedback* feedback, int32_t primitiveType, int instances) = 0;

    virtual const ShaderInterface& getShaderInterface() const = 0;
    virtual bool bindShaderProgram(qix::Object* first, qix::Object* second, qix::Object* third,
                                   TransformFeedback* feedback, qix::Object* uniformBlock, bool& programChanged) = 0;
    virtual void updateSourceCode(qix::Class* shaderClass, const juce::String& source) = 0;
    virtual bool isAmdGpu() const = 0;
    virtual GraphicsWindow* getMainWindow() const = 0;
    virtual NativeGraphicsContextManager* getNativeContextManager() = 0;
    virtual void collectMemoryUsage(qix::MemoryBlockDescription* description) = 0;
    virtual int64_t getTotalVideoMemory() const = 0;
    virtual int64_t getUsedVideoMemory() const = 0;
    virtual GraphicsTimer* createTimer() = 0;
    virtual GraphicsTime* createTime() = 0;

    virtual void setColorMask(bool red, bool green, bool blue, bool alpha) = 0;
    // Red, green and blue are multiplied by alpha.
    virtual void clearColorBuffer(const GraphicsColor& color) = 0;
    // Clears even while depth writing is off.
    virtual void clearDepthBuffer() = 0;
    virtual void clearColorAndDepthBuffers(const GraphicsColor& color) = 0;
    virtual void setDepthTest(bool test, bool write) = 0;
    virtual void exchangeDepthTest(bool& previousTest, bool& previousWrite, bool test, bool write) = 0;
    virtual void setCullingMode(int32_t mode) = 0;
    virtual void setWindingOrder(int32_t order) = 0;
    virtual int32_t getWindingOrder() = 0;
    virtual void setLineSmoothing(bool enable, uint8_t quality) = 0;
    virtual void setPointSize(double size) = 0;
    virtual juce::Rectangle<int> getViewport() = 0;
    virtual void setViewport(const juce::Rectangle<int>& area) = 0;
    virtual juce::Rectangle<int> getScissorBox() = 0;
    virtual void setScissorBox(const juce::Rectangle<int>& area) = 0;
    virtual void setScissorTest(bool enable) = 0;
    virtual void setBlending(int32_t equationRgb, int32_t equationAlpha, int32_t sourceRgb, int32_t destinationRgb,
                             int32_t sourceAlpha, int32_t destinationAlpha) = 0;
    virtual void disableBlending() = 0;
    virtual void resetRenderState() = 0;
    // The most anisotropy the samplers of the following draws on the calling
    // thread's native context are given (0: each its own), and the limit set.
    virtual void setSamplerAnisotropyLimit(int /*limit*/) {}
    virtual int getSamplerAnisotropyLimit() const { return 0; }
    virtual void invalidateStateCache() = 0;
    virtual void flush() = 0;
    virtual void finish() = 0;
    virtual bool checkErrors(bool report) = 0;

    QIX_CLASS(GraphicsContext, qix::Object, .abstract = true)
};
} // namespace graphics
