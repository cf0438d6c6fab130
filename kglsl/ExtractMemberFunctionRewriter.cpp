#include <kglsl/ExtractMemberFunctionRewriter.h>

#include <kglsl/ComputeTypeVisitor.h>
#include <kglsl/InlineRewriter.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/ShaderStruct.h>
#include <kglsl/StructInstance.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace kglsl
{

namespace t = glsl::terminal;

namespace
{

const StringGenericToken* identifierToken(const GLSLExpression* expression)
{
    const auto* primary = dynamic_cast<const GLSLPrimaryExpression*>(expression);
    if (!primary || primary->expression)
        return nullptr;
    const auto* token = dynamic_cast<const StringGenericToken*>(primary->token.get());
    return token && token->id == t::Identifier ? token : nullptr;
}

bool isIntegerLiteral(const GLSLExpression* expression)
{
    const auto* primary = dynamic_cast<const GLSLPrimaryExpression*>(expression);
    return primary && !primary->expression && primary->token && primary->token->id == t::IntConstant
           && dynamic_cast<const ConstantToken*>(primary->token.get());
}

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::unique_ptr<GLSLExpression> integerLiteral(int64_t value)
{
    return std::make_unique<GLSLPrimaryExpression>(
        ConstantToken(t::IntConstant, std::to_string(value), ConstantToken::Integer, ConstantToken::Decimal));
}

std::unique_ptr<GLSLExpression> parenthesised(std::unique_ptr<GLSLExpression> inner)
{
    return std::make_unique<GLSLPrimaryExpression>(Token(t::LeftParen, 0, 0), std::move(inner));
}

std::unique_ptr<GLSLFunctionCall> namedCall(const std::string& name)
{
    return std::make_unique<GLSLFunctionCall>(StringGenericToken(t::Identifier, name));
}

// The GLSL 3.30 types that name no struct, so that an argument of one of
// them can rule a user overload in or out.
bool isOverloadBasicType(const std::string& name)
{
    static const std::set<std::string> names = [] {
        std::set<std::string> made{"void", "bool", "int", "uint", "float"};
        for (const char* vector : {"vec", "ivec", "uvec", "bvec", "mat"})
            for (const char* size : {"2", "3", "4"})
                made.insert(std::string(vector) + size);
        for (const char* rows : {"2", "3", "4"})
            for (const char* columns : {"2", "3", "4"})
                made.insert(std::string("mat") + rows + "x" + columns);
        return made;
    }();
    return names.count(name) != 0 || name.find("sampler") != std::string::npos;
}

// GLSL 3.30 converts int and uint scalars and vectors to float ones.
bool overloadArgumentFits(const std::string& argument, const std::string& parameter)
{
    if (argument.empty() || parameter.empty() || argument == parameter)
        return true;
    if (!isOverloadBasicType(argument) || !isOverloadBasicType(parameter))
        return true; // structs, instances and interfaces are not matched here
    if (parameter == "float")
        return argument == "int" || argument == "uint";
    for (const char* size : {"2", "3", "4"})
        if (parameter == std::string("vec") + size)
            return argument == std::string("ivec") + size || argument == std::string("uvec") + size;
    return false;
}

// The type of a swizzle of a vector type, or "" when not one.
std::string overloadSwizzleType(const std::string& vectorType, const std::string& field)
{
    if (field.empty() || field.size() > 4 || field.find_first_not_of("xyzwrgbastpq") != std::string::npos)
        return std::string();
    std::string prefix;
    if (vectorType == "float" || vectorType.rfind("vec", 0) == 0)
        prefix = "vec";
    else if (vectorType == "int" || vectorType.rfind("ivec", 0) == 0)
        prefix = "ivec";
    else if (vectorType == "uint" || vectorType.rfind("uvec", 0) == 0)
        prefix = "uvec";
    else if (vectorType == "bool" || vectorType.rfind("bvec", 0) == 0)
        prefix = "bvec";
    else
        return std::string();
    if (field.size() == 1)
    {
        static const std::map<std::string, std::string> scalars{
            {"vec", "float"}, {"ivec", "int"}, {"uvec", "uint"}, {"bvec", "bool"}};
        return scalars.at(prefix);
    }
    return prefix + std::to_string(field.size());
}

std::unique_ptr<GLSLExpression> fieldOf(std::unique_ptr<GLSLExpression> operand, const std::string& field)
{
    const StringGenericToken fieldToken(t::FieldSelection, field);
    return std::make_unique<GLSLPostfixExpression>(Token(t::Dot, 0, 0), std::move(operand), &fieldToken);
}

std::unique_ptr<GLSLExpression> subscriptOf(std::unique_ptr<GLSLExpression> operand,
                                            std::unique_ptr<GLSLExpression> index)
{
    return std::make_unique<GLSLPostfixExpression>(Token(t::LeftBracket, 0, 0), std::move(operand), nullptr,
                                                   std::move(index));
}

// The rewrite of a node that its owner keeps, as the node's own class.
template <class T>
std::unique_ptr<T> rewriteAs(Rewriter& rewriter, T* node)
{
    std::unique_ptr<GLSLNode> copy = rewriter.rewrite(node);
    if (auto* typed = dynamic_cast<T*>(copy.get()))
    {
        copy.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

int32_t storageOf(const GLSLTypeSpecifier* type)
{
    if (!type || !type->qualifier || !type->qualifier->storage || !type->qualifier->storage->token)
        return 0;
    return type->qualifier->storage->token->id;
}

} // namespace

std::unique_ptr<GLSLPrimaryExpression> makeIdentifierExpression(const std::string& text)
{
    return std::make_unique<GLSLPrimaryExpression>(StringGenericToken(t::Identifier, text));
}

std::unique_ptr<GLSLPrimaryExpression> makeThisExpression()
{
    return makeIdentifierExpression("_this_");
}

bool parseIntegerText(const std::string& text, int32_t& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (!allDigits(digits))
        return false;
    uint64_t parsed = 0;
    const auto end = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (end.ec != std::errc())
        return false;
    const uint64_t magnitude = static_cast<uint32_t>(parsed);
    value = static_cast<int32_t>(static_cast<uint32_t>(negative ? (0 - magnitude) : magnitude));
    return true;
}

bool parseDecimalText(const std::string& text, float& value)
{
    if (!text.empty() && text[0] == '-')
    {
        if (!parseDecimalText(text.substr(1), value))
            return false;
        value = -value;
        return true;
    }
    std::string mantissa = text;
    const size_t e = text.find_first_of("eE");
    if (e != std::string::npos)
    {
        mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
            exponent = exponent.substr(1);
        if (!allDigits(exponent))
            return false;
    }
    const size_t point = mantissa.find('.');
    if (point == std::string::npos)
    {
        if (e == std::string::npos || !allDigits(mantissa))
            return false;
    }
    else
    {
        const std::string before = mantissa.substr(0, point);
        const std::string after = mantissa.substr(point + 1);
        if ((!before.empty() && !allDigits(before)) || !allDigits(after))
            return false;
    }
    const auto end = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end.ec == std::errc::result_out_of_range)
    {
        double wide = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), wide);
        value = static_cast<float>(wide);
        return true;
    }
    return end.ec == std::errc() && end.ptr == text.data() + text.size();
}

