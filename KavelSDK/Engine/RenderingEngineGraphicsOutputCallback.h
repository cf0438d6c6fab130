#pragma once

#include <qix/core/Class.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Project/Project.h>

#include <graphics/GraphicsOutput.h>

#include <qix/containers/ObjectWeakPointer.h>

#include <optional>

namespace kavel
{
class VideoRasterizerInfoMap;

// Shows one layer generator, the displayed content: renders its texture and
// has every enabled video output device of the engine draw it. Holds one
// graphics user on the document of the shown generator.
class RenderCompoGraphicsOutputCallback : public graphics::GraphicsOutputCallback
{
public:
    RenderCompoGraphicsOutputCallback() = default;
    ~RenderCompoGraphicsOutputCallback() override;

    qix::WeakPointer<LayerGenerator> layerGenerator;
    qix::WeakPointer<Document> document;
    qix::WeakPointer<Engine> engine;
    // Made at the first frame, kept for the callback's life.
    qix::Ref<ConcreteGraphicsRenderer> renderer;

    // Gives the graphics user back.
    void release(qix::ExecutionContext& context) override;
    // Clears to opaque black, then every enabled video output device draws
    // the generator's texture, or none without generator.
    void render(graphics::GraphicsContext& context, graphics::GraphicsOutput& output) override;

    // Moves the graphics user to the document of the shown generator; the
    // first user of a document updates the generator once at once.
    void followShownDocument();

    QIX_CLASS(RenderCompoGraphicsOutputCallback, GraphicsOutputCallback)
};

// Shows a project: every enabled video output device draws the element
// that the project's setup maps to it.
class RenderProjectGraphicsOutputCallback : public graphics::GraphicsOutputCallback
{
public:
    qix::WeakPointer<Project> project;
    qix::WeakPointer<Engine> engine;
    qix::Ref<ConcreteGraphicsRenderer> renderer;
    // The engine's map, where rasterizer textures come from; not owned.
    VideoRasterizerInfoMap* rasterizerInfoMap = nullptr;

    // Clears to opaque black, then draws the outputs.
    void render(graphics::GraphicsContext& context, graphics::GraphicsOutput& output) override;
    // Every enabled video output device draws the element the project's
    // setup maps to its configuration's name, or no texture. With a window
    // name, devices whose identifier names another window are skipped.
    void renderOutputs(GraphicsRenderer& target, const std::optional<juce::String>& windowName = std::nullopt);

    QIX_CLASS(RenderProjectGraphicsOutputCallback, GraphicsOutputCallback)
};

// The callback of every graphics window of the rendering engine: it sets
// the viewport to the window and hands the frame to the project callback
// when a project is loaded, else to the compo callback.
class RenderingEngineGraphicsOutputCallback : public graphics::GraphicsOutputCallback
{
public:
    RenderingEngineGraphicsOutputCallback() = default;
    // Bound to the engine and its rasterizer map.
    RenderingEngineGraphicsOutputCallback(Engine* boundEngine, VideoRasterizerInfoMap* map);

    qix::WeakPointer<Engine> engine;
    RenderCompoGraphicsOutputCallback compoCallback;
    RenderProjectGraphicsOutputCallback projectCallback;

    void release(qix::ExecutionContext& context) override;
    void render(graphics::GraphicsContext& context, graphics::GraphicsOutput& output) override;

    QIX_CLASS(RenderingEngineGraphicsOutputCallback, GraphicsOutputCallback)
};
} // namespace kavel
