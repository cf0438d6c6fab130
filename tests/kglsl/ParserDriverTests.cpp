// The generic LR driver on a small grammar with hand-made tables, and the
// node-stack operations.
//
// Grammar (symbol ids as in the dialect where they exist):
//   0  [$START$] ::= [E]
//   1  [E] ::= [E] + [T]
//   2  [E] ::= [T]
//   3  [T] ::= IDENTIFIER
// Terminals: IDENTIFIER 142, "+" 38; nonterminals: [E] 154, [T] 155.
// SLR tables:
//   state 0: IDENTIFIER s3; goto E 1, T 2
//   state 1: "+" s4; end accept
//   state 2: "+" r2; end r2
//   state 3: "+" r3; end r3
//   state 4: IDENTIFIER s3; goto T 5
//   state 5: "+" r1; end r1
#include <kglsl/GLSLLexer.h>
#include <kglsl/GLSLNodes.h>
#include <kglsl/Parser.h>
#include <kglsl/TerminalsMap.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kglsl;

namespace
{

constexpr int32_t ID = 142, PLUS = 38, E = 154, T = 155;

// A node of the toy grammar: a label for the tree it stands for.
class ToyNode : public ParseTreeNode
{
public:
    ToyNode(int32_t symbol, std::string label) : ParseTreeNode(symbol), label(std::move(label)) {}
    ~ToyNode() override = default;
    int32_t getType() const override { return 1000; }
    std::string label;
};

struct ActionSpec
{
    int32_t kind;
    int32_t value;
};

class ToyParser : public Parser
{
public:
    // Tokens come from the list when there is no lexer.
    explicit ToyParser(std::vector<std::unique_ptr<Token>> tokens) : Parser(nullptr, false)
    {
        for (auto& token : tokens)
            pending.push_back(std::move(token));
        setUpTables();
    }
    ToyParser(Lexer* lexer, bool owns) : Parser(lexer, owns) { setUpTables(); }

    void setUpTables()
    {
        actions[{0, ID}] = {0, 3};
        actions[{1, PLUS}] = {0, 4};
        actions[{1, -1}] = {3, 0};
        actions[{2, PLUS}] = {1, 2};
        actions[{2, -1}] = {1, 2};
        actions[{3, PLUS}] = {1, 3};
        actions[{3, -1}] = {1, 3};
        actions[{4, ID}] = {0, 3};
        actions[{5, PLUS}] = {1, 1};
        actions[{5, -1}] = {1, 1};
        gotos[{0, E}] = 1;
        gotos[{0, T}] = 2;
        gotos[{4, T}] = 5;
        productions[0] = {0, {E}};
        productions[1] = {E, {E, PLUS, T}};
        productions[2] = {E, {T}};
        productions[3] = {T, {ID}};
    }

    std::unique_ptr<ParserAction> getAction(int32_t state, int32_t lookahead) const override
    {
        ++actionCalls;
        auto it = actions.find({state, lookahead});
        if (it == actions.end())
            return std::make_unique<ParserActionError>();
        switch (it->second.kind)
        {
            case 0: return std::make_unique<ParserActionTransition>(it->second.value);
            case 1: return std::make_unique<ParserActionReduce>(it->second.value);
            case 3: return std::make_unique<ParserActionAccept>();
            case -1: return nullptr; // a broken table that answers nothing
            default: return std::make_unique<ParserActionError>();
        }
    }

    void expandParseTree(int32_t productionId, const ParserSymbolList& popped) override
    {
        expanded.push_back(productionId);
        std::string shape;
        for (const auto& entry : popped)
            shape += std::to_string(entry->id) + (entry->token ? "t " : "n ");
        poppedShapes.push_back(shape);
        if (expandHook)
        {
            expandHook(productionId, popped);
            return;
        }
        switch (productionId)
        {
            case 1: {
                auto right = popNode<ToyNode>();
                auto left = popNode<ToyNode>();
                if (!right || !left)
                    return;
                pushNode(std::make_unique<ToyNode>(E, "(" + left->label + "+" + right->label + ")"));
                break;
            }
            case 3: {
                const auto* text = dynamic_cast<const TextToken*>(popped.at(0)->token.get());
                pushNode(std::make_unique<ToyNode>(T, text ? text->value : "?"));
                break;
            }
            default: break; // 2 passes its operand through
        }
    }

