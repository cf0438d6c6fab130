#pragma once

#include <qix/core/Class.h>

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/SamplingParameters.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Object.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace graphics
{
class FragmentShader;
class FrameBuffer;
class GraphicsContext;
class SamplingParameters;
} // namespace graphics

namespace kavel
{
class ConcreteGraphicsRenderer;
class RenderingQuality;

// What names a frame buffer made for the owner: an element's whole path,
// "<Engine>" for the engine, else the owner's friendly name (empty for none).
juce::String getOwnerDescription(const qix::Object* owner);

// A pixel count from a size in double precision, rounded half away from
// zero; sizes that are not finite or too large for an int are held in range
// (NaN and sizes below -1e9 give 0, sizes past INT_MAX give INT_MAX).
int roundedPixels(double size);
// A size in pixels truncated toward zero, held where an int conversion
// would be undefined: NaN and sizes below -1e9 give 0, sizes from INT_MAX
// up (and +infinity) give INT_MAX.
int truncatedPixels(float size);

// Renders off screen: a renderer that draws into a frame buffer of the
// context matching `parameters`, whose attachments are published after each
// render as textures and maps that shaders sample. Each render is stamped;
// an owner renders again only when its stamp differs from
// `lastRenderedFrame` (or there is no frame buffer yet).
//
// An owner holds one by value. Per frame: configure (or setResolution),
// bindFrameBuffer, and when it succeeds beginRender, drawing through
// `renderer`, endRender with the stamp; then it samples `outputTextures`,
// `depthMap` or the cube maps. Rendering-service thread only.
class FrameBufferRenderer
{
public:
    FrameBufferRenderer();
    // Takes the other's context, owner and requested parameters; nothing
    // made on the graphics card, and no renderer until initialize.
    FrameBufferRenderer(const FrameBufferRenderer& other);
    FrameBufferRenderer& operator=(const FrameBufferRenderer&) = delete;
    ~FrameBufferRenderer();

    // Names the frame buffer (the owner's description when the name is
    // empty), keeps the first context it is given, and makes the renderer
    // once; with createNow, the frame buffer too.
    void initialize(graphics::GraphicsContext* graphicsContext, qix::Object* ownerObject, const juce::String& newName,
                    bool createNow);
    // The size down-sampled by the quality's factors (at least 1 × 1), its
    // samples, mip-maps and pixel type, one colour target (with alpha or
    // not) and a depth target when asked.
    void configure(const RenderingQuality& quality, const glm::vec2& size, bool withAlpha, bool withDepth);
    void setResolution(int width, int height);
    glm::ivec2 getResolution() const;

    // Makes the frame buffer again when the parameters changed since it was
    // made (recreated tells), then binds it. False without context, renderer
    // or size, or when the frame buffer cannot be made; the first such
    // failure to make one is reported.
    bool bindFrameBuffer(bool* recreated = nullptr);
    // Clears the bound target to the colour (and the depth when asked) and
    // resets the renderer's helpers and camera. Binds nothing itself.
    void beginRender(const glm::vec4& color, bool clearDepth);
    // Unbinds, stamps and publishes the attachments.
    void endRender(int64_t stamp);
    // endRender, then the first output texture (none without one).
    Sampler2dTexture* endRenderToTexture(int64_t stamp);
    // The texture over the whole target; stamped -1.
    Sampler2dTexture* renderTexture(Texture* texture);
    // One full-target pass of the shader; stamped -1.
    const std::vector<std::unique_ptr<Sampler2dTexture>>& renderFullScreen(graphics::FragmentShader& shader);
    // Gives the frame buffer and the published textures back; the renderer,
    // context and parameters stay.
    void release();
    void setSamplingParameters(const graphics::SamplingParameters& samplingParameters);

    // Every registered renderer renders again at its owner's next frame.
    static void invalidateAll();
    // The renderers constructed on the rendering-service thread and alive.
    static const std::set<FrameBufferRenderer*>& getLiveFrameBufferRenderers();

    graphics::GraphicsContext* context = nullptr;
    qix::ObjectWeakPointer owner;
    juce::String name;
    graphics::FrameBufferParameters parameters;
    qix::Ref<ConcreteGraphicsRenderer> renderer;
    graphics::FrameBuffer* frameBuffer = nullptr;
    // One per 2D colour target, in target order.
    std::vector<std::unique_ptr<Sampler2dTexture>> outputTextures;
    Sampler2dDepthMap depthMap;
    SamplerCubeDirectionalMap colorCubeMap;
    SamplerCubeDirectionalMap depthCubeMap;
    int64_t lastRenderedFrame = -1;
    // Leaves the engine's flush strategy out of endRender: for intermediate
    // passes whose result the same frame reads at once.
    bool skipFlush = false;

private:
    void registerIfOnRenderingThread();
    void createFrameBuffer();

    // In the live set: left at destruction on whatever thread that happens.
    bool registered = false;
    bool creationFailureReported = false;
    // The sampling last given, for the colour textures published after it
    // (the first frame's among them: configure runs before they exist).
    graphics::SamplingParameters outputSampling;
    bool outputSamplingGiven = false;
};

// Renders the depth of a source on demand, once per change of its stamp or size.
class DepthRenderer : public FrameBufferRenderer
{
public:
    DepthRenderer() = default;
    DepthRenderer(const DepthRenderer& other) : FrameBufferRenderer(other) {}
    virtual ~DepthRenderer() = default;

    virtual int64_t getRenderStamp(qix::Object* source) = 0;
    // Draws the source into the bound frame buffer, depth cleared.
    virtual void renderContent(qix::Object* source) = 0;

    // The depth map of the source at that size (a 24-bit depth target unless
    // targets were set); the last one when nothing changed or the frame
    // buffer cannot be bound; none when none was rendered.
    Sampler2dDepthMap* render(qix::Object* source, const glm::vec2& size);

    // Set while rendering: a render asked from inside renderContent does nothing.
    bool rendering = false;
};

// Renders a UV map of a source on demand, and applies it to an input texture.
class UVRenderer : public FrameBufferRenderer
{
public:
    UVRenderer() = default;
    UVRenderer(const UVRenderer& other) : FrameBufferRenderer(other) {}
    virtual ~UVRenderer() = default;

    virtual int64_t getRenderStamp(qix::Object* source, const glm::vec2& size, Texture* inputTexture) = 0;
    // Draws the source's UV map into the bound frame buffer, cleared to transparent.
    virtual void renderContent(qix::Object* source) = 0;

    // The UV map (a 16-bit floating-point colour target unless targets were
    // set); the last one when nothing changed or the frame buffer cannot be
    // bound; none when none was rendered.
    Sampler2dTexture* render(qix::Object* source, const glm::vec2& size, Texture* inputTexture);
    // The input seen through the UV map, under the mask (the full mask for
    // none) over the background (transparent for none); none without a map.
    ApplyUVMapTexture* applyUVMap(qix::Object* source, const glm::vec2& size, Texture* inputTexture,
                                  Texture* maskTexture, Texture* backgroundTexture);

    bool rendering = false;
    ApplyUVMapTexture applyUVMapTexture;
};
} // namespace kavel
