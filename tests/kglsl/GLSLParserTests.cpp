// The dialect parser end to end: source text in, syntax tree or log out.
#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/GLSLNodes.h>
#include <kglsl/GLSLParser.h>

#include "DialectCorpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

using namespace kglsl;
using namespace dialect_corpus;

struct Parsed
{
    std::unique_ptr<GLSLTranslation> unit;
    std::string log;
};

Parsed parse(const std::string& source, TokenMap& typeNames)
{
    std::istringstream stream(source);
    GLSLParser parser(stream, &typeNames);
    std::unique_ptr<ParseTreeNode> root = parser.parse();
    Parsed result;
    result.log = parser.getLog();
    if (root)
    {
        auto* unit = dynamic_cast<GLSLTranslation*>(root.get());
        EXPECT_NE(unit, nullptr) << "the root is no translation unit";
        if (unit)
        {
            root.release();
            result.unit.reset(unit);
        }
    }
    return result;
}

Parsed parse(const std::string& source)
{
    TokenMap typeNames;
    return parse(source, typeNames);
}

std::string text(const Token* token)
{
    const auto* withText = dynamic_cast<const TextToken*>(token);
    return withText ? withText->value : std::string("<no text>");
}

template <class T, class From>
T* as(From* node)
{
    T* result = dynamic_cast<T*>(node);
    EXPECT_NE(result, nullptr) << "node of an unexpected class";
    return result;
}

// Parses the statements as the body of a function and hands out that body.
class Statements
{
public:
    explicit Statements(const std::string& statements) : parsed(parse("void main() {\n" + statements + "\n}\n"))
    {
        EXPECT_EQ(parsed.log, "  accepted.\n") << statements;
        if (!parsed.unit)
            return;
        auto* function = as<GLSLFunctionDefinition>(parsed.unit->declarations.at(0).get());
        if (function && function->body && function->body->statements)
            list = function->body->statements.get();
    }

    GLSLStatement* at(size_t i) const { return list ? list->statements.at(i).get() : nullptr; }
    size_t size() const { return list ? list->statements.size() : 0; }
    GLSLExpression* expressionAt(size_t i) const
    {
        auto* statement = as<GLSLExpressionStatement>(at(i));
        return statement ? statement->expression.get() : nullptr;
    }
    GLSLDeclarationList* declarationAt(size_t i) const
    {
        auto* statement = as<GLSLDeclarationStatement>(at(i));
        return statement ? as<GLSLDeclarationList>(statement->declaration.get()) : nullptr;
    }

    Parsed parsed;

private:
    GLSLStatementList* list = nullptr;
};

// ---------------------------------------------------------------------------
// The corpus of complete units (DialectCorpus.h): each must parse cleanly.

TEST(GLSLParser, CorpusParsesCleanly)
{
    struct Case
    {
        const char* name;
        const char* source;
        size_t declarations;
    };
    const Case cases[] = {
        {"vertex shader", kVertexShader, 7},
        {"fragment shader", kFragmentShader, 8},
        {"structs", kStructs, 9},
        {"control flow", kControlFlow, 1},
        {"operators", kOperators, 1},
    };
    TokenMap typeNames; // shared, as between the units of one library
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Parsed parsed = parse(c.source, typeNames);
        EXPECT_EQ(parsed.log, "  accepted.\n");
        ASSERT_NE(parsed.unit, nullptr);
        EXPECT_EQ(parsed.unit->symbol, 152);
        EXPECT_EQ(parsed.unit->declarations.size(), c.declarations);
        EXPECT_TRUE(parsed.unit->children.empty());
    }
    EXPECT_EQ(typeNames.count("Sphere"), 1u);
    EXPECT_EQ(typeNames.count("Shape"), 1u);
}

