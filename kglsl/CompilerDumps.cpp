#include <kglsl/CompilerDumps.h>

#include <kglsl/GLSLLexer.h>
#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/PreprocessorLexer.h>
#include <kglsl/PreprocessorTerminals.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/ShaderUnit.h>

#include <platform/PrivateFiles.h>
#include <qix/runtime/Program.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace kglsl
{

namespace
{

std::string glslText(GLSLNode* node)
{
    std::ostringstream text;
    printGlsl(node, text);
    return text.str();
}

} // namespace

std::string tokenStreamText(Lexer& lexer, const TerminalsMap& terminals)
{
    std::string text;
    while (std::unique_ptr<Token> token = lexer.nextToken())
    {
        const std::string name = terminals.getTerminalName(token->id);
        text += name;
        if (const auto* withText = dynamic_cast<const TextToken*>(token.get()); withText && withText->value != name)
            text += "[" + withText->value + "]";
        text += " ";
    }
    return text + "\n";
}

void ShaderUnit::logInput(ShaderLibrary& library, const std::string& text)
{
    library.information("Input ===>\n" + text);
    if (writeDumpFiles)
        writeDumpFile(text, "input.txt");
}

void ShaderUnit::logPreprocessorTokens(ShaderLibrary& library, const std::string& text)
{
    const PreprocessorTerminals terminals;
    std::istringstream input(sourcePrefix + text);
    PreprocessorLexer lexer(input, terminals.keywordTokens);
    library.information("Preprocessor Tokens ===>\n" + tokenStreamText(lexer, terminals));
}

void ShaderUnit::logTokens(ShaderLibrary& library, const std::string& preprocessed)
{
    // A copy of the type names: the struct names this lexer meets must not
    // reach the library ahead of the parser.
    const GLSLTerminals terminals;
    TokenMap typeNames = library.typeNames;
    std::istringstream input(preprocessed);
    GLSLLexer lexer(input, terminals.keywordTokens, &typeNames);
    library.information("Tokenizer ===>\n" + tokenStreamText(lexer, terminals));
}

void ShaderUnit::logPrettyPrint(ShaderLibrary& library, GLSLTranslation* translation)
{
    library.information("Pretty Printer ==>\n" + glslText(translation));
}

void ShaderUnit::logSymbols(ShaderLibrary& library)
{
    std::map<std::string, const PreprocessorSymbol*> visible;
    symbols->listSymbols(visible);
    const PreprocessorTerminals terminals;
    std::string lines;
    for (const auto& [symbolName, symbol] : visible)
    {
        lines += "PP Symbol " + symbolName + " => ";
        lines += symbol && symbol->replacement ? symbol->replacement->toString(terminals) : "<no-tokens";
        lines += "\n";
    }
    library.information("Preprocessor Symbols ==>\n" + lines);
}

void ShaderUnit::checkRewriter(ShaderLibrary& library, GLSLTranslation* translation)
{
    const std::string original = glslText(translation);
    Rewriter rewriter;
    const std::unique_ptr<GLSLNode> copy = rewriter.rewrite(translation);
    const std::string copied = glslText(copy.get());
    if (original == copied)
        return;
    library.error(" == Rewriter error == ");
    library.information("Translation: " + original);
    library.information("Translation Copy: " + copied);
}

void ShaderUnit::writeDumpFile(const std::string& text, const std::string& fileName)
{
    // The names are the compiler's own; anything that could leave the
    // folder is refused.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos)
        return;
    qix::Program* program = qix::getProgram();
    if (!program)
        return;
    const juce::File folder = program->getDataDirectory("diagnostics");
    if (!folder.isDirectory())
        return;
    namespace fs = std::filesystem;
    const fs::path target = fs::path(folder.getFullPathName().toStdString()) / fileName;
    // Written beside the target, then renamed over it: a reader sees the old
    // or the new text, and a link at the target's place is replaced, never
    // followed.
    std::string temporaryName = fileName;
    temporaryName += '.';
    temporaryName += juce::Uuid().toString().toStdString();
    temporaryName += ".tmp";
    const fs::path temporary = target.parent_path() / temporaryName;
    bool written = false;
    {
        platform::PrivateAppendFile file(temporary.string());
        written = file.isOpen() && file.write(text.data(), text.size());
    }
    std::error_code error;
    if (written)
        fs::rename(temporary, target, error);
    if (!written || error)
        fs::remove(temporary, error);
}

} // namespace kglsl
