#include <graphics/GLFunctions.h>

#include <graphics/GraphicsEnumerations.h>

#include <cstring>

namespace graphics
{
namespace
{
struct TextureTargetRow
{
    GLenum target;
    GLenum bindingQuery;
};

constexpr TextureTargetRow textureTargets[] = {
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY},
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER},
};
static_assert(std::size(textureTargets) == static_cast<size_t>(GLFunctions::TextureTarget::count));

// The copy and texture buffers answer their binding under their own names.
struct BufferTargetRow
{
    GLenum target;
    GLenum bindingQuery;
};

constexpr BufferTargetRow bufferTargets[] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING},
    {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING},
    {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING},
    {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING},
    {GL_UNIFORM_BUFFER, GL_UNIFORM_BUFFER_BINDING},
    {GL_COPY_READ_BUFFER, GL_COPY_READ_BUFFER},
    {GL_COPY_WRITE_BUFFER, GL_COPY_WRITE_BUFFER},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BUFFER},
};

int findBufferTarget(GLenum target)
{
    for (size_t i = 0; i < std::size(bufferTargets); ++i)
        if (bufferTargets[i].target == target)
            return static_cast<int>(i);
    return -1;
}

int findBufferBindingQuery(GLenum query)
{
    for (size_t i = 0; i < std::size(bufferTargets); ++i)
        if (bufferTargets[i].bindingQuery == query)
            return static_cast<int>(i);
    return -1;
}

constexpr GLenum capabilityEnums[] = {
    GL_BLEND,       GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_TEST,   GL_CULL_FACE,
    GL_LINE_SMOOTH, GL_PRIMITIVE_RESTART,         GL_RASTERIZER_DISCARD,       GL_SCISSOR_TEST,
};
static_assert(std::size(capabilityEnums) == static_cast<size_t>(GLFunctions::Capability::count));

constexpr GLenum hintEnums[] = {GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT, GL_TEXTURE_COMPRESSION_HINT,
                                GL_FRAGMENT_SHADER_DERIVATIVE_HINT};
static_assert(std::size(hintEnums) == static_cast<size_t>(GLFunctions::Hint::count));

constexpr GLenum packEnums[] = {GL_PACK_ALIGNMENT,   GL_PACK_ROW_LENGTH,  GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_ROWS,
                                GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_IMAGES, GL_PACK_LSB_FIRST,    GL_PACK_SWAP_BYTES};
constexpr GLenum unpackEnums[] = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH,  GL_UNPACK_IMAGE_HEIGHT,
                                  GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES,
                                  GL_UNPACK_LSB_FIRST, GL_UNPACK_SWAP_BYTES};
static_assert(std::size(packEnums) == static_cast<size_t>(GLFunctions::PixelStore::count));
static_assert(std::size(unpackEnums) == static_cast<size_t>(GLFunctions::PixelStore::count));

constexpr GLenum stringEnums[] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION};

// A driver that keeps answering errors (a lost context) must not hold the
// caller forever: real error queues hold a handful of flags at most.
constexpr int maxErrorReads = 1024;
} // namespace

GLTextureBindingCache::GLTextureBindingCache(GLFunctions& tableToUse, GLenum textureTarget, GLenum query)
    : table(tableToUse), target(textureTarget), bindingQuery(query)
{
}

void GLTextureBindingCache::reset()
{
    std::fill(known.begin(), known.end(), false);
}

void GLTextureBindingCache::bindTexture(GLuint name)
{
    table.gl.BindTexture(target, name);
    const GLuint limit = table.prepareUnitList(names, known);
    const GLuint unit = table.getActiveTextureUnit();
    if (unit >= limit)
        return;
    names[unit] = name;
    known[unit] = true;
}

GLuint GLTextureBindingCache::getBoundTexture(GLuint unit)
{
    const GLuint limit = table.prepareUnitList(names, known);
    if (unit < limit && known[unit])
        return names[unit];
    const GLuint name = table.readBindingOnUnit(unit, bindingQuery);
    if (unit < limit)
    {
        names[unit] = name;
        known[unit] = true;
    }
    return name;
}

GLuint GLTextureBindingCache::getBoundTexture()
{
    return getBoundTexture(table.getActiveTextureUnit());
}

