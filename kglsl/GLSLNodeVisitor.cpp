#include <kglsl/GLSLNodeVisitor.h>

namespace kglsl
{

void DefaultVisitor::visitChild(GLSLNode* child)
{
    if (child)
        child->accept(*this);
}

// The default walk: each node's children in their fixed order.

void DefaultVisitor::visitCompoundStatement(GLSLCompoundStatement* node)
{
    visitChild(node->statements);
}

void DefaultVisitor::visitRawCodeStatement(GLSLRawCodeStatement*)
{
}

void DefaultVisitor::visitWhileStatement(GLSLWhileStatement* node)
{
    visitChild(node->condition);
    visitChild(node->body);
}

void DefaultVisitor::visitSwitchStatement(GLSLSwitchStatement* node)
{
    visitChild(node->expression);
    visitChild(node->body);
}

void DefaultVisitor::visitSelectionStatement(GLSLSelectionStatement* node)
{
    visitChild(node->condition);
    visitChild(node->thenStatement);
    visitChild(node->elseStatement);
}

void DefaultVisitor::visitJumpStatement(GLSLJumpStatement* node)
{
    visitChild(node->expression);
}

void DefaultVisitor::visitForStatement(GLSLForStatement* node)
{
    visitChild(node->init);
    visitChild(node->condition);
    visitChild(node->step);
    visitChild(node->body);
}

void DefaultVisitor::visitExpressionStatement(GLSLExpressionStatement* node)
{
    visitChild(node->expression);
}

void DefaultVisitor::visitDoWhileStatement(GLSLDoWhileStatement* node)
{
    visitChild(node->body);
    visitChild(node->condition);
}

void DefaultVisitor::visitDeclarationStatement(GLSLDeclarationStatement* node)
{
    visitChild(node->declaration);
}

void DefaultVisitor::visitCaseLabel(GLSLCaseLabel* node)
{
    visitChild(node->expression);
}

void DefaultVisitor::visitStatementList(GLSLStatementList* node)
{
    visitEach(node->statements);
}

void DefaultVisitor::visitFunctionCall(GLSLFunctionCall* node)
{
    visitChild(node->constructorType);
    visitChild(node->object);
    visitEach(node->arguments);
}

void DefaultVisitor::visitExpressionList(GLSLExpressionList* node)
{
    visitEach(node->expressions);
}

void DefaultVisitor::visitConditionalExpression(GLSLConditionalExpression* node)
{
    visitChild(node->condition);
    visitChild(node->trueExpression);
    visitChild(node->falseExpression);
}

void DefaultVisitor::visitAssignmentExpression(GLSLAssignmentExpression* node)
{
    visitChild(node->target);
    visitChild(node->value);
}

void DefaultVisitor::visitBinaryExpression(GLSLBinaryExpression* node)
{
    visitChild(node->left);
    visitChild(node->right);
}

void DefaultVisitor::visitUnaryExpression(GLSLUnaryExpression* node)
{
    visitChild(node->operand);
}

void DefaultVisitor::visitPostfixExpression(GLSLPostfixExpression* node)
{
    visitChild(node->index);
    visitChild(node->operand);
}

void DefaultVisitor::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    visitChild(node->expression);
}

void DefaultVisitor::visitStructSpecifier(GLSLStructSpecifier* node)
{
    visitChild(node->qualifier);
    visitChild(node->precision);
    visitChild(node->arraySize);
    visitChild(node->members);
}

void DefaultVisitor::visitTypeSpecifier(GLSLTypeSpecifier* node)
{
    visitChild(node->qualifier);
    visitChild(node->precision);
    visitChild(node->arraySize);
}

void DefaultVisitor::visitTypeQualifier(GLSLTypeQualifier* node)
{
    visitChild(node->interpolation);
    visitChild(node->storage);
    visitChild(node->layout);
}

void DefaultVisitor::visitStorageQualifier(GLSLStorageQualifier*)
{
}
void DefaultVisitor::visitPrecisionQualifier(GLSLPrecisionQualifier*)
{
}
void DefaultVisitor::visitParameterQualifier(GLSLParameterQualifier*)
{
}
void DefaultVisitor::visitLayoutQualifier(GLSLLayoutQualifier*)
{
}
void DefaultVisitor::visitInterpolationQualifier(GLSLInterpolationQualifier*)
{
}

void DefaultVisitor::visitFunctionPrototype(GLSLFunctionPrototype* node)
{
    visitChild(node->returnType);
    visitEach(node->parameters);
}

void DefaultVisitor::visitParameter(GLSLParameter* node)
{
    visitChild(node->type);
    visitChild(node->qualifier);
    visitChild(node->variable);
}

void DefaultVisitor::visitVariable(GLSLVariable* node)
{
    visitChild(node->initializer);
    visitChild(node->arraySize);
}

void DefaultVisitor::visitCondition(GLSLCondition* node)
{
    visitChild(node->expression);
    visitChild(node->type);
}

void DefaultVisitor::visitFunctionDeclaration(GLSLFunctionDeclaration* node)
{
    visitChild(node->prototype);
}

void DefaultVisitor::visitFieldDeclaration(GLSLFieldDeclaration* node)
{
    visitChild(node->qualifier);
    visitChild(node->members);
    visitChild(node->instance);
}

void DefaultVisitor::visitStructDeclarationList(GLSLStructDeclarationList* node)
{
    visitEach(node->declarations);
}

void DefaultVisitor::visitDeclarationList(GLSLDeclarationList* node)
{
    visitChild(node->type);
    visitEach(node->variables);
}

void DefaultVisitor::visitFunctionDefinition(GLSLFunctionDefinition* node)
{
    visitChild(node->prototype);
    visitChild(node->body);
}

void DefaultVisitor::visitTranslation(GLSLTranslation* node)
{
    visitEach(node->declarations);
}

} // namespace kglsl
