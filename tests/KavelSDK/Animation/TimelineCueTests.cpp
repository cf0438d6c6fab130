#include "KavelSDK/Animation/FootageTestSupport.h"
#include "KavelSDK/Animation/MarkerTestSupport.h"
#include "KavelSDK/Animation/TrackTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/FootageCue.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/state/TransactionBuilder.h>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AnimationState;
using kavel::ElementTrack;
using kavel::ElementTrackBlock;
using kavel::ParameterTrack;
using kavel::TimelineCue;
using qix::ActivationState;
using tracktest::TrackTestMedia;

constexpr int64_t playing = AnimationState::playing, paused = AnimationState::paused;

qix::Class* named(const char* name)
{
    return qix::findClass(name);
}

// slope · x + offset into any number; counts the lines alive.
class TimelineTestLine : public kavel::Function
{
public:
    static inline int alive = 0;

    TimelineTestLine() { ++alive; }
    TimelineTestLine(qix::Class* input, qix::Class* output, double gradient, double start = 0.0)
        : kavel::Function(input, output), slope(gradient), offset(start)
    {
        ++alive;
    }
    ~TimelineTestLine() override { --alive; }

    double slope = 1.0;
    double offset = 0.0;

    bool compute(double x, qix::Object& output) const override
    {
        auto* number = castTo<qix::Number>(&output);
        if (number == nullptr)
            return false;
        number->setNumericValue(slope * x + offset);
        return true;
    }
    void copyTo(qix::Object& target) const override
    {
        kavel::Function::copyTo(target);
        if (auto* line = castTo<TimelineTestLine>(&target))
        {
            line->slope = slope;
            line->offset = offset;
        }
    }

    QIX_CLASS(TimelineTestLine, Function)
};

// The speed a driver gives the transport it drives.
class TimelineTestPace : public kavel::CueTransportLookAhead
{
public:
    double speed = 1.0;
    double getSpeed() const override { return speed; }
    double predictPosition(double /*dt*/) const override { return 0.0; }

    QIX_CLASS(TimelineTestPace, CueTransportLookAhead)
};

// A cue that plays one function on one parameter.
class TimelineTestPlayer : public kavel::Cue
{
public:
    qix::ObjectWeakPointer driven;
    qix::ObjectOwnedPointer function;

    void applyTransport(int64_t /*state*/, double /*position*/, int /*frameNumber*/) override {}
    void getAnimatedElements(qix::ObjectSelection& selection) const override
    {
        if (qix::Object* o = driven.get())
            selection.add(o, false, true);
    }
    qix::Object* getAnimationFunction(const qix::Object* object) const override
    {
        return object == driven.get() ? function.get() : nullptr;
    }

    QIX_CLASS(TimelineTestPlayer, Cue, .members = {{QIX_MEMBER(driven)}, {QIX_MEMBER(function)}})
};

// An element shown in the element tree with elements, two timelines, a
// number and a main animation.
class TimelineTestRig : public kavel::AnnotatedElement
{
public:
    qix::OwnedVector<kavel::Element> elements;
    TimelineCue timeline;
    TimelineCue other;
    qix::Real level;
    kavel::MainAnimationOwnedPointer mainAnimation;

    QIX_CLASS(TimelineTestRig, AnnotatedElement,
              .members = {{QIX_MEMBER(elements)},
                          {QIX_MEMBER(timeline)},
                          {QIX_MEMBER(other)},
                          {QIX_MEMBER(level)},
                          {QIX_MEMBER(mainAnimation)}})
};

class TimelineTestLibrary : public footagetest::FootageTestLibrary
{
public:
    TimelineTestLibrary()
    {
        tracktest::declareTrackTestClasses(*this);
        declare<markertest::MarkerTestNote>();
        declare<TimelineTestLine>();
        declare<TimelineTestPace>();
        declare<TimelineTestPlayer>();
        declare<TimelineTestRig>();
    }
};

TimelineCue* newTimeline()
{
    return static_cast<TimelineCue*>(TimelineCue::getStaticClass()->createObject());
}