    std::unique_ptr<Production> getProduction(int32_t productionId) const override
    {
        auto it = productions.find(productionId);
        if (it == productions.end())
            return nullptr;
        return std::make_unique<Production>(it->second.lhs, it->second.body.data(),
                                            static_cast<int32_t>(it->second.body.size()));
    }

    int32_t getGoto(int32_t state, int32_t nonterminal) const override
    {
        auto it = gotos.find({state, nonterminal});
        return it == gotos.end() ? -1 : it->second;
    }

    std::string getSymbolName(int32_t symbol) const override
    {
        switch (symbol)
        {
            case 0: return "[$START$]";
            case ID: return "IDENTIFIER";
            case PLUS: return "+";
            case 148: return "NATIVE-TYPE";
            case E: return "[E]";
            case T: return "[T]";
            default: return "";
        }
    }

    bool symbolMatches(int32_t productionSymbol, int32_t stackSymbol) const override
    {
        if (matchNativeTypes)
            return productionSymbol == 148 && stackSymbol >= 79 && stackSymbol <= 141;
        return Parser::symbolMatches(productionSymbol, stackSymbol);
    }

    std::unique_ptr<Token> nextToken() override
    {
        ++tokensFetched;
        if (getLexer())
            return Parser::nextToken();
        if (pending.empty())
            return nullptr;
        auto token = std::move(pending.front());
        pending.pop_front();
        return token;
    }

    void writeToLog(const std::string& text) { logStream() << text; }

    struct ProductionSpec
    {
        int32_t lhs;
        std::vector<int32_t> body;
    };
    std::map<std::pair<int32_t, int32_t>, ActionSpec> actions;
    std::map<std::pair<int32_t, int32_t>, int32_t> gotos;
    std::map<int32_t, ProductionSpec> productions;
    std::deque<std::unique_ptr<Token>> pending;
    std::vector<int32_t> expanded;
    std::vector<std::string> poppedShapes;
    std::function<void(int32_t, const ParserSymbolList&)> expandHook;
    bool matchNativeTypes = false;
    mutable int actionCalls = 0;
    int tokensFetched = 0;
};

std::unique_ptr<Token> ident(const std::string& text, int32_t line, int32_t column)
{
    auto token = std::make_unique<StringGenericToken>(ID, text);
    token->line = line;
    token->column = column;
    return token;
}

std::unique_ptr<Token> plus(int32_t line, int32_t column)
{
    return std::make_unique<Token>(PLUS, line, column);
}

std::vector<std::unique_ptr<Token>> abc()
{
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(ident("a", 1, 1));
    list.push_back(plus(1, 3));
    list.push_back(ident("b", 1, 5));
    list.push_back(plus(1, 7));
    list.push_back(ident("c", 1, 9));
    return list;
}

std::string labelOf(const ParseTreeNode* node)
{
    auto* toy = dynamic_cast<const ToyNode*>(node);
    return toy ? toy->label : "<none>";
}

} // namespace

