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

// --- The rewriter base: an independent copy of every node ------------------------------
//
// Children are rewritten before the copy is assembled, in a fixed order that
// is often the reverse of the walk (else before then before condition, right
// before left): passes whose visits have side effects, such as scope tracking,
// depend on it.

namespace kglsl
{

namespace
{

// Constructors take the tokens they clone by reference. A node made in code
// may lack one of them; the copy is then built on a stand-in that is dropped
// again, so that the copy lacks the token too.
const Token& tokenOrStandIn(const std::unique_ptr<Token>& token, const Token& standIn)
{
    return token ? *token : standIn;
}

const StringGenericToken& tokenOrStandIn(const std::unique_ptr<StringGenericToken>& token,
                                         const StringGenericToken& standIn)
{
    return token ? *token : standIn;
}

template <class T>
std::unique_ptr<T> cloneOf(const std::unique_ptr<T>& token)
{
    return token ? cloneToken(*token) : nullptr;
}

// What every copy takes over as it is: the grammar symbol, and for
// expressions their token (null stays null).
void copyCommon(GLSLNode& copy, const GLSLNode& original)
{
    copy.symbol = original.symbol;
}

void copyExpression(GLSLExpression& copy, const GLSLExpression& original)
{
    copyCommon(copy, original);
    if (!original.token)
        copy.token.reset();
}

void copyStatement(GLSLStatement& copy, const GLSLStatement& original)
{
    copyCommon(copy, original);
    copy.newScope = original.newScope;
}

void copyDeclaration(GLSLDeclaration& copy, const GLSLDeclaration& original)
{
    copyCommon(copy, original);
    copy.leadingAnnotation = cloneOf(original.leadingAnnotation);
    copy.trailingAnnotation = cloneOf(original.trailingAnnotation);
}

void copyQualifier(GLSLQualifier& copy, const GLSLQualifier& original)
{
    copyCommon(copy, original);
    if (!original.token)
        copy.token.reset();
}

} // namespace

std::unique_ptr<GLSLNode> Rewriter::rewrite(GLSLNode* node)
{
    if (!node)
        return nullptr;
    node->accept(*this);
    return std::move(result);
}

void Rewriter::visitCompoundStatement(GLSLCompoundStatement* node)
{
    auto statements = rewriteChild(node->statements);
    auto copy = std::make_unique<GLSLCompoundStatement>(std::move(statements), node->newScope);
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitRawCodeStatement(GLSLRawCodeStatement* node)
{
    auto copy = std::make_unique<GLSLRawCodeStatement>(node->code);
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitWhileStatement(GLSLWhileStatement* node)
{
    auto body = rewriteChild(node->body);
    auto condition = rewriteChild(node->condition);
    auto copy = std::make_unique<GLSLWhileStatement>(std::move(condition), std::move(body));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitSwitchStatement(GLSLSwitchStatement* node)
{
    auto body = rewriteChild(node->body);
    auto expression = rewriteChild(node->expression);
    auto copy = std::make_unique<GLSLSwitchStatement>(std::move(expression), std::move(body));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitSelectionStatement(GLSLSelectionStatement* node)
{
    auto elseStatement = rewriteChild(node->elseStatement);
    auto thenStatement = rewriteChild(node->thenStatement);
    auto condition = rewriteChild(node->condition);
    auto copy = std::make_unique<GLSLSelectionStatement>(std::move(condition), std::move(thenStatement),
                                                         std::move(elseStatement));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitJumpStatement(GLSLJumpStatement* node)
{
    auto expression = rewriteChild(node->expression);
    std::unique_ptr<GLSLJumpStatement> copy;
    if (node->keyword)
    {
        copy = std::make_unique<GLSLJumpStatement>(*node->keyword);
        copy->expression = std::move(expression);
    }
    else
    {
        // Without a keyword token the statement is a return.
        copy = std::make_unique<GLSLJumpStatement>(std::move(expression));
    }
    copyStatement(*copy, *node);
    if (!node->keyword)
        copy->symbol = glsl::terminal::Return;
    result = std::move(copy);
}

void Rewriter::visitForStatement(GLSLForStatement* node)
{
    auto init = rewriteChild(node->init);
    auto step = rewriteChild(node->step);
    auto condition = rewriteChild(node->condition);
    auto body = rewriteChild(node->body);
    auto copy =
        std::make_unique<GLSLForStatement>(std::move(init), std::move(condition), std::move(step), std::move(body));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitExpressionStatement(GLSLExpressionStatement* node)
{
    auto copy = std::make_unique<GLSLExpressionStatement>(rewriteChild(node->expression));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitDoWhileStatement(GLSLDoWhileStatement* node)
{
    auto body = rewriteChild(node->body);
    auto condition = rewriteChild(node->condition);
    auto copy = std::make_unique<GLSLDoWhileStatement>(std::move(body), std::move(condition));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitDeclarationStatement(GLSLDeclarationStatement* node)
{
    auto copy = std::make_unique<GLSLDeclarationStatement>(rewriteChild(node->declaration));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitCaseLabel(GLSLCaseLabel* node)
{
    auto copy = std::make_unique<GLSLCaseLabel>(rewriteChild(node->expression));
    copyStatement(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitStatementList(GLSLStatementList* node)
{
    auto copy = std::make_unique<GLSLStatementList>();
    copy->statements = rewriteList(node->statements);
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitFunctionCall(GLSLFunctionCall* node)
{
    std::unique_ptr<GLSLFunctionCall> copy;
    if (node->name)
    {
        // The name is cloned twice: as the expression's token and as the name.
        copy = std::make_unique<GLSLFunctionCall>(*node->name);
    }
    else
    {
        copy = std::make_unique<GLSLFunctionCall>(rewriteChild(node->constructorType));
        copy->token = cloneOf(node->token);
    }
    copy->object = rewriteChild(node->object);
    copy->arguments = rewriteList(node->arguments);
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitExpressionList(GLSLExpressionList* node)
{
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLExpressionList>(tokenOrStandIn(node->token, standIn));
    copy->expressions = rewriteList(node->expressions);
    copyExpression(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitConditionalExpression(GLSLConditionalExpression* node)
{
    auto falseExpression = rewriteChild(node->falseExpression);
    auto trueExpression = rewriteChild(node->trueExpression);
    auto condition = rewriteChild(node->condition);
    auto copy = std::make_unique<GLSLConditionalExpression>(std::move(condition), std::move(trueExpression),
                                                            std::move(falseExpression));
    copyCommon(*copy, *node);
    copy->token = cloneOf(node->token);
    result = std::move(copy);
}

void Rewriter::visitAssignmentExpression(GLSLAssignmentExpression* node)
{
    auto value = rewriteChild(node->value);
    auto target = rewriteChild(node->target);
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLAssignmentExpression>(tokenOrStandIn(node->token, standIn), std::move(target),
                                                           std::move(value));
    copyExpression(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitBinaryExpression(GLSLBinaryExpression* node)
{
    auto right = rewriteChild(node->right);
    auto left = rewriteChild(node->left);
    const Token standIn(node->symbol, 0, 0);
    auto copy =
        std::make_unique<GLSLBinaryExpression>(tokenOrStandIn(node->token, standIn), std::move(left), std::move(right));
    copyExpression(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitUnaryExpression(GLSLUnaryExpression* node)
{
    auto operand = rewriteChild(node->operand);
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLUnaryExpression>(tokenOrStandIn(node->token, standIn), std::move(operand));
    copyExpression(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitPostfixExpression(GLSLPostfixExpression* node)
{
    auto index = rewriteChild(node->index);
    auto operand = rewriteChild(node->operand);
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLPostfixExpression>(tokenOrStandIn(node->token, standIn), std::move(operand),
                                                        node->field.get(), std::move(index));
    copyExpression(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    auto inner = rewriteChild(node->expression);
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLPrimaryExpression>(tokenOrStandIn(node->token, standIn), std::move(inner));
    copyExpression(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitStructSpecifier(GLSLStructSpecifier* node)
{
    auto members = rewriteChild(node->members);
    auto qualifier = rewriteChild(node->qualifier);
    auto arraySize = rewriteChild(node->arraySize);
    auto precision = rewriteChild(node->precision);
    const Token keywordStandIn(node->symbol, 0, 0);
    const StringGenericToken nameStandIn(glsl::terminal::Identifier, std::string());
    auto copy = std::make_unique<GLSLStructSpecifier>(tokenOrStandIn(node->name, keywordStandIn),
                                                      tokenOrStandIn(node->structName, nameStandIn), std::move(members),
                                                      node->baseName.get());
    if (!node->name)
        copy->name.reset();
    if (!node->structName)
        copy->structName.reset();
    copy->qualifier = std::move(qualifier);
    copy->precision = std::move(precision);
    copy->isArray = arraySize != nullptr;
    copy->arraySize = std::move(arraySize);
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitTypeSpecifier(GLSLTypeSpecifier* node)
{
    auto arraySize = rewriteChild(node->arraySize);
    auto precision = rewriteChild(node->precision);
    auto qualifier = rewriteChild(node->qualifier);
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLTypeSpecifier>(tokenOrStandIn(node->name, standIn), std::move(precision),
                                                    node->isArray, std::move(arraySize));
    if (!node->name)
        copy->name.reset();
    copy->qualifier = std::move(qualifier);
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitTypeQualifier(GLSLTypeQualifier* node)
{
    auto interpolation = rewriteChild(node->interpolation);
    auto storage = rewriteChild(node->storage);
    auto layout = rewriteChild(node->layout);
    auto copy = std::make_unique<GLSLTypeQualifier>(std::move(storage), std::move(interpolation), std::move(layout),
                                                    node->invariant);
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitStorageQualifier(GLSLStorageQualifier* node)
{
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLStorageQualifier>(tokenOrStandIn(node->token, standIn), node->centroid);
    copyQualifier(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitPrecisionQualifier(GLSLPrecisionQualifier* node)
{
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLPrecisionQualifier>(tokenOrStandIn(node->token, standIn));
    copyQualifier(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitParameterQualifier(GLSLParameterQualifier* node)
{
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLParameterQualifier>(tokenOrStandIn(node->token, standIn));
    copyQualifier(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitLayoutQualifier(GLSLLayoutQualifier* node)
{
    // The constructor makes the new "layout" token and a first entry, which
    // the copied list replaces.
    const StringGenericToken standIn(glsl::terminal::Identifier, std::string());
    auto copy = std::make_unique<GLSLLayoutQualifier>(tokenOrStandIn(node->firstIdentifier, standIn));
    if (!node->firstIdentifier)
        copy->firstIdentifier.reset();
    copy->entries.clear();
    for (const auto& entry : node->entries)
        copy->entries.push_back({cloneOf(entry.identifier), cloneOf(entry.value)});
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitInterpolationQualifier(GLSLInterpolationQualifier* node)
{
    const Token standIn(node->symbol, 0, 0);
    auto copy = std::make_unique<GLSLInterpolationQualifier>(tokenOrStandIn(node->token, standIn));
    copyQualifier(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitFunctionPrototype(GLSLFunctionPrototype* node)
{
    auto returnType = rewriteChild(node->returnType);
    auto parameters = rewriteList(node->parameters);
    const StringGenericToken standIn(node->symbol, std::string());
    auto copy = std::make_unique<GLSLFunctionPrototype>(tokenOrStandIn(node->name, standIn), std::move(returnType));
    if (!node->name)
        copy->name.reset();
    copy->parameters = std::move(parameters);
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitParameter(GLSLParameter* node)
{
    auto variable = rewriteChild(node->variable);
    auto qualifier = rewriteChild(node->qualifier);
    auto type = rewriteChild(node->type);
    auto copy =
        std::make_unique<GLSLParameter>(std::move(type), std::move(qualifier), node->isConst, std::move(variable));
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitVariable(GLSLVariable* node)
{
    auto initializer = rewriteChild(node->initializer);
    auto arraySize = rewriteChild(node->arraySize);
    const StringGenericToken standIn(node->symbol, std::string());
    auto copy = std::make_unique<GLSLVariable>(tokenOrStandIn(node->name, standIn), node->isArray, std::move(arraySize),
                                               std::move(initializer), node->tag.get());
    if (!node->name)
        copy->name.reset();
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitCondition(GLSLCondition* node)
{
    auto type = rewriteChild(node->type);
    auto expression = rewriteChild(node->expression);
    std::unique_ptr<GLSLCondition> copy;
    if (node->name)
    {
        copy = std::make_unique<GLSLCondition>(std::move(expression), std::move(type), *node->name);
    }
    else
    {
        copy = std::make_unique<GLSLCondition>(std::move(expression));
        copy->type = std::move(type);
    }
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitFunctionDeclaration(GLSLFunctionDeclaration* node)
{
    auto copy = std::make_unique<GLSLFunctionDeclaration>(rewriteChild(node->prototype));
    copyDeclaration(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitFieldDeclaration(GLSLFieldDeclaration* node)
{
    auto members = rewriteChild(node->members);
    auto qualifier = rewriteChild(node->qualifier);
    auto instance = rewriteChild(node->instance);
    const StringGenericToken standIn(node->symbol, std::string());
    auto copy = std::make_unique<GLSLFieldDeclaration>(std::move(qualifier), tokenOrStandIn(node->blockName, standIn),
                                                       std::move(members));
    if (!node->blockName)
        copy->blockName.reset();
    copy->instance = std::move(instance);
    copyDeclaration(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitStructDeclarationList(GLSLStructDeclarationList* node)
{
    auto copy = std::make_unique<GLSLStructDeclarationList>(nullptr);
    copy->declarations = rewriteList(node->declarations);
    copyDeclaration(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitDeclarationList(GLSLDeclarationList* node)
{
    auto type = rewriteChild(node->type);
    auto variables = rewriteList(node->variables);
    auto copy = std::make_unique<GLSLDeclarationList>(std::move(type), std::move(variables));
    copyDeclaration(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitFunctionDefinition(GLSLFunctionDefinition* node)
{
    auto body = rewriteChild(node->body);
    auto prototype = rewriteChild(node->prototype);
    auto copy = std::make_unique<GLSLFunctionDefinition>(std::move(prototype), std::move(body));
    copyCommon(*copy, *node);
    result = std::move(copy);
}

void Rewriter::visitTranslation(GLSLTranslation* node)
{
    auto copy = std::make_unique<GLSLTranslation>();
    copy->declarations = rewriteList(node->declarations);
    copyCommon(*copy, *node);
    result = std::move(copy);
}

} // namespace kglsl
