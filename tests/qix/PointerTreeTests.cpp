#include "PointerTestSupport.h"

#include <qix/core/ExecutionContext.h>
#include <qix/core/StateTextParser.h>
#include <qix/core/StateTextWriter.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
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
// --- trees of any depth ----------------------------------------------------------------

// What a traced node and the space tell, in order: "a<" and "a>" around its
// attachVariables, "c" when the space hears of it, "x" when it is detached,
// "d<" and "d>" around its detachVariables, "m<" and "m>" around its
// markDestroying, "k" when the space hears of its destruction, "~" when it
// is deleted; each followed by the node's value.
std::vector<std::string>* traceLog = nullptr;

class PtTraced : public PtNode
{
public:
    ~PtTraced() override { note("~"); }
    void attachVariables() override
    {
        note("a<");
        PtNode::attachVariables();
        note("a>");
    }
    void detachVariables() override
    {
        note("d<");
        PtNode::detachVariables();
        note("d>");
    }
    void markDestroying() override
    {
        note("m<");
        PtNode::markDestroying();
        note("m>");
    }
    void note(const char* what) const
    {
        if (traceLog != nullptr)
            traceLog->push_back(what + std::to_string(value.get()));
    }

    QIX_CLASS(PtTraced, PtNode)
};

class TraceLibrary : public qix::Library
{
public:
    TraceLibrary() { declare<PtTraced>(); }
    juce::String getName() const override { return "PointerTreeTrace"; }
};

struct SpaceTrace : qix::ObjectSpaceView
{
    void objectCreated(qix::Object* object) override { note("c", object); }
    void objectChanged(qix::Object*) override {}
    void objectDestroyed(qix::Object* object) override { note("k", object); }
    void objectDetached(qix::Object* object) override { note("x", object); }
    static void note(const char* what, qix::Object* object)
    {
        if (auto* traced = dynamic_cast<PtTraced*>(object); traced != nullptr && traceLog != nullptr)
            traceLog->push_back(what + std::to_string(traced->value.get()));
    }
};

// Chains of traced nodes through their owned pointer "child"; every seventh
// node also holds two traced leaves in its vector "children".
class DeepTrees : public PointerFixture
{
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new TraceLibrary());
        space->addView(&spaceTrace);
    }

    void TearDown() override
    {
        traceLog = nullptr;
        space->removeView(&spaceTrace);
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("PointerTreeTrace");
        PointerFixture::TearDown();
    }

    static qix::Ref<PtTraced> chain(int levels, bool withLeaves)
    {
        auto root = make<PtTraced>("PtTraced");
        PtTraced* deepest = root.get();
        for (int level = 0; level < levels; ++level)
        {
            deepest->value.set(level, false);
            if (withLeaves && level % 7 == 3)
                for (int i = 0; i < 2; ++i)
                {
                    auto* leaf = fresh<PtTraced>("PtTraced");
                    leaf->value.set(1000000 + 2 * level + i, false);
                    deepest->children.append(leaf, false);
                }
            if (level + 1 < levels)
            {
                auto* next = fresh<PtTraced>("PtTraced");
                deepest->child.set(next, false);
                deepest = next;
            }
        }
        return root;
    }

    // What walking the tree recursively, as attach, detach, markDestroying
    // and the destructors do, tells: parts in the order of the members
    // ("child", then the elements of "children"), and deleted in the order
    // the members go (the elements first).
    static std::vector<std::string> recursively(const PtTraced& root, char phase)
    {
        std::vector<std::string> out;
        const auto tell = [&out](const char* what, const PtTraced& node) {
            out.push_back(what + std::to_string(node.value.get()));
        };
        std::function<void(const PtTraced&)> walk = [&](const PtTraced& node) {
            std::vector<const PtTraced*> parts;
            if (phase != '~' && node.child.get() != nullptr)
                parts.push_back(static_cast<const PtTraced*>(node.child.get()));
            for (int i = 0; i < node.children.size(); ++i)
                parts.push_back(static_cast<const PtTraced*>(node.children[i]));
            if (phase == '~' && node.child.get() != nullptr)
                parts.push_back(static_cast<const PtTraced*>(node.child.get()));
            switch (phase)
            {
                case 'a': tell("a<", node); break;
                case 'd':
                    tell("x", node);
                    tell("d<", node);
                    break;
                case 'm': tell("m<", node); break;
                default: tell("~", node);
            }
            for (const PtTraced* part : parts)
                walk(*part);
            if (phase == 'a')
            {
                tell("a>", node);
                tell("c", node);
            }
            else if (phase == 'd' || phase == 'm')
                tell(phase == 'd' ? "d>" : "m>", node);
        };
        walk(root);
        return out;
    }

    // A destruction: the tree marked, the space told, detached, deleted.
    static std::vector<std::string> destroyedRecursively(const PtTraced& root)
    {
        std::vector<std::string> out = recursively(root, 'm');
        out.push_back("k" + std::to_string(root.value.get()));
        for (const char phase : {'d', '~'})
        {
            const auto more = recursively(root, phase);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }

    // Where a node's own work is first met: its order is that of the
    // recursion at any depth.
    static std::vector<std::string> firstSteps(const std::vector<std::string>& log)
    {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.rfind("a<", 0) == 0 || entry.rfind("d<", 0) == 0 || entry.rfind("m<", 0) == 0 || entry[0] == 'x'
                || entry[0] == 'k' || entry[0] == '~')
                out.push_back(entry);
        return out;
    }

    static std::string firstDifference(const std::vector<std::string>& log, const std::vector<std::string>& expected)
    {
        size_t i = 0;
        while (i < log.size() && i < expected.size() && log[i] == expected[i])
            ++i;
        if (i == log.size() && i == expected.size())
            return {};
        return "at " + std::to_string(i) + ": " + (i < log.size() ? log[i] : "(end)") + " where the recursion has "
               + (i < expected.size() ? expected[i] : "(end)");
    }

    SpaceTrace spaceTrace;
};

