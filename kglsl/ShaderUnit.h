// One shader-dialect source on its way to a syntax tree: preprocessed with
// the includes of its library, parsed, and its declarations registered in the
// unit and the library.
#pragma once

#include <kglsl/GLSLNodes.h>
#include <kglsl/PreprocessorSymbolTable.h>
#include <kglsl/PreprocessorVisitor.h>
#include <kglsl/VariableList.h>

#include <memory>
#include <string>
#include <vector>

namespace kglsl
{

class ShaderLibrary;
class ShaderStruct;

class ShaderUnit
{
public:
    ShaderUnit(std::string name, std::string source);
    ~ShaderUnit();

    ShaderUnit(const ShaderUnit&) = delete;
    ShaderUnit& operator=(const ShaderUnit&) = delete;

    // Preprocesses, parses and registers the source against the library;
    // true when a syntax tree was built. Only the library's own compilations
    // import its common unit.
    bool compile(ShaderLibrary& library, bool importCommonUnit);
    // The source after the preprocessor; empty when it failed (reported as
    // "Preprocessing " + name + ": " + the preprocessor's log).
    std::string preprocess(ShaderLibrary& library, const std::string& text, bool importCommonUnit);
    // The syntax tree of the preprocessed text, or null (reported).
    std::unique_ptr<GLSLTranslation> parse(ShaderLibrary& library, const std::string& text);
    // Makes the other unit's macros (linked, not copied) and functions (each
    // once) visible here.
    void importUnit(ShaderUnit& other);

    // Files the tree's declarations: functions, layouts and global variables
    // in the unit, structs and interfaces in the library.
    void registerDeclarations(ShaderLibrary& library, GLSLTranslation& translation);
    bool registerStruct(ShaderLibrary& library, GLSLStructSpecifier& specifier);

    // The global variables, as the reader of a user shader's custom
    // variables asks for them (see VariableList).
    int32_t getNumVariables() const { return variables.getNumVariables(); }
    std::string getVariableName(int32_t i) const { return variables.getVariableName(i); }
    std::string getVariableTypeName(int32_t i) const { return variables.getVariableTypeName(i); }
    int32_t getVariableTypeKind(int32_t i) const { return variables.getVariableTypeKind(i); }
    std::string getVariableInitializer(int32_t i) const { return variables.getVariableInitializer(i); }
    bool isUniform(int32_t i) const { return variables.isUniform(i); }

    // Debug dumps, each called by compile when its switch is on; all go to
    // the library's logger as information.
    void logInput(ShaderLibrary& library, const std::string& text);
    void logPreprocessorTokens(ShaderLibrary& library, const std::string& text);
    void logTokens(ShaderLibrary& library, const std::string& preprocessed);
    void logPrettyPrint(ShaderLibrary& library, GLSLTranslation* translation);
    void logSymbols(ShaderLibrary& library);
    // Compares the tree's GLSL text with that of a rewriter copy; a
    // difference is an error (" == Rewriter error == ") with both texts.
    void checkRewriter(ShaderLibrary& library, GLSLTranslation* translation);
    // Replaces the file of that name in the program's "diagnostics" folder
    // with the text (folder 0700, file 0600, never through a link). Fixed
    // plain names only; without a program, or on any failure, nothing is
    // written and nothing is reported.
    static void writeDumpFile(const std::string& text, const std::string& fileName);
    // The line that opens every text given to the preprocessor and is taken
    // off its output.
    static const std::string sourcePrefix;

    VariableList variables;
    std::string name;
    std::string source;
    std::vector<GLSLFunctionDefinition*> functions; // imported first, then the unit's own; not owned
    std::unique_ptr<PreprocessorSymbolTable> symbols;
    std::unique_ptr<GLSLTranslation> tree;
    std::vector<ShaderStruct*> structs;      // the structs and interfaces the unit declared
    std::vector<GLSLTypeSpecifier*> layouts; // the type of each layout declaration without declarator

    // Diagnostic switches; all off, and nothing in the program turns them on.
    bool dumpInput = false;
    bool dumpPreprocessorTokens = false;
    bool dumpPreprocessorLog = false;
    bool dumpTokens = false;
    bool dumpParserLog = false;
    bool dumpPrettyPrint = false;
    bool dumpRewriterCheck = false;
    bool writeDumpFiles = false;
};

// The preprocessor of a unit: an include names another unit of the library,
// which is compiled on its own and imported at the directive, whose line
// becomes an empty line.
class KGLSLPreprocessorVisitor : public PreprocessorVisitor
{
public:
    KGLSLPreprocessorVisitor(PreprocessorSymbolTable& symbols, ShaderLibrary& library, ShaderUnit& unit);

    // A unit that includes itself, directly or through others, and a chain of
    // includes deeper than maxIncludeDepth fail the preprocessing.
    bool visitIncludeDirective(IncludeDirective* directive) override;

    ShaderLibrary& library;
    ShaderUnit& unit;
};

} // namespace kglsl
