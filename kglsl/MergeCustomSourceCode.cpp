#include <kglsl/ComputeTypeVisitor.h>
#include <kglsl/ProgramGenerator.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/ShaderUnit.h>

// Copies the struct specifier with the user unit's uniforms and functions
// appended as members; the unit's other globals go to the merged copy.
class MergeCustomSourceCodeRewriter : public kglsl::Rewriter
{
public:
    MergeCustomSourceCodeRewriter(kglsl::ShaderUnit& customUnit, kglsl::ShaderStruct& merged)
        : customUnit(customUnit), mergedGlobals(merged.globals), merged(merged)
    {
    }

    void visitPostfixExpression(kglsl::GLSLPostfixExpression* node) override;
    void visitStructSpecifier(kglsl::GLSLStructSpecifier* node) override;

    kglsl::ShaderUnit& customUnit;
    kglsl::VariableList& mergedGlobals;

private:
    template <class T>
    std::unique_ptr<T> copyOf(T* node)
    {
        return castTo<T>(rewrite(node));
    }

    kglsl::ShaderStruct& merged;
    // Whether the struct being merged is being copied: only that struct takes
    // the unit's members.
    bool merging = false;
};

namespace t = kglsl::glsl::terminal;
using namespace kglsl;

void MergeCustomSourceCodeRewriter::visitPostfixExpression(GLSLPostfixExpression* node)
{
    auto* index = dynamic_cast<GLSLPrimaryExpression*>(node->index.get());
    if (node->token && node->token->id == t::LeftBracket && index && !index->expression && index->token
        && index->token->id == t::IntConstant && toGlslText(node->operand.get()) == "iChannelResolution")
    {
        result = std::make_unique<GLSLPrimaryExpression>(
            StringGenericToken(t::Identifier, "iChannelResolution" + toGlslText(index)));
        return;
    }
    Rewriter::visitPostfixExpression(node);
}

void MergeCustomSourceCodeRewriter::visitStructSpecifier(GLSLStructSpecifier* node)
{
    // A struct declared within what is copied into the merged struct (the
    // return type of one of the unit's functions, or a struct a function
    // declares for itself) is copied as it is: were it merged too, it would
    // take that function again, and without end.
    if (merging)
    {
        Rewriter::visitStructSpecifier(node);
        return;
    }
    merging = true;
    const Token keyword(node->symbol, 0, 0);
    const StringGenericToken noName(t::Identifier, std::string());
    auto copy = std::make_unique<GLSLStructSpecifier>(node->name ? *node->name : keyword,
                                                      node->structName ? *node->structName : noName,
                                                      rewriteChild(node->members), node->baseName.get());
    copy->qualifier = rewriteChild(node->qualifier);
    copy->arraySize = rewriteChild(node->arraySize);
    copy->isArray = copy->arraySize != nullptr;
    copy->precision = rewriteChild(node->precision);

    auto append = [&](std::unique_ptr<GLSLExternalDeclaration> declaration) {
        if (!copy->members)
            copy->members = std::make_unique<GLSLStructDeclarationList>(std::move(declaration));
        else
            copy->members->declarations.push_back(std::move(declaration));
    };

    for (const auto& [type, variable] : customUnit.variables.variables)
    {
        if (!type || !variable)
            continue;
        const bool uniform = type->qualifier && type->qualifier->storage && type->qualifier->storage->token
                             && type->qualifier->storage->token->id == t::Uniform;
        if (uniform && type->name && variable->name)
        {
            auto memberType = std::make_unique<GLSLTypeSpecifier>(*type->name, copyOf(type->precision.get()),
                                                                  type->isArray, copyOf(type->arraySize.get()));
            auto member = std::make_unique<GLSLVariable>(
                *variable->name, variable->isArray, copyOf(variable->arraySize.get()), nullptr, variable->tag.get());
            append(std::make_unique<GLSLDeclarationList>(std::move(memberType), std::move(member)));
            continue;
        }
        auto globalType = copyOf(type);
        auto globalVariable = copyOf(variable);
        if (mergedGlobals.registerVariable(globalType.get(), globalVariable.get()))
        {
            merged.ownedGlobals.push_back(std::move(globalType));
            merged.ownedGlobals.push_back(std::move(globalVariable));
        }
    }
    for (GLSLFunctionDefinition* function : customUnit.functions)
        if (auto rewritten = copyOf(function))
            append(std::move(rewritten));
    result = std::move(copy);
    merging = false;
}

