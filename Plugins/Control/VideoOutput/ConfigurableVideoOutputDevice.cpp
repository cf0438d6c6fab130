#include <Plugins/Control/VideoOutput/ConfigurableVideoOutputDevice.h>

#include <KavelSDK/Program/KavelProgram.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/runtime/Program.h>

#include <numeric>

namespace kavel
{
namespace
{
const ConfigurableVideoOutputDevice* findConfigurableOutputOwner(const qix::Object& choice)
{
    return dynamic_cast<const ConfigurableVideoOutputDevice*>(choice.getOwner());
}
} // namespace

void VideoOutputFrequencyChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    if (const ConfigurableVideoOutputDevice* output = findConfigurableOutputOwner(*this))
        for (const double frequency : output->getOfferedFrequencies())
            choices.add(juce::String(frequency));
}

juce::String VideoOutputResolutionChoice::makeChoiceText(int width, int height)
{
    juce::String text = ImageResolution::getPresetDisplayName(ImageResolution::findPreset(width, height)) + " - "
                        + juce::String(width) + "x" + juce::String(height);
    const int divisor = std::gcd(width, height);
    if (divisor > 0 && width / divisor <= 20 && height / divisor <= 20)
        text << " - " << juce::String(width / divisor) << ":" << juce::String(height / divisor);
    return text;
}

void VideoOutputResolutionChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    const ConfigurableVideoOutputDevice* output = findConfigurableOutputOwner(*this);
    if (output == nullptr)
        return;
    const VideoOutputFrequencyChoice* frequency = output->getFrequencyChoice();
    const double chosen = frequency != nullptr ? frequency->getValue().getDoubleValue() : 0.0;
    for (const auto& [width, height] : output->getOfferedResolutions(chosen))
        choices.add(makeChoiceText(width, height));
}

juce::String ConfigurableVideoOutputDeviceIdentifier::toString() const
{
    juce::String text = "Output " + juce::String(value.getValue() + 1);
    if (getFactoryName().startsWith("Emulated"))
        text << " (Emulated)";
    return text;
}

juce::File VideoOutputEdidChoice::getEdidDirectory()
{
    const auto* program = dynamic_cast<const KavelProgram*>(qix::hasProgram() ? qix::getProgram() : nullptr);
    return program != nullptr ? program->getUserDataDirectory().getChildFile("Edids") : juce::File();
}

void VideoOutputEdidChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    const juce::File directory = getEdidDirectory();
    if (directory == juce::File() || !directory.isDirectory())
        return;
    for (const juce::File& file : directory.findChildFiles(juce::File::findFiles, false, "*.bin"))
        choices.add(file.getFileNameWithoutExtension());
    choices.sort(false);
}
} // namespace kavel
