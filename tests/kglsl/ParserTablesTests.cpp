// The generated tables are pinned by their counts, by rows that show the
// numbering rule, the LALR(1) lookaheads and the resolved dangling else, and
// as a whole by a digest of every entry.
#include <kglsl/GLSLParser.h>
#include <kglsl/GLSLParserTables.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

using kglsl::GLSLParserTables;
using Entry = kglsl::ParserTableEntry;

constexpr int kStates = 415;

Entry shift(int state)
{
    return {Entry::Shift, state};
}
Entry reduce(int production)
{
    return {Entry::Reduce, production};
}
const Entry error{Entry::Error, 0};

// The lookaheads that are counted with the built-in types folded: -1, 0..78
// and 142..230.
std::vector<int> foldedLookaheads()
{
    std::vector<int> result{-1};
    for (int id = 0; id <= 78; ++id)
        result.push_back(id);
    for (int id = 142; id <= 230; ++id)
        result.push_back(id);
    return result;
}

int symbolId(const std::string& name)
{
    for (int id = 0; id <= 226; ++id)
        if (name == GLSLParserTables::symbolName(id))
            return id;
    ADD_FAILURE() << "no symbol named " << name;
    return -100;
}

// A state's entries other than Error, by lookahead (folded), -1 included.
std::map<int, Entry> row(int state)
{
    std::map<int, Entry> result;
    for (int lookahead : foldedLookaheads())
    {
        const Entry entry = GLSLParserTables::action(state, lookahead);
        if (entry.kind != Entry::Error)
            result[lookahead] = entry;
    }
    return result;
}

std::set<int> lookaheadsOf(int state, Entry wanted)
{
    std::set<int> result;
    for (const auto& [lookahead, entry] : row(state))
        if (entry == wanted)
            result.insert(lookahead);
    return result;
}

std::set<int> shiftedBy(int state)
{
    std::set<int> result;
    for (const auto& [lookahead, entry] : row(state))
        if (entry.kind == Entry::Shift)
            result.insert(lookahead);
    return result;
}

std::set<int> ids(std::initializer_list<const char*> names)
{
    std::set<int> result;
    for (const char* name : names)
        result.insert(symbolId(name));
    return result;
}

// The terminals that can begin an external declaration: state 0's row.
const std::set<int>& declarationStarters()
{
    static const std::set<int> starters =
        ids({"attribute",         "const",     "in",     "out",       "uniform",       "varying",     "centroid",
             "invariant",         "layout",    "flat",   "smooth",    "noperspective", "lowp",        "highp",
             "mediump",           "precision", "struct", "interface", "void",          "NATIVE-TYPE", "TYPE-NAME",
             "LEADING-ANNOTATION"});
    return starters;
}

TEST(ParserTables, CountsWithBuiltinTypesFolded)
{
    int shifts = 0, reductions = 0, accepts = 0, errors = 0;
    for (int state = 0; state < kStates; ++state)
        for (int lookahead : foldedLookaheads())
        {
            switch (GLSLParserTables::action(state, lookahead).kind)
            {
                case Entry::Shift: ++shifts; break;
                case Entry::Reduce: ++reductions; break;
                case Entry::Accept: ++accepts; break;
                default: ++errors; break;
            }
        }
    EXPECT_EQ(shifts, 2709);
    EXPECT_EQ(reductions, 4855);
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(errors, 62570);
}

TEST(ParserTables, CountsOverEveryId)
{
    int shifts = 0, reductions = 0, accepts = 0, errors = 0;
    for (int state = 0; state < kStates; ++state)
        for (int lookahead = -1; lookahead <= 230; ++lookahead)
        {
            switch (GLSLParserTables::action(state, lookahead).kind)
            {
                case Entry::Shift: ++shifts; break;
                case Entry::Reduce: ++reductions; break;
                case Entry::Accept: ++accepts; break;
                default: ++errors; break;
            }
        }
    EXPECT_EQ(shifts, 9324);
    EXPECT_EQ(reductions, 10777);
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(errors, 76178);
}

