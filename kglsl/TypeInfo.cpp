#include <kglsl/TypeInfo.h>

#include <kglsl/TerminalsMap.h>

namespace kglsl
{

std::string typeNameOf(const Token* token)
{
    if (const auto* text = dynamic_cast<const TextToken*>(token))
        return text->value;
    if (token)
        return glslTerminals().getTerminalName(token->id);
    return std::string();
}

void TypeInfo::setFrom(const GLSLTypeSpecifier* type, const GLSLVariable* variable)
{
    typeName = typeNameOf(type ? type->name.get() : nullptr);
    isArray = (type && type->isArray) || (variable && variable->isArray);
}

} // namespace kglsl
