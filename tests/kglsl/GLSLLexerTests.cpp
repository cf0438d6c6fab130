// The dialect lexer: a table of source
// snippets with the exact token ids, texts, lines and columns.
#include "TokenType.h"

#include <kglsl/GLSLLexer.h>
#include <kglsl/TerminalsMap.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kglsl;
using kglsl::test::dynamicType;

namespace
{

struct Tok
{
    int32_t id;
    std::string text; // empty for a plain (punctuator) token
    int32_t line;
    int32_t column;

    bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Tok& t)
{
    return out << "{" << t.id << ", \"" << t.text << "\", " << t.line << ", " << t.column << "}";
}

Tok describe(const Token& token)
{
    const auto* text = dynamic_cast<const TextToken*>(&token);
    return Tok{token.id, text ? text->value : std::string(), token.line, token.column};
}

std::vector<Tok> lex(const std::string& source, TokenMap* typeNames = nullptr)
{
    TokenMap localTypeNames;
    if (!typeNames)
        typeNames = &localTypeNames;
    std::istringstream stream(source);
    GLSLLexer lexer(stream, glslTerminals().keywordTokens, typeNames);
    std::vector<Tok> tokens;
    for (int guard = 0; guard < 10000; ++guard)
    {
        auto token = lexer.nextToken();
        if (!token)
            break;
        tokens.push_back(describe(*token));
    }
    // After the end every further call returns null.
    EXPECT_EQ(lexer.nextToken(), nullptr);
    EXPECT_EQ(lexer.nextToken(), nullptr);
    return tokens;
}

struct Case
{
    const char* name;
    std::string source;
    std::vector<Tok> expected;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"identifier dot field", "a.b", {{142, "a", 1, 1}, {30, "", 1, 2}, {147, "b", 1, 3}}},
        {"field after blanks and comment", "a . /*c*/ b", {{142, "a", 1, 1}, {30, "", 1, 3}, {147, "b", 1, 11}}},
        {"digit after dot is a number", "x.5", {{142, "x", 1, 1}, {144, ".5", 1, 2}}},
        {"keyword after dot stays keyword", "a.in", {{142, "a", 1, 1}, {30, "", 1, 2}, {48, "in", 1, 3}}},
        {"struct registers its name",
         "struct S { float x; }; S s;",
         {{75, "struct", 1, 1},
          {142, "S", 1, 8},
          {26, "", 1, 10},
          {80, "float", 1, 12},
          {142, "x", 1, 18},
          {33, "", 1, 19},
          {27, "", 1, 21},
          {33, "", 1, 22},
          {143, "S", 1, 24},
          {142, "s", 1, 26},
          {33, "", 1, 27}}},
        {"interface registers its name",
         "interface I {} I",
         {{153, "interface", 1, 1}, {142, "I", 1, 11}, {26, "", 1, 13}, {27, "", 1, 14}, {143, "I", 1, 16}}},
        {"built-in struct type name", "gl_LightSourceParameters", {{143, "gl_LightSourceParameters", 1, 1}}},
        {"word classes",
         "vec3 common interface IDENTIFIER usampler2DMSArray bool void Vec3",
         {{93, "vec3", 1, 1},
          {151, "common", 1, 6},
          {153, "interface", 1, 13},
          {142, "IDENTIFIER", 1, 23},
          {141, "usampler2DMSArray", 1, 34},
          {79, "bool", 1, 52},
          {78, "void", 1, 57},
          {142, "Vec3", 1, 62}}},
        {"characters that begin no token",
         std::string("@#\"$\x01\x7f\x80\xff`\\", 10),
         {{152, "@", 1, 1},
          {152, "#", 1, 2},
          {152, "\"", 1, 3},
          {152, "$", 1, 4},
          {152, "\x01", 1, 5},
          {152, "\x7f", 1, 6},
          {152, "\x80", 1, 7},
          {152, "\xff", 1, 8},
          {152, "`", 1, 9},
          {152, "\\", 1, 10}}},
        {"longest match",
         ">>= <<a --> ",
         {{13, "", 1, 1}, {1, "", 1, 5}, {142, "a", 1, 7}, {4, "", 1, 9}, {29, "", 1, 11}}},
        {"all punctuators",
         "<< >> ++ -- <= >= == != && || ^^ <<= >>= += /= *= -= %= &= |= ^= ( ) [ ] { } < > . , : ; = ! - ~ + * / "
         "% | ^ & ?",
         {}}, // filled in by the test: ids 1..45, one every few columns
        {"numbers",
         "1u 0x1F 017 1.5 1e3 .5 1.0f 0 0u 1.5e-3 0.5 0x1Fu 12",
         {{146, "1u", 1, 1},
          {145, "0x1F", 1, 4},
          {145, "017", 1, 9},
          {144, "1.5", 1, 13},
          {144, "1e3", 1, 17},
          {144, ".5", 1, 21},
          {144, "1.0f", 1, 24},
          {145, "0", 1, 29},
          {146, "0u", 1, 31},
          {144, "1.5e-3", 1, 34},
          {144, "0.5", 1, 41},
          {146, "0x1Fu", 1, 45},
          {145, "12", 1, 51}}},
        {"1f is the integer 1 then the identifier f", "1f", {{145, "1", 1, 1}, {142, "f", 1, 2}}},
        {"0x1.5 gives 0x1 and drops the dot", "0x1.5", {{145, "0x1", 1, 1}, {145, "5", 1, 5}}},
        {"1.0u leaves the u", "1.0u", {{144, "1.0", 1, 1}, {142, "u", 1, 4}}},
        {"octal stops at a non-octal digit", "09", {{145, "0", 1, 1}, {145, "9", 1, 2}}},
        {"number followed by a word", "2x", {{145, "2", 1, 1}, {142, "x", 1, 2}}},
        {"exponent at the very end ends the stream", "x 1e", {{142, "x", 1, 1}}},
        {"punctuator at the very end gives no token", "a+", {{142, "a", 1, 1}}},
        {"every two-character opener at the end", "a<", {{142, "a", 1, 1}}},
        {"slash at the end", "a/", {{142, "a", 1, 1}}},
        {"single-character punctuator at the end", "a;", {{142, "a", 1, 1}, {33, "", 1, 2}}},
        {"line feed: next line, column after the line feed", "a\nb", {{142, "a", 1, 1}, {142, "b", 2, 2}}},
        {"two line feeds", "\n\nx", {{142, "x", 3, 2}}},
        {"carriage return does not advance the line", "a\rb", {{142, "a", 1, 1}, {142, "b", 1, 3}}},
        {"CR LF", "a\r\nb", {{142, "a", 1, 1}, {142, "b", 2, 2}}},
        {"tab, vertical tab and form feed are blanks", "\ta\v\fb", {{142, "a", 1, 2}, {142, "b", 1, 5}}},
        {"NUL between tokens is skipped", std::string("a\0b", 3), {{142, "a", 1, 1}, {142, "b", 1, 3}}},
        {"line comment", "a // comment ; x\nb", {{142, "a", 1, 1}, {142, "b", 2, 2}}},
        {"line annotation gives no token", "//$ annotation\nx", {{142, "x", 2, 2}}},
        {"block annotation gives no token", "/*$ block */y", {{142, "y", 1, 13}}},
        {"block comment across lines", "/* a\n b */c", {{142, "c", 2, 7}}},
        {"block comment ending */ with stars", "/***/d", {{142, "d", 1, 6}}},
        {"unclosed block comment ends the stream", "a /* unclosed", {{142, "a", 1, 1}}},
        {"unclosed block annotation ends the stream", "a /*$ unclosed *", {{142, "a", 1, 1}}},
        {"unclosed line comment ends the stream", "a // x", {{142, "a", 1, 1}}},
        {"empty input", "", {}},
        {"blanks only", " \n\t ", {}},
        {"division and assignments",
         "a/=b/c",
         {{142, "a", 1, 1}, {15, "", 1, 2}, {142, "b", 1, 4}, {40, "", 1, 5}, {142, "c", 1, 6}}},
    };
    return table;
}

} // namespace