std::unique_ptr<GLSLStatementList> unrollLoopBody(GLSLStatement* body, const std::string& loopVariable, int32_t first,
                                                  int32_t end)
{
    auto list = std::make_unique<GLSLStatementList>();
    for (int64_t k = first; k < end; ++k)
    {
        InlineRewriter inliner;
        inliner.replacements[loopVariable] = integerLiteral(k);
        list->statements.push_back(rewriteAs(inliner, body));
    }
    return list;
}

ExtractMemberFunctionRewriter::ExtractMemberFunctionRewriter(ShaderStruct& shaderStruct, StructInstance& instance,
                                                             const InstanceKey& key, int32_t stage,
                                                             ShaderStruct* globalsStruct)
    : shaderStruct(shaderStruct), instance(instance), key(key), stage(stage)
{
    Scope& scope = innermostScope();
    declareStructMembers(instance.specifier.get(), scope);

    const std::string s = instanceName();
    for (const auto& [type, variable] : shaderStruct.globals.variables)
    {
        if (!variable || !variable->name)
            continue;
        const int32_t storage = storageOf(type);
        const bool constant = storage == t::Const;
        const bool varying = storage == t::Varying;
        const std::string name = variable->name->value;
        TypeInfo& entry = scope[name];
        entry.declaration = instance.specifier.get();
        entry.storage = varying ? 1 : 2;
        entry.setFrom(type, variable);

        Rewriter plain;
        const std::string newName = varying ? name : prefixedName(s, name);
        auto copy = std::make_unique<GLSLVariable>(StringGenericToken(variable->name->id, newName), variable->isArray,
                                                   plain.rewriteChild(variable->arraySize));
        if (constant)
            copy->initializer = rewriteChild(variable->initializer);
        else if (variable->initializer)
            pendingInitializations.emplace_back(newName, variable->initializer.get());

        auto typeCopy = rewriteAs(plain, type);
        if (varying && typeCopy && typeCopy->qualifier)
            typeCopy->qualifier->storage =
                std::make_unique<GLSLStorageQualifier>(Token(stage == FragmentStage ? t::In : t::Out, 0, 0), false);
        instance.variables.push_back(std::make_unique<GLSLDeclarationList>(std::move(typeCopy), std::move(copy)));
    }

    if (globalsStruct)
    {
        TypeInfo& entry = scope["globals"];
        entry = TypeInfo();
        entry.typeName = globalsStruct->name;
    }

    for (const auto& [name, instances] : key.structArguments)
    {
        const int32_t member = shaderStruct.members.findVariable(name);
        if (member < 0)
            continue;
        const auto& [type, variable] = shaderStruct.members.variables[static_cast<size_t>(member)];
        if (!variable || !variable->isArray)
            continue;
        TypeInfo& entry = scope[name];
        entry.declaration = shaderStruct.specifier;
        entry.setFrom(type, variable);
        entry.isFlattenedArray = true;
        entry.isArray = true;
        entry.elementCount = static_cast<int32_t>(instances.size());
    }

    for (const auto& constant : key.constants)
        scope[constant.first].declaration = shaderStruct.specifier;
}

