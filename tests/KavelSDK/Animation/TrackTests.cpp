#include "KavelSDK/Animation/FootageTestSupport.h"
#include "KavelSDK/Animation/TrackTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Element/ParameterLabel.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/PositionedKey.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <algorithm>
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
using qix::ActivationState;
using tracktest::TrackTestMedia;
using tracktest::TrackTestStage;

constexpr int64_t ready = AnimationState::ready, playing = AnimationState::playing,
                  finalized = AnimationState::finalized, paused = AnimationState::paused;

// slope · x + offset into any number.
class TrackTestLine : public kavel::Function
{
public:
    TrackTestLine() = default;
    TrackTestLine(qix::Class* input, qix::Class* output, double gradient, double start = 0.0)
        : kavel::Function(input, output), slope(gradient), offset(start)
    {
    }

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

    QIX_CLASS(TrackTestLine, Function)
};

// A canvas of a given width, belonging to nothing.
class TrackTestCanvas : public kavel::Canvas
{
public:
    explicit TrackTestCanvas(float width) : size(width, 1.0f) {}
    glm::vec2 getSize() const override { return size; }
    glm::vec2 getResolution() const override { return {0.0f, 0.0f}; }
    qix::Object* getObject() const override { return nullptr; }

private:
    glm::vec2 size;
};

// An element that measures its number against one canvas and everything
// else it holds against another.
class TrackTestCanvasStage : public kavel::Element, public kavel::CanvasProvider
{
public:
    qix::Real level;
    kavel::TimelineCue timeline;

    TrackTestCanvas levelCanvas{2.0f};
    TrackTestCanvas otherCanvas{3.0f};

    const kavel::Canvas* getCanvas(const qix::Object* child) const override
    {
        return child == &level ? &levelCanvas : &otherCanvas;
    }

    QIX_CLASS(TrackTestCanvasStage, Element, .members = {{QIX_MEMBER(level)}, {QIX_MEMBER(timeline)}})
};

class TrackTestLibrary : public footagetest::FootageTestLibrary
{
public:
    TrackTestLibrary()
    {
        tracktest::declareTrackTestClasses(*this);
        declare<TrackTestLine>();
        declare<TrackTestCanvasStage>();
    }
};

qix::Class* named(const char* name)
{
    return qix::findClass(name);
}

class Tracks : public footagetest::FootageTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new TrackTestLibrary(); }

    TrackTestStage* stage = nullptr;
    kavel::TimelineCue* timeline = nullptr;
    // Receives the transactions of the tests that tell volatile writes apart.
    historytest::DiscardingProcessor sink;

    void SetUp() override
    {
        FootageTest::SetUp();
        stage = new TrackTestStage();
        timeline = &stage->timeline;
        timeline->transport.length.setValue(20.0, false);
        runActive(stage);
    }

    template <class T>
    T* addToStage()
    {
        auto* made = static_cast<T*>(T::getStaticClass()->createObject());
        stage->elements.append(made, true);
        return made;
    }

    // A block of fixed length, with or without one-second windows.
    static ElementTrackBlock* addSpan(ElementTrack& track, double at, double length, bool windows = true)
    {
        auto* block = new ElementTrackBlock();
        block->autoLength.setValue(false, false);
        block->position.setValue(at, false);
        block->length.setValue(length, false);
        block->footage.activation.preload.setEnabled(windows, false);
        block->footage.activation.unload.setEnabled(windows, false);
        track.blocks.append(block, true);
        return block;
    }

    static int indexOf(const ElementTrack& track, const ElementTrackBlock* block)
    {
        return block != nullptr ? track.blocks.indexOf(block) : -1;
    }

    // One frame of the timeline, whose transport then applies where it has
    // come to, as the next frame's update would first.
    void advance(double dt)
    {
        step(*timeline, dt);
        timeline->setTransportChangePending(true);
        timeline->applyPendingTransport();
    }

    // Places the timeline's transport at the time, in the state, without applying it.
    void playAt(double time, int64_t state = AnimationState::playing)
    {
        const qix::ScopedAssignment quiet(timeline->transport);
        timeline->transport.setState(state, false);
        timeline->transport.position.setValue(time, false);
    }
};

// --- blocks of a track ------------------------------------------------------------------------

TEST_F(Tracks, FindBlockAnswersTheBlockTheTimeInsideItAndThePhase)
{
    const auto track = animationtest::make<ElementTrack>();
    EXPECT_EQ(track->findBlock(1.0, playing).block, nullptr) << "no block at all";
    addSpan(*track, 2, 2);
    addSpan(*track, 6, 2);
    struct Case
    {
        double t;
        int64_t state;
        int block;
        double local;
        int64_t phase;
    };
    const Case cases[] = {
        {0.5, playing, 0, 0, ready},     {1.5, playing, 0, -0.5, playing}, {3, playing, 0, 1, playing},
        {4.5, playing, 0, 2.5, playing}, {5.2, playing, 1, -0.8, playing}, {9.5, playing, 1, 2, finalized},
        {8.5, paused, 1, 2.5, paused},   {3, finalized, 0, 1, paused},     {7, ready, 0, 0, ready},
        {-3, playing, 0, 0, ready},      {5.0, playing, 1, -1, playing},   {9, playing, 1, 2, finalized},
    };
    for (const Case& c : cases)
    {
        const kavel::FoundBlock found = track->findBlock(c.t, c.state);
        EXPECT_EQ(indexOf(*track, found.block), c.block) << c.t << " " << c.state;
        EXPECT_DOUBLE_EQ(found.local, c.local) << c.t << " " << c.state;
        EXPECT_EQ(found.phase, c.phase) << c.t << " " << c.state;
    }

    // Rewound, the earliest block stands at its start: paused when it starts at 0.
    ElementTrackBlock* early = addSpan(*track, 0, 1);
    const kavel::FoundBlock rewound = track->findBlock(7, ready);
    EXPECT_EQ(rewound.block, early);
    EXPECT_EQ(rewound.local, 0.0);
    EXPECT_EQ(rewound.phase, paused);

    // A block switched off is not there: its time falls to its neighbours.
    early->activation.setValue(ActivationState::inactive);
    track->blocks.getElement(0)->activation.setValue(ActivationState::inactive);
    const kavel::FoundBlock without = track->findBlock(3, playing);
    EXPECT_EQ(indexOf(*track, without.block), 1);
    EXPECT_EQ(without.local, 0.0);
    EXPECT_EQ(without.phase, ready);
    EXPECT_EQ(indexOf(*track, track->getBlockAt(3)), -1);
    EXPECT_EQ(indexOf(*track, track->getNextBlockAfter(-1)), 1);
    EXPECT_EQ(indexOf(*track, track->getPreviousBlockBefore(9)), 1);
    EXPECT_EQ(indexOf(*track, track->getPreviousBlockBefore(7)), -1);
    const kavel::FoundBlock rewoundAgain = track->findBlock(0, ready);
    EXPECT_EQ(indexOf(*track, rewoundAgain.block), 1);
    EXPECT_EQ(rewoundAgain.phase, ready);
}

