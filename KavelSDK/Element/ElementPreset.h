#pragma once

#include <qix/core/StateObject.h>
#include <qix/state/Preset.h>

namespace kavel
{
class Element;

// A stored set of values of an element's own variables, given back to any
// element of the same class by `apply`.
class ElementPreset : public qix::Preset
{
public:
    ElementPreset() = default;
    explicit ElementPreset(const juce::String& presetName) : qix::Preset(presetName) {}

    // Entries named after the element's variables; empty when nothing was stored.
    qix::StateObject state;

    // Captures the element's preset variables (and its standalone players)
    // and saves the library file that holds the preset.
    void store(qix::Object& target) override;
    // Stored values are loaded, preset variables missing from the state go
    // back to their defaults; the element's standalone players become the
    // stored ones and every other tool stays.
    void apply(qix::Object& target, qix::ScopedTransaction* transaction) override;

    QIX_CLASS(ElementPreset, Preset, .members = {{QIX_MEMBER(state)}})
};

// The built-in preset that puts an element's preset variables back to their
// class defaults and leaves its tools alone.
class ElementDefaultPreset : public qix::Preset
{
public:
    ElementDefaultPreset();

    void store(qix::Object& /*target*/) override {}
    void apply(qix::Object& target, qix::ScopedTransaction* transaction) override;

    QIX_CLASS(ElementDefaultPreset, Preset)
};

// Whether the element's variable at the index is kept in presets: one of the
// element's own (after the base's), declared, writable and not excluded.
bool isPresetVariable(const Element& element, int index);
// Whether elements of the class may have presets; true unless the class says no.
bool canHavePresets(const qix::Class* elementClass);
} // namespace kavel