void ExtractMemberFunctionRewriter::declareStructMembers(const GLSLStructSpecifier* specifier, Scope& scope)
{
    if (!specifier || !specifier->members)
        return;
    for (const auto& declaration : specifier->members->declarations)
    {
        const auto* list = dynamic_cast<const GLSLDeclarationList*>(declaration.get());
        if (!list)
            continue;
        for (const auto& variable : list->variables)
        {
            if (!variable || !variable->name)
                continue;
            TypeInfo& entry = scope[variable->name->value];
            entry.declaration = const_cast<GLSLStructSpecifier*>(specifier);
            entry.typeName = typeNameOf(list->type ? list->type->name.get() : nullptr);
            entry.isArray = (list->type && list->type->isArray) || variable->isArray;
        }
    }
}

std::optional<TypeInfo> ExtractMemberFunctionRewriter::typeOf(GLSLNode* expression)
{
    if (!shaderStruct.members.library)
        return std::nullopt;
    return computeType(*shaderStruct.members.library, innermostScope(), expression);
}

bool ExtractMemberFunctionRewriter::namesStructOrInstance(const std::string& typeName) const
{
    if (typeName.empty())
        return false;
    if (typeName == instanceName())
        return true;
    for (const auto& argument : key.structArguments)
        for (const StructInstance* bound : argument.second)
            if (bound && bound->getName() == typeName)
                return true;
    ShaderLibrary* library = shaderStruct.members.library;
    return library && library->findStruct(typeName);
}

