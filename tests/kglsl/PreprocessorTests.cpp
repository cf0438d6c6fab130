// The preprocessor: its contract with the shader unit (the accepted log, text
// passed through, directive lines as empty lines, every problem a failure with
// an empty output), its directives and macro rules, its limits, and the
// classes around it.
#include <kglsl/PreprocessorLexer.h>
#include <kglsl/PreprocessorParser.h>
#include <kglsl/PreprocessorTerminals.h>
#include <kglsl/PreprocessorVisitor.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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
namespace t = preprocessor::terminal;

struct Preprocessed
{
    std::string output;
    std::string log;
};

Preprocessed preprocess(const std::string& input, PreprocessorSymbolTable& symbols, const std::string& fileName = "")
{
    PreprocessorVisitor visitor(symbols);
    std::istringstream stream(input);
    Preprocessed run;
    run.output = visitor.translate(stream, fileName);
    run.log = visitor.getLog();
    return run;
}

Preprocessed preprocess(const std::string& input)
{
    PreprocessorSymbolTable symbols;
    return preprocess(input, symbols);
}

constexpr const char* kAccepted = "  accepted.\n";

// --- The contract ---------------------------------------------------------------------

TEST(Preprocessor, TextWithoutDirectivesPassesUnchanged)
{
    const std::string texts[] = {
        "",
        "// - \nvoid main() { }\n",
        "float x; // a comment\n/* a block\n   over lines */ float y;\n",
        "//$ an annotation\nuniform float k; /*$ another */\n",
        "no line break at the end",
        "crlf\r\nlines\r\n",
        "a # that is no directive\n",
        "/*\n#define INSIDE 1\n*/ INSIDE\n",
    };
    for (const std::string& text : texts)
    {
        const Preprocessed run = preprocess(text);
        EXPECT_EQ(run.log, kAccepted) << text;
        EXPECT_EQ(run.output, text);
    }
}

TEST(Preprocessor, DirectiveLinesBecomeEmptyLines)
{
    struct Case
    {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"#define A 1\nx\n", "\nx\n"},
        {"  #  define A 1\nx\n", "\nx\n"},
        {"#define LONG 1 + \\\n  2 + \\\n  3\nLONG\n", "\n\n\n1 + 2 + 3\n"},
        {"#define C /* a comment\n over two lines */ 4\nC\n", "\n\n4\n"},
        {"#undef NOTHING\n#\n#  \n", "\n\n\n"},
        {"#if 0\nskipped\n\n#define Z 1\n#else\nkept\n#endif\n", "\n\n\n\n\nkept\n\n"},
        {"#ifdef Q\n#if 1\n#else\n#endif\n#endif\nend", "\n\n\n\n\nend"},
        {"#define LAST", "\n"},
    };
    for (const Case& c : cases)
    {
        const Preprocessed run = preprocess(c.input);
        EXPECT_EQ(run.log, kAccepted) << c.input;
        EXPECT_EQ(run.output, c.output) << c.input;
    }
}

// --- Macros and conditions ----------------------------------------------------------------