class Timelines : public footagetest::FootageTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new TimelineTestLibrary(); }

    TimelineTestRig* rig = nullptr;
    TimelineCue* timeline = nullptr;
    historytest::DiscardingProcessor sink;

    void SetUp() override
    {
        FootageTest::SetUp();
        rig = new TimelineTestRig();
        timeline = &rig->timeline;
        runActive(rig);
        task->space.enableTransactions(&sink);
    }

    void TearDown() override
    {
        markertest::MarkerTestNote::take();
        FootageTest::TearDown();
    }

    template <class T>
    T* add(qix::OwnedVector<kavel::Element>& into)
    {
        auto* made = static_cast<T*>(T::getStaticClass()->createObject());
        into.append(made, true);
        return made;
    }

    static ElementTrackBlock* addSpan(ElementTrack& track, double at, double length)
    {
        auto* block = new ElementTrackBlock();
        block->autoLength.setValue(false, false);
        block->position.setValue(at, false);
        block->length.setValue(length, false);
        block->footage.activation.preload.setEnabled(false, false);
        block->footage.activation.unload.setEnabled(false, false);
        track.blocks.append(block, true);
        return block;
    }

    TimelineTestLine* line(const char* output, double slope, double offset = 0.0) const
    {
        return new TimelineTestLine(named("Seconds"), named(output), slope, offset);
    }

    static kavel::KeyframeFunction* curve(const char* output, std::initializer_list<std::pair<double, double>> keys)
    {
        auto* made = dynamic_cast<kavel::KeyframeFunction*>(
            named((juce::String("KeyframeFunction({input=Seconds, output=") + output + "})").toRawUTF8())
                ->createObject());
        qix::Real value;
        for (const auto& [x, y] : keys)
        {
            value.setValue(y, false);
            made->addKeyframe(x, value, false, false);
        }
        return made;
    }

    static std::vector<double> positionsOf(const qix::Object* function)
    {
        std::vector<double> positions;
        if (const auto* keyed = qix::Object::castTo<kavel::KeyframeFunction>(function))
            for (size_t i = 0; i < keyed->getNumKeyframes(); ++i)
                positions.push_back(keyed->getKeyframe(i)->getPositionValue());
        return positions;
    }

    // One frame of the timeline, whose transport then applies where it has
    // come to.
    void advance(double dt)
    {
        step(*timeline, dt);
        timeline->setTransportChangePending(true);
        timeline->applyPendingTransport();
    }

    void playAt(double time, int64_t state = playing)
    {
        const qix::ScopedAssignment quiet(timeline->transport);
        timeline->transport.setState(state, false);
        timeline->transport.position.setValue(time, false);
    }

    // One frame in which a driver places the transport first.
    void driveFrame(double position, TimelineTestPace& pace)
    {
        frame->number.setValue(frame->number.getValue() + 1, false);
        frame->deltaTime.setValue(0.02, false);
        timeline->transport.drive(playing, position, &pace, frame->number.getValue());
        timeline->update(*frame);
    }
};

// --- a new timeline and its time code ---------------------------------------------------------

TEST_F(Timelines, ANewTimelineIsAMinuteLongAndEmptyAndItsTimeCodeIsOff)
{
    const qix::Ref<TimelineCue> fresh(newTimeline());
    EXPECT_EQ(fresh->transport.length.getValue(), 60.0);
    EXPECT_TRUE(fresh->timeMarkers.isEmpty());
    EXPECT_FALSE(fresh->hasTracks());
    EXPECT_FALSE(fresh->timeCode.enabled.getValue());
    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_TRUE(fresh->hasEditableLength(ignore));
    EXPECT_EQ(fresh->getFriendlyName(), "Timeline");
    EXPECT_FALSE(fresh->isVariableVisible(&fresh->timeCode)) << "only a main timeline shows it";

    TimelineCue* main = newTimeline();
    rig->mainAnimation.set(main, true);
    EXPECT_EQ(main->getFriendlyName(), "Main Timeline");
    EXPECT_TRUE(main->isVariableVisible(&main->timeCode));

    fresh->timeCode.startTime.setValue(10.0, true);
    EXPECT_EQ(fresh->timeCode.endTime.getValue(), 70.0);
    fresh->transport.length.setValue(30.0, true);
    EXPECT_EQ(fresh->timeCode.endTime.getValue(), 40.0);

    kavel::TimelineClockBinding& code = main->timeCode;
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on);
        code.enabled.setValue(on, true);
        EXPECT_TRUE(code.enabled.isEditable());
        EXPECT_EQ(code.clock.isEditable(), on);
        EXPECT_EQ(code.startTime.isEditable(), on);
    }
}