std::unique_ptr<GLSLExpression> ExtractMemberFunctionRewriter::literalFromValue(const std::string& value)
{
    if (value == "true")
        return std::make_unique<GLSLPrimaryExpression>(Token(t::True, 0, 0));
    if (value == "false")
        return std::make_unique<GLSLPrimaryExpression>(Token(t::False, 0, 0));
    int32_t integer = 0;
    if (parseIntegerText(value, integer))
    {
        auto literal = integerLiteral(integer);
        return integer < 0 ? parenthesised(std::move(literal)) : std::move(literal);
    }
    float real = 0.0f;
    if (parseDecimalText(value, real))
    {
        auto literal = std::make_unique<GLSLPrimaryExpression>(ConstantToken(t::FloatConstant, real));
        return std::signbit(real) && real != 0.0f ? parenthesised(std::move(literal)) : std::move(literal);
    }
    return nullptr;
}

void ExtractMemberFunctionRewriter::visitFunctionDefinition(GLSLFunctionDefinition* node)
{
    const auto* prototype = node->prototype.get();
    if (stage == GeometryStage && prototype && prototype->name && prototype->name->value == "kglslMain"
        && !prototype->parameters.empty() && prototype->parameters.front() && prototype->parameters.front()->variable
        && prototype->parameters.front()->variable->name)
    {
        const GLSLParameter& input = *prototype->parameters.front();
        inputName = input.variable->name->value;
        inputTypeName = input.type && input.type->name ? typeNameOf(input.type->name.get()) : std::string();
        TypeInfo& entry = innermostScope()[inputName];
        entry.declaration = const_cast<GLSLFunctionPrototype*>(prototype);
        entry.setFrom(input.type.get(), input.variable.get());
    }
    ScopeAwareRewriter::visitFunctionDefinition(node);
    inputName.clear();
}

void ExtractMemberFunctionRewriter::visitFunctionPrototype(GLSLFunctionPrototype* node)
{
    const std::string name = node->name ? node->name->value : std::string();
    inEntryFunction = name == "kglslMain";
    const bool geometryEntry = stage == GeometryStage && inEntryFunction;
    auto returnType =
        geometryEntry ? std::make_unique<GLSLTypeSpecifier>(Token(t::Void, 0, 0)) : rewriteChild(node->returnType);
    const std::string s = instanceName();
    auto copy = std::make_unique<GLSLFunctionPrototype>(StringGenericToken(t::Identifier, prefixedName(s, name)),
                                                        std::move(returnType));
    const bool voidList =
        node->parameters.size() == 1 && node->parameters.front()
        && (toGlslText(node->parameters.front().get()) == "void "
            || (!node->parameters.front()->variable && node->parameters.front()->type
                && node->parameters.front()->type->name && node->parameters.front()->type->name->id == t::Void));
    if (!voidList)
        copy->parameters = rewriteList(node->parameters);
    if (geometryEntry && !copy->parameters.empty() && copy->parameters.front() && copy->parameters.front()->variable
        && copy->parameters.front()->variable->isArray)
        copy->parameters.erase(copy->parameters.begin());
    copy->parameters.insert(copy->parameters.begin(),
                            std::make_unique<GLSLParameter>(std::make_unique<GLSLTypeSpecifier>(s), nullptr, true,
                                                            std::make_unique<GLSLVariable>("_this_", 0)));
    copy->symbol = t::Identifier;
    result = std::move(copy);
}

void ExtractMemberFunctionRewriter::visitStatementList(GLSLStatementList* node)
{
    auto copy = std::make_unique<GLSLStatementList>();
    copy->symbol = node->symbol;
    if (inEntryFunction)
    {
        for (const auto& [name, value] : pendingInitializations)
            copy->statements.push_back(
                std::make_unique<GLSLExpressionStatement>(std::make_unique<GLSLAssignmentExpression>(
                    Token(t::Equal, 0, 0), makeIdentifierExpression(name), castTo<GLSLExpression>(rewrite(value)))));
        pendingInitializations.clear();
        inEntryFunction = false;
    }
    for (const auto& statement : node->statements)
        copy->statements.push_back(castTo<GLSLStatement>(rewrite(statement.get())));
    result = std::move(copy);
}