TEST(Preprocessor, Expansions)
{
    struct Case
    {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        // Object-like macros; a replacement is its tokens joined by blanks.
        {"#define SCALE 2.0\nx*SCALE;\n", "\nx*2.0;\n"},
        {"#define V vec3(1.0,2.0)\nv = V;\n", "\nv = vec3 ( 1.0 , 2.0 );\n"},
        {"#define N 1.5e-3\nN+0x1Fu\n", "\n1.5e-3+0x1Fu\n"},
        {"#define EMPTY\na EMPTY b\n", "\na  b\n"},
        // Function-like macros; arguments are expanded before they are put in.
        {"#define SQ(a) ((a)*(a))\nSQ(x+1)\n", "\n( ( x + 1 ) * ( x + 1 ) )\n"},
        {"#define ADD(a, b) a + b\n#define ONE 1\nADD(ONE, f(2, 3))\n", "\n\n1 + f ( 2 , 3 )\n"},
        {"#define NONE() 7\nNONE() NONE( )\n", "\n7 7\n"},
        {"#define F(x) [x]\nF(\n  a\n)\n", "\n[ a ]\n\n\n"},
        {"#define F(x) x\nF /* no call */ + 1\n", "\nF /* no call */ + 1\n"},
        {"#define F(a, b) a b\nF(1,\n  2) end\n", "\n1 2\n end\n"},
        // A macro is not expanded inside its own expansion.
        {"#define A A + 1\nA\n", "\nA + 1\n"},
        {"#define G(x) G(x) + H\n#define H G(1)\nG(2)\n", "\n\nG ( 2 ) + G ( 1 )\n"},
        {"#define P Q\n#define Q P\nP Q\n", "\n\nP Q\n"},
        // Not in comments, not inside numbers.
        {"#define f 9\n// f\n/* f */ 1f f\n", "\n// f\n/* f */ 1f 9\n"},
        // A replacement never runs into its neighbours.
        {"#define NEG -1\nx -NEG;\n", "\nx - - 1;\n"},
        {"#define E\n-E-\n", "\n- -\n"},
        {"#define W word\nW2 aW W.x\n", "\nW2 aW word.x\n"},
        // Later definitions replace earlier ones; #undef removes them.
        {"#define X 1\n#define X 2\nX\n#undef X\nX\n", "\n\n2\n\nX\n"},
    };
    for (const Case& c : cases)
    {
        const Preprocessed run = preprocess(c.input);
        EXPECT_EQ(run.log, kAccepted) << c.input;
        EXPECT_EQ(run.output, c.output) << c.input;
    }
}

TEST(Preprocessor, ConditionalSections)
{
    struct Case
    {
        const char* condition;
        bool taken;
    };
    const Case cases[] = {
        {"#if 1", true},
        {"#if 0", false},
        {"#if ONE", true},
        {"#if TWO == 2 && ONE", true},
        {"#if UNDEFINED", false},
        {"#if UNDEFINED == 0", true},
        {"#if true", true},
        {"#if false", false},
        {"#if defined ONE", true},
        {"#if defined(ONE) && !defined(UNDEFINED)", true},
        {"#if defined(SUM) && SUM == 3", true},
        {"#if 2 + 3 * 4 == 14 && (2 + 3) * 4 == 20", true},
        {"#if -1 < 0 && ~0 == -1 && 7 / 2 == 3 && -7 % 3 == -1", true},
        {"#if (1 << 10) == 0x400 && 017 == 15 && 10u == 10", true},
        {"#if 1 ? 0 : 1", false},
        {"#if 0 && 1 / 0", false},
        {"#if 1 || 1 / 0", true},
        {"#if 1 ? 1 : 1 / 0", true},
        {"#if 3 > 2 > 1", false},
        {"#if (5 & 3) == 1 && (5 | 3) == 7 && (5 ^ 3) == 6 && 9 >= 9 && 8 <= 9 && 1 != 2", true},
        {"#ifdef ONE", true},
        {"#ifdef UNDEFINED", false},
        {"#ifndef UNDEFINED", true},
        {"#ifndef ONE", false},
        {"#if MACRO_FUNCTION(4) == 8", true},
    };
    for (const Case& c : cases)
    {
        PreprocessorSymbolTable symbols;
        const std::string input = std::string("#define ONE 1\n#define TWO 2\n#define SUM ONE + TWO\n"
                                              "#define MACRO_FUNCTION(x) ((x) * 2)\n")
                                  + c.condition + "\nyes\n#else\nno\n#endif\n";
        const Preprocessed run = preprocess(input, symbols);
        EXPECT_EQ(run.log, kAccepted) << c.condition;
        EXPECT_EQ(run.output, c.taken ? "\n\n\n\n\nyes\n\n\n\n" : "\n\n\n\n\n\n\nno\n\n") << c.condition;
    }
}

TEST(Preprocessor, ElifChainsTakeTheFirstTrueBranchOnly)
{
    const char* input = "#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\n"
                        "#if 0\ne\n#elif 0\nf\n#else\ng\n#endif\n";
    const Preprocessed run = preprocess(input);
    EXPECT_EQ(run.log, kAccepted);
    EXPECT_EQ(run.output, "\n\n\nb\n\n\n\n\n\n\n\n\n\n\ng\n\n");
}

