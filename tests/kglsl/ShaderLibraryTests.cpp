// Shader units and the shader library: registration of sources, compilation
// on request, includes through the preprocessor (compiled on their own,
// macros linked, functions once), the common unit, the shared type names, and
// the limits that keep sources from documents from taking the library down.
#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/ShaderLibrary.h>

#include <gtest/gtest.h>
#include <qix/core/ExecutionContext.h>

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
using Events = std::vector<std::string>;

class Recorder : public qix::ExecutionContextView
{
public:
    explicit Recorder(Events& events) : events(events) {}
    void enterScope(const juce::String& name) override { events.push_back("enter " + name.toStdString()); }
    void leaveScope() override { events.push_back("leave"); }
    void warning(const juce::String& text) override { events.push_back("warning " + text.toStdString()); }
    void error(const juce::String& text) override { events.push_back("error " + text.toStdString()); }
    void information(const juce::String& text) override { events.push_back("information " + text.toStdString()); }

private:
    Events& events;
};

class ShaderLibraryTest : public ::testing::Test
{
protected:
    ShaderLibraryTest() { context.addView(new Recorder(events)); }

    // The errors and warnings reported since the last call.
    Events takeMessages()
    {
        Events messages;
        for (const std::string& event : events)
            if (event.rfind("error ", 0) == 0 || event.rfind("warning ", 0) == 0)
                messages.push_back(event);
        events.clear();
        return messages;
    }

    static std::vector<std::string> functionNames(const std::vector<GLSLFunctionDefinition*>& functions)
    {
        std::vector<std::string> names;
        for (const GLSLFunctionDefinition* function : functions)
            names.push_back(
                function && function->prototype && function->prototype->name ? function->prototype->name->value : "?");
        return names;
    }

    Events events;
    qix::ExecutionContext context;
    ShaderLibrary library{context};
};

// --- Registering and compiling sources ------------------------------------------------------

TEST_F(ShaderLibraryTest, ANameIsRegisteredOnceAndKeepsItsFirstSource)
{
    EXPECT_TRUE(library.addSource("A.kglsl", "float first;"));
    EXPECT_FALSE(library.addSource("A.kglsl", "float second;"));
    EXPECT_FALSE(library.addSource("A.kglsl", "float third;"));
    EXPECT_EQ(takeMessages(), (Events{"error Shader name conflict: A.kglsl, keeping only the first occurence",
                                      "error Shader name conflict: A.kglsl, keeping only the first occurence"}));
    EXPECT_EQ(library.units.at("A.kglsl")->source, "float first;");
}

TEST_F(ShaderLibraryTest, AUnitIsCompiledOnItsFirstRequestOnly)
{
    library.addSource("Light.kglsl", "struct Light { vec3 color; };\nfloat intensity(Light l) { return 1.0; }\n");
    EXPECT_EQ(library.units.at("Light.kglsl")->tree, nullptr);
    ShaderUnit* first = library.getCompiledUnit("Light.kglsl");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->tree, nullptr);
    // A second compilation would find the struct declared already.
    EXPECT_EQ(library.getCompiledUnit("Light.kglsl"), first);
    EXPECT_EQ(takeMessages(), Events{});
    EXPECT_EQ(functionNames(first->functions), std::vector<std::string>{"intensity"});
    ASSERT_EQ(first->structs.size(), 1u);
    EXPECT_EQ(first->structs[0], library.findStruct("Light"));
}

TEST_F(ShaderLibraryTest, UnknownNamesAndStructNamesAreNotGuessed)
{
    EXPECT_EQ(library.getCompiledUnit("Missing.kglsl"), nullptr);
    EXPECT_EQ(takeMessages(), Events{"error Could not find file Missing.kglsl"});
    library.addSource("Light.kglsl", "struct Light { vec3 color; };");
    ASSERT_NE(library.getCompiledUnit("Light.kglsl"), nullptr);
    EXPECT_NE(library.findStruct("Light"), nullptr);
    EXPECT_EQ(library.findStruct("light"), nullptr);
    EXPECT_TRUE(library.hasStruct("Light"));
    EXPECT_FALSE(library.hasStruct("LIGHT"));
}

TEST_F(ShaderLibraryTest, TypeNamesAddedBeforehandLexAsTypes)
{
    library.addSource("Uses.kglsl", "uniform External value;");
    library.addSource("UsesToo.kglsl", "uniform External value;");
    EXPECT_EQ(library.getCompiledUnit("Uses.kglsl"), nullptr); // External is an identifier here
    takeMessages();
    library.addTypeNames({"External"});
    ASSERT_NE(library.getCompiledUnit("UsesToo.kglsl"), nullptr);
    EXPECT_EQ(library.typeNames.at("External").id, glsl::terminal::TypeName);
}