TEST_F(Tracks, ClassifyingFindsTheBlocksAroundATimeAndTheLastOfOverlappingOnes)
{
    const auto track = animationtest::make<ElementTrack>();
    addSpan(*track, 4, 4);  // 0: [4, 8)
    addSpan(*track, 0, 2);  // 1: [0, 2)
    addSpan(*track, 5, 1);  // 2: [5, 6), inside the first
    addSpan(*track, 10, 1); // 3: [10, 11)
    struct Case
    {
        double t;
        int previous, current, next;
        int at, after, before;
    };
    const Case cases[] = {
        {-1, -1, -1, 1, -1, 1, -1}, {1, -1, 1, 0, 1, 0, -1}, {3, 1, -1, 0, -1, 0, 1},
        {5.5, 1, 2, 3, 0, 3, 1},    {9, 0, -1, 3, -1, 3, 2}, {12, 3, -1, -1, -1, -1, 3},
    };
    for (const Case& c : cases)
    {
        const kavel::ClassifiedBlocks around = track->classifyBlocks(c.t);
        EXPECT_EQ(indexOf(*track, around.previous), c.previous) << c.t;
        EXPECT_EQ(indexOf(*track, around.current), c.current) << c.t;
        EXPECT_EQ(indexOf(*track, around.next), c.next) << c.t;
        EXPECT_EQ(indexOf(*track, track->getBlockAt(c.t)), c.at) << c.t;
        EXPECT_EQ(indexOf(*track, track->getNextBlockAfter(c.t)), c.after) << c.t;
        EXPECT_EQ(indexOf(*track, track->getPreviousBlockBefore(c.t)), c.before) << c.t;
    }
}

TEST_F(Tracks, WhatABlockWouldWriteIsComputedWithoutWritingIt)
{
    auto* media = addToStage<TrackTestMedia>();
    media->transport.length.setValue(4.0, true);
    ElementTrack* track = timeline->getOrCreateElementTrack(media, false, nullptr);
    ElementTrackBlock* block = addSpan(*track, 2, 4);
    block->footage.position.out.getValue()->setValue(4.0, true);
    block->footage.position.out.setEnabled(true);
    setFade(block->footage.intensity.fadeIn, 2.0);
    block->footage.intensity.minimum.setValue(0.25, true);
    const double opacityBefore = media->opacity.getValue();

    int64_t state = -1;
    ASSERT_TRUE(track->computeActivationAt(3, state));
    EXPECT_EQ(state, ActivationState::active);
    ASSERT_TRUE(track->computeActivationAt(8, state));
    EXPECT_EQ(state, ActivationState::inactive) << "after the unload window";
    double value = -1;
    ASSERT_TRUE(track->computeIntensityAt(3, value));
    EXPECT_DOUBLE_EQ(value, 0.25 + 0.75 * 0.5);
    ASSERT_TRUE(track->computeIntensityAt(1.5, value));
    EXPECT_DOUBLE_EQ(value, 0.25) << "before the block: the minimum";
    ASSERT_TRUE(track->computeTransportPositionAt(3, value));
    EXPECT_DOUBLE_EQ(value, 1.0);
    EXPECT_EQ(media->opacity.getValue(), opacityBefore);

    block->footage.intensity.automateIntensity.setValue(false, true);
    EXPECT_FALSE(track->computeIntensityAt(3, value));
    block->footage.activation.automateActivation.setValue(false, true);
    EXPECT_FALSE(track->computeActivationAt(3, state));
    block->footage.position.automateTransport.setValue(false, true);
    EXPECT_FALSE(track->computeTransportPositionAt(3, value));
    const auto empty = animationtest::make<ElementTrack>();
    EXPECT_FALSE(empty->computeIntensityAt(3, value));

    double start = -1;
    double end = -1;
    ASSERT_TRUE(track->getTimeRange(start, end));
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 4.0);
    EXPECT_FALSE(empty->getTimeRange(start, end)) << "no transport";
}

// --- adding blocks ----------------------------------------------------------------------------