TEST(Preprocessor, SectionsLeftOutAreNotChecked)
{
    // Directives of a section left out are not run: no error, no definition.
    const Preprocessed run =
        preprocess("#if 0\n#pragma anything\n#error not reached\n#define Q 1\n#if 1/0\n#endif\n#endif\nQ\n");
    EXPECT_EQ(run.log, kAccepted);
    EXPECT_EQ(run.output, "\n\n\n\n\n\n\nQ\n");
}

TEST(Preprocessor, DefinitionsGoIntoTheGivenTable)
{
    PreprocessorSymbolTable symbols;
    preprocess("#define A 1 + 2\n#define F(x, y) x\n#define E\n", symbols);
    const PreprocessorSymbol* a = symbols.lookup("A");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->replacement, nullptr);
    EXPECT_EQ(a->replacement->toString(preprocessorTerminals()), "1 + 2");
    EXPECT_FALSE(a->functionLike);
    const PreprocessorSymbol* f = symbols.lookup("F");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->functionLike);
    EXPECT_EQ(f->parameters, (std::vector<std::string>{"x", "y"}));
    const PreprocessorSymbol* e = symbols.lookup("E");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->replacement, nullptr); // a macro without tokens
}

// --- Every problem is a failure -------------------------------------------------------------

std::string chainOfMacros(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    return text + "M0\n";
}

std::string doublingMacros(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "#define D" + std::to_string(i) + " D" + std::to_string(i + 1) + " D" + std::to_string(i + 1) + "\n";
    return text + "x D0\n";
}

std::string nestedSections(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "#if 1\n";
    for (int i = 0; i < count; ++i)
        text += "#endif\n";
    return text;
}

TEST(Preprocessor, EveryProblemFailsWithAMessageAndNoOutput)
{
    struct Case
    {
        std::string input;
        std::string log;
    };
    const Case cases[] = {
        // Found by the parser.
        {"#if 1\nx\n",
         "Error in line 3 near position 1:\nunexpected symbol 'END-OF-INPUT' following symbol '[group]'\n"},
        {"x\n#endif\n", "Error in line 2 near position 1:\nunexpected symbol '#endif'(= '#endif') following symbol "
                        "'[group]'\n"},
        {"#if 1\n#else\n#else\n#endif\n",
         "Error in line 3 near position 1:\nunexpected symbol '#else'(= '#else') following symbol 'NEWLINE'\n"},
        {"#if 1\n#else\n#elif 1\n#endif\n",
         "Error in line 3 near position 1:\nunexpected symbol '#elif'(= '#elif') following symbol 'NEWLINE'\n"},
        {"#define\n", "Error in line 1 near position 8:\nunexpected symbol 'NEWLINE' following symbol '#define'\n"},
        {"#include <file>\n", "Error in line 1 near position 10:\nunexpected symbol '<' following symbol '#include'\n"},
        {"#endif junk\n", "Error in line 1 near position 1:\nunexpected symbol '#endif'(= '#endif')\n"},
        // Found by the walk.
        {"x\n#error  stop  here\n", "Error in line 2 near position 1:\n#error stop here\n"},
        {"#error\n", "Error in line 1 near position 1:\n#error\n"},
        {"#pragma once\n", "Error in line 1 near position 1:\nunknown directive '#pragma'\n"},
        {"#version 330 core\n", "Error in line 1 near position 1:\nunknown directive '#version'\n"},
        {"#if 1/0\n#endif\n", "Error in line 1 near position 1:\n#if: division by zero\n"},
        {"#if (1\n#endif\n", "Error in line 1 near position 1:\n#if: ')' expected\n"},
        {"#if 1.5\n#endif\n", "Error in line 1 near position 1:\n#if: '1.5' is no integer\n"},
        {"#if 1 << 64\n#endif\n", "Error in line 1 near position 1:\n#if: shift by 64 is out of range\n"},
        {"#if 1 +\n#endif\n", "Error in line 1 near position 1:\n#if: unexpected end of the expression\n"},
        {"#if 1 2\n#endif\n", "Error in line 1 near position 1:\n#if: unexpected '2'\n"},
        {"#if defined\n#endif\n", "Error in line 1 near position 1:\n#if: 'defined' needs a macro name\n"},
        {"#if defined(X\n#endif\n", "Error in line 1 near position 1:\n#if: 'defined' needs a macro name\n"},
        {"#if " + std::string(300, '(') + "1" + std::string(300, ')') + "\n#endif\n",
         "Error in line 1 near position 1:\n#if: expression nested more than 256 levels deep\n"},
        {"#define defined 1\n", "Error in line 1 near position 1:\n'defined' cannot be a macro name\n"},
        {"#define F(a, a) a\n", "Error in line 1 near position 1:\nparameter 'a' of macro 'F' given twice\n"},
        {"#define F(a, b) a\n  F(1)\n", "Error in line 2 near position 3:\nmacro 'F' takes 2 arguments, 1 given\n"},
        {"#define F() 1\nF(2)\n", "Error in line 2 near position 1:\nmacro 'F' takes 0 arguments, 1 given\n"},
        {"#define F(a) a\nx F(1\n", "Error in line 2 near position 3:\nunterminated argument list of macro 'F'\n"},
        {chainOfMacros(300), "Error in line 301 near position 1:\nmacros nested more than 200 levels deep in the "
                             "expansion of 'M0'\n"},
        {doublingMacros(40),
         "Error in line 41 near position 3:\nthe expansion of macro 'D0' grows past "
             + std::to_string(PreprocessorVisitor::maxExpansionTokens + 16 * doublingMacros(40).size()) + " tokens\n"},
    };
    for (const Case& c : cases)
    {
        const Preprocessed run = preprocess(c.input);
        EXPECT_EQ(run.log, c.log) << c.input.substr(0, 200);
        EXPECT_EQ(run.output, "") << c.input.substr(0, 200);
    }
}

