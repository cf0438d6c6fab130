#pragma once

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/values/Real.h>

namespace kavel
{
// Shows a renderable of another document, with an opacity and a blending mode.
class ReferenceRenderable : public Renderable
{
public:
    Referencer<Renderable> referencer;
    qix::Percentage opacity{1.0};
    BlendingMode blendingMode{BlendingMode::normal};

    QIX_CLASS(ReferenceRenderable, Renderable,
              .attributes = {{"creatableInteractively", "False"},
                             {"canShareReferences", "True"},
                             {"mainValue", "\"opacity\""},
                             {"secondValue", "\"blendingMode\""},
                             {"deprecated", "True"},
                             {"deprecationMessage",
                              "\"Referencing renderable is still experimental import your content instead if "
                              "possible\""}},
              .members = {
                  {QIX_MEMBER(referencer), .type = "Referencer(Renderable)"},
                  {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}, {"enablePassThrough", "True"}}}})
};
} // namespace kavel
