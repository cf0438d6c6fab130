#include "Automaton.h"

#include <istream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace tablegen
{

namespace
{

bool isBracketed(const std::string& name)
{
    return name.size() >= 2 && name.front() == '[' && name.back() == ']';
}

std::runtime_error lineError(int line, const std::string& what)
{
    return std::runtime_error("line " + std::to_string(line) + ": " + what);
}

std::vector<std::string> split(const std::string& text)
{
    std::istringstream words(text);
    std::vector<std::string> result;
    for (std::string word; words >> word;)
        result.push_back(word);
    return result;
}

} // namespace

std::string Grammar::sortKey(int symbol) const
{
    const std::string& name = names[static_cast<size_t>(symbol)];
    if (isNonterminal[static_cast<size_t>(symbol)] && isBracketed(name))
        return name.substr(1, name.size() - 2);
    return name;
}

Grammar readGrammar(std::istream& in)
{
    enum class Section
    {
        none,
        symbols,
        productions
    };

    Grammar grammar;
    std::unordered_map<std::string, int> idOfName;
    Section section = Section::none;
    bool expectSeen = false;
    int lineNumber = 0;

    for (std::string line; std::getline(in, line);)
    {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto words = split(line);
        if (words.empty() || words[0][0] == '#')
            continue;

        if (words[0] == "%symbols")
        {
            section = Section::symbols;
            continue;
        }
        if (words[0] == "%productions")
        {
            section = Section::productions;
            continue;
        }
        if (words[0] == "%expect-shift-reduce")
        {
            if (words.size() != 2)
                throw lineError(lineNumber, "%expect-shift-reduce takes one number");
            grammar.expectedShiftReduce = std::stoi(words[1]);
            expectSeen = true;
            continue;
        }

        if (section == Section::symbols)
        {
            if (words.size() != 2)
                throw lineError(lineNumber, "a symbol line is \"<id> <name>\"");
            const int id = std::stoi(words[0]);
            if (id < 0 || id >= kMaxSymbolId)
                throw lineError(lineNumber, "symbol id out of range");
            if (static_cast<int>(grammar.names.size()) <= id)
                grammar.names.resize(static_cast<size_t>(id) + 1);
            if (!grammar.names[static_cast<size_t>(id)].empty())
                throw lineError(lineNumber, "symbol id " + words[0] + " given twice");
            if (!idOfName.emplace(words[1], id).second)
                throw lineError(lineNumber, "symbol name " + words[1] + " given twice");
            grammar.names[static_cast<size_t>(id)] = words[1];
        }
        else if (section == Section::productions)
        {
            if (words.size() < 4 || words[2] != "::=")
                throw lineError(lineNumber, "a production line is \"<id> <lhs> ::= <body>\"");
            Production production;
            production.id = std::stoi(words[0]);
            if (production.id != static_cast<int>(grammar.productions.size()))
                throw lineError(lineNumber, "productions must be numbered 0, 1, 2, ... in order");
            auto symbolOf = [&](const std::string& name) {
                const auto found = idOfName.find(name);
                if (found == idOfName.end())
                    throw lineError(lineNumber, "unknown symbol " + name);
                return found->second;
            };
            production.lhs = symbolOf(words[1]);
            if (!isBracketed(words[1]))
                throw lineError(lineNumber, "a left-hand side must be a bracketed nonterminal");
            for (size_t i = 3; i < words.size(); ++i)
                production.body.push_back(symbolOf(words[i]));
            grammar.productions.push_back(std::move(production));
        }
        else
        {
            throw lineError(lineNumber, "text before %symbols");
        }
    }

    if (grammar.productions.empty())
        throw std::runtime_error("no productions");
    if (!expectSeen)
        throw std::runtime_error("%expect-shift-reduce missing");

    grammar.isNonterminal.assign(grammar.names.size(), false);
    for (const auto& production : grammar.productions)
        grammar.isNonterminal[static_cast<size_t>(production.lhs)] = true;

    for (const auto& production : grammar.productions)
        for (int symbol : production.body)
            if (!grammar.isNonterminal[static_cast<size_t>(symbol)]
                && isBracketed(grammar.names[static_cast<size_t>(symbol)]))
                throw std::runtime_error("nonterminal " + grammar.names[static_cast<size_t>(symbol)]
                                         + " has no production");

    const int start = grammar.productions[0].lhs;
    for (size_t i = 1; i < grammar.productions.size(); ++i)
        if (grammar.productions[i].lhs == start)
            throw std::runtime_error("the start symbol must have production 0 as its only production");
    for (const auto& production : grammar.productions)
        for (int symbol : production.body)
            if (symbol == start)
                throw std::runtime_error("the start symbol must not appear in a body");
    return grammar;
}

} // namespace tablegen