TEST(Preprocessor, ConditionalSectionsNestedTooDeepStopTheParse)
{
    EXPECT_EQ(preprocess(nestedSections(64)).log, kAccepted);
    const Preprocessed run = preprocess(nestedSections(65));
    const std::string message =
        "Error in line 1 near position 1:\nconditional directives nested more than 64 levels deep\n";
    EXPECT_EQ(run.log.substr(0, message.size()), message);
    EXPECT_EQ(run.output, "");
}

TEST(Preprocessor, ARunAfterAFailureStartsAfresh)
{
    PreprocessorSymbolTable symbols;
    PreprocessorVisitor visitor(symbols);
    std::istringstream failing("#error no\n");
    visitor.translate(failing, "");
    std::istringstream clean("#define A 1\nA\n");
    EXPECT_EQ(visitor.translate(clean, ""), "\n1\n");
    EXPECT_EQ(visitor.getLog(), kAccepted);
}

// --- Symbol tables ----------------------------------------------------------------------------

std::unique_ptr<PreprocessorSymbol> macro(const std::string& text)
{
    auto list = std::make_unique<TokenList>();
    list->tokens.push_back(std::make_unique<TextToken>(t::Number, text));
    return std::make_unique<PreprocessorSymbol>(std::move(list));
}

std::string replacementOf(const PreprocessorSymbol* symbol)
{
    return symbol && symbol->replacement ? symbol->replacement->toString(preprocessorTerminals()) : "<none>";
}

TEST(PreprocessorSymbolTable, OwnDefinitionsFirstThenLinkedTablesInLinkOrder)
{
    PreprocessorSymbolTable common, first, second, unit;
    common.define("X", macro("common"));
    first.define("X", macro("first"));
    first.define("Y", macro("first"));
    second.define("Y", macro("second"));
    second.define("Z", macro("second"));
    first.link(&common);
    unit.link(&first);
    unit.link(&second);

    EXPECT_EQ(replacementOf(unit.lookup("X")), "first"); // through first's own definition, before common
    EXPECT_EQ(replacementOf(unit.lookup("Y")), "first");
    EXPECT_EQ(replacementOf(unit.lookup("Z")), "second");
    EXPECT_EQ(unit.lookup("W"), nullptr);

    // Links are not copies: later changes are seen.
    second.define("W", macro("late"));
    EXPECT_EQ(replacementOf(unit.lookup("W")), "late");

    unit.define("Y", macro("own"));
    EXPECT_EQ(replacementOf(unit.lookup("Y")), "own");
    std::map<std::string, const PreprocessorSymbol*> listed;
    unit.listSymbols(listed);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(replacementOf(listed["X"]), "first");
    EXPECT_EQ(replacementOf(listed["Y"]), "own");
    EXPECT_EQ(replacementOf(listed["Z"]), "second");

    // #undef removes the own definition only.
    unit.undefine("Y");
    EXPECT_EQ(replacementOf(unit.lookup("Y")), "first");

    EXPECT_FALSE(unit.isEmpty());
    unit.clear();
    EXPECT_TRUE(unit.isEmpty());
    EXPECT_EQ(unit.lookup("X"), nullptr);
    EXPECT_EQ(replacementOf(first.lookup("X")), "first"); // the linked tables are left as they were
}

