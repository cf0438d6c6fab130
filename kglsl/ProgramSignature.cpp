#include <kglsl/ProgramSignature.h>

#include <kglsl/ShaderStruct.h>
#include <kglsl/Token.h>

namespace kglsl
{

SignatureArgument::SignatureArgument(std::string name, bool value)
    : kind(Boolean), name(std::move(name)), booleanValue(value)
{
}

SignatureArgument::SignatureArgument(std::string name, int32_t value)
    : kind(Integer), name(std::move(name)), integerValue(value)
{
}

SignatureArgument::SignatureArgument(std::string name, double value)
    : kind(Real), name(std::move(name)), realValue(value)
{
}

SignatureArgument::SignatureArgument(std::string name, std::unique_ptr<StructSignature> value)
    : kind(Structure), name(std::move(name)), structureValue(std::move(value))
{
}

SignatureArgument::SignatureArgument(std::string name, std::vector<std::unique_ptr<StructSignature>> value)
    : kind(StructureArray), name(std::move(name)), structureArrayValue(std::move(value))
{
}

SignatureArgument::~SignatureArgument() = default;

std::string SignatureArgument::valueToString() const
{
    switch (kind)
    {
        case Boolean: return booleanValue ? "true" : "false";
        case Integer: return std::to_string(integerValue);
        case Real: return realText(realValue);
        case Structure: return structureValue ? structureValue->toString() : "null";
        case StructureArray: {
            std::string text = "[";
            for (size_t i = 0; i < structureArrayValue.size(); ++i)
            {
                if (i > 0)
                    text += ", ";
                text += structureArrayValue[i] ? structureArrayValue[i]->toString() : "null";
            }
            return text + "]";
        }
        default: return "<wrong type>";
    }
}

StructSignature::StructSignature(ShaderStruct* shaderStruct) : shaderStruct(shaderStruct)
{
}

StructSignature::~StructSignature() = default;

void StructSignature::addBoolean(const std::string& name, bool value)
{
    arguments.push_back(std::make_unique<SignatureArgument>(name, value));
}

void StructSignature::addInteger(const std::string& name, int32_t value)
{
    arguments.push_back(std::make_unique<SignatureArgument>(name, value));
}

void StructSignature::addReal(const std::string& name, double value)
{
    arguments.push_back(std::make_unique<SignatureArgument>(name, value));
}

void StructSignature::addStructure(const std::string& name, std::unique_ptr<StructSignature> value)
{
    arguments.push_back(std::make_unique<SignatureArgument>(name, std::move(value)));
}

void StructSignature::addStructureArray(const std::string& name, std::vector<std::unique_ptr<StructSignature>> values)
{
    arguments.push_back(std::make_unique<SignatureArgument>(name, std::move(values)));
}

int32_t StructSignature::findArgument(const std::string& name) const
{
    for (size_t i = 0; i < arguments.size(); ++i)
        if (arguments[i] && arguments[i]->name == name)
            return static_cast<int32_t>(i);
    return -1;
}

void StructSignature::clear()
{
    sourceCode.clear();
    sourceHash = 0;
    arguments.clear();
}

std::string StructSignature::toString() const
{
    std::string text = shaderStruct ? shaderStruct->name : std::string();
    if (!arguments.empty())
    {
        text += "<";
        for (size_t i = 0; i < arguments.size(); ++i)
        {
            if (i > 0)
                text += ", ";
            if (arguments[i])
                text += arguments[i]->name + " = " + arguments[i]->valueToString();
        }
        text += ">";
    }
    if (!sourceCode.empty())
        text += " [" + std::to_string(sourceCode.size()) + " bytes source code"
                + (sourceHash != 0 ? ", hash " + std::to_string(sourceHash) : std::string()) + "]";
    return text;
}

ProgramSignature::ProgramSignature(std::unique_ptr<StructSignature> root, bool vargs, ShaderStruct* globals,
                                   bool constantFolding)
    : root(std::move(root)), vargs(vargs), globals(globals), constantFolding(constantFolding)
{
}

ProgramSignature::~ProgramSignature() = default;

std::string ProgramSignature::toString() const
{
    return (root ? root->toString() : std::string()) + (vargs ? " (=>vargs)" : "");
}

} // namespace kglsl
