// The dialect parser's tree builder: one rule per production, run after every
// reduction. Operand nodes come off the node stack rightmost first; a rule
// whose operands or tokens are not what the grammar leaves there builds
// nothing, so the rules above it fail in turn and the parse ends without a
// tree.
#include <kglsl/GLSLParser.h>

#include <kglsl/GLSLNodes.h>
#include <kglsl/GLSLParserTables.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace kglsl
{

namespace
{

namespace P = glsl::production;
namespace t = glsl::terminal;

// The id of the type token of a declaration that names no type.
constexpr int32_t kNoType = 0;

// The name given to declarations without declarator and to structs without name.
StringGenericToken anonymName()
{
    return StringGenericToken(t::Identifier, "anonym");
}

std::unique_ptr<GLSLVariable> anonymVariable()
{
    return std::make_unique<GLSLVariable>(anonymName());
}

// The entries come last body symbol first; these read them by body position.
class Body
{
public:
    explicit Body(const ParserSymbolList& popped) : popped(popped) {}

    const Token* token(size_t position) const
    {
        const auto& entry = popped[popped.size() - 1 - position];
        return entry ? entry->token.get() : nullptr;
    }
    const StringGenericToken* name(size_t position) const
    {
        return dynamic_cast<const StringGenericToken*>(token(position));
    }
    const ConstantToken* value(size_t position) const { return dynamic_cast<const ConstantToken*>(token(position)); }
    const AnnotationToken* annotation(size_t position) const
    {
        return dynamic_cast<const AnnotationToken*>(token(position));
    }

private:
    const ParserSymbolList& popped;
};

// The productions whose one nonterminal child's node stands for the
// left-hand side as it is; their terminals leave no trace.
constexpr auto passThrough = [] {
    std::array<bool, GLSLParserTables::productionCount> table{};
    for (int32_t production : {P::Start,
                               P::Program,
                               P::ExternalFunctionDefinition,
                               P::ExternalDeclaration,
                               P::ExternalEnhancedDeclaration,
                               P::StatementCompound,
                               P::StatementSimple,
                               P::SimpleDeclarationStatement,
                               P::SimpleExpressionStatement,
                               P::SimpleSelectionStatement,
                               P::SimpleSwitchStatement,
                               P::SimpleCaseLabel,
                               P::SimpleIterationStatement,
                               P::SimpleJumpStatement,
                               P::StatementNoNewScopeCompound,
                               P::StatementNoNewScopeSimple,
                               P::ForInitExpression,
                               P::ForInitDeclaration,
                               P::PostfixPrimary,
                               P::PostfixCall,
                               P::IntegerExpression,
                               P::CallGeneric,
                               P::CallGenericVoid,
                               P::CallGenericNoArguments,
                               P::CallGenericWithArguments,
                               P::UnaryPostfix,
                               P::MultiplicativeUnary,
                               P::AdditiveMultiplicative,
                               P::ShiftAdditive,
                               P::RelationalShift,
                               P::EqualityRelational,
                               P::AndEquality,
                               P::ExclusiveOrAnd,
                               P::InclusiveOrExclusiveOr,
                               P::LogicalAndInclusiveOr,
                               P::LogicalXorLogicalAnd,
                               P::LogicalOrLogicalXor,
                               P::ConditionalLogicalOr,
                               P::AssignmentConditional,
                               P::ExpressionAssignment,
                               P::ConstantExpression,
                               P::DeclarationList,
                               P::ParameterPlain,
                               P::ParameterTypeSpecifier,
                               P::InitDeclaratorsSingle,
                               P::FullySpecifiedPlain,
                               P::LayoutQualifier,
                               P::TypeSpecifierPlain,
                               P::TypeNoPrecisionPlain,
                               P::TypeStruct,
                               P::Initializer})
        table[static_cast<size_t>(production)] = true;
    return table;
}();

bool isPassThrough(int32_t productionId)
{
    return productionId >= 0 && productionId < GLSLParserTables::productionCount
           && passThrough[static_cast<size_t>(productionId)];
}

void reportMissingOperand(const char* productions)
{
    std::printf("GLSLParser::expandParseTree(): error in case %s!\n", productions);
    std::fflush(stdout);
}

} // namespace

void GLSLParser::syncHeights()
{
    // Nodes pushed or popped around the builder (the driver at acceptance, a
    // caller of pushNode) count as leaves on top of the stack.
    nodeHeights.resize(nodeCount(), 1);
}

template <class T>
std::unique_ptr<T> GLSLParser::take()
{
    syncHeights();
    if (nodeCount() == 0)
        return nullptr;
    const int32_t height = nodeHeights.back();
    nodeHeights.pop_back();
    std::unique_ptr<T> node = popNode<T>();
    if (node)
        taken.push_back({node.get(), height});
    return node;
}

void GLSLParser::give(std::unique_ptr<ParseTreeNode> node)
{
    if (!node)
        return;
    syncHeights();
    // A node completed by this reduction keeps its own height unless an
    // operand hung below it is taller.
    int32_t own = 0, operands = 0;
    for (const Taken& operand : taken)
    {
        if (operand.node == node.get())
            own = operand.height;
        else
            operands = std::max(operands, operand.height);
    }
    const int32_t height = std::max(own, operands + 1);
    if (height > maxTreeDepth && !tooDeep)
    {
        tooDeep = true;
        logStream() << "Error: the code is nested more than " << maxTreeDepth << " levels deep; parsing stops here.\n";
    }
    nodeHeights.push_back(height);
    pushNode(std::move(node));
}

void GLSLParser::expandParseTree(int32_t productionId, const ParserSymbolList& popped)
{
    if (isPassThrough(productionId) || productionId < 0 || productionId >= GLSLParserTables::productionCount)
        return;
    if (static_cast<int32_t>(popped.size()) != GLSLParserTables::bodyLength(productionId))
        return;
    taken.clear();
    build(productionId, popped);
    taken.clear();
}

void GLSLParser::build(int32_t p, const ParserSymbolList& popped)
{
    const Body body(popped);

    switch (p)
    {
        // ---- Translation unit and functions ---------------------------------
        case P::TranslationUnitFirst: {
            auto declaration = take<GLSLExternalDeclaration>();
            if (declaration)
                give(std::make_unique<GLSLTranslation>(std::move(declaration)));
            return;
        }
        case P::TranslationUnitNext: {
            auto declaration = take<GLSLExternalDeclaration>();
            auto unit = take<GLSLTranslation>();
            if (!declaration || !unit)
                return;
            unit->declarations.push_back(std::move(declaration));
            give(std::move(unit));
            return;
        }
        case P::FunctionDefinition: {
            auto functionBody = take<GLSLCompoundStatement>();
            auto prototype = take<GLSLFunctionPrototype>();
            if (!functionBody || !prototype)
                return reportMissingOperand("7");
            give(std::make_unique<GLSLFunctionDefinition>(std::move(prototype), std::move(functionBody)));
            return;
        }

        // ---- Statements -----------------------------------------------------
        case P::CompoundStatementEmpty:
        case P::CompoundStatementNoNewScopeEmpty:
            give(std::make_unique<GLSLCompoundStatement>(nullptr, p == P::CompoundStatementEmpty));
            return;
        case P::CompoundStatementWithList:
        case P::CompoundStatementNoNewScopeWithList: {
            auto statements = take<GLSLStatementList>();
            if (!statements)
                return reportMissingOperand("18, 24");
            give(std::make_unique<GLSLCompoundStatement>(std::move(statements), p == P::CompoundStatementWithList));
            return;
        }
        case P::DeclarationStatementPlain:
        case P::DeclarationStatementEnhanced: {
            auto declaration = take<GLSLDeclaration>();
            if (!declaration)
                return reportMissingOperand("19, 20");
            give(std::make_unique<GLSLDeclarationStatement>(std::move(declaration)));
            return;
        }
        case P::StatementListFirst: {
            auto statement = take<GLSLStatement>();
            if (!statement)
                return reportMissingOperand("25");
            give(std::make_unique<GLSLStatementList>(std::move(statement)));
            return;
        }
        case P::StatementListNext: {
            auto statement = take<GLSLStatement>();
            auto list = take<GLSLStatementList>();
            if (!statement || !list)
                return;
            list->statements.push_back(std::move(statement));
            give(std::move(list));
            return;
        }
        case P::ExpressionStatementEmpty: give(std::make_unique<GLSLExpressionStatement>(nullptr)); return;
        case P::ExpressionStatementWithExpression: {
            auto expression = take<GLSLExpression>();
            if (!expression)
                return reportMissingOperand("28");
            give(std::make_unique<GLSLExpressionStatement>(std::move(expression)));
            return;
        }
        case P::SelectionIf: {
            auto thenStatement = take<GLSLStatement>();
            auto condition = take<GLSLExpression>();
            if (thenStatement && condition)
                give(std::make_unique<GLSLSelectionStatement>(std::move(condition), std::move(thenStatement)));
            return;
        }
        case P::SelectionIfElse: {
            auto elseStatement = take<GLSLStatement>();
            auto thenStatement = take<GLSLStatement>();
            auto condition = take<GLSLExpression>();
            if (elseStatement && thenStatement && condition)
                give(std::make_unique<GLSLSelectionStatement>(std::move(condition), std::move(thenStatement),
                                                              std::move(elseStatement)));
            return;
        }
        case P::ConditionExpression: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLCondition>(std::move(expression)));
            return;
        }
        case P::ConditionDeclaration: {
            auto initializer = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            if (initializer && type && name)
                give(std::make_unique<GLSLCondition>(std::move(initializer), std::move(type), *name));
            return;
        }
        case P::SwitchWithStatements: {
            auto statements = take<GLSLStatementList>();
            auto expression = take<GLSLExpression>();
            if (statements && expression)
                give(std::make_unique<GLSLSwitchStatement>(std::move(expression), std::move(statements)));
            return;
        }
        case P::SwitchEmpty: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLSwitchStatement>(std::move(expression), nullptr));
            return;
        }
        case P::CaseLabelCase: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLCaseLabel>(std::move(expression)));
            return;
        }
        case P::CaseLabelDefault: give(std::make_unique<GLSLCaseLabel>(nullptr)); return;
        case P::IterationWhile: {
            auto loopBody = take<GLSLStatement>();
            auto condition = take<GLSLCondition>();
            if (loopBody && condition)
                give(std::make_unique<GLSLWhileStatement>(std::move(condition), std::move(loopBody)));
            return;
        }
        case P::IterationDoWhile: {
            auto condition = take<GLSLExpression>();
            auto loopBody = take<GLSLStatement>();
            if (condition && loopBody)
                give(std::make_unique<GLSLDoWhileStatement>(std::move(loopBody), std::move(condition)));
            return;
        }
        case P::IterationFor: {
            auto loopBody = take<GLSLStatement>();
            auto loop = take<GLSLForStatement>();
            auto init = take<GLSLSimpleStatement>();
            if (!loopBody || !loop || !init)
                return;
            loop->init = std::move(init);
            loop->body = std::move(loopBody);
            give(std::move(loop));
            return;
        }
        case P::ForRestEmpty: give(std::make_unique<GLSLForStatement>(nullptr, nullptr)); return;
        case P::ForRestCondition: {
            auto condition = take<GLSLCondition>();
            if (condition)
                give(std::make_unique<GLSLForStatement>(std::move(condition), nullptr));
            return;
        }
        case P::ForRestStep: {
            auto step = take<GLSLExpression>();
            if (step)
                give(std::make_unique<GLSLForStatement>(nullptr, std::move(step)));
            return;
        }
        case P::ForRestConditionStep: {
            auto step = take<GLSLExpression>();
            auto condition = take<GLSLCondition>();
            if (step && condition)
                give(std::make_unique<GLSLForStatement>(std::move(condition), std::move(step)));
            return;
        }
        case P::JumpContinue:
        case P::JumpBreak:
        case P::JumpReturn:
        case P::JumpDiscard:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLJumpStatement>(*keyword));
            return;
        case P::JumpReturnValue: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLJumpStatement>(std::move(expression)));
            return;
        }

        // ---- Expressions ----------------------------------------------------
        case P::PrimaryIdentifier:
        case P::PrimaryIntConstant:
        case P::PrimaryUintConstant:
        case P::PrimaryFloatConstant:
        case P::PrimaryFalse:
        case P::PrimaryTrue:
            if (const Token* token = body.token(0))
                give(std::make_unique<GLSLPrimaryExpression>(*token));
            return;
        case P::PrimaryParenthesized: {
            auto inner = take<GLSLExpression>();
            if (inner)
                give(std::make_unique<GLSLPrimaryExpression>(Token(t::LeftParen, 0, 0), std::move(inner)));
            return;
        }
        case P::PostfixIndex: {
            auto index = take<GLSLExpression>();
            auto operand = take<GLSLExpression>();
            if (index && operand)
                give(std::make_unique<GLSLPostfixExpression>(Token(t::LeftBracket, 0, 0), std::move(operand), nullptr,
                                                             std::move(index)));
            return;
        }
        case P::PostfixField: {
            auto operand = take<GLSLExpression>();
            const auto* field = body.name(2);
            if (operand && field)
                give(std::make_unique<GLSLPostfixExpression>(Token(t::Dot, 0, 0), std::move(operand), field));
            return;
        }
        case P::PostfixIncrement:
        case P::PostfixDecrement: {
            auto operand = take<GLSLExpression>();
            const Token* op = body.token(1);
            if (operand && op)
                give(std::make_unique<GLSLPostfixExpression>(*op, std::move(operand)));
            return;
        }
        case P::CallMethod: {
            auto call = take<GLSLFunctionCall>();
            auto object = take<GLSLExpression>();
            if (!call || !object)
                return;
            call->object = std::move(object);
            give(std::move(call));
            return;
        }
        case P::CallArgumentsFirst:
        case P::CallArgumentsNext: {
            auto argument = take<GLSLExpression>();
            auto call = take<GLSLFunctionCall>();
            if (!argument || !call)
                return;
            call->arguments.push_back(std::move(argument));
            give(std::move(call));
            return;
        }
        case P::CallHeaderConstructor: {
            auto type = take<GLSLTypeSpecifier>();
            if (type)
                give(std::make_unique<GLSLFunctionCall>(std::move(type)));
            return;
        }
        case P::CallHeaderFunction:
        case P::CallHeaderField:
            if (const auto* name = body.name(0))
                give(std::make_unique<GLSLFunctionCall>(*name));
            return;
        case P::UnaryIncrement:
        case P::UnaryDecrement:
        case P::UnaryPlus:
        case P::UnaryMinus:
        case P::UnaryNot:
        case P::UnaryComplement: {
            auto operand = take<GLSLExpression>();
            const Token* op = body.token(0);
            if (operand && op)
                give(std::make_unique<GLSLUnaryExpression>(*op, std::move(operand)));
            return;
        }
        case P::Multiply:
        case P::Divide:
        case P::Modulo:
        case P::Add:
        case P::Subtract:
        case P::ShiftLeft:
        case P::ShiftRight:
        case P::Less:
        case P::Greater:
        case P::LessEqual:
        case P::GreaterEqual:
        case P::Equal:
        case P::NotEqual:
        case P::BitwiseAnd:
        case P::BitwiseExclusiveOr:
        case P::BitwiseInclusiveOr:
        case P::LogicalAnd:
        case P::LogicalXor:
        case P::LogicalOr: {
            auto right = take<GLSLExpression>();
            auto left = take<GLSLExpression>();
            const Token* op = body.token(1);
            if (right && left && op)
                give(std::make_unique<GLSLBinaryExpression>(*op, std::move(left), std::move(right)));
            return;
        }
        case P::Conditional: {
            auto falseExpression = take<GLSLExpression>();
            auto trueExpression = take<GLSLExpression>();
            auto condition = take<GLSLExpression>();
            if (falseExpression && trueExpression && condition)
                give(std::make_unique<GLSLConditionalExpression>(std::move(condition), std::move(trueExpression),
                                                                 std::move(falseExpression)));
            return;
        }
        case P::Assign:
        case P::MultiplyAssign:
        case P::DivideAssign:
        case P::ModuloAssign:
        case P::AddAssign:
        case P::SubtractAssign:
        case P::ShiftLeftAssign:
        case P::ShiftRightAssign:
        case P::BitwiseAndAssign:
        case P::BitwiseExclusiveOrAssign:
        case P::BitwiseInclusiveOrAssign: {
            auto value = take<GLSLExpression>();
            auto target = take<GLSLExpression>();
            const Token* op = body.token(1);
            if (value && target && op)
                give(std::make_unique<GLSLAssignmentExpression>(*op, std::move(target), std::move(value)));
            return;
        }
        case P::ExpressionComma: {
            auto right = take<GLSLExpression>();
            auto left = take<GLSLExpression>();
            if (!right || !left)
                return;
            // A comma expression of n operands is one flat list.
            if (auto* list = dynamic_cast<GLSLExpressionList*>(left.get()))
            {
                list->expressions.push_back(std::move(right));
                give(std::move(left));
                return;
            }
            give(std::make_unique<GLSLExpressionList>(Token(t::Comma, 0, 0), std::move(left), std::move(right)));
            return;
        }

        // ---- Declarations ---------------------------------------------------
        case P::EnhancedLeading:
        case P::EnhancedTrailing:
        case P::EnhancedBoth: {
            auto declaration = take<GLSLDeclaration>();
            const AnnotationToken* leading = p == P::EnhancedTrailing ? nullptr : body.annotation(0);
            const AnnotationToken* trailing =
                p == P::EnhancedLeading ? nullptr : body.annotation(p == P::EnhancedTrailing ? 1 : 2);
            if (!declaration || (p != P::EnhancedTrailing && !leading) || (p != P::EnhancedLeading && !trailing))
                return;
            if (leading)
                declaration->setLeadingAnnotation(*leading);
            if (trailing)
                declaration->setTrailingAnnotation(*trailing);
            give(std::move(declaration));
            return;
        }
        case P::DeclarationPrototype: {
            auto prototype = take<GLSLFunctionPrototype>();
            if (prototype)
                give(std::make_unique<GLSLFunctionDeclaration>(std::move(prototype)));
            return;
        }
        case P::DeclarationPrecision: {
            auto type = take<GLSLTypeSpecifier>();
            auto precision = take<GLSLPrecisionQualifier>();
            if (!type || !precision)
                return;
            type->precision = std::move(precision);
            give(std::make_unique<GLSLDeclarationList>(std::move(type), anonymVariable()));
            return;
        }
        case P::DeclarationBlock:
        case P::DeclarationBlockInstance:
        case P::DeclarationBlockInstanceArray:
        case P::DeclarationBlockInstanceSizedArray: {
            std::unique_ptr<GLSLExpression> size;
            if (p == P::DeclarationBlockInstanceSizedArray)
                size = take<GLSLExpression>();
            auto members = take<GLSLStructDeclarationList>();
            auto qualifier = take<GLSLTypeQualifier>();
            const auto* blockName = body.name(1);
            const auto* instanceName = p == P::DeclarationBlock ? nullptr : body.name(5);
            if ((p == P::DeclarationBlockInstanceSizedArray && !size) || !members || !qualifier || !blockName
                || (p != P::DeclarationBlock && !instanceName))
                return;
            auto block = std::make_unique<GLSLFieldDeclaration>(std::move(qualifier), *blockName, std::move(members));
            if (instanceName)
                block->instance =
                    std::make_unique<GLSLVariable>(*instanceName, p != P::DeclarationBlockInstance, std::move(size));
            give(std::move(block));
            return;
        }
        case P::DeclarationQualifierOnly: {
            auto qualifier = take<GLSLTypeQualifier>();
            if (!qualifier)
                return;
            auto type = std::make_unique<GLSLTypeSpecifier>(Token(kNoType, 0, 0));
            type->qualifier = std::move(qualifier);
            give(std::make_unique<GLSLDeclarationList>(std::move(type), anonymVariable()));
            return;
        }
        case P::InitDeclaratorsNext:
        case P::InitDeclaratorsNextArray:
        case P::InitDeclaratorsNextSizedArray:
        case P::InitDeclaratorsNextArrayInitialized:
        case P::InitDeclaratorsNextSizedArrayInitialized:
        case P::InitDeclaratorsNextInitialized: {
            std::unique_ptr<GLSLExpression> initializer, size;
            if (p == P::InitDeclaratorsNextArrayInitialized || p == P::InitDeclaratorsNextSizedArrayInitialized
                || p == P::InitDeclaratorsNextInitialized)
                initializer = take<GLSLExpression>();
            if (p == P::InitDeclaratorsNextSizedArray || p == P::InitDeclaratorsNextSizedArrayInitialized)
                size = take<GLSLExpression>();
            auto list = take<GLSLDeclarationList>();
            const auto* name = body.name(2);
            const bool missing =
                ((p == P::InitDeclaratorsNextArrayInitialized || p == P::InitDeclaratorsNextSizedArrayInitialized
                  || p == P::InitDeclaratorsNextInitialized)
                 && !initializer)
                || ((p == P::InitDeclaratorsNextSizedArray || p == P::InitDeclaratorsNextSizedArrayInitialized)
                    && !size);
            if (missing || !list || !name)
                return;
            list->variables.push_back(std::make_unique<GLSLVariable>(
                *name, p != P::InitDeclaratorsNext && p != P::InitDeclaratorsNextInitialized, std::move(size),
                std::move(initializer)));
            give(std::move(list));
            return;
        }
        case P::SingleTypeOnly: {
            auto type = take<GLSLTypeSpecifier>();
            if (type)
                give(std::make_unique<GLSLDeclarationList>(std::move(type), anonymVariable()));
            return;
        }
        case P::SingleDeclarator:
        case P::SingleArray:
        case P::SingleSizedArray:
        case P::SingleArrayInitialized:
        case P::SingleSizedArrayInitialized:
        case P::SingleInitialized: {
            std::unique_ptr<GLSLExpression> initializer, size;
            if (p == P::SingleArrayInitialized || p == P::SingleSizedArrayInitialized || p == P::SingleInitialized)
                initializer = take<GLSLExpression>();
            if (p == P::SingleSizedArray || p == P::SingleSizedArrayInitialized)
                size = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            const bool missing =
                ((p == P::SingleArrayInitialized || p == P::SingleSizedArrayInitialized || p == P::SingleInitialized)
                 && !initializer)
                || ((p == P::SingleSizedArray || p == P::SingleSizedArrayInitialized) && !size);
            if (missing || !type || !name)
                return;
            auto variable = std::make_unique<GLSLVariable>(*name, p != P::SingleDeclarator && p != P::SingleInitialized,
                                                           std::move(size), std::move(initializer));
            give(std::make_unique<GLSLDeclarationList>(std::move(type), std::move(variable)));
            return;
        }

        // ---- Function headers and parameters --------------------------------
        case P::PrototypeNoParameters:
        case P::PrototypeWithParameters: {
            auto prototype = take<GLSLFunctionPrototype>();
            give(std::move(prototype));
            return;
        }
        case P::HeaderParametersFirst:
        case P::HeaderParametersNext:
        case P::MemberFunctionParametersFirst:
        case P::MemberFunctionParametersNext: {
            auto parameter = take<GLSLParameter>();
            auto prototype = take<GLSLFunctionPrototype>();
            if (!parameter || !prototype)
                return;
            prototype->parameters.push_back(std::move(parameter));
            give(std::move(prototype));
            return;
        }
        case P::FunctionHeader:
        case P::MemberFunctionHeader: {
            auto returnType = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            if (returnType && name)
                give(std::make_unique<GLSLFunctionPrototype>(*name, std::move(returnType)));
            return;
        }
        case P::ParameterDeclarator:
        case P::ParameterDeclaratorSizedArray:
        case P::ParameterDeclaratorArray: {
            std::unique_ptr<GLSLExpression> size;
            if (p == P::ParameterDeclaratorSizedArray)
                size = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            if ((p == P::ParameterDeclaratorSizedArray && !size) || !type || !name)
                return;
            auto variable = std::make_unique<GLSLVariable>(*name, p != P::ParameterDeclarator, std::move(size));
            give(std::make_unique<GLSLParameter>(std::move(type), nullptr, false, std::move(variable)));
            return;
        }
        case P::ParameterConst: {
            auto parameter = take<GLSLParameter>();
            if (!parameter)
                return;
            parameter->isConst = true;
            give(std::move(parameter));
            return;
        }
        case P::ParameterConstQualified:
        case P::ParameterQualified: {
            auto parameter = take<GLSLParameter>();
            auto qualifier = take<GLSLParameterQualifier>();
            if (!parameter || !qualifier)
                return;
            parameter->qualifier = std::move(qualifier);
            if (p == P::ParameterConstQualified)
                parameter->isConst = true;
            give(std::move(parameter));
            return;
        }
        case P::ParameterTypeConst:
        case P::ParameterTypeConstQualified:
        case P::ParameterType:
        case P::ParameterTypeQualified: {
            auto type = take<GLSLTypeSpecifier>();
            std::unique_ptr<GLSLParameterQualifier> qualifier;
            if (p == P::ParameterTypeConstQualified || p == P::ParameterTypeQualified)
                qualifier = take<GLSLParameterQualifier>();
            if (!type || ((p == P::ParameterTypeConstQualified || p == P::ParameterTypeQualified) && !qualifier))
                return;
            give(std::make_unique<GLSLParameter>(std::move(type), std::move(qualifier),
                                                 p == P::ParameterTypeConst || p == P::ParameterTypeConstQualified,
                                                 nullptr));
            return;
        }
        case P::ParameterQualifierIn:
        case P::ParameterQualifierOut:
        case P::ParameterQualifierInout:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLParameterQualifier>(*keyword));
            return;

        // ---- Types and qualifiers -------------------------------------------
        case P::FullySpecifiedQualified: {
            auto type = take<GLSLTypeSpecifier>();
            auto qualifier = take<GLSLTypeQualifier>();
            if (!type || !qualifier)
                return;
            type->qualifier = std::move(qualifier);
            give(std::move(type));
            return;
        }
        case P::InterpolationSmooth:
        case P::InterpolationFlat:
        case P::InterpolationNoperspective:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLInterpolationQualifier>(*keyword));
            return;
        case P::LayoutIdFirst:
            if (const auto* name = body.name(0))
                give(std::make_unique<GLSLLayoutQualifier>(*name));
            return;
        case P::LayoutIdFirstValue: {
            const auto* name = body.name(0);
            const auto* value = body.value(2);
            if (name && value)
                give(std::make_unique<GLSLLayoutQualifier>(*name, *value));
            return;
        }
        case P::LayoutIdNext:
        case P::LayoutIdNextValue: {
            auto layout = take<GLSLLayoutQualifier>();
            const auto* name = body.name(2);
            const auto* value = p == P::LayoutIdNextValue ? body.value(4) : nullptr;
            if (!layout || !name || (p == P::LayoutIdNextValue && !value))
                return;
            layout->addIdWithValue(*name, value);
            give(std::move(layout));
            return;
        }
        case P::TypeQualifierStorage:
        case P::TypeQualifierLayout:
        case P::TypeQualifierLayoutStorage:
        case P::TypeQualifierInterpolationStorage:
        case P::TypeQualifierInterpolation:
        case P::TypeQualifierInvariantStorage:
        case P::TypeQualifierInvariantInterpolationStorage:
        case P::TypeQualifierInvariant: {
            const bool hasStorage = p == P::TypeQualifierStorage || p == P::TypeQualifierLayoutStorage
                                    || p == P::TypeQualifierInterpolationStorage
                                    || p == P::TypeQualifierInvariantStorage
                                    || p == P::TypeQualifierInvariantInterpolationStorage;
            const bool hasLayout = p == P::TypeQualifierLayout || p == P::TypeQualifierLayoutStorage;
            const bool hasInterpolation = p == P::TypeQualifierInterpolationStorage
                                          || p == P::TypeQualifierInterpolation
                                          || p == P::TypeQualifierInvariantInterpolationStorage;
            std::unique_ptr<GLSLStorageQualifier> storage;
            std::unique_ptr<GLSLLayoutQualifier> layout;
            std::unique_ptr<GLSLInterpolationQualifier> interpolation;
            if (hasStorage)
                storage = take<GLSLStorageQualifier>();
            if (hasLayout)
                layout = take<GLSLLayoutQualifier>();
            if (hasInterpolation)
                interpolation = take<GLSLInterpolationQualifier>();
            if ((hasStorage && !storage) || (hasLayout && !layout) || (hasInterpolation && !interpolation))
                return;
            give(std::make_unique<GLSLTypeQualifier>(std::move(storage), std::move(interpolation), std::move(layout),
                                                     p == P::TypeQualifierInvariantStorage
                                                         || p == P::TypeQualifierInvariantInterpolationStorage
                                                         || p == P::TypeQualifierInvariant));
            return;
        }
        case P::StorageConst:
        case P::StorageAttribute:
        case P::StorageVarying:
        case P::StorageCentroidVarying:
        case P::StorageIn:
        case P::StorageOut:
        case P::StorageCentroidIn:
        case P::StorageCentroidOut:
        case P::StorageUniform: {
            const size_t length = popped.size();
            const Token* keyword = body.token(length - 1);
            const Token* first = body.token(0);
            if (keyword && first)
                give(std::make_unique<GLSLStorageQualifier>(*keyword, length == 2 && first->id == t::Centroid));
            return;
        }
        case P::TypeSpecifierPrecision: {
            auto type = take<GLSLTypeSpecifier>();
            auto precision = take<GLSLPrecisionQualifier>();
            if (!type || !precision)
                return;
            type->precision = std::move(precision);
            give(std::move(type));
            return;
        }
        case P::PrecisionHigh:
        case P::PrecisionMedium:
        case P::PrecisionLow:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLPrecisionQualifier>(*keyword));
            return;
        case P::TypeNoPrecisionArray: {
            auto type = take<GLSLTypeSpecifier>();
            if (!type)
                return;
            type->isArray = true;
            give(std::move(type));
            return;
        }
        case P::TypeNoPrecisionSizedArray: {
            auto size = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            if (!size || !type)
                return;
            type->isArray = true;
            type->arraySize = std::move(size);
            give(std::move(type));
            return;
        }
        case P::TypeVoid:
        case P::TypeNative:
        case P::TypeName:
            if (const Token* token = body.token(0))
                give(std::make_unique<GLSLTypeSpecifier>(*token));
            return;

        // ---- Structs, interfaces and members --------------------------------
        case P::StructNamed:
        case P::StructAnonymous:
        case P::StructWithBase:
        case P::InterfaceWithBase:
        case P::Interface: {
            auto members = take<GLSLStructDeclarationList>();
            const Token* keyword = body.token(0);
            const auto* structName = p == P::StructAnonymous ? nullptr : body.name(1);
            const auto* baseName = (p == P::StructWithBase || p == P::InterfaceWithBase) ? body.name(3) : nullptr;
            if (!members || !keyword || (p != P::StructAnonymous && !structName)
                || ((p == P::StructWithBase || p == P::InterfaceWithBase) && !baseName))
                return;
            give(std::make_unique<GLSLStructSpecifier>(*keyword, structName ? *structName : anonymName(),
                                                       std::move(members), baseName));
            return;
        }
        case P::StructMembersFirst: {
            auto member = take<GLSLExternalDeclaration>();
            if (member)
                give(std::make_unique<GLSLStructDeclarationList>(std::move(member)));
            return;
        }
        case P::StructMembersNext: {
            auto member = take<GLSLExternalDeclaration>();
            auto list = take<GLSLStructDeclarationList>();
            if (!member || !list)
                return;
            list->declarations.push_back(std::move(member));
            give(std::move(list));
            return;
        }
        case P::MemberDeclaration:
        case P::MemberDeclarationQualified: {
            auto declarators = take<GLSLDeclarationList>();
            auto type = take<GLSLTypeSpecifier>();
            std::unique_ptr<GLSLTypeQualifier> qualifier;
            if (p == P::MemberDeclarationQualified)
                qualifier = take<GLSLTypeQualifier>();
            if (!declarators || !type || (p == P::MemberDeclarationQualified && !qualifier))
                return;
            if (qualifier)
                type->qualifier = std::move(qualifier);
            declarators->type = std::move(type);
            give(std::move(declarators));
            return;
        }
        case P::MemberDeclaratorsFirst: {
            auto variable = take<GLSLVariable>();
            if (variable)
                give(std::make_unique<GLSLDeclarationList>(nullptr, std::move(variable)));
            return;
        }
        case P::MemberDeclaratorsNext: {
            auto variable = take<GLSLVariable>();
            auto list = take<GLSLDeclarationList>();
            if (!variable || !list)
                return;
            list->variables.push_back(std::move(variable));
            give(std::move(list));
            return;
        }
        case P::MemberDeclarator:
        case P::MemberDeclaratorArray:
        case P::MemberDeclaratorSizedArray: {
            std::unique_ptr<GLSLExpression> size;
            if (p == P::MemberDeclaratorSizedArray)
                size = take<GLSLExpression>();
            const auto* name = body.name(0);
            if ((p == P::MemberDeclaratorSizedArray && !size) || !name)
                return;
            give(std::make_unique<GLSLVariable>(*name, p != P::MemberDeclarator, std::move(size)));
            return;
        }
        case P::MemberDeclaratorTagged:
            // The second name is the member's tag; a tag that is no name token is left out.
            if (const auto* name = body.name(0))
                give(std::make_unique<GLSLVariable>(*name, false, nullptr, nullptr, body.name(2)));
            return;
        case P::MemberFunctionDefinition:
        case P::MemberFunctionDefinitionWithParameters: {
            auto functionBody = take<GLSLCompoundStatement>();
            auto prototype = take<GLSLFunctionPrototype>();
            if (functionBody && prototype)
                give(std::make_unique<GLSLFunctionDefinition>(std::move(prototype), std::move(functionBody)));
            return;
        }
        case P::MemberFunctionDeclaration:
        case P::MemberFunctionDeclarationWithParameters: {
            auto prototype = take<GLSLFunctionPrototype>();
            if (prototype)
                give(std::make_unique<GLSLFunctionDefinition>(std::move(prototype), nullptr));
            return;
        }
        default: return;
    }
}

} // namespace kglsl
