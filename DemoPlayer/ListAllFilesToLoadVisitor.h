#pragma once

#include <KavelSDK/Element/ElementVisitor.h>

#include <unordered_set>
#include <vector>

namespace kavel
{
class File;

// Collects the files that the elements of a tree refer to, each once,
// inactive elements included.
class ListAllFilesToLoadVisitor : public AllElementVisitor
{
public:
    bool visitsInactiveElements() const override { return true; }
    // Adds the file that the element's file reference names, resolving its
    // path when no file is known yet.
    void visitAnyElement(Element& element) override;

    // In the order in which they were first met.
    const std::vector<File*>& getFiles() const noexcept { return files; }

private:
    std::vector<File*> files;
    std::unordered_set<const File*> known;
};
} // namespace kavel
