#include "PointerTestSupport.h"

#include <qix/core/ExecutionContext.h>
#include <qix/core/StateTextParser.h>
#include <qix/core/StateTextWriter.h>

#include <juce_core/juce_core.h>

#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
// A tree of owned vectors, owned pointers and weak pointers in the space "data":
// root -> children[0..2], each with a child; each child links to the next
// sibling's child, the last one to the root's position.
class Trees : public PointerFixture
{
protected:
    qix::Ref<PtNode> build()
    {
        auto root = make();
        root->value.set(100);
        for (int i = 0; i < 3; ++i)
        {
            PtNode* node = fresh();
            node->value.set(i);
            node->child.set(fresh<PtLeaf>("PtLeaf"), false);
            node->child.get()->value.set(10 + i);
            root->children.append(node, false);
        }
        attach(root.get());
        for (int i = 0; i < 2; ++i)
            root->children[i]->link.set(root->children[i + 1]->child.get(), false);
        static_cast<qix::ObjectWeakPointer&>(root->children[2]->link).set(root.get(), false);
        return root;
    }

    static qix::StatePtr tracked(const qix::Object& object) { return qix::exportObjectToState(object, 0); }
};
} // namespace

TEST_F(Trees, SaveAndLoadIntoAnotherSpaceGivesTheSameState)
{
    auto root = build();
    const auto state = tracked(*root);
    const juce::String text = state->toText();

    // A second space of the same name in another service: the copy's weak
    // pointers find their targets among the copies.
    qix::Service other("other");
    qix::ObjectSpace otherSpace("data");
    other.addObjectSpace(&otherSpace);
    program->removeService(service.get());
    program->addService(&other);
    other.setThreadId(platform::getCurrentThreadId());
    service->setThreadId(qix::invalidThreadId);

    qix::ExecutionContext context;
    qix::Ref<qix::Object> copy(qix::Object::createObjectFromState(context, *state, &otherSpace, 0, nullptr));
    ASSERT_TRUE(copy);
    copy->attach(&otherSpace, nullptr, nullptr);
    auto* copied = static_cast<PtNode*>(copy.get());
    EXPECT_EQ(copied->getUid(), root->getUid()) << "uids travel with the State";
    EXPECT_EQ(tracked(*copied)->toText(), text);
    ASSERT_EQ(copied->children.size(), 3);
    EXPECT_EQ(copied->children[0]->link.get(), copied->children[1]->child.get());
    EXPECT_EQ(copied->children[2]->link.get(), copied);
    EXPECT_NE(copied->children[0]->link.get(), root->children[1]->child.get());

    copy->detach();
    other.setThreadId(qix::invalidThreadId);
    program->removeService(&other);
    other.removeObjectSpace(&otherSpace);
    program->addService(service.get());
    service->setThreadId(platform::getCurrentThreadId());
    root->detach();
}

TEST_F(Trees, CloneCopiesOwnedPartsAndKeepsWeakTargets)
{
    auto root = build();
    qix::Ref<qix::Object> clone(root->clone());
    ASSERT_TRUE(clone);
    auto* copied = static_cast<PtNode*>(clone.get());
    EXPECT_TRUE(stateOf(*copied)->equals(*stateOf(*root)));
    EXPECT_NE(copied->children[0], root->children[0]) << "owned parts are copied";
    EXPECT_NE(copied->children[0]->child.get(), root->children[0]->child.get());
    EXPECT_FALSE(copied->children.equals(root->children)) << "owned pointers compare by identity";
    EXPECT_EQ(copied->children[0]->link.get(), root->children[1]->child.get()) << "weak pointers keep their targets";

    // Copying back into the original keeps its objects.
    PtNode* kept = root->children[1];
    copied->children[1]->value.set(42);
    copied->copyTo(*root);
    EXPECT_EQ(root->children[1], kept);
    EXPECT_EQ(kept->value.get(), 42);
    root->detach();
}

