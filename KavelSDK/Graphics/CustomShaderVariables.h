#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <graphics/CustomShaderInterface.h>
#include <graphics/GraphicsContext.h>
#include <graphics/ShaderSourceCode.h>

#include <kglsl/ShaderLibrary.h>
#include <kglsl/ShaderUnit.h>
#include <kglsl/VariableList.h>

#include <qix/core/Class.h>
#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>
#include <qix/state/DynamicVariable.h>
#include <qix/state/Message.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <limits>
#include <string>
#include <vector>

namespace kavel
{
// Replaces the dialect source of a shader class at run time.
class UpdateShaderSourceCodeMessage : public qix::Message
{
public:
    qix::ClassObject shaderClass;
    qix::StringObject sourceCode;

    // Every frame-buffer renderer renders again, and the calling rendering
    // thread's graphics context rebuilds the programs of the class with the
    // new source.
    void apply(qix::ExecutionContext& /*context*/) override
    {
        FrameBufferRenderer::invalidateAll();
        auto* rendering = dynamic_cast<RenderingService*>(qix::getCurrentService());
        if (graphics::GraphicsContext* graphicsContext =
                rendering != nullptr ? rendering->graphicsContext.get() : nullptr)
            graphicsContext->updateSourceCode(shaderClass.get(), sourceCode.getValue());
    }

    QIX_CLASS(UpdateShaderSourceCodeMessage, Message, .members = {{QIX_MEMBER(shaderClass)}, {QIX_MEMBER(sourceCode)}})
};

// Implemented by the elements whose custom shader declares dynamic
// variables: they declare them and tell which native file holds each of
// their shader texts.
class ElementWithCustomShaderDynamicVariablesInterface
{
public:
    virtual ~ElementWithCustomShaderDynamicVariablesInterface() = default;

    virtual void declareShaderVariables(qix::DynamicVariableDeclarator& declarator) = 0;
    virtual juce::String getDynamicVariablesPrefix() const { return {}; }
    // The file a shader text of the element was read from; none here.
    virtual juce::File getSourceFile(const qix::Object& /*sourceCode*/) const { return {}; }
};

// The parameters an element exposes for the uniforms of a shader the user
// writes: one dynamic variable per uniform of a basic type.
class CustomShaderDynamicVariableVector : public qix::DynamicVariableVector
{
public:
    // Asks the declaring element, the owner or its nearest ancestor that
    // implements the element interface, to declare the variables.
    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        for (qix::Object* object = getOwner(); object != nullptr; object = object->getOwner())
            if (auto* element = dynamic_cast<ElementWithCustomShaderDynamicVariablesInterface*>(object))
            {
                element->declareShaderVariables(declarator);
                return;
            }
    }

    // One variable per uniform of the owner's shader source, in declaration
    // order, named after the uniform made friendly. A source that does not
    // compile keeps the variables as they are, so that nothing the user set
    // is lost while the text is being edited.
    void updateFromShaderVariables(qix::DynamicVariableDeclarator& declarator)
    {
        qix::Object* owner = getOwner();
        if (owner == nullptr)
            return;
        const qix::StringObject* source = findShaderSource(*owner);
        if (source == nullptr)
            return;

        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        kglsl::ShaderLibrary library(context);
        if (const auto* custom = dynamic_cast<const graphics::CustomShaderInterface*>(owner))
        {
            std::vector<std::string> typeNames;
            custom->collectShaderUnits(typeNames);
            library.addTypeNames(typeNames);
        }

        const bool isDefault = (owner->getFlags() & qix::Object::Prototype) != 0;
        const juce::String unitName = isDefault ? juce::String("Class default") : Element::getObjectPath(owner);
        kglsl::ShaderUnit unit(unitName.toStdString(), source->getValue().toStdString());
        if (!unit.compile(library, false))
        {
            keepVariables(declarator);
            return;
        }

        for (int32_t i = 0; i < unit.getNumVariables(); ++i)
            if (unit.isUniform(i))
                declareUniform(context, unit, i, declarator);
    }

    // The value of the variable "Intensity" when it holds a percentage.
    qix::Percentage* findIntensityVariable() const
    {
        const int index = findVariableIndex("Intensity");
        const qix::DynamicVariable* variable = index >= 0 ? getElement(index) : nullptr;
        return variable != nullptr ? qix::Object::castTo<qix::Percentage>(variable->getValue()) : nullptr;
    }

    // The number of variables plus the change counters of their values: a
    // change of a shader parameter is a change of the element.
    uint64_t getVariablesVersion() const
    {
        uint64_t version = static_cast<uint64_t>(size());
        for (int i = 0; i < size(); ++i)
            if (const qix::DynamicVariable* variable = getElement(i); variable != nullptr && variable->getValue())
                version += variable->getValue()->getNumChanges();
        return version;
    }

    // The value of the first variable holding a cue transport.
    qix::Object* findTransportVariable() const
    {
        const qix::Class* transportClass = qix::findClass("CueTransport");
        for (int i = 0; transportClass != nullptr && i < size(); ++i)
            if (const qix::DynamicVariable* variable = getElement(i); variable != nullptr)
                if (qix::Object* value = variable->getValue();
                    value != nullptr && value->getClass() != nullptr && value->getClass()->inheritsFrom(transportClass))
                    return value;
        return nullptr;
    }

    // Classes an initializer may name as a variable's class: values a
    // uniform can take, never devices or other objects with effects.
    static bool isValueClass(const qix::Class* classObject)
    {
        static const char* const allowed[] = {"Boolean",   "Number",    "Vector2d",     "Vector3d",        "Vector4d",
                                              "IVector2d", "IVector3d", "IVector4d",    "Matrix3d",        "Matrix4d",
                                              "Color",     "Size2d",    "CueTransport", "Canvas2dPosition"};
        if (classObject == nullptr)
            return false;
        for (const char* name : allowed)
            if (const qix::Class* base = qix::findClass(name); base != nullptr && classObject->inheritsFrom(base))
                return true;
        return false;
    }