TEST(GLSLParser, StructWithBaseAndMemberFunctions)
{
    TokenMap typeNames;
    const Parsed parsed = parse("struct Base { float b; };\n"
                                "struct S : Base { float f(); vec3 g() { return vec3(0.0); } };\n",
                                typeNames);
    ASSERT_EQ(parsed.log, "  accepted.\n");
    ASSERT_EQ(parsed.unit->declarations.size(), 2u);
    auto* list = as<GLSLDeclarationList>(parsed.unit->declarations[1].get());
    ASSERT_TRUE(list);
    auto* structure = as<GLSLStructSpecifier>(list->type.get());
    ASSERT_TRUE(structure);
    EXPECT_EQ(structure->symbol, 75);
    EXPECT_EQ(text(structure->structName.get()), "S");
    EXPECT_EQ(text(structure->baseName.get()), "Base");
    EXPECT_EQ(structure->baseName->id, 143);
    ASSERT_EQ(structure->members->declarations.size(), 2u);
    auto* f = as<GLSLFunctionDefinition>(structure->members->declarations[0].get());
    auto* g = as<GLSLFunctionDefinition>(structure->members->declarations[1].get());
    ASSERT_TRUE(f && g);
    EXPECT_EQ(text(f->prototype->name.get()), "f");
    EXPECT_EQ(f->body, nullptr);
    EXPECT_EQ(text(g->prototype->name.get()), "g");
    ASSERT_NE(g->body, nullptr);
    EXPECT_FALSE(g->body->newScope);
    EXPECT_EQ(structure->members->symbol, f->symbol);
    // A declaration without declarator gets the placeholder variable.
    ASSERT_EQ(list->variables.size(), 1u);
    EXPECT_EQ(text(list->variables[0]->name.get()), "anonym");
}

TEST(GLSLParser, InterfacesAndTaggedMembers)
{
    TokenMap typeNames;
    const Parsed parsed = parse("interface A { float d(vec3 p); };\n"
                                "interface B : A { vec3 position : POSITION; };\n",
                                typeNames);
    ASSERT_EQ(parsed.log, "  accepted.\n");
    auto* second = as<GLSLDeclarationList>(parsed.unit->declarations[1].get());
    auto* b = as<GLSLStructSpecifier>(second->type.get());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->symbol, 153);
    EXPECT_EQ(text(b->baseName.get()), "A");
    auto* member = as<GLSLDeclarationList>(b->members->declarations[0].get());
    ASSERT_TRUE(member);
    EXPECT_EQ(member->type->symbol, 93); // a built-in type keeps its own id
    ASSERT_EQ(member->variables.size(), 1u);
    EXPECT_EQ(text(member->variables[0]->name.get()), "position");
    EXPECT_EQ(text(member->variables[0]->tag.get()), "POSITION");
}

TEST(GLSLParser, DeclarationLists)
{
    Statements s("float a, b[4] = c;\nfloat[3] v;\nprecision highp float;");
    auto* first = s.declarationAt(0);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->variables.size(), 2u);
    EXPECT_EQ(text(first->variables[0]->name.get()), "a");
    EXPECT_FALSE(first->variables[0]->isArray);
    const GLSLVariable& b = *first->variables[1];
    EXPECT_EQ(text(b.name.get()), "b");
    EXPECT_TRUE(b.isArray);
    EXPECT_EQ(text(as<GLSLPrimaryExpression>(b.arraySize.get())->token.get()), "4");
    EXPECT_EQ(text(as<GLSLPrimaryExpression>(b.initializer.get())->token.get()), "c");

    auto* second = s.declarationAt(1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->type->isArray);
    EXPECT_EQ(text(as<GLSLPrimaryExpression>(second->type->arraySize.get())->token.get()), "3");
    ASSERT_EQ(second->variables.size(), 1u);
    EXPECT_EQ(text(second->variables[0]->name.get()), "v");

    auto* precision = s.declarationAt(2);
    ASSERT_TRUE(precision);
    EXPECT_EQ(precision->type->symbol, 80);
    ASSERT_NE(precision->type->precision, nullptr);
    EXPECT_EQ(precision->type->precision->symbol, 60);
    EXPECT_EQ(text(precision->variables.at(0)->name.get()), "anonym");
}

