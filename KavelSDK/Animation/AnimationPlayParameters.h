#pragma once

#include <KavelSDK/Animation/AnimationTransport.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/View.h>
#include <qix/values/Real.h>

namespace kavel
{
class Element;

// How an animation's element starts, pauses and rewinds the animation's
// transport: at its activation, or following its intensity while it is
// active; and whether reaching the end switches the element off.
class AnimationPlayParameters : public qix::Object, public qix::View
{
public:
    AnimationPlayParameters();
    ~AnimationPlayParameters() override;

    AnimationLaunchMode launchMode{AnimationLaunchMode::manual};
    qix::Boolean deactivateAtEnd;
    qix::Boolean resetAtPreload{true};

    // The intensity from which the transport is played counts as on.
    static constexpr double intensityThreshold = 0.0078125;

    // Whether the followed intensity is on; an object of its own, so that its
    // change reaches the owners as a variable's would.
    const qix::Boolean& getIntensityOn() const noexcept { return intensityOn; }
    qix::Percentage* getFollowedIntensity() const { return followedIntensity.get(); }
    bool isActivated() const noexcept { return activated; }

    void activate(AnimationTransport* transport);
    void deactivate(AnimationTransport* transport);
    void onTransportStateChanged(int64_t newState, Element* element);
    void applyIntensityLaunch(AnimationTransport* transport);
    void updateIntensityOn(bool notify);

    void objectChanged(qix::Object* observed, qix::Object* origin) override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(AnimationPlayParameters, Object,
              .members = {{QIX_MEMBER(launchMode), .attributes = {{"default", "\"manual\""}}},
                          {QIX_MEMBER(deactivateAtEnd), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(resetAtPreload), .attributes = {{"default", "True"}, {"advanced", "True"}}}})

private:
    // Run-time only: never declared, saved or copied.
    qix::WeakPointer<qix::Percentage> followedIntensity;
    qix::Boolean intensityOn;
    bool activated = false;

    void follow(qix::Percentage* intensity);
};
} // namespace kavel
