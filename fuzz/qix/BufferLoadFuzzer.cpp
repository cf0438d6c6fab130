// Loads arbitrary state files into buffers: the first byte picks the buffer
// class, the bytes after it up to the first zero are the file's text and the
// rest is its side file. Sizes and offsets in the records come from the input,
// so whatever they claim, a load must stay inside the bytes it has and leave
// the buffer whole: its data size is its element count times the element
// size, and a load that succeeds holds exactly the stored bytes.
//
//   cp -r fuzz/corpus/qix_BufferLoadFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_qix_BufferLoadFuzzer -max_len=4096 /some/work/corpus
#include <qix/containers/Buffer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Elements whose components count no bytes.
using Int24Buffer = qix::VectorBuffer<uint8_t, 1, qix::BufferComponentType::int24>;

template <class B>
void load(const qix::State& state)
{
    B buffer;
    buffer.resize(3, false);
    qix::ExecutionContext silent;
    const bool ok = buffer.loadFromState(silent, state);
    if (buffer.getDataSize() != buffer.getNumElements() * sizeof(typename B::Element))
        std::abort();
    if (!ok || state.getKind() != qix::State::Kind::Variables || state.getNumVariables() != 1)
        return;
    const qix::StatePtr stored = state.findVariable("buffer");
    if (stored == nullptr || stored->getKind() != qix::State::Kind::Buffer)
        return;
    const qix::StateBuffer& bytes = stored->getBuffer();
    if (bytes.size != buffer.getDataSize())
        std::abort();
    if (bytes.size > 0 && std::memcmp(bytes.data, buffer.beginRead(), static_cast<size_t>(bytes.size)) != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qix::initializeCoreLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    const std::string sideBytes = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    juce::MemoryInputStream side(sideBytes.data(), sideBytes.size(), false);

    qix::ExecutionContext silent;
    qix::StateTextParser parser(qix::decodeStateText(text.data(), text.size()), "fuzz", silent, &side);
    const qix::StatePtr state = parser.parseState(true);
    if (state == nullptr)
        return 0;

    switch (kind % 5)
    {
        case 0: load<qix::Float32Buffer>(*state); break;
        case 1: load<qix::Float64Buffer>(*state); break;
        case 2: load<qix::UInt8Buffer>(*state); break;
        case 3: load<qix::Int32Buffer>(*state); break;
        default: load<Int24Buffer>(*state); break;
    }
    return 0;
}
