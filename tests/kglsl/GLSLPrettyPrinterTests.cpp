// The GLSL printer: its exact layout, the prototype printer, unary operators
// that must keep their blank, printing as a round trip through the parser, and
// printed plain GLSL checked by glslangValidator.
#include "support/GlslangValidation.h"

#include <kglsl/GLSLNodes.h>
#include <kglsl/GLSLParser.h>
#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/InlineRewriter.h>

#include "DialectCorpus.h"
#include "RewriteTestSupport.h"
#include "SyntaxTreeSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sstream>
#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

using namespace kglsl;
using namespace dialect_corpus;

std::unique_ptr<GLSLTranslation> parseUnit(const std::string& source, std::string* log = nullptr)
{
    std::istringstream stream(source);
    TokenMap typeNames;
    GLSLParser parser(stream, &typeNames);
    std::unique_ptr<ParseTreeNode> root = parser.parse();
    if (log)
        *log = parser.getLog();
    EXPECT_EQ(parser.getLog(), "  accepted.\n") << source;
    auto* unit = dynamic_cast<GLSLTranslation*>(root.get());
    if (!unit)
        return nullptr;
    root.release();
    return std::unique_ptr<GLSLTranslation>(unit);
}

std::string print(GLSLNode* node)
{
    std::ostringstream text;
    printGlsl(node, text);
    return text.str();
}

std::string printSource(const std::string& source)
{
    auto unit = parseUnit(source);
    return unit ? print(unit.get()) : std::string("<no tree>");
}

// The statements of `main`'s body, each printed on its own at level 0.
std::vector<std::string> printStatements(const std::string& statements)
{
    std::vector<std::string> result;
    auto unit = parseUnit("void main()\n{\n" + statements + "\n}\n");
    if (!unit)
        return result;
    auto* main = dynamic_cast<GLSLFunctionDefinition*>(unit->declarations.at(0).get());
    if (!main || !main->body || !main->body->statements)
        return result;
    for (const auto& statement : main->body->statements->statements)
        result.push_back(print(statement.get()));
    return result;
}

// --- Layout ---------------------------------------------------------------------

TEST(GLSLPrinter, StatementsAndBlocks)
{
    const std::string printed = printSource(R"(
int f(int n)
{
    int total = 0;
    if (n > 0) total = 1; else { total = 2; }
    while (n > 0) n--;
    for (int i = 0; i < n; i++) total += i;
    do { n++; } while (n < 3);
    do n--; while (n > 9);
    switch (n) { case 1: total = 3; break; default: return total; }
    {}
    ;
    return;
}
)");
    EXPECT_EQ(printed, "int f(int n)\n"
                       "{\n"
                       "  int total = 0;\n"
                       "  if (n > 0)\n"
                       "    total = 1;\n"
                       "  else\n"
                       "  {\n"
                       "    total = 2;\n"
                       "  }\n"
                       "  while (n > 0)\n"
                       "    n--;\n"
                       "  for (int i = 0;\n"
                       "  i < n; i++)\n"
                       "    total += i;\n"
                       "  do\n"
                       "  {\n"
                       "    n++;\n"
                       "  }\n"
                       "\n"
                       "  while (n < 3);\n"
                       "  do\n"
                       "    n--;\n"
                       "\n"
                       "  while (n > 9);\n"
                       "  switch (n)\n"
                       "  {\n"
                       "    case 1: total = 3;\n"
                       "    break;\n"
                       "    default: return total;\n"
                       "  }\n"
                       "  {\n"
                       "  }\n"
                       "  ;\n"
                       "  return;\n"
                       "}\n"
                       "\n");
}

TEST(GLSLPrinter, LoopsWithoutPartsAndDeclaringConditions)
{
    EXPECT_EQ(printStatements("for (;;) break;\nwhile (bool b = x) x = false;\nfor (; ; ) {}"),
              (std::vector<std::string>{"for (;\n; )\n  break;\n", "while (bool  b = x)\n  x = false;\n",
                                        "for (;\n; )\n{\n}\n"}));
}

