#pragma once

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/core/Library.h>

#include <utility>

namespace qix
{
// The class object of a declared class whose base is a class expression
// rather than its C++ base: a template instance ("ShaderBasedLayerGenerator(
// UniformTexture)"), or a class of another module that may not be declared
// yet (the class then has no base until it is declared again).
template <class T>
class BaseExpressionClass : public DeclaredClass<T>
{
public:
    explicit BaseExpressionClass(juce::String baseExpressionText) : baseExpression(std::move(baseExpressionText)) {}

    Class* getBaseClass() override { return this->resolveClassExpression(baseExpression); }
    const juce::String& getBaseExpression() const noexcept { return baseExpression; }

private:
    const juce::String baseExpression;
};

// Declares T in the library on the base named by the expression: the one
// line of a module's list for such a class.
template <class T>
void declareOnBase(Library& library, const juce::String& baseExpression)
{
    library.declareClass(T::getClassExpression(), new BaseExpressionClass<T>(baseExpression));
}
} // namespace qix