namespace kglsl
{

namespace
{

// Takes out of the library what compiling the user unit registered there:
// its structs point into the unit's tree, which goes with the unit.
void forgetUnitStructs(ShaderLibrary& library, const ShaderUnit& unit)
{
    for (auto it = library.structs.begin(); it != library.structs.end();)
    {
        if (it->second.unit == &unit)
        {
            library.typeNames.erase(it->first);
            it = library.structs.erase(it);
        }
        else
            ++it;
    }
}

// The structs the user unit declared, as plain GLSL structs in declaration
// order (each follows the structs it uses); false, reported, for what GLSL
// structs cannot carry.
bool copyUnitStructs(ShaderLibrary& library, const ShaderUnit& unit,
                     std::vector<std::unique_ptr<GLSLStructSpecifier>>& copies)
{
    for (const ShaderStruct* declared : unit.structs)
    {
        if (!declared)
            continue;
        if (declared->isInterface())
        {
            library.error("Custom source code cannot declare the interface " + declared->name);
            return false;
        }
        if (!declared->functions.empty())
        {
            library.error("Struct " + declared->name + " of custom source code cannot have member functions");
            return false;
        }
        if (const std::string member = unselectableMemberName(*declared); !member.empty())
        {
            library.error("Member " + declared->name + "::" + member
                          + " is named like a GLSL method and cannot be selected as a field in GLSL 3.30; rename it");
            return false;
        }
        copies.push_back(plainStructSpecifier(*declared));
    }
    return true;
}

} // namespace

std::unique_ptr<ShaderStruct> mergeCustomSourceCode(ShaderStruct& shaderStruct, const std::string& unitName,
                                                    const std::string& sourceCode)
{
    ShaderLibrary* library = shaderStruct.members.library;
    if (!shaderStruct.specifier || !library)
        return nullptr;
    // Names a user struct could take that the library already knows would
    // be refused as declared again; remember which existed before.
    std::set<std::string> typeNamesBefore;
    for (const auto& entry : library->typeNames)
        typeNamesBefore.insert(entry.first);

    ShaderUnit unit(unitName, sourceCode);
    bool compiled = unit.compile(*library, false);
    // The unit's structs go with it: keep their declarations for the output.
    std::vector<std::unique_ptr<GLSLStructSpecifier>> customStructs;
    if (compiled)
        compiled = copyUnitStructs(*library, unit, customStructs);
    forgetUnitStructs(*library, unit);
    for (auto it = library->typeNames.begin(); it != library->typeNames.end();)
        if (!typeNamesBefore.count(it->first) && !library->hasStruct(it->first))
            it = library->typeNames.erase(it);
        else
            ++it;
    if (!compiled)
        return nullptr;

    auto merged = std::make_unique<ShaderStruct>();
    merged->members.library = library;
    merged->globals.library = library;
    {
        MergeCustomSourceCodeRewriter rewriter(unit, *merged);
        std::unique_ptr<GLSLNode> copy = rewriter.rewrite(shaderStruct.specifier);
        merged->specifier = dynamic_cast<GLSLStructSpecifier*>(copy.get());
        if (merged->specifier)
            copy.release();
    }
    merged->isMerged = true;
    merged->customStructs = std::move(customStructs);
    merged->base = shaderStruct.base;
    if (merged->base)
    {
        merged->members.variables = merged->base->members.variables;
        merged->functions = merged->base->functions;
    }
    merged->name = shaderStruct.name;
    if (!merged->specifier || !merged->registerMembers(merged->specifier->members.get()))
        return nullptr;
    return merged;
}

} // namespace kglsl
