// Loads arbitrary state text into an animation that holds a transport and cue
// play parameters, older entries included ("resetAtDeactivation", "stop",
// "animationUpdated" ...), then fires every trigger of the transport once and
// advances the play position for ten steps. Whatever the text says, loading
// reports and returns, the transport ends in one of its states with `playing`
// in step, and nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_AnimationStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_AnimationStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>

#include <qix/core/ObjectExporter.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class FuzzTransport : public kavel::AnimationTransport
{
public:
    bool hasMarkers() const override { return true; }

    QIX_CLASS(FuzzTransport, AnimationTransport)
};

class FuzzShow : public kavel::Animation
{
public:
    FuzzTransport transport;
    kavel::CuePlayParameters parameters;
    qix::Real position;

    void getAnimatedElements(qix::ObjectSelection& /*selection*/) const override {}
    kavel::AnimationTransport* getTransport() const override { return const_cast<FuzzTransport*>(&transport); }
    kavel::AnimationPlayParameters* getPlayParameters() const override
    {
        return const_cast<kavel::CuePlayParameters*>(&parameters);
    }

    QIX_CLASS(FuzzShow, Animation,
              .members = {{QIX_MEMBER(transport)}, {QIX_MEMBER(parameters)}, {QIX_MEMBER(position)}})
};

class FuzzAnimationLibrary : public qix::Library
{
public:
    FuzzAnimationLibrary()
    {
        declare<FuzzTransport>();
        declare<FuzzShow>();
    }
    juce::String getName() const override { return "FuzzAnimation"; }
};

struct AnimationFuzzSetup
{
    AnimationFuzzSetup()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(new FuzzAnimationLibrary());
        if (FuzzShow::getStaticClass() == nullptr || kavel::CuePlayParameters::getStaticClass() == nullptr)
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AnimationFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    const qix::Ref<FuzzShow> show(static_cast<FuzzShow*>(FuzzShow::getStaticClass()->createObject()));
    show->loadFromState(context, *state);

    kavel::AnimationTransport& transport = show->transport;
    for (qix::Trigger* t : {&transport.reset, &transport.play, &transport.pause, &transport.finalize,
                            &transport.previous, &transport.next})
        t->trigger();
    const int64_t reached = transport.getState();
    if (reached < kavel::AnimationState::ready || reached > kavel::AnimationState::paused
        || transport.playing.getValue() != (reached == kavel::AnimationState::playing))
        std::abort();

    double p = show->position.getValue();
    for (int step = 0; step < 10; ++step)
    {
        bool ended = false;
        p = show->parameters.advance(p, 0.25, ended);
    }
    if (qix::exportObjectToState(*show, qix::ExportSkipDefaults) == nullptr)
        std::abort();
    return 0;
}
