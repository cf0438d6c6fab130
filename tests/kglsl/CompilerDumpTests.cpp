// The syntax-tree dump, the token dumps, the symbol dump, the rewriter check,
// the compile switches that turn each dump on, and the dump files, which only
// land in the program's private diagnostics folder.
#include <kglsl/CompilerDumps.h>
#include <kglsl/GLSLLexer.h>
#include <kglsl/PreprocessorLexer.h>
#include <kglsl/PreprocessorTerminals.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/TreePrettyPrinter.h>

#include "DialectCorpus.h"
#include "RewriteTestSupport.h"
#include "SyntaxTreeSupport.h"
#include "qix/ProgramTestSupport.h"

#include <gtest/gtest.h>
#include <qix/core/ExecutionContext.h>
#include <qix/runtime/Program.h>

#include <filesystem>
#include <fstream>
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
using kglsl::test::parseExpression;
using kglsl::test::parseSource;
using kglsl::test::printed;
using Events = std::vector<std::string>;
namespace fs = std::filesystem;

// --- The syntax-tree dump ------------------------------------------------------------------

TEST(TreeDump, AnExpressionAlone)
{
    auto sum = parseExpression("a + b");
    EXPECT_EQ(dumpSyntaxTree(sum.get()), "\nbinary-expression \n  primary-expression a + \n  primary-expression b");
    EXPECT_EQ(dumpSyntaxTree(nullptr), "");
}

TEST(TreeDump, AUnitWithEveryLevelOfNesting)
{
    auto unit = parseSource("float g(float x);\nvoid f() { if (a) x = -b; else { y; } }\n");
    const std::string expected = "\n"
                                 "translation \n"
                                 "  function-definition \n"
                                 "    function-prototype \n"
                                 "      type-specifier float g(\n"
                                 "      parameter \n"
                                 "        type-specifier float \n"
                                 "        variable x);\n"
                                 "  \n"
                                 "  function-definition \n"
                                 "    function-prototype \n"
                                 "      type-specifier void f()\n"
                                 "\n"
                                 "    compound-statement {\n"
                                 "\n"
                                 "        statement-list \n"
                                 "          selection-statement if (\n"
                                 "            primary-expression a)\n"
                                 "\n"
                                 "              expression-statement \n"
                                 "                assignment-expression \n"
                                 "                  primary-expression x = \n"
                                 "                  unary-expression -\n"
                                 "                    primary-expression b;\n"
                                 "              else\n"
                                 "\n"
                                 "            compound-statement {\n"
                                 "\n"
                                 "                statement-list \n"
                                 "                  expression-statement \n"
                                 "                    primary-expression y;\n"
                                 "                  }\n"
                                 "            }\n"
                                 "    \n"
                                 "  ";
    EXPECT_EQ(dumpSyntaxTree(unit.get()), expected);
}