TEST(GLSLLexer, SnippetTable)
{
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        std::vector<Tok> expected = c.expected;
        if (std::string(c.name) == "all punctuators")
        {
            // Each punctuator followed by one blank, ids 1..45 in order.
            int32_t column = 1;
            std::istringstream words(c.source);
            std::string word;
            int32_t id = 1;
            while (words >> word)
            {
                expected.push_back({id++, "", 1, column});
                column += static_cast<int32_t>(word.size()) + 1;
            }
            ASSERT_EQ(expected.size(), 45u);
        }
        EXPECT_EQ(lex(c.source), expected);
    }
}

TEST(GLSLLexer, NumberKindsAndRadix)
{
    TokenMap typeNames;
    std::istringstream stream("017 0x1Fu 1.5e-3 .5 1.0f 42");
    GLSLLexer lexer(stream, glslTerminals().keywordTokens, &typeNames);
    struct Expect
    {
        const char* text;
        int32_t kind;
        int32_t radix;
    };
    const Expect expected[] = {{"017", 0, 0}, {"0x1Fu", 1, 2}, {"1.5e-3", 2, 1},
                               {".5", 2, 1},  {"1.0f", 2, 1},  {"42", 0, 1}};
    for (const Expect& e : expected)
    {
        auto token = lexer.nextToken();
        ASSERT_NE(token, nullptr);
        auto* constant = dynamic_cast<ConstantToken*>(token.get());
        ASSERT_NE(constant, nullptr) << e.text;
        EXPECT_EQ(constant->value, e.text);
        EXPECT_EQ(constant->constantKind, e.kind) << e.text;
        EXPECT_EQ(constant->radix, e.radix) << e.text;
    }
    EXPECT_EQ(lexer.nextToken(), nullptr);
}