TEST(ParserTables, KindsOfStates)
{
    int onlyReduce = 0, onlyShift = 0, both = 0;
    std::vector<int> accepting;
    std::set<int> shiftNative, reduceOnNative;
    for (int state = 0; state < kStates; ++state)
    {
        std::set<int> productions;
        bool shifts = false, accepts = false;
        for (const auto& [lookahead, entry] : row(state))
        {
            if (entry.kind == Entry::Shift)
                shifts = true;
            if (entry.kind == Entry::Reduce)
                productions.insert(entry.value);
            if (entry.kind == Entry::Accept)
                accepts = true;
            if (lookahead == 148 && entry.kind == Entry::Shift)
                shiftNative.insert(state);
            if (lookahead == 148 && entry.kind == Entry::Reduce)
                reduceOnNative.insert(state);
        }
        EXPECT_LE(productions.size(), 1u) << "state " << state << " reduces more than one production";
        if (accepts)
            accepting.push_back(state);
        else if (shifts && productions.empty())
            ++onlyShift;
        else if (!shifts && !productions.empty())
            ++onlyReduce;
        else if (shifts)
            ++both;
        else
            ADD_FAILURE() << "state " << state << " has no action";
    }
    EXPECT_EQ(onlyReduce, 178);
    EXPECT_EQ(onlyShift, 175);
    EXPECT_EQ(both, 61);
    EXPECT_EQ(accepting, std::vector<int>{30});
    EXPECT_EQ(row(30).size(), 1u);
    EXPECT_EQ(shiftNative.size(), 105u);
    EXPECT_EQ(reduceOnNative.size(), 94u);
}

TEST(ParserTables, EndOfInputHasAnEntryInTwentyOneStates)
{
    std::set<int> reduced;
    int states = 0;
    for (int state = 0; state < kStates; ++state)
    {
        const Entry entry = GLSLParserTables::action(state, -1);
        if (entry.kind == Entry::Error)
            continue;
        ++states;
        if (entry.kind == Entry::Reduce)
            reduced.insert(entry.value);
        else
            EXPECT_EQ(state, 30);
    }
    EXPECT_EQ(states, 21);
    std::set<int> expected{1, 2, 3, 4, 5, 6, 7, 23, 24};
    for (int p = 129; p <= 139; ++p)
        expected.insert(p);
    EXPECT_EQ(reduced, expected);
}

TEST(ParserTables, GotoTableHasTheSuccessorsOfTheSameAutomaton)
{
    int entries = 0;
    for (int state = 0; state < kStates; ++state)
        for (int symbol = -2; symbol <= 230; ++symbol)
        {
            const int target = GLSLParserTables::gotoState(state, symbol);
            if (target < 0)
                continue;
            ++entries;
            EXPECT_TRUE(symbol >= 154 && symbol <= 225) << symbol;
            EXPECT_LT(target, kStates);
        }
    EXPECT_EQ(entries, 2284);
    EXPECT_EQ(GLSLParserTables::gotoState(0, 154), 30);
    EXPECT_EQ(GLSLParserTables::gotoState(0, 142), -1);
    EXPECT_EQ(GLSLParserTables::gotoState(-1, 154), -1);
    EXPECT_EQ(GLSLParserTables::gotoState(415, 154), -1);
}