void ExtractMemberFunctionRewriter::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    const StringGenericToken* identifier = identifierToken(node);
    if (!identifier)
    {
        Rewriter::visitPrimaryExpression(node);
        return;
    }
    const std::optional<TypeInfo> type = typeOf(node);
    if (type && type->declaration && type->declaration == shaderStruct.specifier)
    {
        const std::string value = key.findConstant(identifier->value);
        if (!value.empty())
        {
            result = literalFromValue(value);
            return;
        }
    }
    else if (type && type->declaration && type->declaration == instance.specifier.get())
    {
        switch (type->storage)
        {
            case 0: result = fieldOf(makeThisExpression(), identifier->value); return;
            case 1: result = makeIdentifierExpression(identifier->value); return;
            case 2: result = makeIdentifierExpression(prefixedName(instanceName(), identifier->value)); return;
            default: break;
        }
    }
    Rewriter::visitPrimaryExpression(node);
}

void ExtractMemberFunctionRewriter::visitPostfixExpression(GLSLPostfixExpression* node)
{
    Rewriter plain;
    if (node->field && node->token && node->token->id == t::Dot)
    {
        if (node->field->value == "length")
        {
            const std::optional<TypeInfo> type = typeOf(node->operand.get());
            if (type && type->isFlattenedArray && type->isArray)
            {
                result = integerLiteral(type->elementCount);
                return;
            }
        }
        // A value the held struct's signature fixed is no field of its
        // instance: the holder reads the value itself.
        if (const std::string held = instanceTypeOf(node->operand.get()); !held.empty())
        {
            ShaderStruct* declaration = nullptr;
            if (const InstanceKey* bound = boundKeyOf(held, declaration))
                if (const std::string constant = bound->findConstant(node->field->value); !constant.empty())
                    if (auto literal = literalFromValue(constant))
                    {
                        result = std::move(literal);
                        return;
                    }
        }
        auto* inner = dynamic_cast<GLSLPostfixExpression*>(node->operand.get());
        if (!inputName.empty() && inner && inner->token && inner->token->id == t::LeftBracket
            && dynamic_cast<GLSLPrimaryExpression*>(inner->index.get()))
        {
            const StringGenericToken* operandName = identifierToken(inner->operand.get());
            if (operandName && operandName->value == inputName)
            {
                result = subscriptOf(makeIdentifierExpression("vargs_" + node->field->value),
                                     plain.rewriteChild(inner->index));
                return;
            }
        }
        Rewriter::visitPostfixExpression(node);
        return;
    }
    if (node->index)
    {
        const StringGenericToken* operandName = identifierToken(node->operand.get());
        ShaderLibrary* library = shaderStruct.members.library;
        if (!inputName.empty() && operandName && operandName->value == inputName
            && dynamic_cast<GLSLPrimaryExpression*>(node->index.get()))
        {
            auto call = namedCall(inputTypeName);
            if (ShaderStruct* input = library ? library->findStruct(inputTypeName) : nullptr)
                for (const auto& member : input->members.variables)
                    if (member.second && member.second->name)
                        call->arguments.push_back(
                            subscriptOf(makeIdentifierExpression("vargs_" + member.second->name->value),
                                        plain.rewriteChild(node->index)));
            result = std::move(call);
            return;
        }
        if (isIntegerLiteral(node->index.get()))
        {
            const std::optional<TypeInfo> type = typeOf(node->operand.get());
            if (type && type->isFlattenedArray && type->isArray)
            {
                result = fieldOf(makeThisExpression(),
                                 toGlslText(node->operand.get()) + "_" + toGlslText(node->index.get()));
                return;
            }
        }
    }
    Rewriter::visitPostfixExpression(node);
}