TEST(GLSLLexer, TokenClasses)
{
    TokenMap typeNames;
    std::istringstream stream("; foo vec3 common @ 1 S");
    typeNames.try_emplace("S", 143, "S");
    GLSLLexer lexer(stream, glslTerminals().keywordTokens, &typeNames);
    auto semicolon = lexer.nextToken();
    EXPECT_EQ(dynamicType(*semicolon), typeid(Token));
    for (int i = 0; i < 4; ++i)
    {
        auto word = lexer.nextToken();
        EXPECT_EQ(dynamicType(*word), typeid(StringGenericToken));
    }
    auto number = lexer.nextToken();
    EXPECT_EQ(dynamicType(*number), typeid(ConstantToken));
    auto typeName = lexer.nextToken();
    EXPECT_EQ(dynamicType(*typeName), typeid(StringGenericToken));
    EXPECT_EQ(typeName->id, 143);
    EXPECT_EQ(typeName->column, 23);
    // The clone handed out is the caller's; the prototype keeps line 0, column 0.
    EXPECT_EQ(typeNames.at("S").line, 0);
    EXPECT_EQ(typeNames.at("S").column, 0);
}

TEST(GLSLLexer, TypeNamesSharedBetweenUnits)
{
    TokenMap typeNames;
    EXPECT_EQ(lex("struct S { float x; };", &typeNames).at(1).id, 142);
    ASSERT_EQ(typeNames.count("S"), 1u);
    EXPECT_EQ(typeNames.at("S").id, 143);
    EXPECT_EQ(typeNames.at("S").value, "S");
    // A later unit over the same map: S is a TYPE-NAME, also after struct.
    const auto second = lex("S s; struct S", &typeNames);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[0].id, 143);
    EXPECT_EQ(second[4], (Tok{143, "S", 1, 13}));
    // interface registers too, and a keyword is never a type name.
    lex("interface J", &typeNames);
    EXPECT_EQ(typeNames.count("J"), 1u);
    typeNames.try_emplace("vec3", 143, "vec3");
    EXPECT_EQ(lex("vec3").at(0).id, 93);
    EXPECT_EQ(lex("vec3", &typeNames).at(0).id, 93);
}

TEST(GLSLLexer, BuiltinStructNamesRegisteredOnce)
{
    TokenMap typeNames;
    std::istringstream a("x"), b("y");
    GLSLLexer first(a, glslTerminals().keywordTokens, &typeNames);
    GLSLLexer second(b, glslTerminals().keywordTokens, &typeNames);
    EXPECT_EQ(typeNames.size(), 7u);
    for (const std::string& name : builtinStructTypeNames())
    {
        ASSERT_EQ(typeNames.count(name), 1u) << name;
        EXPECT_EQ(typeNames.at(name).id, 143);
        EXPECT_EQ(typeNames.at(name).value, name);
    }
    // An entry already there is left unchanged.
    TokenMap preset;
    preset.try_emplace("gl_FogParameters", 999, "custom");
    std::istringstream c("z");
    GLSLLexer third(c, glslTerminals().keywordTokens, &preset);
    EXPECT_EQ(preset.at("gl_FogParameters").id, 999);
    EXPECT_EQ(preset.size(), 7u);
}

TEST(GLSLLexer, KeywordMapIsCopied)
{
    TokenMap typeNames;
    std::istringstream stream("float");
    std::unique_ptr<GLSLLexer> lexer;
    {
        GLSLTerminals temporary;
        lexer = std::make_unique<GLSLLexer>(stream, temporary.keywordTokens, &typeNames);
    }
    auto token = lexer->nextToken();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->id, 80);
}

namespace
{

class AnnotationSpy : public GLSLLexer
{
public:
    using GLSLLexer::GLSLLexer;
    std::unique_ptr<Token> makeAnnotationToken(const std::string& text, bool leading) override
    {
        seen.push_back({text, leading});
        return GLSLLexer::makeAnnotationToken(text, leading);
    }
    std::vector<std::pair<std::string, bool>> seen;
};

} // namespace

