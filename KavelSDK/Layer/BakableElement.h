#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
// An element that can hold a baker and show the baker's proxy in its place.
// While the proxy is shown the element is not updated, does not count as
// loaded or active for its own space, and cannot be edited; preload,
// activation, deactivation and unload reach both it and the proxy. A
// concrete element overrides the five "unbaked" operations instead of the
// element's own life-cycle operations. The baker member is declared by the
// concrete class.
template <class Baker, class Base>
class BakableElement : public Base
{
public:
    BakableElement() { baker.setFlag(qix::Object::PropagateChildrenChanges); }

    qix::OwnedPointer<Baker> baker;

    virtual void updateUnbaked(const FrameInformation& frame) { Base::update(frame); }
    virtual bool preloadUnbaked() { return Base::onPreload(); }
    virtual bool unloadUnbaked()
    {
        Base::onUnload();
        return true;
    }
    virtual bool activateUnbaked() { return true; }
    virtual void deactivateUnbaked() {}

    // A baker is set and shows its proxy.
    bool isProxyShown() const
    {
        const Baker* held = baker.get();
        return held != nullptr && held->isProxyLoaded();
    }

    // A baker is set and wants its proxy shown: the element is not edited.
    bool isEditingLockedByProxy(qix::VariableDependenciesDeclarator& declarator) const
    {
        declarator.declare(const_cast<qix::OwnedPointer<Baker>*>(&baker));
        Baker* held = baker.get();
        if (held == nullptr)
            return false;
        declarator.declare(&held->useProxy);
        return held->useProxy.getValue();
    }

    bool onPreload() override
    {
        if (Baker* held = baker.get())
            held->loadProxyIfNeeded();
        return preloadUnbaked();
    }
    void onUnload() override
    {
        if (Baker* held = baker.get())
            held->unloadProxy();
        unloadUnbaked();
    }
    bool onActivate() override
    {
        if (Baker* held = baker.get())
            held->activateProxy();
        return activateUnbaked();
    }
    void onDeactivate() override
    {
        if (Baker* held = baker.get())
            held->deactivateProxy();
        deactivateUnbaked();
    }
    void update(const FrameInformation& frame) override
    {
        if (isProxyShown())
            baker.get()->updateProxy(frame);
        else
            updateUnbaked(frame);
    }
    bool isLoadedFor(const qix::Object* requester) const override
    {
        if (isOwnSpace(requester) && isProxyShown())
            return false;
        return Base::isLoadedFor(requester);
    }
    bool isActiveFor(const qix::Object* requester) const override
    {
        if (isOwnSpace(requester) && isProxyShown())
            return false;
        return Base::isActiveFor(requester);
    }
    bool canEditVariables(qix::VariableDependenciesDeclarator& declarator) const override
    {
        const bool editable = Base::canEditVariables(declarator);
        return !isEditingLockedByProxy(declarator) && editable;
    }
    bool checkValidity(qix::SuccessStatus& result) override
    {
        const Baker* held = baker.get();
        if (held == nullptr || held->bakeStatus.isSuccess())
            return Base::checkValidity(result);
        if (&result != &held->bakeStatus)
            result.set(held->bakeStatus.getState(), held->bakeStatus.getMessage());
        return false;
    }
    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        if (variable == &baker && origin == &baker)
            if (Baker* held = baker.get())
            {
                if (isRenderingServiceThread())
                {
                    if (this->getLoadTime() != -1.0)
                        held->loadProxyIfNeeded();
                    if (this->getActivationTime() != -1.0)
                        held->activateProxy();
                }
                held->setFlag(qix::Object::PropagateChildrenChanges);
            }
        Base::variableChanged(variable, origin);
    }
    bool isVariableVisible(const qix::Object* variable) const override
    {
        if (variable == &baker)
            return false;
        return Base::isVariableVisible(variable);
    }

private:
    bool isOwnSpace(const qix::Object* requester) const
    {
        return requester != nullptr && requester->getSpace() != nullptr && this->getSpace() != nullptr
               && requester->getSpace() == this->getSpace();
    }
};

// An element that owns one main animation, normally a cue, that plays the
// element's own time line and gives the element its transport. The member
// is declared by the concrete class.
template <class Base>
class ElementWithMainAnimation : public Base
{
public:
    MainAnimationOwnedPointer mainAnimation;

