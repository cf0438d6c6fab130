// The rewriter base (a tree's independent copy, children rewritten in their
// fixed order), the scope-aware rewriter's scopes and the inline rewriter's
// identifier substitution.
#include <kglsl/InlineRewriter.h>
#include <kglsl/ScopeAwareRewriter.h>

#include "DialectCorpus.h"
#include "RewriteTestSupport.h"
#include "SyntaxTreeSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

using namespace kglsl;
using namespace kglsl::test;

// Every node and token object a tree holds, by address.
class ObjectCollector : public DefaultVisitor
{
public:
#define KGLSL_COLLECT_VISIT(Name)                                                                                      \
    void visit##Name(GLSL##Name* node) override                                                                        \
    {                                                                                                                  \
        collect(node);                                                                                                 \
        DefaultVisitor::visit##Name(node);                                                                             \
    }
    KGLSL_FOR_EACH_NODE_KIND(KGLSL_COLLECT_VISIT)
#undef KGLSL_COLLECT_VISIT

    std::set<const void*> objects;

private:
    void token(const Token* t)
    {
        if (t)
            objects.insert(t);
    }

    void collect(GLSLNode* node)
    {
        objects.insert(node);
        if (auto* e = dynamic_cast<GLSLExpression*>(node))
            token(e->token.get());
        if (auto* q = dynamic_cast<GLSLQualifier*>(node))
            token(q->token.get());
        if (auto* t = dynamic_cast<GLSLTypeSpecifier*>(node))
            token(t->name.get());
        if (auto* s = dynamic_cast<GLSLStructSpecifier*>(node))
        {
            token(s->structName.get());
            token(s->baseName.get());
        }
        if (auto* v = dynamic_cast<GLSLVariable*>(node))
        {
            token(v->name.get());
            token(v->tag.get());
        }
        if (auto* c = dynamic_cast<GLSLFunctionCall*>(node))
            token(c->name.get());
        if (auto* p = dynamic_cast<GLSLPostfixExpression*>(node))
            token(p->field.get());
        if (auto* l = dynamic_cast<GLSLLayoutQualifier*>(node))
        {
            token(l->firstIdentifier.get());
            for (const auto& entry : l->entries)
            {
                token(entry.identifier.get());
                token(entry.value.get());
            }
        }
        if (auto* f = dynamic_cast<GLSLFieldDeclaration*>(node))
            token(f->blockName.get());
        if (auto* p = dynamic_cast<GLSLFunctionPrototype*>(node))
            token(p->name.get());
        if (auto* c = dynamic_cast<GLSLCondition*>(node))
            token(c->name.get());
        if (auto* j = dynamic_cast<GLSLJumpStatement*>(node))
            token(j->keyword.get());
        if (auto* d = dynamic_cast<GLSLDeclaration*>(node))
        {
            token(d->leadingAnnotation.get());
            token(d->trailingAnnotation.get());
        }
    }
};

std::set<const void*> objectsOf(GLSLNode* root)
{
    ObjectCollector collector;
    collector.visitChild(root);
    return collector.objects;
}

std::unique_ptr<GLSLNode> copyOf(GLSLNode* node)
{
    Rewriter rewriter;
    return rewriter.rewrite(node);
}

// --- The copy rule ---------------------------------------------------------------------------

TEST(Rewriter, RewritingNullGivesNull)
{
    Rewriter rewriter;
    EXPECT_EQ(rewriter.rewrite(nullptr), nullptr);
}