TEST(GLSLParser, Parameters)
{
    const Parsed parsed =
        parse("int f(const in float x[2], const vec3 y);\nfloat g(const vec3 v[]);\nvoid h(vec2, out int);\n");
    ASSERT_EQ(parsed.log, "  accepted.\n");
    auto* f = as<GLSLFunctionDeclaration>(parsed.unit->declarations[0].get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->symbol, 142);
    const auto& fp = f->prototype->parameters;
    ASSERT_EQ(fp.size(), 2u);
    EXPECT_EQ(fp[0]->symbol, 152);
    EXPECT_TRUE(fp[0]->isConst);
    ASSERT_NE(fp[0]->qualifier, nullptr);
    EXPECT_EQ(fp[0]->qualifier->symbol, 48);
    EXPECT_TRUE(fp[0]->variable->isArray);
    EXPECT_EQ(text(as<GLSLPrimaryExpression>(fp[0]->variable->arraySize.get())->token.get()), "2");
    EXPECT_TRUE(fp[1]->isConst);
    EXPECT_EQ(fp[1]->qualifier, nullptr);
    EXPECT_FALSE(fp[1]->variable->isArray);

    auto* g = as<GLSLFunctionDeclaration>(parsed.unit->declarations[1].get());
    ASSERT_TRUE(g);
    const GLSLParameter& v = *g->prototype->parameters.at(0);
    EXPECT_TRUE(v.isConst);
    EXPECT_TRUE(v.variable->isArray);
    EXPECT_EQ(v.variable->arraySize, nullptr);

    auto* h = as<GLSLFunctionDeclaration>(parsed.unit->declarations[2].get());
    ASSERT_TRUE(h);
    const auto& hp = h->prototype->parameters;
    ASSERT_EQ(hp.size(), 2u);
    EXPECT_EQ(hp[0]->variable, nullptr);
    EXPECT_EQ(hp[0]->type->symbol, 92);
    EXPECT_EQ(hp[1]->variable, nullptr);
    EXPECT_EQ(hp[1]->qualifier->symbol, 50);
    EXPECT_FALSE(hp[1]->isConst);
}

TEST(GLSLParser, CommaExpressionsAreFlat)
{
    Statements s("a = b, c, d;\n(a, b), c;");
    auto* three = as<GLSLExpressionList>(s.expressionAt(0));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->symbol, 31);
    ASSERT_EQ(three->expressions.size(), 3u);
    EXPECT_NE(dynamic_cast<GLSLAssignmentExpression*>(three->expressions[0].get()), nullptr);

    auto* two = as<GLSLExpressionList>(s.expressionAt(1));
    ASSERT_TRUE(two);
    ASSERT_EQ(two->expressions.size(), 2u);
    auto* parenthesised = as<GLSLPrimaryExpression>(two->expressions[0].get());
    ASSERT_TRUE(parenthesised);
    EXPECT_EQ(parenthesised->symbol, 22);
    auto* inner = as<GLSLExpressionList>(parenthesised->expression.get());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->expressions.size(), 2u);
}

