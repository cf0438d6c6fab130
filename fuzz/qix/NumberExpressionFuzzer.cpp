// Feeds arbitrary text to the number-expression evaluator and then, as a typed
// value would be, its result to the text parsers of the number classes.
// An expression that reports an error must give the empty text.
//
//   cp -r fuzz/corpus/qix_NumberExpressionFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_qix_NumberExpressionFuzzer -max_len=4096 /some/work/corpus
#include <qix/values/Integer.h>
#include <qix/values/MemorySize.h>
#include <qix/values/Real.h>

#include <cstdint>
#include <cstdlib>

namespace
{
template <class T>
void parseAs(const juce::String& text)
{
    T value;
    juce::String error;
    value.fromString(text, error);
    (void)value.toString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Texts reach the evaluator as strings, which are valid UTF-8 by construction.
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (size > 1 << 20 || !juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(size)))
        return 0;
    const juce::String text = juce::String::fromUTF8(bytes, static_cast<int>(size));
    juce::String error;
    const juce::String result = qix::Number::evaluateExpression(text, error);
    if (error.isNotEmpty() && result.isNotEmpty())
        std::abort();

    parseAs<qix::Integer>(result);
    parseAs<qix::PositiveInteger>(result);
    parseAs<qix::BoundedPositiveInteger>(result);
    parseAs<qix::Real>(result);
    parseAs<qix::Percentage>(result);
    parseAs<qix::Angle>(result);
    parseAs<qix::Decibel>(result);
    parseAs<qix::Seconds>(result);
    parseAs<qix::RelativeTime>(result);
    parseAs<qix::MemorySize>(result);
    parseAs<qix::BoundedMemorySize>(result);
    return 0;
}
