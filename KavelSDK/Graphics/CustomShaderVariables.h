#pragma once

#include <qix/core/Class.h>
#include <qix/state/DynamicVariable.h>
#include <qix/state/Message.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// Replaces the dialect source of a shader class at run time.
class UpdateShaderSourceCodeMessage : public qix::Message
{
public:
    qix::ClassObject shaderClass;
    qix::StringObject sourceCode;

    QIX_CLASS(UpdateShaderSourceCodeMessage, Message, .members = {{QIX_MEMBER(shaderClass)}, {QIX_MEMBER(sourceCode)}})
};

// The parameters an element exposes for the uniforms of a shader the user
// writes: one dynamic variable per uniform of a basic type.
class CustomShaderDynamicVariableVector : public qix::DynamicVariableVector
{
public:
    // Declares nothing yet: the variables come from compiling the owner's
    // shader source, which this vector does not do so far.
    void declareVariables(qix::DynamicVariableDeclarator&) override {}

    QIX_CLASS(CustomShaderDynamicVariableVector, DynamicVariableVector)
};
} // namespace kavel
