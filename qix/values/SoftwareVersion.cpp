#include <qix/values/SoftwareVersion.h>

namespace qix
{
SoftwareVersion::SoftwareVersion(int major, int minor, int build, const juce::String& revision)
    : majorVersion(major), minorVersion(minor), buildRevision(build), revisionString(revision)
{
}

SoftwareVersion::SoftwareVersion(const SoftwareVersion& other)
    : SoftwareVersion(other.majorVersion.getValue(), other.minorVersion.getValue(), other.buildRevision.getValue(),
                      other.revisionString.getValue())
{
}

juce::String SoftwareVersion::toString() const
{
    return juce::String(majorVersion.getValue()) + "." + juce::String(minorVersion.getValue()) + "."
           + juce::String(buildRevision.getValue());
}

bool SoftwareVersion::isLowerThan(const SoftwareVersion& other) const
{
    if (majorVersion.getValue() != other.majorVersion.getValue())
        return majorVersion.getValue() < other.majorVersion.getValue();
    if (minorVersion.getValue() != other.minorVersion.getValue())
        return minorVersion.getValue() < other.minorVersion.getValue();
    return buildRevision.getValue() < other.buildRevision.getValue();
}
} // namespace qix