TEST_F(Tracks, AddBlockSizesTheBlockByTheElementsContentAndSetsWhatItAutomates)
{
    auto* plain = addToStage<footagetest::FootageTestPlain>();
    auto* endless = addToStage<animationtest::PlayerTestEndlessDeck>();
    auto* media = addToStage<TrackTestMedia>();
    media->transport.length.setValue(8.0, true);
    media->opacity.setValue(0.6, true);
    auto* lamp = addToStage<footagetest::FootageTestLamp>();
    auto* tool = new tracktest::TrackTestTool();
    lamp->tools.append(tool, true);
    auto* played = addToStage<animationtest::PlayerTestDeck>();
    played->transport.length.setValue(6.0, true);
    played->transport.player.set(new kavel::StandalonePlayer(), true);
    auto* looping = addToStage<animationtest::CueTestClip>();
    looping->parameters.looping.setValue(true, true);
    looping->transport.length.setValue(3.0, true);
    playAt(1.0, paused);

    struct Case
    {
        const char* what;
        kavel::Element* element;
        double length;
        bool autoLength, automateActivation, windows, automateTransport, looping;
    };
    const Case cases[] = {
        {"no transport", plain, 5, false, true, true, false, false},
        {"an endless transport", endless, 5, true, true, true, true, false},
        {"a transport of 8 s", media, 8, true, true, true, true, false},
        {"a tool", tool, 5, false, false, false, false, false},
        {"a transport with its own player", played, 6, false, true, true, false, false},
        {"a looping cue", looping, 3, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ElementTrack* track = timeline->getOrCreateElementTrack(c.element, true, nullptr);
        ASSERT_EQ(track->blocks.size(), 1);
        const ElementTrackBlock& block = *track->blocks.getElement(0);
        EXPECT_EQ(block.position.getValue(), 1.0);
        EXPECT_DOUBLE_EQ(block.length.getValue(), c.length);
        EXPECT_EQ(block.autoLength.getValue(), c.autoLength);
        const kavel::FootageActivation& edges = block.footage.activation;
        EXPECT_EQ(edges.automateActivation.getValue(), c.automateActivation);
        EXPECT_EQ(edges.preload.isEnabled(), c.windows);
        EXPECT_EQ(edges.unload.isEnabled(), c.windows);
        if (c.windows)
        {
            EXPECT_EQ(edges.preload.getValue()->getValue(), 1.0);
            EXPECT_EQ(edges.unload.getValue()->getValue(), 1.0);
        }
        EXPECT_EQ(block.footage.position.automateTransport.getValue(), c.automateTransport);
        EXPECT_EQ(block.footage.position.looping.getValue(), c.looping);
        EXPECT_EQ(block.footage.position.targetTransport.get(), track->target.transport.get());
    }
    const ElementTrackBlock& lit = *timeline->getOrCreateElementTrack(media, false, nullptr)->blocks.getElement(0);
    EXPECT_DOUBLE_EQ(lit.footage.intensity.maximum.getValue(), 0.6) << "the intensity the element has";
    EXPECT_TRUE(lit.footage.intensity.automateIntensity.getValue());

    // A parameter track on the intensity takes its automation from the blocks.
    auto* second = addToStage<TrackTestMedia>();
    timeline->getOrCreateParameterTrack(&second->opacity,
                                        new TrackTestLine(named("Seconds"), named("Percentage"), 0.1));
    ElementTrack* driven = timeline->getOrCreateElementTrack(second, true, nullptr);
    EXPECT_FALSE(driven->blocks.getElement(0)->footage.intensity.automateIntensity.getValue());

    // Outside the timeline's span no block is made.
    playAt(25.0, paused);
    EXPECT_EQ(timeline->getOrCreateElementTrack(plain, true, nullptr)->blocks.size(), 1);
}

TEST_F(Tracks, AddBlockCopiesTheGivenFootagePositionIntoTheBlock)
{
    auto* media = addToStage<TrackTestMedia>();
    media->transport.length.setValue(8.0, true);
    playAt(2.0, paused);
    const auto initial = animationtest::make<kavel::Footage>();
    initial->position.speed.setValue(2.0, true);
    initial->position.looping.setValue(true, true);
    initial->position.automateTransport.setValue(false, true);
    ElementTrack* track = timeline->getOrCreateElementTrack(media, true, initial.get());
    const ElementTrackBlock& block = *track->blocks.getElement(0);
    EXPECT_EQ(block.footage.position.speed.getValue(), 2.0);
    EXPECT_TRUE(block.footage.position.looping.getValue());
    EXPECT_FALSE(block.footage.position.automateTransport.getValue()) << "as given, not worked out";
    EXPECT_EQ(block.position.getValue(), 2.0);

    // An endless length that the copy brings is taken back to the content's.
    const auto endless = animationtest::make<kavel::Footage>();
    endless->position.out.getValue()->setValue(kavel::CueTransport::endless, true);
    endless->position.out.setEnabled(true);
    auto* other = addToStage<TrackTestMedia>();
    other->transport.length.setValue(8.0, true);
    const ElementTrackBlock& open =
        *timeline->getOrCreateElementTrack(other, true, endless.get())->blocks.getElement(0);
    EXPECT_FALSE(open.autoLength.getValue());
    EXPECT_DOUBLE_EQ(open.length.getValue(), 8.0);
}

// --- one block --------------------------------------------------------------------------------

TEST_F(Tracks, ABlockWithAutoLengthFollowsItsFootageAndLosesItWithTheTransportAutomation)
{
    auto* media = addToStage<TrackTestMedia>();
    media->transport.length.setValue(10.0, true);
    playAt(0.0, paused);
    ElementTrackBlock& block = *timeline->getOrCreateElementTrack(media, true, nullptr)->blocks.getElement(0);
    ASSERT_TRUE(block.autoLength.getValue());
    EXPECT_DOUBLE_EQ(block.length.getValue(), 10.0);
    EXPECT_FALSE(block.length.isEditable());
    EXPECT_TRUE(block.autoLength.isEditable());

    block.footage.position.speed.setValue(2.0, true);
    EXPECT_DOUBLE_EQ(block.length.getValue(), 5.0);
    block.footage.position.automateTransport.setValue(false, true);
    EXPECT_FALSE(block.autoLength.getValue());
    EXPECT_TRUE(block.length.isEditable());
    EXPECT_FALSE(block.autoLength.isEditable()) << "only while the transport is automated";
    block.footage.position.speed.setValue(4.0, true);
    EXPECT_DOUBLE_EQ(block.length.getValue(), 5.0);
    block.footage.position.automateTransport.setValue(true, true);
    EXPECT_TRUE(block.autoLength.getValue());
    EXPECT_DOUBLE_EQ(block.length.getValue(), 2.5);

    // A target length seen for the first time keeps a length the block has.
    const auto fresh = animationtest::make<ElementTrackBlock>();
    fresh->length.setValue(3.0, true);
    fresh->footage.position.out.getValue()->setValue(10.0, false);
    fresh->footage.position.targetLength.setValue(10.0, true);
    EXPECT_DOUBLE_EQ(fresh->length.getValue(), 3.0);
    fresh->footage.position.targetLength.setValue(12.0, true);
    EXPECT_DOUBLE_EQ(fresh->length.getValue(), 12.0) << "a changed target length: the content's length";
}

TEST_F(Tracks, TransformingABlockSlowsItsContentAndItsNameShowsWhereItLies)
{
    const auto block = animationtest::make<ElementTrackBlock>();
    block->autoLength.setValue(false, true);
    block->length.setValue(3.0, true);
    block->position.setValue(1.0, true);
    block->transformPosition(0.0, 2.0);
    EXPECT_DOUBLE_EQ(block->footage.position.speed.getValue(), 0.5);
    EXPECT_DOUBLE_EQ(block->length.getValue(), 6.0);
    EXPECT_DOUBLE_EQ(block->position.getValue(), 2.0);
    EXPECT_EQ(block->getDefaultFriendlyName(),
              "Position: " + block->position.toString() + ", Length: " + block->length.toString());
    EXPECT_EQ(block->getDefaultFriendlyName(), "Position: 0:00:02:00, Length: 0:00:06:00");
}

TEST_F(Tracks, KeyTimesOfABlockAreItsEdgesFadesAndLoopPointsBoundedToAThousand)
{
    const auto block = animationtest::make<ElementTrackBlock>();
    block->autoLength.setValue(false, true);
    block->position.setValue(2.0, true);
    block->length.setValue(3.0, true);
    kavel::FootagePosition& played = block->footage.position;
    played.out.getValue()->setValue(1.0, true);
    played.out.setEnabled(true);
    played.looping.setValue(true, true);
    setFade(block->footage.intensity.fadeIn, 0.5);
    setFade(block->footage.intensity.fadeOut, 1.0);
    std::set<double> times;
    block->collectKeyTimes(times);
    EXPECT_EQ(times, (std::set<double>{2, 2.5, 3, 4, 5}));

    block->length.setValue(1.0e7, true);
    block->footage.intensity.fadeIn.setEnabled(false);
    block->footage.intensity.fadeOut.setEnabled(false);
    times.clear();
    block->collectKeyTimes(times);
    EXPECT_EQ(times.size(), 1001u) << "1000 loop points, the first at the start, and the end";
    EXPECT_EQ(*times.rbegin(), 2.0 + 1.0e7);

    const auto track = animationtest::make<ElementTrack>();
    addSpan(*track, 1, 1, false);
    addSpan(*track, 4, 1, false)->activation.setValue(ActivationState::inactive);
    times.clear();
    track->collectKeyTimes(times);
    EXPECT_EQ(times, (std::set<double>{1, 2})) << "a block switched off has no keys";
}

TEST_F(Tracks, ABlockLoadedWithoutUidAndALengthOtherThanItsContentsLosesAutoLength)
{
    struct Case
    {
        const char* what;
        const char* text;
        uint64_t uid;
        bool autoLength;
        double length;
    };
    const Case cases[] = {
        {"no uid, another length",
         "{autoLength = True, length = 7.0, footage = {position = {out = {enabled = True, "
         "value = 10.0}}}}",
         0, false, 7},
        {"a uid, another length",
         "{autoLength = True, length = 7.0, footage = {position = {out = {enabled = True, "
         "value = 10.0}}}}",
         9, true, 7},
        {"no uid, the content's length",
         "{autoLength = True, length = 10.0, footage = {position = {out = {enabled = "
         "True, value = 10.0}}}}",
         0, true, 10},
        {"no uid, no transport automation",
         "{autoLength = True, length = 10.0, footage = {position = {out = "
         "{enabled = True, value = 10.0}, automateTransport = False}}}",
         0, false, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::testing::RecordingContext recorded;
        const qix::StatePtr state = qix::State::parse(recorded.context, c.text, "test");
        ASSERT_NE(state, nullptr);
        if (c.uid != 0)
            state->setUid(c.uid);
        const auto block = animationtest::make<ElementTrackBlock>();
        block->loadFromState(recorded.context, *state);
        EXPECT_TRUE(recorded.recording.errors.empty());
        EXPECT_EQ(block->autoLength.getValue(), c.autoLength);
        EXPECT_DOUBLE_EQ(block->length.getValue(), c.length);
    }
}

// --- a timeline playing a track ---------------------------------------------------------------

TEST_F(Tracks, ATimelineDrivesItsElementThroughTheBlockAndTheElementsMediaSeesThroughIt)
{
    auto* media = addToStage<TrackTestMedia>();
    media->transport.length.setValue(4.0, true);
    playAt(2.0, paused);
    ElementTrack* track = timeline->getOrCreateElementTrack(media, true, nullptr);
    ElementTrackBlock& block = *track->blocks.getElement(0);
    ASSERT_DOUBLE_EQ(block.length.getValue(), 4.0);
    setFade(block.footage.intensity.fadeIn, 2.0);
    playAt(0.0);
    // What the timeline writes forms no undo step.
    task->space.enableTransactions(&sink);
    animationtest::VolatileWriteLog opacityWrites(media->opacity);
    animationtest::VolatileWriteLog positionWrites(media->transport.position);

    struct Expected
    {
        double time;
        int64_t loading, activation;
        double opacity;
        int64_t state;
        double position;
    };
    constexpr int64_t on = ActivationState::active, off = ActivationState::inactive;
    const Expected frames[] = {
        {0.5, off, off, 0.0, ready, 0.0}, {1.5, on, off, 0.0, playing, 0.0}, {3.0, on, on, 0.5, playing, 1.0},
        {4.5, on, on, 1.0, playing, 2.5}, {6.5, on, off, 1.0, playing, 4.0}, {7.5, off, off, 1.0, finalized, 4.0},
    };
    double at = 0.0;
    for (const Expected& e : frames)
    {
        SCOPED_TRACE(e.time);
        advance(e.time - at);
        at = e.time;
        ASSERT_DOUBLE_EQ(timeline->transport.position.getValue(), e.time);
        EXPECT_EQ(media->loading.getValue(), e.loading);
        EXPECT_EQ(media->activation.getValue(), e.activation);
        EXPECT_DOUBLE_EQ(media->opacity.getValue(), e.opacity);
        EXPECT_EQ(media->transport.getState(), e.state);
        EXPECT_DOUBLE_EQ(media->transport.position.getValue(), e.position);
        EXPECT_EQ(media->transport.getLookAhead(), &track->getLookAhead());
        EXPECT_EQ(media->transport.getLastDrivenFrame(), frame->number.getValue());
    }

    // The media reads where its transport will be through the track and the
    // timeline's own look-ahead.
    playAt(3.0);
    advance(0.0);
    EXPECT_EQ(timeline->transport.getLookAhead(), &timeline->getMasterLookAhead());
    EXPECT_EQ(track->getLookAhead().sourceLookAhead.get(), &timeline->getMasterLookAhead());
    media->predicted.clear();
    media->ahead = 0.5;
    step(*media, 0.02);
    ASSERT_EQ(media->predicted.size(), 1u);
    EXPECT_DOUBLE_EQ(media->predicted[0], 1.5);
    EXPECT_DOUBLE_EQ(track->getLookAhead().getSpeed(), 1.0);
    block.footage.position.speed.setValue(2.0, true);
    EXPECT_DOUBLE_EQ(track->getLookAhead().getSpeed(), 2.0);

    EXPECT_FALSE(opacityWrites.writes.empty());
    EXPECT_EQ(std::count(opacityWrites.writes.begin(), opacityWrites.writes.end(), false), 0);
    EXPECT_FALSE(positionWrites.writes.empty());
    EXPECT_EQ(std::count(positionWrites.writes.begin(), positionWrites.writes.end(), false), 0);

    // A track switched off writes nothing, and here, apart from the data
    // service, leaves its element as it is.
    media->opacity.setValue(0.3, true);
    ASSERT_EQ(media->activation.getValue(), ActivationState::active);
    track->activation.setValue(ActivationState::inactive);
    EXPECT_EQ(media->activation.getValue(), ActivationState::active);
    advance(0.1);
    EXPECT_DOUBLE_EQ(media->opacity.getValue(), 0.3);
    // So does a timeline switched off.
    track->activation.setValue(ActivationState::active);
    timeline->activation.setValue(ActivationState::inactive);
    advance(0.1);
    EXPECT_DOUBLE_EQ(media->opacity.getValue(), 0.3);
}

TEST_F(Tracks, AnUpdatedTrackFindsItsTargetAgainAndHandsItsBlocksTheTransport)
{
    auto* media = addToStage<TrackTestMedia>();
    auto* other = addToStage<TrackTestMedia>();
    ElementTrack* track = timeline->getOrCreateElementTrack(media, false, nullptr);
    ElementTrackBlock* first = addSpan(*track, 0, 1);
    ElementTrackBlock* second = addSpan(*track, 2, 1);
    EXPECT_EQ(first->footage.position.targetTransport.get(), nullptr);
    step(*track, 0.02);
    EXPECT_EQ(first->footage.position.targetTransport.get(), &media->transport);
    EXPECT_EQ(second->footage.position.targetTransport.get(), &media->transport);

    track->target.target.set(other, true);
    step(*track, 0.02);
    EXPECT_EQ(track->target.element.get(), other);
    EXPECT_EQ(first->footage.position.targetTransport.get(), &other->transport);
    EXPECT_EQ(second->footage.position.targetTransport.get(), &other->transport);
}

TEST_F(Tracks, ATrackOutsideACueOrWithoutTargetWritesNothing)
{
    const auto loose = animationtest::make<ElementTrack>();
    auto* media = addToStage<TrackTestMedia>();
    loose->target.target.set(media, true);
    loose->target.resolve();
    addSpan(*loose, 0, 4);
    media->opacity.setValue(0.3, true);
    loose->applyTransport(1.0, playing);
    EXPECT_DOUBLE_EQ(media->opacity.getValue(), 0.3);
    EXPECT_EQ(media->transport.getLookAhead(), nullptr);

    ElementTrack* orphan = timeline->getOrCreateElementTrack(media, false, nullptr);
    orphan->target.target.set(nullptr, true);
    orphan->target.resolve();
    addSpan(*orphan, 0, 4);
    orphan->applyTransport(1.0, playing);
    EXPECT_DOUBLE_EQ(media->opacity.getValue(), 0.3);
}

// --- parameter tracks -------------------------------------------------------------------------

TEST_F(Tracks, AParameterTrackComputesItsParameterOrDrivesTheTransportWhosePositionItIs)
{
    ParameterTrack* level = timeline->getOrCreateParameterTrack(
        &stage->level, new TrackTestLine(named("Seconds"), named("Real"), 3.0, 1.0));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getClass(), named("ParameterTrack({input=Seconds,output=Real})"));
    EXPECT_EQ(level->targetParameter.get(), &stage->level);

    auto* media = addToStage<TrackTestMedia>();
    media->transport.length.setValue(30.0, true);
    ParameterTrack* position = timeline->getOrCreateParameterTrack(
        &media->transport.position, new TrackTestLine(named("Seconds"), named("Seconds"), 2.0));
    ASSERT_NE(position, nullptr);

    playAt(2.0);
    advance(0.5);
    EXPECT_DOUBLE_EQ(stage->level.getValue(), 3.0 * 2.5 + 1.0);
    EXPECT_EQ(media->transport.getState(), playing);
    EXPECT_DOUBLE_EQ(media->transport.position.getValue(), 5.0);
    EXPECT_EQ(media->transport.getLookAhead(), &position->getLookAhead());
    EXPECT_EQ(media->transport.getLastDrivenFrame(), frame->number.getValue());

    const kavel::PositionTrackCueTransportLookAhead& ahead = position->getLookAhead();
    EXPECT_EQ(ahead.sourceLookAhead.get(), &timeline->getMasterLookAhead());
    const double source = timeline->getMasterLookAhead().predictPosition(0.25);
    EXPECT_DOUBLE_EQ(ahead.predictPosition(0.25), 2.0 * source);
    EXPECT_NEAR(ahead.getSpeed(), 2.0 * timeline->getMasterLookAhead().getSpeed(), 1e-6);

    playAt(4.0, paused);
    advance(0.0);
    EXPECT_EQ(media->transport.getState(), paused);
    EXPECT_DOUBLE_EQ(media->transport.position.getValue(), 8.0);

    // Without function or parameter a track does nothing, and its look-ahead predicts 0.
    const double before = stage->level.getValue();
    level->function.set(nullptr, true);
    playAt(9.0);
    advance(0.0);
    EXPECT_EQ(stage->level.getValue(), before);
    position->function.set(nullptr, true);
    EXPECT_EQ(position->getLookAhead().predictPosition(0.0), 0.0);
}

// The keyframes of a curve as (position, value).
std::vector<std::pair<double, double>> keysOf(const kavel::KeyframeFunction& curve)
{
    std::vector<std::pair<double, double>> keys;
    for (size_t i = 0; i < curve.getNumKeyframes(); ++i)
    {
        const kavel::Keyframe* key = curve.getKeyframe(i);
        keys.emplace_back(key->getPositionValue(),
                          key->getValue() != nullptr ? key->getValue()->getNumericValue() : -1);
    }
    return keys;
}

TEST_F(Tracks, SplittingAParameterTrackCutsItsKeyframesAsTheKeyframeSplitDoes)
{
    qix::Class* keyframes = named("KeyframeFunction({input=Seconds, output=Real})");
    ASSERT_NE(keyframes, nullptr);
    const auto makeCurve = [&] {
        auto* curve = dynamic_cast<kavel::KeyframeFunction*>(keyframes->createObject());
        qix::Real value;
        for (const auto& [x, y] : {std::pair{1.0, 10.0}, std::pair{4.0, 40.0}, std::pair{8.0, 80.0}})
        {
            value.setValue(y, false);
            curve->addKeyframe(x, value, false, false);
        }
        return curve;
    };
    ParameterTrack* track = timeline->getOrCreateParameterTrack(&stage->level, makeCurve());
    ASSERT_NE(track, nullptr);

    struct Case
    {
        double t;
        bool made, remove;
    };
    for (const Case& c : {Case{5, true, false}, Case{1, true, true}, Case{0.5, true, true}, Case{8, false, false},
                          Case{9, false, false}})
    {
        SCOPED_TRACE(c.t);
        track->function.set(makeCurve(), true);
        const qix::Ref<kavel::KeyframeFunction> expected(makeCurve());
        const qix::Ref<kavel::KeyframeFunction> expectedSecond(
            dynamic_cast<kavel::KeyframeFunction*>(keyframes->createObject()));
        expected->copyFunction(c.t, *expectedSecond);

        bool remove = !c.remove;
        const qix::Ref<ParameterTrack> second(track->splitAt(c.t, 20.0, remove));
        EXPECT_EQ(second.get() != nullptr, c.made);
        EXPECT_EQ(remove, c.remove);
        if (second.get() == nullptr)
            continue;
        EXPECT_EQ(second->getClass(), track->getClass());
        EXPECT_EQ(second->targetParameter.get(), &stage->level);
        auto* cut = dynamic_cast<kavel::KeyframeFunction*>(second->getFunction());
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(keysOf(*cut), keysOf(*expectedSecond));
        EXPECT_EQ(keysOf(*dynamic_cast<kavel::KeyframeFunction*>(track->getFunction())), keysOf(*expected))
            << "this track keeps what comes before";
    }
    bool remove = false;
    track->function.set(nullptr, true);
    EXPECT_EQ(track->splitAt(2.0, 20.0, remove), nullptr);
    EXPECT_TRUE(remove) << "nothing to keep";
}

TEST_F(Tracks, TheFunctionOfATrackThatMayNotBeEditedMayNotBeEditedEither)
{
    ParameterTrack* track =
        timeline->getOrCreateParameterTrack(&stage->level, new TrackTestLine(named("Seconds"), named("Real"), 1.0));
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->isAttached());
    EXPECT_EQ(track->getFunction()->editable.getValue(), ActivationState::active);

    track->editable.setValue(ActivationState::inactive);
    track->function.set(new TrackTestLine(named("Seconds"), named("Real"), 2.0), true);
    EXPECT_EQ(track->getFunction()->editable.getValue(), ActivationState::activationRequested);
    track->editable.setValue(ActivationState::active);
    track->function.set(new TrackTestLine(named("Seconds"), named("Real"), 3.0), true);
    auto* requested = new TrackTestLine(named("Seconds"), named("Real"), 4.0);
    requested->editable.setValue(ActivationState::activationRequested);
    track->function.set(requested, true);
    EXPECT_EQ(requested->editable.getValue(), ActivationState::active);

    // Off the rendering thread nothing follows.
    const auto loose = qix::Ref<qix::Object>(named("ParameterTrack({input=Seconds,output=Real})")->createObject());
    auto* detached = dynamic_cast<ParameterTrack*>(loose.get());
    detached->editable.setValue(ActivationState::inactive);
    detached->function.set(new TrackTestLine(named("Seconds"), named("Real"), 1.0), true);
    EXPECT_EQ(detached->getFunction()->editable.getValue(), ActivationState::active) << "not attached";
}

