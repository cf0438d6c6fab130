#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementPreset.h>

#include <qix/core/Class.h>
#include <qix/state/Preset.h>

namespace kavel
{
// The presets of one element class, as one library holds them: read from and
// written to that library's "<class>.preset" file.
class ElementPresets : public qix::Presets<Element>
{
public:
    ElementPresets();
    explicit ElementPresets(qix::Class* forClass);

    qix::ClassObject elementClass;

    using qix::Presets<Element>::canApply;
    using qix::Presets<Element>::createPreset;

    // A new preset of the name holding the element's values, appended and
    // saved with the library.
    qix::Preset* createPreset(Element& element, const juce::String& presetName,
                              qix::ScopedTransaction* transaction) override;
    // Whether every stored value still loads into the element's variable of
    // its name; false for a preset that stored nothing.
    bool canApply(Element& element, qix::Preset& preset) override;
    // False only inside a library whose file may not be edited.
    bool isEditable() const override;
    // "<friendly name> (<class name spaced out>)".
    juce::String getFriendlyName() const override;
    // The element class is written as its class expression, which is how
    // it is read back.
    void saveVariable(qix::ObjectExporter& exporter, int index) const override;

    QIX_CLASS(ElementPresets, ObjectPresets, .members = {{QIX_MEMBER(elementClass)}})
};
} // namespace kavel
