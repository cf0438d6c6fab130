#pragma once

#include <qix/values/Integer.h>
#include <qix/values/StringObject.h>

namespace qix
{
// The version of a program: three numbers and a free revision text.
class SoftwareVersion : public Object
{
public:
    SoftwareVersion() : SoftwareVersion(0, 0, 0, {}) {}
    SoftwareVersion(int major, int minor, int build, const juce::String& revision);
    SoftwareVersion(const SoftwareVersion& other);

    PositiveInteger majorVersion;
    PositiveInteger minorVersion;
    PositiveInteger buildRevision;
    StringObject revisionString;

    // major.minor.buildRevision; the revision text is not part of it.
    juce::String toString() const override;
    bool isLowerThan(const SoftwareVersion& other) const;

    QIX_CLASS(SoftwareVersion, Object,
              .members = {{QIX_MEMBER(majorVersion)},
                          {QIX_MEMBER(minorVersion)},
                          {QIX_MEMBER(buildRevision)},
                          {QIX_MEMBER(revisionString)}})
};
} // namespace qix