TEST(ParserDriver, CleanParseLogsExactlyAccepted)
{
    ToyParser parser(abc());
    auto root = parser.parse();
    EXPECT_EQ(parser.getLog(), "  accepted.\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(labelOf(root.get()), "((a+b)+c)");
    EXPECT_EQ(root->symbol, E);
    EXPECT_TRUE(root->children.empty());
    EXPECT_EQ(parser.expanded, (std::vector<int32_t>{3, 2, 3, 1, 3, 1}));
    // Popped entries come last body symbol first; tokens for terminals only.
    EXPECT_EQ(parser.poppedShapes[0], "142t ");
    EXPECT_EQ(parser.poppedShapes[3], "155n 38t 154n ");
    EXPECT_TRUE(parser.nodeCount() == 0);
    EXPECT_TRUE(parser.symbolCount() == 0);
}

TEST(ParserDriver, WithTheDialectLexer)
{
    std::istringstream stream;
    TokenMap typeNames;
    ToyParser parser(new GLSLLexer(stream, glslTerminals().keywordTokens, &typeNames), true);
    stream.str("x + y\n+ z");
    auto root = parser.parse();
    EXPECT_EQ(parser.getLog(), "  accepted.\n");
    EXPECT_EQ(labelOf(root.get()), "((x+y)+z)");
}

TEST(ParserDriver, DebugTrace)
{
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(ident("a", 1, 1));
    ToyParser parser(std::move(list));
    parser.setDebug(true);
    auto root = parser.parse();
    ASSERT_NE(root, nullptr);
    const std::string expected = "current token: <a, ID = 142>\n"
                                 "states: [0 ]\n"
                                 "symbols: []\n"
                                 "nodes: []\n"
                                 "\n"
                                 "current token: NULL\n"
                                 "states: [3 0 ]\n"
                                 "symbols: [IDENTIFIER ]\n"
                                 "nodes: []\n"
                                 "\n"
                                 "current token: NULL\n"
                                 "states: [2 0 ]\n"
                                 "symbols: [[T] ]\n"
                                 "nodes: [[T] ]\n"
                                 "\n"
                                 "current token: NULL\n"
                                 "states: [1 0 ]\n"
                                 "symbols: [[E] ]\n"
                                 "nodes: [[T] ]\n"
                                 "\n"
                                 "  accepted.\n";
    EXPECT_EQ(parser.getLog(), expected);
}

TEST(ParserDriver, DebugTraceOfAPlainToken)
{
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(plus(1, 1));
    ToyParser parser(std::move(list));
    parser.setDebug(true);
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "current token: <ID = 38>\nstates: [0 ]\nsymbols: []\nnodes: []\n\n"
                               "Error in line 1 near position 1:\nunexpected symbol '+'\n");
}

TEST(ParserDriver, SyntaxErrorWithTextAndFollowingSymbol)
{
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(ident("a", 1, 1));
    list.push_back(ident("foo", 3, 7));
    list.push_back(ident("never", 4, 1));
    list.push_back(ident("read", 4, 7));
    ToyParser parser(std::move(list));
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(),
              "Error in line 3 near position 7:\nunexpected symbol 'IDENTIFIER'(= 'foo') following symbol "
              "'IDENTIFIER'\n");
    // The first token, the bad one, and one more past the error.
    EXPECT_EQ(parser.tokensFetched, 3);
    EXPECT_EQ(parser.pending.size(), 1u);
}

TEST(ParserDriver, SyntaxErrorAfterAReducedSymbol)
{
    // "a + +": a, then two reductions and the shift of the first "+"; state 4
    // rejects the second "+".
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(ident("a", 2, 3));
    list.push_back(plus(2, 5));
    list.push_back(plus(2, 7));
    ToyParser parser(std::move(list));
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "Error in line 2 near position 7:\nunexpected symbol '+' following symbol '+'\n");
}

TEST(ParserDriver, SyntaxErrorAtEndOfInput)
{
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(ident("a", 1, 1));
    list.push_back(plus(1, 3));
    ToyParser parser(std::move(list));
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), " following symbol '+'\n");
}

TEST(ParserDriver, ErrorWithoutPositionWhenLineOrColumnIsZero)
{
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(ident("x", 0, 0));
    list.push_back(ident("y", 0, 4));
    ToyParser parser(std::move(list));
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "unexpected symbol 'IDENTIFIER'(= 'y') following symbol 'IDENTIFIER'\n");
}

TEST(ParserDriver, EmptyTokenStreamWritesNothing)
{
    ToyParser parser(std::vector<std::unique_ptr<Token>>{});
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "");
}

TEST(ParserDriver, NoActionFound)
{
    ToyParser parser(abc());
    parser.actions[{3, PLUS}] = {-1, 0};
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "  parser error: no action was found for topmost state '3' and symbol '+'!\n");
}