TEST_F(Tracks, AParameterTracksFunctionIsMeasuredAgainstTheCanvasOfItsParameter)
{
    const auto holder = animationtest::make<TrackTestCanvasStage>();
    ParameterTrack* track = holder->timeline.getOrCreateParameterTrack(
        &holder->level, new TrackTestLine(named("Seconds"), named("Real"), 1.0));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->getCanvas(&track->function), &holder->levelCanvas);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(track->getFunction()), &holder->levelCanvas);
    EXPECT_EQ(track->getCanvas(&track->label), &holder->otherCanvas) << "what the track holds beside it";
    track->targetParameter.set(nullptr, true);
    EXPECT_EQ(track->getCanvas(&track->function), &holder->otherCanvas);
    const qix::Ref<qix::Object> loose(named("ParameterTrack({input=Seconds,output=Real})")->createObject());
    EXPECT_EQ(dynamic_cast<ParameterTrack*>(loose.get())->getCanvas(nullptr), nullptr) << "no provider above";
}

// --- through the timeline ---------------------------------------------------------------------

TEST_F(Tracks, TracksFindTheirParameterTracksAndTheTracksAboveThemThroughTheTimeline)
{
    auto* holder = addToStage<footagetest::FootageTestHolder>();
    auto* media = new TrackTestMedia();
    holder->elements.append(media, true);
    ElementTrack* outer = timeline->getOrCreateElementTrack(holder, false, nullptr);
    ElementTrack* inner = timeline->getOrCreateElementTrack(media, false, nullptr);
    EXPECT_EQ(inner->findParentTrack(), outer);
    EXPECT_EQ(outer->findParentTrack(), nullptr);

    EXPECT_EQ(inner->findParameterTrackFor(&media->opacity), nullptr);
    inner->refreshCustomTracks();
    EXPECT_EQ(inner->customIntensityTrack.get(), nullptr);
    ParameterTrack* fade = timeline->getOrCreateParameterTrack(
        &media->opacity, new TrackTestLine(named("Seconds"), named("Percentage"), 0.1));
    ParameterTrack* seek = timeline->getOrCreateParameterTrack(
        &media->transport.position, new TrackTestLine(named("Seconds"), named("Seconds"), 1.0));
    EXPECT_EQ(inner->findParameterTrackFor(&media->opacity), fade);
    EXPECT_TRUE(inner->areCustomTracksDirty()) << "the parameter tracks changed";
    inner->refreshCustomTracks();
    EXPECT_FALSE(inner->areCustomTracksDirty());
    EXPECT_EQ(inner->customIntensityTrack.get(), fade);
    EXPECT_EQ(inner->customPositionTrack.get(), seek);
    EXPECT_EQ(fade->findParentTrack(), inner);
    EXPECT_EQ(seek->findParentTrack(), inner);
    ParameterTrack* level =
        timeline->getOrCreateParameterTrack(&stage->level, new TrackTestLine(named("Seconds"), named("Real"), 1.0));
    EXPECT_EQ(level->findParentTrack(), nullptr) << "the stage has no track";

    const auto loose = animationtest::make<ElementTrack>();
    loose->target.target.set(media, true);
    loose->target.resolve();
    EXPECT_EQ(loose->findParameterTrackFor(&media->opacity), nullptr);
    EXPECT_EQ(loose->findParentTrack(), nullptr);
}