TEST(Rewriter, CopyOfEveryNodeKindHasTheSameShapeAndSharesNothing)
{
    auto original = makeEveryKindTree();
    original->declarations.front()->symbol = 99; // symbols are copied as they are
    auto* block = dynamic_cast<GLSLFieldDeclaration*>(original->declarations.front().get());
    ASSERT_NE(block, nullptr);
    block->setLeadingAnnotation(AnnotationToken(149, "//$ lead"));
    const ConstantToken sixteen(145, "16");
    block->qualifier->layout->addIdWithValue(StringGenericToken(142, "max_vertices"), &sixteen);

    const std::string expectedDump = dumpTree(original.get());
    const std::string expectedText = printed(original.get());
    std::unique_ptr<GLSLNode> copy = copyOf(original.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dumpTree(copy.get()), expectedDump);

    const std::set<const void*> originalObjects = objectsOf(original.get());
    for (const void* object : objectsOf(copy.get()))
        EXPECT_EQ(originalObjects.count(object), 0u) << "shared object";

    // The copy depends on nothing of the original (ASan checks the reads).
    original.reset();
    EXPECT_EQ(dumpTree(copy.get()), expectedDump);
    EXPECT_EQ(printed(copy.get()), expectedText);
}

TEST(Rewriter, CopiesOfParsedUnitsPrintIdentically)
{
    for (const char* source : {dialect_corpus::kVertexShader, dialect_corpus::kFragmentShader, dialect_corpus::kStructs,
                               dialect_corpus::kControlFlow, dialect_corpus::kOperators})
    {
        auto original = parseSource(source);
        ASSERT_NE(original, nullptr);
        const std::string text = printed(original.get());
        const std::string dump = dumpTree(original.get());
        auto copy = copyOf(original.get());
        original.reset();
        EXPECT_EQ(printed(copy.get()), text);
        EXPECT_EQ(dumpTree(copy.get()), dump);
    }
}

TEST(Rewriter, LayoutQualifierEntriesKeepTheirValuesOnlyWhereGiven)
{
    auto original = parseSource("layout (points) in;\nlayout (line_strip, max_vertices = 16) out;\n");
    ASSERT_NE(original, nullptr);
    auto copy = copyOf(original.get());
    original.reset();
    auto layoutOf = [&](size_t i) {
        auto* list =
            dynamic_cast<GLSLDeclarationList*>(static_cast<GLSLTranslation*>(copy.get())->declarations[i].get());
        return list->type->qualifier->layout.get();
    };
    ASSERT_EQ(layoutOf(0)->entries.size(), 1u);
    EXPECT_EQ(layoutOf(0)->entries[0].identifier->value, "points");
    EXPECT_EQ(layoutOf(0)->entries[0].value, nullptr);
    ASSERT_EQ(layoutOf(1)->entries.size(), 2u);
    EXPECT_EQ(layoutOf(1)->entries[0].value, nullptr);
    ASSERT_NE(layoutOf(1)->entries[1].value, nullptr);
    EXPECT_EQ(layoutOf(1)->entries[1].value->value, "16");
    EXPECT_EQ(layoutOf(1)->token->id, glsl::terminal::Layout);
    EXPECT_EQ(printed(copy.get()), "layout (points) in ;\nlayout (line_strip, max_vertices = 16) out ;\n");
}

TEST(Rewriter, FunctionCallNameIsClonedTwiceAndAConstructorCallHasNeither)
{
    auto call = parseExpression("f(a, b)");
    auto copy = copyOf(call.get());
    auto* copied = dynamic_cast<GLSLFunctionCall*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->name, nullptr);
    ASSERT_NE(copied->token, nullptr);
    EXPECT_NE(static_cast<const void*>(copied->name.get()), static_cast<const void*>(copied->token.get()));
    EXPECT_EQ(copied->name->value, "f");
    EXPECT_EQ(dynamic_cast<TextToken*>(copied->token.get())->value, "f");
    EXPECT_EQ(copied->constructorType, nullptr);

    auto constructor = copyOf(parseExpression("vec2(a, b)").get());
    auto* constructed = dynamic_cast<GLSLFunctionCall*>(constructor.get());
    ASSERT_NE(constructed, nullptr);
    EXPECT_EQ(constructed->name, nullptr);
    EXPECT_EQ(constructed->token, nullptr);
    ASSERT_NE(constructed->constructorType, nullptr);
    EXPECT_EQ(printed(constructed), "vec2(a, b)");
}