TEST(GLSLLexer, AnnotationsLeadingAndTrailing)
{
    TokenMap typeNames;
    std::istringstream stream("//$ lead\nfloat a; //$ trail\nfloat b;\n//$ next\n/*$ block */ c;");
    AnnotationSpy lexer(stream, glslTerminals().keywordTokens, &typeNames);
    std::vector<int32_t> ids;
    while (auto token = lexer.nextToken())
        ids.push_back(token->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{80, 142, 33, 80, 142, 33, 142, 33}));
    ASSERT_EQ(lexer.seen.size(), 4u);
    EXPECT_EQ(lexer.seen[0], std::make_pair(std::string(" lead"), true));
    EXPECT_EQ(lexer.seen[1], std::make_pair(std::string(" trail"), false));
    // After "float b;" a line feed resets the previous terminal: leading again.
    EXPECT_EQ(lexer.seen[2], std::make_pair(std::string(" next"), true));
    EXPECT_EQ(lexer.seen[3], std::make_pair(std::string(" block "), true));
}

TEST(GLSLLexer, PreviousTerminalAndCommentMode)
{
    TokenMap typeNames;
    std::istringstream stream("a . /*x*/ b");
    GLSLLexer lexer(stream, glslTerminals().keywordTokens, &typeNames);
    EXPECT_EQ(lexer.previousTerminal, -1);
    EXPECT_EQ(lexer.commentMode, 0);
    lexer.nextToken();
    EXPECT_EQ(lexer.previousTerminal, 142);
    lexer.nextToken();
    EXPECT_EQ(lexer.previousTerminal, 30);
    // One scan step sees the comment opener and returns null with mode 3 pending.
    EXPECT_EQ(lexer.scanToken(), nullptr);
    EXPECT_EQ(lexer.commentMode, 3);
    auto field = lexer.scanToken();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->id, 147);
    EXPECT_EQ(lexer.commentMode, 0);
}

TEST(GLSLLexer, ScanTokenThrowsAtEndNextTokenReturnsNull)
{
    TokenMap typeNames;
    std::istringstream stream("");
    GLSLLexer lexer(stream, glslTerminals().keywordTokens, &typeNames);
    try
    {
        lexer.scanToken();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Lexer::readChar(): No more characters to read from the stream!");
    }
    EXPECT_EQ(lexer.nextToken(), nullptr);
}

TEST(GLSLLexer, FromFile)
{
    const std::string path = ::testing::TempDir() + "kglsl_lexer_from_file.kglsl";
    {
        std::ofstream out(path, std::ios::binary);
        out << "float x;\r\nint y;";
    }
    TokenMap typeNames;
    {
        GLSLLexer lexer(path, glslTerminals().keywordTokens, &typeNames);
        EXPECT_EQ(lexer.sourceName, path);
        EXPECT_TRUE(lexer.ownsStream);
        std::vector<Tok> tokens;
        while (auto token = lexer.nextToken())
            tokens.push_back(describe(*token));
        const std::vector<Tok> expected = {{80, "float", 1, 1}, {142, "x", 1, 7}, {33, "", 1, 8},
                                           {81, "int", 2, 2},   {142, "y", 2, 6}, {33, "", 2, 7}};
        EXPECT_EQ(tokens, expected);
    }
    std::remove(path.c_str());
    EXPECT_THROW((void)GLSLLexer(path + ".missing", glslTerminals().keywordTokens, &typeNames), std::bad_alloc);
}

TEST(GLSLLexer, FailedStreamThrowsBadAlloc)
{
    TokenMap typeNames;
    std::istringstream stream("abc");
    stream.setstate(std::ios::failbit);
    EXPECT_THROW((void)GLSLLexer(stream, glslTerminals().keywordTokens, &typeNames), std::bad_alloc);
}

TEST(GLSLLexer, StreamPositionedAtStartAndLeftToCaller)
{
    TokenMap typeNames;
    std::istringstream stream("alpha beta");
    std::string skipped;
    stream >> skipped; // the lexer rewinds the stream anyway
    {
        GLSLLexer lexer(stream, glslTerminals().keywordTokens, &typeNames);
        EXPECT_EQ(lexer.sourceName, "[stream]");
        EXPECT_FALSE(lexer.ownsStream);
        auto token = lexer.nextToken();
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(describe(*token), (Tok{142, "alpha", 1, 1}));
    }
    // The caller's stream survives the lexer.
    stream.clear();
    stream.seekg(0);
    std::string word;
    stream >> word;
    EXPECT_EQ(word, "alpha");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
