#include "SyntaxTreeSupport.h"

namespace kglsl::test
{

namespace
{

std::string textOf(const Token* token)
{
    if (auto* text = dynamic_cast<const TextToken*>(token))
        return text->value;
    return token ? std::to_string(token->id) : std::string();
}

} // namespace

std::string nodeLabel(const char* operation, GLSLNode* node)
{
    std::string label = operation;
    std::string detail;
    if (auto* p = dynamic_cast<GLSLPrimaryExpression*>(node))
        detail = textOf(p->token.get());
    else if (auto* s = dynamic_cast<GLSLStructSpecifier*>(node))
        detail = textOf(s->structName.get());
    else if (auto* t = dynamic_cast<GLSLTypeSpecifier*>(node))
        detail = textOf(t->name.get());
    else if (auto* v = dynamic_cast<GLSLVariable*>(node))
        detail = textOf(v->name.get());
    else if (auto* f = dynamic_cast<GLSLFunctionPrototype*>(node))
        detail = textOf(f->name.get());
    else if (auto* j = dynamic_cast<GLSLJumpStatement*>(node))
        detail = std::to_string(j->symbol);
    else if (auto* q = dynamic_cast<GLSLQualifier*>(node))
        detail = std::to_string(q->symbol);
    else if (auto* x = dynamic_cast<GLSLPostfixExpression*>(node))
        detail = std::to_string(x->symbol);
    if (!detail.empty())
        label += " " + detail;
    return label;
}

std::unique_ptr<GLSLTranslation> makeEveryKindTree()
{
    auto unit = std::make_unique<GLSLTranslation>();

    // 1. uniform block: flat uniform layout(std140) Block { vec4 c; } inst[2];
    {
        auto qualifier =
            std::make_unique<GLSLTypeQualifier>(std::make_unique<GLSLStorageQualifier>(nameToken("uniform", 51), false),
                                                std::make_unique<GLSLInterpolationQualifier>(nameToken("flat", 56)),
                                                std::make_unique<GLSLLayoutQualifier>(nameToken("std140")), false);
        auto members = std::make_unique<GLSLStructDeclarationList>(
            std::make_unique<GLSLDeclarationList>(typeSpec("vec4"), variable("c")));
        auto block =
            std::make_unique<GLSLFieldDeclaration>(std::move(qualifier), nameToken("Block"), std::move(members));
        block->instance = std::make_unique<GLSLVariable>(nameToken("inst"), true, primary("2"));
        unit->declarations.push_back(std::move(block));
    }
    // 2. const highp struct S { x; float m(); }[3] s[n] = i0;
    {
        auto members =
            std::make_unique<GLSLStructDeclarationList>(std::make_unique<GLSLDeclarationList>(nullptr, variable("x")));
        members->declarations.push_back(std::make_unique<GLSLFunctionDefinition>(
            std::make_unique<GLSLFunctionPrototype>(nameToken("m"), typeSpec("float")), nullptr));
        auto spec = std::make_unique<GLSLStructSpecifier>(nameToken("struct", 75), nameToken("S"), std::move(members));
        spec->qualifier = std::make_unique<GLSLTypeQualifier>(
            std::make_unique<GLSLStorageQualifier>(nameToken("const", 47), false), nullptr, nullptr, false);
        spec->precision = std::make_unique<GLSLPrecisionQualifier>(nameToken("highp", 60));
        spec->isArray = true;
        spec->arraySize = primary("3");
        auto s = std::make_unique<GLSLVariable>(nameToken("s"), true, primary("n"), primary("i0"));
        unit->declarations.push_back(std::make_unique<GLSLDeclarationList>(std::move(spec), std::move(s)));
    }
    // 3. void g(in int p);
    {
        auto prototype = std::make_unique<GLSLFunctionPrototype>(nameToken("g"), typeSpec("void"));
        prototype->parameters.push_back(std::make_unique<GLSLParameter>(
            typeSpec("int"), std::make_unique<GLSLParameterQualifier>(nameToken("in", 48)), false, variable("p")));
        unit->declarations.push_back(std::make_unique<GLSLFunctionDeclaration>(std::move(prototype)));
    }
    // 4. void main() { ... }
    {
        auto statements = std::make_unique<GLSLStatementList>();
        auto& list = statements->statements;
        list.push_back(std::make_unique<GLSLDeclarationStatement>(
            std::make_unique<GLSLDeclarationList>(typeSpec("int"), variable("k"))));
        list.push_back(std::make_unique<GLSLExpressionStatement>(std::make_unique<GLSLAssignmentExpression>(
            Token(34, 0, 0), primary("k"),
            std::make_unique<GLSLBinaryExpression>(
                Token(38, 0, 0), std::make_unique<GLSLUnaryExpression>(Token(36, 0, 0), primary("a")),
                std::make_unique<GLSLPostfixExpression>(Token(24, 0, 0), primary("arr"), nullptr, primary("idx"))))));
        list.push_back(
            std::make_unique<GLSLSelectionStatement>(primary("c1"), std::make_unique<GLSLExpressionStatement>(nullptr),
                                                     std::make_unique<GLSLCompoundStatement>(nullptr, true)));
        {
            auto body = std::make_unique<GLSLStatementList>(std::make_unique<GLSLCaseLabel>(primary("one")));
            body->statements.push_back(std::make_unique<GLSLCaseLabel>(nullptr));
            body->statements.push_back(std::make_unique<GLSLJumpStatement>(Token(71, 0, 0)));
            list.push_back(std::make_unique<GLSLSwitchStatement>(primary("sw"), std::move(body)));
        }
        {
            auto call = std::make_unique<GLSLFunctionCall>(typeSpec("vec2"));
            call->object = primary("obj");
            call->arguments.push_back(primary("x1"));
            call->arguments.push_back(primary("x2"));
            list.push_back(std::make_unique<GLSLWhileStatement>(
                std::make_unique<GLSLCondition>(primary("w"), typeSpec("bool"), nameToken("b")),
                std::make_unique<GLSLExpressionStatement>(std::move(call))));
        }
        list.push_back(std::make_unique<GLSLDoWhileStatement>(
            std::make_unique<GLSLRawCodeStatement>("raw();"),
            std::make_unique<GLSLConditionalExpression>(primary("q"), primary("t"), primary("f"))));
        list.push_back(std::make_unique<GLSLForStatement>(
            std::make_unique<GLSLExpressionStatement>(
                std::make_unique<GLSLExpressionList>(Token(31, 0, 0), primary("e1"), primary("e2"))),
            std::make_unique<GLSLCondition>(primary("fc")),
            std::make_unique<GLSLPostfixExpression>(Token(3, 0, 0), primary("i")),
            std::make_unique<GLSLJumpStatement>(primary("rv"))));
        list.push_back(std::make_unique<GLSLJumpStatement>(Token(72, 0, 0)));
        unit->declarations.push_back(std::make_unique<GLSLFunctionDefinition>(
            std::make_unique<GLSLFunctionPrototype>(nameToken("main"), typeSpec("void")),
            std::make_unique<GLSLCompoundStatement>(std::move(statements), false)));
    }
    return unit;
}

std::vector<std::string> everyKindWalk()
{
    return {
        "Translation",
        "FieldDeclaration",
        "TypeQualifier 152",
        "InterpolationQualifier 56",
        "StorageQualifier 51",
        "LayoutQualifier 55",
        "StructDeclarationList",
        "DeclarationList",
        "TypeSpecifier vec4",
        "Variable c",
        "Variable inst",
        "PrimaryExpression 2",
        "DeclarationList",
        "StructSpecifier S",
        "TypeQualifier 152",
        "StorageQualifier 47",
        "PrecisionQualifier 60",
        "PrimaryExpression 3",
        "StructDeclarationList",
        "DeclarationList",
        "Variable x",
        "FunctionDefinition",
        "FunctionPrototype m",
        "TypeSpecifier float",
        "Variable s",
        "PrimaryExpression i0",
        "PrimaryExpression n",
        "FunctionDeclaration",
        "FunctionPrototype g",
        "TypeSpecifier void",
        "Parameter",
        "TypeSpecifier int",
        "ParameterQualifier 48",
        "Variable p",
        "FunctionDefinition",
        "FunctionPrototype main",
        "TypeSpecifier void",
        "CompoundStatement",
        "StatementList",
        "DeclarationStatement",
        "DeclarationList",
        "TypeSpecifier int",
        "Variable k",
        "ExpressionStatement",
        "AssignmentExpression",
        "PrimaryExpression k",
        "BinaryExpression",
        "UnaryExpression",
        "PrimaryExpression a",
        "PostfixExpression 24",
        "PrimaryExpression idx",
        "PrimaryExpression arr",
        "SelectionStatement",
        "PrimaryExpression c1",
        "ExpressionStatement",
        "CompoundStatement",
        "SwitchStatement",
        "PrimaryExpression sw",
        "StatementList",
        "CaseLabel",
        "PrimaryExpression one",
        "CaseLabel",
        "JumpStatement 71",
        "WhileStatement",
        "Condition",
        "PrimaryExpression w",
        "TypeSpecifier bool",
        "ExpressionStatement",
        "FunctionCall",
        "TypeSpecifier vec2",
        "PrimaryExpression obj",
        "PrimaryExpression x1",
        "PrimaryExpression x2",
        "DoWhileStatement",
        "RawCodeStatement",
        "ConditionalExpression",
        "PrimaryExpression q",
        "PrimaryExpression t",
        "PrimaryExpression f",
        "ForStatement",
        "ExpressionStatement",
        "ExpressionList",
        "PrimaryExpression e1",
        "PrimaryExpression e2",
        "Condition",
        "PrimaryExpression fc",
        "PostfixExpression 3",
        "PrimaryExpression i",
        "JumpStatement 74",
        "PrimaryExpression rv",
        "JumpStatement 72",
    };
}

namespace
{

std::string describeToken(const Token* token)
{
    if (!token)
        return "-";
    std::string text = std::to_string(token->id);
    if (auto* withText = dynamic_cast<const TextToken*>(token))
        text += "'" + withText->value + "'";
    return text;
}

std::string describeNode(GLSLNode* node, bool structKeywordIgnored)
{
    std::string text = "kind " + std::to_string(node->getType()) + " symbol " + std::to_string(node->symbol);
    auto add = [&text](const char* field, const Token* token) {
        text += std::string(" ") + field + "=" + describeToken(token);
    };
    auto flag = [&text](const char* field, bool value) {
        if (value)
            text += std::string(" ") + field;
    };
    if (auto* e = dynamic_cast<GLSLExpression*>(node))
        add("token", e->token.get());
    if (auto* q = dynamic_cast<GLSLQualifier*>(node))
        add("token", q->token.get());
    if (auto* s = dynamic_cast<GLSLStructSpecifier*>(node))
    {
        if (structKeywordIgnored)
            text = "kind " + std::to_string(node->getType());
        else
            add("keyword", s->name.get());
        add("name", s->structName.get());
        add("base", s->baseName.get());
        flag("array", s->isArray);
    }
    else if (auto* t = dynamic_cast<GLSLTypeSpecifier*>(node))
    {
        add("name", t->name.get());
        flag("array", t->isArray);
    }
    if (auto* v = dynamic_cast<GLSLVariable*>(node))
    {
        add("name", v->name.get());
        add("tag", v->tag.get());
        flag("array", v->isArray);
    }
    if (auto* c = dynamic_cast<GLSLFunctionCall*>(node))
        add("name", c->name.get());
    if (auto* p = dynamic_cast<GLSLPostfixExpression*>(node))
        add("field", p->field.get());
    if (auto* l = dynamic_cast<GLSLLayoutQualifier*>(node))
    {
        add("first", l->firstIdentifier.get());
        for (const auto& entry : l->entries)
        {
            add("id", entry.identifier.get());
            add("value", entry.value.get());
        }
    }
    if (auto* q = dynamic_cast<GLSLTypeQualifier*>(node))
        flag("invariant", q->invariant);
    if (auto* s = dynamic_cast<GLSLStorageQualifier*>(node))
        flag("centroid", s->centroid);
    if (auto* f = dynamic_cast<GLSLFieldDeclaration*>(node))
        add("block", f->blockName.get());
    if (auto* p = dynamic_cast<GLSLFunctionPrototype*>(node))
        add("name", p->name.get());
    if (auto* p = dynamic_cast<GLSLParameter*>(node))
        flag("const", p->isConst);
    if (auto* c = dynamic_cast<GLSLCondition*>(node))
        add("name", c->name.get());
    if (auto* j = dynamic_cast<GLSLJumpStatement*>(node))
        add("keyword", j->keyword.get());
    if (auto* r = dynamic_cast<GLSLRawCodeStatement*>(node))
        text += " code='" + r->code + "'";
    if (auto* s = dynamic_cast<GLSLStatement*>(node))
        flag("newScope", s->newScope);
    if (auto* d = dynamic_cast<GLSLDeclaration*>(node))
    {
        add("leading", d->leadingAnnotation.get());
        add("trailing", d->trailingAnnotation.get());
    }
    if (auto* f = dynamic_cast<GLSLFunctionDefinition*>(node))
        flag("abstract", !f->body);
    return text;
}

class TreeDumper : public DefaultVisitor
{
public:
    explicit TreeDumper(bool structKeywordIgnored) : structKeywordIgnored(structKeywordIgnored) {}

#define KGLSL_DUMP_VISIT(Name)                                                                                         \
    void visit##Name(GLSL##Name* node) override                                                                        \
    {                                                                                                                  \
        text += std::string(2 * depth, ' ') + #Name + " " + describeNode(node, structKeywordIgnored) + "\n";           \
        ++depth;                                                                                                       \
        DefaultVisitor::visit##Name(node);                                                                             \
        --depth;                                                                                                       \
    }
    KGLSL_FOR_EACH_NODE_KIND(KGLSL_DUMP_VISIT)
#undef KGLSL_DUMP_VISIT

    std::string text;

private:
    bool structKeywordIgnored;
    size_t depth = 0;
};

} // namespace

std::string dumpTree(GLSLNode* root, bool structKeywordIgnored)
{
    TreeDumper dumper(structKeywordIgnored);
    dumper.visitChild(root);
    return dumper.text;
}

} // namespace kglsl::test