TEST(Rewriter, JumpWithoutKeywordTokenIsAReturnAndStructArrayFlagFollowsTheSize)
{
    GLSLJumpStatement keywordless(primary("v"));
    keywordless.symbol = glsl::terminal::Break; // whatever the symbol, no keyword makes a return
    auto jump = copyOf(&keywordless);
    auto* copied = dynamic_cast<GLSLJumpStatement*>(jump.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->keyword, nullptr);
    EXPECT_EQ(copied->symbol, glsl::terminal::Return);
    EXPECT_EQ(printed(copied), "return v;\n");

    // A flag without size, and a size without flag: the copy's flag says
    // whether it has a size.
    GLSLStructSpecifier flagged(StringGenericToken(75, "struct"), StringGenericToken(142, "A"), nullptr);
    flagged.isArray = true;
    GLSLStructSpecifier sized(StringGenericToken(75, "struct"), StringGenericToken(142, "B"), nullptr);
    sized.arraySize = primary("2");
    EXPECT_FALSE(dynamic_cast<GLSLStructSpecifier*>(copyOf(&flagged).get())->isArray);
    EXPECT_TRUE(dynamic_cast<GLSLStructSpecifier*>(copyOf(&sized).get())->isArray);
}

// Records the primary expressions and variables in the order the rewriter
// reaches them.
class OrderRecorder : public Rewriter
{
public:
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override
    {
        if (auto* text = dynamic_cast<TextToken*>(node->token.get()))
            order.push_back(text->value);
        Rewriter::visitPrimaryExpression(node);
    }
    void visitVariable(GLSLVariable* node) override
    {
        order.push_back("var " + node->name->value);
        Rewriter::visitVariable(node);
    }
    std::vector<std::string> order;
};

struct OrderCase
{
    const char* statements;
    std::vector<std::string> order;
};

TEST(Rewriter, ChildrenAreRewrittenInTheirFixedOrder)
{
    const OrderCase cases[] = {
        {"if (c) t; else e;", {"e", "t", "c"}},
        {"x = a + b;", {"b", "a", "x"}},
        {"x = c ? t : f;", {"f", "t", "c", "x"}},
        {"while (c) b;", {"b", "c"}},
        {"do b; while (c);", {"b", "c"}},
        {"for (i = a; c; s) b;", {"a", "i", "s", "c", "b"}},
        {"switch (s) { case k: b; }", {"k", "b", "s"}},
        {"a[i + j]++;", {"j", "i", "a"}},
        {"o.m(p, q);", {"o", "p", "q"}},
        {"(a, b);", {"a", "b"}},
        {"float v[n] = w, u = z;", {"var v", "w", "n", "var u", "z"}},
        {"return -r;", {"r"}},
    };
    for (const OrderCase& c : cases)
    {
        auto unit = parseSource(std::string("void f() { ") + c.statements + " }");
        ASSERT_NE(unit, nullptr) << c.statements;
        auto* body = dynamic_cast<GLSLFunctionDefinition*>(unit->declarations.front().get())->body.get();
        OrderRecorder recorder;
        auto copy = recorder.rewrite(body);
        EXPECT_EQ(recorder.order, c.order) << c.statements;
        EXPECT_EQ(printed(copy.get()), printed(body)) << c.statements;
    }

    // A function definition: its body before its prototype.
    auto unit = parseSource("float f(float p) { return q; }");
    OrderRecorder recorder;
    recorder.rewrite(unit.get());
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"q", "var p"}));
}

// Removes every expression statement whose expression is the identifier "gone".
class Remover : public Rewriter
{
public:
    void visitExpressionStatement(GLSLExpressionStatement* node) override
    {
        auto* primaryExpression = dynamic_cast<GLSLPrimaryExpression*>(node->expression.get());
        auto* text = primaryExpression ? dynamic_cast<TextToken*>(primaryExpression->token.get()) : nullptr;
        if (text && text->value == "gone")
            return; // result stays empty
        Rewriter::visitExpressionStatement(node);
    }
};