void ExtractMemberFunctionRewriter::visitFunctionCall(GLSLFunctionCall* node)
{
    if (!node->name)
    {
        Rewriter::visitFunctionCall(node);
        return;
    }
    const std::string name = node->name->value;
    if (node->object)
    {
        const std::optional<TypeInfo> type = typeOf(node->object.get());
        // Only a struct or an instance has member functions to make free:
        // arr.length() and v.length() stay method calls.
        if (type && namesStructOrInstance(type->typeName))
        {
            auto call = namedCall(prefixedName(type->typeName, name));
            call->arguments.push_back(rewriteChild(node->object));
            for (const auto& argument : node->arguments)
                call->arguments.push_back(castTo<GLSLExpression>(rewrite(argument.get())));
            passInstancesAsTheirStructs(*node, *call, 1);
            result = std::move(call);
            return;
        }
    }
    else if (callsMemberFunction(node))
    {
        auto call = namedCall(prefixedName(instanceName(), name));
        call->arguments.push_back(makeThisExpression());
        for (const auto& argument : node->arguments)
            call->arguments.push_back(castTo<GLSLExpression>(rewrite(argument.get())));
        passInstancesAsTheirStructs(*node, *call, 1);
        result = std::move(call);
        return;
    }
    if (name == "mul" && node->arguments.size() == 2 && !node->object)
    {
        auto b = castTo<GLSLExpression>(rewrite(node->arguments[1].get()));
        auto a = castTo<GLSLExpression>(rewrite(node->arguments[0].get()));
        result = parenthesised(std::make_unique<GLSLBinaryExpression>(Token(t::Star, 0, 0), parenthesised(std::move(b)),
                                                                      parenthesised(std::move(a))));
        return;
    }
    Rewriter::visitFunctionCall(node);
    if (auto* call = dynamic_cast<GLSLFunctionCall*>(result.get()); call && !call->constructorType)
        passInstancesAsTheirStructs(*node, *call, 0);
}

void ExtractMemberFunctionRewriter::passInstancesAsTheirStructs(GLSLFunctionCall& original, GLSLFunctionCall& rewritten,
                                                                size_t firstArgument)
{
    ShaderLibrary* library = shaderStruct.members.library;
    if (!library || rewritten.arguments.size() != original.arguments.size() + firstArgument)
        return;
    for (size_t i = 0; i < original.arguments.size(); ++i)
    {
        std::unique_ptr<GLSLExpression>& argument = rewritten.arguments[i + firstArgument];
        // Known without asking the type visitor, which reports what it cannot
        // type (a literal of its own): a variable in scope, by its name.
        const std::string typeName = argumentTypeName(original.arguments[i].get());
        // A struct of the library under its own name is passed as it is.
        if (!argument || typeName.empty() || library->findStruct(typeName))
            continue;
        if (auto plain = plainStructValue(typeName, *argument, 0))
            argument = std::move(plain);
    }
}

std::string ExtractMemberFunctionRewriter::instanceTypeOf(GLSLExpression* expression)
{
    // A field of a held instance is the instance its key binds to the field.
    if (auto* selection = dynamic_cast<GLSLPostfixExpression*>(expression);
        selection && selection->field && selection->token && selection->token->id == t::Dot)
        if (const std::string outer = instanceTypeOf(selection->operand.get()); !outer.empty())
        {
            ShaderStruct* declaration = nullptr;
            const InstanceKey* bound = boundKeyOf(outer, declaration);
            const std::vector<StructInstance*>* nested =
                bound != nullptr ? bound->findStructArguments(selection->field->value) : nullptr;
            return nested != nullptr && nested->size() == 1 && nested->front() != nullptr ? nested->front()->getName()
                                                                                          : std::string();
        }
    // Otherwise a variable in scope by its name: the type visitor would
    // report what it cannot type.
    auto* primary = dynamic_cast<GLSLPrimaryExpression*>(expression);
    if (primary != nullptr && primary->expression)
        return instanceTypeOf(primary->expression.get());
    const StringGenericToken* identifier = primary != nullptr ? identifierToken(primary) : nullptr;
    if (identifier == nullptr)
        return std::string();
    const Scope& scope = innermostScope();
    const auto found = scope.find(identifier->value);
    return found != scope.end() && !found->second.isArray && !found->second.isFlattenedArray ? found->second.typeName
                                                                                             : std::string();
}