TEST_F(Timelines, ANestedMainTimelineUnderAnEnabledTimeCodeCannotEditItsOwn)
{
    TimelineCue* outer = newTimeline();
    rig->mainAnimation.set(outer, true);
    auto* inner = add<TimelineTestRig>(rig->elements);
    TimelineCue* nested = newTimeline();
    inner->mainAnimation.set(nested, true);
    EXPECT_TRUE(nested->timeCode.isEditable());
    outer->timeCode.enabled.setValue(true, true);
    EXPECT_FALSE(nested->timeCode.isEditable());
    EXPECT_TRUE(outer->timeCode.isEditable()) << "its own time code does not count";
}

// --- markers of a driven transport ------------------------------------------------------------

TEST_F(Timelines, ADrivenTransportRunsTheMarkersItPassesOnlyForward)
{
    using markertest::MarkerTestNote;
    auto* plain = new kavel::TimeMarker("plain", 4.5, false);
    plain->action.set(new MarkerTestNote(), false);
    timeline->timeMarkers.append(plain, true);
    auto* breaking = new kavel::TimeMarker("breaking", 4.7, true);
    breaking->action.set(new MarkerTestNote(), false);
    timeline->timeMarkers.append(breaking, true);
    TimelineTestPace pace;

    driveFrame(4.0, pace);
    MarkerTestNote::take();
    driveFrame(5.0, pace);
    EXPECT_EQ(MarkerTestNote::take(), "plain breaking");
    EXPECT_EQ(timeline->transport.getState(), playing) << "a breaking marker does not stop a driven transport";
    EXPECT_EQ(timeline->transport.position.getValue(), 5.0);
    EXPECT_EQ(timeline->getLastMarkerPosition(), 5.0);

    driveFrame(2.0, pace);
    EXPECT_EQ(MarkerTestNote::take(), "") << "a jump back runs nothing";
    EXPECT_EQ(timeline->getLastMarkerPosition(), 2.0);

    pace.speed = 0.0;
    driveFrame(5.0, pace);
    EXPECT_EQ(MarkerTestNote::take(), "") << "standing still";
    EXPECT_EQ(timeline->getLastMarkerPosition(), 5.0);

    // A frame that nobody drives leaves the last position.
    playAt(3.0, paused);
    step(*timeline, 0.02);
    EXPECT_EQ(timeline->getLastMarkerPosition(), 5.0);
}

// --- application of the tracks ----------------------------------------------------------------

TEST_F(Timelines, TheTracksDriveTheirTargetsWhileTheTimelineIsActive)
{
    auto* media = add<TrackTestMedia>(rig->elements);
    ElementTrack* track = timeline->getOrCreateElementTrack(media, false, nullptr);
    ElementTrackBlock* block = addSpan(*track, 0, 10);
    block->footage.intensity.maximum.setValue(0.7, true);
    ParameterTrack* level = timeline->getOrCreateParameterTrack(&rig->level, line("Real", 3.0, 1.0));
    ASSERT_NE(level, nullptr);

    playAt(2.0);
    advance(0.5);
    EXPECT_EQ(level->targetParameter.get(), &rig->level);
    EXPECT_EQ(timeline->transport.position.getValue(), 2.5);
    EXPECT_DOUBLE_EQ(rig->level.getValue(), 3.0 * 2.5 + 1.0);
    EXPECT_DOUBLE_EQ(media->opacity.getValue(), 0.7);

    // An inactive track is skipped, the other still plays.
    level->activation.setValue(ActivationState::inactive);
    block->footage.intensity.maximum.setValue(0.4, true);
    playAt(4.0);
    advance(0.0);
    EXPECT_DOUBLE_EQ(rig->level.getValue(), 8.5);
    EXPECT_DOUBLE_EQ(media->opacity.getValue(), 0.4);

    // An inactive timeline applies nothing.
    level->activation.setValue(ActivationState::active);
    timeline->activation.setValue(ActivationState::inactive);
    playAt(5.0);
    timeline->setTransportChangePending(true);
    timeline->applyPendingTransport();
    EXPECT_DOUBLE_EQ(rig->level.getValue(), 8.5);
    timeline->activation.setValue(ActivationState::active);

    // A track whose element goes is dropped before the walk reaches it.
    rig->elements.remove(media, true);
    EXPECT_TRUE(timeline->hasTracks());
    playAt(6.0);
    advance(0.0);
    EXPECT_EQ(timeline->elementTracks.getNumElements(), 0u);
    EXPECT_DOUBLE_EQ(rig->level.getValue(), 3.0 * 6.0 + 1.0);
}