TEST(GLSLParser, ExpressionNodes)
{
    Statements s(
        "x = a + b * c;\ny = p ? q : r;\nz = v.xy;\nw = m[i + 1];\nk++;\n-k;\nobj.method(1, 2);\nf(void);\nvec3(1.0);");
    auto* assign = as<GLSLAssignmentExpression>(s.expressionAt(0));
    ASSERT_TRUE(assign);
    EXPECT_EQ(assign->symbol, 34);
    auto* sum = as<GLSLBinaryExpression>(assign->value.get());
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->symbol, 38);
    EXPECT_EQ(as<GLSLBinaryExpression>(sum->right.get())->symbol, 39);

    auto* conditional = as<GLSLConditionalExpression>(as<GLSLAssignmentExpression>(s.expressionAt(1))->value.get());
    ASSERT_TRUE(conditional);
    EXPECT_EQ(conditional->symbol, 152);
    EXPECT_EQ(conditional->token, nullptr);
    EXPECT_EQ(text(as<GLSLPrimaryExpression>(conditional->falseExpression.get())->token.get()), "r");

    auto* field = as<GLSLPostfixExpression>(as<GLSLAssignmentExpression>(s.expressionAt(2))->value.get());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->symbol, 30);
    EXPECT_EQ(text(field->field.get()), "xy");
    EXPECT_EQ(field->field->id, 147);

    auto* index = as<GLSLPostfixExpression>(as<GLSLAssignmentExpression>(s.expressionAt(3))->value.get());
    ASSERT_TRUE(index);
    EXPECT_EQ(index->symbol, 24);
    EXPECT_NE(dynamic_cast<GLSLBinaryExpression*>(index->index.get()), nullptr);

    EXPECT_EQ(as<GLSLPostfixExpression>(s.expressionAt(4))->symbol, 3);
    EXPECT_EQ(as<GLSLUnaryExpression>(s.expressionAt(5))->symbol, 36);

    auto* method = as<GLSLFunctionCall>(s.expressionAt(6));
    ASSERT_TRUE(method);
    EXPECT_EQ(text(method->name.get()), "method");
    EXPECT_EQ(method->symbol, 147);
    EXPECT_EQ(text(as<GLSLPrimaryExpression>(method->object.get())->token.get()), "obj");
    EXPECT_EQ(method->arguments.size(), 2u);

    auto* noArguments = as<GLSLFunctionCall>(s.expressionAt(7));
    ASSERT_TRUE(noArguments);
    EXPECT_TRUE(noArguments->arguments.empty());

    auto* constructor = as<GLSLFunctionCall>(s.expressionAt(8));
    ASSERT_TRUE(constructor);
    EXPECT_EQ(constructor->symbol, 152);
    EXPECT_EQ(constructor->name, nullptr);
    EXPECT_EQ(constructor->constructorType->symbol, 93);
    EXPECT_EQ(constructor->arguments.size(), 1u);
}

TEST(GLSLParser, Statements)
{
    Statements s("for (int i = 0; i < n; ++i) s;\n"
                 "if (a) b; else c;\n"
                 "switch (x) { }\n"
                 "if (a) if (b) s1; else s2;\n"
                 "while (true) { }\n"
                 "return x;\n"
                 "return;\n"
                 "{ x; }\n");
    ASSERT_EQ(s.size(), 8u);

    auto* loop = as<GLSLForStatement>(s.at(0));
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->symbol, 65);
    EXPECT_NE(dynamic_cast<GLSLDeclarationStatement*>(loop->init.get()), nullptr);
    ASSERT_NE(loop->condition, nullptr);
    EXPECT_NE(dynamic_cast<GLSLBinaryExpression*>(loop->condition->expression.get()), nullptr);
    EXPECT_NE(dynamic_cast<GLSLUnaryExpression*>(loop->step.get()), nullptr);
    EXPECT_NE(dynamic_cast<GLSLExpressionStatement*>(loop->body.get()), nullptr);

    auto* selection = as<GLSLSelectionStatement>(s.at(1));
    ASSERT_TRUE(selection);
    EXPECT_NE(selection->thenStatement, nullptr);
    EXPECT_NE(selection->elseStatement, nullptr);

    auto* emptySwitch = as<GLSLSwitchStatement>(s.at(2));
    ASSERT_TRUE(emptySwitch);
    EXPECT_EQ(emptySwitch->body, nullptr);

    // The else belongs to the nearest if.
    auto* outer = as<GLSLSelectionStatement>(s.at(3));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->elseStatement, nullptr);
    auto* inner = as<GLSLSelectionStatement>(outer->thenStatement.get());
    ASSERT_TRUE(inner);
    EXPECT_NE(inner->elseStatement, nullptr);

    auto* whileLoop = as<GLSLWhileStatement>(s.at(4));
    ASSERT_TRUE(whileLoop);
    EXPECT_FALSE(whileLoop->body->newScope);

    auto* returnValue = as<GLSLJumpStatement>(s.at(5));
    EXPECT_EQ(returnValue->symbol, 74);
    EXPECT_EQ(returnValue->keyword, nullptr);
    EXPECT_NE(returnValue->expression, nullptr);
    auto* plainReturn = as<GLSLJumpStatement>(s.at(6));
    EXPECT_EQ(plainReturn->keyword->id, 74);
    EXPECT_EQ(plainReturn->expression, nullptr);

    auto* block = as<GLSLCompoundStatement>(s.at(7));
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->newScope);
    EXPECT_EQ(block->symbol, 24);
}

