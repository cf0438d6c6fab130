// kglsl-tablegen: reads the shader dialect's grammar and writes its LALR(1)
// parse tables as a C++ header.
//
// Usage: kglsl-tablegen <grammar file> <output header>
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
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: kglsl-tablegen <grammar file> <output header>\n";
        return 2;
    }

    try
    {
        std::ifstream in(argv[1]);
        if (!in)
        {
            std::cerr << "kglsl-tablegen: cannot open " << argv[1] << "\n";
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

        // Written to a temporary file first so that a failed run never leaves
        // a half-written header that a later build would take as up to date.
        const std::string output = argv[2];
        const std::string temporary = output + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
            {
                std::cerr << "kglsl-tablegen: cannot write " << temporary << "\n";
                return 1;
            }
            tablegen::writeHeader(out, grammar, automaton, tables);
            out.flush();
            if (!out)
            {
                std::cerr << "kglsl-tablegen: cannot write " << temporary << "\n";
                return 1;
            }
        }
        if (std::rename(temporary.c_str(), output.c_str()) != 0)
        {
            std::cerr << "kglsl-tablegen: cannot rename " << temporary << " to " << output << "\n";
            return 1;
        }

        std::cout << "kglsl-tablegen: " << automaton.states.size() << " states, " << tables.shiftCount << " shifts, "
                  << tables.reduceCount << " reductions, " << tables.acceptCount << " accept, " << tables.gotoCount
                  << " gotos\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "kglsl-tablegen: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
}
