#include <Plugins/AVStreaming/Streamer/StreamerSettings.h>

#include <qix/values/Number.h>

namespace kavel
{
namespace
{
// Whether the owner has a variable of the name whose value is not -1.
bool ownerUsesTrack(const qix::Object* owner, const char* name)
{
    if (owner == nullptr)
        return false;
    const qix::Object* track = owner->getVariableByName(name);
    if (track == nullptr)
        return false;
    const auto* number = dynamic_cast<const qix::Number*>(track);
    return number != nullptr && number->getNumericValue() != -1.0;
}
} // namespace

bool StreamerSettings::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &audio)
        return ownerUsesTrack(getOwner(), "audioLayer");
    if (variable == &video)
        return ownerUsesTrack(getOwner(), "videoLayer");
    return qix::Object::isVariableVisible(variable);
}
} // namespace kavel