TEST(PreprocessorSymbolTable, TablesLinkedInACircleEndTheirLookups)
{
    PreprocessorSymbolTable a, b;
    a.link(&b);
    b.link(&a);
    a.link(&a); // ignored
    EXPECT_EQ(a.lookup("missing"), nullptr);
    EXPECT_TRUE(a.isEmpty());
    std::map<std::string, const PreprocessorSymbol*> listed;
    a.listSymbols(listed);
    EXPECT_TRUE(listed.empty());
}

TEST(PreprocessorSymbolTable, IncludedDefinitionsReachTheIncludingRun)
{
    PreprocessorSymbolTable library, unit;
    library.define("GAIN", macro("4.0"));
    unit.link(&library);
    const Preprocessed run = preprocess("x * GAIN\n#ifdef GAIN\nyes\n#endif\n", unit);
    EXPECT_EQ(run.output, "x * 4.0\n\nyes\n\n");
}

// --- Token lists, terminals, lexer and parser ------------------------------------------------

TEST(PreprocessorTokens, TokenListsJoinTheirTokensWithBlanks)
{
    TokenList list;
    EXPECT_EQ(list.toString(preprocessorTerminals()), "");
    list.tokens.push_back(std::make_unique<StringGenericToken>(t::Identifier, "abc"));
    list.tokens.push_back(std::make_unique<Token>(t::Plus, 0, 0));
    list.tokens.push_back(std::make_unique<Token>(t::LeftAssign, 0, 0));
    list.tokens.push_back(std::make_unique<TextToken>(t::Number, "1.5e-3"));
    EXPECT_EQ(list.toString(preprocessorTerminals()), "abc + <<= 1.5e-3");
}

TEST(PreprocessorTokens, TerminalsNameOperatorsBySpellingAndDirectivesAsKeywords)
{
    const PreprocessorTerminals& terminals = preprocessorTerminals();
    EXPECT_EQ(terminals.getTerminalName(t::Plus), "+");
    EXPECT_EQ(terminals.getTerminalName(t::RightAssign), ">>=");
    EXPECT_EQ(terminals.getTerminalName(t::Identifier), "IDENTIFIER");
    EXPECT_EQ(terminals.getTerminalId("#ifndef"), t::Ifndef);
    ASSERT_EQ(terminals.keywordTokens.count("#define"), 1u);
    EXPECT_EQ(terminals.keywordTokens.at("#define").id, t::Define);
    EXPECT_EQ(terminals.keywordTokens.at("#").id, t::NullDirective);
    EXPECT_EQ(terminals.keywordTokens.count("+"), 0u);
    EXPECT_EQ(terminals.keywordTokens.size(), 11u);
}

