// The syntax-tree dump of the parser log: the tree's GLSL text, with every
// node starting a new line, indented by its depth, that opens with the name
// of the node's kind ("binary-expression ").
#pragma once

#include <kglsl/GLSLPrettyPrinter.h>

#include <ostream>
#include <string>

namespace kglsl
{

class TreePrettyPrinterVisitor : public GLSLPrettyPrinterVisitor
{
public:
    explicit TreePrettyPrinterVisitor(std::ostream& stream) : GLSLPrettyPrinterVisitor(stream) {}

    // A line break, the label at the current level and a blank; one level
    // deeper for the node's own text when `deeper`.
    void beginNode(const std::string& label, bool deeper);
    // Back one level; a line left empty by the node's text is indented to
    // the new level, so the parent's text goes on there.
    void endNode();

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
    void visitStatementList(GLSLStatementList* node) override;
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
    void visitTranslation(GLSLTranslation* node) override;
};

// The dump of the tree (null gives the empty text).
std::string dumpSyntaxTree(GLSLNode* root);

} // namespace kglsl