TEST(ParserTables, StartStateNumbersItsSuccessorsInNameOrder)
{
    const std::vector<std::string> successors{"LEADING-ANNOTATION",
                                              "NATIVE-TYPE",
                                              "TYPE-NAME",
                                              "attribute",
                                              "centroid",
                                              "const",
                                              "[declaration]",
                                              "[enhanced-declaration]",
                                              "[external-declaration]",
                                              "flat",
                                              "[fully-specified-type]",
                                              "[function-definition]",
                                              "[function-header]",
                                              "[function-header-with-parameters]",
                                              "[function-prototype]",
                                              "highp",
                                              "in",
                                              "[init-declarator-list]",
                                              "interface",
                                              "[interpolation-qualifier]",
                                              "invariant",
                                              "layout",
                                              "[layout-qualifier]",
                                              "lowp",
                                              "mediump",
                                              "noperspective",
                                              "out",
                                              "precision",
                                              "[precision-qualifier]",
                                              "[program]",
                                              "[single-declaration]",
                                              "smooth",
                                              "[storage-qualifier]",
                                              "struct",
                                              "[struct-specifier]",
                                              "[translation-unit]",
                                              "[type-qualifier]",
                                              "[type-specifier]",
                                              "[type-specifier-no-prec]",
                                              "[type-specifier-nonarray]",
                                              "uniform",
                                              "varying",
                                              "void"};
    ASSERT_EQ(successors.size(), 43u);
    for (size_t i = 0; i < successors.size(); ++i)
    {
        const int symbol = symbolId(successors[i]);
        const int expected = static_cast<int>(i) + 1;
        if (successors[i].front() == '[')
            EXPECT_EQ(GLSLParserTables::gotoState(0, symbol), expected) << successors[i];
        else
            EXPECT_EQ(GLSLParserTables::action(0, symbol), shift(expected)) << successors[i];
    }
    EXPECT_EQ(shiftedBy(0), declarationStarters());
    EXPECT_EQ(row(0).size(), 22u);
}

TEST(ParserTables, AnnotatedDeclarations)
{
    auto starters = declarationStarters();
    starters.erase(symbolId("LEADING-ANNOTATION"));
    EXPECT_EQ(shiftedBy(1), starters);
    for (int lookahead : starters)
        EXPECT_EQ(GLSLParserTables::action(1, lookahead), GLSLParserTables::action(0, lookahead));
    EXPECT_EQ(GLSLParserTables::gotoState(1, symbolId("[declaration]")), 44);
    EXPECT_EQ(GLSLParserTables::gotoState(1, symbolId("[function-prototype]")), 45);

    // An annotation never precedes a function definition.
    EXPECT_EQ(row(45), (std::map<int, Entry>{{33, shift(63)}}));
    EXPECT_EQ(row(15), (std::map<int, Entry>{{33, shift(63)}, {26, shift(65)}}));

    std::map<int, Entry> state7{{150, shift(49)}, {-1, reduce(5)}};
    for (int lookahead : declarationStarters())
        state7[lookahead] = reduce(5);
    EXPECT_EQ(row(7), state7);

    const std::set<int> after = lookaheadsOf(44, reduce(129));
    EXPECT_EQ(after.size(), 52u);
    EXPECT_TRUE(after.count(-1) && after.count(symbolId("else")) && after.count(symbolId("}")));
    EXPECT_EQ(GLSLParserTables::action(44, 150), shift(83));
    EXPECT_EQ(row(44).size(), 53u);
    EXPECT_EQ(lookaheadsOf(49, reduce(130)), after);
    EXPECT_EQ(lookaheadsOf(83, reduce(131)), after);
    EXPECT_EQ(row(49).size(), 52u);
    EXPECT_EQ(row(83).size(), 52u);
}

TEST(ParserTables, AcceptAndProgram)
{
    EXPECT_EQ(row(30), (std::map<int, Entry>{{-1, {Entry::Accept, 0}}}));
    std::map<int, Entry> state36{{-1, reduce(1)}};
    for (int lookahead : declarationStarters())
        state36[lookahead] = GLSLParserTables::action(0, lookahead);
    EXPECT_EQ(row(36), state36);
}

TEST(ParserTables, ReduceOnlyStatesReduceOnTheirLookaheadsOnly)
{
    const std::set<int> afterStorage =
        ids({";", "IDENTIFIER", "NATIVE-TYPE", "TYPE-NAME", "highp", "interface", "lowp", "mediump", "struct", "void"});
    EXPECT_EQ(lookaheadsOf(4, reduce(192)), afterStorage);
    EXPECT_EQ(row(4).size(), afterStorage.size());
    EXPECT_EQ(GLSLParserTables::action(4, 93), reduce(192));

    const std::set<int> afterType = ids({"(", ")", ",", ";", "IDENTIFIER", "["});
    EXPECT_EQ(lookaheadsOf(2, reduce(209)), afterType);
    EXPECT_EQ(row(2).size(), afterType.size());
    EXPECT_EQ(lookaheadsOf(3, reduce(211)), afterType);
    EXPECT_EQ(row(3).size(), afterType.size());
}