    // The value class of a uniform type, or an empty text.
    static juce::String getValueClassName(const juce::String& glslType)
    {
        static const char* const table[][2] = {
            {"bool", "Boolean"},        {"int", "Integer"},   {"float", "Real"},      {"vec2", "Vector2d"},
            {"vec3", "Vector3d(Real)"}, {"vec4", "Vector4d"}, {"ivec2", "IVector2d"}, {"ivec3", "IVector3d"},
            {"ivec4", "IVector4d"},     {"mat3", "Matrix3d"}, {"mat4", "Matrix4d"}};
        for (const auto& row : table)
            if (glslType == row[0])
                return row[1];
        return {};
    }

    QIX_CLASS(CustomShaderDynamicVariableVector, DynamicVariableVector)

private:
    static const qix::StringObject* findShaderSource(const qix::Object& owner)
    {
        const qix::Class* ownerClass = owner.getClass();
        const qix::Class* sourceClass = graphics::ShaderSourceCode::getStaticClass();
        if (ownerClass == nullptr || sourceClass == nullptr)
            return nullptr;
        for (int i = 0; i < ownerClass->getNumVariables(); ++i)
            if (const qix::VariableSignature* declaration = ownerClass->getVariableDeclaration(i);
                declaration != nullptr && declaration->declaredClass != nullptr
                && declaration->declaredClass->inheritsFrom(sourceClass))
                return qix::Object::castTo<qix::StringObject>(owner.getVariable(i));
        return nullptr;
    }

    // Declares every variable again as it is: its value and default stay.
    void keepVariables(qix::DynamicVariableDeclarator& declarator) const
    {
        for (int i = 0; i < size(); ++i)
            if (const qix::DynamicVariable* variable = getElement(i); variable != nullptr)
                declarator.declare(variable->getFriendlyName(), variable->getValue(),
                                   variable->getDynamicDefaultValue(), {}, variable->getClass());
    }

    static void declareUniform(qix::ExecutionContext& context, const kglsl::ShaderUnit& unit, int32_t index,
                               qix::DynamicVariableDeclarator& declarator)
    {
        const juce::String name(unit.getVariableName(index));
        if (unit.getVariableTypeKind(index) != kglsl::VariableTypeKind::Basic)
        {
            context.error("Unrecognized glsl variable type for " + name);
            return;
        }

        qix::Class* valueClass = nullptr;
        qix::StatePtr value;
        if (const juce::String initializer(unit.getVariableInitializer(index)); initializer.isNotEmpty())
        {
            qix::StateTextParser parser(initializer, "Default value of " + name, context);
            const qix::StatePtr state = parser.parseState(true);
            const bool namesClass = state != nullptr && state->getKind() == qix::State::Kind::ClassExpression;
            const bool tagged = state != nullptr && !namesClass && state->getClassExpression() != nullptr;
            if (namesClass || tagged)
            {
                const qix::Class* named = namesClass ? state->getClassValue() : state->getClass();
                // "Percentage(0.5)": a class named with its value.
                const qix::ClassExpression* expression = namesClass ? state->getClassExpressionValue() : nullptr;
                if (named == nullptr && expression != nullptr
                    && expression->getKind() == qix::ClassExpression::TemplateInstance)
                    if (const qix::StatePtr& parameters = expression->getParameters(); parameters != nullptr)
                    {
                        const bool list = parameters->getKind() == qix::State::Kind::Variables;
                        if (!list || parameters->getNumVariables() == 1)
                        {
                            named = qix::findClass(expression->getName());
                            value = list ? parameters->getVariable(0) : parameters;
                        }
                    }
                if (named == nullptr || !isValueClass(named))
                {
                    context.error("Unrecognized class expression '" + initializer + "' for " + name);
                    // A class that resolves but holds no uniform value is
                    // refused outright: a document must not make devices.
                    if (named != nullptr)
                        return;
                }
                else
                    valueClass = const_cast<qix::Class*>(named);
            }
            if (!namesClass)
                value = state;
        }

        if (valueClass == nullptr)
        {
            const juce::String className = getValueClassName(juce::String(unit.getVariableTypeName(index)));
            valueClass = className.isNotEmpty() ? qix::findClass(className) : nullptr;
            if (valueClass == nullptr)
            {
                context.error("Could not find class for variable " + name);
                return;
            }
        }

        qix::Object* created = valueClass->createObject(nullptr);
        if (created == nullptr)
            return;
        const qix::Ref<qix::Object> instance(created);
        if (value != nullptr)
            instance->loadFromState(context, *value);
        else if (const qix::Class* endless = qix::findClass("StandalonePlayableCueTransport");
                 endless != nullptr && valueClass->inheritsFrom(endless))
            setLength(*instance, std::numeric_limits<double>::max());

        const qix::DynamicVariableDeclarator::Parameters parameters{{"glslName", new qix::State(name)}};
        declarator.declare(qix::Class::makeFriendlyName(name, true), instance.get(), instance.get(), parameters,
                           qix::DynamicVariable::getStaticClass());
    }

    static void setLength(qix::Object& transport, double length)
    {
        const qix::Class* transportClass = transport.getClass();
        const int index = transportClass != nullptr ? transportClass->findVariableIndex("length") : -1;
        if (auto* number = index >= 0 ? qix::Object::castTo<qix::Number>(transport.getVariable(index)) : nullptr)
            number->setNumericValue(length);
    }
};
} // namespace kavel
