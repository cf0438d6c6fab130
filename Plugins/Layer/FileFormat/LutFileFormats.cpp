#include <Plugins/Layer/FileFormat/LutFileFormats.h>

#include <qix/core/ExecutionContext.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace kavel
{
namespace
{
constexpr int maximumLutSize = 256;

graphics::PixelFormat makeLutFormat()
{
    return graphics::PixelFormat(graphics::PixelColorSpace::rgb, 0, graphics::PixelSubSampling::none,
                                 qix::BufferComponentType::float32, graphics::PixelCompression::none);
}

qix::Ref<graphics::OwnedColor3dBuffer> makeLut(const juce::String& name)
{
    qix::Ref<graphics::OwnedColor3dBuffer> buffer(new graphics::OwnedColor3dBuffer(makeLutFormat()));
    buffer->setName(name, false);
    return buffer;
}

// The caller takes the buffer as a new object, without a reference.
graphics::OwnedColor3dBuffer* handOver(qix::Ref<graphics::OwnedColor3dBuffer>& buffer)
{
    graphics::OwnedColor3dBuffer* taken = buffer.detachWithoutRelease();
    taken->release(false);
    return taken;
}

// A decimal integer with an optional sign, up to the first character that is
// no digit; held at the limits of int rather than wrapped.
int readDecimal(const juce::String& text)
{
    juce::String::CharPointerType p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int64_t value = 0;
    for (juce::juce_wchar c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        value = juce::jmin<int64_t>(value * 10 + (c - '0'), int64_t{std::numeric_limits<int>::max()} + 1);
    value = negative ? -value : value;
    return static_cast<int>(
        juce::jlimit<int64_t>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

// JUCE's text routines step through UTF-8 by its lead bytes and run past
// the end of a text that is not well formed: such a text is taken byte for
// byte as Latin-1, as older tools write their files.
juce::String toWellFormedText(const juce::String& text)
{
    const char* raw = text.toRawUTF8();
    const size_t bytes = std::strlen(raw);
    if (bytes <= static_cast<size_t>(std::numeric_limits<int>::max())
        && juce::CharPointer_UTF8::isValidString(raw, static_cast<int>(bytes)))
        return text;
    std::string utf8;
    utf8.reserve(bytes * 2);
    for (size_t i = 0; i < bytes; ++i)
    {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c < 0x80)
            utf8 += static_cast<char>(c);
        else
        {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(juce::jmin<size_t>(utf8.size(), 0x7fffffff)));
}

// JUCE's XML reader never returns from an element holding a processing
// instruction followed by text: only the declaration that opens a document
// is taken.
bool hasInnerProcessingInstruction(const juce::String& text)
{
    int found = text.indexOf("<?");
    if (found >= 0 && text.substring(0, found).trim().isEmpty())
        found = text.indexOf(found + 2, "<?");
    return found >= 0;
}

juce::StringArray splitLine(const juce::String& line, const char* quotes)
{
    juce::StringArray tokens;
    tokens.addTokens(line, " \t", quotes);
    tokens.removeEmptyStrings(true);
    return tokens;
}

// A data line starts with a token that sorts between "+" and ":": a
// number's first character.
bool startsData(const juce::String& firstToken)
{
    return firstToken.compare("+") > 0 && firstToken.compare(":") < 0;
}

void storeEntry(graphics::OwnedColor3dBuffer& buffer, int64_t entry, const float (&rgb)[3])
{
    uint8_t* values = buffer.beginReadWrite();
    std::memcpy(values + entry * 3 * static_cast<int64_t>(sizeof(float)), rgb, sizeof rgb);
    buffer.endReadWrite(values);
}

juce::String cleanLookText(const juce::String& text)
{
    return text.removeCharacters(" \"'\n\r");
}

int hexDigit(juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The only child of the element when it is text; none otherwise.
const juce::XmlElement* findOnlyText(const juce::XmlElement* element)
{
    if (element == nullptr || element->getNumChildElements() != 1)
        return nullptr;
    const juce::XmlElement* child = element->getFirstChildElement();
    return child->isTextElement() ? child : nullptr;
}

// The file's text; empty when it cannot be read, which the parsers refuse.
juce::String readWholeText(FileFormatInput& input)
{
    juce::InputStream* stream = input.getStream();
    if (stream == nullptr || !stream->setPosition(0))
        return {};
    return stream->readEntireStreamAsString();
}

// The error as the formats report it: on the file's execution context, or
// the current one without.
void reportLoadingError(FileFormatInput& input, const juce::String& message)
{
    input.getExecutionContext().error(input.fileName + " loading error: " + message);
}
} // namespace

graphics::OwnedColor3dBuffer* parseCubeLut(const juce::String& fileText, const juce::String& name, juce::String& error)
{
    const juce::String text = toWellFormedText(fileText);
    const juce::String undetermined = "invalid file cannot determine if it a 1D or a 3D lookup table";
    juce::StringArray lines;
    for (const juce::String& line : juce::StringArray::fromLines(text))
        if (line.trim().isNotEmpty() && !line.startsWithChar('#'))
            lines.add(line);
    if (lines.isEmpty())
    {
        error = undetermined;
        return nullptr;
    }

    qix::Ref<graphics::OwnedColor3dBuffer> buffer = makeLut(name);
    bool titled = false;
    bool minimumSet = false;
    bool maximumSet = false;
    bool sized = false;
    float minimum[3] = {0.0f, 0.0f, 0.0f};
    float maximum[3] = {1.0f, 1.0f, 1.0f};
    const auto readDomain = [](const juce::StringArray& tokens, float(&domain)[3]) {
        for (int c = 0; c < 3; ++c)
            domain[c] = tokens[c + 1].getFloatValue();
    };

    int line = 0;
    for (; line < lines.size(); ++line)
    {
        const juce::StringArray tokens = splitLine(lines[line], "\"");
        if (tokens.isEmpty())
            continue;
        const juce::String& keyword = tokens[0];
        if (startsData(keyword))
            break;
        if (keyword == "TITLE")
        {
            if (titled)
                error = "invalid file with multiple TITLE section";
            else if (tokens.size() != 2)
                error = "invalid TITLE section";
            else
                buffer->setName(tokens[1].unquoted(), false);
            titled = true;
        }
        else if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX")
        {
            const bool isMinimum = keyword == "DOMAIN_MIN";
            bool& set = isMinimum ? minimumSet : maximumSet;
            if (set)
                error = "invalid file with multiple " + keyword + " section";
            else if (tokens.size() != 4)
                error = "invalid DOMAIN section";
            else
                readDomain(tokens, isMinimum ? minimum : maximum);
            set = true;
        }
        else if (keyword == "LUT_1D_SIZE")
            error = "lookup table 1D are not supported yet for .cube file format";
        else if (keyword == "LUT_3D_SIZE")
        {
            const int size = tokens.size() == 2 ? readDecimal(tokens[1]) : 0;
            if (sized)
                error = "invalid file with multiple LUT_3D_SIZE section";
            else if (tokens.size() != 2)
                error = "invalid LUT_3D_SIZE section";
            else if (size < 2 || size > maximumLutSize)
                error = "invalid size (" + juce::String(size) + ") for LUT_3D_SIZE";
            else
                buffer->setSize(size, size, size);
            sized = true;
        }
        if (error.isNotEmpty())
            return nullptr;
    }

    if (!sized)
    {
        error = undetermined;
        return nullptr;
    }
    // An empty domain would divide every value by 0.
    for (int c = 0; c < 3; ++c)
        if (maximum[c] == minimum[c])
        {
            error = "invalid DOMAIN section";
            return nullptr;
        }

    const int64_t size = buffer->getWidth();
    const int64_t entries = size * size * size;
    int64_t entry = 0;
    for (; line < lines.size() && entry < entries; ++line)
    {
        const juce::StringArray tokens = splitLine(lines[line], "");
        if (tokens.size() != 3)
        {
            error = "invalid color line should be 3 element got " + juce::String(tokens.size());
            return nullptr;
        }
        float rgb[3] = {};
        for (int c = 0; c < 3; ++c)
            rgb[c] = (tokens[c].getFloatValue() - minimum[c]) / (maximum[c] - minimum[c]);
        storeEntry(*buffer, entry++, rgb);
    }
    return handOver(buffer);
}

graphics::OwnedColor3dBuffer* parseLookLut(const juce::String& fileText, const juce::String& name, juce::String& error)
{
    const juce::String text = toWellFormedText(fileText);
    if (hasInnerProcessingInstruction(text))
    {
        error = "not a valid xml file";
        return nullptr;
    }
    juce::XmlDocument document(text);
    const std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
    if (root == nullptr)
    {
        error = "not a valid xml file";
        return nullptr;
    }
    if (!root->hasTagName("look"))
    {
        error = "not a look file";
        return nullptr;
    }
    const juce::XmlElement* lut = root->getChildByName("LUT");
    if (lut == nullptr)
    {
        error = "Lookup table section is missing from the file";
        return nullptr;
    }
    const juce::XmlElement* sizeText = findOnlyText(lut->getChildByName("size"));
    if (sizeText == nullptr)
    {
        error = "could not find the size of the lookup table";
        return nullptr;
    }
    const int size = readDecimal(cleanLookText(sizeText->getText()));
    if (size <= 0)
    {
        error = "invalid size";
        return nullptr;
    }
    if (size > maximumLutSize)
    {
        error = "lookup table is too big";
        return nullptr;
    }
    const juce::XmlElement* dataText = findOnlyText(lut->getChildByName("data"));
    if (dataText == nullptr)
    {
        error = "could not find the lookup table data";
        return nullptr;
    }
    const juce::String data = cleanLookText(dataText->getText());
    const int64_t values = int64_t{size} * size * size * 3;
    if (data.length() != values * 8)
    {
        error = "invalid lookup table data";
        return nullptr;
    }

    qix::Ref<graphics::OwnedColor3dBuffer> buffer = makeLut(name);
    buffer->setSize(size, size, size);
    uint8_t* target = buffer->beginReadWrite();
    juce::String::CharPointerType p = data.getCharPointer();
    bool digitsOnly = true;
    for (int64_t i = 0; i < values && digitsOnly; ++i)
    {
        uint32_t bits = 0;
        for (int d = 0; d < 8; ++d)
        {
            const int digit = hexDigit(p.getAndAdvance());
            digitsOnly = digitsOnly && digit >= 0;
            bits = (bits << 4) | static_cast<uint32_t>(juce::jmax(digit, 0));
        }
        std::memcpy(target + i * 4, &bits, 4);
    }
    buffer->endReadWrite(target);
    // Eight characters that are no hexadecimal number are no float.
    if (!digitsOnly)
    {
        error = "invalid lookup table data";
        return nullptr;
    }
    return handOver(buffer);
}

// --- CubeLutFileFormat -----------------------------------------------------------------------------------

bool CubeLutFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.existsAsFile();
}

qix::Object* CubeLutFileFormat::read(FileFormatInput& input) const
{
    juce::String error;
    graphics::OwnedColor3dBuffer* buffer = parseCubeLut(readWholeText(input), {}, error);
    if (buffer == nullptr)
        reportLoadingError(input, error);
    return buffer;
}

// --- LookLutFileFormat -----------------------------------------------------------------------------------

bool LookLutFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.existsAsFile();
}

qix::Object* LookLutFileFormat::read(FileFormatInput& input) const
{
    juce::String error;
    graphics::OwnedColor3dBuffer* buffer =
        parseLookLut(readWholeText(input), input.nativeFile.getFileNameWithoutExtension(), error);
    if (buffer == nullptr)
        reportLoadingError(input, error);
    return buffer;
}
} // namespace kavel