TEST_F(Trees, WeakPointersSurviveDetachAndReattachOfTheirTargets)
{
    auto root = build();
    PtNode* sibling = root->children[1];
    PtNode* target = sibling->child.get();
    const qix::VariableAddress where(target);

    // Take the sibling out, as a deletion that can be undone would.
    const qix::Ref<PtNode> keep(sibling);
    root->children.remove(sibling, true);
    sibling->detach();
    EXPECT_FALSE(target->isAttached());
    EXPECT_EQ(root->children[0]->link.get(), nullptr);
    EXPECT_EQ(root->children[0]->link.getAddress(), where);
    const auto whileAway = stateOf(root->children[0]->link);

    // Back under new uids, then under the old ones.
    root->children.insert(1, sibling, true, false);
    sibling->attach(space.get(), nullptr, &root->children);
    ASSERT_TRUE(target->isAttached());
    EXPECT_EQ(root->children[0]->link.get(), nullptr) << "a new uid: the address names nothing";

    sibling->detach();
    target->setUid(where.getUid());
    sibling->attach(space.get(), nullptr, &root->children);
    EXPECT_EQ(root->children[0]->link.get(), target);
    EXPECT_TRUE(stateOf(root->children[0]->link)->equals(*whileAway));
    root->detach();
}

TEST_F(Trees, NoLeaksWhenTheRootGoes)
{
    struct Deletions : qix::View
    {
        int count = 0;
        void objectDeleted(qix::Object*) override { ++count; }
    } deletions;
    {
        auto root = build();
        root->visitVariables([&](qix::Object*) { return true; });
        for (int i = 0; i < 3; ++i)
        {
            deletions.observe(root->children[i]);
            deletions.observe(root->children[i]->child.get());
        }
        root->detach();
    }
    EXPECT_EQ(deletions.count, 6);
    EXPECT_EQ(space->getNumObjects(), 0);
}

// Objects built in code can nest deeper than any reader takes. Their export
// stops below the reader's limit without recursing further, on a thread with
// an ordinary stack, and leaves a State that the writer refuses; a tree the
// reader can take is exported whole.
TEST_F(Trees, ExportOfATreeDeeperThanAReaderTakesIsCutAndRefusedByTheWriter)
{
    for (const int depth : {100, 170, 1000, 20000})
    {
        SCOPED_TRACE(depth);
        // Built from the top: each node is attached alone, never a deep tree at once.
        auto root = make();
        std::vector<PtNode*> chain{root.get()};
        for (int level = 1; level < depth; ++level)
        {
            PtNode* node = fresh();
            node->value.set(level);
            chain.back()->child.set(node, false);
            chain.push_back(node);
        }

        qix::StatePtr state;
        std::thread exporting([&] { state = stateOf(*root); });
        exporting.join();
        ASSERT_NE(state, nullptr);
        // Two States a level: the member and the pointee.
        const bool fits = 2 * depth < qix::StateTextWriter::maximumNesting;
        EXPECT_EQ(qix::StateTextWriter::isTooDeep(*state), !fits);
        juce::MemoryOutputStream text;
        qix::StateTextWriter writer(text, nullptr);
        writer.write(*state);
        EXPECT_EQ(writer.succeeded(), fits);
        if (fits)
        {
            qix::ExecutionContext& context = program->getExecutionContext();
            auto reread = qix::State::parse(context, text.toString(), "exported");
            ASSERT_NE(reread, nullptr) << allErrors().joinIntoString("\n");
            auto copy = make();
            EXPECT_TRUE(copy->loadFromState(context, *reread));
            EXPECT_TRUE(allErrors().isEmpty()) << allErrors().joinIntoString("\n");
            EXPECT_TRUE(stateOf(*copy)->equals(*state));
        }
        // Taken apart from the bottom, as it was built.
        for (auto node = chain.rbegin() + 1; node != chain.rend(); ++node)
            (*node)->child.set(nullptr, false);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