TEST(GLSLPrinter, DeclarationsStructsAndLayouts)
{
    const std::string printed = printSource(R"(
struct Base { float a; };
struct Derived : Base { vec3 v[2]; float f(float x) { return x; } };
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
precision mediump float;
uniform highp vec4 color = vec4(1.0);
const float weights[3] = float[3](0.25, 0.5, 0.25);
uniform Block { mat4 m; } instance;
float g(in vec2 uv, const float k[2]);
float h(vec3);
flat out int a, b[2];
)");
    EXPECT_EQ(printed, "struct Base\n"
                       "{\n"
                       "  float a;\n"
                       "};\n"
                       "struct Derived : Base\n"
                       "{\n"
                       "  vec3 v[2];\n"
                       "  float f(float x)\n"
                       "  {\n"
                       "    return x;\n"
                       "  }\n"
                       "\n"
                       "};\n"
                       "layout (triangles) in ;\n"
                       "layout (triangle_strip, max_vertices = 3) out ;\n"
                       "precision mediump float;\n"
                       "uniform highp vec4 color = vec4(1.0);\n"
                       "const float weights[3] = float[3](0.25, 0.5, 0.25);\n"
                       "uniform Block\n"
                       "{\n"
                       "  mat4 m;\n"
                       "};\n"
                       "float g(in vec2 uv, const float k[2]);\n"
                       "float h(vec3 );\n"
                       "flat out int a, b[2];\n");
}

