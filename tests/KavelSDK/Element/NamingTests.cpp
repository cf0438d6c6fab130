#include "ElementTestSupport.h"

#include <KavelSDK/File/Document.h>

#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using elementtest::ElementTest;
using elementtest::TestElement;
using State = qix::ActivationState;

struct ShortenCase
{
    int maxLength;
    const char* expected;
};

TEST(ElementPaths, LeadingSegmentsAreDroppedWholeAndTheLastIsNeverCut)
{
    const ShortenCase cases[] = {
        {-1, "A -> B -> C"}, {11, "A -> B -> C"}, {10, "B -> C"}, {6, "B -> C"}, {5, "C"}, {2, "C"}, {0, "C"}};
    for (const auto& c : cases)
        EXPECT_EQ(kavel::Element::shortenPath("A -> B -> C", c.maxLength), c.expected) << c.maxLength;
    EXPECT_EQ(kavel::Element::shortenPath("Lonely", 2), "Lonely");
}

TEST_F(ElementTest, APathNamesTheAncestorsAndShortensFromTheFront)
{
    TestElement* root = makeTree({"B"});
    root->label.setValue("A", false);
    TestElement* c = root->child(0)->addChild("C");
    setRoot(root);
    EXPECT_EQ(c->getPath(), "A -> B -> C");
    EXPECT_EQ(c->getPath(6), "B -> C");
    EXPECT_EQ(c->getPath(0), "C");
    EXPECT_EQ(kavel::Element::getObjectPath(&c->label), "A -> B -> C -> Label");
    EXPECT_EQ(kavel::Element::getVariablePath(c, &c->status.message), "Status -> Message");
}

TEST_F(ElementTest, FriendlyNamesComeFromLabelDocumentDeclarationPrototypeOrClass)
{
    qix::Ref<elementtest::TestClassifiedElement> holder(new elementtest::TestClassifiedElement());
    EXPECT_EQ(holder->embedded.getFriendlyName(), "Embedded");
    holder->embedded.label.setValue("Mine", false);
    EXPECT_EQ(holder->embedded.getFriendlyName(), "Mine");

    qix::Class* testClass = qix::findClass("TestElement");
    EXPECT_EQ(static_cast<kavel::Element*>(testClass->getPrototype())->getFriendlyName(),
              testClass->getFriendlyName() + " Default Object");

    qix::Ref<TestElement> plain(new TestElement());
    EXPECT_EQ(plain->getFriendlyName(), testClass->getFriendlyName());

    qix::Ref<kavel::Document> document(new kavel::Document(juce::File(), TestElement::getStaticClass()));
    document->name.setValue("Show", false);
    auto* content = new TestElement();
    document->content.set(content, false);
    EXPECT_EQ(content->getFriendlyName(), "Show");
    EXPECT_TRUE(content->hasIndependentActivation());
    EXPECT_EQ(content->getPath(), "Show");
    EXPECT_EQ(kavel::Element::findRootElement(content->addChild("deep")), content);
}

// The count moves with what changes the output, never with the runtime
// bookkeeping, and wraps around on 64 bits.
TEST_F(ElementTest, TheChangeCountIgnoresBookkeepingAndWeighsListedChildren)
{
    qix::Ref<TestElement> parent(new TestElement());
    const uint64_t start = parent->getChangeCount();
    parent->loading.setValue(State::inactive);
    parent->activation.setValue(State::inactive);
    parent->frameProfileRendered.setValue(true);
    EXPECT_EQ(parent->getChangeCount(), start);
    parent->label.setValue("edited");
    EXPECT_EQ(parent->getChangeCount(), start + 1);
    parent->status.setWarning("counted");
    EXPECT_EQ(parent->getChangeCount(), start + 3);

    const uint64_t before = parent->getChangeCount();
    auto* off = new TestElement();
    off->activation.setValue(State::inactive);
    parent->children.append(off, false);
    EXPECT_EQ(parent->getChangeCount(), before + off->activation.getNumChanges() + 5186);

    auto* on = new TestElement();
    on->label.setValue("x");
    parent->children.append(on, false);
    EXPECT_EQ(parent->getChangeCount(), before + (1 + 5186) + (on->getChangeCount() + 166451 + 0 + 5186));

    auto* part = new TestElement();
    parent->part.set(part, false);
    EXPECT_EQ(parent->getChangeCount(),
              before + (1 + 5186) + (on->getChangeCount() + 166451 + 5186) + (part->getChangeCount() + 166451));

    // A tool's own edits stay out of the count.
    qix::Ref<kavel::DescriptionTool> tool(new kavel::DescriptionTool());
    tool->author.setValue("me");
    EXPECT_EQ(tool->getChangeCount(), 0u);

    qix::Ref<TestElement> wrapping(new TestElement());
    wrapping->setNumChanges(~uint64_t{0} - 9);
    wrapping->children.append(new TestElement(), false);
    EXPECT_EQ(wrapping->getChangeCount(), uint64_t{166451 + 5186 - 10});
}

TEST_F(ElementTest, AStatusIsLoggedOnlyWhenItsMessageChanges)
{
    TestElement* root = setRoot(makeTree({"a"}));
    reported.clear();
    TestElement* a = root->child(0);
    a->status.setWarning("careful");
    a->status.setError("careful");
    a->status.setSuccess({});
    a->status.setError("broken");
    a->status.setError("broken");
    const std::vector<juce::String> expected = {"warning root -> a careful", "error root -> a broken"};
    EXPECT_EQ(reported, expected);
}