TEST_F(ShaderLibraryTest, AStructIsATypeNameForEveryUnitCompiledAfterIt)
{
    library.addSource("Light.kglsl", "struct Light { vec3 color; };");
    library.addSource("Scene.kglsl", "uniform Light sun;"); // no include
    ASSERT_NE(library.getCompiledUnit("Light.kglsl"), nullptr);
    ShaderUnit* scene = library.getCompiledUnit("Scene.kglsl");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->variables.getVariableName(0), "sun");

    // Each library has a map of its own.
    ShaderLibrary other(context);
    other.addSource("Scene.kglsl", "uniform Light sun;");
    EXPECT_EQ(other.getCompiledUnit("Scene.kglsl"), nullptr);
}

TEST_F(ShaderLibraryTest, ClearForgetsUnitsStructsAndTypeNames)
{
    library.addSource("Common.kglsl", "struct Light { vec3 color; };");
    ASSERT_TRUE(library.loadCommonUnit("Common.kglsl"));
    EXPECT_EQ(library.commonUnit, library.units.at("Common.kglsl").get());
    library.clear();
    EXPECT_TRUE(library.units.empty());
    EXPECT_TRUE(library.structs.empty());
    EXPECT_TRUE(library.typeNames.empty());
    EXPECT_EQ(library.commonUnit, nullptr);
}

TEST_F(ShaderLibraryTest, SourceFiles)
{
    const juce::File folder = juce::File::createTempFile("shader-sources");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File file = folder.getChildFile("Light.kglsl");
    ASSERT_TRUE(file.replaceWithText("struct Light { vec3 color; };\n", false, false, "\n"));
    const std::string missing = folder.getChildFile("Missing.kglsl").getFullPathName().toStdString();

    EXPECT_TRUE(library.addSourceFile("Light.kglsl", file.getFullPathName().toStdString()));
    EXPECT_EQ(library.units.at("Light.kglsl")->source, "struct Light { vec3 color; };\n");
    EXPECT_FALSE(library.addSourceFile("Missing.kglsl", missing));
    EXPECT_FALSE(library.addSourceFile("Folder.kglsl", folder.getFullPathName().toStdString()));
    EXPECT_FALSE(library.addSourceFile("Empty.kglsl", ""));
    EXPECT_EQ(takeMessages(), (Events{"error File " + missing + " do not exists",
                                      "error File " + folder.getFullPathName().toStdString() + " do not exists",
                                      "error File  do not exists"}));
    folder.deleteRecursively();
}

// --- Preprocessing and parsing a unit --------------------------------------------------------

TEST_F(ShaderLibraryTest, TheLineThatOpensThePreprocessedTextLeavesNoTrace)
{
    ShaderUnit unit("Unit.kglsl", "");
    EXPECT_EQ(unit.preprocess(library, "#define A 1\nfloat x = A;\n", false), "\nfloat x = 1;\n");
    EXPECT_EQ(unit.preprocess(library, "// comment\n//$ annotation\nfloat y;", false),
              "// comment\n//$ annotation\nfloat y;");
    EXPECT_EQ(takeMessages(), Events{});
}

TEST_F(ShaderLibraryTest, PreprocessingAndParsingProblemsAreReported)
{
    ShaderUnit broken("Broken.kglsl", "float a;\nfloat b c;\n");
    EXPECT_FALSE(broken.compile(library, true));
    EXPECT_EQ(broken.tree, nullptr);
    EXPECT_EQ(takeMessages(), Events{"error Parsing Broken.kglsl: Error in line 2 near position 10:\n"
                                     "unexpected symbol 'IDENTIFIER'(= 'c') following symbol 'IDENTIFIER'\n"});

    ShaderUnit failing("Failing.kglsl", "#error unfinished\nfloat a;\n");
    EXPECT_FALSE(failing.compile(library, true));
    EXPECT_EQ(takeMessages(), (Events{"error Preprocessing Failing.kglsl: Error in line 1 near position 1:\n"
                                      "#error unfinished\n",
                                      "error Parsing Failing.kglsl: "}));

    // With the preprocessor's log switched to information, nothing is checked.
    ShaderUnit dumped("Dumped.kglsl", "#pragma x\nfloat a;\n");
    dumped.dumpPreprocessorLog = true;
    dumped.compile(library, true);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "information Preprocessor Log ===> Error in line 1 near position 1:\n"
                         "unknown directive '#pragma'\n");
    EXPECT_EQ(events[1], "information Preprocessor Res ===>\n");
    EXPECT_EQ(takeMessages(), Events{"error Parsing Dumped.kglsl: "});
}

