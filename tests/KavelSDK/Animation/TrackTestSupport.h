#pragma once

// Test classes of the track tests: a timeline that holds its element and
// parameter tracks in the two maps a timeline keeps and applies them as its
// transport moves, and the elements it drives.

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/containers/ObjectMap.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

#include <vector>

namespace tracktest
{
using ElementTrackMap = qix::Map<qix::WeakPointer<kavel::Element>, kavel::ElementTrack>;
using ParameterTrackMap = qix::Map<qix::ObjectWeakPointer, kavel::ParameterTrack>;

// A timeline whose tracks live where a timeline keeps them: the maps
// "elementTracks" and "parameterTracks", keyed by what they drive.
class TrackTestTimeline : public kavel::TimelineCue
{
public:
    ElementTrackMap elementTracks;
    ParameterTrackMap parameterTracks;

    // The element's track, made on first use; with a block at the current
    // position when that lies in the timeline.
    kavel::ElementTrack* addElement(kavel::Element* element, bool withBlock,
                                    const kavel::CuePlayParameters* initial = nullptr)
    {
        auto* track = qix::Object::castTo<kavel::ElementTrack>(findTimelineTrack(this, "elementTracks", element));
        if (track == nullptr)
        {
            track = new kavel::ElementTrack();
            track->target.target.set(element, true);
            track->target.resolve();
            auto* key = new qix::WeakPointer<kavel::Element>();
            key->set(element, false);
            elementTracks.set(key, track, true);
        }
        const double at = transport.position.getValue();
        if (withBlock && at >= 0.0 && at < transport.length.getValue())
            track->addBlock(at, initial);
        return track;
    }

    // The parameter's track, made on first use, playing the function.
    kavel::ParameterTrack* setParameterFunction(qix::Object* parameter, kavel::Function* function)
    {
        auto* track = qix::Object::castTo<kavel::ParameterTrack>(findTimelineTrack(this, "parameterTracks", parameter));
        if (track == nullptr)
        {
            qix::Class* typed = kavel::findParameterTrackClass(qix::findClass("Seconds"), parameter->getClass());
            track = qix::Object::castTo<kavel::ParameterTrack>(typed != nullptr ? typed->createObject() : nullptr);
            if (track == nullptr)
                return nullptr;
            auto* key = new qix::ObjectWeakPointer();
            key->set(parameter, false);
            parameterTracks.set(key, track, true);
        }
        track->function.set(function, true);
        return track;
    }

    std::vector<kavel::ElementTrack*> getElementTracks() const { return valuesOf<kavel::ElementTrack>(elementTracks); }
    std::vector<kavel::ParameterTrack*> getParameterTracks() const
    {
        return valuesOf<kavel::ParameterTrack>(parameterTracks);
    }

    void applyTransport(int64_t state, double position, int /*frameNumber*/) override
    {
        if (activation.getValue() != qix::ActivationState::active)
            return;
        for (kavel::ElementTrack* track : getElementTracks())
            if (track->activation.getValue() != qix::ActivationState::inactive)
                track->applyTransport(position, state);
        for (kavel::ParameterTrack* track : getParameterTracks())
            if (track->activation.getValue() != qix::ActivationState::inactive)
                track->applyTransport(position, state);
    }

    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        // The maps' keys say what each track drives.
        if (variable == &elementTracks)
            for (const auto& [key, value] : elementTracks.getEntries())
                if (auto* track = castTo<kavel::ElementTrack>(value))
                    if (qix::Object* driven = static_cast<qix::ObjectWeakPointer*>(key)->get();
                        track->target.target.get() != driven)
                        track->target.target.set(driven, true);
        if (variable == &parameterTracks)
        {
            for (const auto& [key, value] : parameterTracks.getEntries())
                if (auto* track = castTo<kavel::ParameterTrack>(value))
                    if (qix::Object* driven = static_cast<qix::ObjectWeakPointer*>(key)->get();
                        track->targetParameter.get() != driven)
                        track->targetParameter.set(driven, true);
            for (kavel::ElementTrack* track : getElementTracks())
                track->markCustomTracksDirty();
        }
        TimelineCue::variableChanged(variable, origin);
    }

    QIX_CLASS(TrackTestTimeline, TimelineCue, .members = {{QIX_MEMBER(elementTracks)}, {QIX_MEMBER(parameterTracks)}})

private:
    template <class T>
    static std::vector<T*> valuesOf(const qix::ObjectMap& map)
    {
        std::vector<T*> found;
        for (const auto& entry : map.getEntries())
            if (T* track = castTo<T>(entry.second))
                found.push_back(track);
        return found;
    }
};

// Media-like content: an intensity and a transport of its own; each update
// notes where its transport's look-ahead says it will be `ahead` seconds on.
class TrackTestMedia : public kavel::AnnotatedElement
{
public:
    qix::Percentage opacity;
    kavel::CueTransport transport;

    double ahead = 0.5;
    std::vector<double> predicted;

    void update(const kavel::FrameInformation& frame) override
    {
        AnnotatedElement::update(frame);
        if (const kavel::CueTransportLookAhead* lookAhead = transport.getLookAhead())
            predicted.push_back(lookAhead->predictPosition(ahead));
    }

    QIX_CLASS(TrackTestMedia, AnnotatedElement, .members = {{QIX_MEMBER(opacity)}, {QIX_MEMBER(transport)}})
};

// A tool attached to another element.
class TrackTestTool : public kavel::Tool
{
public:
    qix::Percentage intensity;

    QIX_CLASS(TrackTestTool, Tool, .members = {{QIX_MEMBER(intensity)}})
};

// An element shown in the element tree that holds elements, a timeline and
// a number parameter.
class TrackTestStage : public kavel::AnnotatedElement
{
public:
    qix::OwnedVector<kavel::Element> elements;
    TrackTestTimeline timeline;
    qix::Real level;

    QIX_CLASS(TrackTestStage, AnnotatedElement,
              .members = {{QIX_MEMBER(elements)}, {QIX_MEMBER(timeline)}, {QIX_MEMBER(level)}})
};

// Adds the track test classes to a test library.
inline void declareTrackTestClasses(qix::Library& library)
{
    library.declare<TrackTestTimeline>();
    library.declare<TrackTestMedia>();
    library.declare<TrackTestTool>();
    library.declare<TrackTestStage>();
}
} // namespace tracktest