const InstanceKey* ExtractMemberFunctionRewriter::boundKeyOf(const std::string& instanceTypeName,
                                                             ShaderStruct*& declaration) const
{
    declaration = nullptr;
    ShaderLibrary* library = shaderStruct.members.library;
    const size_t cut = instanceTypeName.rfind('_');
    if (!library || cut == std::string::npos || cut == 0 || !allDigits(instanceTypeName.substr(cut + 1)))
        return nullptr;
    ShaderStruct* found = library->findStruct(instanceTypeName.substr(0, cut));
    if (!found || found->isInterface())
        return nullptr;
    for (const auto& [madeKey, made] : found->instances)
        if (made && made->getName() == instanceTypeName)
        {
            declaration = found;
            return &madeKey;
        }
    return nullptr;
}

std::unique_ptr<GLSLExpression> ExtractMemberFunctionRewriter::plainStructValue(const std::string& instanceTypeName,
                                                                                const GLSLExpression& value, int depth)
{
    ShaderLibrary* library = shaderStruct.members.library;
    // Instances nest as deep as the signature; a bound keeps a broken key
    // from recursing.
    if (!library || depth > 32)
        return nullptr;
    ShaderStruct* declaration = nullptr;
    const InstanceKey* boundKey = boundKeyOf(instanceTypeName, declaration);
    if (!boundKey || !boundKey->sourceCode.empty())
        return nullptr;

    auto constructed = std::make_unique<GLSLFunctionCall>(std::make_unique<GLSLTypeSpecifier>(declaration->name));
    for (const auto& [type, variable] : declaration->members.variables)
    {
        if (!type || !variable || !variable->name || variable->isArray || type->isArray)
            return nullptr;
        const std::string field = variable->name->value;
        const std::string fieldType = typeNameOf(type->name.get());
        // Opaque types have no constructor.
        if (fieldType.empty() || fieldType.find("sampler") != std::string::npos)
            return nullptr;
        if (const std::string constant = boundKey->findConstant(field); !constant.empty())
        {
            auto literal = literalFromValue(constant);
            if (!literal)
                return nullptr;
            // The literal in the field's own type: 1 for a float field is
            // written as an int.
            auto converted = std::make_unique<GLSLFunctionCall>(std::make_unique<GLSLTypeSpecifier>(fieldType));
            converted->arguments.push_back(std::move(literal));
            constructed->arguments.push_back(std::move(converted));
            continue;
        }
        Rewriter copier;
        auto selected = fieldOf(castTo<GLSLExpression>(copier.rewrite(const_cast<GLSLExpression*>(&value))), field);
        if (ShaderStruct* member = library->findStruct(fieldType))
        {
            if (member->isInterface())
                return nullptr;
            const std::vector<StructInstance*>* nested = boundKey->findStructArguments(field);
            if (!nested || nested->size() != 1 || !nested->front())
                return nullptr;
            selected = plainStructValue(nested->front()->getName(), *selected, depth + 1);
            if (!selected)
                return nullptr;
        }
        constructed->arguments.push_back(std::move(selected));
    }
    return constructed;
}

std::string ExtractMemberFunctionRewriter::argumentTypeName(GLSLExpression* expression)
{
    if (auto* primary = dynamic_cast<GLSLPrimaryExpression*>(expression))
    {
        if (primary->expression)
            return argumentTypeName(primary->expression.get());
        if (!primary->token)
            return std::string();
        if (const auto* literal = dynamic_cast<const ConstantToken*>(primary->token.get()))
            switch (literal->constantKind)
            {
                case ConstantToken::Integer: return "int";
                case ConstantToken::Unsigned: return "uint";
                case ConstantToken::Floating: return "float";
                default: return std::string();
            }
        if (primary->token->id == t::True || primary->token->id == t::False)
            return "bool";
        const StringGenericToken* identifier = identifierToken(primary);
        if (!identifier)
            return std::string();
        const Scope& scope = innermostScope();
        const auto found = scope.find(identifier->value);
        // Arrays and flattened arrays are left to the compiler.
        if (found == scope.end() || found->second.isArray || found->second.isFlattenedArray)
            return std::string();
        return found->second.typeName;
    }
    if (auto* call = dynamic_cast<GLSLFunctionCall*>(expression))
        return call->constructorType && !call->constructorType->isArray ? typeNameOf(call->constructorType->name.get())
                                                                        : std::string();
    if (auto* postfix = dynamic_cast<GLSLPostfixExpression*>(expression))
        if (postfix->field && postfix->token && postfix->token->id == t::Dot)
            return overloadSwizzleType(argumentTypeName(postfix->operand.get()), postfix->field->value);
    return std::string();
}