TEST(TreeDump, EveryKindHasItsLabel)
{
    auto unit = parseSource(std::string(dialect_corpus::kStructs) + dialect_corpus::kControlFlow
                            + dialect_corpus::kOperators + "layout (points) in;\n");
    const std::string dump = dumpSyntaxTree(unit.get());
    for (const char* label : {"compound-statement ",
                              "while-statement ",
                              "switch-statement ",
                              "selection-statement ",
                              "jump-statement ",
                              "for-statement ",
                              "expression-statement ",
                              "do-while-statement ",
                              "declaration-statement ",
                              "case-label ",
                              "statement-list ",
                              "function-call ",
                              "expression-list ",
                              "condition-expression ",
                              "assignment-expression ",
                              "binary-expression ",
                              "unary-expression ",
                              "postfix-expression ",
                              "primary-expression ",
                              "struct-specifier ",
                              "type-specifier ",
                              "type-qualifier ",
                              "storage-qualifier ",
                              "layout-qualifier ",
                              "function-prototype ",
                              "parameter ",
                              "variable ",
                              "condition ",
                              "field-declaration ",
                              "struct-declaration-list ",
                              "declaration-list ",
                              "function-definition ",
                              "translation "})
        EXPECT_TRUE(dump.find(std::string("\n") + label) != std::string::npos
                    || dump.find(std::string(" ") + label) != std::string::npos)
            << label;
    // Nodes the parser never builds.
    GLSLRawCodeStatement raw("raw();");
    EXPECT_EQ(dumpSyntaxTree(&raw), "\nraw-code-statement raw();");
    GLSLPrecisionQualifier precision(StringGenericToken(60, "highp"));
    EXPECT_EQ(dumpSyntaxTree(&precision), "\nprecision-qualifier highp");
    GLSLParameterQualifier in(StringGenericToken(48, "in"));
    EXPECT_EQ(dumpSyntaxTree(&in), "\nparameter-qualifier in");
    GLSLInterpolationQualifier flat(StringGenericToken(56, "flat"));
    EXPECT_EQ(dumpSyntaxTree(&flat), "\ninterpolation-qualifier flat");
    GLSLFunctionDeclaration declaration(
        std::make_unique<GLSLFunctionPrototype>(StringGenericToken(142, "h"), kglsl::test::typeSpec("void")));
    EXPECT_EQ(dumpSyntaxTree(&declaration),
              "\nfunction-definition \n  function-prototype \n    type-specifier void h();\n");
}

// --- Token texts -----------------------------------------------------------------------------

std::string dialectTokens(const std::string& text)
{
    std::istringstream input(text);
    TokenMap typeNames;
    GLSLLexer lexer(input, glslTerminals().keywordTokens, &typeNames);
    return tokenStreamText(lexer, glslTerminals());
}

TEST(TokenDumps, DialectTokenStreams)
{
    EXPECT_EQ(dialectTokens("abc"), "IDENTIFIER[abc] \n");
    EXPECT_EQ(dialectTokens(""), "\n");
    EXPECT_EQ(dialectTokens("float x = 1.5;"), "float IDENTIFIER[x] = FLOATCONSTANT[1.5] ; \n");
    EXPECT_EQ(dialectTokens("struct S { vec3 p; }; S s;"),
              "struct IDENTIFIER[S] { vec3 IDENTIFIER[p] ; } ; TYPE-NAME[S] IDENTIFIER[s] ; \n");
}

TEST(TokenDumps, PreprocessorTokenStreamAndTokenLists)
{
    std::istringstream input("#define SUM a + b\nfloat x = SUM;\n");
    const PreprocessorTerminals terminals;
    PreprocessorLexer lexer(input, terminals.keywordTokens);
    EXPECT_EQ(tokenStreamText(lexer, terminals),
              "#define IDENTIFIER[SUM] IDENTIFIER[a] + IDENTIFIER[b] NEWLINE TEXT[float x = SUM;\n] END-OF-INPUT \n");
}

// --- Compile switches ------------------------------------------------------------------------

class Recorder : public qix::ExecutionContextView
{
public:
    explicit Recorder(Events& events) : events(events) {}
    void warning(const juce::String& text) override { events.push_back("warning " + text.toStdString()); }
    void error(const juce::String& text) override { events.push_back("error " + text.toStdString()); }
    void information(const juce::String& text) override { events.push_back("information " + text.toStdString()); }

private:
    Events& events;
};

class DumpSwitches : public ::testing::Test
{
protected:
    DumpSwitches() { context.addView(new Recorder(events)); }

    // Compiles a fresh unit with the switches the setter turns on.
    template <class Setter>
    Events compile(const std::string& source, Setter setSwitches)
    {
        ShaderUnit unit("Dumped.kglsl", source);
        setSwitches(unit);
        events.clear();
        EXPECT_TRUE(unit.compile(library, false));
        return std::exchange(events, {});
    }

    Events events;
    qix::ExecutionContext context;
    ShaderLibrary library{context};
};

