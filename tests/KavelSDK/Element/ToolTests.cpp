#include "ElementTestSupport.h"

#include <KavelSDK/Tool/SharedElement.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using elementtest::ElementTest;
using elementtest::TestElement;
using State = qix::ActivationState;

// What a tool list holds, as class names with the animations of banks.
juce::String describeTools(const qix::ObjectOwnedVector& tools)
{
    juce::StringArray parts;
    for (qix::Object* tool : tools.getElements())
    {
        juce::String part = tool->getClassName();
        if (auto* bank = qix::Object::castTo<kavel::AnimationBank>(tool))
        {
            juce::StringArray inner;
            for (qix::Object* a : bank->animations.getElements())
                inner.add(a->getClassName() + " "
                          + juce::String(static_cast<elementtest::TestAnimation*>(a)->length.getValue()));
            part << "[" << inner.joinIntoString(", ") << "]";
        }
        parts.add(part);
    }
    return parts.joinIntoString("; ");
}

struct LegacyCase
{
    const char* stored;
    const char* loaded;
};

// Old documents kept animations and groups loose in the tools.
TEST_F(ElementTest, OldToolListsLoadInTodaysShape)
{
    const LegacyCase cases[] = {
        {"{=> 'LinkBank {}, => 'TestAnimation {length = 1}, => 'TestAnimation {length = 2}}",
         "LinkBank; AnimationBank[TestAnimation 1, TestAnimation 2]"},
        {"{=> 'AnimationBank {animations = {=> 'TestAnimation {length = 1}}}, => 'TestAnimation {length = 2}, => "
         "'LinkBank {}}",
         "AnimationBank[TestAnimation 1, TestAnimation 2]; LinkBank"},
        {"{=> 'TestAnimation {length = 3}, => 'AnimationBank {}}", "AnimationBank[TestAnimation 3]; AnimationBank[]"},
        {"{=> 'c {items = {=> 'LinkBank {}, => 'ParameterTool(Real) {}}}, => 'LinkBank {}}",
         "LinkBank; ParameterTool(Real); LinkBank"},
        {"{=> 'LinkBank {}, => 'ParameterTool(Real) {}}", "LinkBank; ParameterTool(Real)"},
    };
    for (const auto& c : cases)
    {
        qix::Ref<elementtest::TestPlainAnnotated> element(new elementtest::TestPlainAnnotated());
        const auto state = qix::State::parse(program->getExecutionContext(),
                                             juce::String("'TestPlainAnnotated {tools = ") + c.stored + "}", "old");
        ASSERT_NE(state, nullptr) << c.stored;
        EXPECT_TRUE(element->loadFromState(program->getExecutionContext(), *state)) << c.stored;
        EXPECT_EQ(describeTools(element->tools), c.loaded) << c.stored;
    }
}

TEST_F(ElementTest, AnOldStandalonePlayerToolMovesIntoAnEmptyTransport)
{
    const juce::String text =
        "'TestAnnotated {tools = {=> 'StandalonePlayer {parameters = {speed = 3.0}}, => 'LinkBank {}}}";
    const auto state = qix::State::parse(program->getExecutionContext(), text, "old");
    ASSERT_NE(state, nullptr);

    qix::Ref<elementtest::TestAnnotated> empty(new elementtest::TestAnnotated());
    ASSERT_TRUE(empty->loadFromState(program->getExecutionContext(), *state));
    kavel::StandalonePlayer* player = empty->transport.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_DOUBLE_EQ(player->parameters.speed.getValue(), 3);
    EXPECT_EQ(player->getTargetTransport(), &empty->transport);
    EXPECT_EQ(describeTools(empty->tools), "LinkBank");

    // A transport that already has its player keeps it; the old tool goes silently.
    qix::Ref<elementtest::TestAnnotated> taken(new elementtest::TestAnnotated());
    auto* own = new kavel::StandalonePlayer();
    taken->transport.player.set(own, false);
    reported.clear();
    ASSERT_TRUE(taken->loadFromState(program->getExecutionContext(), *state));
    EXPECT_EQ(taken->transport.player.get(), own);
    EXPECT_DOUBLE_EQ(own->parameters.speed.getValue(), 1);
    EXPECT_EQ(describeTools(taken->tools), "LinkBank");
}

TEST_F(ElementTest, AnOldCueListIsReadAndCountsAsLoaded)
{
    qix::Ref<elementtest::TestPlainAnnotated> element(new elementtest::TestPlainAnnotated());
    std::vector<juce::String> programReports;
    program->getExecutionContext().addView(new runtime_test::RecordingView(programReports));
    const auto state =
        qix::State::parse(program->getExecutionContext(), "'TestPlainAnnotated {cueList = {}, label = \"x\"}", "old");
    EXPECT_TRUE(element->loadFromState(program->getExecutionContext(), *state));
    EXPECT_EQ(element->label.getValue(), "x");
    ASSERT_EQ(programReports.size(), 1u);
    EXPECT_TRUE(programReports[0].startsWith("warning")) << programReports[0];
}

