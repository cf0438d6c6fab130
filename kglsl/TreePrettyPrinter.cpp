#include <kglsl/TreePrettyPrinter.h>

#include <sstream>

namespace kglsl
{

void TreePrettyPrinterVisitor::beginNode(const std::string& label, bool deeper)
{
    lineBreak();
    write(label);
    write(" ");
    if (deeper)
        ++level;
}

void TreePrettyPrinterVisitor::endNode()
{
    --level;
    write(std::string()); // only the indentation, on a line still empty
}

// Each node: its labelled line, then its text by the GLSL printer's rule, in
// which every child node comes back here and opens its own line one level
// deeper.

void TreePrettyPrinterVisitor::visitCompoundStatement(GLSLCompoundStatement* node)
{
    beginNode("compound-statement", true);
    GLSLPrettyPrinterVisitor::visitCompoundStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitRawCodeStatement(GLSLRawCodeStatement* node)
{
    beginNode("raw-code-statement", true);
    GLSLPrettyPrinterVisitor::visitRawCodeStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitWhileStatement(GLSLWhileStatement* node)
{
    beginNode("while-statement", true);
    GLSLPrettyPrinterVisitor::visitWhileStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitSwitchStatement(GLSLSwitchStatement* node)
{
    beginNode("switch-statement", true);
    GLSLPrettyPrinterVisitor::visitSwitchStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitSelectionStatement(GLSLSelectionStatement* node)
{
    beginNode("selection-statement", true);
    GLSLPrettyPrinterVisitor::visitSelectionStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitJumpStatement(GLSLJumpStatement* node)
{
    beginNode("jump-statement", true);
    GLSLPrettyPrinterVisitor::visitJumpStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitForStatement(GLSLForStatement* node)
{
    beginNode("for-statement", true);
    GLSLPrettyPrinterVisitor::visitForStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitExpressionStatement(GLSLExpressionStatement* node)
{
    beginNode("expression-statement", true);
    GLSLPrettyPrinterVisitor::visitExpressionStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitDoWhileStatement(GLSLDoWhileStatement* node)
{
    beginNode("do-while-statement", true);
    GLSLPrettyPrinterVisitor::visitDoWhileStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitDeclarationStatement(GLSLDeclarationStatement* node)
{
    beginNode("declaration-statement", true);
    GLSLPrettyPrinterVisitor::visitDeclarationStatement(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitCaseLabel(GLSLCaseLabel* node)
{
    beginNode("case-label", true);
    GLSLPrettyPrinterVisitor::visitCaseLabel(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitStatementList(GLSLStatementList* node)
{
    beginNode("statement-list", true);
    DefaultVisitor::visitStatementList(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitFunctionCall(GLSLFunctionCall* node)
{
    beginNode("function-call", true);
    GLSLPrettyPrinterVisitor::visitFunctionCall(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitExpressionList(GLSLExpressionList* node)
{
    beginNode("expression-list", true);
    GLSLPrettyPrinterVisitor::visitExpressionList(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitConditionalExpression(GLSLConditionalExpression* node)
{
    beginNode("condition-expression", true);
    GLSLPrettyPrinterVisitor::visitConditionalExpression(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitAssignmentExpression(GLSLAssignmentExpression* node)
{
    beginNode("assignment-expression", true);
    GLSLPrettyPrinterVisitor::visitAssignmentExpression(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitBinaryExpression(GLSLBinaryExpression* node)
{
    beginNode("binary-expression", true);
    GLSLPrettyPrinterVisitor::visitBinaryExpression(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitUnaryExpression(GLSLUnaryExpression* node)
{
    beginNode("unary-expression", true);
    // The operand opens a line of its own, so it needs none of the printer's
    // care for operands that start with a sign.
    writeToken(node->token.get());
    visitChild(node->operand);
    endNode();
}

void TreePrettyPrinterVisitor::visitPostfixExpression(GLSLPostfixExpression* node)
{
    beginNode("postfix-expression", true);
    GLSLPrettyPrinterVisitor::visitPostfixExpression(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    beginNode("primary-expression", true);
    GLSLPrettyPrinterVisitor::visitPrimaryExpression(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitStructSpecifier(GLSLStructSpecifier* node)
{
    beginNode("struct-specifier", true);
    GLSLPrettyPrinterVisitor::visitStructSpecifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitTypeSpecifier(GLSLTypeSpecifier* node)
{
    beginNode("type-specifier", true);
    GLSLPrettyPrinterVisitor::visitTypeSpecifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitTypeQualifier(GLSLTypeQualifier* node)
{
    beginNode("type-qualifier", true);
    GLSLPrettyPrinterVisitor::visitTypeQualifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitStorageQualifier(GLSLStorageQualifier* node)
{
    beginNode("storage-qualifier", true);
    GLSLPrettyPrinterVisitor::visitStorageQualifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitPrecisionQualifier(GLSLPrecisionQualifier* node)
{
    beginNode("precision-qualifier", true);
    GLSLPrettyPrinterVisitor::visitPrecisionQualifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitParameterQualifier(GLSLParameterQualifier* node)
{
    beginNode("parameter-qualifier", true);
    GLSLPrettyPrinterVisitor::visitParameterQualifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitLayoutQualifier(GLSLLayoutQualifier* node)
{
    beginNode("layout-qualifier", true);
    GLSLPrettyPrinterVisitor::visitLayoutQualifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitInterpolationQualifier(GLSLInterpolationQualifier* node)
{
    beginNode("interpolation-qualifier", true);
    GLSLPrettyPrinterVisitor::visitInterpolationQualifier(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitFunctionPrototype(GLSLFunctionPrototype* node)
{
    beginNode("function-prototype", true);
    GLSLPrettyPrinterVisitor::visitFunctionPrototype(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitParameter(GLSLParameter* node)
{
    beginNode("parameter", true);
    GLSLPrettyPrinterVisitor::visitParameter(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitVariable(GLSLVariable* node)
{
    beginNode("variable", true);
    GLSLPrettyPrinterVisitor::visitVariable(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitCondition(GLSLCondition* node)
{
    beginNode("condition", true);
    GLSLPrettyPrinterVisitor::visitCondition(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitFunctionDeclaration(GLSLFunctionDeclaration* node)
{
    beginNode("function-definition", true);
    GLSLPrettyPrinterVisitor::visitFunctionDeclaration(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitFieldDeclaration(GLSLFieldDeclaration* node)
{
    beginNode("field-declaration", true);
    GLSLPrettyPrinterVisitor::visitFieldDeclaration(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitStructDeclarationList(GLSLStructDeclarationList* node)
{
    beginNode("struct-declaration-list", true);
    GLSLPrettyPrinterVisitor::visitStructDeclarationList(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitDeclarationList(GLSLDeclarationList* node)
{
    beginNode("declaration-list", true);
    GLSLPrettyPrinterVisitor::visitDeclarationList(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitFunctionDefinition(GLSLFunctionDefinition* node)
{
    beginNode("function-definition", true);
    GLSLPrettyPrinterVisitor::visitFunctionDefinition(node);
    endNode();
}

void TreePrettyPrinterVisitor::visitTranslation(GLSLTranslation* node)
{
    beginNode("translation", true);
    DefaultVisitor::visitTranslation(node);
    endNode();
}

std::string dumpSyntaxTree(GLSLNode* root)
{
    std::ostringstream text;
    if (root)
    {
        TreePrettyPrinterVisitor printer(text);
        root->accept(printer);
    }
    return text.str();
}

} // namespace kglsl
