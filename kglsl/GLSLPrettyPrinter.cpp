#include <kglsl/GLSLPrettyPrinter.h>

#include <kglsl/TerminalsMap.h>

#include <sstream>

namespace kglsl
{

namespace
{

constexpr const char* kIndentation = "  ";

template <class T, class Write>
void visitSeparated(const std::vector<std::unique_ptr<T>>& list, DefaultVisitor& visitor, Write writeSeparator)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (i > 0)
            writeSeparator();
        visitor.visitChild(list[i]);
    }
}

const std::string* textOf(const Token* token)
{
    const auto* text = dynamic_cast<const TextToken*>(token);
    return text ? &text->value : nullptr;
}

bool isAnonymous(const GLSLDeclarationList& list)
{
    if (list.variables.size() != 1 || !list.variables.front())
        return false;
    const std::string* name = textOf(list.variables.front()->name.get());
    return name && *name == "anonym";
}

// How tightly an expression binds, loosest first, as the grammar nests them:
// an operand printed bare inside a parent that binds tighter would read back
// as a different tree ("(a + b) * c" as "a + b * c").
enum Binding : int
{
    Comma = 1,
    Assignment,
    Conditional,
    LogicalOr,
    LogicalXor,
    LogicalAnd,
    InclusiveOr,
    ExclusiveOr,
    BitwiseAnd,
    Equality,
    Relational,
    Shift,
    Additive,
    Multiplicative,
    Unary,
    Postfix
};

int bindingOfOperator(int32_t id)
{
    namespace t = glsl::terminal;
    switch (id)
    {
        case t::OrOp: return LogicalOr;
        case t::XorOp: return LogicalXor;
        case t::AndOp: return LogicalAnd;
        case t::VerticalBar: return InclusiveOr;
        case t::Caret: return ExclusiveOr;
        case t::Ampersand: return BitwiseAnd;
        case t::EqOp:
        case t::NeOp: return Equality;
        case t::LeftAngle:
        case t::RightAngle:
        case t::LeOp:
        case t::GeOp: return Relational;
        case t::LeftOp:
        case t::RightOp: return Shift;
        case t::Plus:
        case t::Dash: return Additive;
        default: return Multiplicative; // *, / and %
    }
}

int bindingOf(const GLSLExpression& expression)
{
    if (dynamic_cast<const GLSLExpressionList*>(&expression))
        return Comma;
    if (dynamic_cast<const GLSLAssignmentExpression*>(&expression))
        return Assignment;
    if (dynamic_cast<const GLSLConditionalExpression*>(&expression))
        return Conditional;
    if (const auto* binary = dynamic_cast<const GLSLBinaryExpression*>(&expression))
        return bindingOfOperator(binary->token ? binary->token->id : binary->symbol);
    if (dynamic_cast<const GLSLUnaryExpression*>(&expression))
        return Unary;
    if (const auto* primary = dynamic_cast<const GLSLPrimaryExpression*>(&expression))
    {
        // A literal made with its sign ("-1.0") reads like a negation.
        const std::string* text = primary->expression ? nullptr : textOf(primary->token.get());
        if (text && !text->empty() && (text->front() == '-' || text->front() == '+'))
            return Unary;
    }
    return Postfix;
}

bool needsParentheses(const GLSLExpression* operand, int required)
{
    return operand && bindingOf(*operand) < required;
}

} // namespace

// --- Writing ------------------------------------------------------------------

void PrettyPrinterVisitor::write(const std::string& text, int64_t extraLevels)
{
    if (!lineStarted)
    {
        for (int64_t i = 0; i < level + extraLevels; ++i)
            stream << kIndentation;
        lineStarted = true;
    }
    stream << text;
}

void PrettyPrinterVisitor::writeToken(const Token* token)
{
    if (const std::string* text = textOf(token))
        write(*text);
    else if (token)
        write(glslTerminals().getTerminalName(token->id));
    else
        write("");
}

void PrettyPrinterVisitor::lineBreak()
{
    stream << "\n";
    stream.flush();
    lineStarted = false;
}

void PrettyPrinterVisitor::visitIndented(GLSLStatement* statement)
{
    if (!statement)
        return;
    if (dynamic_cast<GLSLCompoundStatement*>(statement))
    {
        statement->accept(*this);
        return;
    }
    ++level;
    statement->accept(*this);
    --level;
}

