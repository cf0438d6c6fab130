// The runtime's uses of the framework's graphics and GUI, kept in this one unit
// so that no other unit of the library compiles them.
#include <qix/containers/NativeFile.h>
#include <qix/runtime/Program.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace qix
{
namespace
{
class PlatformFileChooser : public NativeFileChooser
{
public:
    bool chooseFileToOpen(const juce::String& title, const juce::File& start, juce::File& chosen) override
    {
        juce::FileChooser chooser(title, start, {}, true);
        if (!chooser.browseForFileToOpen())
            return false;
        chosen = chooser.getResult();
        return true;
    }

    bool chooseDirectory(const juce::String& title, const juce::File& start, juce::File& chosen) override
    {
        juce::FileChooser chooser(title, start, {}, true);
        if (!chooser.browseForDirectory())
            return false;
        chosen = chooser.getResult();
        return true;
    }
};
} // namespace

NativeFileChooser& getPlatformFileChooser()
{
    static PlatformFileChooser platformChooser;
    return platformChooser;
}

void warmUpTextRendering()
{
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(12.0f, juce::Font::plain));
    g.drawText("Kavel", image.getBounds(), juce::Justification::centred, false);
}
} // namespace qix
