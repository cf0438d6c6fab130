#include <KavelSDK/Animation/CueTransportLookAhead.h>

#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransport.h>

#include <algorithm>

namespace kavel
{
namespace
{
// The decorator's answer: the source's under the guard, `missing` without a
// source, `looped` when the chain came back to this decorator.
template <typename Result, typename Ask>
Result forward(const qix::WeakPointer<CueTransportLookAhead>& source, bool& forwarding, Result missing, Result looped,
               Ask ask)
{
    if (forwarding)
        return looped;
    const CueTransportLookAhead* target = source.get();
    if (target == nullptr)
        return missing;
    forwarding = true;
    const Result answer = ask(*target);
    forwarding = false;
    return answer;
}
} // namespace

uint64_t CueTransportLookAhead::getNextFrameIndex(double rate) const
{
    const auto frameAt = [this, rate](double dt) { return static_cast<uint64_t>(predictPosition(dt) * rate); };
    const uint64_t current = frameAt(0.0);
    for (double step = 0.000001; step < 1000000.0; step *= 2.0)
        if (const uint64_t next = frameAt(step); next != current)
            return next;
    return current;
}

bool DecoratorCueTransportLookAhead::isRunning() const
{
    return forward(sourceLookAhead, forwarding, false, false,
                   [](const CueTransportLookAhead& source) { return source.isRunning(); });
}

double DecoratorCueTransportLookAhead::getSpeed() const
{
    return forward(sourceLookAhead, forwarding, 1.0, 0.0,
                   [](const CueTransportLookAhead& source) { return source.getSpeed(); });
}

double DecoratorCueTransportLookAhead::predictPosition(double dt) const
{
    return forward(sourceLookAhead, forwarding, 0.0, 0.0,
                   [dt](const CueTransportLookAhead& source) { return source.predictPosition(dt); });
}

double ShiftAndClampCueTransportLookAhead::predictPosition(double dt) const
{
    const double start = startTime.getValue();
    const double p = DecoratorCueTransportLookAhead::predictPosition(dt);
    return (p < start ? start : std::min(p, endTime.getValue())) - start;
}

bool MasterCueTransportLookAhead::isRunning() const
{
    const CueTransport* target = transport.get();
    return target != nullptr && target->isPlaying();
}

double MasterCueTransportLookAhead::getSpeed() const
{
    const CuePlayParameters* played = parameters.get();
    return played != nullptr ? played->getSignedSpeed() : 0.0;
}

double MasterCueTransportLookAhead::predictPosition(double dt) const
{
    const CueTransport* target = transport.get();
    const CuePlayParameters* played = parameters.get();
    if (target == nullptr || played == nullptr)
        return 0.0;
    // A transport that does not play stays where it is, however far ahead
    // the question looks.
    return played->computePosition(target->position.getValue(), target->isPlaying() ? dt : 0.0);
}

juce::String MasterCueTransportLookAhead::getFriendlyName() const
{
    if (const qix::Object* owner = getOwner())
        return owner->getFriendlyName();
    return CueTransportLookAhead::getFriendlyName();
}
} // namespace kavel