// --- what a timeline animates -------------------------------------------------------------------

TEST_F(Timelines, ATimelineAnimatesTheVariablesItsBlocksAutomateAndItsParameters)
{
    auto* media = add<TrackTestMedia>(rig->elements);
    auto* quiet = add<TrackTestMedia>(rig->elements);
    ElementTrack* track = timeline->getOrCreateElementTrack(media, false, nullptr);
    ElementTrackBlock* first = addSpan(*track, 0, 2);
    ElementTrackBlock* second = addSpan(*track, 4, 2);
    first->footage.activation.automateActivation.setValue(true, true);
    first->footage.intensity.automateIntensity.setValue(false, true);
    first->footage.position.automateTransport.setValue(false, true);
    second->footage.activation.automateActivation.setValue(false, true);
    second->footage.intensity.automateIntensity.setValue(true, true);
    second->footage.position.automateTransport.setValue(false, true);
    ParameterTrack* level = timeline->getOrCreateParameterTrack(&rig->level, line("Real", 1.0));
    ParameterTrack* dim = timeline->getOrCreateParameterTrack(&quiet->opacity, line("Percentage", 0.1));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(dim, nullptr);

    qix::ObjectSelection animated;
    timeline->getAnimatedElements(animated);
    EXPECT_TRUE(animated.contains(&media->activation));
    EXPECT_TRUE(animated.contains(&media->opacity));
    EXPECT_FALSE(animated.contains(&media->transport)) << "no block automates it";
    EXPECT_TRUE(animated.contains(&rig->level));
    EXPECT_TRUE(animated.contains(&quiet->opacity));

    qix::IgnoreVariableDependenciesDeclarator ignore;
    const struct
    {
        const char* what;
        const qix::Object* object;
        bool deep, animates;
    } rows[] = {
        {"the tracked element", media, false, true},
        {"the tracked element, deep", media, true, true},
        {"a parameter", &rig->level, false, true},
        {"an untracked variable", &media->opacity, false, false},
        {"an element with a parameter inside", quiet, false, false},
        {"an element with a parameter inside, deep", quiet, true, true},
        {"the rig", rig, false, false},
        {"the rig, deep", rig, true, true},
        {"inside the tracked element, deep", &media->transport, true, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(timeline->animates(row.object, row.deep, ignore), row.animates) << row.what;

    EXPECT_EQ(timeline->getAnimationFunction(&rig->level), level->function.get());
    EXPECT_EQ(timeline->getAnimationFunction(media), nullptr);
}

TEST_F(Timelines, MainTimelinesAreFoundThroughTheAnnotatedElementsAround)
{
    TimelineCue* outer = newTimeline();
    rig->mainAnimation.set(outer, true);
    auto* inner = add<TimelineTestRig>(rig->elements);
    TimelineCue* nested = newTimeline();
    inner->mainAnimation.set(nested, true);
    EXPECT_EQ(kavel::findMainTimeline(rig), outer);
    EXPECT_EQ(kavel::findMainTimeline(inner), nested);
    EXPECT_EQ(kavel::findMainTimeline(&rig->level), nullptr) << "not an element";
    EXPECT_EQ(kavel::findMainTimeline(add<TrackTestMedia>(rig->elements)), nullptr);

    ParameterTrack* far = outer->getOrCreateParameterTrack(&inner->level, line("Real", 1.0));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(kavel::findParameterTrackInMainTimelines(&inner->level, &inner->level), far);
    ParameterTrack* near = nested->getOrCreateParameterTrack(&inner->level, line("Real", 2.0));
    EXPECT_EQ(kavel::findParameterTrackInMainTimelines(&inner->level, &inner->level), near) << "nearest first";
    EXPECT_EQ(kavel::findParameterTrackInMainTimelines(&inner->level, &rig->level), nullptr);
}

// --- editing ----------------------------------------------------------------------------------

TEST_F(Timelines, AnElementTrackGetsABlockOnlyInsideTheTimeline)
{
    const qix::ScopedTransaction edit("tracks", timeline);
    const struct
    {
        double at;
        int blocks;
    } rows[] = {{0.0, 1}, {30.0, 1}, {59.9, 1}, {60.0, 0}, {-1.0, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.at);
        auto* media = add<TrackTestMedia>(rig->elements);
        playAt(row.at, paused);
        ElementTrack* track = timeline->getOrCreateElementTrack(media, true, nullptr);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->blocks.size(), row.blocks);
        EXPECT_EQ(timeline->elementTracks.find(media), track);
        EXPECT_EQ(track->target.element.get(), media);
        if (row.blocks > 0)
            EXPECT_EQ(track->blocks.getElement(0)->position.getValue(), row.at);
    }
    auto* media = add<TrackTestMedia>(rig->elements);
    playAt(1.0, paused);
    ElementTrack* once = timeline->getOrCreateElementTrack(media, true, nullptr);
    EXPECT_EQ(timeline->getOrCreateElementTrack(media, true, nullptr), once) << "the same track";
    EXPECT_EQ(once->blocks.size(), 2);
}

TEST_F(Timelines, AParameterTrackTakesOverFromTheBlocksAndReleasesAFunctionItCannotPlay)
{
    const qix::ScopedTransaction edit("tracks", timeline);
    auto* media = add<TrackTestMedia>(rig->elements);
    ElementTrack* track = timeline->getOrCreateElementTrack(media, false, nullptr);
    addSpan(*track, 0, 2);
    addSpan(*track, 4, 2);
    const auto flags = [&](bool intensity) {
        std::vector<bool> found;
        for (int i = 0; i < track->blocks.size(); ++i)
        {
            const kavel::Footage& footage = track->blocks.getElement(i)->footage;
            found.push_back(intensity ? footage.intensity.automateIntensity.getValue()
                                      : footage.activation.automateActivation.getValue());
        }
        return found;
    };
    ASSERT_EQ(flags(true), (std::vector<bool>{true, true}));
    ASSERT_NE(timeline->getOrCreateParameterTrack(&media->opacity, line("Percentage", 0.1)), nullptr);
    EXPECT_EQ(flags(true), (std::vector<bool>{false, false}));
    EXPECT_EQ(flags(false), (std::vector<bool>{true, true}));
    ASSERT_NE(timeline->getOrCreateParameterTrack(&media->activation, line("ActivationState", 0.0)), nullptr);
    EXPECT_EQ(flags(false), (std::vector<bool>{false, false}));

    // A second function replaces the first on the same track.
    ParameterTrack* level = timeline->getOrCreateParameterTrack(&rig->level, line("Real", 1.0));
    TimelineTestLine* replacing = line("Real", 2.0);
    EXPECT_EQ(timeline->getOrCreateParameterTrack(&rig->level, replacing), level);
    EXPECT_EQ(level->function.get(), replacing);

    // Without a track for it, nothing changes and the function goes.
    const int before = TimelineTestLine::alive;
    const unsigned tracks = timeline->parameterTracks.getNumElements();
    EXPECT_EQ(timeline->getOrCreateParameterTrack(nullptr, line("Real", 1.0)), nullptr);
    EXPECT_EQ(TimelineTestLine::alive, before);
    EXPECT_EQ(timeline->parameterTracks.getNumElements(), tracks);
}

TEST_F(Timelines, LookUpsAndCollectionsOfTracksInsideAnElement)
{
    const qix::ScopedTransaction edit("tracks", timeline);
    auto* holder = add<TimelineTestRig>(rig->elements);
    auto* media = add<TrackTestMedia>(holder->elements);
    ElementTrack* outer = timeline->getOrCreateElementTrack(holder, false, nullptr);
    ElementTrack* inner = timeline->getOrCreateElementTrack(media, false, nullptr);
    EXPECT_EQ(timeline->findElementTrack(&media->opacity), inner);
    EXPECT_EQ(timeline->findElementTrack(media), outer) << "the object itself is not looked up";
    EXPECT_EQ(timeline->findElementTrack(holder), nullptr);

    ElementTrackBlock* early = addSpan(*inner, 0, 2);
    ElementTrackBlock* middle = addSpan(*inner, 5, 2);
    ElementTrackBlock* endless = addSpan(*inner, 20, kavel::PositionedKey::endless);
    ElementTrackBlock* own = addSpan(*outer, 0, 60);
    ParameterTrack* level =
        timeline->getOrCreateParameterTrack(&holder->level, curve("Real", {{1.0, 0.0}, {4.0, 1.0}, {8.0, 2.0}}));
    ParameterTrack* dim = timeline->getOrCreateParameterTrack(&media->opacity, line("Percentage", 0.1));
    ASSERT_NE(level, nullptr);
    ASSERT_NE(dim, nullptr);
    const auto* keyed = qix::Object::castTo<kavel::KeyframeFunction>(level->function.get());

    const struct
    {
        double from, to;
        std::vector<qix::Object*> keys;
    } rows[] = {
        {2.0, 6.0, {middle, keyed->getKeyframe(1)}},
        {1.0, 3.0, {early, keyed->getKeyframe(0)}},
        {4.0, 8.0, {middle, keyed->getKeyframe(1), keyed->getKeyframe(2)}},
        {30.0, 40.0, {endless}},
        {7.0, 7.5, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.from) + " to " + juce::String(row.to));
        qix::ObjectSelection keys;
        timeline->collectKeysInRange(holder, row.from, row.to, keys);
        std::set<qix::Object*> found;
        for (int i = 0; i < keys.size(); ++i)
            found.insert(keys.getElement(i));
        EXPECT_EQ(found, std::set<qix::Object*>(row.keys.begin(), row.keys.end()));
        EXPECT_FALSE(found.contains(own)) << "the element's own track is not inside it";
    }

    qix::ObjectSelection elementTracks;
    qix::ObjectSelection parameterTracks;
    timeline->collectTracksInside(holder, elementTracks, parameterTracks);
    EXPECT_EQ(elementTracks.size(), 1);
    EXPECT_TRUE(elementTracks.contains(inner));
    EXPECT_EQ(parameterTracks.size(), 2);
    qix::ObjectSelection none;
    qix::ObjectSelection inMedia;
    timeline->collectTracksInside(media, none, inMedia);
    EXPECT_EQ(none.size(), 0) << "strictly inside";
    EXPECT_EQ(inMedia.size(), 1);

    qix::ObjectSelection functions;
    dim->function.set(nullptr, true);
    timeline->collectTrackFunctions(functions);
    EXPECT_EQ(functions.size(), 1);
    EXPECT_TRUE(functions.contains(level->function.get()));
}

