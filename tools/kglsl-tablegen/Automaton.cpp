#include "Automaton.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>

// The grammar reader rejects empty bodies, and this file relies on it: every
// completed item is then a kernel item, and FIRST of a non-empty sequence is
// FIRST of its first symbol.

namespace tablegen
{

namespace
{

constexpr int kPropagate = kMaxSymbolId; // the dummy lookahead "#" of the propagation method

Items makeItems(const Grammar& grammar)
{
    Items items;
    for (const auto& production : grammar.productions)
    {
        items.base.push_back(static_cast<int>(items.production.size()));
        for (size_t dot = 0; dot <= production.body.size(); ++dot)
        {
            items.production.push_back(production.id);
            items.dot.push_back(static_cast<int>(dot));
        }
    }
    return items;
}

// The symbol after the dot, or -1 for a completed item.
int symbolAfterDot(const Grammar& grammar, const Items& items, int item)
{
    const auto& body = grammar.productions[static_cast<size_t>(items.production[static_cast<size_t>(item)])].body;
    const auto dot = static_cast<size_t>(items.dot[static_cast<size_t>(item)]);
    return dot < body.size() ? body[dot] : -1;
}

std::vector<std::vector<int>> productionsByLhs(const Grammar& grammar)
{
    std::vector<std::vector<int>> result(static_cast<size_t>(grammar.symbolCount()));
    for (const auto& production : grammar.productions)
        result[static_cast<size_t>(production.lhs)].push_back(production.id);
    return result;
}

std::vector<int> closureOf(const Grammar& grammar, const Items& items, const std::vector<std::vector<int>>& byLhs,
                           const std::vector<int>& kernel)
{
    std::vector<int> closure = kernel;
    std::vector<bool> expanded(static_cast<size_t>(grammar.symbolCount()), false);
    for (size_t i = 0; i < closure.size(); ++i)
    {
        const int symbol = symbolAfterDot(grammar, items, closure[i]);
        if (symbol < 0 || !grammar.isNonterminal[static_cast<size_t>(symbol)] || expanded[static_cast<size_t>(symbol)])
            continue;
        expanded[static_cast<size_t>(symbol)] = true;
        for (int production : byLhs[static_cast<size_t>(symbol)])
            closure.push_back(items.base[static_cast<size_t>(production)]);
    }
    return closure;
}

std::vector<SymbolSet> firstSets(const Grammar& grammar)
{
    std::vector<SymbolSet> first(static_cast<size_t>(grammar.symbolCount()));
    for (int symbol = 0; symbol < grammar.symbolCount(); ++symbol)
        if (!grammar.isNonterminal[static_cast<size_t>(symbol)])
            first[static_cast<size_t>(symbol)].set(static_cast<size_t>(bitOf(symbol)));

    for (bool changed = true; changed;)
    {
        changed = false;
        for (const auto& production : grammar.productions)
        {
            auto& target = first[static_cast<size_t>(production.lhs)];
            const SymbolSet before = target;
            target |= first[static_cast<size_t>(production.body.front())];
            changed = changed || target != before;
        }
    }
    return first;
}

void numberStates(const Grammar& grammar, Automaton& automaton)
{
    const Items& items = automaton.items;
    const auto byLhs = productionsByLhs(grammar);
    std::map<std::vector<int>, int> numberOfKernel;

    automaton.states.push_back(State{{items.base[0]}, {}, {}, {}});
    numberOfKernel[automaton.states[0].kernel] = 0;

    // Breadth first: states are expanded in the order of their numbers.
    for (size_t current = 0; current < automaton.states.size(); ++current)
    {
        std::vector<int> closure = closureOf(grammar, items, byLhs, automaton.states[current].kernel);

        std::vector<int> symbols;
        for (int item : closure)
        {
            const int symbol = symbolAfterDot(grammar, items, item);
            if (symbol >= 0 && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
                symbols.push_back(symbol);
        }
        std::sort(symbols.begin(), symbols.end(), [&](int a, int b) {
            const std::string keyA = grammar.sortKey(a);
            const std::string keyB = grammar.sortKey(b);
            return keyA != keyB ? keyA < keyB : a < b;
        });

        std::vector<std::pair<int, int>> successors;
        for (int symbol : symbols)
        {
            std::vector<int> kernel;
            for (int item : closure)
                if (symbolAfterDot(grammar, items, item) == symbol)
                    kernel.push_back(item + 1);
            std::sort(kernel.begin(), kernel.end());

            const auto [found, inserted] = numberOfKernel.emplace(kernel, static_cast<int>(automaton.states.size()));
            if (inserted)
                automaton.states.push_back(State{kernel, {}, {}, {}});
            successors.emplace_back(symbol, found->second);
        }

        State& state = automaton.states[current];
        state.closure = std::move(closure);
        state.successors = std::move(successors);
    }
}

int successorOn(const State& state, int symbol)
{
    for (const auto& [onSymbol, target] : state.successors)
        if (onSymbol == symbol)
            return target;
    throw std::logic_error("missing successor");
}

int kernelIndexOf(const State& state, int item)
{
    const auto found = std::lower_bound(state.kernel.begin(), state.kernel.end(), item);
    if (found == state.kernel.end() || *found != item)
        throw std::logic_error("missing kernel item");
    return static_cast<int>(found - state.kernel.begin());
}

// Canonical LR(1) closure of one kernel item with the lookahead "#".
std::map<int, SymbolSet> lr1ClosureOf(const Grammar& grammar, const Items& items,
                                      const std::vector<std::vector<int>>& byLhs, const std::vector<SymbolSet>& first,
                                      int kernelItem)
{
    std::map<int, SymbolSet> closure;
    closure[kernelItem].set(static_cast<size_t>(bitOf(kPropagate)));
    std::deque<int> work{kernelItem};

    while (!work.empty())
    {
        const int item = work.front();
        work.pop_front();
        const int symbol = symbolAfterDot(grammar, items, item);
        if (symbol < 0 || !grammar.isNonterminal[static_cast<size_t>(symbol)])
            continue;

        const auto& body = grammar.productions[static_cast<size_t>(items.production[static_cast<size_t>(item)])].body;
        const auto next = static_cast<size_t>(items.dot[static_cast<size_t>(item)]) + 1;
        const SymbolSet lookaheads = next < body.size() ? first[static_cast<size_t>(body[next])] : closure[item];

        for (int production : byLhs[static_cast<size_t>(symbol)])
        {
            const int added = items.base[static_cast<size_t>(production)];
            SymbolSet& target = closure[added];
            const SymbolSet before = target;
            target |= lookaheads;
            if (target != before)
                work.push_back(added);
        }
    }
    return closure;
}

void computeLookaheads(const Grammar& grammar, Automaton& automaton)
{
    const Items& items = automaton.items;
    const auto byLhs = productionsByLhs(grammar);
    const auto first = firstSets(grammar);

    struct Link
    {
        int fromState, fromKernel, toState, toKernel;
    };
    std::vector<Link> links;

    for (auto& state : automaton.states)
        state.lookaheads.assign(state.kernel.size(), SymbolSet{});
    automaton.states[0].lookaheads[0].set(static_cast<size_t>(bitOf(kEndOfInput)));

    SymbolSet propagateBit;
    propagateBit.set(static_cast<size_t>(bitOf(kPropagate)));

    for (size_t s = 0; s < automaton.states.size(); ++s)
    {
        const State& state = automaton.states[s];
        for (size_t k = 0; k < state.kernel.size(); ++k)
        {
            for (const auto& [item, lookaheads] : lr1ClosureOf(grammar, items, byLhs, first, state.kernel[k]))
            {
                const int symbol = symbolAfterDot(grammar, items, item);
                if (symbol < 0)
                    continue;
                const int target = successorOn(state, symbol);
                State& targetState = automaton.states[static_cast<size_t>(target)];
                const int targetKernel = kernelIndexOf(targetState, item + 1);
                targetState.lookaheads[static_cast<size_t>(targetKernel)] |= lookaheads & ~propagateBit;
                if ((lookaheads & propagateBit).any())
                    links.push_back({static_cast<int>(s), static_cast<int>(k), target, targetKernel});
            }
        }
    }

    for (bool changed = true; changed;)
    {
        changed = false;
        for (const Link& link : links)
        {
            const SymbolSet from =
                automaton.states[static_cast<size_t>(link.fromState)].lookaheads[static_cast<size_t>(link.fromKernel)];
            SymbolSet& to =
                automaton.states[static_cast<size_t>(link.toState)].lookaheads[static_cast<size_t>(link.toKernel)];
            const SymbolSet before = to;
            to |= from;
            changed = changed || to != before;
        }
    }
}

} // namespace

Automaton buildAutomaton(const Grammar& grammar)
{
    Automaton automaton;
    automaton.items = makeItems(grammar);
    numberStates(grammar, automaton);
    computeLookaheads(grammar, automaton);
    return automaton;
}

} // namespace tablegen