TEST_F(ShaderLibraryTest, AFailedUnitIsCompiledAgainWithItsMessagesAtEveryRequest)
{
    library.addSource("Broken.kglsl", "float a b;");
    const Events once{"error Parsing Broken.kglsl: Error in line 1 near position 9:\n"
                      "unexpected symbol 'IDENTIFIER'(= 'b') following symbol 'IDENTIFIER'\n"};
    EXPECT_EQ(library.getCompiledUnit("Broken.kglsl"), nullptr);
    EXPECT_EQ(takeMessages(), once);
    EXPECT_EQ(library.getCompiledUnit("Broken.kglsl"), nullptr);
    EXPECT_EQ(takeMessages(), once);
}

// --- Includes, macros and the common unit ----------------------------------------------------

TEST_F(ShaderLibraryTest, IncludesAreCompiledOnTheirOwnAndImportedAtTheDirective)
{
    library.addSource("Included.kglsl", "#ifdef BEFORE\nfloat sawBefore;\n#endif\n"
                                        "#define GAIN 4.0\nfloat gain() { return GAIN; }\n");
    library.addSource("Main.kglsl", "#define BEFORE 1\nfloat early = GAIN;\n#include \"Included.kglsl\"\n"
                                    "float late = GAIN;\n#include \"Included.kglsl\"\nfloat own() { return 1.0; }\n");
    ShaderUnit* main = library.getCompiledUnit("Main.kglsl");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(takeMessages(), Events{});
    ShaderUnit* included = library.units.at("Included.kglsl").get();
    ASSERT_NE(included->tree, nullptr);

    // The including unit's macros do not reach the included unit.
    EXPECT_EQ(included->variables.findVariable("sawBefore"), -1);
    // The included unit's macros apply from the directive on, and are linked, not copied.
    EXPECT_EQ(main->variables.getNumVariables(), 2);
    ASSERT_EQ(main->variables.findVariable("late"), 1);
    GLSLVariable* late = main->variables.variables[1].second;
    std::ostringstream initializer;
    printGlsl(late->initializer.get(), initializer);
    EXPECT_EQ(initializer.str(), "4.0");
    GLSLVariable* early = main->variables.variables[0].second;
    std::ostringstream unexpanded;
    printGlsl(early->initializer.get(), unexpanded);
    EXPECT_EQ(unexpanded.str(), "GAIN");
    EXPECT_EQ(main->symbols->lookup("GAIN"), included->symbols->lookup("GAIN"));
    // Included twice, compiled once: its function is listed once, before the unit's own.
    EXPECT_EQ(functionNames(main->functions), (std::vector<std::string>{"gain", "own"}));
}

TEST_F(ShaderLibraryTest, IncludesOfUnregisteredNamesLeaveAnEmptyLine)
{
    ShaderUnit unit("Unit.kglsl", "");
    EXPECT_EQ(unit.preprocess(library, "float a;\n#include \"Nope.kglsl\"\nfloat b;\n", true),
              "float a;\n\nfloat b;\n");
    EXPECT_EQ(takeMessages(), Events{"error Could not find file Nope.kglsl"});
}

TEST_F(ShaderLibraryTest, WhichDefinitionOfAMacroApplies)
{
    library.addSource("Common.kglsl", "#define NAME common\nfloat fromCommon() { return 0.0; }\n");
    library.addSource("First.kglsl", "#define NAME first\n#define ONLY_FIRST first\nfloat one;\n");
    library.addSource("Second.kglsl", "#define NAME second\n#define ONLY_FIRST second\nfloat two;\n");
    ASSERT_TRUE(library.loadCommonUnit("Common.kglsl"));
    const std::string source = "#include \"First.kglsl\"\n#include \"Second.kglsl\"\n"
                               "NAME ONLY_FIRST\n#define NAME own\nNAME\n";

    // The common unit's definition applies, then the first included unit's,
    // and the unit's own from its definition on.
    ShaderUnit unit("Unit.kglsl", "");
    EXPECT_EQ(unit.preprocess(library, source, true), "\n\ncommon first\n\nown\n");
    EXPECT_EQ(functionNames(unit.functions), std::vector<std::string>{"fromCommon"});

    // Without the common unit, the first included unit's definition applies.
    ShaderUnit outside("Outside.kglsl", "");
    EXPECT_EQ(outside.preprocess(library, source, false), "\n\nfirst first\n\nown\n");
    // Units compiled outside the library's own requests do not import the common unit.
    ShaderUnit alone("Alone.kglsl", "");
    EXPECT_EQ(alone.preprocess(library, "NAME\n", false), "NAME\n");
    EXPECT_TRUE(alone.functions.empty());
    EXPECT_EQ(takeMessages(), Events{});

    ShaderUnit withCommon("WithCommon.kglsl", "float x() { return fromCommon(); }");
    ASSERT_TRUE(withCommon.compile(library, true));
    EXPECT_EQ(functionNames(withCommon.functions), (std::vector<std::string>{"fromCommon", "x"}));
}

