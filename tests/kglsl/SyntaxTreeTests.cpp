// Syntax-tree node classes and their constructors. Building and freeing runs under AddressSanitizer and LeakSanitizer
// in the test build.
#include "SyntaxTreeSupport.h"
#include "TokenType.h"

#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/GLSLNodes.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kglsl;
using namespace kglsl::test;

// Nodes have no copy operations.
#define KGLSL_NO_COPY(Name)                                                                                            \
    static_assert(!std::is_copy_constructible_v<GLSL##Name>);                                                          \
    static_assert(!std::is_copy_assignable_v<GLSL##Name>);
KGLSL_FOR_EACH_NODE_KIND(KGLSL_NO_COPY)
KGLSL_NO_COPY(Node)
KGLSL_NO_COPY(ExternalDeclaration)
KGLSL_NO_COPY(Declaration)
KGLSL_NO_COPY(Qualifier)
KGLSL_NO_COPY(Expression)
KGLSL_NO_COPY(Statement)
KGLSL_NO_COPY(SimpleStatement)
static_assert(!std::is_copy_constructible_v<ParseTreeNode>);
#undef KGLSL_NO_COPY

// The abstract classes have no accept.
static_assert(std::is_abstract_v<GLSLNode>);
static_assert(std::is_abstract_v<GLSLExternalDeclaration>);
static_assert(std::is_abstract_v<GLSLDeclaration>);
static_assert(std::is_abstract_v<GLSLQualifier>);
static_assert(std::is_abstract_v<GLSLExpression>);
static_assert(std::is_abstract_v<GLSLStatement>);
static_assert(std::is_abstract_v<GLSLSimpleStatement>);

// The class tree of the syntax tree.
static_assert(std::is_base_of_v<ParseTreeNode, GLSLNode>);
static_assert(std::is_base_of_v<GLSLExternalDeclaration, GLSLFunctionDefinition>);
static_assert(std::is_base_of_v<GLSLDeclaration, GLSLFieldDeclaration>);
static_assert(std::is_base_of_v<GLSLDeclaration, GLSLStructDeclarationList>);
static_assert(std::is_base_of_v<GLSLSimpleStatement, GLSLRawCodeStatement>);
static_assert(std::is_base_of_v<GLSLStatement, GLSLCompoundStatement>);
static_assert(!std::is_base_of_v<GLSLSimpleStatement, GLSLCompoundStatement>);
static_assert(!std::is_base_of_v<GLSLStatement, GLSLStatementList>);
static_assert(std::is_base_of_v<GLSLTypeSpecifier, GLSLStructSpecifier>);
static_assert(std::is_base_of_v<GLSLQualifier, GLSLTypeQualifier>);
static_assert(!std::is_base_of_v<GLSLExpression, GLSLCondition>);

namespace
{

// Records which operation a node's accept calls, without walking.
class DispatchRecorder : public GLSLNodeVisitor
{
public:
#define KGLSL_RECORD(Name)                                                                                             \
    void visit##Name(GLSL##Name*) override                                                                             \
    {                                                                                                                  \
        calls.push_back(#Name);                                                                                        \
    }
    KGLSL_FOR_EACH_NODE_KIND(KGLSL_RECORD)
#undef KGLSL_RECORD
    std::vector<std::string> calls;
};

struct KindCase
{
    std::unique_ptr<GLSLNode> node;
    int32_t kind;
    const char* operation;
};

std::vector<KindCase> oneOfEach()
{
    std::vector<KindCase> cases;
    auto add = [&cases](std::unique_ptr<GLSLNode> node, int32_t kind, const char* operation) {
        cases.push_back({std::move(node), kind, operation});
    };
    add(std::make_unique<GLSLTranslation>(), 1, "Translation");
    add(std::make_unique<GLSLFunctionDefinition>(nullptr, nullptr), 3, "FunctionDefinition");
    add(std::make_unique<GLSLDeclarationList>(nullptr, variable("v")), 5, "DeclarationList");
    add(std::make_unique<GLSLStructDeclarationList>(nullptr), 6, "StructDeclarationList");
    add(std::make_unique<GLSLFieldDeclaration>(nullptr, nameToken("B"), nullptr), 9, "FieldDeclaration");
    add(std::make_unique<GLSLFunctionDeclaration>(nullptr), 10, "FunctionDeclaration");
    add(std::make_unique<GLSLCondition>(nullptr), 11, "Condition");
    add(variable("v"), 12, "Variable");
    add(std::make_unique<GLSLParameter>(nullptr, nullptr, false, nullptr), 13, "Parameter");
    add(std::make_unique<GLSLFunctionPrototype>(nameToken("f"), nullptr), 14, "FunctionPrototype");
    add(std::make_unique<GLSLStorageQualifier>(Token(51, 0, 0), false), 16, "StorageQualifier");
    add(std::make_unique<GLSLPrecisionQualifier>(Token(60, 0, 0)), 17, "PrecisionQualifier");
    add(std::make_unique<GLSLInterpolationQualifier>(Token(56, 0, 0)), 18, "InterpolationQualifier");
    add(std::make_unique<GLSLParameterQualifier>(Token(48, 0, 0)), 19, "ParameterQualifier");
    add(std::make_unique<GLSLLayoutQualifier>(nameToken("std140")), 20, "LayoutQualifier");
    add(std::make_unique<GLSLTypeQualifier>(nullptr, nullptr, nullptr, false), 21, "TypeQualifier");
    add(typeSpec("T"), 22, "TypeSpecifier");
    add(std::make_unique<GLSLStructSpecifier>(Token(75, 0, 0), nameToken("S"), nullptr), 23, "StructSpecifier");
    add(std::make_unique<GLSLAssignmentExpression>(Token(34, 0, 0), nullptr, nullptr), 25, "AssignmentExpression");
    add(std::make_unique<GLSLBinaryExpression>(Token(38, 0, 0), nullptr, nullptr), 26, "BinaryExpression");
    add(std::make_unique<GLSLConditionalExpression>(nullptr, nullptr, nullptr), 27, "ConditionalExpression");
    add(std::make_unique<GLSLExpressionList>(Token(31, 0, 0)), 28, "ExpressionList");
    add(std::make_unique<GLSLFunctionCall>(nameToken("f")), 29, "FunctionCall");
    add(std::make_unique<GLSLPostfixExpression>(Token(3, 0, 0), nullptr), 30, "PostfixExpression");
    add(primary("p"), 31, "PrimaryExpression");
    add(std::make_unique<GLSLUnaryExpression>(Token(36, 0, 0), nullptr), 32, "UnaryExpression");
    add(std::make_unique<GLSLStatementList>(), 33, "StatementList");
    add(std::make_unique<GLSLRawCodeStatement>("x"), 35, "RawCodeStatement");
    add(std::make_unique<GLSLCaseLabel>(nullptr), 36, "CaseLabel");
    add(std::make_unique<GLSLDeclarationStatement>(nullptr), 37, "DeclarationStatement");
    add(std::make_unique<GLSLDoWhileStatement>(nullptr, nullptr), 38, "DoWhileStatement");
    add(std::make_unique<GLSLExpressionStatement>(nullptr), 39, "ExpressionStatement");
    add(std::make_unique<GLSLForStatement>(nullptr, nullptr), 40, "ForStatement");
    add(std::make_unique<GLSLJumpStatement>(Token(71, 0, 0)), 41, "JumpStatement");
    add(std::make_unique<GLSLSelectionStatement>(nullptr, nullptr), 42, "SelectionStatement");
    add(std::make_unique<GLSLSwitchStatement>(nullptr, nullptr), 43, "SwitchStatement");
    add(std::make_unique<GLSLWhileStatement>(nullptr, nullptr), 44, "WhileStatement");
    add(std::make_unique<GLSLCompoundStatement>(nullptr, true), 45, "CompoundStatement");
    return cases;
}

} // namespace

TEST(SyntaxTree, KindIdsAndAcceptForEveryConcreteClass)
{
    auto cases = oneOfEach();
    ASSERT_EQ(cases.size(), 38u);
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(c.node->getType(), c.kind);
        DispatchRecorder recorder;
        c.node->accept(recorder);
        EXPECT_EQ(recorder.calls, std::vector<std::string>{c.operation});
    }
}

TEST(SyntaxTree, AbstractKindIds)
{
    // The abstract bases answer their own ids through a derived object's base
    // call; GLSLQualifier answers 0 like GLSLNode.
    GLSLPrimaryExpression expression(nameToken("e"));
    EXPECT_EQ(expression.GLSLExpression::getType(), 24);
    EXPECT_EQ(expression.GLSLNode::getType(), 0);
    GLSLStorageQualifier storage(Token(51, 0, 0), false);
    EXPECT_EQ(storage.GLSLQualifier::getType(), 0);
    GLSLExpressionStatement statement(nullptr);
    EXPECT_EQ(statement.GLSLStatement::getType(), 34);
    EXPECT_EQ(statement.GLSLSimpleStatement::getType(), 35);
    GLSLFunctionDefinition definition(nullptr, nullptr);
    EXPECT_EQ(definition.GLSLExternalDeclaration::getType(), 2);
    GLSLFunctionDeclaration declaration(nullptr);
    EXPECT_EQ(declaration.GLSLDeclaration::getType(), 4);
    GLSLRawCodeStatement raw("x");
    EXPECT_EQ(raw.getType(), 35);
}

TEST(SyntaxTree, FixedSymbolIds)
{
    EXPECT_EQ(GLSLCompoundStatement(nullptr, false).symbol, 24);
    EXPECT_EQ(GLSLExpressionStatement(nullptr).symbol, 33);
    EXPECT_EQ(GLSLCaseLabel(primary("1")).symbol, 68);
    EXPECT_EQ(GLSLCaseLabel(nullptr).symbol, 69);
    EXPECT_EQ(GLSLDoWhileStatement(nullptr, nullptr).symbol, 63);
    EXPECT_EQ(GLSLForStatement(nullptr, nullptr).symbol, 65);
    EXPECT_EQ(GLSLSelectionStatement(nullptr, nullptr).symbol, 66);
    EXPECT_EQ(GLSLWhileStatement(nullptr, nullptr).symbol, 67);
    EXPECT_EQ(GLSLSwitchStatement(nullptr, nullptr).symbol, 70);
    EXPECT_EQ(GLSLLayoutQualifier(nameToken("std140")).symbol, 55);
    EXPECT_EQ(GLSLTranslation().symbol, 152);
    EXPECT_EQ(GLSLFunctionDefinition(nullptr, nullptr).symbol, 152);
    EXPECT_EQ(GLSLParameter(typeSpec("vec3"), nullptr, true, nullptr).symbol, 152);
    EXPECT_EQ(GLSLDeclarationStatement(nullptr).symbol, 152);
    EXPECT_EQ(GLSLRawCodeStatement("x").symbol, 152);
    EXPECT_EQ(GLSLConditionalExpression(nullptr, nullptr, nullptr).symbol, 152);
    EXPECT_EQ(GLSLTypeQualifier(nullptr, nullptr, nullptr, false).symbol, 152);
    EXPECT_EQ(GLSLCondition(primary("c")).symbol, 152);
    EXPECT_EQ(GLSLFunctionCall(typeSpec("vec2")).symbol, 152);
    EXPECT_EQ(GLSLStatementList().symbol, 31);
    // Jump statements carry their keyword's id; a return with a value 74.
    EXPECT_EQ(GLSLJumpStatement(Token(71, 0, 0)).symbol, 71);
    EXPECT_EQ(GLSLJumpStatement(Token(72, 0, 0)).symbol, 72);
    EXPECT_EQ(GLSLJumpStatement(Token(73, 0, 0)).symbol, 73);
    EXPECT_EQ(GLSLJumpStatement(Token(74, 0, 0)).symbol, 74);
    GLSLJumpStatement returnValue(primary("v"));
    EXPECT_EQ(returnValue.symbol, 74);
    EXPECT_EQ(returnValue.keyword, nullptr);
}

TEST(SyntaxTree, SymbolsTakenFromTokensAndMembers)
{
    EXPECT_EQ(GLSLBinaryExpression(Token(38, 0, 0), nullptr, nullptr).symbol, 38);
    EXPECT_EQ(GLSLFunctionCall(nameToken("f", 147)).symbol, 147);
    EXPECT_EQ(GLSLCondition(primary("e"), typeSpec("int"), nameToken("i")).symbol, 142);
    EXPECT_EQ(GLSLFunctionPrototype(nameToken("main"), nullptr).symbol, 142);
    EXPECT_EQ(GLSLFieldDeclaration(nullptr, nameToken("Block"), nullptr).symbol, 142);
    EXPECT_EQ(GLSLStructSpecifier(Token(153, 0, 0), nameToken("I"), nullptr).symbol, 153);
    EXPECT_EQ(GLSLTypeSpecifier(Token(93, 0, 0)).symbol, 93);
    EXPECT_EQ(GLSLTypeSpecifier("MyType").symbol, 142);
    EXPECT_EQ(GLSLVariable(nameToken("v")).symbol, 142);
    EXPECT_EQ(GLSLInterpolationQualifier(Token(57, 0, 0)).symbol, 57);
    GLSLStructDeclarationList members(std::make_unique<GLSLDeclarationList>(nullptr, variable("x")));
    EXPECT_EQ(members.symbol, 142);
    GLSLFunctionDeclaration declaration(std::make_unique<GLSLFunctionPrototype>(nameToken("g", 147), nullptr));
    EXPECT_EQ(declaration.symbol, 147);
    GLSLDeclarationList empty(nullptr, std::vector<std::unique_ptr<GLSLVariable>>{});
    EXPECT_EQ(empty.symbol, 152);
}

TEST(SyntaxTree, ConstructorsCloneTokens)
{
    auto name = std::make_unique<StringGenericToken>(142, "a");
    name->line = 3;
    name->column = 9;
    GLSLPrimaryExpression primaryExpression(*name);
    GLSLFunctionCall call(*name);
    GLSLVariable var(*name, false, nullptr, nullptr, name.get());
    const Token* original = name.get();
    name.reset(); // the nodes keep their own clones
    ASSERT_NE(primaryExpression.token, nullptr);
    EXPECT_NE(primaryExpression.token.get(), original);
    EXPECT_EQ(dynamic_cast<TextToken&>(*primaryExpression.token).value, "a");
    EXPECT_EQ(primaryExpression.token->line, 3);
    EXPECT_EQ(primaryExpression.token->column, 9);
    ASSERT_NE(call.token, nullptr);
    ASSERT_NE(call.name, nullptr);
    EXPECT_NE(static_cast<Token*>(call.name.get()), call.token.get()); // two clones
    EXPECT_EQ(dynamicType(*call.token), typeid(StringGenericToken));
    EXPECT_EQ(var.tag->value, "a");
}

TEST(SyntaxTree, LayoutQualifier)
{
    auto identifier = std::make_unique<StringGenericToken>(142, "location");
    identifier->line = 7;
    identifier->column = 8;
    auto value = std::make_unique<ConstantToken>(145, "0", 0, 1);
    GLSLLayoutQualifier plain(*identifier);
    GLSLLayoutQualifier withValue(*identifier, *value);
    identifier.reset();
    value.reset();

    ASSERT_NE(plain.token, nullptr);
    EXPECT_EQ(dynamicType(*plain.token), typeid(Token));
    EXPECT_EQ(plain.token->id, 55);
    EXPECT_EQ(plain.token->line, 0);
    EXPECT_EQ(plain.token->column, 0);
    EXPECT_EQ(plain.firstIdentifier->value, "location");
    EXPECT_EQ(plain.firstIdentifier->line, 7);
    ASSERT_EQ(plain.entries.size(), 1u);
    EXPECT_EQ(plain.entries[0].identifier->value, "location");
    EXPECT_NE(plain.entries[0].identifier.get(), plain.firstIdentifier.get());
    EXPECT_EQ(plain.entries[0].value, nullptr);

    ASSERT_EQ(withValue.entries.size(), 1u);
    ASSERT_NE(withValue.entries[0].value, nullptr);
    EXPECT_EQ(withValue.entries[0].value->value, "0");
    EXPECT_EQ(withValue.entries[0].value->id, 145);

    StringGenericToken second(142, "std140");
    withValue.addIdWithValue(second, nullptr);
    ConstantToken three(145, "3");
    withValue.addIdWithValue(StringGenericToken(142, "binding"), &three);
    ASSERT_EQ(withValue.entries.size(), 3u);
    EXPECT_EQ(withValue.entries[1].identifier->value, "std140");
    EXPECT_EQ(withValue.entries[1].value, nullptr);
    EXPECT_EQ(withValue.entries[2].value->value, "3");
}

TEST(SyntaxTree, TypeQualifierAndParameter)
{
    GLSLTypeQualifier qualifier(std::make_unique<GLSLStorageQualifier>(nameToken("out", 50), true), nullptr, nullptr,
                                true);
    ASSERT_NE(qualifier.token, nullptr);
    EXPECT_EQ(dynamicType(*qualifier.token), typeid(Token));
    EXPECT_EQ(qualifier.token->id, 152);
    EXPECT_TRUE(qualifier.invariant);
    EXPECT_TRUE(qualifier.storage->centroid);

    GLSLParameter parameter(typeSpec("vec3"), std::make_unique<GLSLParameterQualifier>(nameToken("inout", 49)), true,
                            variable("v"));
    EXPECT_TRUE(parameter.isConst);
    EXPECT_EQ(parameter.qualifier->symbol, 49);
    EXPECT_EQ(parameter.variable->name->value, "v");
}

TEST(SyntaxTree, VariableFromNameAndLength)
{
    GLSLVariable array("b", 4);
    EXPECT_EQ(array.symbol, 142);
    EXPECT_EQ(array.name->id, 142);
    EXPECT_EQ(array.name->value, "b");
    EXPECT_TRUE(array.isArray);
    auto* size = dynamic_cast<GLSLPrimaryExpression*>(array.arraySize.get());
    ASSERT_NE(size, nullptr);
    auto* literal = dynamic_cast<ConstantToken*>(size->token.get());
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(literal->id, 145);
    EXPECT_EQ(literal->value, "4");
    EXPECT_EQ(size->symbol, 145);
    EXPECT_EQ(size->expression, nullptr);

    GLSLVariable plain("c", 0);
    EXPECT_FALSE(plain.isArray);
    EXPECT_EQ(plain.arraySize, nullptr);
    EXPECT_EQ(plain.initializer, nullptr);
    EXPECT_EQ(plain.tag, nullptr);
}

TEST(SyntaxTree, ForStatementForms)
{
    GLSLForStatement rest(std::make_unique<GLSLCondition>(primary("c")), primary("s"));
    EXPECT_EQ(rest.init, nullptr);
    EXPECT_EQ(rest.body, nullptr);
    EXPECT_FALSE(rest.newScope);
    rest.init = std::make_unique<GLSLExpressionStatement>(nullptr);
    rest.body = std::make_unique<GLSLCompoundStatement>(nullptr, false);
    EXPECT_EQ(rest.getType(), 40);
}

TEST(SyntaxTree, Annotations)
{
    GLSLDeclarationList declaration(nullptr, variable("x"));
    EXPECT_EQ(declaration.leadingAnnotation, nullptr);
    EXPECT_EQ(declaration.trailingAnnotation, nullptr);
    AnnotationToken annotation(149, "note");
    declaration.setLeadingAnnotation(annotation);
    declaration.setTrailingAnnotation(AnnotationToken(150, "after"));
    ASSERT_NE(declaration.leadingAnnotation, nullptr);
    EXPECT_NE(declaration.leadingAnnotation.get(), &annotation);
    EXPECT_EQ(declaration.leadingAnnotation->value, "note");
    EXPECT_EQ(declaration.trailingAnnotation->id, 150);
}

TEST(SyntaxTree, CompoundStatementScopeFlag)
{
    EXPECT_TRUE(GLSLCompoundStatement(nullptr, true).newScope);
    EXPECT_FALSE(GLSLCompoundStatement(std::make_unique<GLSLStatementList>(), false).newScope);
    EXPECT_FALSE(GLSLExpressionStatement(nullptr).newScope);
}

TEST(SyntaxTree, DeleteTreeWithNullFieldsAndNullEntries)
{
    auto unit = makeEveryKindTree();
    unit->declarations.push_back(nullptr);
    auto list = std::make_unique<GLSLStatementList>();
    list->statements.push_back(nullptr);
    list->statements.push_back(std::make_unique<GLSLExpressionStatement>(nullptr));
    list->statements.push_back(nullptr);
    unit->declarations.push_back(
        std::make_unique<GLSLFunctionDefinition>(std::make_unique<GLSLFunctionPrototype>(nameToken("h"), nullptr),
                                                 std::make_unique<GLSLCompoundStatement>(std::move(list), false)));
    auto call = std::make_unique<GLSLFunctionCall>(nameToken("f"));
    call->arguments.push_back(nullptr);
    call->arguments.push_back(primary("a"));
    auto expressionList = std::make_unique<GLSLExpressionList>(Token(31, 0, 0));
    expressionList->expressions.push_back(std::move(call));
    expressionList->expressions.push_back(nullptr);
    unit->children.push_back(nullptr);
    unit->addChild(std::move(expressionList));
    unit->addChild(nullptr);
    EXPECT_EQ(unit->children.size(), 2u);
    unit.reset(); // LeakSanitizer and AddressSanitizer check the rest
}

TEST(SyntaxTree, NestedTreesDelete)
{
    // Chains of nested expressions and statements.
    std::unique_ptr<GLSLExpression> expression = primary("x");
    for (int i = 0; i < 2000; ++i)
        expression = std::make_unique<GLSLUnaryExpression>(Token(36, 0, 0), std::move(expression));
    std::unique_ptr<GLSLStatement> statement = std::make_unique<GLSLExpressionStatement>(std::move(expression));
    for (int i = 0; i < 2000; ++i)
        statement =
            std::make_unique<GLSLCompoundStatement>(std::make_unique<GLSLStatementList>(std::move(statement)), true);
    statement.reset();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