struct LexedToken
{
    int32_t id;
    std::string text;
    int32_t line;
    int32_t column;
    bool operator==(const LexedToken&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LexedToken& token)
{
    return out << "{" << token.id << " '" << token.text << "' " << token.line << ":" << token.column << "}";
}

std::vector<LexedToken> lex(const std::string& input)
{
    std::istringstream stream(input);
    PreprocessorLexer lexer(stream, preprocessorTerminals().keywordTokens);
    std::vector<LexedToken> tokens;
    while (auto token = lexer.nextToken())
    {
        const auto* text = dynamic_cast<const TextToken*>(token.get());
        tokens.push_back({token->id, text ? text->value : "", token->line, token->column});
    }
    EXPECT_EQ(lexer.nextToken(), nullptr);
    return tokens;
}

TEST(PreprocessorTokens, LexerCutsTextRunsAndDirectiveLines)
{
    const std::vector<LexedToken> expected{
        {t::Text, "a b\n/* #x\n*/ c\n", 1, 1},
        {t::Define, "#define", 4, 2},
        {t::MacroFunction, "F", 4, 10},
        {t::LeftParen, "", 4, 11},
        {t::Identifier, "x", 4, 12},
        {t::RightParen, "", 4, 13},
        {t::Number, "1.5e-3", 4, 15},
        {t::LeftAssign, "", 4, 22},
        {t::String, "\"s\"", 4, 26},
        {t::Other, "@", 4, 30},
        {t::Newline, "", 5, 5},
        {t::Define, "#define", 6, 1},
        {t::Identifier, "G", 6, 9},
        {t::LeftParen, "", 6, 11},
        {t::Newline, "", 6, 12},
        {t::UnknownDirective, "#pragma", 7, 1},
        {t::Newline, "", 7, 8},
        {t::Text, "end", 8, 1},
        {t::EndOfFile, "", 8, 4},
    };
    EXPECT_EQ(lex("a b\n/* #x\n*/ c\n #define F(x) 1.5e-3 <<= \"s\" @ \\\n// c\n#define G (\n#pragma\nend"), expected);
    EXPECT_EQ(lex(""), (std::vector<LexedToken>{{t::EndOfFile, "", 1, 1}}));
}

TEST(PreprocessorTokens, ParserBuildsFromATokenList)
{
    std::vector<std::unique_ptr<Token>> tokens;
    tokens.push_back(std::make_unique<TextToken>(t::Text, "x\n"));
    tokens.push_back(std::make_unique<Token>(t::EndOfFile, 2, 1));
    PreprocessorParser parser(std::move(tokens));
    auto root = parser.parse();
    EXPECT_EQ(parser.getLog(), kAccepted);
    auto* group = dynamic_cast<Group*>(root.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->statements.size(), 1u);
    auto* text = dynamic_cast<TextSection*>(group->statements[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "x\n");
}

// --- Includes of the base class: files beside the including file ------------------------------

class PreprocessorIncludes : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    std::string write(const char* name, const char* text)
    {
        const juce::File file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(text, false, false, "\n"));
        return file.getFullPathName().toStdString();
    }

    juce::File folder = juce::File::createTempFile("preprocessor-includes");
};

TEST_F(PreprocessorIncludes, IncludedFilesArePreprocessedInPlace)
{
    write("defs.glsl", "#define K 3\nconst int k = K;\n");
    const std::string main = write("main.glsl", "");
    PreprocessorSymbolTable symbols;
    const Preprocessed run = preprocess("a\n#include \"defs.glsl\"\nK\n", symbols, main);
    EXPECT_EQ(run.log, kAccepted);
    EXPECT_EQ(run.output, "a\n\nconst int k = 3;\n\n3\n");
}

TEST_F(PreprocessorIncludes, IncludesThatCannotBeReadOrThatLeaveTheFolderFail)
{
    write("self.glsl", "#include \"self.glsl\"\n");
    write("broken.glsl", "#endif\n");
    const std::string main = write("main.glsl", "");
    struct Case
    {
        std::string include;
        std::string log;
    };
    const Case cases[] = {
        {"missing.glsl", "cannot include \"missing.glsl\": the file cannot be read"},
        {"../main.glsl", "cannot include \"../main.glsl\": only files beside the including file can be included"},
        {main, "cannot include \"" + main + "\": only files beside the including file can be included"},
        {"self.glsl", "cyclic include of \"self.glsl\""},
        {"broken.glsl", "cannot include \"broken.glsl\":\nError in line 1 near position 1:\nunexpected symbol "
                        "'#endif'(= '#endif')\n"},
    };
    for (const Case& c : cases)
    {
        PreprocessorSymbolTable symbols;
        const Preprocessed run = preprocess("x\n#include \"" + c.include + "\"\n", symbols, main);
        const bool nested = c.include == "self.glsl";
        EXPECT_EQ(run.log, std::string("Error in line ") + (nested ? "1" : "2") + " near position 1:\n" + c.log + "\n");
        EXPECT_EQ(run.output, "");
    }
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
