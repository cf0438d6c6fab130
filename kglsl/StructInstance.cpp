#include <kglsl/StructInstance.h>

#include <kglsl/GLSLPrettyPrinter.h>

#include <algorithm>
#include <functional>

namespace kglsl
{

namespace
{

// Byte-wise over the common length, the shorter first on a common prefix;
// std::string's order is exactly that.
template <class Entry, class Less>
bool lexicographicallyBefore(const std::vector<Entry>& a, const std::vector<Entry>& b, Less less)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less);
}

bool instancesBefore(const std::vector<StructInstance*>& a, const std::vector<StructInstance*>& b)
{
    // Address order; std::less gives a total order over unrelated pointers.
    return lexicographicallyBefore(a, b, std::less<StructInstance*>());
}

bool structArgumentBefore(const InstanceKey::StructArgument& a, const InstanceKey::StructArgument& b)
{
    if (a.first != b.first)
        return a.first < b.first;
    return instancesBefore(a.second, b.second);
}

} // namespace

std::string InstanceKey::findConstant(const std::string& name) const
{
    for (const Constant& constant : constants)
        if (constant.first == name)
            return constant.second;
    return std::string();
}

const std::vector<StructInstance*>* InstanceKey::findStructArguments(const std::string& name) const
{
    for (const StructArgument& argument : structArguments)
        if (argument.first == name)
            return &argument.second;
    return nullptr;
}

bool InstanceKey::operator<(const InstanceKey& other) const
{
    if (sourceCode != other.sourceCode)
        return sourceCode < other.sourceCode;
    if (vargs != other.vargs)
        return !vargs;
    if (stage != other.stage)
        return stage < other.stage;
    if (root != other.root)
        return !root;
    if (structArguments != other.structArguments)
        return lexicographicallyBefore(structArguments, other.structArguments, structArgumentBefore);
    return constants < other.constants;
}

StructInstance::StructInstance(ShaderStruct* declaration, std::unique_ptr<GLSLStructSpecifier> specifier)
    : declaration(declaration), specifier(std::move(specifier))
{
}

StructInstance::~StructInstance() = default;

std::string StructInstance::getName() const
{
    return specifier && specifier->structName ? specifier->structName->value : std::string();
}

void StructInstance::printStruct(std::ostream& stream) const
{
    if (!specifier)
        return;
    printGlsl(specifier.get(), stream);
    stream << ";\n";
}

void StructInstance::printFunctions(std::ostream& stream) const
{
    for (const auto& function : functions)
    {
        printGlsl(function.get(), stream);
        stream << "\n";
    }
}

void StructInstance::printVariables(std::ostream& stream) const
{
    for (const auto& variable : variables)
    {
        printGlsl(variable.get(), stream);
        stream << "\n";
    }
}

} // namespace kglsl
