#pragma once

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/VideoProcessor/VideoPostProcessor.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Number.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
// The composition that lays out the picture of one video output or
// projector. After its rasterizer renders, the picture goes through the
// composition's modifiers, an optional custom post-processor, its opacity
// and its signal monitor, in that order.
class ProcessorCompo : public Compo
{
public:
    ProcessorCompo();

    qix::Percentage opacity{1.0};
    VideoSignalMonitor signalMonitor;
    qix::OwnedPointer<VideoPostProcessor> customPostProcessor;
    // The pointer over the output, 0 to 1 on each axis; written from outside.
    graphics::Vector2d mousePosition;

    // Whether one of the layers shows the rasterizer (the target itself, its
    // owner or the nearest rasterizer above it), and with which placement:
    // the layer renderer's placement matrix, else the identity.
    bool findRasterizerPlacement(const qix::Object* target, glm::mat4& matrix) const;
    // The processing chain of the rasterized picture.
    Texture* postProcess(CompoVideoRasterizer& rasterizer, Texture* color, DepthMap* depth);

    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool isVariableVisible(const qix::Object* variable) const override;
    // Named after the output of its setup that shows its processor, when
    // one does: "<output> Compo".
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    void onDeactivate() override;

    // Its class object gives the inherited `processor` no alpha layer.
    class ProcessorCompoClass;
    static qix::Class* createProcessorCompoClass();

    QIX_CLASS(ProcessorCompo, Compo, .attributes = {{"creatableInteractively", "False"}, {"mainValue", "\"opacity\""}},
              .members = {{QIX_MEMBER(opacity),
                           .attributes = {{"default", "1.0"}, {"advanced", "True"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(signalMonitor)},
                          {QIX_MEMBER(customPostProcessor), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(mousePosition), .readOnly = true,
                           .attributes = {{"advanced", "True"}, {"internal", "True"}}}})
};
} // namespace kavel