void GLTextureBindingCache::unbindTexture(GLuint name)
{
    const GLenum activeAtStart = table.getActiveTexture();
    const GLuint limit = table.prepareUnitList(names, known);
    for (GLuint unit = 0; unit < limit; ++unit)
    {
        if (getBoundTexture(unit) != name)
            continue;
        if (table.getActiveTextureUnit() != unit)
            table.activeTexture(GL_TEXTURE0 + unit);
        bindTexture(0);
    }
    if (table.getActiveTexture() != activeAtStart)
        table.activeTexture(activeAtStart);
}

GLFunctions::GLFunctions(const GLEntryPoints& entries) : gl(entries)
{
    for (size_t i = 0; i < textureBindings.size(); ++i)
        textureBindings[i] =
            std::make_unique<GLTextureBindingCache>(*this, textureTargets[i].target, textureTargets[i].bindingQuery);
    resetStateCache();
}

void GLFunctions::setEntryPoints(const GLEntryPoints& entries)
{
    gl = entries;
    resetStateCache();
}

void GLFunctions::resetStateCache()
{
    state = State{};
    std::fill(samplersKnown.begin(), samplersKnown.end(), false);
    for (auto& cache : textureBindings)
        cache->reset();
}

GLint GLFunctions::queryInteger(GLenum pname)
{
    GLint value = 0;
    gl.GetIntegerv(pname, &value);
    return value;
}

GLint GLFunctions::getCachedInteger(Cached<GLint>& entry, GLenum pname)
{
    if (!entry.known)
    {
        entry.value = queryInteger(pname);
        entry.known = true;
    }
    return entry.value;
}

GLuint GLFunctions::getCachedName(Cached<GLuint>& entry, GLenum pname)
{
    if (!entry.known)
    {
        entry.value = static_cast<GLuint>(queryInteger(pname));
        entry.known = true;
    }
    return entry.value;
}

GLenum GLFunctions::getCachedEnum(Cached<GLenum>& entry, GLenum pname)
{
    if (!entry.known)
    {
        entry.value = static_cast<GLenum>(queryInteger(pname));
        entry.known = true;
    }
    return entry.value;
}

// Capabilities.

GLenum GLFunctions::getCapabilityEnum(Capability capability)
{
    return capabilityEnums[static_cast<size_t>(capability)];
}

void GLFunctions::enable(Capability capability)
{
    gl.Enable(getCapabilityEnum(capability));
    state.capabilities[static_cast<size_t>(capability)] = {true, true};
}

void GLFunctions::disable(Capability capability)
{
    gl.Disable(getCapabilityEnum(capability));
    state.capabilities[static_cast<size_t>(capability)] = {false, true};
}

bool GLFunctions::isEnabled(Capability capability)
{
    auto& entry = state.capabilities[static_cast<size_t>(capability)];
    if (!entry.known)
        entry = {gl.IsEnabled(getCapabilityEnum(capability)) != GL_FALSE, true};
    return entry.value;
}

// Bindings and single values.

GLuint GLFunctions::getCurrentProgram()
{
    return getCachedName(state.currentProgram, GL_CURRENT_PROGRAM);
}

void GLFunctions::useProgram(GLuint program)
{
    gl.UseProgram(program);
    state.currentProgram = {program, true};
}

GLuint GLFunctions::getDrawFramebuffer()
{
    return getCachedName(state.drawFramebuffer, GL_DRAW_FRAMEBUFFER_BINDING);
}

void GLFunctions::bindDrawFramebuffer(GLuint name)
{
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
    state.drawFramebuffer = {name, true};
}

GLuint GLFunctions::getReadFramebuffer()
{
    return getCachedName(state.readFramebuffer, GL_READ_FRAMEBUFFER_BINDING);
}

void GLFunctions::bindReadFramebuffer(GLuint name)
{
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, name);
    state.readFramebuffer = {name, true};
}

GLuint GLFunctions::getRenderbuffer()
{
    return getCachedName(state.renderbuffer, GL_RENDERBUFFER_BINDING);
}

void GLFunctions::bindRenderbuffer(GLuint name)
{
    gl.BindRenderbuffer(GL_RENDERBUFFER, name);
    state.renderbuffer = {name, true};
}