struct DeprecationCase
{
    const char* className;
    const char* message;
};

TEST_F(ElementTest, ADeprecatedClassWarnsEveryFrameButLogsOnce)
{
    const DeprecationCase cases[] = {{"TestOldElement", "Old Thing is deprecated."},
                                     {"TestOldExplainedElement", "Older Thing is deprecated. Use a new thing."}};
    for (const auto& c : cases)
    {
        auto* element = static_cast<kavel::Element*>(qix::findClass(c.className)->createObject());
        ASSERT_TRUE(task->space.setRootElement(element, nullptr, true));
        reported.clear();
        element->callUpdate(task->context.frameInformation);
        element->callUpdate(task->context.frameInformation);
        EXPECT_TRUE(element->status.isWarning());
        EXPECT_EQ(element->status.getMessage(), c.message);
        const std::vector<juce::String> expected = {"warning " + element->getPath() + " " + c.message};
        EXPECT_EQ(reported, expected) << c.className;
        task->space.clearRootElement();
    }
}

TEST_F(ElementTest, TheFrameUpdateClearsAStatusThatNoLongerHolds)
{
    TestElement* root = setRoot(makeTree({}));
    root->status.setError("stale");
    root->callUpdate(task->context.frameInformation);
    EXPECT_TRUE(root->status.isSuccess());
    EXPECT_TRUE(root->status.getMessage().isEmpty());
}

// Walks two states of the same shape and gives every pair of uids.
void collectUidPairs(const qix::State& a, const qix::State& b, std::vector<std::pair<uint64_t, uint64_t>>& pairs)
{
    if (a.getUid() != 0 || b.getUid() != 0)
        pairs.emplace_back(a.getUid(), b.getUid());
    if (a.getKind() == qix::State::Kind::WeakPointer && a.getWeakPointerUid() != 0)
        pairs.emplace_back(a.getWeakPointerUid(), b.getWeakPointerUid());
    if (a.getKind() == qix::State::Kind::OwnedPointer && a.getPointedState() != nullptr
        && b.getPointedState() != nullptr)
        collectUidPairs(*a.getPointedState(), *b.getPointedState(), pairs);
    const int n = std::min(a.getNumVariables(), b.getNumVariables());
    for (int i = 0; i < n; ++i)
        if (a.getVariable(i) != nullptr && b.getVariable(i) != nullptr)
            collectUidPairs(*a.getVariable(i), *b.getVariable(i), pairs);
}

TEST_F(ElementTest, ADuplicateMovesEveryUidAndInnerReferenceByOneRandomValue)
{
    TestElement* root = setRoot(makeTree({"a", "b"}));
    root->child(0)->buddy.set(root->child(1), false);
    qix::Ref<kavel::Element> copy(root->duplicate(nullptr));
    ASSERT_NE(copy.get(), nullptr);
    auto* copied = static_cast<TestElement*>(copy.get());
    ASSERT_EQ(copied->children.size(), 2);
    EXPECT_EQ(copied->child(0)->label.getValue(), "a");

    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    collectUidPairs(*root->exportToState(false), *copied->exportToState(false), pairs);
    ASSERT_GE(pairs.size(), 4u);
    const uint64_t key = pairs.front().first ^ pairs.front().second;
    EXPECT_NE(key, 0u);
    for (const auto& p : pairs)
        EXPECT_EQ(p.first ^ p.second, key);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// A thread without a service has no random generator to draw the key from.
TEST_F(ElementTest, ADuplicateOnAThreadWithoutAServiceIsRefused)
{
    TestElement* root = setRoot(makeTree({}));
    std::vector<juce::String> programReports;
    program->getExecutionContext().addView(new runtime_test::RecordingView(programReports));
    kavel::Element* made = root;
    std::thread plain([&]() { made = root->duplicate(nullptr); });
    plain.join();
    EXPECT_EQ(made, nullptr);
    const std::vector<juce::String> expected = {"error Could not duplicate root: no service runs on this thread"};
    EXPECT_EQ(programReports, expected);
}

TEST_F(ElementTest, AnOldStandalonePlayerVariableLoadsIntoTheTransportsPlayer)
{
    qix::Ref<elementtest::TestAnnotated> element(new elementtest::TestAnnotated());
    element->transport.player.set(new kavel::StandalonePlayer(), false);
    const auto state = qix::State::parse(
        program->getExecutionContext(),
        "'TestAnnotated {standalonePlayer = => 'StandalonePlayer {parameters = {speed = 4.0}}}", "test");
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(element->loadFromState(program->getExecutionContext(), *state));
    kavel::StandalonePlayer* player = element->transport.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_DOUBLE_EQ(player->parameters.speed.getValue(), 4);

    // Without such a transport it is an unknown variable.
    qix::Ref<TestElement> plain(new TestElement());
    std::vector<juce::String> programReports;
    program->getExecutionContext().addView(new runtime_test::RecordingView(programReports));
    const auto other = qix::State::parse(program->getExecutionContext(), "'TestElement {standalonePlayer = 1}", "test");
    plain->loadFromState(program->getExecutionContext(), *other);
    ASSERT_EQ(programReports.size(), 1u);
    EXPECT_TRUE(programReports[0].contains("standalonePlayer"));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