TEST(ParserDriver, NoProduction)
{
    ToyParser parser(abc());
    parser.actions[{3, PLUS}] = {1, 99};
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "fatal error: there is no production with ID = 99!\n");
}

TEST(ParserDriver, SymbolMismatch)
{
    ToyParser parser(abc());
    parser.productions[3] = {T, {148}};
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(),
              "fatal error: top symbol ('IDENTIFIER') does not match the symbol in the production's body "
              "('NATIVE-TYPE')\nProdcutionID = 3\n");
    // The failed reduction did not reach the tree builder.
    EXPECT_TRUE(parser.expanded.empty());
}

TEST(ParserDriver, SymbolMatchesLetsABuiltinTypeStandForNativeType)
{
    // "vec3" lexes as 93; the production's body says NATIVE-TYPE (148).
    for (bool matching : {false, true})
    {
        SCOPED_TRACE(matching);
        std::istringstream stream("vec3 + x");
        TokenMap typeNames;
        ToyParser parser(new GLSLLexer(stream, glslTerminals().keywordTokens, &typeNames), true);
        parser.matchNativeTypes = matching;
        parser.actions[{0, 93}] = {0, 6};
        parser.actions[{6, PLUS}] = {1, 4};
        parser.productions[4] = {T, {148}};
        parser.expandHook = [&parser](int32_t id, const ParserSymbolList& popped) {
            const auto* text = dynamic_cast<const TextToken*>(popped.at(0)->token.get());
            if (id == 4)
                parser.pushNode(std::make_unique<ToyNode>(T, text ? text->value : "?"));
            if (id == 3)
                parser.pushNode(std::make_unique<ToyNode>(T, text ? text->value : "?"));
            if (id == 1)
            {
                auto r = parser.popNode<ToyNode>();
                auto l = parser.popNode<ToyNode>();
                parser.pushNode(std::make_unique<ToyNode>(E, l->label + "+" + r->label));
            }
        };
        auto root = parser.parse();
        if (matching)
        {
            EXPECT_EQ(parser.getLog(), "  accepted.\n");
            EXPECT_EQ(labelOf(root.get()), "vec3+x");
        }
        else
        {
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(parser.getLog(),
                      "fatal error: top symbol ('') does not match the symbol in the production's body "
                      "('NATIVE-TYPE')\nProdcutionID = 4\n");
        }
    }
}

TEST(ParserDriver, StackEmpty)
{
    ToyParser parser(abc());
    parser.productions[3] = {T, {ID, ID, ID}};
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "fatal error: stack is empty!\n");
}

TEST(ParserDriver, NoGoto)
{
    ToyParser parser(abc());
    parser.gotos.erase({0, T});
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "fatal: no following state found for state 0 and symbol [T]\n");
    EXPECT_TRUE(parser.expanded.empty());
}

TEST(ParserDriver, AcceptedWithoutTree)
{
    ToyParser parser(abc());
    parser.expandHook = [](int32_t, const ParserSymbolList&) {};
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), "  accepted.\n !!! Error: parse tree has no  root !!!\n");
}

