// Feeds arbitrary bytes to the state text parser as a state file would: the
// bytes up to the first zero are the file's text, decoded as the loader does,
// and the rest is the side file its buffer records point into.
// A State that parses is written out and read again; from then on the text
// must stay the same, since the writer's output is the parser's main input.
//
//   cp -r fuzz/corpus/qix_StateTextParserFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_qix_StateTextParserFuzzer -dict=fuzz/qix_StateTextParserFuzzer.dict \
//     -max_len=8192 -rss_limit_mb=4096 /some/work/corpus
// Every template expression the fuzzer invents stays interned for the life of
// the process, so memory grows slowly over a long run.
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
qix::StatePtr parse(const std::string& text, juce::InputStream* side)
{
    qix::ExecutionContext silent;
    qix::StateTextParser parser(text, "fuzz", silent, side);
    return parser.parseState(true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    const std::string sideBytes = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    juce::MemoryInputStream side(sideBytes.data(), sideBytes.size(), false);

    auto first = parse(qix::decodeStateText(text.data(), text.size()), &side);
    if (first == nullptr)
        return 0;

    // Class-expression parameters written with toString lose what the text
    // cannot hold (buffers, for one), so a rewritten text may fail to parse.
    auto second = parse(first->toText().toStdString(), nullptr);
    if (second == nullptr)
        return 0;
    const auto secondText = second->toText();
    auto third = parse(secondText.toStdString(), nullptr);
    if (third == nullptr || third->toText() != secondText)
        std::abort();
    return 0;
}