GLuint GLFunctions::getVertexArray()
{
    return getCachedName(state.vertexArray, GL_VERTEX_ARRAY_BINDING);
}

void GLFunctions::bindVertexArray(GLuint name)
{
    gl.BindVertexArray(name);
    state.vertexArray = {name, true};
}

GLuint GLFunctions::getTransformFeedback()
{
    return getCachedName(state.transformFeedback, GL_TRANSFORM_FEEDBACK_BINDING);
}

void GLFunctions::bindTransformFeedback(GLenum target, GLuint name)
{
    gl.BindTransformFeedback(target, name);
    state.transformFeedback = {name, true};
}

GLenum GLFunctions::getActiveTexture()
{
    if (!state.activeTextureUnit.known)
        state.activeTextureUnit = {static_cast<GLuint>(queryInteger(GL_ACTIVE_TEXTURE)) - GL_TEXTURE0, true};
    return GL_TEXTURE0 + state.activeTextureUnit.value;
}

void GLFunctions::activeTexture(GLenum texture)
{
    gl.ActiveTexture(texture);
    const GLuint unit = texture - GL_TEXTURE0;
    // A unit beyond the limit is not recorded; the value recorded before it
    // no longer holds either.
    if (unit < static_cast<GLuint>(getMaxTextureUnits()))
        state.activeTextureUnit = {unit, true};
    else
        state.activeTextureUnit.known = false;
}

GLenum GLFunctions::getBlendSourceRgb()
{
    return getCachedEnum(state.blendSourceRgb, GL_BLEND_SRC_RGB);
}

GLenum GLFunctions::getBlendDestinationRgb()
{
    return getCachedEnum(state.blendDestinationRgb, GL_BLEND_DST_RGB);
}

GLenum GLFunctions::getBlendSourceAlpha()
{
    return getCachedEnum(state.blendSourceAlpha, GL_BLEND_SRC_ALPHA);
}

GLenum GLFunctions::getBlendDestinationAlpha()
{
    return getCachedEnum(state.blendDestinationAlpha, GL_BLEND_DST_ALPHA);
}

void GLFunctions::blendFuncSeparate(GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha,
                                    GLenum destinationAlpha)
{
    gl.BlendFuncSeparate(sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
    state.blendSourceRgb = {sourceRgb, true};
    state.blendDestinationRgb = {destinationRgb, true};
    state.blendSourceAlpha = {sourceAlpha, true};
    state.blendDestinationAlpha = {destinationAlpha, true};
}

void GLFunctions::blendFunc(GLenum source, GLenum destination)
{
    blendFuncSeparate(source, destination, source, destination);
}

std::array<GLfloat, 4> GLFunctions::getBlendColor()
{
    if (!state.blendColor.known)
    {
        gl.GetFloatv(GL_BLEND_COLOR, state.blendColor.value.data());
        state.blendColor.known = true;
    }
    return state.blendColor.value;
}

void GLFunctions::blendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    gl.BlendColor(red, green, blue, alpha);
    state.blendColor = {{red, green, blue, alpha}, true};
}

GLenum GLFunctions::getBlendEquationRgb()
{
    return getCachedEnum(state.blendEquationRgb, GL_BLEND_EQUATION_RGB);
}

GLenum GLFunctions::getBlendEquationAlpha()
{
    return getCachedEnum(state.blendEquationAlpha, GL_BLEND_EQUATION_ALPHA);
}

void GLFunctions::blendEquation(GLenum mode)
{
    gl.BlendEquation(mode);
    state.blendEquationRgb = {mode, true};
    state.blendEquationAlpha = {mode, true};
}

void GLFunctions::blendEquationSeparate(GLenum modeRgb, GLenum modeAlpha)
{
    gl.BlendEquationSeparate(modeRgb, modeAlpha);
    state.blendEquationRgb = {modeRgb, true};
    state.blendEquationAlpha = {modeAlpha, true};
}

GLuint GLFunctions::getPrimitiveRestartIndex()
{
    return getCachedName(state.primitiveRestartIndex, GL_PRIMITIVE_RESTART_INDEX);
}

void GLFunctions::primitiveRestartIndex(GLuint index)
{
    gl.PrimitiveRestartIndex(index);
    state.primitiveRestartIndex = {index, true};
}

