#include <kglsl/ShaderUnit.h>

#include <kglsl/GLSLParser.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/TreePrettyPrinter.h>

#include <algorithm>
#include <sstream>

namespace kglsl
{

namespace
{

const std::string kAccepted = "  accepted.";

bool beginsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

const std::string ShaderUnit::sourcePrefix = "// - \n";

ShaderUnit::ShaderUnit(std::string name, std::string source)
    : name(std::move(name)), source(std::move(source)), symbols(std::make_unique<PreprocessorSymbolTable>())
{
}

ShaderUnit::~ShaderUnit() = default;

bool ShaderUnit::compile(ShaderLibrary& library, bool importCommonUnit)
{
    variables.library = &library;
    functions.clear();
    if (dumpInput)
        logInput(library, source);
    if (dumpPreprocessorTokens)
        logPreprocessorTokens(library, source);
    const std::string preprocessed = preprocess(library, source, importCommonUnit);
    if (dumpTokens)
        logTokens(library, preprocessed);
    tree = parse(library, preprocessed);
    if (!tree)
        return false;
    if (dumpPrettyPrint)
        logPrettyPrint(library, tree.get());
    registerDeclarations(library, *tree);
    if (dumpRewriterCheck)
        checkRewriter(library, tree.get());
    return true;
}

std::string ShaderUnit::preprocess(ShaderLibrary& library, const std::string& text, bool importCommonUnit)
{
    symbols->clear();
    if (importCommonUnit && library.commonUnit && library.commonUnit != this)
        importUnit(*library.commonUnit);

    KGLSLPreprocessorVisitor visitor(*symbols, library, *this);
    visitor.setFirstLine(0); // messages count the source's lines, not the prefix
    std::istringstream input(sourcePrefix + text);
    const std::string& output = visitor.translate(input, std::string());
    const std::string result =
        output.size() >= sourcePrefix.size() ? output.substr(sourcePrefix.size()) : std::string();
    const std::string log = visitor.getLog();

    if (dumpPreprocessorLog)
    {
        library.information("Preprocessor Log ===> " + log);
        library.information("Preprocessor Res ===>\n" + result);
        logSymbols(library);
        if (writeDumpFiles)
            writeDumpFile(result, "preprocessed.txt");
    }
    else if (!beginsWith(log, kAccepted))
    {
        library.error("Preprocessing " + name + ": " + log);
    }
    return result;
}

std::unique_ptr<GLSLTranslation> ShaderUnit::parse(ShaderLibrary& library, const std::string& text)
{
    std::istringstream input(text);
    GLSLParser parser(input, &library.typeNames);
    std::unique_ptr<ParseTreeNode> root = parser.parse();
    const std::string log = parser.getLog();
    const std::string message =
        log.empty() || beginsWith(log, kAccepted) ? std::string() : "Parsing " + name + ": " + log;

    if (!root)
    {
        library.error("Parsing " + name + ": " + log);
        return nullptr;
    }
    if (!message.empty())
        library.warning(message);
    auto* translation = dynamic_cast<GLSLTranslation*>(root.get());
    if (!translation)
    {
        library.error("Parse node is not a glsl translation");
        return nullptr;
    }
    if (dumpParserLog)
    {
        library.information("Parser Log ===>\n" + log);
        library.information("Parser Print ===>\n" + dumpSyntaxTree(translation));
    }
    root.release();
    return std::unique_ptr<GLSLTranslation>(translation);
}

void ShaderUnit::importUnit(ShaderUnit& other)
{
    symbols->link(other.symbols.get());
    for (GLSLFunctionDefinition* function : other.functions)
        if (std::find(functions.begin(), functions.end(), function) == functions.end())
            functions.push_back(function);
}

void ShaderUnit::registerDeclarations(ShaderLibrary& library, GLSLTranslation& translation)
{
    for (const auto& declaration : translation.declarations)
    {
        if (auto* list = dynamic_cast<GLSLDeclarationList*>(declaration.get()))
        {
            const bool declaresNothing = !list->variables.empty() && list->variables.front()
                                         && list->variables.front()->name
                                         && list->variables.front()->name->value == "anonym";
            const bool hasLayout = list->type && list->type->qualifier && list->type->qualifier->layout;
            if (declaresNothing && hasLayout)
            {
                // The type, not the declaration: program generation writes
                // each layout followed by its own ";".
                layouts.push_back(list->type.get());
            }
            else if (auto* structSpecifier = dynamic_cast<GLSLStructSpecifier*>(list->type.get()))
            {
                registerStruct(library, *structSpecifier);
            }
            else
            {
                variables.registerVariables(*list);
            }
        }
        else if (auto* function = dynamic_cast<GLSLFunctionDefinition*>(declaration.get()))
        {
            functions.push_back(function);
        }
    }
}

bool ShaderUnit::registerStruct(ShaderLibrary& library, GLSLStructSpecifier& specifier)
{
    if (!specifier.structName)
    {
        library.error("No struct name");
        return false;
    }
    const std::string structName = specifier.structName->value;
    if (library.hasStruct(structName))
    {
        library.error("Struct " + structName + " is already declared");
        return false;
    }
    ShaderStruct& registered = library.getOrCreateStruct(structName);
    if (!registered.initialize(library, this, structName, &specifier, false))
        return false;
    structs.push_back(&registered);
    return true;
}

// --- Includes ---------------------------------------------------------------------

KGLSLPreprocessorVisitor::KGLSLPreprocessorVisitor(PreprocessorSymbolTable& symbols, ShaderLibrary& library,
                                                   ShaderUnit& unit)
    : PreprocessorVisitor(symbols), library(library), unit(unit)
{
}

bool KGLSLPreprocessorVisitor::visitIncludeDirective(IncludeDirective* directive)
{
    if (!directive)
        return false;
    write("\n");

    const auto& compiling = library.unitsBeingCompiled();
    const bool cyclic = std::any_of(compiling.begin(), compiling.end(),
                                    [&](const ShaderUnit* open) { return open->name == directive->fileName; });
    if (cyclic)
    {
        fail("cyclic include of \"" + directive->fileName + "\"", directive->line, directive->column);
        return false;
    }
    if (static_cast<int32_t>(compiling.size()) >= maxIncludeDepth)
    {
        fail("includes nested more than " + std::to_string(maxIncludeDepth) + " levels deep at \"" + directive->fileName
                 + "\"",
             directive->line, directive->column);
        return false;
    }

    ShaderUnit* included = library.getCompiledUnit(directive->fileName);
    if (!included)
        return false;
    unit.importUnit(*included);
    return true;
}

} // namespace kglsl