TEST(GLSLParser, QualifiersAndBlocks)
{
    const Parsed parsed = parse("layout(location = 0, std140) in vec4 p;\n"
                                "uniform Block { vec4 c; } inst[2];\n"
                                "centroid out vec2 t;\n"
                                "invariant flat out int k;\n"
                                "uniform;\n");
    ASSERT_EQ(parsed.log, "  accepted.\n");

    auto* p = as<GLSLDeclarationList>(parsed.unit->declarations[0].get());
    ASSERT_TRUE(p);
    const GLSLLayoutQualifier& layout = *p->type->qualifier->layout;
    EXPECT_EQ(layout.symbol, 55);
    EXPECT_EQ(text(layout.firstIdentifier.get()), "location");
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(text(layout.entries[0].identifier.get()), "location");
    EXPECT_EQ(text(layout.entries[0].value.get()), "0");
    EXPECT_EQ(text(layout.entries[1].identifier.get()), "std140");
    EXPECT_EQ(layout.entries[1].value, nullptr);
    EXPECT_EQ(p->type->qualifier->storage->symbol, 48);

    auto* block = as<GLSLFieldDeclaration>(parsed.unit->declarations[1].get());
    ASSERT_TRUE(block);
    EXPECT_EQ(text(block->blockName.get()), "Block");
    ASSERT_NE(block->instance, nullptr);
    EXPECT_EQ(text(block->instance->name.get()), "inst");
    EXPECT_TRUE(block->instance->isArray);
    EXPECT_EQ(text(as<GLSLPrimaryExpression>(block->instance->arraySize.get())->token.get()), "2");
    EXPECT_EQ(block->qualifier->storage->symbol, 51);

    auto* t = as<GLSLDeclarationList>(parsed.unit->declarations[2].get());
    EXPECT_TRUE(t->type->qualifier->storage->centroid);
    EXPECT_EQ(t->type->qualifier->storage->symbol, 50);

    auto* k = as<GLSLDeclarationList>(parsed.unit->declarations[3].get());
    EXPECT_TRUE(k->type->qualifier->invariant);
    EXPECT_EQ(k->type->qualifier->interpolation->symbol, 56);

    auto* bare = as<GLSLDeclarationList>(parsed.unit->declarations[4].get());
    EXPECT_EQ(bare->type->symbol, 0);
    EXPECT_EQ(bare->type->qualifier->storage->symbol, 51);
}

TEST(GLSLParser, AnonymousStruct)
{
    const Parsed parsed = parse("struct { float x; } s;\n");
    ASSERT_EQ(parsed.log, "  accepted.\n");
    auto* list = as<GLSLDeclarationList>(parsed.unit->declarations[0].get());
    auto* structure = as<GLSLStructSpecifier>(list->type.get());
    ASSERT_TRUE(structure);
    EXPECT_EQ(text(structure->structName.get()), "anonym");
    EXPECT_EQ(text(list->variables.at(0)->name.get()), "s");
}

// ---------------------------------------------------------------------------
// Syntax errors