TEST_F(Tracks, ABufferFunctionConvertedFromATracksFunctionSamplesTheTimelinesLength)
{
    timeline->transport.length.setValue(12.0, true);
    ParameterTrack* track =
        timeline->getOrCreateParameterTrack(&stage->level, new TrackTestLine(named("Seconds"), named("Real"), 1.0));
    qix::Class* buffer = kavel::findFunctionClass("OwnedBufferScalarFunction", named("Seconds"), named("Real"));
    ASSERT_NE(buffer, nullptr);
    const qix::Ref<qix::Object> made(buffer->createObject());
    auto* converted = dynamic_cast<kavel::OwnedBufferScalarFunction*>(made.get());
    ASSERT_NE(converted, nullptr);
    converted->convertFrom(*track->getFunction());
    ASSERT_EQ(converted->values.getNumElements(), 1024u);
    double begin = -1;
    double end = -1;
    ASSERT_TRUE(converted->getInputRange(begin, end));
    EXPECT_EQ(begin, 0.0);
    EXPECT_EQ(end, 12.0);
    for (int i : {0, 1, 512, 1023})
        EXPECT_FLOAT_EQ(converted->values[static_cast<size_t>(i)], static_cast<float>(12.0 * i / 1024.0)) << i;

    // A track outside any timeline converts over a minute.
    const qix::Ref<qix::Object> loose(named("ParameterTrack({input=Seconds,output=Real})")->createObject());
    auto* alone = dynamic_cast<ParameterTrack*>(loose.get());
    alone->function.set(new TrackTestLine(named("Seconds"), named("Real"), 1.0), true);
    converted->convertFrom(*alone->getFunction());
    ASSERT_TRUE(converted->getInputRange(begin, end));
    EXPECT_EQ(begin, 0.0);
    EXPECT_EQ(end, 60.0);
    EXPECT_FLOAT_EQ(converted->values[1023], static_cast<float>(60.0 * 1023 / 1024.0));
}