TEST(ParserTables, StructsWithBaseTypesAndInterfaces)
{
    const int identifier = 142, typeName = 143, colon = 32, open = 26;
    EXPECT_EQ(row(34), (std::map<int, Entry>{{identifier, shift(76)}, {open, shift(77)}}));
    EXPECT_EQ(row(76), (std::map<int, Entry>{{colon, shift(164)}, {open, shift(165)}}));
    EXPECT_EQ(row(164), (std::map<int, Entry>{{typeName, shift(261)}}));
    EXPECT_EQ(row(261), (std::map<int, Entry>{{open, shift(339)}}));

    EXPECT_EQ(row(19), (std::map<int, Entry>{{identifier, shift(68)}}));
    EXPECT_EQ(row(68), (std::map<int, Entry>{{colon, shift(158)}, {open, shift(159)}}));
    EXPECT_EQ(row(158), (std::map<int, Entry>{{typeName, shift(255)}}));

    auto memberStarters = declarationStarters();
    memberStarters.erase(symbolId("LEADING-ANNOTATION"));
    memberStarters.erase(symbolId("precision"));
    EXPECT_EQ(shiftedBy(159), memberStarters);
    EXPECT_EQ(row(159).size(), 20u);
}

TEST(ParserTables, MemberFunctionsAndTaggedMembers)
{
    EXPECT_EQ(GLSLParserTables::action(171, 142), shift(270));
    EXPECT_EQ(row(270),
              (std::map<int, Entry>{
                  {22, shift(348)}, {32, shift(349)}, {24, shift(350)}, {31, reduce(220)}, {33, reduce(220)}}));
    auto state346 = row(270);
    state346.erase(22);
    EXPECT_EQ(row(346).size(), state346.size());
    for (const auto& [lookahead, entry] : state346)
        if (entry.kind == Entry::Reduce)
            EXPECT_EQ(GLSLParserTables::action(346, lookahead), entry);
        else
            EXPECT_EQ(GLSLParserTables::action(346, lookahead).kind, Entry::Shift);

    EXPECT_EQ(lookaheadsOf(348, reduce(225)), ids({")", "NATIVE-TYPE", "TYPE-NAME", "const", "highp", "in", "inout",
                                                   "interface", "lowp", "mediump", "out", "struct", "void"}));
    EXPECT_EQ(row(348).size(), 13u);
    EXPECT_EQ(row(349), (std::map<int, Entry>{{142, shift(373)}}));
    EXPECT_EQ(row(373), (std::map<int, Entry>{{31, reduce(233)}, {33, reduce(233)}}));

    const auto state168 = row(168);
    EXPECT_EQ(state168.size(), 13u);
    EXPECT_EQ(state168.at(23), shift(265));
    EXPECT_EQ(state168.at(47), shift(52));
    EXPECT_EQ(state168.at(48), shift(53));
    EXPECT_EQ(state168.at(49), shift(54));
    EXPECT_EQ(state168.at(50), shift(55));
    EXPECT_EQ(row(265), (std::map<int, Entry>{{33, shift(341)}, {26, shift(65)}}));
    EXPECT_EQ(row(169), (std::map<int, Entry>{{23, shift(267)}, {31, shift(268)}}));
}

TEST(ParserTables, VoidInACall)
{
    const auto state128 = row(128);
    EXPECT_EQ(state128.size(), 23u);
    EXPECT_EQ(state128.at(23), shift(208));
    EXPECT_EQ(state128.at(78), shift(210));
    EXPECT_EQ(row(210), (std::map<int, Entry>{{23, shift(292)}, {22, reduce(208)}, {24, reduce(208)}}));
    EXPECT_EQ(lookaheadsOf(292, reduce(67)).size(), 40u);
    EXPECT_EQ(row(292).size(), 40u);
}

