// The dialect's syntax tree, with the constructors the tree builder uses.
//
// Rules common to every node:
// - A node owns every node and token its fields point to and every element of
//   its lists (std::unique_ptr); any of them may be null, and destruction and
//   the default walk skip nulls. No node knows its parent.
// - Nodes have no copy operations; a copy of a subtree is built by the
//   rewriting traversal, which clones tokens.
// - A constructor that is given a token (by reference or pointer) stores its
//   own clone and leaves the given token to the caller; node arguments pass
//   into the new node's ownership.
// - `symbol` is the terminal id of the token the node is built around, or a
//   fixed id (see each class); `getType()` answers the node's kind id.
// - `children` (from ParseTreeNode) is filled only by the LR driver at
//   acceptance; syntax-tree nodes keep their sub-nodes in the typed fields.
#pragma once

#include <kglsl/GLSLGrammarSymbols.h>
#include <kglsl/ParseTreeNode.h>
#include <kglsl/Token.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kglsl
{

class GLSLNodeVisitor;

// Kind ids answered by getType(). Ids 7, 8 and 15 belong to no class.
enum NodeKind : int32_t
{
    KindNode = 0, // GLSLNode and GLSLQualifier
    KindTranslation = 1,
    KindExternalDeclaration = 2,
    KindFunctionDefinition = 3,
    KindDeclaration = 4,
    KindDeclarationList = 5,
    KindStructDeclarationList = 6,
    KindFieldDeclaration = 9,
    KindFunctionDeclaration = 10,
    KindCondition = 11,
    KindVariable = 12,
    KindParameter = 13,
    KindFunctionPrototype = 14,
    KindStorageQualifier = 16,
    KindPrecisionQualifier = 17,
    KindInterpolationQualifier = 18,
    KindParameterQualifier = 19,
    KindLayoutQualifier = 20,
    KindTypeQualifier = 21,
    KindTypeSpecifier = 22,
    KindStructSpecifier = 23,
    KindExpression = 24,
    KindAssignmentExpression = 25,
    KindBinaryExpression = 26,
    KindConditionalExpression = 27,
    KindExpressionList = 28,
    KindFunctionCall = 29,
    KindPostfixExpression = 30,
    KindPrimaryExpression = 31,
    KindUnaryExpression = 32,
    KindStatementList = 33,
    KindStatement = 34,
    KindSimpleStatement = 35, // GLSLSimpleStatement and GLSLRawCodeStatement
    KindCaseLabel = 36,
    KindDeclarationStatement = 37,
    KindDoWhileStatement = 38,
    KindExpressionStatement = 39,
    KindForStatement = 40,
    KindJumpStatement = 41,
    KindSelectionStatement = 42,
    KindSwitchStatement = 43,
    KindWhileStatement = 44,
    KindCompoundStatement = 45,
};

// The symbol id of nodes built on no token (a terminal id that names no terminal).
constexpr int32_t NoTokenSymbol = glsl::terminal::Unknown;

#define KGLSL_NODE_KIND(kind)                                                                                          \
    int32_t getType() const override                                                                                   \
    {                                                                                                                  \
        return kind;                                                                                                   \
    }                                                                                                                  \
    void accept(GLSLNodeVisitor& visitor) override;

// Base of every dialect syntax-tree node.
class GLSLNode : public ParseTreeNode
{
public:
    explicit GLSLNode(int32_t symbol) : ParseTreeNode(symbol) {}
    ~GLSLNode() override = default;
    int32_t getType() const override { return KindNode; }
    // Calls the visitor operation of the node's class with the node.
    virtual void accept(GLSLNodeVisitor& visitor) = 0;
};

class GLSLTypeSpecifier;
class GLSLTypeQualifier;
class GLSLPrecisionQualifier;
class GLSLParameterQualifier;
class GLSLStructDeclarationList;
class GLSLCompoundStatement;
class GLSLStatementList;
class GLSLCondition;
class GLSLFunctionPrototype;
class GLSLVariable;
class GLSLExpression;
class GLSLStatement;

// ===========================================================================
// Expressions
// ===========================================================================

// Abstract. `token`: the operator of an assignment, binary, unary or postfix
// expression, the callee name of a call, the identifier, literal or true/false
// of a primary expression, "," (31) of an expression list; null in a
// conditional expression and a constructor call.
class GLSLExpression : public GLSLNode
{
public:
    int32_t getType() const override { return KindExpression; }
    std::unique_ptr<Token> token;

protected:
    // symbol = the token's id, token = clone.
    explicit GLSLExpression(const Token& token);
    // No token.
    explicit GLSLExpression(int32_t symbol) : GLSLNode(symbol) {}
};

class GLSLAssignmentExpression : public GLSLExpression
{
public:
    // token = clone of the operator (=, +=, -=, *=, /=, %=, <<=, >>=, &=, |=, ^=).
    GLSLAssignmentExpression(const Token& op, std::unique_ptr<GLSLExpression> target,
                             std::unique_ptr<GLSLExpression> value);
    KGLSL_NODE_KIND(KindAssignmentExpression)
    std::unique_ptr<GLSLExpression> target;
    std::unique_ptr<GLSLExpression> value;
};

class GLSLBinaryExpression : public GLSLExpression
{
public:
    GLSLBinaryExpression(const Token& op, std::unique_ptr<GLSLExpression> left, std::unique_ptr<GLSLExpression> right);
    KGLSL_NODE_KIND(KindBinaryExpression)
    std::unique_ptr<GLSLExpression> left;
    std::unique_ptr<GLSLExpression> right;
};

// symbol 152, no token.
class GLSLConditionalExpression : public GLSLExpression
{
public:
    GLSLConditionalExpression(std::unique_ptr<GLSLExpression> condition, std::unique_ptr<GLSLExpression> trueExpression,
                              std::unique_ptr<GLSLExpression> falseExpression);
    KGLSL_NODE_KIND(KindConditionalExpression)
    std::unique_ptr<GLSLExpression> condition;
    std::unique_ptr<GLSLExpression> trueExpression;
    std::unique_ptr<GLSLExpression> falseExpression;
};

// The operands of the comma operator, in order; token "," (31).
class GLSLExpressionList : public GLSLExpression
{
public:
    explicit GLSLExpressionList(const Token& comma);
    GLSLExpressionList(const Token& comma, std::unique_ptr<GLSLExpression> left, std::unique_ptr<GLSLExpression> right);
    KGLSL_NODE_KIND(KindExpressionList)
    std::vector<std::unique_ptr<GLSLExpression>> expressions;
};

class GLSLFunctionCall : public GLSLExpression
{
public:
    // A call by name: symbol = the name's id, token and name = clones of it.
    explicit GLSLFunctionCall(const StringGenericToken& name);
    // A constructor call: symbol 152, no token, no name.
    explicit GLSLFunctionCall(std::unique_ptr<GLSLTypeSpecifier> constructorType);
    ~GLSLFunctionCall() override;
    KGLSL_NODE_KIND(KindFunctionCall)
    std::unique_ptr<StringGenericToken> name;           // second clone of the callee name; null for a constructor
    std::unique_ptr<GLSLTypeSpecifier> constructorType; // set instead of name for a constructor call
    std::unique_ptr<GLSLExpression> object;             // the object of a method call, else null
    std::vector<std::unique_ptr<GLSLExpression>> arguments;
};

// token "[" (24) for a subscript, "." (30) for a field selection, ++ or --.
class GLSLPostfixExpression : public GLSLExpression
{
public:
    GLSLPostfixExpression(const Token& token, std::unique_ptr<GLSLExpression> operand,
                          const StringGenericToken* field = nullptr, std::unique_ptr<GLSLExpression> index = nullptr);
    KGLSL_NODE_KIND(KindPostfixExpression)
    std::unique_ptr<GLSLExpression> operand;
    std::unique_ptr<StringGenericToken> field; // the field or swizzle after "."
    std::unique_ptr<GLSLExpression> index;     // the subscript
};

class GLSLPrimaryExpression : public GLSLExpression
{
public:
    // An identifier, literal, true or false.
    explicit GLSLPrimaryExpression(const Token& token);
    // A parenthesised expression (token "(" 22).
    GLSLPrimaryExpression(const Token& token, std::unique_ptr<GLSLExpression> inner);
    KGLSL_NODE_KIND(KindPrimaryExpression)
    std::unique_ptr<GLSLExpression> expression;
};

class GLSLUnaryExpression : public GLSLExpression
{
public:
    // token = the prefix operator (++, --, +, -, !, ~).
    GLSLUnaryExpression(const Token& op, std::unique_ptr<GLSLExpression> operand);
    KGLSL_NODE_KIND(KindUnaryExpression)
    std::unique_ptr<GLSLExpression> operand;
};

// ===========================================================================
// Qualifiers
// ===========================================================================

// Abstract; getType() answers 0 like GLSLNode. `token`: the qualifier keyword;
// a plain token 152 for a type qualifier; the keyword "layout" for a layout
// qualifier. symbol = the token's id.
class GLSLQualifier : public GLSLNode
{
public:
    explicit GLSLQualifier(const Token& token);
    std::unique_ptr<Token> token;
};

// token = const, attribute, varying, in, out or uniform.
class GLSLStorageQualifier : public GLSLQualifier
{
public:
    GLSLStorageQualifier(const Token& keyword, bool centroid);
    KGLSL_NODE_KIND(KindStorageQualifier)
    bool centroid; // "centroid" stood before the storage keyword
};

// token = lowp, mediump or highp.
class GLSLPrecisionQualifier : public GLSLQualifier
{
public:
    explicit GLSLPrecisionQualifier(const Token& keyword) : GLSLQualifier(keyword) {}
    KGLSL_NODE_KIND(KindPrecisionQualifier)
};

// token = flat, smooth or noperspective.
class GLSLInterpolationQualifier : public GLSLQualifier
{
public:
    explicit GLSLInterpolationQualifier(const Token& keyword) : GLSLQualifier(keyword) {}
    KGLSL_NODE_KIND(KindInterpolationQualifier)
};

// token = in, out or inout.
class GLSLParameterQualifier : public GLSLQualifier
{
public:
    explicit GLSLParameterQualifier(const Token& keyword) : GLSLQualifier(keyword) {}
    KGLSL_NODE_KIND(KindParameterQualifier)
};

// layout(id, id = value, ...): symbol 55, token a plain "layout" token (55,
// line 0, column 0).
class GLSLLayoutQualifier : public GLSLQualifier
{
public:
    struct LayoutId
    {
        std::unique_ptr<StringGenericToken> identifier;
        std::unique_ptr<ConstantToken> value; // null when no value was written
    };

    // firstIdentifier = clone; one entry (a second clone, no value).
    explicit GLSLLayoutQualifier(const StringGenericToken& identifier);
    // firstIdentifier = clone; one entry (a second clone, a clone of the value).
    GLSLLayoutQualifier(const StringGenericToken& identifier, const ConstantToken& value);
    ~GLSLLayoutQualifier() override;
    KGLSL_NODE_KIND(KindLayoutQualifier)

    // Appends (clone of the identifier, clone of the value or null).
    void addIdWithValue(const StringGenericToken& identifier, const ConstantToken* value);

    std::unique_ptr<StringGenericToken> firstIdentifier;
    std::vector<LayoutId> entries; // one per identifier of the list, in source order
};

// symbol 152, token a plain token 152.
class GLSLTypeQualifier : public GLSLQualifier
{
public:
    GLSLTypeQualifier(std::unique_ptr<GLSLStorageQualifier> storage,
                      std::unique_ptr<GLSLInterpolationQualifier> interpolation,
                      std::unique_ptr<GLSLLayoutQualifier> layout, bool invariant);
    KGLSL_NODE_KIND(KindTypeQualifier)
    std::unique_ptr<GLSLInterpolationQualifier> interpolation;
    std::unique_ptr<GLSLStorageQualifier> storage;
    std::unique_ptr<GLSLLayoutQualifier> layout;
    bool invariant;
};

// ===========================================================================
// Types
// ===========================================================================

class GLSLTypeSpecifier : public GLSLNode
{
public:
    // A type by name: name = StringGenericToken(142, text); symbol 142.
    explicit GLSLTypeSpecifier(const std::string& typeName);
    // name = clone of the type token (void, a built-in type keyword, a
    // TYPE-NAME); symbol = its id; qualifier null.
    GLSLTypeSpecifier(const Token& typeToken, std::unique_ptr<GLSLPrecisionQualifier> precision = nullptr,
                      bool isArray = false, std::unique_ptr<GLSLExpression> arraySize = nullptr);
    ~GLSLTypeSpecifier() override;
    KGLSL_NODE_KIND(KindTypeSpecifier)

    // The type's keyword or name token; in a struct specifier "struct" (75) or "interface" (153).
    std::unique_ptr<Token> name;
    std::unique_ptr<GLSLTypeQualifier> qualifier;
    std::unique_ptr<GLSLPrecisionQualifier> precision;
    bool isArray = false;
    std::unique_ptr<GLSLExpression> arraySize; // null without size and for a non-array
};

// A struct or interface with its body: symbol and name = the "struct" or
// "interface" keyword token.
class GLSLStructSpecifier : public GLSLTypeSpecifier
{
public:
    GLSLStructSpecifier(const Token& keyword, const StringGenericToken& structName,
                        std::unique_ptr<GLSLStructDeclarationList> members,
                        const StringGenericToken* baseName = nullptr);
    ~GLSLStructSpecifier() override;
    KGLSL_NODE_KIND(KindStructSpecifier)
    std::unique_ptr<StringGenericToken> structName; // "anonym" for a struct without name
    std::unique_ptr<GLSLStructDeclarationList> members;
    std::unique_ptr<StringGenericToken> baseName; // the TYPE-NAME after ':', else null
};

// ===========================================================================
// Variables, parameters, prototypes, conditions
// ===========================================================================

class GLSLVariable : public GLSLNode
{
public:
    // symbol = the name's id (142 for an IDENTIFIER).
    explicit GLSLVariable(const StringGenericToken& name, bool isArray = false,
                          std::unique_ptr<GLSLExpression> arraySize = nullptr,
                          std::unique_ptr<GLSLExpression> initializer = nullptr,
                          const StringGenericToken* tag = nullptr);
    // A variable made in code: name token 142 with the text; for a length other
    // than 0 an array whose size is an INTCONSTANT (145) primary expression with
    // the length in decimal.
    GLSLVariable(const std::string& name, int32_t arrayLength);
    ~GLSLVariable() override;
    KGLSL_NODE_KIND(KindVariable)

    std::unique_ptr<StringGenericToken> name;
    bool isArray;
    std::unique_ptr<GLSLExpression> arraySize;
    std::unique_ptr<GLSLExpression> initializer;
    std::unique_ptr<StringGenericToken> tag; // the second name of "name : tag", else null
};

// symbol 152.
class GLSLParameter : public GLSLNode
{
public:
    GLSLParameter(std::unique_ptr<GLSLTypeSpecifier> type, std::unique_ptr<GLSLParameterQualifier> qualifier,
                  bool isConst, std::unique_ptr<GLSLVariable> variable);
    ~GLSLParameter() override;
    KGLSL_NODE_KIND(KindParameter)

    std::unique_ptr<GLSLTypeSpecifier> type;
    std::unique_ptr<GLSLParameterQualifier> qualifier;
    bool isConst;
    std::unique_ptr<GLSLVariable> variable; // null for an unnamed parameter
};

// symbol = the name's id.
class GLSLFunctionPrototype : public GLSLNode
{
public:
    GLSLFunctionPrototype(const StringGenericToken& name, std::unique_ptr<GLSLTypeSpecifier> returnType);
    ~GLSLFunctionPrototype() override;
    KGLSL_NODE_KIND(KindFunctionPrototype)

    std::unique_ptr<StringGenericToken> name;
    std::unique_ptr<GLSLTypeSpecifier> returnType;
    std::vector<std::unique_ptr<GLSLParameter>> parameters;
};

class GLSLCondition : public GLSLNode
{
public:
    // A plain condition: symbol 152.
    explicit GLSLCondition(std::unique_ptr<GLSLExpression> expression);
    // A declaring condition "type name = expression": symbol = the name's id.
    GLSLCondition(std::unique_ptr<GLSLExpression> expression, std::unique_ptr<GLSLTypeSpecifier> type,
                  const StringGenericToken& name);
    ~GLSLCondition() override;
    KGLSL_NODE_KIND(KindCondition)

    std::unique_ptr<GLSLExpression> expression; // the condition, or the initializer
    std::unique_ptr<GLSLTypeSpecifier> type;    // only in a declaring condition
    std::unique_ptr<StringGenericToken> name;   // only in a declaring condition
};

// ===========================================================================
// Statements
// ===========================================================================

// Abstract.
class GLSLStatement : public GLSLNode
{
public:
    int32_t getType() const override { return KindStatement; }
    bool newScope; // true only for a braced statement that opens a scope

protected:
    explicit GLSLStatement(int32_t symbol, bool newScope = false) : GLSLNode(symbol), newScope(newScope) {}
};

// Abstract.
class GLSLSimpleStatement : public GLSLStatement
{
public:
    int32_t getType() const override { return KindSimpleStatement; }

protected:
    explicit GLSLSimpleStatement(int32_t symbol) : GLSLStatement(symbol, false) {}
};

// A list of statements (a node, not a statement): symbol 31.
class GLSLStatementList : public GLSLNode
{
public:
    GLSLStatementList();
    explicit GLSLStatementList(std::unique_ptr<GLSLStatement> first);
    KGLSL_NODE_KIND(KindStatementList)
    std::vector<std::unique_ptr<GLSLStatement>> statements;
};

// symbol 24.
class GLSLCompoundStatement : public GLSLStatement
{
public:
    GLSLCompoundStatement(std::unique_ptr<GLSLStatementList> statements, bool newScope);
    KGLSL_NODE_KIND(KindCompoundStatement)
    std::unique_ptr<GLSLStatementList> statements; // null for an empty block
};

// GLSL text that printers emit verbatim (made by program generation only); symbol 152.
class GLSLRawCodeStatement : public GLSLSimpleStatement
{
public:
    explicit GLSLRawCodeStatement(std::string code);
    KGLSL_NODE_KIND(KindSimpleStatement)
    std::string code;
};

// symbol 68 with an expression ("case"), 69 without ("default").
class GLSLCaseLabel : public GLSLSimpleStatement
{
public:
    explicit GLSLCaseLabel(std::unique_ptr<GLSLExpression> expression);
    KGLSL_NODE_KIND(KindCaseLabel)
    std::unique_ptr<GLSLExpression> expression;
};

class GLSLDeclaration;

// symbol 152.
class GLSLDeclarationStatement : public GLSLSimpleStatement
{
public:
    explicit GLSLDeclarationStatement(std::unique_ptr<GLSLDeclaration> declaration);
    ~GLSLDeclarationStatement() override;
    KGLSL_NODE_KIND(KindDeclarationStatement)
    std::unique_ptr<GLSLDeclaration> declaration;
};

// symbol 63.
class GLSLDoWhileStatement : public GLSLSimpleStatement
{
public:
    GLSLDoWhileStatement(std::unique_ptr<GLSLStatement> body, std::unique_ptr<GLSLExpression> condition);
    KGLSL_NODE_KIND(KindDoWhileStatement)
    std::unique_ptr<GLSLStatement> body;
    std::unique_ptr<GLSLExpression> condition;
};

// symbol 33.
class GLSLExpressionStatement : public GLSLSimpleStatement
{
public:
    explicit GLSLExpressionStatement(std::unique_ptr<GLSLExpression> expression);
    KGLSL_NODE_KIND(KindExpressionStatement)
    std::unique_ptr<GLSLExpression> expression; // null for the empty statement ";"
};

// symbol 65.
class GLSLForStatement : public GLSLSimpleStatement
{
public:
    // The node of [for-rest-statement]: no init, no body (production 39 fills them).
    GLSLForStatement(std::unique_ptr<GLSLCondition> condition, std::unique_ptr<GLSLExpression> step);
    GLSLForStatement(std::unique_ptr<GLSLStatement> init, std::unique_ptr<GLSLCondition> condition,
                     std::unique_ptr<GLSLExpression> step, std::unique_ptr<GLSLStatement> body);
    ~GLSLForStatement() override;
    KGLSL_NODE_KIND(KindForStatement)
    std::unique_ptr<GLSLStatement> init; // an expression or declaration statement
    std::unique_ptr<GLSLCondition> condition;
    std::unique_ptr<GLSLExpression> step;
    std::unique_ptr<GLSLStatement> body;
};

// symbol = the keyword's id: 71 break, 72 continue, 73 discard, 74 return.
class GLSLJumpStatement : public GLSLSimpleStatement
{
public:
    // break, continue, discard or a return without value: keyword = clone.
    explicit GLSLJumpStatement(const Token& keyword);
    // A return with a value: symbol 74, no keyword token.
    explicit GLSLJumpStatement(std::unique_ptr<GLSLExpression> returnValue);
    KGLSL_NODE_KIND(KindJumpStatement)
    std::unique_ptr<Token> keyword;             // null for a return with a value
    std::unique_ptr<GLSLExpression> expression; // the value of return, else null
};

// symbol 66.
class GLSLSelectionStatement : public GLSLSimpleStatement
{
public:
    GLSLSelectionStatement(std::unique_ptr<GLSLExpression> condition, std::unique_ptr<GLSLStatement> thenStatement,
                           std::unique_ptr<GLSLStatement> elseStatement = nullptr);
    KGLSL_NODE_KIND(KindSelectionStatement)
    std::unique_ptr<GLSLExpression> condition;
    std::unique_ptr<GLSLStatement> thenStatement;
    std::unique_ptr<GLSLStatement> elseStatement; // null without else
};

// symbol 70.
class GLSLSwitchStatement : public GLSLSimpleStatement
{
public:
    GLSLSwitchStatement(std::unique_ptr<GLSLExpression> expression, std::unique_ptr<GLSLStatementList> body);
    KGLSL_NODE_KIND(KindSwitchStatement)
    std::unique_ptr<GLSLExpression> expression;
    std::unique_ptr<GLSLStatementList> body; // null for an empty body
};

// symbol 67.
class GLSLWhileStatement : public GLSLSimpleStatement
{
public:
    GLSLWhileStatement(std::unique_ptr<GLSLCondition> condition, std::unique_ptr<GLSLStatement> body);
    KGLSL_NODE_KIND(KindWhileStatement)
    std::unique_ptr<GLSLCondition> condition;
    std::unique_ptr<GLSLStatement> body;
};

// ===========================================================================
// External declarations
// ===========================================================================

// Base of the items of a translation unit and of a struct's member list.
class GLSLExternalDeclaration : public GLSLNode
{
public:
    int32_t getType() const override { return KindExternalDeclaration; }

protected:
    explicit GLSLExternalDeclaration(int32_t symbol) : GLSLNode(symbol) {}
};

// Abstract. The annotations stay null in this system (the lexer drops them).
class GLSLDeclaration : public GLSLExternalDeclaration
{
public:
    ~GLSLDeclaration() override;
    int32_t getType() const override { return KindDeclaration; }

    // Store a clone of the annotation.
    void setLeadingAnnotation(const AnnotationToken& annotation);
    void setTrailingAnnotation(const AnnotationToken& annotation);

    std::unique_ptr<AnnotationToken> leadingAnnotation;
    std::unique_ptr<AnnotationToken> trailingAnnotation;

protected:
    explicit GLSLDeclaration(int32_t symbol) : GLSLExternalDeclaration(symbol) {}
};

// A fully specified type and its declarators. A declaration without declarator
// holds one placeholder variable named "anonym". symbol = the first variable's
// symbol (152 without variables).
class GLSLDeclarationList : public GLSLDeclaration
{
public:
    GLSLDeclarationList(std::unique_ptr<GLSLTypeSpecifier> type, std::unique_ptr<GLSLVariable> first);
    GLSLDeclarationList(std::unique_ptr<GLSLTypeSpecifier> type, std::vector<std::unique_ptr<GLSLVariable>> variables);
    ~GLSLDeclarationList() override;
    KGLSL_NODE_KIND(KindDeclarationList)
    std::unique_ptr<GLSLTypeSpecifier> type; // null for the declarator list of a struct member
    std::vector<std::unique_ptr<GLSLVariable>> variables;
};

// The members of a struct or interface body: declaration lists and member
// functions (GLSLFunctionDefinition, without body when declared with ";").
// symbol = the first member's symbol.
class GLSLStructDeclarationList : public GLSLDeclaration
{
public:
    explicit GLSLStructDeclarationList(std::unique_ptr<GLSLExternalDeclaration> first);
    ~GLSLStructDeclarationList() override;
    KGLSL_NODE_KIND(KindStructDeclarationList)
    std::vector<std::unique_ptr<GLSLExternalDeclaration>> declarations;
};

// An interface block: qualifier, block name, braced member list, optional
// instance. symbol = the block name's id.
class GLSLFieldDeclaration : public GLSLDeclaration
{
public:
    GLSLFieldDeclaration(std::unique_ptr<GLSLTypeQualifier> qualifier, const StringGenericToken& blockName,
                         std::unique_ptr<GLSLStructDeclarationList> members);
    ~GLSLFieldDeclaration() override;
    KGLSL_NODE_KIND(KindFieldDeclaration)
    std::unique_ptr<GLSLTypeQualifier> qualifier;
    std::unique_ptr<StringGenericToken> blockName;
    std::unique_ptr<GLSLStructDeclarationList> members;
    std::unique_ptr<GLSLVariable> instance; // null without instance name
};

// A prototype followed by ";": symbol = the prototype name's id.
class GLSLFunctionDeclaration : public GLSLDeclaration
{
public:
    explicit GLSLFunctionDeclaration(std::unique_ptr<GLSLFunctionPrototype> prototype);
    ~GLSLFunctionDeclaration() override;
    KGLSL_NODE_KIND(KindFunctionDeclaration)
    std::unique_ptr<GLSLFunctionPrototype> prototype;
};

// symbol 152.
class GLSLFunctionDefinition : public GLSLExternalDeclaration
{
public:
    GLSLFunctionDefinition(std::unique_ptr<GLSLFunctionPrototype> prototype,
                           std::unique_ptr<GLSLCompoundStatement> body);
    ~GLSLFunctionDefinition() override;
    KGLSL_NODE_KIND(KindFunctionDefinition)
    std::unique_ptr<GLSLFunctionPrototype> prototype;
    std::unique_ptr<GLSLCompoundStatement> body; // null for an abstract member function
};

// The name of a function definition, or an empty string for a null or unnamed one.
inline std::string functionName(const GLSLFunctionDefinition* definition)
{
    return definition && definition->prototype && definition->prototype->name ? definition->prototype->name->value
                                                                              : std::string();
}

// The root of every parsed unit: its external declarations in source order. symbol 152.
class GLSLTranslation : public GLSLNode
{
public:
    GLSLTranslation();
    explicit GLSLTranslation(std::unique_ptr<GLSLExternalDeclaration> first);
    ~GLSLTranslation() override;
    KGLSL_NODE_KIND(KindTranslation)
    std::vector<std::unique_ptr<GLSLExternalDeclaration>> declarations;
};

#undef KGLSL_NODE_KIND

} // namespace kglsl
