#include <graphics/KglslShader.h>

#include <graphics/CustomShaderInterface.h>

#include <kglsl/ProgramGenerator.h>
#include <kglsl/StructInstance.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Class.h>
#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>

namespace graphics
{
namespace
{
const char* const sourceAttribute = "shaderSourceCode";
const char* const includePrefix = "shaderInclude";

std::string toStd(const juce::String& text)
{
    return text.toStdString();
}

// The class whose own source the class carries: itself, or the nearest base
// it inherits the source from unchanged. A class generated from a template
// that carries the source of the template's plain class of the same name
// (a typed class of a family whose typed bases are not that class) is known
// by that class's source.
const qix::Class* sourceOwner(const qix::Class& shaderClass)
{
    const qix::Class* owner = &shaderClass;
    const qix::StatePtr source = shaderClass.getAttribute(sourceAttribute);
    while (const qix::Class* base = owner->getBaseClassIfKnown())
    {
        if (base->getAttribute(sourceAttribute).get() != source.get())
            break;
        owner = base;
    }
    const qix::ClassExpression* expression = owner->getExpression();
    if (source == nullptr || expression == nullptr
        || dynamic_cast<const qix::TemplateGeneratedClass*>(owner) == nullptr)
        return owner;
    const qix::Class* plain = qix::findClass(expression->getName());
    if (plain != nullptr && plain != owner && plain->getAttribute(sourceAttribute).get() == source.get())
        return sourceOwner(*plain);
    return owner;
}

void registerClass(kglsl::ShaderLibrary& shaderLibrary, const qix::Class& shaderClass)
{
    const qix::StateMap& attributes = shaderClass.getAttributes();
    for (int i = 0; i < attributes.size(); ++i)
    {
        const juce::String& name = attributes.getEntryName(i);
        const qix::StatePtr& state = attributes.getEntryState(i);
        if (!name.startsWith(includePrefix) || name.endsWith("Origin") || state == nullptr
            || state->getKind() != qix::State::Kind::String)
            continue;
        shaderLibrary.addSource(toStd(name.substring(juce::String(includePrefix).length())) + ".kglsl",
                                toStd(state->getString()));
    }
    const qix::StatePtr source = shaderClass.getAttribute(sourceAttribute);
    if (source == nullptr)
        return;
    const qix::Class* base = shaderClass.getBaseClassIfKnown();
    if (base != nullptr && base->getAttribute(sourceAttribute).get() == source.get())
        return;
    shaderLibrary.addSource(getShaderSourceName(shaderClass), toStd(source->getString()));
}

// The shader object a dynamic variable's value stands for, or none.
qix::Object* variableShaderObject(const qix::DynamicVariable* variable)
{
    qix::Object* target = variable != nullptr ? shaderObjectOf(variable->getValue()) : nullptr;
    return target != nullptr && isShaderClass(target->getClass()) ? target : nullptr;
}

bool holdsShaderObject(const CustomShaderInterface& custom)
{
    const qix::DynamicVariableVector* variables = custom.getDynamicVariables();
    for (int i = 0; variables != nullptr && i < variables->size(); ++i)
        if (variableShaderObject(variables->getElement(i)) != nullptr)
            return true;
    return false;
}

// Walks the fields of a custom shader's source that its dynamic variables
// fill with shader objects, each as a pointer member of its name.
bool walkCustomVariableFields(
    const CustomShaderInterface& custom, kglsl::ShaderStruct& shaderStruct,
    const std::function<bool(qix::Object&, const std::string&, const std::string&)>& walkPointed)
{
    // The source's struct and interface fields are known only from the
    // source: it is compiled here only when a variable holds a shader object.
    if (!holdsShaderObject(custom))
        return true;
    const std::unique_ptr<kglsl::ShaderStruct> merged =
        kglsl::mergeCustomSourceCode(shaderStruct, shaderStruct.name + " code", toStd(custom.getCustomSourceCode()));
    if (merged == nullptr)
        return true; // the program's generation reports it
    for (int32_t i = 0; i < merged->members.getNumVariables(); ++i)
    {
        const std::string field = merged->members.getVariableName(i);
        const int32_t kind = merged->members.getVariableTypeKind(i);
        if (field.empty() || shaderStruct.members.findVariable(field) >= 0
            || (kind != kglsl::Struct && kind != kglsl::StructArrayOrInterface))
            continue;
        // A texture input of that name was walked already, or binds nothing.
        bool input = false;
        for (int k = 0; k < custom.getNumTextureInputs() && !input; ++k)
            if (const qix::VariableSignature* declaration = custom.getTextureInputDeclaration(k))
                input = toStd(declaration->name) == field;
        if (input)
            continue;
        int found = -1;
        qix::Object* target =
            shaderObjectOf(findCustomShaderField(custom, juce::String::fromUTF8(field.c_str()), found));
        if (target == nullptr || !isShaderClass(target->getClass()))
            continue;
        if (!walkPointed(*target, field, shaderStruct.name + "::" + field))
            return false;
    }
    return true;
}

bool isChoice(const qix::Object& value)
{
    return dynamic_cast<const qix::Boolean*>(&value) != nullptr || dynamic_cast<const qix::Integer*>(&value) != nullptr
           || dynamic_cast<const qix::Enumeration*>(&value) != nullptr;
}
} // namespace

std::string getInlinedLengthField(const qix::VariableSignature& declaration, const kglsl::ShaderStruct& shaderStruct)
{
    const std::string field = toStd(declaration.attributes.getString("lengthField", juce::String()));
    if (field.empty())
        return {};
    const int32_t index = shaderStruct.members.findVariable(field);
    if (index < 0 || shaderStruct.members.getVariableTypeName(index) != "int")
        return {};
    return field;
}

std::string getShaderSourceName(const qix::Class& shaderClass)
{
    return toStd(shaderClass.getName()) + ".kglsl";
}

bool isShaderClass(const qix::Class* shaderClass)
{
    return shaderClass != nullptr && shaderClass->getAttribute(sourceAttribute) != nullptr;
}

void registerShaderSources(kglsl::ShaderLibrary& shaderLibrary, const qix::Library& library)
{
    for (const qix::Class* shaderClass : library.getClasses())
        if (shaderClass != nullptr)
            registerClass(shaderLibrary, *shaderClass);
    for (int i = 0; i < library.getNumSubLibraries(); ++i)
        if (const qix::Library* sub = library.getSubLibrary(i))
            registerShaderSources(shaderLibrary, *sub);
}

kglsl::ShaderStruct* getShaderClassStruct(kglsl::ShaderLibrary& library, const qix::Class& shaderClass)
{
    const qix::Class* owner = sourceOwner(shaderClass);
    const std::string sourceName = getShaderSourceName(*owner);
    if (library.getCompiledUnit(sourceName) == nullptr)
    {
        library.error("Cannot create chain: could not parse file " + sourceName);
        return nullptr;
    }
    const std::string name = toStd(shaderClass.getName());
    kglsl::ShaderStruct* found = library.findStruct(name);
    // A class that inherits its source unchanged uses its base's struct.
    if (found == nullptr && owner != &shaderClass)
        found = library.findStruct(toStd(owner->getName()));
    if (found == nullptr)
        library.error("Could not find kglsl struct " + name);
    return found;
}

std::vector<std::string> collectVertexInputs(kglsl::ShaderLibrary& library, const qix::Class& vertexStageClass)
{
    std::vector<std::string> names;
    kglsl::ShaderStruct* stageStruct = getShaderClassStruct(library, vertexStageClass);
    std::string inputType, outputType;
    if (stageStruct == nullptr || !stageStruct->getMainTypes(inputType, outputType))
        return names;
    const kglsl::ShaderStruct* input = library.findStruct(inputType);
    if (input == nullptr)
    {
        library.error("Could not find kglsl struct " + inputType);
        return names;
    }
    for (int32_t i = 0; i < input->members.getNumVariables(); ++i)
        names.push_back(input->members.getVariableName(i));
    return names;
}

// --- stages ------------------------------------------------------------------------------------------

bool KglslShader::generate(kglsl::ShaderLibrary& library, const kglsl::ProgramSignature& signature)
{
    name = juce::String::fromUTF8(signature.toString().c_str());
    source.clear();
    std::ostringstream text;
    if (!library.generateProgram(signature, stage, text))
    {
        library.error("Error in shader code generation");
        return false;
    }
    source = juce::String::fromUTF8(text.str().c_str());
    return true;
}

GLenum KglslShader::getShaderType() const
{
    switch (stage)
    {
        case kglsl::VertexStage: return GL_VERTEX_SHADER;
        case kglsl::GeometryStage: return GL_GEOMETRY_SHADER;
        default: return GL_FRAGMENT_SHADER;
    }
}

// --- chain walks ---------------------------------------------------------------------------------------

std::string ShaderChainVisitor::fieldNameOf(const kglsl::ShaderStruct& shaderStruct, const juce::String& memberName)
{
    std::string field = toStd(memberName);
    if (field == "precision")
        field = "precision_";
    return shaderStruct.members.findVariable(field) >= 0 ? field : std::string();
}

qix::Object* ShaderChainVisitor::pointedShaderObject(qix::Object* member)
{
    qix::Object* target = nullptr;
    if (auto* owned = dynamic_cast<qix::ObjectOwnedPointer*>(member))
        target = owned->get();
    else if (auto* weak = dynamic_cast<qix::ObjectWeakPointer*>(member))
        target = weak->get();
    return target != nullptr && isShaderClass(target->getClass()) ? target : nullptr;
}

bool ShaderChainVisitor::visit(qix::Object& shaderObject)
{
    const qix::Class* shaderClass = shaderObject.getClass();
    if (shaderClass == nullptr)
        return false;
    if (!isShaderClass(shaderClass))
    {
        library.error("Class without shader source: " + toStd(shaderClass->getName()));
        return false;
    }
    kglsl::ShaderStruct* shaderStruct = getShaderClassStruct(library, *shaderClass);
    if (shaderStruct == nullptr || !enterObject(shaderObject, *shaderStruct))
        return false;
    path.push_back(&shaderObject);
    // A pointed shader object is walked as the field; a failed walk leaves
    // its frames: the visitor is given up.
    auto walkPointed = [&](qix::Object& target, const std::string& field, const std::string& where) {
        if (std::find(path.begin(), path.end(), &target) != path.end())
        {
            library.error("Cannot create chain: cycle at " + where);
            return false;
        }
        if (!enterPointer(field) || !visit(target))
            return false;
        leavePointer();
        return true;
    };
    for (int i = 0; i < shaderClass->getNumVariables(); ++i)
    {
        const qix::VariableSignature* declaration = shaderClass->getVariableDeclaration(i);
        if (declaration == nullptr)
            continue;
        const std::string field = fieldNameOf(*shaderStruct, declaration->name);
        qix::Object* member = field.empty() ? nullptr : shaderObject.getVariable(i);
        if (member == nullptr)
            continue;
        auto* owned = dynamic_cast<qix::ObjectOwnedPointer*>(member);
        auto* weak = dynamic_cast<qix::ObjectWeakPointer*>(member);
        if (owned != nullptr || weak != nullptr)
        {
            const qix::Object* held = owned != nullptr ? owned->get() : weak->get();
            const std::string where = toStd(shaderObject.getClassName()) + "::" + toStd(declaration->name);
            if (held == nullptr)
            {
                // A struct or interface field has no code without its object;
                // an empty buffer is only an empty sampler.
                const int32_t kind =
                    shaderStruct->members.getVariableTypeKind(shaderStruct->members.findVariable(field));
                if (kind == kglsl::Struct || kind == kglsl::StructArrayOrInterface)
                {
                    library.error("Null pointer " + where);
                    return false;
                }
                continue;
            }
            qix::Object* target = pointedShaderObject(member);
            if (target != nullptr && !walkPointed(*target, field, where))
                return false;
            continue;
        }
        std::vector<qix::Object*> entries;
        bool list = false;
        if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(member))
        {
            entries = vector->getElements();
            list = true;
        }
        else if (auto* selection = dynamic_cast<qix::ObjectSelection*>(member))
        {
            entries = selection->getTargets();
            list = true;
        }
        if (list)
        {
            enterList(field);
            for (qix::Object* entry : entries)
            {
                if (entry == nullptr || !isShaderClass(entry->getClass()))
                    visitEmptyEntry();
                else if (!visit(*entry))
                    return false;
            }
            leaveList();
            continue;
        }
        visitValue(field, *member, shaderObject, i);
    }
    // A custom shader's texture inputs are fields of its source: each one
    // with a texture is walked as a pointer member of its declared name.
    if (const auto* custom = dynamic_cast<const CustomShaderInterface*>(&shaderObject))
    {
        for (int i = 0; i < custom->getNumTextureInputs(); ++i)
        {
            const qix::VariableSignature* declaration = custom->getTextureInputDeclaration(i);
            qix::Object* input = custom->getTextureInput(i);
            if (declaration == nullptr || input == nullptr || !isShaderClass(input->getClass()))
                continue;
            const std::string field = toStd(declaration->name);
            if (!walkPointed(*input, field, toStd(shaderObject.getClassName()) + "::" + field))
                return false;
        }
        if (!walkCustomVariableFields(*custom, *shaderStruct, walkPointed))
            return false;
    }
    path.pop_back();
    leaveObject();
    return true;
}