TEST(ParserTables, DanglingElseShifts)
{
    const int elseId = symbolId("else");
    EXPECT_EQ(GLSLParserTables::action(384, elseId), shift(402));
    const std::set<int> reduced = lookaheadsOf(384, reduce(29));
    EXPECT_EQ(reduced.size(), 50u);
    EXPECT_EQ(row(384).size(), 51u);

    // The lookaheads of the completed if statement are the statement starters
    // plus end of block and else; the else branch begins with the starters.
    std::set<int> starters = reduced;
    starters.erase(symbolId("}"));
    EXPECT_EQ(shiftedBy(402), starters);
    EXPECT_EQ(starters.size(), 49u);
}

TEST(ParserTables, EmptyBodiesMergeTheirLookaheads)
{
    const std::set<int> lookaheads = lookaheadsOf(155, reduce(23));
    EXPECT_EQ(lookaheads.size(), 52u);
    EXPECT_TRUE(lookaheads.count(-1));
    EXPECT_EQ(lookaheads, lookaheadsOf(44, reduce(129)));
}

TEST(ParserTables, EdgeCases)
{
    struct Case
    {
        int state;
        int lookahead;
        Entry expected;
    };
    const Case cases[] = {
        {0, -1, error},
        {30, -1, {Entry::Accept, 0}},
        {30, 142, error},
        {0, 93, shift(2)},
        {0, 148, shift(2)},
        {384, 64, shift(402)},
        {384, 33, reduce(29)},
        {210, 23, shift(292)},
        {210, 22, reduce(208)},
        {210, 24, reduce(208)},
        {210, 33, error},
        {4, 142, reduce(192)},
        {4, 22, error},
        {7, -1, reduce(5)},
        {7, 150, shift(49)},
        {-1, 142, error},
        {415, 142, error},
        {1 << 30, -1, error},
        {-2147483647 - 1, 148, error},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLSLParserTables::action(c.state, c.lookahead), c.expected)
            << "state " << c.state << ", lookahead " << c.lookahead;
}

TEST(ParserTables, BuiltinTypesBehaveAsNativeTypeAndDeadColumnsAreErrors)
{
    for (int state = -1; state <= kStates; ++state)
    {
        const Entry native = GLSLParserTables::action(state, 148);
        for (int id = 79; id <= 141; ++id)
            ASSERT_EQ(GLSLParserTables::action(state, id), native) << "state " << state << ", id " << id;
        for (int dead : {-2147483647 - 1, -2, 0, 151, 152, 154, 200, 225, 226, 231, 100000})
            ASSERT_EQ(GLSLParserTables::action(state, dead), error) << "state " << state << ", id " << dead;
    }
}

