// A uniform-block object that brings its members up to date only when a
// program reads them: before a program's uniforms are read from it, it is
// told which of its members that program reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qix
{
class Class;
} // namespace qix

namespace graphics
{
class PreparedUniformBlock
{
public:
    // What a block worked out from a program's member names, kept with the
    // program so that it is worked out once: the block's class and its own
    // value (0 until then).
    struct Memo
    {
        const qix::Class* blockClass = nullptr;
        uint64_t value = 0;
    };

    virtual ~PreparedUniformBlock() = default;

    // `members`: the first names of the block's members the program reads,
    // each once, in the order of the program's uniforms.
    virtual void prepareMembersRead(const std::vector<std::string>& members, Memo& memo) = 0;
};
} // namespace graphics