// Animation banks are searched for the first active cue; a bank switched off
// by the user is skipped, one held back by the system is not.
TEST_F(ElementTest, TheTransportOfAnAnnotatedElementIsItsFirstActiveCues)
{
    qix::Ref<elementtest::TestPlainAnnotated> element(new elementtest::TestPlainAnnotated());
    EXPECT_EQ(element->findTransport(), nullptr);
    auto* bank = new kavel::AnimationBank();
    auto* sleeping = new elementtest::TestCue();
    sleeping->activation.setValue(State::activationRequested);
    auto* playing = new elementtest::TestCue();
    bank->animations.append(new elementtest::TestAnimation(), false);
    bank->animations.append(sleeping, false);
    bank->animations.append(playing, false);
    element->tools.append(bank, false);
    EXPECT_EQ(element->findTransport(), &playing->transport);

    bank->activation.setValue(State::activationRequested);
    EXPECT_EQ(element->findTransport(), &playing->transport);
    bank->activation.setValue(State::inactive);
    EXPECT_EQ(element->findTransport(), nullptr);

    // An element's own transport comes first.
    qix::Ref<elementtest::TestAnnotated> driven(new elementtest::TestAnnotated());
    EXPECT_EQ(driven->findTransport(), &driven->transport);
}

TEST_F(ElementTest, ToolsAreFoundByClassAndByName)
{
    qix::Ref<elementtest::TestPlainAnnotated> element(new elementtest::TestPlainAnnotated());
    auto* link = new kavel::LinkBank();
    auto* first = sdktest::makeParameterTool();
    auto* second = sdktest::makeParameterTool();
    second->label.setValue("Speed", false);
    for (kavel::Tool* t : std::initializer_list<kavel::Tool*>{link, first, second})
        element->tools.append(t, false);
    EXPECT_EQ(element->findTool(elementtest::ParameterTool::getStaticClass()), first);
    EXPECT_EQ(element->findTool(kavel::Tool::getStaticClass()), link);
    EXPECT_EQ(element->findTool(kavel::AnimationBank::getStaticClass()), nullptr);
    EXPECT_EQ(element->findToolByName("Speed"), second);
    EXPECT_EQ(element->findToolByName("speed"), nullptr);
    EXPECT_EQ(element->findTools(elementtest::ParameterTool::getStaticClass()),
              (std::vector<kavel::Tool*>{first, second}));
    EXPECT_EQ(kavel::AnnotatedElement::findAnnotatedElementWithTools(second), element.get());
    // Tools are children: present in the child list, out of the change count.
    EXPECT_EQ(element->getChildSlots().size(), 1u);
}

TEST_F(ElementTest, LooseParameterToolsAreGatheredIntoABankThatGoesFirst)
{
    qix::Ref<elementtest::TestPlainAnnotated> element(new elementtest::TestPlainAnnotated());
    auto* first = sdktest::makeParameterTool();
    auto* second = sdktest::makeParameterTool();
    element->tools.append(first, false);
    element->tools.append(new kavel::LinkBank(), false);
    element->tools.append(second, false);
    element->groupLegacyParameterTools();
    ASSERT_EQ(element->tools.size(), 2);
    auto* bank = qix::Object::castTo<elementtest::ParameterBank>(element->tools[0]);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->parameters.getElements(), (std::vector<qix::Object*>{first, second}));
    EXPECT_EQ(element->tools[1]->getClassName(), "LinkBank");
    // Nothing left to gather: nothing changes.
    element->groupLegacyParameterTools();
    EXPECT_EQ(element->tools.size(), 2);
}

TEST_F(ElementTest, TheExposeSwitchShowsOnlyInAVectorOfExposableTools)
{
    qix::Ref<elementtest::TestPlainAnnotated> element(new elementtest::TestPlainAnnotated());
    auto* inTools = new kavel::SharedElement();
    element->tools.append(inTools, false);
    EXPECT_FALSE(inTools->expose.isVisible());
    EXPECT_TRUE(inTools->label.isVisible());

    qix::Ref<elementtest::TestExposingHolder> holder(new elementtest::TestExposingHolder());
    auto* exposed = new kavel::SharedElement();
    holder->exposables.append(exposed, false);
    EXPECT_TRUE(exposed->expose.isVisible());
    EXPECT_TRUE(exposed->expose.getValue());
}

