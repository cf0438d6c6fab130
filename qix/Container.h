#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Object.h>

namespace qix
{
// Abstract base of the members that hold several objects: owned vectors,
// selections and maps.
class Container : public Object
{
public:
    virtual unsigned getNumElements() const = 0;
    virtual void clear(bool notify) = 0;

    void copyTo(Object& target) const override;
    juce::String toString() const override;

    // The element's variable "label", else its variable "name", else the
    // element itself when it is a string; none otherwise.
    static Object* getLabelOrNameObject(Object* element);
    static juce::String getLabelOrNameText(Object* element);
    static void setLabelOrNameText(Object* labelOrName, const juce::String& text);

    // Ends a name that equals the label or name of an element with the next
    // free number.
    juce::String makeUniqueName(const juce::String& name, const std::vector<Object*>& elements) const;

protected:
    // Element handling shared by the containers; the owner is the container.
    void adoptElement(Object* element);
    void releaseElement(Object*& slot);
    void attachElement(Object* element);
    void detachElement(Object* element);
    void markElementDestroying(Object* element);

    QIX_CLASS(Container, Object, .abstract = true)
};
} // namespace qix