    // The main cue, none when the main animation is no cue.
    Cue* getMainCue() const { return qix::Object::castTo<Cue>(mainAnimation.get()); }
    // The transport of the main cue: its variable "transport".
    qix::Object* getMainCueTransport() const
    {
        const Cue* cue = getMainCue();
        return cue != nullptr ? cue->getVariableByName("transport") : nullptr;
    }

    qix::Object* findTransport() const override { return getMainCueTransport(); }
    qix::Object* getVariableByName(const juce::String& name) const override
    {
        if (name == "transport" && getMainCue() != nullptr)
            return getMainCueTransport();
        if (name == "timeline")
            if (auto* timeline = qix::Object::castTo<TimelineCue>(mainAnimation.get()))
                return timeline;
        return qix::Object::getVariableByName(name);
    }
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override
    {
        if (name == "timeline")
        {
            const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
            if (stored != nullptr && stored->getKind() == qix::State::Kind::Variables)
                return loadLegacyTimeline(importer, name);
        }
        return Base::loadVariable(importer, name);
    }
    bool load(qix::ObjectImporter& importer) override
    {
        if (!Base::load(importer))
            return false;
        if (mainAnimation.get() == nullptr)
            takeMainAnimationFromTools();
        return true;
    }

private:
    // Older documents kept the time line as a variable of its own.
    bool loadLegacyTimeline(qix::ObjectImporter& importer, const juce::String& name)
    {
        const qix::ObjectImporter::VariableScope scope(importer, name);
        if (!scope.isEntered())
            return false;
        qix::Class* timelineClass = qix::findClass("TimelineCue");
        qix::Object* made = timelineClass != nullptr ? timelineClass->createObject(&mainAnimation) : nullptr;
        auto* timeline = qix::Object::castTo<TimelineCue>(made);
        if (timeline == nullptr)
        {
            const qix::Ref<qix::Object> dropped(made);
            return false;
        }
        mainAnimation.set(timeline, true);
        if (!importer.importObject(*timeline))
        {
            mainAnimation.set(nullptr, true);
            return false;
        }
        if (!hasTracks(*timeline))
            mainAnimation.set(nullptr, true);
        return true;
    }

    static bool hasTracks(const qix::Object& timeline)
    {
        for (const char* list : {"elementTracks", "parameterTracks"})
            if (auto* tracks = dynamic_cast<const qix::ObjectOwnedVector*>(timeline.getVariableByName(list)))
                if (!tracks->isEmpty())
                    return true;
        return false;
    }

    static bool isCandidate(const qix::Object* animation)
    {
        return qix::Object::castTo<TimelineCue>(animation) != nullptr
               || (animation != nullptr && animation->getClassName() == "CueList");
    }

    // One time line or cue list among the animation banks of the tools
    // becomes the main animation; with two or more, nothing moves.
    void takeMainAnimationFromTools()
    {
        Animation* candidate = nullptr;
        AnimationBank* candidateBank = nullptr;
        for (int i = 0; i < this->tools.size(); ++i)
        {
            auto* bank = qix::Object::castTo<AnimationBank>(this->tools[i]);
            if (bank == nullptr)
                continue;
            for (int k = 0; k < bank->animations.size(); ++k)
            {
                Animation* animation = bank->animations[k];
                if (!isCandidate(animation))
                    continue;
                if (candidate != nullptr)
                    return;
                candidate = animation;
                candidateBank = bank;
            }
        }
        if (candidate == nullptr)
            return;
        const qix::Ref<Animation> keep(candidate);
        mainAnimation.set(candidate, true);
        candidateBank->animations.remove(candidate, true);
        if (candidateBank->animations.isEmpty())
            this->tools.remove(candidateBank, true);
    }
};

// A bakable element with a main animation: while the proxy is shown, the
// main cue's transport counts among the element's changes.
template <class Baker, class Base>
class BakableElementWithMainAnimation : public ElementWithMainAnimation<BakableElement<Baker, Base>>
{
public:
    uint64_t getChangeCount() const override
    {
        uint64_t count = Element::getChangeCount();
        if (this->isProxyShown())
            if (const qix::Object* transport = this->getMainCueTransport())
                count += transport->getNumChanges();
        return count;
    }
    // The main cue's own advance while the proxy stands in comes with the
    // cues' transports; until then the update is the bakable element's.
    void update(const FrameInformation& frame) override { BakableElement<Baker, Base>::update(frame); }
};
} // namespace kavel
