// The dialect parser's tree builder: one rule per production, run after every
// reduction. Operand nodes come off the node stack rightmost first; a rule
// whose operands or tokens are not what the grammar leaves there builds
// nothing, so the rules above it fail in turn and the parse ends without a
// tree.
#include <kglsl/GLSLParser.h>

#include <kglsl/GLSLNodes.h>
#include <kglsl/GLSLParserTables.h>

#include <algorithm>
#include <cstdio>

namespace kglsl
{

namespace
{

// Terminal ids of the tokens the builder makes itself.
constexpr int32_t kLeftParen = 22;
constexpr int32_t kLeftBracket = 24;
constexpr int32_t kDot = 30;
constexpr int32_t kComma = 31;
constexpr int32_t kCentroid = 53;
constexpr int32_t kIdentifier = 142;
constexpr int32_t kNoType = 0;

// The name given to declarations without declarator and to structs without name.
StringGenericToken anonymName()
{
    return StringGenericToken(kIdentifier, "anonym");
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

bool isPassThrough(int32_t productionId)
{
    static constexpr int32_t passThrough[] = {0,   1,   4,   5,   6,   8,   9,   10,  11,  12,  13,  14,  15,
                                              16,  21,  22,  40,  41,  58,  60,  64,  65,  67,  68,  69,  75,
                                              82,  86,  89,  92,  97,  100, 102, 104, 106, 108, 110, 112, 114,
                                              126, 128, 133, 149, 158, 159, 173, 178, 200, 205, 210, 223};
    return std::binary_search(std::begin(passThrough), std::end(passThrough), productionId);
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
    nodeHeights.resize(nodes.size(), 1);
}

template <class T>
std::unique_ptr<T> GLSLParser::take()
{
    syncHeights();
    if (nodes.empty())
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
        log << "Error: the code is nested more than " << maxTreeDepth << " levels deep; parsing stops here.\n";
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
        case 2: {
            auto declaration = take<GLSLExternalDeclaration>();
            if (declaration)
                give(std::make_unique<GLSLTranslation>(std::move(declaration)));
            return;
        }
        case 3: {
            auto declaration = take<GLSLExternalDeclaration>();
            auto unit = take<GLSLTranslation>();
            if (!declaration || !unit)
                return;
            unit->declarations.push_back(std::move(declaration));
            give(std::move(unit));
            return;
        }
        case 7: {
            auto functionBody = take<GLSLCompoundStatement>();
            auto prototype = take<GLSLFunctionPrototype>();
            if (!functionBody || !prototype)
                return reportMissingOperand("7");
            give(std::make_unique<GLSLFunctionDefinition>(std::move(prototype), std::move(functionBody)));
            return;
        }

        // ---- Statements -----------------------------------------------------
        case 17:
        case 23: give(std::make_unique<GLSLCompoundStatement>(nullptr, p == 17)); return;
        case 18:
        case 24: {
            auto statements = take<GLSLStatementList>();
            if (!statements)
                return reportMissingOperand("18, 24");
            give(std::make_unique<GLSLCompoundStatement>(std::move(statements), p == 18));
            return;
        }
        case 19:
        case 20: {
            auto declaration = take<GLSLDeclaration>();
            if (!declaration)
                return reportMissingOperand("19, 20");
            give(std::make_unique<GLSLDeclarationStatement>(std::move(declaration)));
            return;
        }
        case 25: {
            auto statement = take<GLSLStatement>();
            if (!statement)
                return reportMissingOperand("25");
            give(std::make_unique<GLSLStatementList>(std::move(statement)));
            return;
        }
        case 26: {
            auto statement = take<GLSLStatement>();
            auto list = take<GLSLStatementList>();
            if (!statement || !list)
                return;
            list->statements.push_back(std::move(statement));
            give(std::move(list));
            return;
        }
        case 27: give(std::make_unique<GLSLExpressionStatement>(nullptr)); return;
        case 28: {
            auto expression = take<GLSLExpression>();
            if (!expression)
                return reportMissingOperand("28");
            give(std::make_unique<GLSLExpressionStatement>(std::move(expression)));
            return;
        }
        case 29: {
            auto thenStatement = take<GLSLStatement>();
            auto condition = take<GLSLExpression>();
            if (thenStatement && condition)
                give(std::make_unique<GLSLSelectionStatement>(std::move(condition), std::move(thenStatement)));
            return;
        }
        case 30: {
            auto elseStatement = take<GLSLStatement>();
            auto thenStatement = take<GLSLStatement>();
            auto condition = take<GLSLExpression>();
            if (elseStatement && thenStatement && condition)
                give(std::make_unique<GLSLSelectionStatement>(std::move(condition), std::move(thenStatement),
                                                              std::move(elseStatement)));
            return;
        }
        case 31: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLCondition>(std::move(expression)));
            return;
        }
        case 32: {
            auto initializer = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            if (initializer && type && name)
                give(std::make_unique<GLSLCondition>(std::move(initializer), std::move(type), *name));
            return;
        }
        case 33: {
            auto statements = take<GLSLStatementList>();
            auto expression = take<GLSLExpression>();
            if (statements && expression)
                give(std::make_unique<GLSLSwitchStatement>(std::move(expression), std::move(statements)));
            return;
        }
        case 34: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLSwitchStatement>(std::move(expression), nullptr));
            return;
        }
        case 35: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLCaseLabel>(std::move(expression)));
            return;
        }
        case 36: give(std::make_unique<GLSLCaseLabel>(nullptr)); return;
        case 37: {
            auto loopBody = take<GLSLStatement>();
            auto condition = take<GLSLCondition>();
            if (loopBody && condition)
                give(std::make_unique<GLSLWhileStatement>(std::move(condition), std::move(loopBody)));
            return;
        }
        case 38: {
            auto condition = take<GLSLExpression>();
            auto loopBody = take<GLSLStatement>();
            if (condition && loopBody)
                give(std::make_unique<GLSLDoWhileStatement>(std::move(loopBody), std::move(condition)));
            return;
        }
        case 39: {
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
        case 42: give(std::make_unique<GLSLForStatement>(nullptr, nullptr)); return;
        case 43: {
            auto condition = take<GLSLCondition>();
            if (condition)
                give(std::make_unique<GLSLForStatement>(std::move(condition), nullptr));
            return;
        }
        case 44: {
            auto step = take<GLSLExpression>();
            if (step)
                give(std::make_unique<GLSLForStatement>(nullptr, std::move(step)));
            return;
        }
        case 45: {
            auto step = take<GLSLExpression>();
            auto condition = take<GLSLCondition>();
            if (step && condition)
                give(std::make_unique<GLSLForStatement>(std::move(condition), std::move(step)));
            return;
        }
        case 46:
        case 47:
        case 48:
        case 50:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLJumpStatement>(*keyword));
            return;
        case 49: {
            auto expression = take<GLSLExpression>();
            if (expression)
                give(std::make_unique<GLSLJumpStatement>(std::move(expression)));
            return;
        }

        // ---- Expressions ----------------------------------------------------
        case 51:
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
            if (const Token* token = body.token(0))
                give(std::make_unique<GLSLPrimaryExpression>(*token));
            return;
        case 57: {
            auto inner = take<GLSLExpression>();
            if (inner)
                give(std::make_unique<GLSLPrimaryExpression>(Token(kLeftParen, 0, 0), std::move(inner)));
            return;
        }
        case 59: {
            auto index = take<GLSLExpression>();
            auto operand = take<GLSLExpression>();
            if (index && operand)
                give(std::make_unique<GLSLPostfixExpression>(Token(kLeftBracket, 0, 0), std::move(operand), nullptr,
                                                             std::move(index)));
            return;
        }
        case 61: {
            auto operand = take<GLSLExpression>();
            const auto* field = body.name(2);
            if (operand && field)
                give(std::make_unique<GLSLPostfixExpression>(Token(kDot, 0, 0), std::move(operand), field));
            return;
        }
        case 62:
        case 63: {
            auto operand = take<GLSLExpression>();
            const Token* op = body.token(1);
            if (operand && op)
                give(std::make_unique<GLSLPostfixExpression>(*op, std::move(operand)));
            return;
        }
        case 66: {
            auto call = take<GLSLFunctionCall>();
            auto object = take<GLSLExpression>();
            if (!call || !object)
                return;
            call->object = std::move(object);
            give(std::move(call));
            return;
        }
        case 70:
        case 71: {
            auto argument = take<GLSLExpression>();
            auto call = take<GLSLFunctionCall>();
            if (!argument || !call)
                return;
            call->arguments.push_back(std::move(argument));
            give(std::move(call));
            return;
        }
        case 72: {
            auto type = take<GLSLTypeSpecifier>();
            if (type)
                give(std::make_unique<GLSLFunctionCall>(std::move(type)));
            return;
        }
        case 73:
        case 74:
            if (const auto* name = body.name(0))
                give(std::make_unique<GLSLFunctionCall>(*name));
            return;
        case 76:
        case 77:
        case 78:
        case 79:
        case 80:
        case 81: {
            auto operand = take<GLSLExpression>();
            const Token* op = body.token(0);
            if (operand && op)
                give(std::make_unique<GLSLUnaryExpression>(*op, std::move(operand)));
            return;
        }
        case 83:
        case 84:
        case 85:
        case 87:
        case 88:
        case 90:
        case 91:
        case 93:
        case 94:
        case 95:
        case 96:
        case 98:
        case 99:
        case 101:
        case 103:
        case 105:
        case 107:
        case 109:
        case 111: {
            auto right = take<GLSLExpression>();
            auto left = take<GLSLExpression>();
            const Token* op = body.token(1);
            if (right && left && op)
                give(std::make_unique<GLSLBinaryExpression>(*op, std::move(left), std::move(right)));
            return;
        }
        case 113: {
            auto falseExpression = take<GLSLExpression>();
            auto trueExpression = take<GLSLExpression>();
            auto condition = take<GLSLExpression>();
            if (falseExpression && trueExpression && condition)
                give(std::make_unique<GLSLConditionalExpression>(std::move(condition), std::move(trueExpression),
                                                                 std::move(falseExpression)));
            return;
        }
        case 115:
        case 116:
        case 117:
        case 118:
        case 119:
        case 120:
        case 121:
        case 122:
        case 123:
        case 124:
        case 125: {
            auto value = take<GLSLExpression>();
            auto target = take<GLSLExpression>();
            const Token* op = body.token(1);
            if (value && target && op)
                give(std::make_unique<GLSLAssignmentExpression>(*op, std::move(target), std::move(value)));
            return;
        }
        case 127: {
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
            give(std::make_unique<GLSLExpressionList>(Token(kComma, 0, 0), std::move(left), std::move(right)));
            return;
        }

        // ---- Declarations ---------------------------------------------------
        case 129:
        case 130:
        case 131: {
            auto declaration = take<GLSLDeclaration>();
            const AnnotationToken* leading = p == 130 ? nullptr : body.annotation(0);
            const AnnotationToken* trailing = p == 129 ? nullptr : body.annotation(p == 130 ? 1 : 2);
            if (!declaration || (p != 130 && !leading) || (p != 129 && !trailing))
                return;
            if (leading)
                declaration->setLeadingAnnotation(*leading);
            if (trailing)
                declaration->setTrailingAnnotation(*trailing);
            give(std::move(declaration));
            return;
        }
        case 132: {
            auto prototype = take<GLSLFunctionPrototype>();
            if (prototype)
                give(std::make_unique<GLSLFunctionDeclaration>(std::move(prototype)));
            return;
        }
        case 134: {
            auto type = take<GLSLTypeSpecifier>();
            auto precision = take<GLSLPrecisionQualifier>();
            if (!type || !precision)
                return;
            type->precision = std::move(precision);
            give(std::make_unique<GLSLDeclarationList>(std::move(type), anonymVariable()));
            return;
        }
        case 135:
        case 136:
        case 137:
        case 138: {
            std::unique_ptr<GLSLExpression> size;
            if (p == 138)
                size = take<GLSLExpression>();
            auto members = take<GLSLStructDeclarationList>();
            auto qualifier = take<GLSLTypeQualifier>();
            const auto* blockName = body.name(1);
            const auto* instanceName = p == 135 ? nullptr : body.name(5);
            if ((p == 138 && !size) || !members || !qualifier || !blockName || (p != 135 && !instanceName))
                return;
            auto block = std::make_unique<GLSLFieldDeclaration>(std::move(qualifier), *blockName, std::move(members));
            if (instanceName)
                block->instance = std::make_unique<GLSLVariable>(*instanceName, p != 136, std::move(size));
            give(std::move(block));
            return;
        }
        case 139: {
            auto qualifier = take<GLSLTypeQualifier>();
            if (!qualifier)
                return;
            auto type = std::make_unique<GLSLTypeSpecifier>(Token(kNoType, 0, 0));
            type->qualifier = std::move(qualifier);
            give(std::make_unique<GLSLDeclarationList>(std::move(type), anonymVariable()));
            return;
        }
        case 160:
        case 161:
        case 162:
        case 163:
        case 164:
        case 165: {
            std::unique_ptr<GLSLExpression> initializer, size;
            if (p == 163 || p == 164 || p == 165)
                initializer = take<GLSLExpression>();
            if (p == 162 || p == 164)
                size = take<GLSLExpression>();
            auto list = take<GLSLDeclarationList>();
            const auto* name = body.name(2);
            const bool missing =
                ((p == 163 || p == 164 || p == 165) && !initializer) || ((p == 162 || p == 164) && !size);
            if (missing || !list || !name)
                return;
            list->variables.push_back(
                std::make_unique<GLSLVariable>(*name, p != 160 && p != 165, std::move(size), std::move(initializer)));
            give(std::move(list));
            return;
        }
        case 166: {
            auto type = take<GLSLTypeSpecifier>();
            if (type)
                give(std::make_unique<GLSLDeclarationList>(std::move(type), anonymVariable()));
            return;
        }
        case 167:
        case 168:
        case 169:
        case 170:
        case 171:
        case 172: {
            std::unique_ptr<GLSLExpression> initializer, size;
            if (p == 170 || p == 171 || p == 172)
                initializer = take<GLSLExpression>();
            if (p == 169 || p == 171)
                size = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            const bool missing =
                ((p == 170 || p == 171 || p == 172) && !initializer) || ((p == 169 || p == 171) && !size);
            if (missing || !type || !name)
                return;
            auto variable =
                std::make_unique<GLSLVariable>(*name, p != 167 && p != 172, std::move(size), std::move(initializer));
            give(std::make_unique<GLSLDeclarationList>(std::move(type), std::move(variable)));
            return;
        }

        // ---- Function headers and parameters --------------------------------
        case 140:
        case 141: {
            auto prototype = take<GLSLFunctionPrototype>();
            give(std::move(prototype));
            return;
        }
        case 142:
        case 143:
        case 226:
        case 227: {
            auto parameter = take<GLSLParameter>();
            auto prototype = take<GLSLFunctionPrototype>();
            if (!parameter || !prototype)
                return;
            prototype->parameters.push_back(std::move(parameter));
            give(std::move(prototype));
            return;
        }
        case 144:
        case 225: {
            auto returnType = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            if (returnType && name)
                give(std::make_unique<GLSLFunctionPrototype>(*name, std::move(returnType)));
            return;
        }
        case 145:
        case 146:
        case 232: {
            std::unique_ptr<GLSLExpression> size;
            if (p == 146)
                size = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            const auto* name = body.name(1);
            if ((p == 146 && !size) || !type || !name)
                return;
            auto variable = std::make_unique<GLSLVariable>(*name, p != 145, std::move(size));
            give(std::make_unique<GLSLParameter>(std::move(type), nullptr, false, std::move(variable)));
            return;
        }
        case 147: {
            auto parameter = take<GLSLParameter>();
            if (!parameter)
                return;
            parameter->isConst = true;
            give(std::move(parameter));
            return;
        }
        case 148:
        case 150: {
            auto parameter = take<GLSLParameter>();
            auto qualifier = take<GLSLParameterQualifier>();
            if (!parameter || !qualifier)
                return;
            parameter->qualifier = std::move(qualifier);
            if (p == 148)
                parameter->isConst = true;
            give(std::move(parameter));
            return;
        }
        case 151:
        case 152:
        case 153:
        case 154: {
            auto type = take<GLSLTypeSpecifier>();
            std::unique_ptr<GLSLParameterQualifier> qualifier;
            if (p == 152 || p == 154)
                qualifier = take<GLSLParameterQualifier>();
            if (!type || ((p == 152 || p == 154) && !qualifier))
                return;
            give(std::make_unique<GLSLParameter>(std::move(type), std::move(qualifier), p == 151 || p == 152, nullptr));
            return;
        }
        case 155:
        case 156:
        case 157:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLParameterQualifier>(*keyword));
            return;

        // ---- Types and qualifiers -------------------------------------------
        case 174: {
            auto type = take<GLSLTypeSpecifier>();
            auto qualifier = take<GLSLTypeQualifier>();
            if (!type || !qualifier)
                return;
            type->qualifier = std::move(qualifier);
            give(std::move(type));
            return;
        }
        case 175:
        case 176:
        case 177:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLInterpolationQualifier>(*keyword));
            return;
        case 179:
            if (const auto* name = body.name(0))
                give(std::make_unique<GLSLLayoutQualifier>(*name));
            return;
        case 180: {
            const auto* name = body.name(0);
            const auto* value = body.value(2);
            if (name && value)
                give(std::make_unique<GLSLLayoutQualifier>(*name, *value));
            return;
        }
        case 181:
        case 182: {
            auto layout = take<GLSLLayoutQualifier>();
            const auto* name = body.name(2);
            const auto* value = p == 182 ? body.value(4) : nullptr;
            if (!layout || !name || (p == 182 && !value))
                return;
            layout->addIdWithValue(*name, value);
            give(std::move(layout));
            return;
        }
        case 183:
        case 184:
        case 185:
        case 186:
        case 187:
        case 188:
        case 189:
        case 190: {
            const bool hasStorage = p == 183 || p == 185 || p == 186 || p == 188 || p == 189;
            const bool hasLayout = p == 184 || p == 185;
            const bool hasInterpolation = p == 186 || p == 187 || p == 189;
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
                                                     p >= 188));
            return;
        }
        case 191:
        case 192:
        case 193:
        case 194:
        case 195:
        case 196:
        case 197:
        case 198:
        case 199: {
            const size_t length = popped.size();
            const Token* keyword = body.token(length - 1);
            const Token* first = body.token(0);
            if (keyword && first)
                give(std::make_unique<GLSLStorageQualifier>(*keyword, length == 2 && first->id == kCentroid));
            return;
        }
        case 201: {
            auto type = take<GLSLTypeSpecifier>();
            auto precision = take<GLSLPrecisionQualifier>();
            if (!type || !precision)
                return;
            type->precision = std::move(precision);
            give(std::move(type));
            return;
        }
        case 202:
        case 203:
        case 204:
            if (const Token* keyword = body.token(0))
                give(std::make_unique<GLSLPrecisionQualifier>(*keyword));
            return;
        case 206: {
            auto type = take<GLSLTypeSpecifier>();
            if (!type)
                return;
            type->isArray = true;
            give(std::move(type));
            return;
        }
        case 207: {
            auto size = take<GLSLExpression>();
            auto type = take<GLSLTypeSpecifier>();
            if (!size || !type)
                return;
            type->isArray = true;
            type->arraySize = std::move(size);
            give(std::move(type));
            return;
        }
        case 208:
        case 209:
        case 211:
            if (const Token* token = body.token(0))
                give(std::make_unique<GLSLTypeSpecifier>(*token));
            return;

        // ---- Structs, interfaces and members --------------------------------
        case 212:
        case 213:
        case 224:
        case 234:
        case 235: {
            auto members = take<GLSLStructDeclarationList>();
            const Token* keyword = body.token(0);
            const auto* structName = p == 213 ? nullptr : body.name(1);
            const auto* baseName = (p == 224 || p == 234) ? body.name(3) : nullptr;
            if (!members || !keyword || (p != 213 && !structName) || ((p == 224 || p == 234) && !baseName))
                return;
            give(std::make_unique<GLSLStructSpecifier>(*keyword, structName ? *structName : anonymName(),
                                                       std::move(members), baseName));
            return;
        }
        case 214: {
            auto member = take<GLSLExternalDeclaration>();
            if (member)
                give(std::make_unique<GLSLStructDeclarationList>(std::move(member)));
            return;
        }
        case 215: {
            auto member = take<GLSLExternalDeclaration>();
            auto list = take<GLSLStructDeclarationList>();
            if (!member || !list)
                return;
            list->declarations.push_back(std::move(member));
            give(std::move(list));
            return;
        }
        case 216:
        case 217: {
            auto declarators = take<GLSLDeclarationList>();
            auto type = take<GLSLTypeSpecifier>();
            std::unique_ptr<GLSLTypeQualifier> qualifier;
            if (p == 217)
                qualifier = take<GLSLTypeQualifier>();
            if (!declarators || !type || (p == 217 && !qualifier))
                return;
            if (qualifier)
                type->qualifier = std::move(qualifier);
            declarators->type = std::move(type);
            give(std::move(declarators));
            return;
        }
        case 218: {
            auto variable = take<GLSLVariable>();
            if (variable)
                give(std::make_unique<GLSLDeclarationList>(nullptr, std::move(variable)));
            return;
        }
        case 219: {
            auto variable = take<GLSLVariable>();
            auto list = take<GLSLDeclarationList>();
            if (!variable || !list)
                return;
            list->variables.push_back(std::move(variable));
            give(std::move(list));
            return;
        }
        case 220:
        case 221:
        case 222: {
            std::unique_ptr<GLSLExpression> size;
            if (p == 222)
                size = take<GLSLExpression>();
            const auto* name = body.name(0);
            if ((p == 222 && !size) || !name)
                return;
            give(std::make_unique<GLSLVariable>(*name, p != 220, std::move(size)));
            return;
        }
        case 233:
            // The second name is the member's tag; a tag that is no name token is left out.
            if (const auto* name = body.name(0))
                give(std::make_unique<GLSLVariable>(*name, false, nullptr, nullptr, body.name(2)));
            return;
        case 228:
        case 229: {
            auto functionBody = take<GLSLCompoundStatement>();
            auto prototype = take<GLSLFunctionPrototype>();
            if (functionBody && prototype)
                give(std::make_unique<GLSLFunctionDefinition>(std::move(prototype), std::move(functionBody)));
            return;
        }
        case 230:
        case 231: {
            auto prototype = take<GLSLFunctionPrototype>();
            if (prototype)
                give(std::make_unique<GLSLFunctionDefinition>(std::move(prototype), nullptr));
            return;
        }
        default: return;
    }
}

} // namespace kglsl