const std::string kSource = "#define SUM a + b\n#define EMPTY\n#define F(x) x\nfloat y = SUM;\n";
const std::string kPreprocessed = "\n\n\nfloat y = a + b;\n";

TEST_F(DumpSwitches, AllOffLogsNothing)
{
    EXPECT_EQ(compile(kSource, [](ShaderUnit&) {}), Events{});
}

TEST_F(DumpSwitches, EachSwitchLogsItsDumpAsInformation)
{
    EXPECT_EQ(compile(kSource, [](ShaderUnit& u) { u.dumpInput = true; }),
              Events{"information Input ===>\n" + kSource});
    EXPECT_EQ(compile(kSource, [](ShaderUnit& u) { u.dumpTokens = true; }),
              Events{"information Tokenizer ===>\nfloat IDENTIFIER[y] = IDENTIFIER[a] + IDENTIFIER[b] ; \n"});
    EXPECT_EQ(compile(kSource, [](ShaderUnit& u) { u.dumpPrettyPrint = true; }),
              Events{"information Pretty Printer ==>\nfloat y = a + b;\n"});
    EXPECT_EQ(compile(kSource, [](ShaderUnit& u) { u.dumpPreprocessorLog = true; }),
              (Events{"information Preprocessor Log ===>   accepted.\n",
                      "information Preprocessor Res ===>\n" + kPreprocessed,
                      "information Preprocessor Symbols ==>\n"
                      "PP Symbol EMPTY => <no-tokens\n"
                      "PP Symbol F => x\n"
                      "PP Symbol SUM => a + b\n"}));
    EXPECT_EQ(compile("float y;", [](ShaderUnit& u) { u.dumpParserLog = true; }),
              (Events{"information Parser Log ===>\n  accepted.\n",
                      "information Parser Print ===>\n"
                      "\ntranslation \n  declaration-list \n    type-specifier float \n    variable y;\n  "}));
    EXPECT_EQ(compile(kSource, [](ShaderUnit& u) { u.dumpRewriterCheck = true; }), Events{});

    const Events tokens = compile(kSource, [](ShaderUnit& u) { u.dumpPreprocessorTokens = true; });
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].rfind("information Preprocessor Tokens ===>\nTEXT[// - \n] #define IDENTIFIER[SUM] ", 0), 0u)
        << tokens[0];
}

TEST_F(DumpSwitches, TheSymbolDumpShowsImportedMacrosUnderTheUnitsOwn)
{
    library.addSource("Shared.kglsl", "#define A shared\n#define B shared\nfloat s;\n");
    const Events dumped = compile("#include \"Shared.kglsl\"\n#define B own\nfloat y;\n",
                                  [](ShaderUnit& u) { u.dumpPreprocessorLog = true; });
    ASSERT_EQ(dumped.size(), 3u);
    EXPECT_EQ(dumped[2], "information Preprocessor Symbols ==>\nPP Symbol A => shared\nPP Symbol B => own\n");
}

TEST_F(DumpSwitches, TheTokenDumpLeavesTheLibrarysTypeNamesAlone)
{
    ShaderUnit unit("Q.kglsl", "");
    unit.logTokens(library, "struct Q { float a; };");
    EXPECT_EQ(library.typeNames.count("Q"), 0u);
    EXPECT_EQ(events, Events{"information Tokenizer ===>\nstruct IDENTIFIER[Q] { float IDENTIFIER[a] ; } ; \n"});
}

TEST_F(DumpSwitches, TheRewriterCheckPassesForEveryParsedUnit)
{
    for (const char* source : {dialect_corpus::kVertexShader, dialect_corpus::kFragmentShader,
                               dialect_corpus::kControlFlow, dialect_corpus::kOperators, dialect_corpus::kStructs})
    {
        ShaderLibrary own(context);
        ShaderUnit unit("Corpus.kglsl", source);
        unit.dumpRewriterCheck = true;
        events.clear();
        EXPECT_TRUE(unit.compile(own, false));
        for (const std::string& event : events)
            EXPECT_EQ(event.find("Rewriter error"), std::string::npos) << event;
    }
}

