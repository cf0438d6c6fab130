#include <kglsl/ProgramGenerator.h>

#include <kglsl/ComputeTypeVisitor.h>
#include <kglsl/ConstantFolding.h>
#include <kglsl/ExtractMemberFunctionRewriter.h>
#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/ShaderUnit.h>
#include <kglsl/StructRewriter.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace kglsl
{

namespace t = glsl::terminal;

namespace
{

// The keyword "float" among the built-in type keywords.
constexpr int32_t FloatKeyword = 80;

template <class T>
std::unique_ptr<T> rewriteAs(Rewriter& rewriter, GLSLNode* node)
{
    std::unique_ptr<GLSLNode> copy = rewriter.rewrite(node);
    if (auto* typed = dynamic_cast<T*>(copy.get()))
    {
        copy.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

bool isProgramTextWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Calls `found` with each word of the GLSL text and where it lies.
template <class Found>
void forEachProgramTextWord(const std::string& text, Found&& found)
{
    size_t at = 0;
    while (at < text.size())
    {
        if (!isProgramTextWordCharacter(text[at]))
        {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < text.size() && isProgramTextWordCharacter(text[at]))
            ++at;
        found(std::string_view(text.data() + start, at - start), start, at);
    }
}

bool programTextNames(const std::string& text, const std::string& name)
{
    bool named = false;
    forEachProgramTextWord(text, [&](std::string_view word, size_t, size_t) { named = named || word == name; });
    return named;
}

// Adds each member of `globals` that the functions' GLSL text selects;
// `whole` when the text uses the block any other way (passes or copies
// it), which needs every member declared.
void findUniformBlockReads(const std::string& text, std::set<std::string>& members, bool& whole)
{
    auto isSpace = [&](size_t at) { return std::isspace(static_cast<unsigned char>(text[at])) != 0; };
    auto skipSpaces = [&](size_t at, int step) {
        if (step < 0)
        {
            while (at > 0 && isSpace(at - 1))
                --at;
        }
        else
        {
            while (at < text.size() && isSpace(at))
                ++at;
        }
        return at;
    };
    forEachProgramTextWord(text, [&](std::string_view word, size_t start, size_t end) {
        if (word != "globals")
            return;
        // A field of that name in another struct is no use of the block.
        const size_t before = skipSpaces(start, -1);
        if (before > 0 && text[before - 1] == '.')
            return;
        size_t next = skipSpaces(end, 1);
        if (next >= text.size() || text[next] != '.')
        {
            whole = true;
            return;
        }
        next = skipSpaces(next + 1, 1);
        const size_t memberStart = next;
        while (next < text.size() && isProgramTextWordCharacter(text[next]))
            ++next;
        if (next == memberStart)
            whole = true;
        else
            members.insert(text.substr(memberStart, next - memberStart));
    });
}

// Replaces each read of a fixed member of the uniform block, `globals.name`,
// by its literal.
class FixedGlobalsRewriter : public Rewriter
{
public:
    explicit FixedGlobalsRewriter(const std::vector<std::pair<std::string, bool>>& fixed) : fixed(fixed) {}

    void visitPostfixExpression(GLSLPostfixExpression* node) override
    {
        const auto* block = dynamic_cast<const GLSLPrimaryExpression*>(node->operand.get());
        const auto* blockName =
            block != nullptr && !block->expression ? dynamic_cast<const TextToken*>(block->token.get()) : nullptr;
        if (node->field && !node->index && blockName != nullptr && blockName->id == t::Identifier
            && blockName->value == "globals")
            for (const auto& [name, value] : fixed)
                if (node->field->value == name)
                {
                    result = std::make_unique<GLSLPrimaryExpression>(Token(value ? t::True : t::False, 0, 0));
                    replaced = true;
                    return;
                }
        Rewriter::visitPostfixExpression(node);
    }

    bool replaced = false;

private:
    const std::vector<std::pair<std::string, bool>>& fixed;
};

// The function as the program prints it: with the program's fixed members
// of the uniform block read as literals, the branches they decide folded
// away (when the program folds). Null when the function reads none of them.
std::unique_ptr<GLSLFunctionDefinition> withFixedGlobals(GLSLFunctionDefinition* definition,
                                                         const ProgramSignature& signature)
{
    if (signature.fixedGlobals.empty() || definition == nullptr)
        return nullptr;
    FixedGlobalsRewriter fixing(signature.fixedGlobals);
    auto fixed = rewriteAs<GLSLFunctionDefinition>(fixing, definition);
    if (!fixing.replaced || !fixed)
        return nullptr;
    if (!signature.constantFolding)
        return fixed;
    ConstantFoldingRewriter folding;
    return rewriteAs<GLSLFunctionDefinition>(folding, fixed.get());
}

} // namespace

std::unique_ptr<GLSLStructSpecifier> plainStructSpecifier(const ShaderStruct& shaderStruct,
                                                          const std::set<std::string>* only)
{
    std::unique_ptr<GLSLStructDeclarationList> members;
    for (const auto& [type, variable] : shaderStruct.members.variables)
    {
        if (only != nullptr && (!variable || !variable->name || only->count(variable->name->value) == 0))
            continue;
        Rewriter plain;
        auto typeCopy = rewriteAs<GLSLTypeSpecifier>(plain, type);
        auto variableCopy = rewriteAs<GLSLVariable>(plain, variable);
        if (!typeCopy || !variableCopy)
            continue;
        typeCopy->qualifier.reset();
        variableCopy->initializer.reset();
        auto list = std::make_unique<GLSLDeclarationList>(std::move(typeCopy), std::move(variableCopy));
        if (!members)
            members = std::make_unique<GLSLStructDeclarationList>(std::move(list));
        else
            members->declarations.push_back(std::move(list));
    }
    if (!members)
        members = std::make_unique<GLSLStructDeclarationList>(
            std::make_unique<GLSLDeclarationList>(std::make_unique<GLSLTypeSpecifier>(Token(FloatKeyword, 0, 0)),
                                                  std::make_unique<GLSLVariable>("_dummy_", 0)));
    return std::make_unique<GLSLStructSpecifier>(
        Token(t::Struct, 0, 0), StringGenericToken(t::Identifier, shaderStruct.name), std::move(members));
}

std::string unselectableMemberName(const ShaderStruct& shaderStruct)
{
    for (const auto& [type, variable] : shaderStruct.members.variables)
        if (variable && variable->name && variable->name->value == "length")
            return variable->name->value;
    return std::string();
}

namespace
{
// Screen derivatives exist in fragment stages only. A texture block read in
// another stage (a geometry stage searching a picture) is handed its
// gradients by its caller, and what it would take from the screen is none:
// such a stage's text gets stand-ins after its version line. The length of
// what was inserted.
size_t standInForScreenDerivatives(std::string& text, int32_t stage)
{
    if (stage == FragmentStage
        || (text.find("dFdx") == std::string::npos && text.find("dFdy") == std::string::npos
            && text.find("fwidth") == std::string::npos))
        return 0;
    static const std::string standIns =
        "#define dFdx(p) ((p) * 0.0)\n#define dFdy(p) ((p) * 0.0)\n#define fwidth(p) ((p) * 0.0)\n";
    const size_t afterVersion = text.find('\n');
    text.insert(afterVersion == std::string::npos ? text.size() : afterVersion + 1, standIns);
    return standIns.size();
}
} // namespace

bool ShaderLibrary::generateProgram(const ProgramSignature& signature, int32_t stage, std::ostream& out)
{
    std::ostringstream text;
    ProgramGenerator generator(*this, stage, text);
    const bool generated = generator.generate(signature);
    std::string glsl = text.str();
    standInForScreenDerivatives(glsl, stage);
    out << glsl;
    return generated;
}

bool ShaderLibrary::generateProgramStages(const std::array<const ProgramSignature*, 3>& signatures,
                                          std::array<std::string, 3>& texts)
{
    struct GeneratedStage
    {
        std::streamoff globalsBegin = -1, globalsEnd = -1;
    };
    std::array<GeneratedStage, 3> generated;
    std::set<std::string> read;
    bool whole = false;
    const ShaderStruct* globals = nullptr;
    for (int32_t stage = VertexStage; stage <= FragmentStage; ++stage)
    {
        const size_t index = static_cast<size_t>(stage);
        texts[index].clear();
        if (signatures[index] == nullptr)
            continue;
        std::ostringstream text;
        ProgramGenerator generator(*this, stage, text);
        if (!generator.generate(*signatures[index]))
            return false;
        texts[index] = text.str();
        const auto shift = static_cast<std::streamoff>(standInForScreenDerivatives(texts[index], stage));
        if (signatures[index]->globals == nullptr)
            continue;
        // Stages that name different blocks are left as they are.
        if (globals != nullptr && globals != signatures[index]->globals)
            whole = true;
        globals = signatures[index]->globals;
        read.insert(generator.globalsMembersRead.begin(), generator.globalsMembersRead.end());
        whole = whole || generator.globalsReadWhole;
        const auto shifted = [shift](std::streamoff at) { return at < 0 ? at : at + shift; };
        generated[index] = {shifted(generator.globalsDeclarationBegin), shifted(generator.globalsDeclarationEnd)};
        if (generated[index].globalsBegin < 0 || generated[index].globalsEnd < generated[index].globalsBegin)
            whole = true;
    }
    if (globals == nullptr || whole)
        return true;
    // Every stage declares the same struct, or the program does not link.
    auto restricted = plainStructSpecifier(*globals, &read);
    const std::string declaration = toGlslText(restricted.get()) + ";\n";
    for (size_t index = 0; index < texts.size(); ++index)
    {
        if (signatures[index] == nullptr || signatures[index]->globals == nullptr)
            continue;
        const auto begin = static_cast<size_t>(generated[index].globalsBegin);
        const auto end = static_cast<size_t>(generated[index].globalsEnd);
        texts[index].replace(begin, end - begin, declaration);
    }
    return true;
}

bool ProgramGenerator::generate(const ProgramSignature& signature)
{
    out << "#version 330 core\n\n";
    if (!signature.root)
        return false;
    StructInstance* root = instantiate(*signature.root, true, signature);
    if (!root)
        return false;
    // Without the stage's main (its entry code failed, reported then) the
    // text would be no program at all.
    const bool hasMain = std::any_of(root->functions.begin(), root->functions.end(),
                                     [](const auto& definition) { return functionName(definition.get()) == "main"; });
    if (!hasMain)
        return false;

    std::vector<ShaderStruct*> dependent;
    collectDependentStructs(signature.globals, dependent);
    if (!checkStructNames(dependent, signature))
        return false;

    ShaderStruct* rootStruct = signature.root->shaderStruct;
    if (rootStruct && rootStruct->unit && !rootStruct->unit->layouts.empty())
    {
        out << "/// Layouts ///\n";
        for (GLSLTypeSpecifier* layout : rootStruct->unit->layouts)
        {
            printGlsl(layout, out);
            out << ";\n";
        }
        out << "\n";
    }

    // Everything after the uniform block's struct is written first, so that
    // what the code reads of the block is known when the struct is written.
    // The block's struct keeps its place among them: a member of its own may
    // need a struct declared before it.
    std::ostringstream beforeGlobals, afterGlobals;
    std::string globalsDeclaration;
    for (const ShaderStruct* shaderStruct : dependent)
    {
        auto specifier = plainStructSpecifier(*shaderStruct);
        if (shaderStruct == signature.globals)
            globalsDeclaration = toGlslText(specifier.get()) + ";\n";
        else
        {
            std::ostringstream& text = globalsDeclaration.empty() ? beforeGlobals : afterGlobals;
            printGlsl(specifier.get(), text);
            text << ";\n";
        }
    }

    std::ostringstream body;
    body << "/// Structs ///\n";
    std::set<std::string> printedCustomStructs;
    for (const StructInstance* instance : instances)
    {
        // Custom code may declare the same struct in several instances
        // (checkStructNames let through only equal declarations).
        for (const auto& customStruct : instance->customStructs)
            if (customStruct && customStruct->structName
                && printedCustomStructs.insert(customStruct->structName->value).second)
            {
                printGlsl(customStruct.get(), body);
                body << ";\n";
            }
        instance->printStruct(body);
    }
    body << "\n";

    body << "/// Variables ///\n";
    for (const StructInstance* instance : instances)
        instance->printVariables(body);
    std::ostringstream functions;
    functions << "\n";

    functions << "/// Functions ///\n";
    std::vector<GLSLFunctionDefinition*> collected;
    auto collect = [&](GLSLFunctionDefinition* definition) {
        if (definition && std::find(collected.begin(), collected.end(), definition) == collected.end())
            collected.push_back(definition);
    };
    for (const StructInstance* instance : instances)
    {
        if (instance->declaration && instance->declaration->unit)
            for (GLSLFunctionDefinition* definition : instance->declaration->unit->functions)
                collect(definition);
        for (const auto& definition : instance->functions)
            collect(definition.get());
    }
    // A member function called on a value of a plain struct (a parameter or
    // a local, not a shader object) is made free under the struct's own name,
    // as an instance's are, when something calls it.
    std::vector<std::unique_ptr<StructInstance>> plainInstances;
    for (ShaderStruct* shaderStruct : dependent)
    {
        if (shaderStruct == signature.globals || shaderStruct->functions.empty() || shaderStruct->isInterface())
            continue;
        auto plain = std::make_unique<StructInstance>(shaderStruct, plainStructSpecifier(*shaderStruct));
        InstanceKey key;
        key.stage = stage;
        ExtractMemberFunctionRewriter extraction(*shaderStruct, *plain, key, stage, signature.globals);
        for (GLSLFunctionDefinition* function : shaderStruct->functions)
        {
            auto free = rewriteAs<GLSLFunctionDefinition>(extraction, function);
            if (free && signature.constantFolding)
            {
                ConstantFoldingRewriter folding;
                free = rewriteAs<GLSLFunctionDefinition>(folding, free.get());
            }
            if (free)
                plain->functions.push_back(std::move(free));
        }
        plainInstances.push_back(std::move(plain));
    }
    // Only what is called: the others were never compiled in.
    for (bool added = true; added;)
    {
        added = false;
        std::string calling;
        for (GLSLFunctionDefinition* definition : collected)
            calling += toGlslText(definition);
        for (const auto& plain : plainInstances)
            for (const auto& definition : plain->functions)
            {
                const std::string name = functionName(definition.get());
                if (std::find(collected.begin(), collected.end(), definition.get()) == collected.end()
                    && calling.find(name + "(") != std::string::npos)
                {
                    collect(definition.get());
                    added = true;
                }
            }
    }
    std::vector<GLSLFunctionDefinition*> ordered;
    ReorderFunctionsVisitor reorder(library);
    reorder.reorder(collected, ordered);
    for (GLSLFunctionDefinition* definition : ordered)
    {
        const auto fixed = withFixedGlobals(definition, signature);
        printGlsl(fixed ? fixed.get() : definition, functions);
        functions << "\n";
    }
    functions << "\n";

    if (signature.globals)
    {
        // Only functions read the block; a struct or variable of its type
        // needs the whole of it.
        const std::string before = beforeGlobals.str(), after = afterGlobals.str(), bodyText = body.str(),
                          functionsText = functions.str();
        for (const std::string* text : {&before, &after, &bodyText, &functionsText})
            globalsReadWhole = globalsReadWhole || programTextNames(*text, signature.globals->name);
        findUniformBlockReads(functionsText, globalsMembersRead, globalsReadWhole);
    }

    if (!dependent.empty())
    {
        out << "/// Dependent structs ///\n" << beforeGlobals.str();
        const std::streamoff begin = out.tellp();
        out << globalsDeclaration;
        if (!globalsDeclaration.empty())
        {
            globalsDeclarationBegin = begin;
            globalsDeclarationEnd = out.tellp();
        }
        out << afterGlobals.str() << "\n";
    }
    out << body.str();
    if (signature.globals)
        out << "uniform " << signature.globals->name << " globals;\n";
    out << functions.str();
    return true;
}

bool ProgramGenerator::checkStructNames(const std::vector<ShaderStruct*>& dependent, const ProgramSignature& signature)
{
    for (const ShaderStruct* shaderStruct : dependent)
        if (const std::string member = unselectableMemberName(*shaderStruct); !member.empty())
        {
            library.error("Member " + shaderStruct->name + "::" + member + " is named like a GLSL method and cannot be "
                          + "selected as a field in GLSL 3.30; rename it");
            return false;
        }
    // Every struct name the program declares, with the text of a custom
    // struct (empty for the others): one name, one declaration.
    std::map<std::string, std::string> declared;
    for (const ShaderStruct* shaderStruct : dependent)
        declared.emplace(shaderStruct->name, std::string());
    for (const StructInstance* instance : instances)
        declared.emplace(instance->getName(), std::string());
    // The generated functions and global variables share the names of
    // structs in GLSL: a custom struct named like Image_0_f would clash.
    std::set<std::string> generatedNames;
    for (const StructInstance* instance : instances)
    {
        for (const auto& definition : instance->functions)
            generatedNames.insert(functionName(definition.get()));
        for (const auto& declaration : instance->variables)
            if (declaration)
                for (const auto& variable : declaration->variables)
                    if (variable && variable->name)
                        generatedNames.insert(variable->name->value);
    }
    for (const StructInstance* instance : instances)
        for (const auto& customStruct : instance->customStructs)
        {
            if (!customStruct || !customStruct->structName)
                continue;
            const std::string name = customStruct->structName->value;
            const std::string text = toGlslText(customStruct.get());
            if (generatedNames.count(name))
            {
                library.error("Struct " + name + " of custom source code is named like a generated function or "
                              + "variable in signature " + signature.toString());
                return false;
            }
            const auto [entry, added] = declared.emplace(name, text);
            if (!added && entry->second != text)
            {
                library.error("Struct " + name + " of custom source code is declared again, differently, in signature "
                              + signature.toString());
                return false;
            }
        }
    return true;
}

StructInstance* ProgramGenerator::instantiate(const StructSignature& structSignature, bool root,
                                              const ProgramSignature& signature)
{
    ShaderStruct* shaderStruct = structSignature.shaderStruct;
    if (!shaderStruct)
        return nullptr;
    InstanceKey key;
    key.vargs = signature.vargs;
    key.sourceCode = structSignature.sourceCode;
    key.stage = stage;
    key.root = root;
    if (shaderStruct->isInterface())
    {
        library.error("Cannot instantiate interface " + shaderStruct->name + " in signature " + signature.toString());
        return nullptr;
    }
    for (const auto& argument : structSignature.arguments)
    {
        if (!argument)
            continue;
        switch (argument->kind)
        {
            case SignatureArgument::Structure: {
                StructInstance* child =
                    argument->structureValue ? instantiate(*argument->structureValue, false, signature) : nullptr;
                if (!child)
                    return nullptr;
                key.structArguments.emplace_back(argument->name, std::vector<StructInstance*>{child});
                break;
            }
            case SignatureArgument::StructureArray: {
                std::vector<StructInstance*> children;
                for (const auto& entry : argument->structureArrayValue)
                {
                    StructInstance* child = entry ? instantiate(*entry, false, signature) : nullptr;
                    if (!child)
                        return nullptr;
                    children.push_back(child);
                }
                key.structArguments.emplace_back(argument->name, std::move(children));
                break;
            }
            default: key.constants.emplace_back(argument->name, argument->valueToString()); break;
        }
    }
    for (const auto& [type, variable] : shaderStruct->members.variables)
    {
        if (!variable || !variable->name || structSignature.findArgument(variable->name->value) != -1)
            continue;
        const std::string typeName = type ? typeNameOf(type->name.get()) : std::string();
        ShaderStruct* memberStruct = library.findStruct(typeName);
        if (!memberStruct || typeName == "GraphicsRendererGlobals")
            continue;
        // The default instance of a struct depends on nothing but the struct:
        // meeting it again while it is being made would never end.
        if (std::find(defaulting.begin(), defaulting.end(), memberStruct) != defaulting.end())
        {
            library.error("Struct " + memberStruct->name + " contains itself in signature " + signature.toString());
            return nullptr;
        }
        StructSignature defaulted(memberStruct);
        defaulting.push_back(memberStruct);
        StructInstance* child = instantiate(defaulted, false, signature);
        defaulting.pop_back();
        if (!child)
            return nullptr;
        key.structArguments.emplace_back(variable->name->value, std::vector<StructInstance*>{child});
    }
    StructInstance* instance = shaderStruct->generateInstance(key, root, stage, signature);
    if (instance && std::find(instances.begin(), instances.end(), instance) == instances.end())
        instances.push_back(instance);
    return instance;
}

StructInstance* ShaderStruct::generateInstance(const InstanceKey& key, bool root, int32_t stage,
                                               const ProgramSignature& signature)
{
    if (const auto cached = instances.find(key); cached != instances.end())
        return cached->second.get();

    std::unique_ptr<ShaderStruct> merged;
    if (!key.sourceCode.empty())
    {
        merged = mergeCustomSourceCode(*this, name + " code", key.sourceCode);
        if (!merged)
            return nullptr;
    }
    ShaderStruct& source = merged ? *merged : *this;
    if (!source.checkInterfaceArguments(key))
        return nullptr;
    if (const std::string member = unselectableMemberName(source); !member.empty())
    {
        error("Member " + name + "::" + member + " is named like a GLSL method and cannot be selected as a field in "
              + "GLSL 3.30; rename it");
        return nullptr;
    }

    StructRewriter structRewriter(source, key, instances.size());
    auto specifier = rewriteAs<GLSLStructSpecifier>(structRewriter, source.specifier);
    if (specifier && !specifier->members)
        specifier->members = std::make_unique<GLSLStructDeclarationList>(
            std::make_unique<GLSLDeclarationList>(std::make_unique<GLSLTypeSpecifier>(Token(FloatKeyword, 0, 0)),
                                                  std::make_unique<GLSLVariable>("_dummy_", 0)));
    auto instance = std::make_unique<StructInstance>(this, std::move(specifier));
    if (merged)
        instance->customStructs = std::move(merged->customStructs);
    {
        ExtractMemberFunctionRewriter extraction(source, *instance, key, stage, signature.globals);
        for (GLSLFunctionDefinition* function : source.functions)
        {
            auto free = rewriteAs<GLSLFunctionDefinition>(extraction, function);
            if (free && signature.constantFolding)
            {
                ConstantFoldingRewriter folding;
                free = rewriteAs<GLSLFunctionDefinition>(folding, free.get()); // the extraction's tree goes here
            }
            instance->functions.push_back(std::move(free));
        }
    }
    if (root)
    {
        GLSLFunctionDefinition* entry = findMain();
        if (!entry)
        {
            instance.reset();
        }
        else
        {
            if (stage == GeometryStage)
                generateEmitVertex(*instance, *members.library, entry);
            generateStageMain(*instance, *members.library, entry, stage, signature.vargs);
        }
    }
    merged.reset();
    StructInstance* answer = instance.get();
    instances[key] = std::move(instance);
    return answer;
}

bool ShaderStruct::checkInterfaceArguments(const InstanceKey& key)
{
    ShaderLibrary* library = members.library;
    if (!library)
        return true;
    for (const auto& [type, variable] : members.variables)
    {
        if (!type || !variable || !variable->name || !dynamic_cast<const StringGenericToken*>(type->name.get()))
            continue;
        ShaderStruct* memberStruct = library->findStruct(typeNameOf(type->name.get()));
        if (!memberStruct || !memberStruct->isInterface())
            continue;
        if (!key.findStructArguments(variable->name->value))
        {
            error("Missing type inline for variable '" + name + "::" + variable->name->value + "'");
            return false;
        }
    }
    return true;
}

// --- Dependent structs -------------------------------------------------------------

void ProgramGenerator::collectDependentStructs(ShaderStruct* globals, std::vector<ShaderStruct*>& structs)
{
    std::set<std::string> names;
    std::vector<ShaderStruct*> found;
    if (globals)
    {
        names.insert(globals->name);
        found.push_back(globals);
    }
    for (const StructInstance* instance : instances)
    {
        names.insert(instance->getName());
        // Custom structs are printed with their instance, not looked up.
        for (const auto& customStruct : instance->customStructs)
            if (customStruct && customStruct->structName)
                names.insert(customStruct->structName->value);
    }
    EnumerateDependentStructsVisitor visitor(library, names, found);
    for (const StructInstance* instance : instances)
    {
        for (const auto& customStruct : instance->customStructs)
            visitor.visitChild(customStruct.get());
        visitor.visitChild(instance->specifier);
        visitor.visitEach(instance->functions);
        if (instance->declaration && instance->declaration->unit)
            for (GLSLFunctionDefinition* definition : instance->declaration->unit->functions)
                visitor.visitChild(definition);
    }

    // GLSL wants a struct declared before the structs whose members use it:
    // each found struct is placed after the registered structs its members
    // name, which join the list when the generated code did not name them.
    std::set<const ShaderStruct*> placed;
    std::set<const ShaderStruct*> visiting;
    std::function<void(ShaderStruct*)> place = [&](ShaderStruct* shaderStruct) {
        if (!shaderStruct || placed.count(shaderStruct) || visiting.count(shaderStruct))
            return;
        visiting.insert(shaderStruct);
        for (const auto& member : shaderStruct->members.variables)
        {
            if (!member.first)
                continue;
            const std::string typeName = typeNameOf(member.first->name.get());
            ShaderStruct* memberStruct = library.findStruct(typeName);
            if (memberStruct && !memberStruct->isInterface())
                place(memberStruct);
        }
        visiting.erase(shaderStruct);
        placed.insert(shaderStruct);
        structs.push_back(shaderStruct);
    };
    for (ShaderStruct* shaderStruct : found)
        place(shaderStruct);
}

void EnumerateDependentStructsVisitor::visitTypeSpecifier(GLSLTypeSpecifier* node)
{
    const auto* token = dynamic_cast<const StringGenericToken*>(node->name.get());
    if (token && token->id == t::TypeName && !seen.count(token->value))
    {
        seen.insert(token->value);
        ShaderStruct* found = library.findStruct(token->value);
        if (!found)
            library.error("Could not find struct " + token->value);
        else if (found->isInterface())
            library.error("Struct " + token->value + " is an interface");
        else
            structs.push_back(found);
    }
    DefaultVisitor::visitTypeSpecifier(node);
}

void EnumerateDependentStructsVisitor::visitStructSpecifier(GLSLStructSpecifier* node)
{
    if (node->structName && !node->structName->value.empty())
        seen.insert(node->structName->value);
    DefaultVisitor::visitStructSpecifier(node);
}

// --- Function order ----------------------------------------------------------------

bool ReorderFunctionsVisitor::reorder(const std::vector<GLSLFunctionDefinition*>& functions,
                                      std::vector<GLSLFunctionDefinition*>& ordered)
{
    for (GLSLFunctionDefinition* definition : functions)
        functionsByName[functionName(definition)].push_back(definition);
    out = &ordered;
    visitFunction("main");
    out = nullptr;
    return true;
}

bool ReorderFunctionsVisitor::visitFunction(const std::string& functionToPlace)
{
    const std::string name = functionToPlace;
    const auto entry = functionsByName.find(name);
    if (entry == functionsByName.end() || inProgress.count(name))
        return true;
    const std::vector<GLSLFunctionDefinition*> definitions = entry->second;
    inProgress.insert(name);
    for (GLSLFunctionDefinition* definition : definitions)
    {
        visitChild(definition);
        if (out)
            out->push_back(definition);
    }
    inProgress.erase(name);
    functionsByName.erase(name);
    return true;
}

void ReorderFunctionsVisitor::visitFunctionCall(GLSLFunctionCall* node)
{
    if (node->name && functionsByName.count(node->name->value))
        visitFunction(node->name->value);
    DefaultVisitor::visitFunctionCall(node);
}

} // namespace kglsl
