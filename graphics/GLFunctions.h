#pragma once

#include <graphics/GLEntryPoints.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace graphics
{
class GLFunctions;

// The textures bound to one texture target, per texture unit. Units at or
// beyond the table's texture-unit limit are never recorded.
class GLTextureBindingCache
{
public:
    GLTextureBindingCache(GLFunctions& table, GLenum target, GLenum bindingQuery);
    GLTextureBindingCache(const GLTextureBindingCache&) = delete;
    GLTextureBindingCache& operator=(const GLTextureBindingCache&) = delete;

    GLenum getTarget() const { return target; }
    GLenum getBindingQuery() const { return bindingQuery; }

    // Binds on the active unit and records it there.
    void bindTexture(GLuint name);
    // The texture bound on a unit (an index from 0), asked once per unit.
    GLuint getBoundTexture(GLuint unit);
    // The texture bound on the active unit.
    GLuint getBoundTexture();
    // Binds 0 on every unit where the texture is bound, then restores the
    // active unit.
    void unbindTexture(GLuint name);

    void reset();

private:
    GLFunctions& table;
    const GLenum target;
    const GLenum bindingQuery;
    std::vector<GLuint> names;
    std::vector<bool> known;
};

// One context's OpenGL entry points with the cache of the state the program
// reads back. Getters ask OpenGL only while a value is unknown; setters always
// call OpenGL (they never compare) and record the value: callers compare with
// the cached value before they set. Code that changes state behind the
// table's back must call resetStateCache. A table belongs to the thread on
// which its context is current; it has no locks.
class GLFunctions
{
public:
    explicit GLFunctions(const GLEntryPoints& entries = {});
    GLFunctions(const GLFunctions&) = delete;
    GLFunctions& operator=(const GLFunctions&) = delete;

    // What a graphics context keeps for this native context alone. Only the
    // thread on which the context is current touches it, so it needs no
    // lock; `owner` tells which graphics context made it.
    class ContextData
    {
    public:
        explicit ContextData(uint64_t ownerSerial) : owner(ownerSerial) {}
        virtual ~ContextData() = default;
        const uint64_t owner;
    };
    ContextData* getContextData() const noexcept { return contextData.get(); }
    void setContextData(std::unique_ptr<ContextData> data) noexcept { contextData = std::move(data); }

    // Replaces the entry points (once they are resolved for the context) and
    // forgets every cached value.
    void setEntryPoints(const GLEntryPoints& entries);
    const GLEntryPoints& getEntryPoints() const { return gl; }

    void resetStateCache();

    // Capabilities, cached as enabled or disabled.
    enum class Capability
    {
        blending,
        cubeMapSeamless,
        debugOutputSynchronous,
        depthTest,
        faceCulling,
        lineSmooth,
        primitiveRestart,
        rasterizerDiscard,
        scissorTest,
        count
    };
    static GLenum getCapabilityEnum(Capability capability);
    void enable(Capability capability);
    void disable(Capability capability);
    bool isEnabled(Capability capability);

    GLuint getCurrentProgram();
    void useProgram(GLuint program);
    GLuint getDrawFramebuffer();
    void bindDrawFramebuffer(GLuint name);
    GLuint getReadFramebuffer();
    void bindReadFramebuffer(GLuint name);
    GLuint getRenderbuffer();
    void bindRenderbuffer(GLuint name);
    GLuint getVertexArray();
    void bindVertexArray(GLuint name);
    GLuint getTransformFeedback();
    void bindTransformFeedback(GLenum target, GLuint name);

    // GL_TEXTURE0 + the index of the active unit.
    GLenum getActiveTexture();
    GLuint getActiveTextureUnit() { return getActiveTexture() - GL_TEXTURE0; }
    // texture is GL_TEXTURE0 + a unit index.
    void activeTexture(GLenum texture);

    GLenum getBlendSourceRgb();
    GLenum getBlendDestinationRgb();
    GLenum getBlendSourceAlpha();
    GLenum getBlendDestinationAlpha();
    void blendFuncSeparate(GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha, GLenum destinationAlpha);
    void blendFunc(GLenum source, GLenum destination);
    std::array<GLfloat, 4> getBlendColor();
    void blendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    GLenum getBlendEquationRgb();
    GLenum getBlendEquationAlpha();
    void blendEquation(GLenum mode);
    void blendEquationSeparate(GLenum modeRgb, GLenum modeAlpha);
    GLuint getPrimitiveRestartIndex();
    void primitiveRestartIndex(GLuint index);

    std::array<GLint, 4> getViewport();
    void viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void viewport(const juce::Rectangle<int>& area);
    std::array<GLint, 4> getScissorBox();
    void scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void scissor(const juce::Rectangle<int>& area);
    std::array<GLfloat, 4> getClearColor();
    void clearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    std::array<bool, 4> getColorWriteMask();
    void colorMask(bool red, bool green, bool blue, bool alpha);
    GLenum getDepthFunc();
    void depthFunc(GLenum func);
    bool getDepthWriteMask();
    void depthMask(bool write);
    GLenum getCullFaceMode();
    void cullFace(GLenum mode);
    GLenum getFrontFace();
    void frontFace(GLenum mode);
    GLfloat getPointSize();
    void pointSize(GLfloat size);

    enum class Hint
    {
        lineSmooth,
        polygonSmooth,
        textureCompression,
        fragmentShaderDerivative,
        count
    };
    static GLenum getHintEnum(Hint hint);
    GLenum getHint(Hint hint);
    void hint(Hint hint, GLenum mode);

    // glPixelStorei's parameters, once for packing and once for unpacking.
    enum class PixelStore
    {
        alignment,
        rowLength,
        imageHeight,
        skipRows,
        skipPixels,
        skipImages,
        lsbFirst,
        swapBytes,
        count
    };
    static GLenum getPixelStoreEnum(PixelStore parameter, bool packing);
    GLint getPixelStore(PixelStore parameter, bool packing);
    void pixelStore(PixelStore parameter, bool packing, GLint value);

    // Without swap control the interval reads as 1 and cannot be set.
    int getSwapInterval();
    bool setSwapInterval(int interval);
    // The renderer's video memory as the window system tells it; false
    // when it cannot.
    bool getVideoMemoryMegabytes(unsigned int& megabytes);

    // The strings OpenGL answers; null when it answers none.
    const char* getVendor();
    const char* getRenderer();
    const char* getVersion();
    const char* getShadingLanguageVersion();

    // Limits.
    GLint getMaxTextureUnits();
    GLfloat getMaxAnisotropy();
    GLint getMaxTextureSize();
    GLint getMaxCubeMapTextureSize();
    GLint getMaxVertexAttributes();
    GLint getMaxRenderbufferSize();
    GLint getMaxSamples();
    GLint getMaxColorAttachments();
    GLint getMaxTransformFeedbackInterleavedComponents();
    GLint getMaxTransformFeedbackSeparateComponents();
    GLint getMaxTransformFeedbackSeparateAttributes();
    GLint getMaxTextureBufferSize();
    GLint getMaxDrawBuffers();
    std::array<GLfloat, 2> getPointSizeRange();

    // Versions, extensions and vendors, each asked once.
    bool hasVersion33();
    bool hasVersion42();
    bool hasVersion44();
    bool hasDebugOutput();
    bool hasTextureBufferObjectRgb32();
    // Buffers are always bound before they are filled or mapped.
    bool hasDirectStateAccess() const { return false; }
    bool hasProgramBinary();
    bool hasTransformFeedback2();
    bool hasTransformFeedbackInstanced();
    bool hasTextureCompressionS3tc();
    bool hasTextureFilterAnisotropic();
    bool hasNvxGpuMemoryInfo();
    bool hasAtiMeminfo();
    bool hasCreateContext();
    bool hasSwapControl();
    bool hasSwapControlTear();
    bool hasAmdGpuAssociation();
    bool hasRendererQuery();
    bool isNvidia();
    bool isAmd();
    bool isIntel();
    // Mesa's software rasterizers (llvmpipe, softpipe), by the renderer string:
    // their texture uploads take only RGBA bytes by plain copy.
    bool isSoftwareRasterizer();

    // Texture binding caches, one per target.
    enum class TextureTarget
    {
        texture1d,
        texture1dArray,
        texture2d,
        textureRectangle,
        texture2dArray,
        texture2dMultisample,
        texture2dMultisampleArray,
        texture3d,
        cubeMap,
        cubeMapArray,
        textureBuffer,
        count
    };
    GLTextureBindingCache& getTextureBindings(TextureTarget target)
    {
        return *textureBindings[static_cast<size_t>(target)];
    }

    // Samplers per texture unit (an index from 0).
    void bindSampler(GLuint unit, GLuint sampler);
    GLuint getBoundSampler(GLuint unit);
    // The most anisotropy the samplers bound from now on are given, whatever
    // their parameters ask; 0 leaves each at its own. Set around draws whose
    // reads all magnify: anisotropy changes only minified reads.
    void setSamplerAnisotropyLimit(int limit) noexcept { samplerAnisotropyLimit = limit; }
    int getSamplerAnisotropyLimit() const noexcept { return samplerAnisotropyLimit; }

    // Buffer bindings of the nine cached targets.
    void bindBuffer(GLenum target, GLuint name);
    // Binds without recording.
    void bindBufferUncached(GLenum target, GLuint name);
    // The buffer bound for a binding query; 0 for a query that is not cached.
    GLuint getBufferBinding(GLenum bindingQuery);
    // Binds 0 to every buffer type's target where the buffer is bound.
    void unbindBuffer(GLuint name);

    // Unbinds a deleted framebuffer from the cached binding points first.
    void deleteFramebuffers(GLsizei count, const GLuint* names);

    void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex);
    void drawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances,
                               GLint baseVertex);

    void drainErrors();
    // The next pending error, GL_NO_ERROR when none is left.
    GLenum getError() { return gl.GetError(); }
    bool hasErrorQueued(GLenum code);

    // Renderbuffer storage; false when OpenGL ran out of memory.
    bool renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height);
    bool renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width,
                                        GLsizei height);

    // Asks OpenGL whether the framebuffer bound to target is complete; the
    // status is left for the caller to report.
    bool isFramebufferComplete(GLenum target, GLenum& status);

    GLsync fenceSync();
    void copyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                        GLsizei height);
    GLint getDrawBuffer();

