#pragma once

// Test classes of the track tests: the elements a timeline's tracks drive.

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

#include <vector>

namespace tracktest
{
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
    kavel::TimelineCue timeline;
    qix::Real level;

    QIX_CLASS(TrackTestStage, AnnotatedElement,
              .members = {{QIX_MEMBER(elements)}, {QIX_MEMBER(timeline)}, {QIX_MEMBER(level)}})
};

// Adds the track test classes to a test library.
inline void declareTrackTestClasses(qix::Library& library)
{
    library.declare<TrackTestMedia>();
    library.declare<TrackTestTool>();
    library.declare<TrackTestStage>();
}
} // namespace tracktest
