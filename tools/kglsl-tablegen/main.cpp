// kglsl-tablegen: reads a grammar and writes its LALR(1) parse tables and the
// names of its symbols and productions as two C++ headers.
//
// Usage: kglsl-tablegen <grammar file> <namespace> <symbols header> <tables header>
//
// Both headers declare their contents in the namespace given (for example
// "kglsl::glsl"), so that each grammar of the program has its own.
//
// States are numbered breadth first from the start state; the successors of a
// state get their numbers in the byte order of their symbols' names (a
// nonterminal's name without its square brackets). Lookaheads are computed by
// spontaneous generation and propagation over the LR(0) kernels, which gives
// the LALR(1) sets. No default reductions are made: a completed item reduces
// on its lookaheads only. A shift/reduce conflict is resolved by the shift,
// and the grammar file states how many of them it expects; any other count,
// and any reduce/reduce conflict, fails the run.

#include "Automaton.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>

namespace
{

// Writes through a temporary file renamed over the output, so that a failed
// run never leaves a half-written header that a later build would take as up
// to date.
bool writeFile(const std::string& output, const std::function<void(std::ostream&)>& write)
{
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            std::cerr << "kglsl-tablegen: cannot write " << temporary << "\n";
            return false;
        }
        write(out);
        out.flush();
        if (!out)
        {
            std::cerr << "kglsl-tablegen: cannot write " << temporary << "\n";
            return false;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        std::cerr << "kglsl-tablegen: cannot rename " << temporary << " to " << output << "\n";
        return false;
    }
    return true;
}

// The grammar file's name without its folders, for the headers' first line.
std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: kglsl-tablegen <grammar file> <namespace> <symbols header> <tables header>\n";
        return 2;
    }
    const std::string grammarFile = argv[1];
    const std::string nameSpace = argv[2];
    if (!tablegen::isIdentifier(nameSpace, true))
    {
        std::cerr << "kglsl-tablegen: the namespace " << nameSpace << " is no C++ namespace name\n";
        return 2;
    }

    try
    {
        std::ifstream in(grammarFile);
        if (!in)
        {
            std::cerr << "kglsl-tablegen: cannot open " << grammarFile << "\n";
            return 1;
        }

        const tablegen::Grammar grammar = tablegen::readGrammar(in);
        const tablegen::Automaton automaton = tablegen::buildAutomaton(grammar);
        const tablegen::Tables tables = tablegen::buildTables(grammar, automaton);

        for (const auto& conflict : tables.conflicts)
            std::cerr << "kglsl-tablegen: " << conflict << "\n";

        if (!tables.errors.empty())
        {
            for (const auto& error : tables.errors)
                std::cerr << "kglsl-tablegen: error: " << error << "\n";
            return 1;
        }

        const std::string source = baseName(grammarFile);
        if (!writeFile(argv[3],
                       [&](std::ostream& out) { tablegen::writeSymbolsHeader(out, grammar, nameSpace, source); }))
            return 1;
        if (!writeFile(argv[4], [&](std::ostream& out) {
                tablegen::writeTablesHeader(out, grammar, automaton, tables, nameSpace, source);
            }))
            return 1;

        std::cout << "kglsl-tablegen: " << automaton.states.size() << " states, " << tables.shiftCount << " shifts, "
                  << tables.reduceCount << " reductions, " << tables.acceptCount << " accept, " << tables.gotoCount
                  << " gotos\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "kglsl-tablegen: " << grammarFile << ": " << e.what() << "\n";
        return 1;
    }
}