TEST_F(Timelines, SplittingMovesWhatLiesAfterTheCutIntoANewTimeline)
{
    const qix::ScopedTransaction edit("split", timeline);
    auto* first = add<TrackTestMedia>(rig->elements);
    auto* second = add<TrackTestMedia>(rig->elements);
    timeline->getOrCreateElementTrack(first, false, nullptr);
    timeline->timeMarkers.append(new kavel::TimeMarker("late", 30.0, false), true);
    timeline->getOrCreateParameterTrack(&rig->level, curve("Real", {{25.0, 1.0}, {30.0, 2.0}}));
    timeline->getOrCreateParameterTrack(&first->opacity, curve("Percentage", {{10.0, 0.1}, {30.0, 0.3}}));
    timeline->getOrCreateParameterTrack(&second->opacity, curve("Percentage", {{5.0, 0.1}, {20.0, 0.2}}));

    for (const double outside : {0.0, 60.0, 70.0, -5.0})
    {
        EXPECT_EQ(timeline->split(outside), nullptr) << outside;
        EXPECT_EQ(timeline->transport.length.getValue(), 60.0);
    }

    const qix::Ref<TimelineCue> after(timeline->split(20.0));
    ASSERT_NE(after.get(), nullptr);
    EXPECT_EQ(after->getOwner(), nullptr);
    EXPECT_EQ(timeline->transport.length.getValue(), 20.0);
    EXPECT_EQ(after->transport.length.getValue(), 40.0);
    EXPECT_EQ(timeline->elementTracks.getNumElements(), 1u) << "element tracks stay";
    EXPECT_EQ(after->elementTracks.getNumElements(), 0u);
    EXPECT_EQ(timeline->timeMarkers.size(), 1) << "markers stay";
    EXPECT_TRUE(after->timeMarkers.isEmpty());

    EXPECT_EQ(timeline->parameterTracks.find(&rig->level), nullptr) << "wholly after the cut: moved";
    ASSERT_NE(after->parameterTracks.find(&rig->level), nullptr);
    EXPECT_EQ(positionsOf(after->parameterTracks.find(&rig->level)->function.get()),
              (std::vector<double>{0.0, 5.0, 10.0}))
        << "the part from the cut on, shifted to 0";
    ASSERT_NE(timeline->parameterTracks.find(&first->opacity), nullptr) << "spanning: cut";
    ASSERT_NE(after->parameterTracks.find(&first->opacity), nullptr);
    EXPECT_EQ(after->parameterTracks.find(&first->opacity)->targetParameter.get(), &first->opacity);
    EXPECT_EQ(positionsOf(after->parameterTracks.find(&first->opacity)->function.get()).back(), 10.0);
    EXPECT_NE(timeline->parameterTracks.find(&second->opacity), nullptr) << "ends at the cut: stays";
    EXPECT_EQ(after->parameterTracks.find(&second->opacity), nullptr);
}

