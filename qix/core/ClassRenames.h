#pragma once

#include <span>

namespace qix
{
// One row of the rename table: the whole class-expression text that older
// documents wrote, and the text of the class that replaced it. Old documents
// are upgraded by State::getUpgradedClassExpression, which consults this table
// after its rules by name, suffix and prefix.
struct ClassRename
{
    const char* oldText;
    const char* newText;
};

// The rows of the rename table, in the order in which they are written.
std::span<const ClassRename> getClassRenameRows() noexcept;
} // namespace qix