TEST(ParserDriver, NodesLeftAtAcceptBecomeChildren)
{
    std::vector<std::unique_ptr<Token>> list;
    list.push_back(ident("a", 1, 1));
    ToyParser parser(std::move(list));
    parser.expandHook = [&parser](int32_t id, const ParserSymbolList&) {
        if (id == 3)
        {
            parser.pushNode(std::make_unique<ToyNode>(1, "bottom"));
            parser.pushNode(std::make_unique<ToyNode>(2, "middle"));
            parser.pushNode(std::make_unique<ToyNode>(3, "top"));
        }
    };
    auto root = parser.parse();
    EXPECT_EQ(parser.getLog(), "  accepted.\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(labelOf(root.get()), "bottom");
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(labelOf(root->children[0].get()), "middle");
    ASSERT_EQ(root->children[0]->children.size(), 1u);
    EXPECT_EQ(labelOf(root->children[0]->children[0].get()), "top");
}

TEST(ParserDriver, FailedParseReleasesEverything)
{
    // Nodes and tokens left on the stacks after a failure are freed (checked by
    // LeakSanitizer in the sanitizer build).
    ToyParser parser(abc());
    parser.actions[{5, -1}] = {2, 0};
    EXPECT_EQ(parser.parse(), nullptr);
    EXPECT_EQ(parser.getLog(), " following symbol '[T]'\n");
    EXPECT_TRUE(parser.nodeCount() == 0);
    EXPECT_TRUE(parser.symbolCount() == 0);
}

TEST(ParserDriver, ParseEmptiesTheLogFirst)
{
    ToyParser parser(abc());
    parser.writeToLog("old text");
    parser.parse();
    EXPECT_EQ(parser.getLog(), "  accepted.\n");
}

TEST(ParserDriver, DestructorDeletesAnOwnedLexer)
{
    std::istringstream stream("a + b");
    TokenMap typeNames;
    {
        ToyParser parser(new GLSLLexer(stream, glslTerminals().keywordTokens, &typeNames), true);
    }
    // A borrowed lexer stays with its owner.
    GLSLLexer borrowed(stream, glslTerminals().keywordTokens, &typeNames);
    {
        ToyParser parser(&borrowed, false);
        EXPECT_EQ(labelOf(parser.parse().get()), "(a+b)");
    }
    EXPECT_EQ(borrowed.nextToken(), nullptr);
}

TEST(ParserDriver, NextTokenWithoutLexerIsNull)
{
    class Bare : public Parser
    {
    public:
        Bare() : Parser(nullptr, false) {}
        std::unique_ptr<ParserAction> getAction(int32_t, int32_t) const override { return nullptr; }
        void expandParseTree(int32_t, const ParserSymbolList&) override {}
        std::unique_ptr<Production> getProduction(int32_t) const override { return nullptr; }
        int32_t getGoto(int32_t, int32_t) const override { return -1; }
        std::string getSymbolName(int32_t) const override { return "?"; }
    } bare;
    EXPECT_EQ(bare.nextToken(), nullptr);
    EXPECT_FALSE(bare.symbolMatches(148, 93));
    EXPECT_FALSE(bare.isDebugging());
}

// --- Actions and productions ----------------------------------------------------

TEST(ParserActions, KindsCodeAndText)
{
    ParserActionTransition shift(12);
    ParserActionReduce reduce(7);
    ParserActionError error;
    ParserActionAccept accept;
    EXPECT_EQ(shift.kind, 0);
    EXPECT_EQ(reduce.kind, 1);
    EXPECT_EQ(error.kind, 2);
    EXPECT_EQ(accept.kind, 3);
    EXPECT_EQ(shift.toCode(), "ParserActionTransition(12);");
    EXPECT_EQ(shift.toString(), "transition -> 12");
    EXPECT_EQ(reduce.toCode(), "ParserActionReduce(7);");
    EXPECT_EQ(reduce.toString(), "reduce: pid = 7");
    EXPECT_EQ(error.toCode(), "ParserActionError();");
    EXPECT_EQ(error.toString(), "error");
    EXPECT_EQ(accept.toCode(), "ParserActionAccept();");
    EXPECT_EQ(accept.toString(), "accept");
    accept.kind = 9;
    EXPECT_EQ(accept.toString(), "");
}

TEST(ParserActions, ErrorFormatMessage)
{
    ParserActionError error;
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(error.position, 0);
    EXPECT_EQ(error.message, "");
    EXPECT_EQ(error.formatMessage(), "");
    error.message = "unexpected symbol ';'";
    EXPECT_EQ(error.formatMessage(), "unexpected symbol ';'");
    error.line = 4;
    EXPECT_EQ(error.formatMessage(), "unexpected symbol ';'");
    error.position = 9;
    EXPECT_EQ(error.formatMessage(), "Error in line 4 near position 9:\nunexpected symbol ';'");
    error.line = -1;
    EXPECT_EQ(error.formatMessage(), "unexpected symbol ';'");
    ParserActionError withMessage("m");
    EXPECT_EQ(withMessage.message, "m");
    EXPECT_EQ(withMessage.kind, 2);
}

TEST(ParserActions, Production)
{
    const int32_t ids[] = {155, 38, 156};
    Production production(154, ids, 3);
    EXPECT_EQ(production.lhs, 154);
    EXPECT_EQ(production.body, (std::vector<int32_t>{155, 38, 156}));
    Production empty(1, nullptr, 0);
    EXPECT_TRUE(empty.body.empty());
}

// --- Node stack --------------------------------------------------------------------

namespace
{

class StackParser : public Parser
{
public:
    StackParser() : Parser(nullptr, false) {}
    std::unique_ptr<ParserAction> getAction(int32_t, int32_t) const override
    {
        return std::make_unique<ParserActionError>();
    }
    void expandParseTree(int32_t, const ParserSymbolList&) override {}
    std::unique_ptr<Production> getProduction(int32_t) const override { return nullptr; }
    int32_t getGoto(int32_t, int32_t) const override { return -1; }
    std::string getSymbolName(int32_t) const override { return ""; }
};

StringGenericToken name(const char* text)
{
    return StringGenericToken(142, text);
}

} // namespace

TEST(NodeStack, PopOnEmptyStack)
{
    StackParser parser;
    EXPECT_EQ(parser.popNode<GLSLExpression>(), nullptr);
    EXPECT_EQ(parser.popNode(), nullptr);
    EXPECT_TRUE(parser.nodeCount() == 0);
}

TEST(NodeStack, DerivedClassesPass)
{
    StackParser parser;
    parser.pushNode(std::make_unique<GLSLForStatement>(nullptr, nullptr));
    auto statement = parser.popNode<GLSLStatement>();
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->getType(), KindForStatement);
    EXPECT_TRUE(parser.nodeCount() == 0);

    parser.pushNode(std::make_unique<GLSLExpressionList>(Token(31, 0, 0)));
    EXPECT_NE(parser.popNode<GLSLExpression>(), nullptr);

    parser.pushNode(std::make_unique<GLSLFunctionDefinition>(nullptr, nullptr));
    EXPECT_NE(parser.popNode<GLSLExternalDeclaration>(), nullptr);

    parser.pushNode(std::make_unique<GLSLStructSpecifier>(Token(75, 0, 0), name("S"), nullptr));
    EXPECT_NE(parser.popNode<GLSLTypeSpecifier>(), nullptr);
}