TEST(GLSLParser, SyntaxErrorsNameTheUnexpectedSymbolAndTheOneBefore)
{
    struct Case
    {
        const char* source;
        const char* log;
    };
    const Case cases[] = {
        {"float x = ;", "Error in line 1 near position 11:\nunexpected symbol ';' following symbol '='\n"},
        {"vec3 a b;",
         "Error in line 1 near position 8:\nunexpected symbol 'IDENTIFIER'(= 'b') following symbol 'IDENTIFIER'\n"},
        {"\ndouble d;", "Error in line 2 near position 2:\nunexpected symbol 'RESERVED-KEYWORD'(= 'double')\n"},
        {"float f() { return 1.0 $ 2.0; }",
         "Error in line 1 near position 24:\nunexpected symbol ''(= '$') following symbol 'FLOATCONSTANT'\n"},
        {"struct B : A { float x; };",
         "Error in line 1 near position 12:\nunexpected symbol 'IDENTIFIER'(= 'A') following symbol ':'\n"},
        {"invariant gl_Position;",
         "Error in line 1 near position 22:\nunexpected symbol ';' following symbol 'IDENTIFIER'\n"},
        {"void main() {", " following symbol '{'\n"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        const Parsed parsed = parse(c.source);
        EXPECT_EQ(parsed.unit, nullptr) << c.source;
        EXPECT_EQ(parsed.log, c.log) << c.source;
    }
}

TEST(GLSLParser, BaseMustBeADeclaredType)
{
    TokenMap typeNames;
    EXPECT_EQ(parse("struct A { float a; };\nstruct B : A { float x; };", typeNames).log, "  accepted.\n");
    // Declared by an earlier unit of the same library.
    EXPECT_EQ(parse("struct C : A { float y; };", typeNames).log, "  accepted.\n");
}

// ---------------------------------------------------------------------------
// Nesting limit

std::string nestedParentheses(int depth)
{
    return "float f() { return " + std::string(static_cast<size_t>(depth), '(') + "1.0"
           + std::string(static_cast<size_t>(depth), ')') + "; }";
}

std::string longSum(int terms)
{
    std::string source = "float f() { return a";
    for (int i = 1; i < terms; ++i)
        source += " + a";
    return source + "; }";
}

// Counts the primary expressions, walking the tree recursively as every pass does.
class PrimaryCounter : public DefaultVisitor
{
public:
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override
    {
        ++count;
        DefaultVisitor::visitPrimaryExpression(node);
    }
    int count = 0;
};

TEST(GLSLParser, TreesDeeperThanTheLimitAreRejected)
{
    const std::string message = "Error: the code is nested more than 1000 levels deep; parsing stops here.\n";
    for (const auto& [source, primaries] : {std::pair{nestedParentheses(990), 991}, std::pair{longSum(990), 990}})
    {
        const Parsed parsed = parse(source);
        ASSERT_EQ(parsed.log, "  accepted.\n");
        PrimaryCounter counter;
        parsed.unit->accept(counter);
        EXPECT_EQ(counter.count, primaries);
    }

    for (const std::string& source : {nestedParentheses(1100), nestedParentheses(20000), longSum(1100), longSum(20000)})
    {
        const Parsed parsed = parse(source);
        EXPECT_EQ(parsed.unit, nullptr);
        EXPECT_EQ(parsed.log.rfind(message, 0), 0u) << parsed.log.substr(0, 200);
    }
}

TEST(GLSLParser, ManyStatementsAndDeclarationsAreNoNesting)
{
    std::string body;
    for (int i = 0; i < 5000; ++i)
        body += "x = x + 1;\n";
    Statements s(body);
    EXPECT_EQ(s.size(), 5000u);

    std::string unit;
    for (int i = 0; i < 3000; ++i)
        unit += "uniform float u" + std::to_string(i) + ";\n";
    const Parsed parsed = parse(unit);
    EXPECT_EQ(parsed.log, "  accepted.\n");
    ASSERT_NE(parsed.unit, nullptr);
    EXPECT_EQ(parsed.unit->declarations.size(), 3000u);
}

TEST(GLSLParser, ParsesAFileAndReportsOneThatDoesNotOpen)
{
    const std::string path = testing::TempDir() + "glsl_parser_test.kglsl";
    {
        std::ofstream file(path, std::ios::binary);
        file << "struct Light { vec3 color; };\r\nuniform Light light;\r\n";
    }
    TokenMap typeNames;
    {
        GLSLParser parser(path, &typeNames);
        const auto tree = parser.parse();
        EXPECT_NE(tree, nullptr);
        EXPECT_EQ(parser.getLog(), "  accepted.\n");
    }
    std::remove(path.c_str());
    EXPECT_EQ(typeNames.count("Light"), 1u);
    EXPECT_THROW(GLSLParser(testing::TempDir() + "no/such/unit.kglsl", &typeNames), std::bad_alloc);
}

// ---------------------------------------------------------------------------
// The parser's table operations

TEST(GLSLParser, ActionsAreNewObjectsOfTheTablesKind)
{
    std::istringstream empty;
    TokenMap typeNames;
    GLSLParser parser(empty, &typeNames);

    auto first = parser.getAction(384, 64);
    auto second = parser.getAction(384, 64);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    ASSERT_EQ(first->kind, ParserAction::Transition);
    EXPECT_EQ(static_cast<ParserActionTransition&>(*first).targetState, 402);
    EXPECT_EQ(static_cast<ParserActionTransition&>(*second).targetState, 402);

    auto reduce = parser.getAction(384, 33);
    ASSERT_EQ(reduce->kind, ParserAction::Reduce);
    EXPECT_EQ(static_cast<ParserActionReduce&>(*reduce).productionId, 29);

    EXPECT_EQ(parser.getAction(30, -1)->kind, ParserAction::Accept);
    auto error = parser.getAction(0, -1);
    ASSERT_EQ(error->kind, ParserAction::Error);
    const auto& asError = static_cast<ParserActionError&>(*error);
    EXPECT_EQ(asError.line, 0);
    EXPECT_EQ(asError.position, 0);
    EXPECT_EQ(asError.message, "");
    EXPECT_EQ(parser.getAction(415, 142)->kind, ParserAction::Error);

    auto production = parser.getProduction(224);
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(production->lhs, 220);
    EXPECT_EQ(production->body, (std::vector<int32_t>{75, 142, 32, 143, 26, 207, 27}));
    EXPECT_EQ(parser.getProduction(236), nullptr);
    EXPECT_EQ(parser.getProduction(-1), nullptr);
    EXPECT_EQ(parser.getGoto(0, 154), 30);
    EXPECT_EQ(parser.getSymbolName(226), "$END$");
    EXPECT_EQ(parser.getSymbolName(93), "");
    EXPECT_TRUE(parser.symbolMatches(148, 93));
    EXPECT_FALSE(parser.symbolMatches(142, 93));
}

// ---------------------------------------------------------------------------
// The tree builder's own error texts, when the node stack does not hold what
// the grammar leaves there.

ParserSymbolList entries(std::initializer_list<int32_t> idsLastFirst)
{
    ParserSymbolList list;
    for (int32_t id : idsLastFirst)
        list.push_back(std::make_unique<ParserSymbol>(id, nullptr));
    return list;
}

TEST(GLSLParser, TreeBuilderReportsMissingOperands)
{
    struct Case
    {
        int32_t production;
        std::initializer_list<int32_t> body; // last body symbol first
        const char* output;
    };
    const Case cases[] = {
        {7, {161, 160}, "GLSLParser::expandParseTree(): error in case 7!\n"},
        {18, {27, 172, 26}, "GLSLParser::expandParseTree(): error in case 18, 24!\n"},
        {24, {27, 172, 26}, "GLSLParser::expandParseTree(): error in case 18, 24!\n"},
        {19, {158}, "GLSLParser::expandParseTree(): error in case 19, 20!\n"},
        {20, {159}, "GLSLParser::expandParseTree(): error in case 19, 20!\n"},
        {25, {163}, "GLSLParser::expandParseTree(): error in case 25!\n"},
        {28, {33, 174}, "GLSLParser::expandParseTree(): error in case 28!\n"},
        {3, {156, 155}, ""},
        {127, {187, 31, 174}, ""},
    };
    for (const Case& c : cases)
    {
        std::istringstream empty;
        TokenMap typeNames;
        GLSLParser parser(empty, &typeNames);
        // An operand of the wrong class is destroyed and counts as missing.
        parser.pushNode(std::make_unique<GLSLTranslation>());
        testing::internal::CaptureStdout();
        parser.expandParseTree(c.production, entries(c.body));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.production;
        EXPECT_TRUE(parser.nodeCount() == 0) << c.production;
    }
}

TEST(GLSLParser, TreeBuilderIgnoresBodiesOfTheWrongLength)
{
    std::istringstream empty;
    TokenMap typeNames;
    GLSLParser parser(empty, &typeNames);
    parser.pushNode(std::make_unique<GLSLStatementList>());
    parser.expandParseTree(25, entries({163, 163}));
    parser.expandParseTree(236, entries({163}));
    parser.expandParseTree(-1, entries({163}));
    ASSERT_EQ(parser.nodeCount(), 1u);
    EXPECT_NE(dynamic_cast<const GLSLStatementList*>(parser.topNode()), nullptr);
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
