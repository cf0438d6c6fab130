#include <kedid/Text.h>

#include <cstring>

namespace kedid
{
juce::String textFromField(const char* field, size_t maxLength)
{
    if (field == nullptr)
        return {};
    const auto* end = static_cast<const char*>(std::memchr(field, 0, maxLength));
    const auto length = static_cast<int>(end != nullptr ? end - field : static_cast<std::ptrdiff_t>(maxLength));
    if (juce::CharPointer_UTF8::isValidString(field, length))
        return juce::String::fromUTF8(field, length);
    juce::String text;
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(field[i])));
    return text;
}
} // namespace kedid