TEST(ParserTables, SymbolNames)
{
    struct Case
    {
        int id;
        const char* name;
    };
    const Case cases[] = {
        {0, "[$START$]"},
        {1, "<<"},
        {45, "?"},
        {46, "attribute"},
        {78, "void"},
        {79, ""},
        {93, ""},
        {141, ""},
        {142, "IDENTIFIER"},
        {148, "NATIVE-TYPE"},
        {151, "RESERVED-KEYWORD"},
        {152, ""},
        {153, "interface"},
        {154, "[program]"},
        {225, "[struct-function-header-with-parameters]"},
        {226, "$END$"},
        {227, ""},
        {-1, ""},
        {-100, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GLSLParserTables::symbolName(c.id), c.name) << c.id;
}

TEST(ParserTables, Productions)
{
    int lhs = -5;
    std::vector<int> body;
    ASSERT_TRUE(GLSLParserTables::production(0, lhs, body));
    EXPECT_EQ(lhs, 0);
    EXPECT_EQ(body, std::vector<int>{154});
    ASSERT_TRUE(GLSLParserTables::production(3, lhs, body));
    EXPECT_EQ(lhs, 155);
    EXPECT_EQ(body, (std::vector<int>{155, 156}));
    ASSERT_TRUE(GLSLParserTables::production(224, lhs, body));
    EXPECT_EQ(lhs, 220);
    EXPECT_EQ(body, (std::vector<int>{75, 142, 32, 143, 26, 207, 27}));
    EXPECT_FALSE(GLSLParserTables::production(236, lhs, body));
    EXPECT_FALSE(GLSLParserTables::production(-1, lhs, body));

    // Left-hand sides are 0 and 154..225; bodies hold 1..10 symbols, the
    // terminals among them 1..78, 142..150 and 153.
    for (int p = 0; p < GLSLParserTables::productionCount; ++p)
    {
        ASSERT_TRUE(GLSLParserTables::production(p, lhs, body));
        EXPECT_TRUE(lhs == 0 || (lhs >= 154 && lhs <= 225)) << p;
        EXPECT_GE(body.size(), 1u);
        EXPECT_LE(body.size(), 10u);
        for (int symbol : body)
            EXPECT_TRUE((symbol >= 1 && symbol <= 78) || (symbol >= 142 && symbol <= 150) || symbol >= 153) << p;
    }
}

TEST(ParserTables, SymbolMatchesOnlyBuiltinTypesForNativeType)
{
    EXPECT_TRUE(GLSLParserTables::symbolMatches(148, 141));
    EXPECT_TRUE(GLSLParserTables::symbolMatches(148, 79));
    EXPECT_FALSE(GLSLParserTables::symbolMatches(148, 142));
    EXPECT_FALSE(GLSLParserTables::symbolMatches(148, 78));
    EXPECT_FALSE(GLSLParserTables::symbolMatches(142, 93));
}

// FNV-1a over 32-bit values, byte by byte.
class Digest
{
public:
    void add(int32_t value)
    {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
        {
            hash ^= (bits >> shift) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    uint64_t value() const { return hash; }

private:
    uint64_t hash = 14695981039346656037ull;
};

// Every action and goto of the parser, asked the way the driver asks: a table
// that parses most sources but has one shift target or one reduction wrong
// gives another digest. When the grammar changes on purpose, check the
// telling rows above and pin the new digest.
TEST(ParserTables, DigestOfEveryActionAndGoto)
{
    std::istringstream empty;
    kglsl::TokenMap typeNames;
    const kglsl::GLSLParser parser(empty, &typeNames);

    Digest actions, gotos, productions;
    for (int32_t state = -1; state <= kStates; ++state)
    {
        for (int32_t symbol = -1; symbol <= 227; ++symbol)
        {
            const std::unique_ptr<kglsl::ParserAction> action = parser.getAction(state, symbol);
            ASSERT_NE(action, nullptr);
            actions.add(action->kind);
            if (const auto* shift = dynamic_cast<const kglsl::ParserActionTransition*>(action.get()))
                actions.add(shift->targetState);
            if (const auto* reduce = dynamic_cast<const kglsl::ParserActionReduce*>(action.get()))
                actions.add(reduce->productionId);
            gotos.add(parser.getGoto(state, symbol));
        }
    }
    for (int32_t id = -1; id <= GLSLParserTables::productionCount; ++id)
    {
        const std::unique_ptr<kglsl::Production> production = parser.getProduction(id);
        productions.add(production ? production->lhs : -2);
        if (production)
        {
            productions.add(static_cast<int32_t>(production->body.size()));
            for (int32_t symbol : production->body)
                productions.add(symbol);
        }
    }
    EXPECT_EQ(actions.value(), 0x4d4c01ac08cce7afull) << std::hex << actions.value();
    EXPECT_EQ(gotos.value(), 0x242943f0b98223fdull) << std::hex << gotos.value();
    EXPECT_EQ(productions.value(), 0xc51c1c3c20e9f43aull) << std::hex << productions.value();
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