TEST_F(Tracks, KeySelectionsNameTheTracksOfTheirKeysAndWholeTracksWhenAllTheirKeysAreSelected)
{
    auto* media = addToStage<TrackTestMedia>();
    ElementTrack* track = timeline->getOrCreateElementTrack(media, false, nullptr);
    ElementTrackBlock* first = addSpan(*track, 0, 1);
    ElementTrackBlock* second = addSpan(*track, 2, 1);
    qix::Class* keyframes = named("KeyframeFunction({input=Seconds, output=Real})");
    auto* curve = dynamic_cast<kavel::KeyframeFunction*>(keyframes->createObject());
    qix::Real value;
    kavel::Keyframe* k1 = curve->addKeyframe(1.0, value, false, false);
    kavel::Keyframe* k2 = curve->addKeyframe(2.0, value, false, false);
    ParameterTrack* level = timeline->getOrCreateParameterTrack(&stage->level, curve);
    auto* marker = new kavel::TimeMarker("m", 1.0, false);
    const qix::Ref<kavel::TimeMarker> keepMarker(marker);

    kavel::PositionedKeySelection selection;
    EXPECT_EQ(selection.getKeyOwner(first), track);
    EXPECT_EQ(selection.getKeyOwner(k1), level);
    EXPECT_EQ(selection.getKeyOwner(marker), nullptr);

    selection.add(first, false, true);
    selection.add(k1, false, true);
    selection.add(k2, false, true);
    EXPECT_FALSE(selection.containsAllKeysOf(track));
    EXPECT_TRUE(selection.containsAllKeysOf(level));
    EXPECT_FALSE(selection.containsAllKeysOf(stage));
    const auto empty = animationtest::make<ElementTrack>();
    EXPECT_TRUE(selection.containsAllKeysOf(empty.get()));

    qix::ObjectSelection owners;
    selection.collectOwnersAndKeys(owners);
    owners.update();
    ASSERT_EQ(owners.size(), 2);
    EXPECT_EQ(owners.getElement(0), level);
    EXPECT_EQ(owners.getElement(1), first) << "a track with keys left out is named by its keys";

    selection.add(second, false, true);
    EXPECT_TRUE(selection.containsAllKeysOf(track));
    qix::ObjectSelection whole;
    selection.collectOwnersAndKeys(whole);
    whole.update();
    ASSERT_EQ(whole.size(), 2);
    EXPECT_EQ(whole.getElement(0), track);
    EXPECT_EQ(whole.getElement(1), level);
}