TEST_F(ElementTest, ASelectionLabelsOneElementByPathAndSeveralByName)
{
    TestElement* root = setRoot(makeTree({"a", "b"}));
    kavel::ElementSelection selection;
    selection.add(root->child(0), false, true);
    EXPECT_EQ(selection.getElementLabel(root->child(0)), "root -> a");
    selection.add(root->child(1), false, true);
    EXPECT_EQ(selection.getElementLabel(root->child(0)), "a");
    EXPECT_EQ(selection.getClassName(), "ElementSelection");

    // Members stand for their element, pointers for what they hold.
    qix::ObjectSelection mixed;
    root->part.set(new TestElement(), false);
    mixed.add(&root->child(1)->label, false, false);
    mixed.add(&root->part, false, false);
    mixed.add(root->child(1), false, false);
    kavel::ElementSelection gathered;
    gathered.addElementsOf(mixed, true, true);
    ASSERT_EQ(gathered.size(), 2);
    EXPECT_EQ(gathered.getElement(0), root->child(1));
    EXPECT_EQ(gathered.getElement(1), root->part.get());
}

TEST_F(ElementTest, TheElementTreeShowsListedElementsAndHidesEmbeddedOnes)
{
    TestElement* root = setRoot(makeTree({"a"}));
    qix::Ref<elementtest::TestClassifiedElement> classified(new elementtest::TestClassifiedElement());
    EXPECT_TRUE(kavel::Element::isShownInElementTree(root));
    EXPECT_TRUE(kavel::Element::isShownInElementTree(root->child(0)));
    EXPECT_FALSE(kavel::Element::isShownInElementTree(&classified->embedded));
    EXPECT_FALSE(kavel::Element::isShownInElementTree(classified.get()));
    EXPECT_EQ(kavel::Element::findElementTreeAncestor(&classified->embedded), nullptr);
    EXPECT_EQ(kavel::Element::findElementTreeAncestor(&root->child(0)->label), root->child(0));
    EXPECT_EQ(kavel::Element::findRootElement(&root->child(0)->label), root);
    EXPECT_EQ(kavel::Element::getVariableDisplayName(&root->child(0)->status.message), "a Status -> Message");
}

TEST_F(ElementTest, IndependenceAndTypeColourFollowHowAnElementIsHeld)
{
    TestElement* root = setRoot(makeTree({"a"}));
    auto* part = new TestElement();
    root->part.set(part, false);
    qix::Ref<TestElement> loose(new TestElement());
    EXPECT_TRUE(root->hasIndependentActivation());
    EXPECT_TRUE(root->child(0)->hasIndependentActivation());
    EXPECT_FALSE(part->hasIndependentActivation());
    EXPECT_FALSE(loose->hasIndependentActivation());
    EXPECT_EQ(root->child(0)->getTypeColour(), 0xFFFFFFFFu);

    // A switched-off element still counts as on for requesters of other spaces.
    root->child(0)->activation.setValue(State::inactive);
    qix::ObjectSpace elsewhere("data");
    auto* stranger = new TestElement();
    elsewhere.setRootObject(stranger, false);
    EXPECT_TRUE(root->child(0)->isActiveFor(stranger));
    EXPECT_FALSE(root->child(0)->isActiveFor(root));
    EXPECT_TRUE(root->child(0)->isActiveFor(loose.get()));
}

TEST_F(ElementTest, TimelineCuesPointingAtAnElementAreItsUsers)
{
    TestElement* root = setRoot(makeTree({"a"}));
    auto* cue = new elementtest::TestTimelineCue();
    root->children.append(cue, true);
    cue->target.set(root->child(0), false);
    EXPECT_EQ(root->child(0)->findTimelineCueUsers(), (std::vector<kavel::Element*>{cue}));
    root->child(0)->buddy.set(root->child(0), false);
    EXPECT_EQ(root->child(0)->findTimelineCueUsers().size(), 1u);
}

TEST_F(ElementTest, HiddenReadOnlyAndNonNumericVariablesAreNotAnimatable)
{
    qix::Ref<elementtest::TestSeededElement> element(new elementtest::TestSeededElement());
    EXPECT_TRUE(element->isAnimatable(&element->opacity));
    EXPECT_FALSE(element->isAnimatable(&element->status));
    qix::Ref<TestElement> listing(new TestElement());
    EXPECT_TRUE(listing->isAnimatable(&listing->label));
}
} // namespace

namespace
{
TEST_F(ElementTest, AnOldDescriptionPreviewIsSkippedWithoutAWarning)
{
    qix::Ref<kavel::DescriptionTool> tool(new kavel::DescriptionTool());
    std::vector<juce::String> programReports;
    program->getExecutionContext().addView(new runtime_test::RecordingView(programReports));
    const auto state =
        qix::State::parse(program->getExecutionContext(),
                          "'DescriptionTool {author = \"Ann\", preview = 12, description = \"d\"}", "old");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(tool->loadFromState(program->getExecutionContext(), *state));
    EXPECT_EQ(tool->author.getValue(), "Ann");
    EXPECT_EQ(tool->description.getValue(), "d");
    EXPECT_TRUE(programReports.empty());
    EXPECT_EQ(tool->getFriendlyName(), tool->getClassFriendlyName());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
