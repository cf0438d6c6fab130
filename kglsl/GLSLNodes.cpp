#include <kglsl/GLSLNodes.h>

#include <kglsl/GLSLNodeVisitor.h>
#include <kglsl/TerminalsMap.h>

namespace kglsl
{

namespace t = glsl::terminal;

// --- accept: one visitor operation per concrete class -----------------------

#define KGLSL_DEFINE_ACCEPT(Name)                                                                                      \
    void GLSL##Name::accept(GLSLNodeVisitor& v)                                                                        \
    {                                                                                                                  \
        v.visit##Name(this);                                                                                           \
    }
KGLSL_FOR_EACH_NODE_KIND(KGLSL_DEFINE_ACCEPT)
#undef KGLSL_DEFINE_ACCEPT

// --- Expressions --------------------------------------------------------------

GLSLExpression::GLSLExpression(const Token& token) : GLSLNode(token.id), token(token.clone())
{
}

GLSLAssignmentExpression::GLSLAssignmentExpression(const Token& op, std::unique_ptr<GLSLExpression> target,
                                                   std::unique_ptr<GLSLExpression> value)
    : GLSLExpression(op), target(std::move(target)), value(std::move(value))
{
}

GLSLBinaryExpression::GLSLBinaryExpression(const Token& op, std::unique_ptr<GLSLExpression> left,
                                           std::unique_ptr<GLSLExpression> right)
    : GLSLExpression(op), left(std::move(left)), right(std::move(right))
{
}

GLSLConditionalExpression::GLSLConditionalExpression(std::unique_ptr<GLSLExpression> condition,
                                                     std::unique_ptr<GLSLExpression> trueExpression,
                                                     std::unique_ptr<GLSLExpression> falseExpression)
    : GLSLExpression(NoTokenSymbol),
      condition(std::move(condition)),
      trueExpression(std::move(trueExpression)),
      falseExpression(std::move(falseExpression))
{
}

GLSLExpressionList::GLSLExpressionList(const Token& comma) : GLSLExpression(comma)
{
}

GLSLExpressionList::GLSLExpressionList(const Token& comma, std::unique_ptr<GLSLExpression> left,
                                       std::unique_ptr<GLSLExpression> right)
    : GLSLExpression(comma)
{
    expressions.push_back(std::move(left));
    expressions.push_back(std::move(right));
}

GLSLFunctionCall::GLSLFunctionCall(const StringGenericToken& name) : GLSLExpression(name), name(cloneToken(name))
{
}

GLSLFunctionCall::GLSLFunctionCall(std::unique_ptr<GLSLTypeSpecifier> constructorType)
    : GLSLExpression(NoTokenSymbol), constructorType(std::move(constructorType))
{
}

GLSLFunctionCall::~GLSLFunctionCall() = default;

GLSLPostfixExpression::GLSLPostfixExpression(const Token& token, std::unique_ptr<GLSLExpression> operand,
                                             const StringGenericToken* field, std::unique_ptr<GLSLExpression> index)
    : GLSLExpression(token), operand(std::move(operand)), field(cloneToken(field)), index(std::move(index))
{
}

GLSLPrimaryExpression::GLSLPrimaryExpression(const Token& token) : GLSLExpression(token)
{
}

GLSLPrimaryExpression::GLSLPrimaryExpression(const Token& token, std::unique_ptr<GLSLExpression> inner)
    : GLSLExpression(token), expression(std::move(inner))
{
}

GLSLUnaryExpression::GLSLUnaryExpression(const Token& op, std::unique_ptr<GLSLExpression> operand)
    : GLSLExpression(op), operand(std::move(operand))
{
}

// --- Qualifiers ---------------------------------------------------------------

GLSLQualifier::GLSLQualifier(const Token& token) : GLSLNode(token.id), token(token.clone())
{
}

GLSLStorageQualifier::GLSLStorageQualifier(const Token& keyword, bool centroid)
    : GLSLQualifier(keyword), centroid(centroid)
{
}

GLSLLayoutQualifier::GLSLLayoutQualifier(const StringGenericToken& identifier)
    : GLSLQualifier(Token(t::Layout, 0, 0)), firstIdentifier(cloneToken(identifier))
{
    addIdWithValue(identifier, nullptr);
}

GLSLLayoutQualifier::GLSLLayoutQualifier(const StringGenericToken& identifier, const ConstantToken& value)
    : GLSLQualifier(Token(t::Layout, 0, 0)), firstIdentifier(cloneToken(identifier))
{
    addIdWithValue(identifier, &value);
}

GLSLLayoutQualifier::~GLSLLayoutQualifier()
{
    // Both tokens of every entry in list order, then the first identifier; the
    // qualifier token goes with the base part.
    for (LayoutId& entry : entries)
    {
        entry.identifier.reset();
        entry.value.reset();
    }
    firstIdentifier.reset();
    entries.clear();
}

void GLSLLayoutQualifier::addIdWithValue(const StringGenericToken& identifier, const ConstantToken* value)
{
    entries.push_back(LayoutId{cloneToken(identifier), cloneToken(value)});
}

GLSLTypeQualifier::GLSLTypeQualifier(std::unique_ptr<GLSLStorageQualifier> storage,
                                     std::unique_ptr<GLSLInterpolationQualifier> interpolation,
                                     std::unique_ptr<GLSLLayoutQualifier> layout, bool invariant)
    : GLSLQualifier(Token(NoTokenSymbol, 0, 0)),
      interpolation(std::move(interpolation)),
      storage(std::move(storage)),
      layout(std::move(layout)),
      invariant(invariant)
{
}

// --- Types --------------------------------------------------------------------

GLSLTypeSpecifier::GLSLTypeSpecifier(const std::string& typeName)
    : GLSLNode(t::Identifier), name(std::make_unique<StringGenericToken>(t::Identifier, typeName))
{
}

GLSLTypeSpecifier::GLSLTypeSpecifier(const Token& typeToken, std::unique_ptr<GLSLPrecisionQualifier> precision,
                                     bool isArray, std::unique_ptr<GLSLExpression> arraySize)
    : GLSLNode(typeToken.id),
      name(typeToken.clone()),
      precision(std::move(precision)),
      isArray(isArray),
      arraySize(std::move(arraySize))
{
}

GLSLTypeSpecifier::~GLSLTypeSpecifier() = default;

GLSLStructSpecifier::GLSLStructSpecifier(const Token& keyword, const StringGenericToken& structName,
                                         std::unique_ptr<GLSLStructDeclarationList> members,
                                         const StringGenericToken* baseName)
    : GLSLTypeSpecifier(keyword),
      structName(cloneToken(structName)),
      members(std::move(members)),
      baseName(cloneToken(baseName))
{
}

GLSLStructSpecifier::~GLSLStructSpecifier() = default;

// --- Variables, parameters, prototypes, conditions ---------------------------

GLSLVariable::GLSLVariable(const StringGenericToken& name, bool isArray, std::unique_ptr<GLSLExpression> arraySize,
                           std::unique_ptr<GLSLExpression> initializer, const StringGenericToken* tag)
    : GLSLNode(name.id),
      name(cloneToken(name)),
      isArray(isArray),
      arraySize(std::move(arraySize)),
      initializer(std::move(initializer)),
      tag(cloneToken(tag))
{
}

GLSLVariable::GLSLVariable(const std::string& name, int32_t arrayLength)
    : GLSLNode(t::Identifier),
      name(std::make_unique<StringGenericToken>(t::Identifier, name)),
      isArray(arrayLength != 0)
{
    if (arrayLength != 0)
        arraySize = std::make_unique<GLSLPrimaryExpression>(
            ConstantToken(t::IntConstant, std::to_string(arrayLength), ConstantToken::Integer, ConstantToken::Decimal));
}

GLSLVariable::~GLSLVariable() = default;

GLSLParameter::GLSLParameter(std::unique_ptr<GLSLTypeSpecifier> type, std::unique_ptr<GLSLParameterQualifier> qualifier,
                             bool isConst, std::unique_ptr<GLSLVariable> variable)
    : GLSLNode(NoTokenSymbol),
      type(std::move(type)),
      qualifier(std::move(qualifier)),
      isConst(isConst),
      variable(std::move(variable))
{
}

GLSLParameter::~GLSLParameter()
{
    type.reset();
    qualifier.reset();
    variable.reset();
}

GLSLFunctionPrototype::GLSLFunctionPrototype(const StringGenericToken& name,
                                             std::unique_ptr<GLSLTypeSpecifier> returnType)
    : GLSLNode(name.id), name(cloneToken(name)), returnType(std::move(returnType))
{
}

GLSLFunctionPrototype::~GLSLFunctionPrototype() = default;

GLSLCondition::GLSLCondition(std::unique_ptr<GLSLExpression> expression)
    : GLSLNode(NoTokenSymbol), expression(std::move(expression))
{
}

GLSLCondition::GLSLCondition(std::unique_ptr<GLSLExpression> expression, std::unique_ptr<GLSLTypeSpecifier> type,
                             const StringGenericToken& name)
    : GLSLNode(name.id), expression(std::move(expression)), type(std::move(type)), name(cloneToken(name))
{
}

GLSLCondition::~GLSLCondition() = default;

// --- Statements ---------------------------------------------------------------

// The fixed symbol ids of these two nodes are those of the "," and "[" tokens,
// although neither node is built on such a token.
constexpr int32_t StatementListSymbol = t::Comma;
constexpr int32_t CompoundStatementSymbol = t::LeftBracket;

GLSLStatementList::GLSLStatementList() : GLSLNode(StatementListSymbol)
{
}

GLSLStatementList::GLSLStatementList(std::unique_ptr<GLSLStatement> first) : GLSLNode(StatementListSymbol)
{
    statements.push_back(std::move(first));
}

GLSLCompoundStatement::GLSLCompoundStatement(std::unique_ptr<GLSLStatementList> statements, bool newScope)
    : GLSLStatement(CompoundStatementSymbol, newScope), statements(std::move(statements))
{
}

GLSLRawCodeStatement::GLSLRawCodeStatement(std::string code) : GLSLSimpleStatement(NoTokenSymbol), code(std::move(code))
{
}

GLSLCaseLabel::GLSLCaseLabel(std::unique_ptr<GLSLExpression> expression)
    : GLSLSimpleStatement(expression ? t::Case : t::Default), expression(std::move(expression))
{
}

GLSLDeclarationStatement::GLSLDeclarationStatement(std::unique_ptr<GLSLDeclaration> declaration)
    : GLSLSimpleStatement(NoTokenSymbol), declaration(std::move(declaration))
{
}

GLSLDeclarationStatement::~GLSLDeclarationStatement() = default;

GLSLDoWhileStatement::GLSLDoWhileStatement(std::unique_ptr<GLSLStatement> body,
                                           std::unique_ptr<GLSLExpression> condition)
    : GLSLSimpleStatement(t::Do), body(std::move(body)), condition(std::move(condition))
{
}

GLSLExpressionStatement::GLSLExpressionStatement(std::unique_ptr<GLSLExpression> expression)
    : GLSLSimpleStatement(t::Semicolon), expression(std::move(expression))
{
}

GLSLForStatement::GLSLForStatement(std::unique_ptr<GLSLCondition> condition, std::unique_ptr<GLSLExpression> step)
    : GLSLSimpleStatement(t::For), condition(std::move(condition)), step(std::move(step))
{
}

GLSLForStatement::GLSLForStatement(std::unique_ptr<GLSLStatement> init, std::unique_ptr<GLSLCondition> condition,
                                   std::unique_ptr<GLSLExpression> step, std::unique_ptr<GLSLStatement> body)
    : GLSLSimpleStatement(t::For),
      init(std::move(init)),
      condition(std::move(condition)),
      step(std::move(step)),
      body(std::move(body))
{
}

GLSLForStatement::~GLSLForStatement()
{
    init.reset();
    condition.reset();
    step.reset();
    body.reset();
}

GLSLJumpStatement::GLSLJumpStatement(const Token& keyword) : GLSLSimpleStatement(keyword.id), keyword(keyword.clone())
{
}

GLSLJumpStatement::GLSLJumpStatement(std::unique_ptr<GLSLExpression> returnValue)
    : GLSLSimpleStatement(t::Return), expression(std::move(returnValue))
{
}

GLSLSelectionStatement::GLSLSelectionStatement(std::unique_ptr<GLSLExpression> condition,
                                               std::unique_ptr<GLSLStatement> thenStatement,
                                               std::unique_ptr<GLSLStatement> elseStatement)
    : GLSLSimpleStatement(t::If),
      condition(std::move(condition)),
      thenStatement(std::move(thenStatement)),
      elseStatement(std::move(elseStatement))
{
}

GLSLSwitchStatement::GLSLSwitchStatement(std::unique_ptr<GLSLExpression> expression,
                                         std::unique_ptr<GLSLStatementList> body)
    : GLSLSimpleStatement(t::Switch), expression(std::move(expression)), body(std::move(body))
{
}

GLSLWhileStatement::GLSLWhileStatement(std::unique_ptr<GLSLCondition> condition, std::unique_ptr<GLSLStatement> body)
    : GLSLSimpleStatement(t::While), condition(std::move(condition)), body(std::move(body))
{
}

// --- External declarations ---------------------------------------------------------

GLSLDeclaration::~GLSLDeclaration()
{
    leadingAnnotation.reset();
    trailingAnnotation.reset();
}

void GLSLDeclaration::setLeadingAnnotation(const AnnotationToken& annotation)
{
    leadingAnnotation = cloneToken(annotation);
}

void GLSLDeclaration::setTrailingAnnotation(const AnnotationToken& annotation)
{
    trailingAnnotation = cloneToken(annotation);
}

GLSLDeclarationList::GLSLDeclarationList(std::unique_ptr<GLSLTypeSpecifier> type, std::unique_ptr<GLSLVariable> first)
    : GLSLDeclaration(first ? first->symbol : NoTokenSymbol), type(std::move(type))
{
    variables.push_back(std::move(first));
}

GLSLDeclarationList::GLSLDeclarationList(std::unique_ptr<GLSLTypeSpecifier> type,
                                         std::vector<std::unique_ptr<GLSLVariable>> variables)
    : GLSLDeclaration(!variables.empty() && variables.front() ? variables.front()->symbol : NoTokenSymbol),
      type(std::move(type)),
      variables(std::move(variables))
{
}

GLSLDeclarationList::~GLSLDeclarationList() = default;

GLSLStructDeclarationList::GLSLStructDeclarationList(std::unique_ptr<GLSLExternalDeclaration> first)
    : GLSLDeclaration(first ? first->symbol : NoTokenSymbol)
{
    declarations.push_back(std::move(first));
}

GLSLStructDeclarationList::~GLSLStructDeclarationList()
{
    for (auto& declaration : declarations)
        declaration.reset();
    declarations.clear();
}

GLSLFieldDeclaration::GLSLFieldDeclaration(std::unique_ptr<GLSLTypeQualifier> qualifier,
                                           const StringGenericToken& blockName,
                                           std::unique_ptr<GLSLStructDeclarationList> members)
    : GLSLDeclaration(blockName.id),
      qualifier(std::move(qualifier)),
      blockName(cloneToken(blockName)),
      members(std::move(members))
{
}

GLSLFieldDeclaration::~GLSLFieldDeclaration()
{
    qualifier.reset();
    blockName.reset();
    members.reset();
    instance.reset();
}

GLSLFunctionDeclaration::GLSLFunctionDeclaration(std::unique_ptr<GLSLFunctionPrototype> prototype)
    : GLSLDeclaration(prototype && prototype->name ? prototype->name->id
                                                   : (prototype ? prototype->symbol : NoTokenSymbol)),
      prototype(std::move(prototype))
{
}

GLSLFunctionDeclaration::~GLSLFunctionDeclaration() = default;

GLSLFunctionDefinition::GLSLFunctionDefinition(std::unique_ptr<GLSLFunctionPrototype> prototype,
                                               std::unique_ptr<GLSLCompoundStatement> body)
    : GLSLExternalDeclaration(NoTokenSymbol), prototype(std::move(prototype)), body(std::move(body))
{
}

GLSLFunctionDefinition::~GLSLFunctionDefinition() = default;

GLSLTranslation::GLSLTranslation() : GLSLNode(NoTokenSymbol)
{
}

GLSLTranslation::GLSLTranslation(std::unique_ptr<GLSLExternalDeclaration> first) : GLSLNode(NoTokenSymbol)
{
    declarations.push_back(std::move(first));
}

GLSLTranslation::~GLSLTranslation() = default;

} // namespace kglsl
