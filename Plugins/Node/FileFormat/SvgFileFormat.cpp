#include <Plugins/Node/FileFormat/SvgFileFormat.h>

#include <qix/core/ExecutionContext.h>

#include <memory>

namespace kavel
{
namespace
{
// Removes the images and texts anywhere under the element, whose outlines
// are not kept: the conversion would open the files images link, and lay
// texts out with the framework's fonts, which the rendering side's text
// splines use at the same time.
void removeImagesAndTexts(juce::XmlElement& element)
{
    for (juce::XmlElement* child = element.getFirstChildElement(); child != nullptr;)
    {
        juce::XmlElement* next = child->getNextElement();
        if (child->hasTagNameIgnoringNamespace("image") || child->hasTagNameIgnoringNamespace("text"))
            element.removeChildElement(child, true);
        else
            removeImagesAndTexts(*child);
        child = next;
    }
}
// The text without its processing instructions ("<?...?>"), which say
// nothing about outlines. The parser skips one inside an element's content
// and then rolls back before it to read the text that follows, again and
// again: "<svg><?pi?>text</svg>" would never end.
juce::String withoutProcessingInstructions(const juce::String& text)
{
    int start = text.indexOf("<?");
    if (start < 0)
        return text;
    juce::String kept;
    int from = 0;
    while (start >= 0)
    {
        const int end = text.indexOf(start + 2, "?>");
        if (end < 0)
            break;
        kept += text.substring(from, start);
        from = end + 2;
        start = text.indexOf(from, "<?");
    }
    return kept + text.substring(from);
}
} // namespace

void SvgContent::addDrawable(const juce::Drawable& drawable)
{
    if (const auto* shape = dynamic_cast<const juce::DrawablePath*>(&drawable))
    {
        path.addPath(shape->getPath());
        return;
    }
    if (dynamic_cast<const juce::DrawableComposite*>(&drawable) == nullptr)
        return;
    for (const juce::Component* child : drawable.getChildren())
        if (const auto* childDrawable = dynamic_cast<const juce::Drawable*>(child))
            addDrawable(*childDrawable);
}

bool SvgFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.exists();
}

SvgContent* SvgFileFormat::readText(const juce::String& text, juce::String& error)
{
    std::unique_ptr<juce::Drawable> drawable;
    {
        // Parsed from the text alone: without an input source, external
        // entities resolve to nothing.
        juce::XmlDocument document(withoutProcessingInstructions(text));
        const std::unique_ptr<juce::XmlElement> top = document.getDocumentElement(false);
        if (top == nullptr)
        {
            error = document.getLastParseError();
            if (error.isEmpty())
                error = "not an XML document";
            return nullptr;
        }
        removeImagesAndTexts(*top);
        drawable = juce::Drawable::createFromSVG(*top);
    }
    if (drawable == nullptr)
    {
        error = "xml data cannot be converted to SVG";
        return nullptr;
    }
    auto* content = new SvgContent();
    content->addDrawable(*drawable);
    return content;
}

qix::Object* SvgFileFormat::read(FileFormatInput& input) const
{
    juce::String error;
    const std::unique_ptr<juce::InputStream> stream = openNativeFileForReading(input.nativeFile, error);
    SvgContent* content = stream != nullptr ? readText(stream->readEntireStreamAsString(), error) : nullptr;
    if (content == nullptr)
        input.getExecutionContext().error(error);
    return content;
}
} // namespace kavel