// --- Dump files ------------------------------------------------------------------------------

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DumpFiles : public DumpSwitches
{
protected:
    fs::path diagnostics() const
    {
        return fs::path(home.directory.getFullPathName().toStdString()) / "kglsl dumps" / "diagnostics";
    }

    runtime_test::TemporaryDataHome home;
    qix::Program program{"kglsl dumps"};
};

TEST_F(DumpFiles, InputAndPreprocessedTextGoToPrivateFiles)
{
    compile(kSource, [](ShaderUnit& u) {
        u.dumpInput = true;
        u.dumpPreprocessorLog = true;
        u.writeDumpFiles = true;
    });
    const fs::path input = diagnostics() / "input.txt";
    const fs::path preprocessed = diagnostics() / "preprocessed.txt";
    EXPECT_EQ(contentOf(input), kSource);
    EXPECT_EQ(contentOf(preprocessed), kPreprocessed);
    EXPECT_EQ(fs::status(diagnostics()).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const fs::path& file : {input, preprocessed})
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A second compilation replaces the content, and leaves no other file.
    compile("float z;", [](ShaderUnit& u) {
        u.dumpInput = true;
        u.writeDumpFiles = true;
    });
    EXPECT_EQ(contentOf(input), "float z;");
    EXPECT_EQ(std::distance(fs::directory_iterator(diagnostics()), fs::directory_iterator()), 2);
}

TEST_F(DumpFiles, OnlyWithTheSwitchesThatAskForThem)
{
    compile(kSource, [](ShaderUnit& u) { u.writeDumpFiles = true; });
    compile(kSource, [](ShaderUnit& u) {
        u.dumpInput = true;
        u.dumpPreprocessorLog = true;
        u.dumpTokens = true;
        u.dumpParserLog = true;
        u.dumpPrettyPrint = true;
        u.dumpPreprocessorTokens = true;
        u.dumpRewriterCheck = true;
    });
    EXPECT_FALSE(fs::exists(diagnostics() / "input.txt"));
    EXPECT_FALSE(fs::exists(diagnostics() / "preprocessed.txt"));
}

TEST_F(DumpFiles, ALinkAtTheFilesPlaceIsReplacedNotFollowed)
{
    const fs::path outside = fs::path(home.directory.getFullPathName().toStdString()) / "elsewhere.txt";
    {
        std::ofstream(outside) << "keep";
    }
    fs::create_directories(diagnostics());
    fs::create_symlink(outside, diagnostics() / "input.txt");
    ShaderUnit::writeDumpFile("dumped", "input.txt");
    EXPECT_EQ(contentOf(outside), "keep");
    EXPECT_FALSE(fs::is_symlink(diagnostics() / "input.txt"));
    EXPECT_EQ(contentOf(diagnostics() / "input.txt"), "dumped");

    // Names that would leave the folder are refused.
    ShaderUnit::writeDumpFile("x", "../escaped.txt");
    ShaderUnit::writeDumpFile("x", "..");
    ShaderUnit::writeDumpFile("x", "");
    EXPECT_FALSE(fs::exists(diagnostics().parent_path() / "escaped.txt"));
    // A folder at the file's place stays; nothing is written.
    fs::create_directory(diagnostics() / "preprocessed.txt");
    ShaderUnit::writeDumpFile("x", "preprocessed.txt");
    EXPECT_TRUE(fs::is_directory(diagnostics() / "preprocessed.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(diagnostics()), fs::directory_iterator()), 2);
}

TEST(DumpFilesWithoutProgram, WriteNothing)
{
    runtime_test::TemporaryDataHome home;
    ASSERT_FALSE(qix::hasProgram());
    ShaderUnit::writeDumpFile("text", "input.txt");
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(home.directory.getFullPathName().toStdString()),
                            fs::recursive_directory_iterator()),
              0);
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
