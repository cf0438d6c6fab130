// The GLSL printer: writes a syntax tree, or any node of one, as GLSL text.
//
// Identifiers, literals and operators are written as their tokens hold them;
// the printer adds only keywords, punctuation, blanks and the line structure:
// two blanks per indentation level, a brace block's "{" and "}" on lines of
// their own at the level of the statement that owns them.
#pragma once

#include <kglsl/GLSLNodeVisitor.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kglsl
{

// The writing operations shared by the printers: indentation at the start of
// a line, tokens as text, line breaks.
class PrettyPrinterVisitor : public DefaultVisitor
{
public:
    explicit PrettyPrinterVisitor(std::ostream& stream) : stream(stream) {}

    // Writes the indentation first when nothing is on the current line yet.
    void write(const std::string& text, int64_t extraLevels = 0);
    // A text token's text, any other token's terminal name; for no token only
    // the indentation of a fresh line.
    void writeToken(const Token* token);
    void lineBreak();
    // A statement that is no brace block one level deeper, a brace block at
    // the current level.
    void visitIndented(GLSLStatement* statement);

protected:
    std::ostream& stream;
    int64_t level = 0;
    bool lineStarted = false;
};

class GLSLPrettyPrinterVisitor : public PrettyPrinterVisitor
{
public:
    explicit GLSLPrettyPrinterVisitor(std::ostream& stream) : PrettyPrinterVisitor(stream) {}

    void visitCompoundStatement(GLSLCompoundStatement* node) override;
    void visitRawCodeStatement(GLSLRawCodeStatement* node) override;
    void visitWhileStatement(GLSLWhileStatement* node) override;
    void visitSwitchStatement(GLSLSwitchStatement* node) override;
    void visitSelectionStatement(GLSLSelectionStatement* node) override;
    void visitJumpStatement(GLSLJumpStatement* node) override;
    void visitForStatement(GLSLForStatement* node) override;
    void visitExpressionStatement(GLSLExpressionStatement* node) override;
    void visitDoWhileStatement(GLSLDoWhileStatement* node) override;
    void visitDeclarationStatement(GLSLDeclarationStatement* node) override;
    void visitCaseLabel(GLSLCaseLabel* node) override;
    void visitFunctionCall(GLSLFunctionCall* node) override;
    void visitExpressionList(GLSLExpressionList* node) override;
    void visitConditionalExpression(GLSLConditionalExpression* node) override;
    void visitAssignmentExpression(GLSLAssignmentExpression* node) override;
    void visitBinaryExpression(GLSLBinaryExpression* node) override;
    void visitUnaryExpression(GLSLUnaryExpression* node) override;
    void visitPostfixExpression(GLSLPostfixExpression* node) override;
    void visitPrimaryExpression(GLSLPrimaryExpression* node) override;
    void visitStructSpecifier(GLSLStructSpecifier* node) override;
    void visitTypeSpecifier(GLSLTypeSpecifier* node) override;
    void visitTypeQualifier(GLSLTypeQualifier* node) override;
    void visitStorageQualifier(GLSLStorageQualifier* node) override;
    void visitPrecisionQualifier(GLSLPrecisionQualifier* node) override;
    void visitParameterQualifier(GLSLParameterQualifier* node) override;
    void visitLayoutQualifier(GLSLLayoutQualifier* node) override;
    void visitInterpolationQualifier(GLSLInterpolationQualifier* node) override;
    void visitFunctionPrototype(GLSLFunctionPrototype* node) override;
    void visitParameter(GLSLParameter* node) override;
    void visitVariable(GLSLVariable* node) override;
    void visitCondition(GLSLCondition* node) override;
    void visitFunctionDeclaration(GLSLFunctionDeclaration* node) override;
    void visitFieldDeclaration(GLSLFieldDeclaration* node) override;
    void visitStructDeclarationList(GLSLStructDeclarationList* node) override;
    void visitDeclarationList(GLSLDeclarationList* node) override;
    void visitFunctionDefinition(GLSLFunctionDefinition* node) override;

protected:
    // The operand, in parentheses when it binds more loosely than its place
    // in the grammar requires (a tree built or rewritten in code need not
    // hold the parentheses a parsed one would).
    void visitOperand(GLSLExpression* operand, int required);
    // Operands separated by ", ", each one an assignment expression.
    void visitOperands(const std::vector<std::unique_ptr<GLSLExpression>>& operands);

private:
    // Set while the type of a declaration that declares nothing is printed:
    // only there does a precision qualifier make a precision statement.
    bool inPrecisionStatement = false;
};

// Writes a function's signature without parameter names, for comparing an
// override with the function it overrides.
class FunctionPrototypePrettyPrinterVisitor : public GLSLPrettyPrinterVisitor
{
public:
    FunctionPrototypePrettyPrinterVisitor(std::ostream& stream, bool withReturnType)
        : GLSLPrettyPrinterVisitor(stream), withReturnType(withReturnType)
    {
    }

    void visitFunctionPrototype(GLSLFunctionPrototype* node) override;
    void visitVariable(GLSLVariable* node) override;

private:
    bool withReturnType;
};

// Writes the node (null writes nothing) as GLSL text to the stream.
void printGlsl(GLSLNode* node, std::ostream& stream);

// The prototype's text for comparisons: with or without the return type, each
// parameter as its const flag, qualifier, type and array part followed by the
// blank where its name would stand.
std::string printPrototype(GLSLNode* node, bool withReturnType);

} // namespace kglsl