// --- exports and conversion -------------------------------------------------------------------

TEST_F(Timelines, CuesConvertIntoTimelinesAndTimelinesExportTheirTracks)
{
    const qix::ScopedTransaction edit("convert", timeline);
    auto* plain = add<footagetest::FootageTestPlain>(rig->elements);
    auto* footage = add<kavel::FootageCue>(rig->elements);
    footage->target.target.set(plain, true);
    footage->refreshTarget();
    footage->transport.length.setValue(12.0, true);
    ASSERT_TRUE(rig->other.canConvertFrom(*footage));
    rig->other.convertFrom(*footage);
    EXPECT_EQ(rig->other.transport.length.getValue(), 12.0);
    ASSERT_NE(rig->other.elementTracks.find(plain), nullptr);
    EXPECT_EQ(rig->other.elementTracks.find(plain)->blocks.size(), 1);

    auto* player = add<TimelineTestPlayer>(rig->elements);
    player->driven.set(&rig->level, true);
    player->function.set(line("Real", 4.0), true);
    rig->other.convertFrom(*player);
    const ParameterTrack* played = rig->other.parameterTracks.find(&rig->level);
    ASSERT_NE(played, nullptr);
    ASSERT_NE(played->function.get(), nullptr);
    EXPECT_NE(played->function.get(), player->function.get()) << "a copy";
    EXPECT_EQ(qix::Object::castTo<TimelineTestLine>(played->function.get())->slope, 4.0);

    // A timeline adds its blocks to the tracks the other one has, and its new tracks.
    auto* media = add<TrackTestMedia>(rig->elements);
    addSpan(*timeline->getOrCreateElementTrack(plain, false, nullptr), 3, 1);
    addSpan(*timeline->getOrCreateElementTrack(media, false, nullptr), 5, 1);
    timeline->getOrCreateParameterTrack(&media->opacity, line("Percentage", 0.5));
    timeline->exportToTimeline(rig->other);
    ASSERT_EQ(rig->other.elementTracks.find(plain)->blocks.size(), 2);
    EXPECT_EQ(rig->other.elementTracks.find(plain)->blocks.getElement(1)->position.getValue(), 3.0);
    EXPECT_NE(rig->other.elementTracks.find(plain)->blocks.getElement(1),
              timeline->elementTracks.find(plain)->blocks.getElement(0));
    ASSERT_NE(rig->other.elementTracks.find(media), nullptr);
    EXPECT_EQ(rig->other.elementTracks.find(media)->target.element.get(), media);
    EXPECT_NE(rig->other.parameterTracks.find(&media->opacity), nullptr);

    // Into itself, nothing changes.
    timeline->exportToTimeline(*timeline);
    timeline->convertFrom(*timeline);
    EXPECT_EQ(timeline->elementTracks.find(plain)->blocks.size(), 1);
    EXPECT_EQ(timeline->elementTracks.getNumElements(), 2u);
    EXPECT_EQ(timeline->transport.length.getValue(), 60.0);
    EXPECT_FALSE(rig->other.canConvertFrom(rig->level));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
