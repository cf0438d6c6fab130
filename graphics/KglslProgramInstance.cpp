#include <graphics/KglslProgramInstance.h>

#include <graphics/ConvertibleToShader.h>
#include <graphics/CustomShaderInterface.h>
#include <graphics/GLFunctions.h>
#include <graphics/KnownTypeCast.h>
#include <graphics/Matrix.h>
#include <graphics/Sampler.h>
#include <graphics/Vector.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectConverter.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/StateObject.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace graphics
{
namespace
{
int rootOf(const std::string& name)
{
    if (name == "vertexShader")
        return KglslProgramInstance::vertexRoot;
    if (name == "geometryShader")
        return KglslProgramInstance::geometryRoot;
    if (name == "fragmentShader")
        return KglslProgramInstance::fragmentRoot;
    if (name == "globals")
        return KglslProgramInstance::globalsRoot;
    return -1;
}

std::vector<std::string> split(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

qix::Object* follow(qix::Object* member)
{
    if (auto* owned = dynamic_cast<qix::ObjectOwnedPointer*>(member))
        return owned->get();
    if (auto* weak = dynamic_cast<qix::ObjectWeakPointer*>(member))
        return weak->get();
    return member;
}

qix::Object* listEntry(qix::Object* list, int index)
{
    if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(list))
        return index < vector->size() ? vector->getElement(index) : nullptr;
    if (auto* selection = dynamic_cast<qix::ObjectSelection*>(list))
        return index < selection->size() ? selection->getElement(index) : nullptr;
    return nullptr;
}

// Where a path part lies in a class: the member's index, and the list
// entry for "name_k" (-1 for the member itself); index -1 when the class
// has no such member.
void locateProgramUniformMember(const qix::Class& objectClass, const std::string& part, int& index, int& entry)
{
    entry = -1;
    const std::string name = part == "precision_" ? "precision" : part;
    index = objectClass.findVariableIndex(juce::String::fromUTF8(name.c_str()));
    if (index >= 0)
        return;
    // "name_k": entry k of the list "name", spread into numbered fields.
    const size_t underscore = part.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= part.size())
        return;
    const std::string digits = part.substr(underscore + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
        return;
    index = objectClass.findVariableIndex(juce::String::fromUTF8(part.substr(0, underscore).c_str()));
    if (index >= 0)
        entry = std::stoi(digits);
}

// The attribute "glslName" of a dynamic variable: the uniform's name as the
// source writes it.
bool hasGlslName(const qix::DynamicVariable& variable, const juce::String& name)
{
    for (const auto& [key, value] : variable.parameters.getEntries())
        if (const auto* state = qix::Object::castTo<qix::StateObject>(value);
            key != nullptr && key->toString() == "glslName" && state != nullptr && state->getState() != nullptr)
            return state->getState()->getString() == name;
    return false;
}

// A custom shader's field that its object does not declare.
qix::Object* customShaderMember(qix::Object* object, const std::string& part, int& found)
{
    const auto* custom = dynamic_cast<const CustomShaderInterface*>(object);
    return custom != nullptr ? findCustomShaderField(*custom, juce::String::fromUTF8(part.c_str()), found) : nullptr;
}

qix::Object* memberAt(qix::Object* object, int index, int entry)
{
    if (index < 0)
        return nullptr;
    if (entry < 0)
        return follow(object->getVariable(index));
    return follow(listEntry(object->getVariable(index), entry));
}

// The member a step reaches, its pointers followed: the member's kind is
// learnt once per class it is met with, then a plain member costs no cast.
qix::Object* memberAtKeepingKind(qix::Object* object, KglslProgramInstance::Uniform::Step& step)
{
    if (step.index < 0)
        return nullptr;
    if (step.entry >= 0)
        return follow(listEntry(object->getVariable(step.index), step.entry));
    qix::Object* variable = object->getVariable(step.index);
    if (variable == nullptr)
        return nullptr;
    const qix::Class* variableClass = variable->getClass();
    if (variableClass == nullptr || variableClass != step.memberClass)
    {
        step.memberClass = variableClass;
        step.memberType = &typeid(*variable);
        step.memberKind =
            dynamic_cast<qix::ObjectOwnedPointer*>(variable) != nullptr  ? KglslProgramInstance::Uniform::ownedPointer
            : dynamic_cast<qix::ObjectWeakPointer*>(variable) != nullptr ? KglslProgramInstance::Uniform::weakPointer
                                                                         : KglslProgramInstance::Uniform::notPointer;
        // Without a class nothing is learnt.
        if (variableClass == nullptr)
            return follow(variable);
    }
    switch (step.memberKind)
    {
        case KglslProgramInstance::Uniform::notPointer: return variable;
        case KglslProgramInstance::Uniform::ownedPointer:
            if (auto* owned = castWithKnownType<qix::ObjectOwnedPointer>(variable, step.memberType))
                return owned->get();
            break;
        case KglslProgramInstance::Uniform::weakPointer:
            if (auto* weak = castWithKnownType<qix::ObjectWeakPointer>(variable, step.memberType))
                return weak->get();
            break;
        default: break;
    }
    return follow(variable);
}

qix::Object* member(qix::Object* object, const std::string& part)
{
    const qix::Class* objectClass = object != nullptr ? object->getClass() : nullptr;
    if (objectClass == nullptr)
        return nullptr;
    int index = -1, entry = -1;
    locateProgramUniformMember(*objectClass, part, index, entry);
    if (index < 0)
        return customShaderMember(object, part, entry);
    return memberAt(object, index, entry);
}

bool scalarOf(const qix::Object* object, double& value)
{
    // Most values are plain reals (or a vector's real components).
    if (auto* number = castWithKnownType<qix::Number>(object, &typeid(qix::Real)))
        value = number->getNumericValue();
    else if (auto* boolean = dynamic_cast<const qix::Boolean*>(object))
        value = boolean->getValue() ? 1.0 : 0.0;
    else if (auto* enumeration = dynamic_cast<const qix::Enumeration*>(object))
        value = static_cast<double>(enumeration->getValue());
    else
        return false;
    return true;
}

// At most four numbers: uniforms of vector types end at vec4.
using UniformComponents = std::array<double, 4>;

// The value as `count` numbers: a scalar, or the object's numeric
// components; a colour without alpha fills a vec4 with an opaque alpha.
bool componentsOf(const qix::Object* object, int count, UniformComponents& values)
{
    values.fill(0.0);
    if (count < 1 || count > 4)
        return false;
    if (count == 1)
        return scalarOf(object, values[0]);
    const int available = object->getNumNumericComponents();
    if (available < count && !(count == 4 && available == 3))
        return false;
    for (int i = 0; i < std::min(count, available); ++i)
        if (!scalarOf(object->getNumericComponent(i), values[static_cast<size_t>(i)]))
            return false;
    if (available == 3 && count == 4)
        values[3] = 1.0;
    return true;
}

int componentCount(GLenum type, bool& integer)
{
    integer = false;
    switch (type)
    {
        case GL_FLOAT: return 1;
        case GL_FLOAT_VEC2: return 2;
        case GL_FLOAT_VEC3: return 3;
        case GL_FLOAT_VEC4: return 4;
        case GL_INT:
        case GL_BOOL: integer = true; return 1;
        case GL_INT_VEC2:
        case GL_BOOL_VEC2: integer = true; return 2;
        case GL_INT_VEC3:
        case GL_BOOL_VEC3: integer = true; return 3;
        case GL_INT_VEC4:
        case GL_BOOL_VEC4: integer = true; return 4;
        default: return 0;
    }
}

bool isTextureSampler(GLenum type)
{
    switch (type)
    {
        case GL_SAMPLER_1D:
        case GL_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_1D_SHADOW:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_2D_RECT:
        case GL_SAMPLER_2D_RECT_SHADOW:
        case GL_SAMPLER_1D_ARRAY:
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_1D_ARRAY_SHADOW:
        case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_SAMPLER_CUBE_SHADOW:
        case GL_INT_SAMPLER_1D:
        case GL_INT_SAMPLER_2D:
        case GL_INT_SAMPLER_3D:
        case GL_INT_SAMPLER_CUBE:
        case GL_INT_SAMPLER_2D_RECT:
        case GL_INT_SAMPLER_1D_ARRAY:
        case GL_INT_SAMPLER_2D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_1D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_CUBE:
        case GL_UNSIGNED_INT_SAMPLER_2D_RECT:
        case GL_UNSIGNED_INT_SAMPLER_1D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY: return true;
        default: return false;
    }
}

bool isBufferSampler(GLenum type)
{
    return type == GL_SAMPLER_BUFFER || type == GL_INT_SAMPLER_BUFFER || type == GL_UNSIGNED_INT_SAMPLER_BUFFER;
}

// The class a value of another class is assigned to for a number or vector
// uniform (a seed gives an int its value, a transport a float its position,
// an event a bool whether it fires now); none for other types.
qix::Class* conversionClassOf(GLenum type)
{
    switch (type)
    {
        case GL_FLOAT: return qix::Real::getStaticClass();
        case GL_INT: return qix::Integer::getStaticClass();
        case GL_BOOL: return qix::Boolean::getStaticClass();
        case GL_FLOAT_VEC2: return Vector2d::getStaticClass();
        case GL_FLOAT_VEC3: return Vector3d::getStaticClass();
        case GL_FLOAT_VEC4: return Vector4d::getStaticClass();
        case GL_INT_VEC2: return IVector2d::getStaticClass();
        case GL_INT_VEC3: return IVector3d::getStaticClass();
        case GL_INT_VEC4: return IVector4d::getStaticClass();
        default: return nullptr;
    }
}

// Gives the uniform's `converted` the value as the registry's convert does:
// through the first converter that takes the value, else by plain
// assignment. Which converters could take a value of its class is asked of
// the registry once, not on every draw; each of those is still asked about
// the value itself.
bool convertKeepingConverters(const qix::Object& value, KglslProgramInstance::Uniform& uniform)
{
    qix::Object& target = *uniform.converted;
    KglslProgramInstance::Uniform::Conversion& conversion = uniform.conversion;
    const qix::Class* sourceClass = value.getClass();
    const qix::Class* targetClass = target.getClass();
    const uint64_t converterChanges = qix::AutoDeclaredSingletons::getChangeCount();
    const uint64_t declarations = qix::ClassRegistry::getInstance().getDeclarationCount();
    if (!conversion.known || conversion.sourceClass != sourceClass || conversion.targetClass != targetClass
        || conversion.converterChanges != converterChanges || conversion.declarations != declarations)
    {
        conversion.converters.clear();
        qix::ObjectConverters::getInstance().findConvertersForClasses(sourceClass, targetClass, conversion.converters);
        conversion.sourceClass = sourceClass;
        conversion.targetClass = targetClass;
        conversion.converterChanges = converterChanges;
        conversion.declarations = declarations;
        conversion.known = true;
    }
    for (const qix::ObjectConverter* converter : conversion.converters)
        if (converter->canConvert(value))
            return converter->convert(qix::getCurrentExecutionContext(), value, target);
    value.assignTo(target);
    return true;
}

// The value converted to the uniform's number or vector class, as `count`
// numbers; none for a value of that very class, which is read as it is.
bool convertedComponentsOf(const qix::Object& value, KglslProgramInstance::Uniform& uniform, int count,
                           UniformComponents& values)
{
    qix::Class* conversionClass = conversionClassOf(uniform.type);
    if (conversionClass == nullptr || value.getClass() == conversionClass)
        return false;
    if (!uniform.converted || uniform.converted->getClass() != conversionClass)
        uniform.converted = conversionClass->createObject();
    if (!uniform.converted)
        return false;
    if (!value.canAssignTo(*uniform.converted) || !convertKeepingConverters(value, uniform))
        return false;
    return componentsOf(uniform.converted.get(), count, values);
}

// The value converted to the matrix class of the uniform (a segment or an
// ellipse gives its matrix this way); none when it does not convert.
const qix::Object* convertedMatrixOf(const qix::Object& value, KglslProgramInstance::Uniform& uniform)
{
    qix::Class* matrixClass = uniform.type == GL_FLOAT_MAT4 ? Matrix4d::getStaticClass() : Matrix3d::getStaticClass();
    if (matrixClass == nullptr)
        return nullptr;
    if (!uniform.converted || uniform.converted->getClass() != matrixClass)
        uniform.converted = matrixClass->createObject();
    if (!uniform.converted || !value.canAssignTo(*uniform.converted) || !convertKeepingConverters(value, uniform))
        return nullptr;
    return uniform.converted.get();
}

// Whether the values differ from the last uploaded (always before the
// first upload); keeps them as the last. Every draw asks this of each
// uniform, so the last values are a fixed array compared as bytes.
template <class T, size_t N>
bool changedValues(std::array<T, N>& last, size_t& lastSize, const T* now, size_t size, bool uploaded)
{
    if (uploaded && lastSize == size && std::memcmp(last.data(), now, size * sizeof(T)) == 0)
        return false;
    std::memcpy(last.data(), now, size * sizeof(T));
    lastSize = size;
    return true;
}
} // namespace

qix::Object* shaderObjectOf(qix::Object* found)
{
    if (auto* convertible = dynamic_cast<ConvertibleToShader*>(found))
        return convertible->getShaderObject();
    return found;
}

qix::Object* findCustomShaderField(const CustomShaderInterface& custom, const juce::String& name, int& found)
{
    for (int i = 0; i < custom.getNumTextureInputs(); ++i)
        if (const qix::VariableSignature* declaration = custom.getTextureInputDeclaration(i);
            declaration != nullptr && declaration->name == name)
            return shaderObjectOf(follow(custom.getTextureInput(i)));
    const qix::DynamicVariableVector* variables = custom.getDynamicVariables();
    if (variables == nullptr)
        return nullptr;
    if (found >= 0 && found < variables->size())
        if (const qix::DynamicVariable* variable = variables->getElement(found);
            variable != nullptr && hasGlslName(*variable, name))
            return shaderObjectOf(variable->getValue());
    found = -1;
    for (int i = 0; i < variables->size(); ++i)
        if (const qix::DynamicVariable* variable = variables->getElement(i);
            variable != nullptr && hasGlslName(*variable, name))
        {
            found = i;
            return shaderObjectOf(variable->getValue());
        }
    const juce::String friendly = qix::Class::makeFriendlyName(name, true);
    for (int i = 0; i < variables->size(); ++i)
        if (const qix::DynamicVariable* variable = variables->getElement(i);
            variable != nullptr && variable->getFriendlyName() == friendly)
            return shaderObjectOf(variable->getValue());
    return nullptr;
}

KglslProgramInstance::KglslProgramInstance(GLProgramPtr linked, GLFunctions& gl) : program(std::move(linked))
{
    const GLuint name = program != nullptr ? program->getName() : 0;
    if (name == 0)
        return;
    GLint count = 0, longest = 0;
    gl.getProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    gl.getProgramiv(name, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::vector<GLchar> text(static_cast<size_t>(std::max(longest, 1)) + 1, 0);
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.getActiveUniform(name, static_cast<GLuint>(i), static_cast<GLsizei>(text.size()), &length, &size, &type,
                            text.data());
        Uniform uniform;
        uniform.name.assign(text.data(), static_cast<size_t>(std::max(length, 0)));
        uniform.type = type;
        uniform.location = gl.getUniformLocation(name, uniform.name.c_str());
        std::vector<std::string> parts = split(uniform.name);
        const int root = rootOf(parts.front());
        // Arrays of plain values have no member to come from.
        if (root < 0 || parts.size() < 2 || size != 1 || uniform.location < 0)
            continue;
        uniform.root = root;
        parts.erase(parts.begin());
        uniform.path = std::move(parts);
        if (isTextureSampler(type) || isBufferSampler(type))
            uniform.textureUnit = numTextureUnits++;
        if (uniform.root == globalsRoot
            && std::find(blockMembers.begin(), blockMembers.end(), uniform.path.front()) == blockMembers.end())
            blockMembers.push_back(uniform.path.front());
        uniforms.push_back(std::move(uniform));
    }
}

const KglslProgramInstance::Uniform* KglslProgramInstance::findUniform(const std::string& name) const
{
    for (const Uniform& uniform : uniforms)
        if (uniform.name == name)
            return &uniform;
    return nullptr;
}

qix::Object* KglslProgramInstance::resolve(const Uniform& uniform, const Roots& roots)
{
    qix::Object* object = roots[static_cast<size_t>(uniform.root)];
    for (const std::string& part : uniform.path)
    {
        object = member(object, part);
        if (object == nullptr)
            return nullptr;
    }
    return object;
}

qix::Object* KglslProgramInstance::resolveKeepingSteps(Uniform& uniform, const Roots& roots)
{
    qix::Object* object = roots[static_cast<size_t>(uniform.root)];
    uniform.steps.resize(uniform.path.size());
    for (size_t i = 0; i < uniform.path.size(); ++i)
    {
        const qix::Class* objectClass = object != nullptr ? object->getClass() : nullptr;
        if (objectClass == nullptr)
            return nullptr;
        Uniform::Step& step = uniform.steps[i];
        if (step.owner != objectClass || step.numVariables != objectClass->getNumVariables())
        {
            locateProgramUniformMember(*objectClass, uniform.path[i], step.index, step.entry);
            step.owner = objectClass;
            step.numVariables = objectClass->getNumVariables();
            step.memberClass = nullptr;
        }
        // A field the class does not declare may be a custom shader's.
        object = step.index >= 0 ? memberAtKeepingKind(object, step)
                                 : customShaderMember(object, uniform.path[i], step.entry);
        if (object == nullptr)
            return nullptr;
    }
    return object;
}

void KglslProgramInstance::setUniforms(GLFunctions& gl, const Roots& roots, const SamplerBinder* bindSampler,
                                       const BufferBinder* bindBuffer)
{
    // A sampler's unit never changes: set once, with the program current.
    if (!textureUnitsSet)
    {
        for (const Uniform& uniform : uniforms)
            if (uniform.textureUnit >= 0)
                gl.uniform1i(uniform.location, uniform.textureUnit);
        textureUnitsSet = true;
    }
    UniformComponents values{};
    for (Uniform& uniform : uniforms)
    {
        qix::Object* value = resolveKeepingSteps(uniform, roots);
        if (isBufferSampler(uniform.type))
        {
            // An empty pointer takes away what an earlier draw left on the
            // unit, so that nothing stale is read.
            if (bindBuffer != nullptr && *bindBuffer)
                (*bindBuffer)(gl, static_cast<GLuint>(uniform.textureUnit), uniform.type,
                              dynamic_cast<qix::Buffer*>(value));
            continue;
        }
        if (value == nullptr)
            continue;
        if (uniform.textureUnit >= 0)
        {
            auto* sampler = dynamic_cast<SamplerPixelBuffer*>(value);
            if (sampler != nullptr && bindSampler != nullptr && *bindSampler && isTextureSampler(uniform.type))
                (*bindSampler)(gl, static_cast<GLuint>(uniform.textureUnit), *sampler);
            continue;
        }
        if (uniform.type == GL_FLOAT_MAT4 || uniform.type == GL_FLOAT_MAT3)
        {
            // Transposed here rather than by the driver (which would do it
            // on every upload): shader code multiplies a row vector by it,
            // so the uniform holds the matrix's rows as its columns.
            std::array<float, 16> now{};
            size_t size = 0;
            if (castWithKnownType<Matrix4d>(value, &typeid(Matrix4d)) == nullptr
                && castWithKnownType<Matrix3d>(value, &typeid(Matrix3d)) == nullptr)
                if (const qix::Object* converted = convertedMatrixOf(*value, uniform))
                    value = const_cast<qix::Object*>(converted);
            if (auto* matrix4 = castWithKnownType<Matrix4d>(value, &typeid(Matrix4d));
                matrix4 && uniform.type == GL_FLOAT_MAT4)
            {
                const glm::mat4 m = glm::transpose(matrix4->getMatrix());
                std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, now.begin());
                size = 16;
            }
            else if (auto* matrix3 = castWithKnownType<Matrix3d>(value, &typeid(Matrix3d));
                     matrix3 && uniform.type == GL_FLOAT_MAT3)
            {
                const glm::mat3 m = glm::transpose(matrix3->getMatrix());
                std::copy(glm::value_ptr(m), glm::value_ptr(m) + 9, now.begin());
                size = 9;
            }
            else
                continue;
            if (!changedValues(uniform.lastFloats, uniform.lastSize, now.data(), size, uniform.uploaded))
                continue;
            if (uniform.type == GL_FLOAT_MAT4)
                gl.uniformMatrix4fv(uniform.location, 1, GL_FALSE, now.data());
            else
                gl.uniformMatrix3fv(uniform.location, 1, GL_FALSE, now.data());
            uniform.uploaded = true;
            continue;
        }
        bool integer = false;
        const int count = componentCount(uniform.type, integer);
        if (count == 0)
            continue;
        // A value's own conversion first: a point measured on the canvas
        // has numeric components of its own but gives the shader others.
        if (!convertedComponentsOf(*value, uniform, count, values) && !componentsOf(value, count, values))
            continue;
        const size_t size = static_cast<size_t>(count);
        if (integer)
        {
            std::array<GLint, 4> now{};
            for (size_t i = 0; i < size; ++i)
                now[i] = static_cast<GLint>(std::lround(values[i]));
            if (!changedValues(uniform.lastIntegers, uniform.lastSize, now.data(), size, uniform.uploaded))
                continue;
            switch (count)
            {
                case 1: gl.uniform1i(uniform.location, now[0]); break;
                case 2: gl.uniform2i(uniform.location, now[0], now[1]); break;
                case 3: gl.uniform3i(uniform.location, now[0], now[1], now[2]); break;
                default: gl.uniform4i(uniform.location, now[0], now[1], now[2], now[3]); break;
            }
        }
        else
        {
            std::array<float, 4> now{};
            for (size_t i = 0; i < size; ++i)
                now[i] = static_cast<float>(values[i]);
            if (!changedValues(uniform.lastFloats, uniform.lastSize, now.data(), size, uniform.uploaded))
                continue;
            switch (count)
            {
                case 1: gl.uniform1f(uniform.location, now[0]); break;
                case 2: gl.uniform2f(uniform.location, now[0], now[1]); break;
                case 3: gl.uniform3f(uniform.location, now[0], now[1], now[2]); break;
                default: gl.uniform4f(uniform.location, now[0], now[1], now[2], now[3]); break;
            }
        }
        uniform.uploaded = true;
    }
}
} // namespace graphics