TEST(Rewriter, ListsKeepTheirLengthWhenAnEntryIsRemoved)
{
    auto unit = parseSource("void f() { a; gone; b; gone; }");
    auto* body = dynamic_cast<GLSLFunctionDefinition*>(unit->declarations.front().get())->body.get();
    Remover remover;
    auto copy = remover.rewrite(body);
    auto* compound = dynamic_cast<GLSLCompoundStatement*>(copy.get());
    ASSERT_NE(compound, nullptr);
    const auto& statements = compound->statements->statements;
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_NE(statements[0], nullptr);
    EXPECT_EQ(statements[1], nullptr);
    EXPECT_NE(statements[2], nullptr);
    EXPECT_EQ(statements[3], nullptr);

    // rewriteList on its own: null entries of the list stay null.
    std::vector<std::unique_ptr<GLSLExpression>> list;
    list.push_back(primary("x"));
    list.push_back(nullptr);
    list.push_back(primary("y"));
    Rewriter rewriter;
    const auto copied = rewriter.rewriteList(list);
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(printed(copied[0].get()), "x");
    EXPECT_EQ(copied[1], nullptr);
    EXPECT_EQ(printed(copied[2].get()), "y");
}

// --- Scopes ----------------------------------------------------------------------------------

// Records, at every identifier it copies, what the innermost scope says of it.
class ScopeProbe : public ScopeAwareRewriter
{
public:
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override
    {
        auto* text = dynamic_cast<TextToken*>(node->token.get());
        if (text && text->id == glsl::terminal::Identifier)
        {
            const auto found = innermostScope().find(text->value);
            seen.push_back(text->value + ":" + (found == innermostScope().end() ? "-" : found->second.typeName));
            if (found != innermostScope().end())
                infos.push_back(found->second);
        }
        ScopeAwareRewriter::visitPrimaryExpression(node);
    }
    std::vector<std::string> seen;
    std::vector<TypeInfo> infos;
};

struct ScopeCase
{
    const char* source;
    std::vector<std::string> seen;
};

TEST(ScopeAwareRewriter, InnermostScopeAtEachIdentifier)
{
    const ScopeCase cases[] = {
        // Nested blocks, whatever their new-scope flag; assignments copy the
        // right side first.
        {"void f() { float a; { int a; x = a; } y = a; }", {"a:int", "x:-", "a:float", "y:-"}},
        // A parameter is visible in its body and not after the definition.
        {"void f(vec3 p) { q = p; } void g() { r = p; }", {"p:vec3", "q:-", "p:-", "r:-"}},
        // A loop variable: in the step, the condition and the body, not after.
        {"void f() { for (int i = 0; i < n; i++) { x = i; } y = i; }",
         {"i:int", "n:-", "i:int", "i:int", "x:-", "i:-", "y:-"}},
        // Declared twice in one scope: one entry, the later type.
        {"void f() { float a; int a; x = a; }", {"a:int", "x:-"}},
        // Arrays by the type's or the variable's flag.
        {"void f() { float[2] a; float b[3]; x = a + b; }", {"b:float", "a:float", "x:-"}},
        // A variable is declared after its own initializer is copied.
        {"void f() { float a = a; }", {"a:-"}},
    };
    for (const ScopeCase& c : cases)
    {
        auto unit = parseSource(c.source);
        ASSERT_NE(unit, nullptr) << c.source;
        ScopeProbe probe;
        auto copy = probe.rewrite(unit.get());
        EXPECT_EQ(probe.seen, c.seen) << c.source;
        EXPECT_EQ(probe.scopes.size(), 1u) << c.source;
        EXPECT_TRUE(probe.scopes.front().empty()) << c.source;
        EXPECT_EQ(printed(copy.get()), printed(unit.get())) << c.source;
    }
}

