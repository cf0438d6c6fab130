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

int numberOf(const std::string& word, int line)
{
    size_t used = 0;
    int value = 0;
    try
    {
        value = std::stoi(word, &used);
    }
    catch (const std::exception&)
    {
        used = 0;
    }
    if (used == 0 || used != word.size())
        throw lineError(line, word + " is no number");
    return value;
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

bool isIdentifier(const std::string& text, bool qualified)
{
    auto isStart = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto isRest = [&](char c) { return isStart(c) || (c >= '0' && c <= '9'); };
    if (text.empty())
        return false;
    bool atStart = true;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (qualified && c == ':' && !atStart && i + 2 < text.size() && text[i + 1] == ':')
        {
            ++i;
            atStart = true;
            continue;
        }
        if (atStart ? !isStart(c) : !isRest(c))
            return false;
        atStart = false;
    }
    return !atStart;
}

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
    std::set<std::string> productionLabels;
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
            grammar.expectedShiftReduce = numberOf(words[1], lineNumber);
            expectSeen = true;
            continue;
        }

        if (section == Section::symbols)
        {
            if (words.size() != 2 && words.size() != 3)
                throw lineError(lineNumber, "a symbol line is \"<id> <label> <name>\", or \"<id> <label>\" for a "
                                            "symbol without a printed name");
            const int id = numberOf(words[0], lineNumber);
            if (id < 0 || id >= kMaxSymbolId)
                throw lineError(lineNumber, "symbol id out of range");
            if (static_cast<int>(grammar.names.size()) <= id)
            {
                grammar.names.resize(static_cast<size_t>(id) + 1);
                grammar.labels.resize(static_cast<size_t>(id) + 1);
            }
            if (!grammar.labels[static_cast<size_t>(id)].empty())
                throw lineError(lineNumber, "symbol id " + words[0] + " given twice");
            if (!isIdentifier(words[1]))
                throw lineError(lineNumber, "the label " + words[1] + " is no C++ identifier");
            grammar.labels[static_cast<size_t>(id)] = words[1];
            if (words.size() == 3)
            {
                if (!idOfName.emplace(words[2], id).second)
                    throw lineError(lineNumber, "symbol name " + words[2] + " given twice");
                grammar.names[static_cast<size_t>(id)] = words[2];
            }
        }
        else if (section == Section::productions)
        {
            if (words.size() < 5 || words[3] != "::=")
                throw lineError(lineNumber, "a production line is \"<id> <label> <lhs> ::= <body>\"");
            Production production;
            production.id = numberOf(words[0], lineNumber);
            if (production.id != static_cast<int>(grammar.productions.size()))
                throw lineError(lineNumber, "productions must be numbered 0, 1, 2, ... in order");
            if (!isIdentifier(words[1]))
                throw lineError(lineNumber, "the label " + words[1] + " is no C++ identifier");
            if (!productionLabels.insert(words[1]).second)
                throw lineError(lineNumber, "production label " + words[1] + " given twice");
            production.label = words[1];
            auto symbolOf = [&](const std::string& name) {
                const auto found = idOfName.find(name);
                if (found == idOfName.end())
                    throw lineError(lineNumber, "unknown symbol " + name);
                return found->second;
            };
            production.lhs = symbolOf(words[2]);
            if (!isBracketed(words[2]))
                throw lineError(lineNumber, "a left-hand side must be a bracketed nonterminal");
            for (size_t i = 4; i < words.size(); ++i)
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

    // Terminals and nonterminals get an enum each, so a label may repeat
    // across the two but not within one. The terminal enum also names the end
    // of the input.
    std::set<std::string> terminalLabels{kEndOfInputLabel}, nonterminalLabels;
    for (size_t id = 0; id < grammar.labels.size(); ++id)
    {
        const std::string& label = grammar.labels[id];
        if (label.empty())
            continue;
        auto& taken = grammar.isNonterminal[id] ? nonterminalLabels : terminalLabels;
        if (!taken.insert(label).second)
            throw std::runtime_error((grammar.isNonterminal[id] ? "nonterminal label " : "terminal label ") + label
                                     + " given twice");
    }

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
