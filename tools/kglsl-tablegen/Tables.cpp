#include "Automaton.h"

#include <algorithm>
#include <ostream>

namespace tablegen
{

namespace
{

std::string describe(const Grammar& grammar, int symbol)
{
    if (symbol == kEndOfInput)
        return "end of input";
    return "'" + grammar.names[static_cast<size_t>(symbol)] + "'";
}

std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

template <typename Values>
void writeNumbers(std::ostream& out, const Values& values, int perLine)
{
    int onLine = 0;
    for (auto value : values)
    {
        out << (onLine == 0 ? "    " : " ") << value << ",";
        if (++onLine == perLine)
        {
            out << "\n";
            onLine = 0;
        }
    }
    if (onLine != 0)
        out << "\n";
}

// Ends the current line with the text as a comment. A backslash that ended up
// at the end of a line comment would join the next line to it, so a text with
// a backslash is left out.
void writeComment(std::ostream& out, const std::string& text)
{
    if (!text.empty() && text.find('\\') == std::string::npos)
        out << " // " << text;
    out << "\n";
}

} // namespace

Tables buildTables(const Grammar& grammar, const Automaton& automaton)
{
    Tables tables;
    std::vector<bool> usedInBody(static_cast<size_t>(grammar.symbolCount()), false);
    for (const auto& production : grammar.productions)
        for (int symbol : production.body)
            usedInBody[static_cast<size_t>(symbol)] = true;

    tables.columnSymbols.push_back(kEndOfInput);
    for (int symbol = 0; symbol < grammar.symbolCount(); ++symbol)
    {
        if (!usedInBody[static_cast<size_t>(symbol)])
            continue;
        if (grammar.isNonterminal[static_cast<size_t>(symbol)])
            tables.gotoSymbols.push_back(symbol);
        else
            tables.columnSymbols.push_back(symbol);
    }

    auto columnOf = [&](int symbol) {
        const auto found = std::find(tables.columnSymbols.begin(), tables.columnSymbols.end(), symbol);
        return static_cast<size_t>(found - tables.columnSymbols.begin());
    };
    auto gotoColumnOf = [&](int symbol) {
        const auto found = std::find(tables.gotoSymbols.begin(), tables.gotoSymbols.end(), symbol);
        return static_cast<size_t>(found - tables.gotoSymbols.begin());
    };

    const size_t stateCount = automaton.states.size();
    tables.actions.assign(stateCount, std::vector<int>(tables.columnSymbols.size(), 0));
    tables.gotos.assign(stateCount, std::vector<int>(tables.gotoSymbols.size(), -1));
    int shiftReduceConflicts = 0;

    for (size_t s = 0; s < stateCount; ++s)
    {
        const State& state = automaton.states[s];
        auto& row = tables.actions[s];

        for (const auto& [symbol, target] : state.successors)
        {
            if (grammar.isNonterminal[static_cast<size_t>(symbol)])
                tables.gotos[s][gotoColumnOf(symbol)] = target;
            else
                row[columnOf(symbol)] = target + 1;
        }

        for (size_t k = 0; k < state.kernel.size(); ++k)
        {
            const int item = state.kernel[k];
            const int production = automaton.items.production[static_cast<size_t>(item)];
            const auto& body = grammar.productions[static_cast<size_t>(production)].body;
            if (automaton.items.dot[static_cast<size_t>(item)] != static_cast<int>(body.size()))
                continue;

            const SymbolSet& lookaheads = state.lookaheads[k];
            for (size_t bit = 0; bit < lookaheads.size(); ++bit)
            {
                if (!lookaheads.test(bit))
                    continue;
                const int symbol = symbolOfBit(static_cast<int>(bit));
                int& entry = row[columnOf(symbol)];
                const std::string where = "state " + std::to_string(s) + " on " + describe(grammar, symbol);

                if (production == 0)
                {
                    if (symbol != kEndOfInput)
                        tables.errors.push_back("the start production completes on " + describe(grammar, symbol)
                                                + " in " + where);
                    entry = Tables::kAccept;
                }
                else if (entry == 0)
                {
                    entry = -production;
                }
                else if (entry > 0 && entry != Tables::kAccept)
                {
                    ++shiftReduceConflicts;
                    tables.conflicts.push_back("shift/reduce conflict in " + where + ": shift to state "
                                               + std::to_string(entry - 1) + " kept, reduce "
                                               + std::to_string(production) + " dropped");
                }
                else if (entry != -production)
                {
                    tables.errors.push_back("reduce/reduce conflict in " + where + " between productions "
                                            + std::to_string(-entry) + " and " + std::to_string(production));
                }
            }
        }
    }

    if (shiftReduceConflicts != grammar.expectedShiftReduce)
        tables.errors.push_back(std::to_string(shiftReduceConflicts) + " shift/reduce conflicts, "
                                + std::to_string(grammar.expectedShiftReduce) + " expected");

    for (const auto& row : tables.actions)
        for (int entry : row)
        {
            tables.shiftCount += entry > 0 && entry != Tables::kAccept;
            tables.reduceCount += entry < 0;
            tables.acceptCount += entry == Tables::kAccept;
        }
    for (const auto& row : tables.gotos)
        tables.gotoCount += static_cast<int>(std::count_if(row.begin(), row.end(), [](int g) { return g >= 0; }));

    if (tables.acceptCount != 1)
        tables.errors.push_back(std::to_string(tables.acceptCount) + " accept entries, 1 expected");
    return tables;
}

void writeSymbolsHeader(std::ostream& out, const Grammar& grammar, const std::string& nameSpace,
                        const std::string& source)
{
    out << "// Generated by kglsl-tablegen from " << source << ". Do not edit.\n"
        << "#pragma once\n\n"
        << "#include <cstdint>\n\n"
        << "namespace " << nameSpace << "\n{\n\n";

    auto writeSymbolEnum = [&](const char* space, const char* type, bool nonterminals) {
        out << "namespace " << space << "\n{\n"
            << "enum " << type << " : std::int32_t\n{\n";
        if (!nonterminals)
            out << "    " << kEndOfInputLabel << " = " << kEndOfInput << ", // the lookahead at the end of the input\n";
        for (int symbol = 0; symbol < grammar.symbolCount(); ++symbol)
        {
            const auto id = static_cast<size_t>(symbol);
            if (grammar.labels[id].empty() || grammar.isNonterminal[id] != nonterminals)
                continue;
            out << "    " << grammar.labels[id] << " = " << symbol << ",";
            writeComment(out, grammar.names[id]);
        }
        out << "};\n} // namespace " << space << "\n\n";
    };
    writeSymbolEnum("terminal", "Terminal", false);
    writeSymbolEnum("nonterminal", "Nonterminal", true);

    out << "namespace production\n{\n"
        << "enum Production : std::int32_t\n{\n";
    for (const auto& production : grammar.productions)
    {
        std::string text = grammar.names[static_cast<size_t>(production.lhs)] + " ::=";
        for (int symbol : production.body)
            text += " " + grammar.names[static_cast<size_t>(symbol)];
        out << "    " << production.label << " = " << production.id << ",";
        writeComment(out, text);
    }
    out << "};\n"
        << "inline constexpr std::int32_t count = " << grammar.productions.size() << ";\n"
        << "} // namespace production\n\n";

    out << "} // namespace " << nameSpace << "\n";
}

void writeTablesHeader(std::ostream& out, const Grammar& grammar, const Automaton& automaton, const Tables& tables,
                       const std::string& nameSpace, const std::string& source)
{
    const int symbolCount = grammar.symbolCount();

    out << "// Generated by kglsl-tablegen from " << source << ". Do not edit.\n"
        << "#pragma once\n\n"
        << "#include <cstdint>\n\n"
        << "namespace " << nameSpace << "::tables\n{\n\n";
    out << "inline constexpr int kStateCount = " << automaton.states.size() << ";\n";
    out << "inline constexpr int kProductionCount = " << grammar.productions.size() << ";\n";
    out << "inline constexpr int kSymbolCount = " << symbolCount << ";\n";
    out << "inline constexpr int kActionColumnCount = " << tables.columnSymbols.size() << ";\n";
    out << "inline constexpr int kGotoColumnCount = " << tables.gotoSymbols.size() << ";\n";
    out << "inline constexpr int kAcceptEntry = " << Tables::kAccept << ";\n\n";

    out << "// Action entries: 0 error, v > 0 shift to state v - 1, v < 0 reduce\n"
           "// production -v, kAcceptEntry accept.\n\n";

    // Column of each symbol id, shifted by one so that end of input (-1) has index 0.
    std::vector<int> actionColumnOfSymbol(static_cast<size_t>(symbolCount) + 1, -1);
    for (size_t c = 0; c < tables.columnSymbols.size(); ++c)
        actionColumnOfSymbol[static_cast<size_t>(tables.columnSymbols[c] + 1)] = static_cast<int>(c);
    std::vector<int> gotoColumnOfSymbol(static_cast<size_t>(symbolCount), -1);
    for (size_t c = 0; c < tables.gotoSymbols.size(); ++c)
        gotoColumnOfSymbol[static_cast<size_t>(tables.gotoSymbols[c])] = static_cast<int>(c);

    out << "// Indexed by symbol id + 1 (end of input first); -1 where the symbol has no column.\n";
    out << "inline constexpr std::int16_t kActionColumnOfSymbol[kSymbolCount + 1] = {\n";
    writeNumbers(out, actionColumnOfSymbol, 20);
    out << "};\n\n";

    out << "inline constexpr std::int16_t kGotoColumnOfSymbol[kSymbolCount] = {\n";
    writeNumbers(out, gotoColumnOfSymbol, 20);
    out << "};\n\n";

    out << "inline constexpr const char* kSymbolNames[kSymbolCount] = {\n";
    for (int symbol = 0; symbol < symbolCount; ++symbol)
        out << "    " << quoted(grammar.names[static_cast<size_t>(symbol)]) << ",\n";
    out << "};\n\n";

    std::vector<int> lhs;
    std::vector<int> bodyStart;
    std::vector<int> bodies;
    for (const auto& production : grammar.productions)
    {
        lhs.push_back(production.lhs);
        bodyStart.push_back(static_cast<int>(bodies.size()));
        bodies.insert(bodies.end(), production.body.begin(), production.body.end());
    }
    bodyStart.push_back(static_cast<int>(bodies.size()));

    out << "inline constexpr std::int16_t kProductionLhs[kProductionCount] = {\n";
    writeNumbers(out, lhs, 20);
    out << "};\n\n";
    out << "inline constexpr std::uint16_t kProductionBodyStart[kProductionCount + 1] = {\n";
    writeNumbers(out, bodyStart, 20);
    out << "};\n\n";
    out << "inline constexpr std::int32_t kProductionBodies[" << bodies.size() << "] = {\n";
    writeNumbers(out, bodies, 20);
    out << "};\n\n";

    out << "inline constexpr std::int16_t kActions[kStateCount][kActionColumnCount] = {\n";
    for (size_t s = 0; s < tables.actions.size(); ++s)
    {
        out << "    { // " << s << "\n";
        writeNumbers(out, tables.actions[s], 30);
        out << "    },\n";
    }
    out << "};\n\n";

    out << "inline constexpr std::int16_t kGotos[kStateCount][kGotoColumnCount] = {\n";
    for (size_t s = 0; s < tables.gotos.size(); ++s)
    {
        out << "    { // " << s << "\n";
        writeNumbers(out, tables.gotos[s], 30);
        out << "    },\n";
    }
    out << "};\n\n";

    out << "// The tables as one type, for the lookup template of the parser classes.\n"
           "struct Tables\n{\n"
           "    static constexpr int stateCount = kStateCount;\n"
           "    static constexpr int productionCount = kProductionCount;\n"
           "    static constexpr int symbolCount = kSymbolCount;\n"
           "    static constexpr int acceptEntry = kAcceptEntry;\n"
           "    static constexpr const auto& actionColumnOfSymbol = kActionColumnOfSymbol;\n"
           "    static constexpr const auto& gotoColumnOfSymbol = kGotoColumnOfSymbol;\n"
           "    static constexpr const auto& symbolNames = kSymbolNames;\n"
           "    static constexpr const auto& productionLhs = kProductionLhs;\n"
           "    static constexpr const auto& productionBodyStart = kProductionBodyStart;\n"
           "    static constexpr const auto& productionBodies = kProductionBodies;\n"
           "    static constexpr const auto& actions = kActions;\n"
           "    static constexpr const auto& gotos = kGotos;\n"
           "};\n\n";
    out << "} // namespace " << nameSpace << "::tables\n";
}

} // namespace tablegen