TEST_F(Tracks, TheNamesOfTracksSayWhatTheyDrive)
{
    auto* media = addToStage<TrackTestMedia>();
    media->label.setValue("Clip");
    stage->label.setValue("Stage");
    ElementTrack* track = timeline->getOrCreateElementTrack(media, false, nullptr);
    EXPECT_EQ(track->getDefaultFriendlyName(), "Track Clip");
    EXPECT_EQ(track->toString(), "Clip");

    // An element not shown in the element tree is named by the one shown above it.
    auto* bare = addToStage<animationtest::AnimationTestBareStage>();
    bare->label.setValue("Bare");
    ASSERT_FALSE(kavel::Element::isShownInElementTree(&bare->show));
    EXPECT_EQ(timeline->getOrCreateElementTrack(&bare->show, false, nullptr)->getDefaultFriendlyName(), "Track Bare");

    ParameterTrack* level =
        timeline->getOrCreateParameterTrack(&stage->level, new TrackTestLine(named("Seconds"), named("Real"), 1.0));
    EXPECT_EQ(level->getDefaultFriendlyName(), "Track " + kavel::getParameterLabel(&stage->level));
    EXPECT_EQ(kavel::getParameterLabel(&stage->level), "Stage " + stage->level.getFriendlyName());
    EXPECT_EQ(kavel::getParameterLabel(&media->transport.position),
              "Clip " + media->transport.getFriendlyName() + " -> " + media->transport.position.getFriendlyName());
    qix::Real alone;
    EXPECT_EQ(kavel::getParameterLabel(&alone), alone.getFriendlyName());

    const auto loose = animationtest::make<ElementTrack>();
    EXPECT_EQ(loose->getDefaultFriendlyName(), "<Disconnected Track>");
    const qix::Ref<qix::Object> made(named("ParameterTrack({input=Seconds,output=Real})")->createObject());
    EXPECT_EQ(dynamic_cast<ParameterTrack*>(made.get())->getDefaultFriendlyName(), "<Disconnected Track>");
    track->target.target.set(nullptr, true);
    track->target.resolve();
    EXPECT_EQ(track->getDefaultFriendlyName(), "<Disconnected Track>") << "its element is gone";
}

