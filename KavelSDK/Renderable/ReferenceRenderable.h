#pragma once

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <qix/values/Real.h>

namespace kavel
{
// Shows a renderable that lives elsewhere, in this document or another one,
// with an opacity and a blending mode. A reference met again while it is
// being drawn further up draws nothing.
class ReferenceRenderable : public ReferenceElement<Renderable, Renderable>
{
public:
    ~ReferenceRenderable() override;

    qix::Percentage opacity{1.0};
    BlendingMode blendingMode{BlendingMode::normal};
    // The frame buffers its target is drawn into when it blends.
    VideoRasterizerInfoMap rasterizerInfos;

    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool writesDepth() const override;
    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    void onUnload() override;
    // Under pass-through blending the opacity does nothing.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(
        ReferenceRenderable, Renderable,
        .attributes = {{"creatableInteractively", "False"},
                       {"canShareReferences", "True"},
                       {"mainValue", "\"opacity\""},
                       {"secondValue", "\"blendingMode\""},
                       {"deprecated", "True"},
                       {"deprecationMessage",
                        "\"Referencing renderable is still experimental import your content instead if "
                        "possible\""}},
        .members = {
            {.name = "referencer",
             .member = static_cast<Referencer<Renderable> ReferenceRenderable::*>(&ReferenceRenderable::referencer),
             .type = "Referencer(Renderable)"},
            {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
            {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}, {"enablePassThrough", "True"}}}})
};
} // namespace kavel