TEST(GLSLPrinter, Expressions)
{
    struct Case
    {
        const char* source;
        const char* printed;
    };
    const Case cases[] = {
        {"x = a + b * c;", "x = a + b * c;\n"},
        {"y = p ? q : r;", "y = p ? q : r;\n"},
        {"z = v.xy;", "z = v.xy;\n"},
        {"w = m[i + 1];", "w = m[i + 1];\n"},
        {"k++;", "k++;\n"},
        {"--k;", "--k;\n"},
        {"-k;", "-k;\n"},
        {"!b;", "!b;\n"},
        {"~k;", "~k;\n"},
        {"obj.method(1, 2);", "obj.method(1, 2);\n"},
        {"f();", "f();\n"},
        {"f(void);", "f();\n"},
        {"vec3(1.0);", "vec3(1.0);\n"},
        {"a = (b, c), d;", "a = (b, c), d;\n"},
        {"x <<= 1;", "x <<= 1;\n"},
        {"x = 1.5e-3 + 0x1Fu + 017 + .5;", "x = 1.5e-3 + 0x1Fu + 017 + .5;\n"},
        {"x = a.b.c(d)[2].e;", "x = a.b.c(d)[2].e;\n"},
        {"x = -(-y);", "x = -(-y);\n"},
        // Parentheses the source wrote are printed once, never doubled.
        {"x = (a + b) * (c - d) / (e % f);", "x = (a + b) * (c - d) / (e % f);\n"},
        {"x = a - (b - c) - (d);", "x = a - (b - c) - (d);\n"},
        {"x = (p ? q : r).y + -(a * b);", "x = (p ? q : r).y + -(a * b);\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printStatements(c.source), std::vector<std::string>{c.printed}) << c.source;
}

TEST(GLSLPrinter, EmptyPartsAndCaseLabels)
{
    EXPECT_EQ(printStatements("{}\n;\nreturn;\nreturn x;\ncase 1: x = 2;\ndefault: ;"),
              (std::vector<std::string>{"{\n}\n", ";\n", "return;\n", "return x;\n", "case 1: ", "x = 2;\n",
                                        "default: ", ";\n"}));
}

TEST(GLSLPrinter, NodesBuiltInCode)
{
    GLSLRawCodeStatement raw("gl_Position = p;");
    EXPECT_EQ(print(&raw), "gl_Position = p;");
    EXPECT_EQ(print(nullptr), "");

    // A variable made in code: an array whose size is an INTCONSTANT.
    GLSLVariable array("weights", 4);
    EXPECT_EQ(print(&array), "weights[4]");
}

// --- The prototype printer ------------------------------------------------------

TEST(GLSLPrinter, PrototypesWithoutParameterNames)
{
    auto unit = parseUnit("vec4 f(in vec2 uv, float k);\n"
                          "void g(const inout float w[3], vec3);\n"
                          "struct S { float x; };\n"
                          "S h();\n");
    ASSERT_TRUE(unit);
    auto prototype = [&](size_t i) {
        auto* declaration = dynamic_cast<GLSLFunctionDeclaration*>(unit->declarations.at(i).get());
        return declaration ? declaration->prototype.get() : nullptr;
    };
    EXPECT_EQ(printPrototype(prototype(0), true), "vec4 f(in vec2 , float )");
    EXPECT_EQ(printPrototype(prototype(0), false), "f(in vec2 , float )");
    EXPECT_EQ(printPrototype(prototype(1), true), "void g(const inout float [3], vec3 )");
    EXPECT_EQ(printPrototype(prototype(3), true), "S h()");
    EXPECT_EQ(printPrototype(nullptr, true), "");
}

// --- Unary operators keep the blank that separates them ----------------------------

TEST(GLSLPrinter, UnaryOperatorsBeforeASignReadBackAsWritten)
{
    const char* const statements[] = {"x = - -y;",  "x = + +y;",  "x = - +y;", "x = + -y;",
                                      "x = - --y;", "x = + ++y;", "x = ! -y;", "x = -y - -z;"};
    for (const char* statement : statements)
    {
        SCOPED_TRACE(statement);
        const std::string source = std::string("void main()\n{\n") + statement + "\n}\n";
        auto first = parseUnit(source);
        ASSERT_TRUE(first);
        const std::string printed = print(first.get());
        EXPECT_NE(printed.find(std::string("  ") + statement + "\n"), std::string::npos) << printed;
        auto second = parseUnit(printed);
        ASSERT_TRUE(second);
        EXPECT_EQ(kglsl::test::dumpTree(second.get()), kglsl::test::dumpTree(first.get()));
    }
}

TEST(GLSLPrinter, NegativeLiteralUnderAUnaryMinus)
{
    // Rewriters make literals whose text begins with a sign.
    GLSLUnaryExpression negation(Token(glsl::terminal::Dash, 0, 0),
                                 std::make_unique<GLSLPrimaryExpression>(
                                     ConstantToken(glsl::terminal::FloatConstant, "-1.0", ConstantToken::Floating)));
    EXPECT_EQ(print(&negation), "- -1.0");
}

// --- Operands of trees built in code ------------------------------------------------

// The tree without its parenthesised primary expressions: what the
// expression means, whichever parentheses its text needed.
class WithoutParentheses : public Rewriter
{
public:
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override
    {
        if (node->expression)
            result = rewrite(node->expression.get());
        else
            Rewriter::visitPrimaryExpression(node);
    }
};

std::string meaningOf(GLSLExpression* expression)
{
    WithoutParentheses strip;
    auto stripped = strip.rewrite(expression);
    return kglsl::test::dumpTree(stripped.get());
}

using Expression = std::unique_ptr<GLSLExpression>;

Expression id(const char* name)
{
    return kglsl::test::primary(name);
}

Expression binary(int32_t op, Expression left, Expression right)
{
    return std::make_unique<GLSLBinaryExpression>(Token(op, 0, 0), std::move(left), std::move(right));
}

Expression unary(int32_t op, Expression operand)
{
    return std::make_unique<GLSLUnaryExpression>(Token(op, 0, 0), std::move(operand));
}

Expression field(Expression operand, const char* name)
{
    const StringGenericToken selection(glsl::terminal::FieldSelection, name);
    return std::make_unique<GLSLPostfixExpression>(Token(glsl::terminal::Dot, 0, 0), std::move(operand), &selection);
}

Expression conditional(Expression condition, Expression whenTrue, Expression whenFalse)
{
    return std::make_unique<GLSLConditionalExpression>(std::move(condition), std::move(whenTrue), std::move(whenFalse));
}

Expression assign(Expression target, Expression value)
{
    return std::make_unique<GLSLAssignmentExpression>(Token(glsl::terminal::Equal, 0, 0), std::move(target),
                                                      std::move(value));
}

Expression comma(Expression left, Expression right)
{
    return std::make_unique<GLSLExpressionList>(Token(glsl::terminal::Comma, 0, 0), std::move(left), std::move(right));
}

Expression call(const char* name, Expression argument)
{
    auto result = std::make_unique<GLSLFunctionCall>(kglsl::test::nameToken(name));
    result->arguments.push_back(std::move(argument));
    return result;
}

TEST(GLSLPrinter, OperandsThatBindLooserThanTheirPlaceGetParentheses)
{
    namespace t = glsl::terminal;
    struct Case
    {
        Expression tree;
        const char* printed;
    };
    Case cases[] = {
        // Looser operands, on either side.
        {binary(t::Star, binary(t::Plus, id("a"), id("b")), id("c")), "(a + b) * c"},
        {binary(t::Star, id("c"), binary(t::Plus, id("a"), id("b"))), "c * (a + b)"},
        {binary(t::AndOp, binary(t::OrOp, id("a"), id("b")), id("c")), "(a || b) && c"},
        {binary(t::LeftOp, id("a"), binary(t::Ampersand, id("b"), id("c"))), "a << (b & c)"},
        // The right operand of the same binding: the operators group from the left.
        {binary(t::Dash, id("a"), binary(t::Dash, id("b"), id("c"))), "a - (b - c)"},
        {binary(t::Slash, id("a"), binary(t::Star, id("b"), id("c"))), "a / (b * c)"},
        {binary(t::Plus, id("a"), binary(t::Plus, id("b"), id("c"))), "a + (b + c)"},
        // Operands that need none keep the text a parser reads back as the same tree.
        {binary(t::Dash, binary(t::Dash, id("a"), id("b")), id("c")), "a - b - c"},
        {binary(t::Plus, id("a"), binary(t::Star, id("b"), id("c"))), "a + b * c"},
        {binary(t::EqOp, binary(t::LeftAngle, id("a"), id("b")), id("c")), "a < b == c"},
        // Unary, postfix and call operands.
        {unary(t::Dash, binary(t::Plus, id("a"), id("b"))), "-(a + b)"},
        {unary(t::Dash, unary(t::Dash, id("a"))), "- -a"},
        {field(binary(t::Plus, id("a"), id("b")), "xy"), "(a + b).xy"},
        {field(unary(t::Bang, id("a")), "x"), "(!a).x"},
        {call("f", comma(id("a"), id("b"))), "f((a, b))"},
        {call("f", assign(id("a"), id("b"))), "f(a = b)"},
        // Conditions, assignments and lists.
        {binary(t::Plus, conditional(id("p"), id("q"), id("r")), id("s")), "(p ? q : r) + s"},
        {conditional(conditional(id("p"), id("q"), id("r")), id("s"), id("u")), "(p ? q : r) ? s : u"},
        {conditional(id("p"), comma(id("q"), id("r")), assign(id("s"), id("u"))), "p ? q, r : s = u"},
        {conditional(id("p"), id("q"), comma(id("r"), id("s"))), "p ? q : (r, s)"},
        {assign(id("x"), comma(id("a"), id("b"))), "x = (a, b)"},
        {assign(id("x"), assign(id("y"), id("z"))), "x = y = z"},
        {binary(t::Star, assign(id("x"), id("y")), id("z")), "(x = y) * z"},
        {comma(id("a"), comma(id("b"), id("c"))), "a, (b, c)"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.printed);
        const std::string printed = print(c.tree.get());
        EXPECT_EQ(printed, c.printed);
        // The text means what the tree means.
        auto reparsed = kglsl::test::parseExpression(printed);
        ASSERT_TRUE(reparsed);
        EXPECT_EQ(meaningOf(reparsed.get()), meaningOf(c.tree.get()));
    }
}

TEST(GLSLPrinter, InlinedExpressionsKeepTheirMeaning)
{
    struct Case
    {
        const char* replacement; // for x
        const char* expression;
        const char* printed;
    };
    const Case cases[] = {
        {"a + b", "x * c", "(a + b) * c"},
        {"a + b", "c - x", "c - (a + b)"},
        {"a + b", "x - c", "a + b - c"},
        {"a - b", "c / x + x", "c / (a - b) + (a - b)"},
        {"a * b", "x + c", "a * b + c"},
        {"a + b", "-x", "-(a + b)"},
        {"a + b", "x.y", "(a + b).y"},
        {"a + b", "x[1]", "(a + b)[1]"},
        {"a + b", "v[x]", "v[a + b]"},
        {"a + b", "f(x, x * 2)", "f(a + b, (a + b) * 2)"},
        {"p ? q : r", "x + 1", "(p ? q : r) + 1"},
        {"p ? q : r", "y = x", "y = p ? q : r"},
        {"a, b", "y = x", "y = (a, b)"},
        {"a = b", "x && c", "(a = b) && c"},
        {"-a", "b - x", "b - -a"},
        {"(a + b)", "x * c", "(a + b) * c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.replacement) + " in " + c.expression);
        InlineRewriter rewriter;
        rewriter.replacements["x"] = kglsl::test::parseExpression(c.replacement);
        auto expression = kglsl::test::parseExpression(c.expression);
        ASSERT_TRUE(expression && rewriter.replacements["x"]);
        auto inlined = rewriter.rewriteChild(expression);
        ASSERT_TRUE(inlined);
        const std::string printed = print(inlined.get());
        EXPECT_EQ(printed, c.printed);
        auto reparsed = kglsl::test::parseExpression(printed);
        ASSERT_TRUE(reparsed);
        EXPECT_EQ(meaningOf(reparsed.get()), meaningOf(inlined.get()));
    }
}

TEST(GLSLPrinter, SizesAndInitializersBuiltInCodeReadBack)
{
    namespace t = glsl::terminal;
    // An array size is a constant expression and an initializer an assignment
    // expression: a list or an assignment there needs its parentheses.
    GLSLVariable sized(kglsl::test::nameToken("w"), true);
    sized.arraySize = comma(id("a"), id("b"));
    sized.initializer = assign(id("c"), id("d"));
    EXPECT_EQ(print(&sized), "w[(a, b)] = c = d");
    sized.arraySize = binary(t::Plus, id("n"), id("m"));
    sized.initializer = comma(id("c"), id("d"));
    EXPECT_EQ(print(&sized), "w[n + m] = (c, d)");
}

// --- Round trips --------------------------------------------------------------------

// Dialect sources whose every construct the printer writes: printing and
// parsing again gives the same tree.
const char* const kFullyPrinted[] = {
    kFragmentShader,
    kControlFlow,
    kOperators,
    R"(
struct Material { vec3 albedo; float roughness[2]; };
struct Lit : Material {
    float shade(in vec3 n, const vec3 l) { return max(dot(n, l), 0.0) * roughness[0]; }
    vec3 color(float k);
};
layout(std140) uniform Camera { mat4 view; mat4 projection; };
layout(triangles) in;
layout(line_strip, max_vertices = 4) out;
uniform highp vec4 tint = vec4(1.0, 0.5, 0.25, 1.0);
const int sizes[2] = int[2](1, 2);
float helper(float);
float twice(float x) { return x * 2.0; }
)",
};

TEST(GLSLPrinter, PrintingAndParsingAgainGivesTheSameTree)
{
    for (const char* source : kFullyPrinted)
    {
        SCOPED_TRACE(source);
        auto first = parseUnit(source);
        ASSERT_TRUE(first);
        auto second = parseUnit(print(first.get()));
        ASSERT_TRUE(second);
        EXPECT_EQ(kglsl::test::dumpTree(second.get()), kglsl::test::dumpTree(first.get()));
    }
}

TEST(GLSLPrinter, InterfacesPrintAsStructsWithTheSameMembers)
{
    const char* source = "interface Shape { float distance(vec3 p); };\n"
                         "interface Solid : Shape { vec3 normal(vec3 p); };\n";
    auto first = parseUnit(source);
    ASSERT_TRUE(first);
    const std::string printed = print(first.get());
    EXPECT_EQ(printed, "struct Shape\n{\n  float distance(vec3 p);\n};\n"
                       "struct Solid : Shape\n{\n  vec3 normal(vec3 p);\n};\n");
    auto second = parseUnit(printed);
    ASSERT_TRUE(second);
    EXPECT_EQ(kglsl::test::dumpTree(second.get(), true), kglsl::test::dumpTree(first.get(), true));
}

TEST(GLSLPrinter, PrintedTextIsStableUnderAnotherRoundTrip)
{
    // Also for sources with constructs the printer leaves out (tags,
    // "invariant", block instances, the word "interface").
    const char* const corpus[] = {kVertexShader, kFragmentShader, kStructs, kControlFlow, kOperators, kFullyPrinted[3]};
    for (const char* source : corpus)
    {
        SCOPED_TRACE(source);
        const std::string once = printSource(source);
        EXPECT_EQ(printSource(once), once);
    }
}

// --- Printed plain GLSL is valid GLSL 3.30 -------------------------------------------

using glslangtest::Validation;

// The printed text of one stage.
Validation validate(const std::string& glsl, const char* stage)
{
    return glslangtest::validateGlsl({{glsl, stage}});
}

TEST(GLSLPrinter, PrintedPlainGlslPassesGlslangValidator)
{
    // The check itself must be able to fail.
    EXPECT_FALSE(validate("#version 330 core\nvoid main()\n{\n  undeclared = 1;\n}\n", "frag").passed);

    const std::string main = "\nvoid main()\n{\n}\n";
    struct Case
    {
        std::string source;
        const char* stage;
    };
    const Case cases[] = {
        {kVertexShader, "vert"},
        {kFragmentShader, "frag"},
        {std::string(kControlFlow) + main, "frag"},
        {std::string(kOperators) + main, "frag"},
        {R"(
struct Material { vec3 albedo; float roughness[2]; };
layout(std140) uniform Camera { mat4 view; mat4 projection; };
uniform highp vec4 tint = vec4(1.0, 0.5, 0.25, 1.0);
uniform Material material;
in vec3 normal;
out vec4 color;
const int sizes[2] = int[2](1, 2);
float helper(float);
float twice(float x) { return x * 2.0; }
float helper(float x) { return -(-x); }
void main()
{
    float k = helper(twice(material.roughness[sizes[0]]));
    color = tint * vec4(material.albedo * max(dot(normal, vec3(0.0, 0.0, 1.0)), - -k), 1.0);
    color.rgb = (view * projection * color).xyz;
}
)",
         "frag"},
        {R"(
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int i = 0; i < 3; ++i)
    {
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
)",
         "geom"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        auto unit = parseUnit(c.source);
        ASSERT_TRUE(unit);
        const Validation validation = validate("#version 330 core\n" + print(unit.get()), c.stage);
        EXPECT_TRUE(validation.passed) << validation.output;
    }
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