// Attaching, detaching and destroying a tree step from holder to held
// object. Trees of ordinary depth see every step in the order of the
// recursion; deeper trees see each node's own work start in that order too,
// and the steps below the first levels wait their turn instead of deepening
// the stack.
TEST_F(DeepTrees, DeepTreesAreWalkedInTheOrderOfTheRecursion)
{
    const struct
    {
        int levels;
        bool wholeOrder;
    } cases[] = {{1, true}, {6, true}, {40, true}, {64, true}, {65, false}, {300, false}, {2000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levels);
        std::vector<std::string> log;
        auto root = chain(c.levels, true);
        const auto attached = recursively(*root, 'a');
        const auto detached = recursively(*root, 'd');
        const auto destroyed = destroyedRecursively(*root);
        const auto expect = [&](const std::vector<std::string>& expected, const char* what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(log.size(), expected.size());
            if (c.wholeOrder)
            {
                EXPECT_EQ(firstDifference(log, expected), "");
            }
            EXPECT_EQ(firstDifference(firstSteps(log), firstSteps(expected)), "");
            log.clear();
        };

        traceLog = &log;
        attach(root.get());
        const int objects = space->getNumObjects();
        EXPECT_EQ(objects, c.levels + 2 * ((c.levels + 3) / 7)) << "the nodes and the leaves";
        expect(attached, "attach");
        root->detach();
        EXPECT_EQ(space->getNumObjects(), 0);
        expect(detached, "detach");
        attach(root.get());
        EXPECT_EQ(space->getNumObjects(), objects);
        log.clear();
        root = {};
        EXPECT_EQ(space->getNumObjects(), 0);
        expect(destroyed, "destroy");
        traceLog = nullptr;
    }
}

// However deep, a tree is attached, detached and let go on an ordinary
// thread stack, attached or not when its last holder lets go.
TEST_F(DeepTrees, TreesOfAnyDepthNeverOverflowTheStack)
{
    constexpr int levels = 100000;
    for (const bool attachedAtTheEnd : {true, false})
    {
        SCOPED_TRACE(attachedAtTheEnd);
        std::thread walking([&] {
            service->setThreadId(platform::getCurrentThreadId());
            auto root = chain(levels, false);
            attach(root.get());
            EXPECT_EQ(space->getNumObjects(), levels);
            const PtNode* deepest = root.get();
            while (deepest->child.get() != nullptr)
                deepest = deepest->child.get();
            EXPECT_TRUE(deepest->isAttached());
            EXPECT_EQ(deepest->value.get(), levels - 1);
            root->detach();
            EXPECT_EQ(space->getNumObjects(), 0);
            EXPECT_FALSE(deepest->isAttached());
            if (attachedAtTheEnd)
                attach(root.get());
            root = {};
            EXPECT_EQ(space->getNumObjects(), 0);
        });
        walking.join();
        service->setThreadId(platform::getCurrentThreadId());
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