// --- Sources from documents cannot take the library down --------------------------------------

TEST_F(ShaderLibraryTest, CyclicIncludesFailWithTheirMessage)
{
    library.addSource("Self.kglsl", "#include \"Self.kglsl\"\nfloat self;\n");
    library.addSource("A.kglsl", "#include \"B.kglsl\"\nfloat a;\n");
    library.addSource("B.kglsl", "#include \"A.kglsl\"\nfloat b;\n");
    library.addSource("Fine.kglsl", "float fine;\n");

    EXPECT_EQ(library.getCompiledUnit("Self.kglsl"), nullptr);
    EXPECT_EQ(takeMessages(), (Events{"error Preprocessing Self.kglsl: Error in line 1 near position 1:\n"
                                      "cyclic include of \"Self.kglsl\"\n",
                                      "error Parsing Self.kglsl: "}));

    // B, included by A, fails; A goes on without it.
    ShaderUnit* a = library.getCompiledUnit("A.kglsl");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(takeMessages(), (Events{"error Preprocessing B.kglsl: Error in line 1 near position 1:\n"
                                      "cyclic include of \"A.kglsl\"\n",
                                      "error Parsing B.kglsl: "}));
    EXPECT_EQ(library.units.at("B.kglsl")->tree, nullptr);

    EXPECT_NE(library.getCompiledUnit("Fine.kglsl"), nullptr);
    EXPECT_TRUE(library.unitsBeingCompiled().empty());
}

TEST_F(ShaderLibraryTest, IncludeChainsPastTheDepthLimitFail)
{
    const int units = PreprocessorVisitor::maxIncludeDepth + 5;
    for (int i = 0; i < units; ++i)
    {
        const std::string include = i + 1 < units ? "#include \"U" + std::to_string(i + 1) + ".kglsl\"\n" : "";
        library.addSource("U" + std::to_string(i) + ".kglsl", include + "float u" + std::to_string(i) + ";\n");
    }
    ShaderUnit* first = library.getCompiledUnit("U0.kglsl");
    ASSERT_NE(first, nullptr);
    const std::string deepest = "U" + std::to_string(PreprocessorVisitor::maxIncludeDepth - 1) + ".kglsl";
    EXPECT_EQ(takeMessages(), (Events{"error Preprocessing " + deepest
                                          + ": Error in line 1 near position 1:\n"
                                            "includes nested more than 32 levels deep at \"U32.kglsl\"\n",
                                      "error Parsing " + deepest + ": "}));
    EXPECT_EQ(library.units.at(deepest)->tree, nullptr);
    EXPECT_NE(library.units.at("U30.kglsl")->tree, nullptr);
    EXPECT_TRUE(library.unitsBeingCompiled().empty());
}

TEST_F(ShaderLibraryTest, MacrosExpandingPastTheCapFail)
{
    std::string source;
    for (int i = 0; i < 30; ++i)
        source += "#define D" + std::to_string(i) + " D" + std::to_string(i + 1) + " D" + std::to_string(i + 1) + "\n";
    source += "float x = D0;\n";
    library.addSource("Big.kglsl", source);
    library.addSource("Fine.kglsl", "float fine;\n");
    EXPECT_EQ(library.getCompiledUnit("Big.kglsl"), nullptr);
    // The limit grows with the input: the source and the line put before it.
    const size_t limit = PreprocessorVisitor::maxExpansionTokens
                         + PreprocessorVisitor::expansionTokensPerInputByte * (source.size() + 6);
    EXPECT_EQ(takeMessages(), (Events{"error Preprocessing Big.kglsl: Error in line 31 near position 11:\n"
                                      "the expansion of macro 'D0' grows past "
                                          + std::to_string(limit) + " tokens\n",
                                      "error Parsing Big.kglsl: "}));
    EXPECT_NE(library.getCompiledUnit("Fine.kglsl"), nullptr);
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