TEST_F(Tracks, AnOlderTrackWithOneSpanLoadsItAsItsFirstBlock)
{
    qix::testing::RecordingContext recorded;
    const qix::StatePtr state =
        qix::State::parse(recorded.context, "{position = 3.0, length = 4.0, autoLength = False}", "test");
    ASSERT_NE(state, nullptr);
    const auto track = animationtest::make<ElementTrack>();
    track->refreshCustomTracks();
    ASSERT_FALSE(track->areCustomTracksDirty());
    track->loadFromState(recorded.context, *state);
    EXPECT_TRUE(recorded.recording.errors.empty());
    EXPECT_TRUE(recorded.recording.warnings.empty()) << "the older entries are known";
    ASSERT_EQ(track->blocks.size(), 1);
    EXPECT_EQ(track->blocks.getElement(0)->position.getValue(), 3.0);
    EXPECT_EQ(track->blocks.getElement(0)->length.getValue(), 4.0);
    EXPECT_TRUE(track->areCustomTracksDirty());

    const qix::StatePtr current = qix::State::parse(
        recorded.context, "{blocks = {=> 'ElementTrackBlock {position = 1.0, length = 2.0, autoLength = False}}}",
        "test");
    ASSERT_NE(current, nullptr);
    const auto loaded = animationtest::make<ElementTrack>();
    loaded->loadFromState(recorded.context, *current);
    ASSERT_EQ(loaded->blocks.size(), 1);
    EXPECT_EQ(loaded->blocks.getElement(0)->position.getValue(), 1.0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
