#include <kglsl/StructRewriter.h>

#include <string>

namespace kglsl
{

namespace t = glsl::terminal;

namespace
{

bool sameNameToken(const StringGenericToken* a, const StringGenericToken* b)
{
    return a && b && a->id == b->id && a->toString() == b->toString();
}

void append(std::unique_ptr<GLSLStructDeclarationList>& list, std::unique_ptr<GLSLExternalDeclaration> declaration)
{
    if (!list)
        list = std::make_unique<GLSLStructDeclarationList>(std::move(declaration));
    else
        list->declarations.push_back(std::move(declaration));
}

} // namespace

void StructRewriter::visitDeclarationList(GLSLDeclarationList*)
{
}

std::unique_ptr<GLSLStructDeclarationList> StructRewriter::instanceMembers()
{
    std::unique_ptr<GLSLStructDeclarationList> list;
    for (const auto& [type, variable] : shaderStruct.members.variables)
    {
        const std::string name = variable && variable->name ? variable->name->value : std::string();
        if (const auto* children = key.findStructArguments(name))
        {
            if (variable->isArray)
            {
                for (size_t k = 0; k < children->size(); ++k)
                {
                    const StructInstance* child = (*children)[k];
                    append(list, std::make_unique<GLSLDeclarationList>(
                                     std::make_unique<GLSLTypeSpecifier>(child ? child->getName() : std::string()),
                                     std::make_unique<GLSLVariable>(name + "_" + std::to_string(k), 0)));
                }
            }
            else if (!children->empty())
            {
                const StructInstance* child = children->front();
                append(list, std::make_unique<GLSLDeclarationList>(
                                 std::make_unique<GLSLTypeSpecifier>(child ? child->getName() : std::string()),
                                 castTo<GLSLVariable>(rewrite(variable))));
            }
            continue;
        }
        if (!key.findConstant(name).empty())
            continue;
        append(list, std::make_unique<GLSLDeclarationList>(castTo<GLSLTypeSpecifier>(rewrite(type)),
                                                           castTo<GLSLVariable>(rewrite(variable))));
    }
    return list;
}

void StructRewriter::visitStructSpecifier(GLSLStructSpecifier* node)
{
    const GLSLStructSpecifier* registered = shaderStruct.specifier;
    const bool instantiated = registered && sameNameToken(node->structName.get(), registered->structName.get());
    const std::string visitedName = node->structName ? node->structName->value : std::string();
    std::unique_ptr<GLSLStructDeclarationList> members;
    std::string name = visitedName;
    if (instantiated)
    {
        name += '_';
        name += std::to_string(instanceNumber);
        members = instanceMembers();
    }
    else
    {
        members = rewriteChild(node->members);
    }
    const int32_t nameId = node->structName ? node->structName->id : t::Identifier;
    auto copy = std::make_unique<GLSLStructSpecifier>(Token(t::Struct, 0, 0), StringGenericToken(nameId, name),
                                                      std::move(members));
    copy->qualifier = rewriteChild(node->qualifier);
    copy->arraySize = rewriteChild(node->arraySize);
    copy->isArray = copy->arraySize != nullptr;
    copy->precision = rewriteChild(node->precision);
    result = std::move(copy);
}

} // namespace kglsl
