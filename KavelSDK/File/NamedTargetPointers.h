#pragma once

#include <qix/core/ClassRegistry.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// Pointers and selections whose target class is known here by its name only,
// its class being declared by a module whose code this one does not include.
// Their class is the template class over the named class, as the member
// declarations state it.

inline qix::Class* findTemplateClassOver(const char* templateName, const char* targetName)
{
    const qix::Class* target = qix::findClass(targetName);
    return target != nullptr ? qix::findTemplateClass(templateName, target) : nullptr;
}

template <const char* targetName>
class WeakPointerTo : public qix::ObjectWeakPointer
{
public:
    qix::Class* computeClass() const override { return findTemplateClassOver("WeakPointer", targetName); }
    juce::String getClassName() const override
    {
        const qix::Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
};

template <const char* targetName>
class OwnedPointerTo : public qix::ObjectOwnedPointer
{
public:
    qix::Class* computeClass() const override { return findTemplateClassOver("OwnedPointer", targetName); }
    juce::String getClassName() const override
    {
        const qix::Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
};

template <const char* targetName>
class SelectionOf : public qix::ObjectSelection
{
public:
    qix::Class* computeClass() const override { return findTemplateClassOver("Selection", targetName); }
    juce::String getClassName() const override
    {
        const qix::Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
};

inline constexpr char fileReferenceClassName[] = "FileReference";
inline constexpr char documentClassName[] = "Document";
inline constexpr char dataRootDirectoryClassName[] = "DataRootDirectory";
inline constexpr char documentImportOptionsClassName[] = "DocumentImportOptions";
} // namespace kavel