void GLSLPrettyPrinterVisitor::visitOperands(const std::vector<std::unique_ptr<GLSLExpression>>& operands)
{
    for (size_t i = 0; i < operands.size(); ++i)
    {
        if (i > 0)
            write(", ");
        visitOperand(operands[i].get(), Assignment);
    }
}

void GLSLPrettyPrinterVisitor::visitOperand(GLSLExpression* operand, int required)
{
    if (!needsParentheses(operand, required))
    {
        visitChild(operand);
        return;
    }
    write("(");
    visitChild(operand);
    write(")");
}

// --- Statements ---------------------------------------------------------------

void GLSLPrettyPrinterVisitor::visitCompoundStatement(GLSLCompoundStatement* node)
{
    write("{");
    lineBreak();
    ++level;
    visitChild(node->statements);
    --level;
    write("}");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitRawCodeStatement(GLSLRawCodeStatement* node)
{
    write(node->code);
}

void GLSLPrettyPrinterVisitor::visitWhileStatement(GLSLWhileStatement* node)
{
    write("while (");
    visitChild(node->condition);
    write(")");
    lineBreak();
    visitIndented(node->body.get());
}

void GLSLPrettyPrinterVisitor::visitSwitchStatement(GLSLSwitchStatement* node)
{
    write("switch (");
    visitChild(node->expression);
    write(")");
    lineBreak();
    write("{");
    lineBreak();
    ++level;
    visitChild(node->body);
    --level;
    write("}");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitSelectionStatement(GLSLSelectionStatement* node)
{
    write("if (");
    visitChild(node->condition);
    write(")");
    lineBreak();
    visitIndented(node->thenStatement.get());
    if (node->elseStatement)
    {
        write("else");
        lineBreak();
        visitIndented(node->elseStatement.get());
    }
}

void GLSLPrettyPrinterVisitor::visitJumpStatement(GLSLJumpStatement* node)
{
    write(glslTerminals().getTerminalName(node->symbol));
    if (node->expression)
    {
        write(" ");
        visitChild(node->expression);
    }
    write(";");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitForStatement(GLSLForStatement* node)
{
    write("for (");
    visitChild(node->init); // ends its own line with ";"
    visitChild(node->condition);
    write("; ");
    visitChild(node->step);
    write(")");
    lineBreak();
    visitIndented(node->body.get());
}

void GLSLPrettyPrinterVisitor::visitExpressionStatement(GLSLExpressionStatement* node)
{
    visitChild(node->expression);
    write(";");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitDoWhileStatement(GLSLDoWhileStatement* node)
{
    write("do");
    lineBreak();
    visitIndented(node->body.get());
    lineBreak();
    write("while (");
    visitChild(node->condition);
    write(");");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitDeclarationStatement(GLSLDeclarationStatement* node)
{
    visitChild(node->declaration);
}

void GLSLPrettyPrinterVisitor::visitCaseLabel(GLSLCaseLabel* node)
{
    if (node->symbol == glsl::terminal::Case)
    {
        write("case ");
        visitChild(node->expression);
    }
    else
    {
        write("default");
    }
    write(": ");
}

// --- Expressions --------------------------------------------------------------

void GLSLPrettyPrinterVisitor::visitFunctionCall(GLSLFunctionCall* node)
{
    if (node->object)
    {
        visitOperand(node->object.get(), Postfix);
        write(".");
    }
    if (node->token)
    {
        writeToken(node->token.get());
    }
    else if (node->constructorType)
    {
        writeToken(node->constructorType->name.get());
        if (node->constructorType->isArray)
        {
            write("[");
            visitOperand(node->constructorType->arraySize.get(), Conditional);
            write("]");
        }
    }
    write("(");
    visitOperands(node->arguments);
    write(")");
}

void GLSLPrettyPrinterVisitor::visitExpressionList(GLSLExpressionList* node)
{
    visitOperands(node->expressions);
}

void GLSLPrettyPrinterVisitor::visitConditionalExpression(GLSLConditionalExpression* node)
{
    visitOperand(node->condition.get(), LogicalOr);
    write(" ? ");
    visitChild(node->trueExpression);
    write(" : ");
    visitOperand(node->falseExpression.get(), Assignment);
}

void GLSLPrettyPrinterVisitor::visitAssignmentExpression(GLSLAssignmentExpression* node)
{
    visitOperand(node->target.get(), Unary);
    write(" ");
    writeToken(node->token.get());
    write(" ");
    visitOperand(node->value.get(), Assignment);
}

void GLSLPrettyPrinterVisitor::visitBinaryExpression(GLSLBinaryExpression* node)
{
    // Every binary operator groups from the left: a right operand of the same
    // binding keeps its parentheses, which also keeps a - (b - c) and
    // a * (b * c) as written (floating-point sums and products do not
    // regroup exactly).
    const int binding = bindingOf(*node);
    visitOperand(node->left.get(), binding);
    write(" ");
    writeToken(node->token.get());
    write(" ");
    visitOperand(node->right.get(), binding + 1);
}

void GLSLPrettyPrinterVisitor::visitUnaryExpression(GLSLUnaryExpression* node)
{
    writeToken(node->token.get());
    if (!node->operand)
        return;
    // Written without a blank, "- -x" and "+ +x" would read back as the
    // decrement and increment operators.
    std::ostringstream operand;
    GLSLPrettyPrinterVisitor operandPrinter(operand);
    operandPrinter.level = level;
    operandPrinter.lineStarted = true;
    operandPrinter.visitOperand(node->operand.get(), Unary);
    const std::string text = operand.str();
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        write(" ");
    write(text);
}

void GLSLPrettyPrinterVisitor::visitPostfixExpression(GLSLPostfixExpression* node)
{
    visitOperand(node->operand.get(), Postfix);
    writeToken(node->token.get());
    if (node->field)
        writeToken(node->field.get());
    if (node->index)
    {
        visitChild(node->index);
        write("]");
    }
}

void GLSLPrettyPrinterVisitor::visitPrimaryExpression(GLSLPrimaryExpression* node)
{
    if (!node->expression)
    {
        writeToken(node->token.get());
        return;
    }
    write("(");
    visitChild(node->expression);
    write(")");
}

// --- Types and qualifiers -------------------------------------------------------

void GLSLPrettyPrinterVisitor::visitStructSpecifier(GLSLStructSpecifier* node)
{
    write("struct ");
    writeToken(node->structName.get());
    if (node->baseName)
    {
        write(" : ");
        writeToken(node->baseName.get());
    }
    lineBreak();
    write("{");
    lineBreak();
    ++level;
    visitChild(node->members);
    --level;
    write("}");
}

void GLSLPrettyPrinterVisitor::visitTypeSpecifier(GLSLTypeSpecifier* node)
{
    // A precision qualifier makes a precision statement only in a declaration
    // that declares nothing ("precision highp float;"); on the type of a
    // variable, parameter or function it is a qualifier that follows the
    // storage qualifiers ("uniform highp float x").
    const bool precisionStatement = inPrecisionStatement;
    inPrecisionStatement = false; // not for the type specifiers inside this one
    if (node->precision && precisionStatement)
    {
        write("precision ");
        visitChild(node->precision);
        write(" ");
    }
    if (node->qualifier)
    {
        visitChild(node->qualifier);
        write(" ");
    }
    if (node->precision && !precisionStatement)
    {
        visitChild(node->precision);
        write(" ");
    }
    writeToken(node->name.get());
    if (node->isArray)
    {
        write("[");
        visitOperand(node->arraySize.get(), Conditional);
        write("]");
    }
}

void GLSLPrettyPrinterVisitor::visitTypeQualifier(GLSLTypeQualifier* node)
{
    bool first = true;
    auto part = [&](GLSLNode* qualifier) {
        if (!qualifier)
            return;
        if (!first)
            write(" ");
        first = false;
        visitChild(qualifier);
    };
    part(node->interpolation.get());
    part(node->layout.get());
    part(node->storage.get());
}

void GLSLPrettyPrinterVisitor::visitStorageQualifier(GLSLStorageQualifier* node)
{
    writeToken(node->token.get());
}

void GLSLPrettyPrinterVisitor::visitPrecisionQualifier(GLSLPrecisionQualifier* node)
{
    writeToken(node->token.get());
}

void GLSLPrettyPrinterVisitor::visitParameterQualifier(GLSLParameterQualifier* node)
{
    writeToken(node->token.get());
}

void GLSLPrettyPrinterVisitor::visitLayoutQualifier(GLSLLayoutQualifier* node)
{
    write("layout (");
    for (size_t i = 0; i < node->entries.size(); ++i)
    {
        const auto& entry = node->entries[i];
        if (i > 0)
            write(", ");
        if (const std::string* text = textOf(entry.identifier.get()))
            write(*text);
        else if (entry.identifier)
            write(glslTerminals().getTerminalName(entry.identifier->id));
        if (entry.value)
        {
            write(" = ");
            write(entry.value->value);
        }
    }
    write(")");
}

void GLSLPrettyPrinterVisitor::visitInterpolationQualifier(GLSLInterpolationQualifier* node)
{
    writeToken(node->token.get());
}

// --- Functions, parameters, variables -------------------------------------------

void GLSLPrettyPrinterVisitor::visitFunctionPrototype(GLSLFunctionPrototype* node)
{
    visitChild(node->returnType);
    write(" ");
    if (node->name)
        writeToken(node->name.get());
    write("(");
    visitSeparated(node->parameters, *this, [this] { write(", "); });
    write(")");
}

void GLSLPrettyPrinterVisitor::visitParameter(GLSLParameter* node)
{
    if (node->isConst)
        write("const ");
    if (node->qualifier)
    {
        visitChild(node->qualifier);
        write(" ");
    }
    visitChild(node->type);
    write(" ");
    visitChild(node->variable);
}

void GLSLPrettyPrinterVisitor::visitVariable(GLSLVariable* node)
{
    if (node->name)
        writeToken(node->name.get());
    if (node->isArray)
    {
        write("[");
        visitOperand(node->arraySize.get(), Conditional);
        write("]");
    }
    if (node->initializer)
    {
        write(" = ");
        visitOperand(node->initializer.get(), Assignment);
    }
}

void GLSLPrettyPrinterVisitor::visitCondition(GLSLCondition* node)
{
    if (node->type)
    {
        visitChild(node->type);
        write(" ");
    }
    if (node->name)
    {
        write(" ");
        writeToken(node->name.get());
        write(" = ");
        visitOperand(node->expression.get(), Assignment);
        return;
    }
    visitChild(node->expression);
}

// --- Declarations ---------------------------------------------------------------

void GLSLPrettyPrinterVisitor::visitFunctionDeclaration(GLSLFunctionDeclaration* node)
{
    visitChild(node->prototype);
    write(";");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitFieldDeclaration(GLSLFieldDeclaration* node)
{
    if (node->qualifier)
    {
        visitChild(node->qualifier);
        write(" ");
    }
    writeToken(node->blockName.get());
    lineBreak();
    write("{");
    lineBreak();
    ++level;
    visitChild(node->members);
    --level;
    write("};");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitStructDeclarationList(GLSLStructDeclarationList* node)
{
    visitEach(node->declarations);
}

void GLSLPrettyPrinterVisitor::visitDeclarationList(GLSLDeclarationList* node)
{
    const bool declaresNothing = isAnonymous(*node);
    inPrecisionStatement = declaresNothing;
    visitChild(node->type);
    inPrecisionStatement = false;
    if (declaresNothing)
    {
        write(";");
        lineBreak();
        return;
    }
    write(" ");
    visitSeparated(node->variables, *this, [this] { write(", "); });
    write(";");
    lineBreak();
}

void GLSLPrettyPrinterVisitor::visitFunctionDefinition(GLSLFunctionDefinition* node)
{
    visitChild(node->prototype);
    // A member function declared without body is written as it was declared,
    // so that the text reads back as the same declaration.
    if (!node->body)
    {
        write(";");
        lineBreak();
        return;
    }
    lineBreak();
    visitChild(node->body);
    lineBreak();
}

// --- The prototype printer --------------------------------------------------------

void FunctionPrototypePrettyPrinterVisitor::visitFunctionPrototype(GLSLFunctionPrototype* node)
{
    if (withReturnType)
    {
        visitChild(node->returnType);
        write(" ");
    }
    if (node->name)
        writeToken(node->name.get());
    write("(");
    visitSeparated(node->parameters, *this, [this] { write(", "); });
    write(")");
}

void FunctionPrototypePrettyPrinterVisitor::visitVariable(GLSLVariable* node)
{
    if (!node->isArray)
        return;
    write("[");
    visitOperand(node->arraySize.get(), Conditional);
    write("]");
}

// --- Entry points -----------------------------------------------------------------

void printGlsl(GLSLNode* node, std::ostream& stream)
{
    if (!node)
        return;
    GLSLPrettyPrinterVisitor printer(stream);
    node->accept(printer);
}

std::string printPrototype(GLSLNode* node, bool withReturnType)
{
    std::ostringstream text;
    if (node)
    {
        FunctionPrototypePrettyPrinterVisitor printer(text, withReturnType);
        node->accept(printer);
    }
    return text.str();
}

} // namespace kglsl