bool CreateSignatureShaderChainVisitor::enterObject(qix::Object& object, kglsl::ShaderStruct& shaderStruct)
{
    Frame frame;
    frame.signature = std::make_unique<kglsl::StructSignature>(&shaderStruct);
    // The user's text is merged into the object's struct; its hash keeps two
    // texts of one length apart in the program cache.
    if (const auto* custom = dynamic_cast<const CustomShaderInterface*>(&object))
    {
        frame.signature->sourceCode = custom->getCustomSourceCode().toStdString();
        frame.signature->sourceHash = custom->getCustomSourceHash();
    }
    frames.push_back(std::move(frame));
    return true;
}

void CreateSignatureShaderChainVisitor::leaveObject()
{
    std::unique_ptr<kglsl::StructSignature> done = std::move(frames.back().signature);
    frames.pop_back();
    finish(std::move(done));
}

void CreateSignatureShaderChainVisitor::finish(std::unique_ptr<kglsl::StructSignature> signature)
{
    if (frames.empty())
        root = std::move(signature);
    else
        frames.back().entries.push_back(std::move(signature));
}

void CreateSignatureShaderChainVisitor::visitValue(const std::string& field, qix::Object& value,
                                                   const qix::Object& owner, int memberIndex)
{
    auto* buffer = dynamic_cast<qix::ResizableBuffer*>(&value);
    if (!inlineChoices || (!isChoice(value) && buffer == nullptr))
        return;
    const qix::VariableSignature* declaration = owner.getVariableDeclaration(memberIndex);
    if (declaration != nullptr && declaration->attributes.getBoolean("dynamic", false))
        return;
    kglsl::StructSignature& signature = *frames.back().signature;
    if (buffer != nullptr)
    {
        const std::string lengthField = declaration != nullptr && signature.shaderStruct != nullptr
                                            ? getInlinedLengthField(*declaration, *signature.shaderStruct)
                                            : std::string();
        if (!lengthField.empty())
            signature.addInteger(
                lengthField, static_cast<int32_t>(std::min<uint64_t>(buffer->getNumElements(), uint64_t(INT32_MAX))));
        return;
    }
    if (auto* boolean = dynamic_cast<qix::Boolean*>(&value))
        signature.addBoolean(field, boolean->getValue());
    else if (auto* integer = dynamic_cast<qix::Integer*>(&value))
        signature.addInteger(field, integer->getValue());
    else if (auto* enumeration = dynamic_cast<qix::Enumeration*>(&value))
        signature.addInteger(field, static_cast<int32_t>(enumeration->getValue()));
}

bool CreateSignatureShaderChainVisitor::enterPointer(const std::string& field)
{
    Frame frame;
    frame.field = field;
    frames.push_back(std::move(frame));
    return true;
}

void CreateSignatureShaderChainVisitor::leavePointer()
{
    Frame frame = std::move(frames.back());
    frames.pop_back();
    if (!frame.entries.empty() && frame.entries.front() != nullptr)
        frames.back().signature->addStructure(frame.field, std::move(frame.entries.front()));
}

void CreateSignatureShaderChainVisitor::enterList(const std::string& field)
{
    Frame frame;
    frame.field = field;
    frame.list = true;
    frames.push_back(std::move(frame));
}

void CreateSignatureShaderChainVisitor::visitEmptyEntry()
{
    frames.back().entries.push_back(nullptr);
}

void CreateSignatureShaderChainVisitor::leaveList()
{
    Frame frame = std::move(frames.back());
    frames.pop_back();
    frames.back().signature->addStructureArray(frame.field, std::move(frame.entries));
}
} // namespace graphics
