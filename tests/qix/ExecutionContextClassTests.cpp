#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/Program.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace qix;

// The runtime's classes as the standard module declares them; declared here
// only while that module does not.
class RuntimeClassesLibrary : public Library
{
public:
    RuntimeClassesLibrary()
    {
        declareIfMissing<SuccessState>();
        declareIfMissing<SuccessStatus>();
        declareIfMissing<ActivationState>();
        declareIfMissing<SoftwareVersion>();
        declareIfMissing<Program>();
        declareIfMissing<ExecutionContext>();
        declareIfMissing<ToStringExecutionContext>();
        declareIfMissing<ToSuccessStatusExecutionContext>();
    }
    juce::String getName() const override { return "RuntimeClassesTest"; }

private:
    template <class T>
    void declareIfMissing()
    {
        if (findClass(T::getClassExpression()) == nullptr)
            declare<T>();
    }
};

class RuntimeClasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initializeCoreLibraries();
        TopLevelLibrary::getInstance().addSubLibrary(new RuntimeClassesLibrary());
    }
    void TearDown() override
    {
        auto& top = TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("RuntimeClassesTest");
        shutdownCoreLibraries();
    }
};

TEST_F(RuntimeClasses, SuccessStatusMembersAndStatesByName)
{
    Class* statusClass = findClass("SuccessStatus");
    ASSERT_NE(statusClass, nullptr);
    ASSERT_EQ(statusClass->getNumVariables(), 2);
    EXPECT_EQ(statusClass->getVariableDeclaration(0)->name, "state");
    EXPECT_EQ(statusClass->getVariableDeclaration(1)->name, "message");

    Ref<Object> created(statusClass->createObject());
    auto* status = Object::castTo<SuccessStatus>(created.get());
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isSuccess());
    status->setWarning("m");
    EXPECT_EQ(status->state.toString(), "warning");
    EXPECT_EQ(status->getVariableByName("message"), &status->message);
}

TEST_F(RuntimeClasses, OnlyTheToStringContextHasAFactory)
{
    EXPECT_EQ(findClass("ExecutionContext")->createObject(), nullptr);
    EXPECT_EQ(findClass("ToSuccessStatusExecutionContext")->createObject(), nullptr);
    Ref<Object> context(findClass("ToStringExecutionContext")->createObject());
    ASSERT_NE(context.get(), nullptr);
    // Without a target it drops what it is told.
    static_cast<ToStringExecutionContext*>(context.get())->error("nowhere");
}

TEST_F(RuntimeClasses, SoftwareVersionMembersInOrder)
{
    Class* versionClass = findClass("SoftwareVersion");
    ASSERT_NE(versionClass, nullptr);
    ASSERT_EQ(versionClass->getNumVariables(), 4);
    const char* names[] = {"majorVersion", "minorVersion", "buildRevision", "revisionString"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(versionClass->getVariableDeclaration(i)->name, names[i]);
    const SoftwareVersion version(1, 2, 3, "r");
    EXPECT_EQ(version.getVariableByName("buildRevision"), &version.buildRevision);
}
TEST_F(RuntimeClasses, AProgramShowsItsNameStartTimeAndVersionReadOnly)
{
    Class* programClass = findClass("Program");
    ASSERT_NE(programClass, nullptr);
    EXPECT_EQ(programClass->createObject(), nullptr);
    ASSERT_EQ(programClass->getNumVariables(), 3);
    EXPECT_EQ(programClass->getVariableDeclaration(0)->name, "name");
    EXPECT_EQ(programClass->getVariableDeclaration(1)->name, "startTime");
    EXPECT_EQ(programClass->getVariableDeclaration(2)->name, "softwareVersion");
    EXPECT_TRUE(programClass->getVariableDeclaration(1)->readOnly);
    EXPECT_TRUE(programClass->getVariableDeclaration(2)->readOnly);

    Program program("classy", "b");
    EXPECT_EQ(program.getVariableByName("startTime"), &program.getStartTime());
    EXPECT_EQ(program.getVariableByName("softwareVersion"), &program.getSoftwareVersion());
    EXPECT_EQ(program.toString(), "classy");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