TEST(ScopeAwareRewriter, EntriesRecordTheirDeclarationAndKeepWhatAPassAdded)
{
    auto unit = parseSource("void f(float p[2]) { float a[3]; x = a + p; }");
    ScopeProbe probe;
    // A global the pass knows of as a flattened array of three elements.
    TypeInfo global;
    global.typeName = "float";
    global.isArray = true;
    global.isFlattenedArray = true;
    global.elementCount = 3;
    probe.scopes.front()["a"] = global;
    auto copy = probe.rewrite(unit.get());
    ASSERT_EQ(probe.infos.size(), 2u);

    auto* function = dynamic_cast<GLSLFunctionDefinition*>(unit->declarations.front().get());
    auto* copiedFunction =
        dynamic_cast<GLSLFunctionDefinition*>(static_cast<GLSLTranslation*>(copy.get())->declarations.front().get());
    // Locals point at the visited declaration statement, parameters at the
    // copied prototype.
    const TypeInfo& parameter = probe.infos[0];
    EXPECT_EQ(parameter.declaration, copiedFunction->prototype.get());
    EXPECT_TRUE(parameter.isArray);
    EXPECT_FALSE(parameter.isFlattenedArray);
    const TypeInfo& local = probe.infos[1];
    EXPECT_EQ(local.declaration, function->body->statements->statements.front().get());
    EXPECT_EQ(local.typeName, "float");
    EXPECT_TRUE(local.isArray);
    EXPECT_TRUE(local.isFlattenedArray);
    EXPECT_EQ(local.elementCount, 3);
    // The outermost scope is as the pass left it.
    ASSERT_EQ(probe.scopes.size(), 1u);
    EXPECT_EQ(probe.scopes.front().at("a"), global);
}

// --- Identifier substitution -------------------------------------------------------------------

struct InlineCase
{
    std::vector<std::pair<const char*, const char*>> replacements;
    const char* expression;
    const char* expected;
};

TEST(InlineRewriter, ReplacesEveryIdentifierKeyButNotFieldSelections)
{
    const InlineCase cases[] = {
        {{{"i", "2"}}, "a[i] + i", "a[2] + 2"},
        {{{"i", "2"}}, "v.i", "v.i"},
        {{{"i", "2"}}, "f(i, b[i].i, i++)", "f(2, b[2].i, 2++)"},
        {{{"i", "2"}}, "o.m(i).i", "o.m(2).i"},
        {{{"i", "2"}}, "(i)", "(2)"},
        {{{"i", "2"}}, "x = i ? y : z", "x = 2 ? y : z"},
        {{{"i", "2"}}, "ii + I", "ii + I"},
        // Identifiers inside a replacement are replaced too.
        {{{"i", "(j + 1)"}, {"j", "3"}}, "i * 2", "(3 + 1) * 2"},
        // A replacement naming its own key, and keys naming each other, end.
        {{{"i", "(i + 1)"}}, "i * 2", "(i + 1) * 2"},
        {{{"i", "j"}, {"j", "i"}}, "i + j", "i + j"},
        {{{"i", "v[i]"}}, "i", "v[i]"},
    };
    for (const InlineCase& c : cases)
    {
        InlineRewriter rewriter;
        for (const auto& [key, replacement] : c.replacements)
            rewriter.replacements[key] = parseExpression(replacement);
        auto expression = parseExpression(c.expression);
        auto copy = rewriter.rewrite(expression.get());
        EXPECT_EQ(printed(copy.get()), c.expected) << c.expression;
        // The visited expression is untouched.
        EXPECT_EQ(printed(expression.get()), c.expression);
    }
}

TEST(InlineRewriter, CopiesOutliveTheRewriterAndOneRewriterPerIteration)
{
    auto body = parseSource("void f() { s += w[i] * float(i); }");
    std::vector<std::unique_ptr<GLSLNode>> unrolled;
    for (int i = 0; i < 3; ++i)
    {
        InlineRewriter rewriter;
        rewriter.replacements["i"] = std::make_unique<GLSLPrimaryExpression>(
            ConstantToken(glsl::terminal::IntConstant, std::to_string(i), ConstantToken::Integer));
        unrolled.push_back(rewriter.rewrite(body.get()));
    }
    EXPECT_EQ(printed(unrolled[0].get()), "void f()\n{\n  s += w[0] * float(0);\n}\n\n");
    EXPECT_EQ(printed(unrolled[2].get()), "void f()\n{\n  s += w[2] * float(2);\n}\n\n");
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