TEST(NodeStack, WrongClassIsDestroyed)
{
    StackParser parser;
    auto list = std::make_unique<GLSLStatementList>();
    list->statements.push_back(
        std::make_unique<GLSLExpressionStatement>(std::make_unique<GLSLPrimaryExpression>(name("x"))));
    parser.pushNode(std::make_unique<GLSLPrimaryExpression>(name("below")));
    parser.pushNode(std::move(list));
    EXPECT_EQ(parser.popNode<GLSLExpression>(), nullptr); // destroys the list with all it owns
    ASSERT_EQ(parser.nodeCount(), 1u);

    EXPECT_EQ(parser.popNode<GLSLConditionalExpression>(), nullptr); // the primary expression goes too
    EXPECT_TRUE(parser.nodeCount() == 0);
}

TEST(NodeStack, PushNullIsIgnored)
{
    StackParser parser;
    parser.pushNode(std::make_unique<GLSLPrimaryExpression>(name("top")));
    parser.pushNode(nullptr);
    EXPECT_EQ(parser.nodeCount(), 1u);
    auto node = parser.popNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getType(), KindPrimaryExpression);
    EXPECT_EQ(parser.popNode<GLSLExpression>(), nullptr);
}

TEST(NodeStack, EveryMemberOfTheFamily)
{
    StackParser parser;
    auto expect = [&parser](auto node, auto tag, bool passes) {
        using T = typename decltype(tag)::type;
        parser.pushNode(std::move(node));
        EXPECT_EQ(parser.popNode<T>() != nullptr, passes) << typeid(T).name();
        EXPECT_TRUE(parser.nodeCount() == 0);
    };
    auto expr = [] { return std::make_unique<GLSLPrimaryExpression>(name("e")); };
    expect(std::make_unique<GLSLCompoundStatement>(nullptr, true), std::type_identity<GLSLCompoundStatement>{}, true);
    expect(std::make_unique<GLSLCondition>(expr()), std::type_identity<GLSLCondition>{}, true);
    expect(std::make_unique<GLSLConditionalExpression>(expr(), expr(), expr()),
           std::type_identity<GLSLConditionalExpression>{}, true);
    expect(std::make_unique<GLSLDeclarationList>(nullptr, std::make_unique<GLSLVariable>(name("v"))),
           std::type_identity<GLSLDeclaration>{}, true);
    expect(std::make_unique<GLSLFunctionDeclaration>(nullptr), std::type_identity<GLSLDeclaration>{}, true);
    expect(std::make_unique<GLSLDeclarationList>(nullptr, std::make_unique<GLSLVariable>(name("v"))),
           std::type_identity<GLSLDeclarationList>{}, true);
    expect(std::make_unique<GLSLFunctionCall>(name("f")), std::type_identity<GLSLFunctionCall>{}, true);
    expect(std::make_unique<GLSLFunctionPrototype>(name("f"), nullptr), std::type_identity<GLSLFunctionPrototype>{},
           true);
    expect(std::make_unique<GLSLInterpolationQualifier>(Token(56, 0, 0)),
           std::type_identity<GLSLInterpolationQualifier>{}, true);
    expect(std::make_unique<GLSLLayoutQualifier>(name("std140")), std::type_identity<GLSLLayoutQualifier>{}, true);
    expect(std::make_unique<GLSLParameter>(nullptr, nullptr, false, nullptr), std::type_identity<GLSLParameter>{},
           true);
    expect(std::make_unique<GLSLParameterQualifier>(Token(48, 0, 0)), std::type_identity<GLSLParameterQualifier>{},
           true);
    expect(std::make_unique<GLSLPrecisionQualifier>(Token(60, 0, 0)), std::type_identity<GLSLPrecisionQualifier>{},
           true);
    expect(std::make_unique<GLSLStatementList>(), std::type_identity<GLSLStatementList>{}, true);
    expect(std::make_unique<GLSLStorageQualifier>(Token(51, 0, 0), false), std::type_identity<GLSLStorageQualifier>{},
           true);
    expect(std::make_unique<GLSLStructDeclarationList>(nullptr), std::type_identity<GLSLStructDeclarationList>{}, true);
    expect(std::make_unique<GLSLTypeQualifier>(nullptr, nullptr, nullptr, true),
           std::type_identity<GLSLTypeQualifier>{}, true);
    expect(std::make_unique<GLSLTypeSpecifier>("T"), std::type_identity<GLSLTypeSpecifier>{}, true);
    expect(std::make_unique<GLSLVariable>("v", 0), std::type_identity<GLSLVariable>{}, true);
    expect(std::make_unique<GLSLTranslation>(), std::type_identity<GLSLTranslation>{}, true);
    expect(std::make_unique<GLSLJumpStatement>(Token(71, 0, 0)), std::type_identity<GLSLSimpleStatement>{}, true);
    // Failing tests: a sibling or a base class on top.
    expect(std::make_unique<GLSLPrimaryExpression>(name("p")), std::type_identity<GLSLConditionalExpression>{}, false);
    expect(std::make_unique<GLSLCompoundStatement>(nullptr, false), std::type_identity<GLSLSimpleStatement>{}, false);
    expect(std::make_unique<GLSLTypeSpecifier>("T"), std::type_identity<GLSLStructSpecifier>{}, false);
    expect(std::make_unique<GLSLFunctionDefinition>(nullptr, nullptr), std::type_identity<GLSLDeclaration>{}, false);
    expect(std::make_unique<GLSLStorageQualifier>(Token(51, 0, 0), true), std::type_identity<GLSLTypeQualifier>{},
           false);
    expect(std::make_unique<GLSLStatementList>(), std::type_identity<GLSLStatement>{}, false);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