bool ExtractMemberFunctionRewriter::callsMemberFunction(GLSLFunctionCall* node)
{
    const std::string& name = node->name->value;
    for (GLSLFunctionDefinition* function : shaderStruct.functions)
    {
        GLSLFunctionPrototype* prototype = function ? function->prototype.get() : nullptr;
        if (!prototype || !prototype->name || prototype->name->value != name)
            continue;
        std::vector<GLSLParameter*> parameters;
        for (const auto& parameter : prototype->parameters)
            if (parameter)
                parameters.push_back(parameter.get());
        if (parameters.size() == 1 && toGlslText(parameters.front()) == "void ")
            parameters.clear();
        if (parameters.size() != node->arguments.size())
            continue;
        bool fits = true;
        for (size_t i = 0; i < parameters.size() && fits; ++i)
        {
            const GLSLTypeSpecifier* type = parameters[i]->type.get();
            const bool array = (type && type->isArray) || (parameters[i]->variable && parameters[i]->variable->isArray);
            if (!type || array)
                continue;
            fits = overloadArgumentFits(argumentTypeName(node->arguments[i].get()), typeNameOf(type->name.get()));
        }
        if (fits)
            return true;
    }
    return false;
}

bool ExtractMemberFunctionRewriter::matchInterfaceArrayLoop(GLSLForStatement* node, std::string& loopVariable,
                                                            int32_t& first, int32_t& end)
{
    auto* init = dynamic_cast<GLSLDeclarationStatement*>(node->init.get());
    auto* list = init ? dynamic_cast<GLSLDeclarationList*>(init->declaration.get()) : nullptr;
    if (!list || toGlslText(list->type.get()) != "int" || list->variables.size() != 1 || !list->variables.front()
        || !list->variables.front()->name)
        return false;
    auto* start = dynamic_cast<GLSLPrimaryExpression*>(list->variables.front()->initializer.get());
    const auto* constant =
        start && !start->expression ? dynamic_cast<const ConstantToken*>(start->token.get()) : nullptr;
    if (!constant || !parseIntegerText(constant->value, first) || constant->value.find('-') != std::string::npos)
        return false;
    loopVariable = list->variables.front()->name->value;

    auto* condition =
        node->condition ? dynamic_cast<GLSLBinaryExpression*>(node->condition->expression.get()) : nullptr;
    if (!condition || !condition->token || condition->token->id != t::LeftAngle
        || toGlslText(condition->left.get()) != loopVariable)
        return false;
    auto* length = dynamic_cast<GLSLPostfixExpression*>(condition->right.get());
    if (!length || !length->field || length->field->value != "length"
        || !dynamic_cast<GLSLPrimaryExpression*>(length->operand.get()))
        return false;
    const std::optional<TypeInfo> type = typeOf(length->operand.get());
    if (!type || !type->isFlattenedArray)
        return false;
    end = type->elementCount;
    return node->step && toGlslText(node->step.get()) == "++" + loopVariable;
}

void ExtractMemberFunctionRewriter::visitForStatement(GLSLForStatement* node)
{
    std::string loopVariable;
    int32_t first = 0;
    int32_t end = 0;
    if (!matchInterfaceArrayLoop(node, loopVariable, first, end))
    {
        Rewriter::visitForStatement(node);
        return;
    }
    GLSLCompoundStatement unrolled(unrollLoopBody(node->body.get(), loopVariable, first, end), true);
    result = rewrite(&unrolled);
}

} // namespace kglsl
