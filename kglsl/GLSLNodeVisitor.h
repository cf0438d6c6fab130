// Node visitors of the syntax tree.
//
// GLSLNodeVisitor has one visit operation per concrete node class; a node's
// `accept` calls the operation of its own class. DefaultVisitor implements
// every operation as a walk over the node's child nodes (tokens are never
// visited), so a pass overrides only what it cares about and still reaches the
// whole tree; an override that wants the default walk of its node calls the
// DefaultVisitor operation of the same name.
//
// Rewriter is the base of the passes that build a new tree beside the one they
// read: each of its visit operations makes an independent copy of the visited
// node from rewritten copies of its children, so a pass overrides only the
// node classes it changes. Nodes have no copy operations; this is the one way
// to copy a tree.
#pragma once

#include <kglsl/GLSLNodes.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace kglsl
{

class GLSLNodeVisitor
{
public:
    virtual ~GLSLNodeVisitor() = default;

    virtual void visitCompoundStatement(GLSLCompoundStatement* node) = 0;           // 1
    virtual void visitRawCodeStatement(GLSLRawCodeStatement* node) = 0;             // 2
    virtual void visitWhileStatement(GLSLWhileStatement* node) = 0;                 // 3
    virtual void visitSwitchStatement(GLSLSwitchStatement* node) = 0;               // 4
    virtual void visitSelectionStatement(GLSLSelectionStatement* node) = 0;         // 5
    virtual void visitJumpStatement(GLSLJumpStatement* node) = 0;                   // 6
    virtual void visitForStatement(GLSLForStatement* node) = 0;                     // 7
    virtual void visitExpressionStatement(GLSLExpressionStatement* node) = 0;       // 8
    virtual void visitDoWhileStatement(GLSLDoWhileStatement* node) = 0;             // 9
    virtual void visitDeclarationStatement(GLSLDeclarationStatement* node) = 0;     // 10
    virtual void visitCaseLabel(GLSLCaseLabel* node) = 0;                           // 11
    virtual void visitStatementList(GLSLStatementList* node) = 0;                   // 12
    virtual void visitFunctionCall(GLSLFunctionCall* node) = 0;                     // 13
    virtual void visitExpressionList(GLSLExpressionList* node) = 0;                 // 14
    virtual void visitConditionalExpression(GLSLConditionalExpression* node) = 0;   // 15
    virtual void visitAssignmentExpression(GLSLAssignmentExpression* node) = 0;     // 16
    virtual void visitBinaryExpression(GLSLBinaryExpression* node) = 0;             // 17
    virtual void visitUnaryExpression(GLSLUnaryExpression* node) = 0;               // 18
    virtual void visitPostfixExpression(GLSLPostfixExpression* node) = 0;           // 19
    virtual void visitPrimaryExpression(GLSLPrimaryExpression* node) = 0;           // 20
    virtual void visitStructSpecifier(GLSLStructSpecifier* node) = 0;               // 21
    virtual void visitTypeSpecifier(GLSLTypeSpecifier* node) = 0;                   // 22
    virtual void visitTypeQualifier(GLSLTypeQualifier* node) = 0;                   // 23
    virtual void visitStorageQualifier(GLSLStorageQualifier* node) = 0;             // 24
    virtual void visitPrecisionQualifier(GLSLPrecisionQualifier* node) = 0;         // 25
    virtual void visitParameterQualifier(GLSLParameterQualifier* node) = 0;         // 26
    virtual void visitLayoutQualifier(GLSLLayoutQualifier* node) = 0;               // 27
    virtual void visitInterpolationQualifier(GLSLInterpolationQualifier* node) = 0; // 28
    virtual void visitFunctionPrototype(GLSLFunctionPrototype* node) = 0;           // 29
    virtual void visitParameter(GLSLParameter* node) = 0;                           // 30
    virtual void visitVariable(GLSLVariable* node) = 0;                             // 31
    virtual void visitCondition(GLSLCondition* node) = 0;                           // 32
    virtual void visitFunctionDeclaration(GLSLFunctionDeclaration* node) = 0;       // 33
    virtual void visitFieldDeclaration(GLSLFieldDeclaration* node) = 0;             // 34
    virtual void visitStructDeclarationList(GLSLStructDeclarationList* node) = 0;   // 35
    virtual void visitDeclarationList(GLSLDeclarationList* node) = 0;               // 36
    virtual void visitFunctionDefinition(GLSLFunctionDefinition* node) = 0;         // 37
    virtual void visitTranslation(GLSLTranslation* node) = 0;                       // 38
};

class DefaultVisitor : public GLSLNodeVisitor
{
public:
    // Calls the child's accept with this visitor; a null child does nothing.
    void visitChild(GLSLNode* child);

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

    // Helpers for owned fields and lists (a list is walked first entry to last,
    // null entries skipped; indices, so a visit may append to the list).
    template <class T>
    void visitChild(const std::unique_ptr<T>& child)
    {
        visitChild(static_cast<GLSLNode*>(child.get()));
    }
    template <class T>
    void visitEach(const std::vector<std::unique_ptr<T>>& list)
    {
        for (size_t i = 0; i < list.size(); ++i)
            visitChild(static_cast<GLSLNode*>(list[i].get()));
    }
};

class Rewriter : public GLSLNodeVisitor
{
public:
    Rewriter() = default;
    ~Rewriter() override = default;

    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

    // The rewritten copy of the node (null for null). A pass may remove a node
    // by leaving `result` empty in its visit, so the answer may be null even
    // for a node.
    std::unique_ptr<GLSLNode> rewrite(GLSLNode* node);

    // rewrite() for an owned field: the copy as the field's class. A
    // replacement of another class cannot stand in that field and is dropped.
    template <class T>
    std::unique_ptr<T> rewriteChild(const std::unique_ptr<T>& child)
    {
        return castTo<T>(rewrite(child.get()));
    }

    // A list of the same length: entry i is the rewrite of entry i, first to
    // last; a null entry, and an entry whose rewrite is null, stay as empty
    // entries.
    template <class T>
    std::vector<std::unique_ptr<T>> rewriteList(const std::vector<std::unique_ptr<T>>& list)
    {
        std::vector<std::unique_ptr<T>> copy;
        copy.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            copy.push_back(castTo<T>(rewrite(list[i].get())));
        return copy;
    }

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

protected:
    template <class T>
    static std::unique_ptr<T> castTo(std::unique_ptr<GLSLNode> node)
    {
        if (auto* typed = dynamic_cast<T*>(node.get()))
        {
            node.release();
            return std::unique_ptr<T>(typed);
        }
        return nullptr;
    }

    // The node the last visit built, held until rewrite() hands it to its
    // caller; empty between rewrites. A visit that leaves it empty removes
    // the node from the copy.
    std::unique_ptr<GLSLNode> result;
};

} // namespace kglsl
