#include <kglsl/PreprocessorSymbolTable.h>

#include <kglsl/PreprocessorTerminals.h>

namespace kglsl
{

PreprocessorSymbol::PreprocessorSymbol(std::unique_ptr<TokenList> replacement, bool functionLike,
                                       std::vector<std::string> parameters)
    : replacement(std::move(replacement)), functionLike(functionLike), parameters(std::move(parameters))
{
    if (!this->replacement)
        return;
    body.reserve(this->replacement->tokens.size());
    for (const auto& token : this->replacement->tokens)
    {
        if (const auto* text = dynamic_cast<const TextToken*>(token.get()))
            body.push_back({token->id, text->value});
        else if (token)
            body.push_back({token->id, preprocessorTerminals().getTerminalName(token->id)});
    }
}

PreprocessorSymbol::~PreprocessorSymbol() = default;

void PreprocessorSymbolTable::clear()
{
    symbols.clear();
    links.clear();
}

void PreprocessorSymbolTable::link(PreprocessorSymbolTable* table)
{
    if (table && table != this)
        links.push_back(table);
}

void PreprocessorSymbolTable::listSymbols(std::map<std::string, const PreprocessorSymbol*>& out) const
{
    listSymbols(out, 0);
}

void PreprocessorSymbolTable::listSymbols(std::map<std::string, const PreprocessorSymbol*>& out, int depth) const
{
    if (depth > maxLinkDepth)
        return;
    for (const PreprocessorSymbolTable* linked : links)
        linked->listSymbols(out, depth + 1);
    for (const auto& [name, symbol] : symbols)
        out[name] = symbol.get();
}

const PreprocessorSymbol* PreprocessorSymbolTable::lookup(std::string_view name) const
{
    return lookup(name, 0);
}

const PreprocessorSymbol* PreprocessorSymbolTable::lookup(std::string_view name, int depth) const
{
    if (depth > maxLinkDepth)
        return nullptr;
    if (auto own = symbols.find(name); own != symbols.end())
        return own->second.get();
    for (const PreprocessorSymbolTable* linked : links)
        if (const PreprocessorSymbol* found = linked->lookup(name, depth + 1))
            return found;
    return nullptr;
}

bool PreprocessorSymbolTable::isEmpty() const
{
    return isEmpty(0);
}

bool PreprocessorSymbolTable::isEmpty(int depth) const
{
    if (depth > maxLinkDepth)
        return true;
    if (!symbols.empty())
        return false;
    for (const PreprocessorSymbolTable* linked : links)
        if (!linked->isEmpty(depth + 1))
            return false;
    return true;
}

void PreprocessorSymbolTable::define(const std::string& name, std::unique_ptr<PreprocessorSymbol> symbol)
{
    symbols[name] = std::move(symbol);
}

void PreprocessorSymbolTable::undefine(std::string_view name)
{
    if (auto own = symbols.find(name); own != symbols.end())
        symbols.erase(own);
}

} // namespace kglsl
