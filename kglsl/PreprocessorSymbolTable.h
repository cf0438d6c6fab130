// Macro definitions of the preprocessor, and the tables that hold them.
#pragma once

#include <kglsl/PreprocessorNodes.h>
#include <kglsl/PreprocessorScanner.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kglsl
{

// One macro definition.
class PreprocessorSymbol
{
public:
    // A replacement without tokens is null.
    PreprocessorSymbol(std::unique_ptr<TokenList> replacement, bool functionLike = false,
                       std::vector<std::string> parameters = {});
    ~PreprocessorSymbol();

    PreprocessorSymbol(const PreprocessorSymbol&) = delete;
    PreprocessorSymbol& operator=(const PreprocessorSymbol&) = delete;

    std::unique_ptr<TokenList> replacement;
    bool functionLike;
    std::vector<std::string> parameters;
    // The replacement as macro expansion reads it, made once.
    preprocessing::TokenSequence body;
};

// The macros of one unit, and links to the tables of the units it imported,
// whose definitions it sees without copying them.
class PreprocessorSymbolTable
{
public:
    using SymbolMap = std::map<std::string, std::unique_ptr<PreprocessorSymbol>, std::less<>>;

    PreprocessorSymbolTable() = default;
    ~PreprocessorSymbolTable() = default;

    PreprocessorSymbolTable(const PreprocessorSymbolTable&) = delete;
    PreprocessorSymbolTable& operator=(const PreprocessorSymbolTable&) = delete;

    // Deletes the table's own symbols and drops every link.
    void clear();
    // Appends the table (not owned; it must outlive this one) to the links.
    // Later changes of the linked table are seen here.
    void link(PreprocessorSymbolTable* table);
    // Every visible symbol by name: the linked tables' first, in link order
    // (each listed the same way), then the own ones, replacing entries of the
    // same name.
    void listSymbols(std::map<std::string, const PreprocessorSymbol*>& out) const;
    // The own symbol of that name, else the first one found in the linked
    // tables in link order (each searched the same way), else null.
    const PreprocessorSymbol* lookup(std::string_view name) const;
    // True when neither the table nor any table it links holds a symbol.
    bool isEmpty() const;

    // A definition of the table's own; it replaces an own one of the same name.
    void define(const std::string& name, std::unique_ptr<PreprocessorSymbol> symbol);
    // Removes the own definition of that name; a linked one stays visible.
    void undefine(std::string_view name);

    SymbolMap symbols;
    std::vector<PreprocessorSymbolTable*> links;

private:
    // Links are followed this deep at most, so that tables linked in a
    // circle cannot recurse without end.
    static constexpr int maxLinkDepth = 64;

    void listSymbols(std::map<std::string, const PreprocessorSymbol*>& out, int depth) const;
    const PreprocessorSymbol* lookup(std::string_view name, int depth) const;
    bool isEmpty(int depth) const;
};

} // namespace kglsl