#define KAVEL_GL_PASS_THROUGH_WRAPPER(result, wrapper, entry, parameters, arguments)                                   \
    result wrapper parameters                                                                                          \
    {                                                                                                                  \
        return gl.entry arguments;                                                                                     \
    }
    KAVEL_GL_PASS_THROUGH_ENTRY_POINTS(KAVEL_GL_PASS_THROUGH_WRAPPER)
#undef KAVEL_GL_PASS_THROUGH_WRAPPER

private:
    template <typename T>
    struct Cached
    {
        T value{};
        bool known = false;
    };

    enum class Answer
    {
        version33,
        version42,
        version44,
        debugOutput,
        textureBufferObjectRgb32,
        programBinary,
        transformFeedback2,
        transformFeedbackInstanced,
        textureCompressionS3tc,
        textureFilterAnisotropic,
        nvxGpuMemoryInfo,
        atiMeminfo,
        createContext,
        swapControl,
        swapControlTear,
        amdGpuAssociation,
        rendererQuery,
        nvidia,
        amd,
        intel,
        softwareRasterizer,
        count
    };

    // Everything resetStateCache forgets apart from the per-unit lists.
    struct State
    {
        std::array<Cached<bool>, static_cast<size_t>(Capability::count)> capabilities;
        Cached<GLuint> currentProgram, drawFramebuffer, readFramebuffer, renderbuffer, vertexArray, transformFeedback,
            activeTextureUnit, primitiveRestartIndex;
        Cached<GLenum> blendSourceRgb, blendDestinationRgb, blendSourceAlpha, blendDestinationAlpha;
        Cached<std::array<GLfloat, 4>> blendColor, clearColor;
        Cached<GLenum> blendEquationRgb, blendEquationAlpha;
        Cached<std::array<GLint, 4>> viewport, scissorBox;
        Cached<std::array<bool, 4>> colorWriteMask;
        Cached<GLenum> depthFunc, cullFaceMode, frontFace;
        Cached<bool> depthWriteMask;
        Cached<GLfloat> pointSize;
        std::array<Cached<GLenum>, static_cast<size_t>(Hint::count)> hints;
        std::array<Cached<GLint>, 2 * static_cast<size_t>(PixelStore::count)> pixelStore;
        Cached<int> swapInterval;
        std::array<Cached<const char*>, 4> strings;
        Cached<GLint> maxTextureUnits, maxTextureSize, maxCubeMapTextureSize, maxVertexAttributes, maxRenderbufferSize,
            maxSamples, maxColorAttachments, maxTransformFeedbackInterleavedComponents,
            maxTransformFeedbackSeparateComponents, maxTransformFeedbackSeparateAttributes, maxTextureBufferSize,
            maxDrawBuffers;
        Cached<GLfloat> maxAnisotropy;
        Cached<std::array<GLfloat, 2>> pointSizeRange;
        std::array<std::optional<bool>, static_cast<size_t>(Answer::count)> answers;
        std::array<Cached<GLuint>, 9> bufferBindings;
    };

    friend class GLTextureBindingCache;

    GLint queryInteger(GLenum pname);
    GLint getCachedInteger(Cached<GLint>& entry, GLenum pname);
    GLuint getCachedName(Cached<GLuint>& entry, GLenum pname);
    GLenum getCachedEnum(Cached<GLenum>& entry, GLenum pname);
    const char* getCachedString(size_t index, GLenum name);
    bool getAnswer(Answer answer);
    bool computeAnswer(Answer answer);
    bool isSupported(const char* name);
    bool isWindowSystemSupported(const char* name);
    bool vendorContains(const char* word, bool ignoreCase);
    // Grows the per-unit lists to the texture-unit limit; answers the limit.
    GLuint prepareUnitList(std::vector<GLuint>& names, std::vector<bool>& known);
    GLuint readBindingOnUnit(GLuint unit, GLenum bindingQuery);

    GLEntryPoints gl;
    State state;
    std::unique_ptr<ContextData> contextData;
    std::vector<GLuint> samplers;
    std::vector<bool> samplersKnown;
    int samplerAnisotropyLimit = 0;
    std::array<std::unique_ptr<GLTextureBindingCache>, static_cast<size_t>(TextureTarget::count)> textureBindings;
};
} // namespace graphics
