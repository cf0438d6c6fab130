// Member functions of one struct made free GLSL functions of one struct
// instance for one stage: the implicit object becomes the first parameter
// "_this_", member reads and calls go through it, fixed members become
// literals, loops over arrays of bound instances are unrolled, and the global
// variables of merged custom code become declarations of the instance.
#pragma once

#include <kglsl/ScopeAwareRewriter.h>
#include <kglsl/ShaderStruct.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kglsl
{

class ExtractMemberFunctionRewriter : public ScopeAwareRewriter
{
public:
    // Fills the outermost scope (members, globals of custom code, "globals",
    // flattened arrays, constants, in that order) and declares the custom
    // code's globals in the instance.
    ExtractMemberFunctionRewriter(ShaderStruct& shaderStruct, StructInstance& instance, const InstanceKey& key,
                                  int32_t stage, ShaderStruct* globalsStruct);

    void visitForStatement(GLSLForStatement* node) override;
    void visitStatementList(GLSLStatementList* node) override;
    void visitFunctionCall(GLSLFunctionCall* node) override;
    void visitPostfixExpression(GLSLPostfixExpression* node) override;
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override;
    void visitFunctionPrototype(GLSLFunctionPrototype* node) override;
    void visitFunctionDefinition(GLSLFunctionDefinition* node) override;

    static std::string prefixedName(const std::string& prefix, const std::string& name) { return prefix + "_" + name; }
    void declareStructMembers(const GLSLStructSpecifier* specifier, Scope& scope);
    // A literal for a value text of an instance key, or null.
    static std::unique_ptr<GLSLExpression> literalFromValue(const std::string& value);
    // for (int i = K; i < a.length; ++i) with a a flattened array.
    bool matchInterfaceArrayLoop(GLSLForStatement* node, std::string& loopVariable, int32_t& first, int32_t& end);

    ShaderStruct& shaderStruct;
    StructInstance& instance;
    const InstanceKey& key;
    int32_t stage;
    std::string inputName;
    std::string inputTypeName;
    std::vector<std::pair<std::string, GLSLExpression*>> pendingInitializations; // expressions not owned
    bool inEntryFunction = false;

private:
    std::string instanceName() const { return instance.getName(); }
    std::optional<TypeInfo> typeOf(GLSLNode* expression);
    // The type names that calls may be made free for: registered structs and
    // the instances bound by the key.
    bool namesStructOrInstance(const std::string& typeName) const;
    // A call g(args) goes to the member function g when one of the struct's
    // overloads of that name takes that many arguments of those types, as
    // far as they are known; otherwise it stays a call of g (a built-in,
    // such as texture(sampler, uv) beside a user texture(vec2)).
    bool callsMemberFunction(GLSLFunctionCall* node);
    // The type of a literal, a variable in scope, a constructor call or a
    // swizzle of one; "" when not known.
    std::string argumentTypeName(GLSLExpression* expression);
    // An argument whose value is an instance of a data struct of the
    // signature (its type renamed, say Settings_0) passed where the callee
    // names the struct itself: the struct built from the instance's fields
    // and the values its key fixed. The other arguments stay as rewritten.
    void passInstancesAsTheirStructs(GLSLFunctionCall& original, GLSLFunctionCall& rewritten, size_t firstArgument);
    // That struct value, or null when the instance holds what no
    // constructor takes (an interface, a sampler, an array) or has code of
    // its own.
    std::unique_ptr<GLSLExpression> plainStructValue(const std::string& instanceTypeName, const GLSLExpression& value,
                                                     int depth);
    // The key an instance of the signature (Settings_0) was made by, with
    // the struct it instantiates; null for any other type name.
    const InstanceKey* boundKeyOf(const std::string& instanceTypeName, ShaderStruct*& declaration) const;
    // The instance type of a value, down selections of held instances
    // (content.depth of a holder of Content_0 binding Depth_1); "" when not
    // known.
    std::string instanceTypeOf(GLSLExpression* expression);
};

// One copy of the body per index from `first` to `end` - 1, the loop
// variable replaced by the index literal.
std::unique_ptr<GLSLStatementList> unrollLoopBody(GLSLStatement* body, const std::string& loopVariable, int32_t first,
                                                  int32_t end);
std::unique_ptr<GLSLPrimaryExpression> makeIdentifierExpression(const std::string& text);
std::unique_ptr<GLSLPrimaryExpression> makeThisExpression();
// An optional "-" and decimal digits only.
bool parseIntegerText(const std::string& text, int32_t& value);
// An optional "-", then digits with a point (digits.digits or .digits) and
// an optional exponent, or digits with an exponent ("1e-12"): the forms that
// real values of signatures are written in.
bool parseDecimalText(const std::string& text, float& value);

} // namespace kglsl