std::array<GLint, 4> GLFunctions::getViewport()
{
    if (!state.viewport.known)
    {
        gl.GetIntegerv(GL_VIEWPORT, state.viewport.value.data());
        state.viewport.known = true;
    }
    return state.viewport.value;
}

void GLFunctions::viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    gl.Viewport(x, y, width, height);
    state.viewport = {{x, y, width, height}, true};
}

void GLFunctions::viewport(const juce::Rectangle<int>& area)
{
    viewport(area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

std::array<GLint, 4> GLFunctions::getScissorBox()
{
    if (!state.scissorBox.known)
    {
        gl.GetIntegerv(GL_SCISSOR_BOX, state.scissorBox.value.data());
        state.scissorBox.known = true;
    }
    return state.scissorBox.value;
}

void GLFunctions::scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    gl.Scissor(x, y, width, height);
    state.scissorBox = {{x, y, width, height}, true};
}

void GLFunctions::scissor(const juce::Rectangle<int>& area)
{
    scissor(area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

std::array<GLfloat, 4> GLFunctions::getClearColor()
{
    if (!state.clearColor.known)
    {
        gl.GetFloatv(GL_COLOR_CLEAR_VALUE, state.clearColor.value.data());
        state.clearColor.known = true;
    }
    return state.clearColor.value;
}

void GLFunctions::clearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    gl.ClearColor(red, green, blue, alpha);
    state.clearColor = {{red, green, blue, alpha}, true};
}

std::array<bool, 4> GLFunctions::getColorWriteMask()
{
    if (!state.colorWriteMask.known)
    {
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        gl.GetBooleanv(GL_COLOR_WRITEMASK, mask);
        state.colorWriteMask = {{mask[0] != GL_FALSE, mask[1] != GL_FALSE, mask[2] != GL_FALSE, mask[3] != GL_FALSE},
                                true};
    }
    return state.colorWriteMask.value;
}

void GLFunctions::colorMask(bool red, bool green, bool blue, bool alpha)
{
    gl.ColorMask(red ? GL_TRUE : GL_FALSE, green ? GL_TRUE : GL_FALSE, blue ? GL_TRUE : GL_FALSE,
                 alpha ? GL_TRUE : GL_FALSE);
    state.colorWriteMask = {{red, green, blue, alpha}, true};
}

GLenum GLFunctions::getDepthFunc()
{
    return getCachedEnum(state.depthFunc, GL_DEPTH_FUNC);
}

void GLFunctions::depthFunc(GLenum func)
{
    gl.DepthFunc(func);
    state.depthFunc = {func, true};
}

bool GLFunctions::getDepthWriteMask()
{
    if (!state.depthWriteMask.known)
    {
        GLboolean mask = GL_TRUE;
        gl.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        state.depthWriteMask = {mask != GL_FALSE, true};
    }
    return state.depthWriteMask.value;
}

void GLFunctions::depthMask(bool write)
{
    gl.DepthMask(write ? GL_TRUE : GL_FALSE);
    state.depthWriteMask = {write, true};
}

GLenum GLFunctions::getCullFaceMode()
{
    return getCachedEnum(state.cullFaceMode, GL_CULL_FACE_MODE);
}

void GLFunctions::cullFace(GLenum mode)
{
    gl.CullFace(mode);
    state.cullFaceMode = {mode, true};
}

GLenum GLFunctions::getFrontFace()
{
    return getCachedEnum(state.frontFace, GL_FRONT_FACE);
}

void GLFunctions::frontFace(GLenum mode)
{
    gl.FrontFace(mode);
    state.frontFace = {mode, true};
}

GLfloat GLFunctions::getPointSize()
{
    if (!state.pointSize.known)
    {
        gl.GetFloatv(GL_POINT_SIZE, &state.pointSize.value);
        state.pointSize.known = true;
    }
    return state.pointSize.value;
}

void GLFunctions::pointSize(GLfloat size)
{
    gl.PointSize(size);
    state.pointSize = {size, true};
}

GLenum GLFunctions::getHintEnum(Hint hint)
{
    return hintEnums[static_cast<size_t>(hint)];
}

GLenum GLFunctions::getHint(Hint which)
{
    return getCachedEnum(state.hints[static_cast<size_t>(which)], getHintEnum(which));
}

void GLFunctions::hint(Hint which, GLenum mode)
{
    gl.Hint(getHintEnum(which), mode);
    state.hints[static_cast<size_t>(which)] = {mode, true};
}

GLenum GLFunctions::getPixelStoreEnum(PixelStore parameter, bool packing)
{
    return (packing ? packEnums : unpackEnums)[static_cast<size_t>(parameter)];
}

GLint GLFunctions::getPixelStore(PixelStore parameter, bool packing)
{
    auto& entry =
        state.pixelStore[static_cast<size_t>(parameter) + (packing ? 0 : static_cast<size_t>(PixelStore::count))];
    if (!entry.known)
    {
        const GLenum pname = getPixelStoreEnum(parameter, packing);
        if (parameter == PixelStore::lsbFirst || parameter == PixelStore::swapBytes)
        {
            GLboolean flag = GL_FALSE;
            gl.GetBooleanv(pname, &flag);
            entry.value = flag != GL_FALSE ? 1 : 0;
        }
        else
        {
            entry.value = queryInteger(pname);
        }
        entry.known = true;
    }
    return entry.value;
}

void GLFunctions::pixelStore(PixelStore parameter, bool packing, GLint value)
{
    gl.PixelStorei(getPixelStoreEnum(parameter, packing), value);
    state.pixelStore[static_cast<size_t>(parameter) + (packing ? 0 : static_cast<size_t>(PixelStore::count))] = {value,
                                                                                                                 true};
}

int GLFunctions::getSwapInterval()
{
    if (!hasSwapControl() || gl.getSwapInterval == nullptr)
        return 1;
    if (!state.swapInterval.known)
        state.swapInterval = {gl.getSwapInterval(), true};
    return state.swapInterval.value;
}

bool GLFunctions::setSwapInterval(int interval)
{
    if (!hasSwapControl() || gl.setSwapInterval == nullptr)
        return false;
    if (!gl.setSwapInterval(interval))
    {
        state.swapInterval.known = false;
        return false;
    }
    state.swapInterval = {interval, true};
    return true;
}

bool GLFunctions::getVideoMemoryMegabytes(unsigned int& megabytes)
{
    return gl.getVideoMemoryMegabytes != nullptr && gl.getVideoMemoryMegabytes(&megabytes);
}

// Strings and limits.

const char* GLFunctions::getCachedString(size_t index, GLenum name)
{
    auto& entry = state.strings[index];
    if (!entry.known)
        entry = {reinterpret_cast<const char*>(gl.GetString(name)), true};
    return entry.value;
}

const char* GLFunctions::getVendor()
{
    return getCachedString(0, stringEnums[0]);
}

const char* GLFunctions::getRenderer()
{
    return getCachedString(1, stringEnums[1]);
}

const char* GLFunctions::getVersion()
{
    return getCachedString(2, stringEnums[2]);
}

const char* GLFunctions::getShadingLanguageVersion()
{
    return getCachedString(3, stringEnums[3]);
}

GLint GLFunctions::getMaxTextureUnits()
{
    if (!state.maxTextureUnits.known)
    {
        const GLenum pname = isAmd() ? GL_MAX_TEXTURE_IMAGE_UNITS : GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS;
        state.maxTextureUnits = {std::max(0, queryInteger(pname)), true};
    }
    return state.maxTextureUnits.value;
}

GLfloat GLFunctions::getMaxAnisotropy()
{
    if (!state.maxAnisotropy.known)
    {
        GLfloat value = 1.0f;
        if (hasTextureFilterAnisotropic())
            gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        state.maxAnisotropy = {value, true};
    }
    return state.maxAnisotropy.value;
}

GLint GLFunctions::getMaxTextureSize()
{
    return getCachedInteger(state.maxTextureSize, GL_MAX_TEXTURE_SIZE);
}

GLint GLFunctions::getMaxCubeMapTextureSize()
{
    return getCachedInteger(state.maxCubeMapTextureSize, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
}

GLint GLFunctions::getMaxVertexAttributes()
{
    return getCachedInteger(state.maxVertexAttributes, GL_MAX_VERTEX_ATTRIBS);
}

GLint GLFunctions::getMaxRenderbufferSize()
{
    return getCachedInteger(state.maxRenderbufferSize, GL_MAX_RENDERBUFFER_SIZE);
}

GLint GLFunctions::getMaxSamples()
{
    return getCachedInteger(state.maxSamples, GL_MAX_SAMPLES);
}

GLint GLFunctions::getMaxColorAttachments()
{
    return getCachedInteger(state.maxColorAttachments, GL_MAX_COLOR_ATTACHMENTS);
}

GLint GLFunctions::getMaxTransformFeedbackInterleavedComponents()
{
    return getCachedInteger(state.maxTransformFeedbackInterleavedComponents,
                            GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS);
}

GLint GLFunctions::getMaxTransformFeedbackSeparateComponents()
{
    return getCachedInteger(state.maxTransformFeedbackSeparateComponents,
                            GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS);
}

GLint GLFunctions::getMaxTransformFeedbackSeparateAttributes()
{
    return getCachedInteger(state.maxTransformFeedbackSeparateAttributes, GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS);
}

GLint GLFunctions::getMaxTextureBufferSize()
{
    return getCachedInteger(state.maxTextureBufferSize, GL_MAX_TEXTURE_BUFFER_SIZE);
}

GLint GLFunctions::getMaxDrawBuffers()
{
    return getCachedInteger(state.maxDrawBuffers, GL_MAX_DRAW_BUFFERS);
}

std::array<GLfloat, 2> GLFunctions::getPointSizeRange()
{
    if (!state.pointSizeRange.known)
    {
        gl.GetFloatv(GL_POINT_SIZE_RANGE, state.pointSizeRange.value.data());
        state.pointSizeRange.known = true;
    }
    return state.pointSizeRange.value;
}

// Versions, extensions and vendors.

bool GLFunctions::isSupported(const char* name)
{
    return gl.isSupported != nullptr && gl.isSupported(name);
}

bool GLFunctions::isWindowSystemSupported(const char* name)
{
    return gl.isWindowSystemSupported != nullptr && gl.isWindowSystemSupported(name);
}

bool GLFunctions::vendorContains(const char* word, bool ignoreCase)
{
    const char* vendor = getVendor();
    const juce::String text = vendor != nullptr ? juce::String(juce::CharPointer_UTF8(vendor)) : juce::String();
    return ignoreCase ? text.containsIgnoreCase(word) : text.contains(word);
}

bool GLFunctions::computeAnswer(Answer answer)
{
    switch (answer)
    {
        case Answer::version33: return isSupported("GL_VERSION_3_3");
        case Answer::version42: return isSupported("GL_VERSION_4_2");
        case Answer::version44: return isSupported("GL_VERSION_4_4");
        case Answer::debugOutput: return isSupported("GL_ARB_debug_output");
        case Answer::textureBufferObjectRgb32: return isSupported("GL_ARB_texture_buffer_object_rgb32");
        case Answer::programBinary:
            return isSupported("GL_ARB_get_program_binary") && queryInteger(GL_NUM_PROGRAM_BINARY_FORMATS) > 0;
        case Answer::transformFeedback2: return isSupported("GL_ARB_transform_feedback2");
        case Answer::transformFeedbackInstanced: return isSupported("GL_ARB_transform_feedback_instanced");
        case Answer::textureCompressionS3tc: return isSupported("GL_EXT_texture_compression_s3tc");
        case Answer::textureFilterAnisotropic: return isSupported("GL_EXT_texture_filter_anisotropic");
        case Answer::nvxGpuMemoryInfo: return isSupported("GL_NVX_gpu_memory_info");
        case Answer::atiMeminfo: return isSupported("GL_ATI_meminfo");
        case Answer::createContext: return isWindowSystemSupported("GLX_ARB_create_context");
        case Answer::swapControl:
            return isWindowSystemSupported("GLX_EXT_swap_control") || isWindowSystemSupported("GLX_MESA_swap_control");
        case Answer::swapControlTear: return isWindowSystemSupported("GLX_EXT_swap_control_tear");
        case Answer::amdGpuAssociation: return isWindowSystemSupported("GLX_AMD_gpu_association");
        case Answer::rendererQuery: return isWindowSystemSupported("GLX_MESA_query_renderer");
        case Answer::nvidia: return vendorContains("nvidia", true);
        case Answer::amd: return vendorContains("amd", true) || vendorContains("ATI", false);
        case Answer::intel: return vendorContains("intel", true);
        case Answer::softwareRasterizer: {
            const char* renderer = getRenderer();
            const juce::String text =
                renderer != nullptr ? juce::String(juce::CharPointer_UTF8(renderer)) : juce::String();
            return text.containsIgnoreCase("llvmpipe") || text.containsIgnoreCase("softpipe");
        }
        case Answer::count: break;
    }
    return false;
}

bool GLFunctions::getAnswer(Answer answer)
{
    auto& entry = state.answers[static_cast<size_t>(answer)];
    if (!entry.has_value())
        entry = computeAnswer(answer);
    return *entry;
}

bool GLFunctions::hasVersion33()
{
    return getAnswer(Answer::version33);
}
bool GLFunctions::hasVersion42()
{
    return getAnswer(Answer::version42);
}
bool GLFunctions::hasVersion44()
{
    return getAnswer(Answer::version44);
}
bool GLFunctions::hasDebugOutput()
{
    return getAnswer(Answer::debugOutput);
}
bool GLFunctions::hasTextureBufferObjectRgb32()
{
    return getAnswer(Answer::textureBufferObjectRgb32);
}
bool GLFunctions::hasProgramBinary()
{
    return getAnswer(Answer::programBinary);
}
bool GLFunctions::hasTransformFeedback2()
{
    return getAnswer(Answer::transformFeedback2);
}
bool GLFunctions::hasTransformFeedbackInstanced()
{
    return getAnswer(Answer::transformFeedbackInstanced);
}
bool GLFunctions::hasTextureCompressionS3tc()
{
    return getAnswer(Answer::textureCompressionS3tc);
}
bool GLFunctions::hasTextureFilterAnisotropic()
{
    return getAnswer(Answer::textureFilterAnisotropic);
}
bool GLFunctions::hasNvxGpuMemoryInfo()
{
    return getAnswer(Answer::nvxGpuMemoryInfo);
}
bool GLFunctions::hasAtiMeminfo()
{
    return getAnswer(Answer::atiMeminfo);
}
bool GLFunctions::hasCreateContext()
{
    return getAnswer(Answer::createContext);
}
bool GLFunctions::hasSwapControl()
{
    return getAnswer(Answer::swapControl);
}
bool GLFunctions::hasSwapControlTear()
{
    return getAnswer(Answer::swapControlTear);
}
bool GLFunctions::hasAmdGpuAssociation()
{
    return getAnswer(Answer::amdGpuAssociation);
}
bool GLFunctions::hasRendererQuery()
{
    return getAnswer(Answer::rendererQuery);
}
bool GLFunctions::isNvidia()
{
    return getAnswer(Answer::nvidia);
}
bool GLFunctions::isAmd()
{
    return getAnswer(Answer::amd);
}
bool GLFunctions::isIntel()
{
    return getAnswer(Answer::intel);
}
bool GLFunctions::isSoftwareRasterizer()
{
    return getAnswer(Answer::softwareRasterizer);
}

// Per-unit bindings.

GLuint GLFunctions::prepareUnitList(std::vector<GLuint>& names, std::vector<bool>& known)
{
    const auto limit = static_cast<GLuint>(getMaxTextureUnits());
    if (names.size() < limit)
    {
        names.resize(limit, 0);
        known.resize(limit, false);
    }
    return limit;
}

GLuint GLFunctions::readBindingOnUnit(GLuint unit, GLenum bindingQuery)
{
    const GLuint active = getActiveTextureUnit();
    if (unit != active)
        activeTexture(GL_TEXTURE0 + unit);
    const auto name = static_cast<GLuint>(queryInteger(bindingQuery));
    if (unit != active)
        activeTexture(GL_TEXTURE0 + active);
    return name;
}

void GLFunctions::bindSampler(GLuint unit, GLuint sampler)
{
    gl.BindSampler(unit, sampler);
    const GLuint limit = prepareUnitList(samplers, samplersKnown);
    if (unit >= limit)
        return;
    samplers[unit] = sampler;
    samplersKnown[unit] = true;
}

GLuint GLFunctions::getBoundSampler(GLuint unit)
{
    const GLuint limit = prepareUnitList(samplers, samplersKnown);
    if (unit < limit && samplersKnown[unit])
        return samplers[unit];
    const GLuint sampler = readBindingOnUnit(unit, GL_SAMPLER_BINDING);
    if (unit < limit)
    {
        samplers[unit] = sampler;
        samplersKnown[unit] = true;
    }
    return sampler;
}

void GLFunctions::bindBuffer(GLenum target, GLuint name)
{
    gl.BindBuffer(target, name);
    const int index = findBufferTarget(target);
    if (index >= 0)
        state.bufferBindings[static_cast<size_t>(index)] = {name, true};
}

void GLFunctions::bindBufferUncached(GLenum target, GLuint name)
{
    gl.BindBuffer(target, name);
}

GLuint GLFunctions::getBufferBinding(GLenum bindingQuery)
{
    const int index = findBufferBindingQuery(bindingQuery);
    if (index < 0)
        return 0;
    auto& entry = state.bufferBindings[static_cast<size_t>(index)];
    if (entry.known)
        return entry.value;
    // Older contexts do not know these queries: their bindings count as none.
    GLuint name = 0;
    if (bindingQuery == GL_TEXTURE_BUFFER)
    {
        if (hasVersion44())
            name = static_cast<GLuint>(queryInteger(bindingQuery));
    }
    else if (bindingQuery == GL_COPY_READ_BUFFER || bindingQuery == GL_COPY_WRITE_BUFFER)
    {
        if (hasVersion42())
            name = static_cast<GLuint>(queryInteger(bindingQuery));
    }
    else
    {
        name = static_cast<GLuint>(queryInteger(bindingQuery));
    }
    entry = {name, true};
    return name;
}

void GLFunctions::unbindBuffer(GLuint name)
{
    for (int64_t type = BufferType::array; type <= BufferType::samplerBuffer; ++type)
        if (getBufferBinding(getGLBufferBindingQuery(type)) == name)
            bindBuffer(getGLBufferTarget(type), 0);
}

void GLFunctions::deleteFramebuffers(GLsizei count, const GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
    {
        if (state.drawFramebuffer.known && state.drawFramebuffer.value == names[i])
            bindDrawFramebuffer(0);
        if (state.readFramebuffer.known && state.readFramebuffer.value == names[i])
            bindReadFramebuffer(0);
    }
    gl.DeleteFramebuffers(count, names);
}

void GLFunctions::drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex)
{
    if (baseVertex != 0)
        gl.DrawElementsBaseVertex(mode, count, type, indices, baseVertex);
    else
        gl.DrawElements(mode, count, type, indices);
}

void GLFunctions::drawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances,
                                        GLint baseVertex)
{
    if (baseVertex != 0)
        gl.DrawElementsInstancedBaseVertex(mode, count, type, indices, instances, baseVertex);
    else
        gl.DrawElementsInstanced(mode, count, type, indices, instances);
}

void GLFunctions::drainErrors()
{
    for (int i = 0; i < maxErrorReads; ++i)
        if (gl.GetError() == GL_NO_ERROR)
            return;
}

bool GLFunctions::hasErrorQueued(GLenum code)
{
    for (int i = 0; i < maxErrorReads; ++i)
    {
        const GLenum error = gl.GetError();
        if (error == code)
            return true;
        if (error == GL_NO_ERROR)
            return false;
    }
    return false;
}

bool GLFunctions::renderbufferStorage(GLenum target, GLenum internalFormat, GLsizei width, GLsizei height)
{
    drainErrors();
    gl.RenderbufferStorage(target, internalFormat, width, height);
    return !hasErrorQueued(GL_OUT_OF_MEMORY);
}

bool GLFunctions::renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width,
                                                 GLsizei height)
{
    drainErrors();
    gl.RenderbufferStorageMultisample(target, samples, internalFormat, width, height);
    return !hasErrorQueued(GL_OUT_OF_MEMORY);
}

bool GLFunctions::isFramebufferComplete(GLenum target, GLenum& status)
{
    status = gl.CheckFramebufferStatus(target);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

GLsync GLFunctions::fenceSync()
{
    return gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void GLFunctions::copyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                                 GLsizei height)
{
    gl.CopyTexImage2D(target, level, internalFormat, x, y, width, height, 0);
}

GLint GLFunctions::getDrawBuffer()
{
    return queryInteger(GL_DRAW_BUFFER);
}
} // namespace graphics
