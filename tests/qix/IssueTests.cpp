#include <qix/core/ClassRegistry.h>
#include <qix/containers/Issue.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class IssueList : public ::testing::Test
{
protected:
    void SetUp() override { qix::initializeCoreLibraries(); }
    void TearDown() override
    {
        group = {};
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::shutdownCoreLibraries();
    }

    qix::GroupIssue& makeGroup()
    {
        group = qix::Ref<qix::GroupIssue>(static_cast<qix::GroupIssue*>(qix::findClass("GroupIssue")->createObject()));
        return *group;
    }

    qix::Ref<qix::GroupIssue> group;
};
} // namespace

TEST_F(IssueList, WarningsAndErrorsBecomeLeafIssuesAndScopesEndOk)
{
    qix::GroupIssue& issues = makeGroup();
    qix::ExecutionContext context;
    context.addView(new qix::ToGroupIssueExecutionContextView(issues));

    context.enterScope("Load");
    EXPECT_EQ(issues.status.getValue(), "Load");
    context.warning("first");
    context.warning("second");
    EXPECT_EQ(issues.issues.size(), 2);
    EXPECT_EQ(issues.status.getValue(), "Warning: second");
    context.leaveScope();
    EXPECT_EQ(issues.status.getValue(), "Load: ok") << "a scope ends ok whatever was reported inside it";

    context.error("broken");
    ASSERT_EQ(issues.issues.size(), 3);
    auto* leaf = dynamic_cast<qix::LeafIssue*>(issues.issues.getElement(2));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->status.message.getValue(), "broken");
    EXPECT_EQ(leaf->status.state.getValue(), qix::SuccessState::error);
    EXPECT_EQ(issues.status.getValue(), "Error: broken");

    context.information("fine");
    EXPECT_EQ(issues.issues.size(), 3) << "information creates no issue";
    EXPECT_EQ(issues.status.getValue(), "fine");

    context.leaveScope(); // no scope open: nothing
    EXPECT_EQ(issues.status.getValue(), "fine");
    context.clearViews(); // the view does not own the group
}

TEST_F(IssueList, TheAbstractIssueHasNoInstances)
{
    EXPECT_EQ(qix::findClass("Issue")->createObject(), nullptr);
    EXPECT_TRUE(qix::findClass("LeafIssue")->inheritsFrom(qix::findClass("Issue")));
    EXPECT_TRUE(qix::findClass("GroupIssue")->inheritsFrom(qix::findClass("Issue")));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
