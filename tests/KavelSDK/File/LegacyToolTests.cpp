#include "KavelSDK/File/FileTestSupport.h"
#include "KavelSDK/ParameterRegistryTestSupport.h"

#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;

// The file tests' classes and the tool plug-in's parameters, whose loose
// tools an annotated element gathers as it loads.
class LegacyTools : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        sdktest::addParameterRegistry(qix::TopLevelLibrary::getInstance());
    }

    void TearDown() override
    {
        endProgram();
        sdktest::removeParameterRegistry(qix::TopLevelLibrary::getInstance());
        FileTest::TearDown();
    }
};

// An element of an older document: its parameter tools lie loose in its tools.
qix::StatePtr oldElementState()
{
    filetest::TestAnnotated element;
    element.tools.append(sdktest::makeParameterTool(), false);
    element.tools.append(new filetest::LinkBank(), false);
    element.tools.append(sdktest::makeParameterTool(), false);
    return qix::exportObjectToState(element, 0);
}

// The classes of the tools in order, a bank followed by what it holds.
juce::String describeTools(const kavel::AnnotatedElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.tools.size(); ++i)
    {
        const kavel::Tool* tool = element.tools[i];
        juce::String name = tool->getClassName();
        if (const auto* bank = dynamic_cast<const kavel::ParameterBank*>(tool))
            name << "(" << bank->parameters.size() << ")";
        names.add(name);
    }
    return names.joinIntoString(" ");
}

juce::String loadAndDescribe(const qix::StatePtr& state)
{
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    qix::Ref<qix::Object> loaded(qix::Object::createObjectFromState(context, *state, nullptr, 1, nullptr));
    const auto* element = dynamic_cast<const kavel::AnnotatedElement*>(loaded.get());
    return element != nullptr ? describeTools(*element) : "nothing loaded: " + report;
}

TEST_F(LegacyTools, LooseParameterToolsLoadedOnTheDataThreadGoIntoABankPlacedFirst)
{
    startDataService();
    const qix::StatePtr state = oldElementState();
    juce::String onDataThread, elsewhere;
    this->onDataThread([&] { onDataThread = loadAndDescribe(state); });
    elsewhere = loadAndDescribe(state);
    EXPECT_EQ(onDataThread, "ParameterBank(2) LinkBank");
    // The rendering side receives the grouped document by mirroring and
    // groups nothing itself.
    EXPECT_EQ(elsewhere, "ParameterTool(Real) LinkBank ParameterTool(Real)");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
