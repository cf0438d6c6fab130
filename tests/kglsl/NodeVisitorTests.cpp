// Node visitors: the default walk reaches every node kind, in its fixed order.
#include "SyntaxTreeSupport.h"

#include <kglsl/GLSLNodeVisitor.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kglsl;
using namespace kglsl::test;

namespace
{

// Records every node on entry, then runs the default walk of its operation.
class TracingVisitor : public DefaultVisitor
{
public:
#define KGLSL_TRACE(Name)                                                                                              \
    void visit##Name(GLSL##Name* node) override                                                                        \
    {                                                                                                                  \
        trace.push_back(nodeLabel(#Name, node));                                                                       \
        operations.insert(#Name);                                                                                      \
        DefaultVisitor::visit##Name(node);                                                                             \
    }
    KGLSL_FOR_EACH_NODE_KIND(KGLSL_TRACE)
#undef KGLSL_TRACE

    std::vector<std::string> trace;
    std::set<std::string> operations;
};

} // namespace

TEST(NodeVisitor, DefaultWalkReachesEveryKindInOrder)
{
    auto unit = makeEveryKindTree();
    TracingVisitor visitor;
    unit->accept(visitor);
    EXPECT_EQ(visitor.trace, everyKindWalk());
    // All 38 operations were reached.
    EXPECT_EQ(visitor.operations.size(), 38u);
}

TEST(NodeVisitor, PostfixSubscriptVisitsIndexFirst)
{
    GLSLPostfixExpression subscript(
        Token(24, 0, 0), primary("a"), nullptr,
        std::make_unique<GLSLBinaryExpression>(Token(38, 0, 0), primary("i"), primary("1")));
    TracingVisitor visitor;
    subscript.accept(visitor);
    EXPECT_EQ(visitor.trace,
              (std::vector<std::string>{"PostfixExpression 24", "BinaryExpression", "PrimaryExpression i",
                                        "PrimaryExpression 1", "PrimaryExpression a"}));
}

TEST(NodeVisitor, VariableVisitsInitializerBeforeSize)
{
    GLSLVariable v(nameToken("v"), true, primary("size"), primary("init"));
    TracingVisitor visitor;
    v.accept(visitor);
    EXPECT_EQ(visitor.trace,
              (std::vector<std::string>{"Variable v", "PrimaryExpression init", "PrimaryExpression size"}));
}

TEST(NodeVisitor, ForWithoutConditionAndStep)
{
    GLSLForStatement loop(std::make_unique<GLSLExpressionStatement>(nullptr), nullptr, nullptr,
                          std::make_unique<GLSLJumpStatement>(Token(71, 0, 0)));
    TracingVisitor visitor;
    loop.accept(visitor);
    EXPECT_EQ(visitor.trace, (std::vector<std::string>{"ForStatement", "ExpressionStatement", "JumpStatement 71"}));
}

TEST(NodeVisitor, QualifiersHaveNoChildren)
{
    GLSLTypeQualifier qualifier(std::make_unique<GLSLStorageQualifier>(nameToken("in", 48), true),
                                std::make_unique<GLSLInterpolationQualifier>(nameToken("smooth", 57)),
                                std::make_unique<GLSLLayoutQualifier>(nameToken("location"), ConstantToken(145, "1")),
                                true);
    TracingVisitor visitor;
    qualifier.accept(visitor);
    EXPECT_EQ(visitor.trace, (std::vector<std::string>{"TypeQualifier 152", "InterpolationQualifier 57",
                                                       "StorageQualifier 48", "LayoutQualifier 55"}));
}

TEST(NodeVisitor, FunctionCallVisitsConstructorTypeAndObjectBeforeArguments)
{
    GLSLFunctionCall call(typeSpec("vec3"));
    call.arguments.push_back(primary("a"));
    call.arguments.push_back(nullptr);
    call.arguments.push_back(primary("b"));
    call.object = primary("o");
    TracingVisitor visitor;
    call.accept(visitor);
    EXPECT_EQ(visitor.trace, (std::vector<std::string>{"FunctionCall", "TypeSpecifier vec3", "PrimaryExpression o",
                                                       "PrimaryExpression a", "PrimaryExpression b"}));
}

TEST(NodeVisitor, OverridingOneOperationStillReachesTheWholeTree)
{
    class FunctionCounter : public DefaultVisitor
    {
    public:
        void visitFunctionDefinition(GLSLFunctionDefinition* node) override
        {
            names.push_back(node->prototype->name->value);
        }
        std::vector<std::string> names;
    } counter;
    auto unit = makeEveryKindTree();
    unit->accept(counter);
    EXPECT_EQ(counter.names, (std::vector<std::string>{"m", "main"}));
}

TEST(NodeVisitor, VisitChildSkipsNull)
{
    TracingVisitor visitor;
    visitor.visitChild(static_cast<GLSLNode*>(nullptr));
    EXPECT_TRUE(visitor.trace.empty());
    GLSLExpressionStatement empty(nullptr);
    visitor.visitChild(&empty);
    EXPECT_EQ(visitor.trace, std::vector<std::string>{"ExpressionStatement"});
}

TEST(NodeVisitor, AVisitMayAppendToTheListItWalks)
{
    class Appender : public DefaultVisitor
    {
    public:
        explicit Appender(GLSLStatementList* list) : list(list) {}
        void visitExpressionStatement(GLSLExpressionStatement*) override
        {
            ++seen;
            if (list->statements.size() < 50)
                list->statements.push_back(std::make_unique<GLSLExpressionStatement>(nullptr));
        }
        GLSLStatementList* list;
        int seen = 0;
    };
    GLSLStatementList list(std::make_unique<GLSLExpressionStatement>(nullptr));
    Appender appender(&list);
    list.accept(appender);
    EXPECT_EQ(appender.seen, 50);
}

// --- The generic parse-tree walk -----------------------------------------------

namespace
{

class Labelled : public ParseTreeNode
{
public:
    explicit Labelled(std::string label) : ParseTreeNode(0), label(std::move(label)) {}
    ~Labelled() override = default;
    int32_t getType() const override { return 7; }
    std::string label;
};

class Collector : public ParseTreeVisitor
{
public:
    void visit(ParseTreeNode* node) override
    {
        auto* labelled = static_cast<Labelled*>(node);
        seen.push_back(labelled->label);
        if (labelled->label == "B" && grow)
        {
            grow = false;
            node->addChild(std::make_unique<Labelled>("B1 added"));
        }
    }
    std::vector<std::string> seen;
    bool grow = false;
};

} // namespace

TEST(ParseTreeVisitor, TraverseIsPreOrder)
{
    Labelled root("root");
    auto a = std::make_unique<Labelled>("A");
    a->addChild(std::make_unique<Labelled>("A1"));
    root.addChild(std::move(a));
    root.children.push_back(nullptr);
    root.addChild(std::make_unique<Labelled>("B"));
    Collector collector;
    collector.traverse(&root);
    EXPECT_EQ(collector.seen, (std::vector<std::string>{"root", "A", "A1", "B"}));

    Collector growing;
    growing.grow = true;
    growing.traverse(&root);
    EXPECT_EQ(growing.seen, (std::vector<std::string>{"root", "A", "A1", "B", "B1 added"}));

    Collector none;
    none.traverse(nullptr);
    EXPECT_TRUE(none.seen.empty());
}

TEST(ParseTreeVisitor, DeepTreeNeedsNoRecursion)
{
    auto root = std::make_unique<Labelled>("0");
    Labelled* last = root.get();
    for (int i = 1; i <= 1000; ++i)
    {
        auto next = std::make_unique<Labelled>(std::to_string(i));
        Labelled* raw = next.get();
        last->addChild(std::move(next));
        last = raw;
    }
    Collector collector;
    collector.traverse(root.get());
    ASSERT_EQ(collector.seen.size(), 1001u);
    EXPECT_EQ(collector.seen.back(), "1000");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
