#pragma once

#include <graphics/GraphicsEnumerations.h>

#include <qix/Integer.h>
#include <qix/Number.h>

namespace graphics
{
// The sampling state of a texture. While bindFilters is on the two filters
// stay equal, and while bindWrapModes is on the three wrap modes do.
class SamplingParameters : public qix::Object
{
public:
    SamplingParameters();

    // Linear when true, nearest when false.
    qix::Boolean minificationFilter{true};
    qix::Boolean magnificationFilter{true};
    qix::Boolean bindFilters{true};
    TextureWrapMode horizontalWrapMode{TextureWrapMode::clampToEdge};
    TextureWrapMode verticalWrapMode{TextureWrapMode::clampToEdge};
    TextureWrapMode depthWrapMode{TextureWrapMode::clampToEdge};
    qix::Boolean bindWrapModes{true};
    // 0 counts as 1; the sampler clamps it to what the hardware offers.
    qix::PositiveInteger anisotropy{16};
    qix::Boolean compareWithDepth{false};

    // Sets both filters; different values unbind them first.
    void setFilters(bool minification, bool magnification);

    bool isTransactionUnit() const override { return true; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(SamplingParameters, qix::Object,
              .members = {
                  {QIX_MEMBER(minificationFilter), .attributes = {{"default", "True"}}},
                  {QIX_MEMBER(magnificationFilter), .attributes = {{"default", "True"}}},
                  {QIX_MEMBER(bindFilters), .attributes = {{"default", "True"}}},
                  {QIX_MEMBER(horizontalWrapMode),
                   .attributes = {{"default", "\"clampToEdge\""}, {"displayInParameters", "False"}}},
                  {QIX_MEMBER(verticalWrapMode),
                   .attributes = {{"default", "\"clampToEdge\""}, {"displayInParameters", "False"}}},
                  {QIX_MEMBER(depthWrapMode),
                   .attributes = {{"default", "\"clampToEdge\""}, {"displayInParameters", "False"}}},
                  {QIX_MEMBER(bindWrapModes), .attributes = {{"default", "True"}, {"displayInParameters", "False"}}},
                  {QIX_MEMBER(anisotropy), .attributes = {{"default", "16"}}},
                  {QIX_MEMBER(compareWithDepth), .attributes = {{"displayInParameters", "False"}}}})
};
} // namespace graphics
