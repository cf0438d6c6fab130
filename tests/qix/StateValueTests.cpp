#include "StateTestSupport.h"

#include <qix/core/Class.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace qix;
using namespace qix::testing;

TEST(StateValue, NewStateIsVoidWithoutLabels)
{
    State s;
    EXPECT_EQ(s.getKind(), State::Kind::Void);
    EXPECT_EQ(s.getChangeNumber(), -1);
    EXPECT_EQ(s.getUid(), 0u);
    EXPECT_EQ(s.version, 0);
    EXPECT_EQ(s.getClassExpression(), nullptr);
    EXPECT_TRUE(s.getStreamName().isEmpty());
}

TEST(StateValue, SetKindKeepsTheValueOnlyWhenTheKindIsUnchanged)
{
    State s(juce::String("text"));
    s.setKind(State::Kind::String);
    EXPECT_EQ(s.getString(), "text");

    s.setKind(State::Kind::Integer);
    EXPECT_EQ(s.getInteger(), 0);
    s.setKind(State::Kind::String);
    EXPECT_TRUE(s.getString().isEmpty());
}

TEST(StateValue, KindNames)
{
    EXPECT_EQ(State::getKindName(State::Kind::WeakPointer), "weakPointer");
    EXPECT_EQ(State::getKindName(State::Kind::ClassExpression), "classExpression");
    EXPECT_EQ(State::getKindName(10), "buffer");
    EXPECT_EQ(State::getKindName(11), "???");
    EXPECT_EQ(State::getKindName(-1), "???");
}

TEST(StateValue, AddVariableTurnsAnyStateIntoAList)
{
    State s(juce::String("discarded"));
    s.addVariable("a", in(1));
    s.addVariable("first", in(0), true);
    ASSERT_EQ(s.getKind(), State::Kind::Variables);
    ASSERT_EQ(s.getNumVariables(), 2);
    EXPECT_EQ(s.getVariableEntry(0).name, "first");
    EXPECT_EQ(s.getVariableEntry(1).name, "a");
    EXPECT_TRUE(s.getString().isEmpty());
}

TEST(StateValue, NonListsHaveNoVariables)
{
    State s(int64_t(3));
    EXPECT_EQ(s.getNumVariables(), 0);
    EXPECT_EQ(s.findVariable("a"), nullptr);
    s.removeVariable("a");
    s.removeVoidVariables();
    EXPECT_EQ(s.getInteger(), 3);
}

TEST(StateValue, DuplicateNamesFindAndRemoveTheFirst)
{
    auto s = list({{"a", in(1)}, {"b", in(2)}, {"a", in(3)}});
    EXPECT_EQ(s->findVariable("a")->getInteger(), 1);
    s->removeVariable("a");
    ASSERT_EQ(s->getNumVariables(), 2);
    EXPECT_EQ(s->getVariableEntry(0).name, "b");
    EXPECT_EQ(s->findVariable("a")->getInteger(), 3);
}

TEST(StateValue, RemovingAllVoidVariablesLeavesVoidButKeepsTheLabels)
{
    auto s = tagged(list({{"a", vd()}, {"b", vd()}}), nullptr, 5, 2);
    s->removeVoidVariables();
    EXPECT_EQ(s->getKind(), State::Kind::Void);
    EXPECT_EQ(s->getUid(), 5u);
    EXPECT_EQ(s->version, 2);

    auto mixed = list({{"a", vd()}, {"b", in(1)}, {"c", vd()}});
    mixed->removeVoidVariables();
    ASSERT_EQ(mixed->getNumVariables(), 1);
    EXPECT_EQ(mixed->getVariableEntry(0).name, "b");
}

TEST(StateValue, AssignSharesChildrenWhileRenewUidsCopiesThem)
{
    auto child = in(1);
    auto original = list({{"a", child}});

    State assigned(*original);
    auto renewed = original->renewUids(0);
    child->setInteger(2);

    EXPECT_EQ(assigned.findVariable("a")->getInteger(), 2);
    EXPECT_EQ(renewed->findVariable("a")->getInteger(), 1);
}

TEST(StateValue, RenewUidsMovesReferencesInsideTheTreeOnly)
{
    const uint64_t key = 0x5a5a0000ffffull;
    auto root = tagged(list({{"self", weak(1)},
                             {"outside", weak(7)},
                             {"nil", weak(0)},
                             {"child", owned(tagged(list({{"back", weak(2)}}), nullptr, 2))}}),
                       "Foo", 1, 3);
    root->setChangeNumber(12);

    auto copy = root->renewUids(key);
    EXPECT_EQ(copy->getUid(), 1 ^ key);
    EXPECT_EQ(copy->version, 3);
    EXPECT_EQ(copy->getChangeNumber(), -1);
    EXPECT_EQ(copy->getClassExpression(), expr("Foo"));
    EXPECT_EQ(copy->findVariable("self")->getWeakPointerUid(), 1 ^ key);
    EXPECT_EQ(copy->findVariable("outside")->getWeakPointerUid(), 7u);
    EXPECT_EQ(copy->findVariable("nil")->getWeakPointerUid(), 0u);
    auto& pointed = copy->findVariable("child")->getPointedState();
    EXPECT_EQ(pointed->getUid(), 2 ^ key);
    EXPECT_EQ(pointed->findVariable("back")->getWeakPointerUid(), 2 ^ key);
    EXPECT_NE(pointed.get(), root->findVariable("child")->getPointedState().get());
    EXPECT_EQ(root->getUid(), 1u);
}

TEST(StateValue, ClearUidsReachesEveryLevel)
{
    auto root =
        tagged(list({{"child", owned(tagged(list({{"x", tagged(in(1), nullptr, 9)}}), nullptr, 2))}}), nullptr, 1);
    root->clearUids();
    EXPECT_EQ(root->getUid(), 0u);
    auto& pointed = root->findVariable("child")->getPointedState();
    EXPECT_EQ(pointed->getUid(), 0u);
    EXPECT_EQ(pointed->findVariable("x")->getUid(), 0u);
}

TEST(StateValue, EqualityTable)
{
    const std::string bytes = "abcd";
    StatePtr foreign = new State();
    foreign->setBuffer(bytes.size(), bytes.data(), false);
    auto withStream = in(1);
    withStream->setStreamName("somewhere");
    withStream->setChangeNumber(4);

    struct Case
    {
        const char* what;
        StatePtr a, b;
        bool equal;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"change number and stream name are ignored", in(1), withStream, true},
        {"uid", tagged(in(1), nullptr, 1), in(1), false},
        {"version", tagged(in(1), nullptr, 0, 1), in(1), false},
        {"class tag", tagged(in(1), "Foo"), tagged(in(1), "Bar"), false},
        {"kind", in(1), bo(true), false},
        {"reals by bits: zeros", re(0.0), re(-0.0), false},
        {"reals by bits: the same NaN", re(nan), re(nan), true},
        {"strings", st("a"), st("a"), true},
        {"names", list({{"a", in(1)}}), list({{"b", in(1)}}), false},
        {"nested values", list({{"a", list({{"b", in(1)}})}}), list({{"a", list({{"b", in(1)}})}}), true},
        {"nested differences", list({{"a", list({{"b", in(1)}})}}), list({{"a", list({{"b", in(2)}})}}), false},
        {"list lengths", list({{"a", in(1)}}), list({{"a", in(1)}, {"a", in(1)}}), false},
        {"owned pointers by content", owned(in(1)), owned(in(1)), true},
        {"buffers with equal bytes", buffer("abcd"), buffer("abcd"), true},
        {"buffers owned or not", buffer("abcd"), foreign, false},
        {"buffers with other bytes", buffer("abcd"), buffer("abce"), false},
        {"class expressions", cls("Foo"), cls("Foo"), true},
        {"weak pointers", weak(3), weak(4), false},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << c.what;
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << c.what;
        if (c.equal)
        {
            EXPECT_EQ(c.a->hash(), c.b->hash()) << c.what;
        }
    }
}

TEST(StateValue, CheckKindNamesBothKindsAndTheState)
{
    State s(1.5);
    juce::String error;
    EXPECT_FALSE(s.checkKind(State::Kind::Integer, error));
    EXPECT_EQ(error, "Wrong type: expected integer, found real (in 1.5)");

    auto nested = list({{"a", list({{"b", list({{"c", in(1)}})}})}});
    EXPECT_FALSE(nested->checkKind(State::Kind::String, error));
    EXPECT_EQ(error, "Wrong type: expected string, found variables (in {a = {b = {...}}})");
    EXPECT_TRUE(nested->checkKind(State::Kind::Variables, error));
}

TEST(StateValue, BufferCopiesDuplicateOwnedBytesAndShareForeignOnes)
{
    const std::string bytes = "0123456789";
    StateBuffer own;
    own.set(bytes.size(), bytes.data(), true);
    StateBuffer foreign;
    foreign.set(bytes.size(), bytes.data(), false);

    StateBuffer ownCopy(own), foreignCopy(foreign);
    EXPECT_TRUE(ownCopy.owned);
    EXPECT_NE(ownCopy.data, own.data);
    EXPECT_EQ(std::string(static_cast<const char*>(ownCopy.data), 10), bytes);
    EXPECT_FALSE(foreignCopy.owned);
    EXPECT_EQ(foreignCopy.data, bytes.data());

    void* released = own.releaseData();
    EXPECT_EQ(own.size, 0u);
    EXPECT_EQ(own.data, nullptr);
    EXPECT_FALSE(own.owned);
    std::free(released);
}

// A State keeps one value for its kind; the getters of the other kinds read
// their empty value, never the bytes of another kind's value.
TEST(StateValue, GettersOfOtherKindsReadEmptyValues)
{
    const char bytes[] = "abcd";
    StatePtr buffer = new State();
    buffer->setBuffer(4, bytes, true);
    StatePtr owned = new State();
    owned->setOwnedPointer(in(3));
    const StatePtr states[] = {st("text"), in(-5), re(2.5), buffer, owned, list({{"a", in(1)}}), vd()};
    for (const auto& s : states)
    {
        const auto kind = s->getKind();
        SCOPED_TRACE(State::getKindName(kind).toStdString());
        if (kind != State::Kind::String)
        {
            EXPECT_TRUE(s->getString().isEmpty());
        }
        if (kind != State::Kind::Integer && kind != State::Kind::Real)
        {
            EXPECT_EQ(s->getInteger(), 0);
            EXPECT_EQ(s->getWeakPointerUid(), 0u);
            EXPECT_FALSE(s->getBoolean());
        }
        if (kind != State::Kind::OwnedPointer)
        {
            EXPECT_EQ(s->getPointedState(), nullptr);
        }
        if (kind != State::Kind::Buffer)
        {
            const State& constant = *s;
            EXPECT_EQ(constant.getBuffer().size, 0u);
            EXPECT_EQ(constant.getBuffer().data, nullptr);
            // Reading through a State held for writing leaves its kind.
            EXPECT_EQ(s->getBuffer().size, 0u);
            EXPECT_EQ(s->getKind(), kind);
        }
        EXPECT_EQ(s->getClassExpressionValue(), nullptr);
    }
    // A kind change releases the old value and starts from the empty one.
    StatePtr changing = st("gone");
    changing->setInteger(7);
    EXPECT_EQ(changing->getInteger(), 7);
    changing->addVariable("x", in(1));
    changing->setString("back");
    EXPECT_EQ(changing->getString(), "back");
    EXPECT_EQ(changing->getNumVariables(), 0);
}

// Lists keep their order through insertions at the front, removals and
// copies, also past the room first reserved.
TEST(StateValue, ListsGrowAndShrinkInOrder)
{
    StatePtr s = new State();
    for (int i = 0; i < 40; ++i)
        s->addVariable("v" + juce::String(i), in(i), i % 2 == 1);
    ASSERT_EQ(s->getNumVariables(), 40);
    // Odd numbers went to the front, the last one first.
    EXPECT_EQ(s->getVariableEntry(0).name, "v39");
    EXPECT_EQ(s->getVariableEntry(19).name, "v1");
    EXPECT_EQ(s->getVariableEntry(20).name, "v0");
    EXPECT_EQ(s->getVariableEntry(39).name, "v38");
    s->removeVariable("v1");
    s->removeVariableAt(0);
    EXPECT_EQ(s->getNumVariables(), 38);
    EXPECT_EQ(s->getVariableEntry(0).name, "v37");
    EXPECT_EQ(s->getVariableEntry(18).name, "v0");
    State copy(*s);
    EXPECT_TRUE(copy.equals(*s));
    EXPECT_EQ(copy.getVariable(5).get(), s->getVariable(5).get()) << "a copy shares its children";
    // A name taken from the list itself survives the list growing.
    s->addVariable(s->getVariableEntry(0).name, in(99), true);
    EXPECT_EQ(s->getVariableEntry(0).name, "v37");
    EXPECT_EQ(s->getVariableEntry(1).name, "v37");
}

// Lists of every length around the sizes their memory comes in keep their
// variables in order through growing, copying over lists of other lengths
// and shrinking.
TEST(StateValue, ListsOfEveryShortLengthSurviveCopiesAndShrinking)
{
    const auto made = [](int length, bool reserved) {
        StatePtr s = new State();
        if (reserved)
            s->reserveVariables(length);
        for (int i = 0; i < length; ++i)
            s->addVariable("v" + juce::String(i), i % 3 == 2 ? StatePtr(new State()) : in(i));
        return s;
    };
    const auto expectList = [](const State& s, int length) {
        ASSERT_EQ(s.getNumVariables(), length);
        for (int i = 0; i < length; ++i)
        {
            EXPECT_EQ(s.getVariableEntry(i).name, "v" + juce::String(i));
            EXPECT_EQ(s.getVariable(i)->getInteger(), i % 3 == 2 ? 0 : i);
        }
    };
    for (int length = 0; length <= 10; ++length)
        for (int other = 0; other <= 10; ++other)
        {
            SCOPED_TRACE("length " + std::to_string(length) + " over " + std::to_string(other));
            StatePtr s = made(other, other % 2 == 0);
            s->assign(*made(length, length % 2 == 1));
            expectList(*s, length);
            s->removeVoidVariables();
            const int kept = length - length / 3;
            ASSERT_EQ(s->getNumVariables(), kept);
            while (s->getNumVariables() > 1)
                s->removeVariableAt(0);
            s->addVariable("first", in(-1), true);
            ASSERT_EQ(s->getNumVariables(), kept > 0 ? 2 : 1);
            EXPECT_EQ(s->getVariableEntry(0).name, "first");
            if (kept > 0)
            {
                const int last = (length - 1) % 3 == 2 ? length - 2 : length - 1;
                EXPECT_EQ(s->getVariableEntry(1).name, "v" + juce::String(last));
            }
        }
}

TEST(StateValue, GetClassWithoutTagSaysSo)
{
    State s;
    juce::String error("stale");
    EXPECT_EQ(s.getClass(&error), nullptr);
    EXPECT_EQ(error, "no class expression");

    auto unknown = tagged(in(1), "NoSuchClassAnywhere");
    EXPECT_EQ(unknown->getClass(&error), nullptr);
    EXPECT_TRUE(error.isNotEmpty());
}

TEST(StateValue, ClassListOfAList)
{
    EXPECT_TRUE(in(1)->getClassList().empty());
    EXPECT_TRUE(list({{"a", cls("NoSuchClassAnywhere")}, {"b", in(1)}})->getClassList().empty());
}

TEST(StateMapTest, FirstEntryWinsAndOrderIsKept)
{
    StateMap map;
    map.set("a", in(1));
    map.set("b", in(2));
    map.set("a", in(3));
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.getInteger("a", 0), 3);

    map.getOrCreate("c");
    EXPECT_TRUE(map.contains("c"));
    EXPECT_EQ(map.get("c"), nullptr);
    EXPECT_EQ(map.indexOf("missing"), -1);

    map.remove("a");
    EXPECT_EQ(map.getEntryName(0), "b");
    EXPECT_EQ(map.getEntryName(1), "c");
}

// Names are found whole: not by a shared beginning or a shared first
// character, not a prefix of a longer one, and names beyond ASCII as written.
TEST(StateMapTest, NamesAreFoundExactly)
{
    StateMap map;
    const char* const names[] = {"minimum", "min", "maximum", "", "m\xc3\xa9tre", "m\xc3\xa8tre", "minimumValue"};
    for (size_t i = 0; i < std::size(names); ++i)
        map.set(juce::String::fromUTF8(names[i]), in(static_cast<int>(i)));
    for (size_t i = 0; i < std::size(names); ++i)
    {
        SCOPED_TRACE(names[i]);
        // A copy of its own, so that the text is not the entry's.
        const juce::String copy = juce::String::fromUTF8(names[i]);
        EXPECT_EQ(map.indexOf(copy), static_cast<int>(i));
        EXPECT_EQ(map.getInteger(copy, -1), static_cast<int>(i));
    }
    for (const char* missing : {"minimu", "minimumV", "M", "mi", "m\xc3\xa9tres", "maximum "})
        EXPECT_EQ(map.indexOf(juce::String::fromUTF8(missing)), -1) << missing;
}

TEST(StateMapTest, TypedGettersFallBackOnMissingOrOtherKinds)
{
    StateMap map;
    map.set("zero", in(0));
    map.set("flag", bo(false));
    map.set("text", st("x"));
    map.set("real", re(2.5));

    EXPECT_TRUE(map.getBoolean("missing", true));
    EXPECT_TRUE(map.getBoolean("zero", true));
    EXPECT_FALSE(map.getBoolean("flag", true));
    EXPECT_EQ(map.getInteger("text", 7), 7);
    EXPECT_EQ(map.getString("text", "d"), "x");
    EXPECT_EQ(map.getReal("real", 0), 2.5);
    EXPECT_EQ(map.getReal("zero", 1.0), 1.0);
    EXPECT_EQ(map.getClass("text", nullptr), nullptr);
}

TEST(StateMapTest, MergeSharesTheOtherMapsStates)
{
    StateMap a, b;
    a.set("x", in(1));
    b.set("x", in(2));
    b.set("y", in(3));
    a.mergeFrom(b);
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(a.get("x").get(), b.get("x").get());
    EXPECT_EQ(a.getEntryName(1), "y");
}

namespace
{
// The core classes registered, as the program has them.
class StateClassLookup : public ::testing::Test
{
protected:
    void SetUp() override { initializeCoreLibraries(); }
    void TearDown() override
    {
        TopLevelLibrary::getInstance().releasePrototypes();
        shutdownCoreLibraries();
    }
};
} // namespace

// The labels (class expression, uid, version) of a State go with it through
// every copy and every way of changing them, and the class found for its
// expression goes with the expression: it is never that of another.
TEST_F(StateClassLookup, LabelsGoWithTheirStateThroughCopiesAndChanges)
{
    const Class* objectClass = findClass("Object");
    const Class* libraryClass = findClass("Library");
    ASSERT_NE(objectClass, nullptr);
    ASSERT_NE(libraryClass, nullptr);

    struct Case
    {
        const char* what;
        std::function<StatePtr()> make;
        const char* expression;
        const Class* classObject;
        uint64_t uid;
        int32_t version;
    };
    const auto labelled = [] { return tagged(in(4), "Library", 7, 3); };
    const Case cases[] = {
        {"labelled", labelled, "Library", libraryClass, 7, 3},
        {"copied", [&] { return StatePtr(new State(*labelled())); }, "Library", libraryClass, 7, 3},
        {"assigned over another label",
         [&] {
             StatePtr s = tagged(st("x"), "Object", 1, 1);
             EXPECT_EQ(s->getClass(), objectClass);
             *s = *labelled();
             return s;
         },
         "Library", libraryClass, 7, 3},
        {"assigned from a State without labels",
         [&] {
             StatePtr s = labelled();
             s->assign(*in(4));
             return s;
         },
         nullptr, nullptr, 0, 0},
        {"expression changed after its class was found",
         [&] {
             StatePtr s = labelled();
             EXPECT_EQ(s->getClass(), libraryClass);
             s->setClassExpression(objectClass->getExpression());
             return s;
         },
         "Object", objectClass, 7, 3},
        {"class set, then copied",
         [&] {
             State s(int64_t(4));
             s.setClass(objectClass);
             s.setUid(7);
             s.version = 3;
             return StatePtr(new State(s));
         },
         "Object", objectClass, 7, 3},
        {"expression removed",
         [&] {
             StatePtr s = labelled();
             EXPECT_EQ(s->getClass(), libraryClass);
             s->setClassExpression(nullptr);
             return s;
         },
         nullptr, nullptr, 7, 3},
        {"written and read back",
         [&] {
             ExecutionContext silent;
             return State::parse(silent, labelled()->toText(), "labels");
         },
         "Library", libraryClass, 7, 3},
        {"a copy's original changed",
         [&] {
             StatePtr original = labelled();
             StatePtr copy = new State(*original);
             original->setClassExpression(objectClass->getExpression());
             original->setClassExpression(nullptr);
             return copy;
         },
         "Library", libraryClass, 7, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const StatePtr s = c.make();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getInteger(), 4);
        if (c.expression == nullptr)
        {
            EXPECT_EQ(s->getClassExpression(), nullptr);
        }
        else
        {
            ASSERT_NE(s->getClassExpression(), nullptr);
            EXPECT_EQ(s->getClassExpression()->toString(), c.expression);
        }
        EXPECT_EQ(s->getClass(), c.classObject);
        EXPECT_EQ(s->getUid(), c.uid);
        EXPECT_EQ(s->version, c.version);
        ExecutionContext silent;
        const StatePtr reread = State::parse(silent, s->toText(), "again");
        ASSERT_NE(reread, nullptr);
        EXPECT_TRUE(s->equals(*reread));
    }
}

// The name of the text a State was read from and its class expression are
// kept together, apart from the State: each comes and goes without the other.
TEST_F(StateClassLookup, StreamNameAndClassExpressionComeAndGoApart)
{
    const Class* libraryClass = findClass("Library");
    ASSERT_NE(libraryClass, nullptr);
    const auto named = [](StatePtr s, const char* streamName) {
        s->setStreamName(streamName);
        return s;
    };

    struct Case
    {
        const char* what;
        std::function<StatePtr()> make;
        const char* streamName;
        const Class* classObject;
    };
    const Case cases[] = {
        {"a stream name alone", [&] { return named(in(4), "a.state"); }, "a.state", nullptr},
        {"a class set after the stream name",
         [&] {
             StatePtr s = named(in(4), "a.state");
             s->setClass(libraryClass);
             return s;
         },
         "a.state", libraryClass},
        {"a name set on a labelled State", [&] { return named(tagged(in(4), "Library"), "a.state"); }, "a.state",
         libraryClass},
        {"the expression removed, the name kept",
         [&] {
             StatePtr s = named(tagged(in(4), "Library"), "a.state");
             EXPECT_EQ(s->getClass(), libraryClass);
             s->setClassExpression(nullptr);
             return s;
         },
         "a.state", nullptr},
        {"the name cleared, the expression kept", [&] { return named(named(tagged(in(4), "Library"), "a.state"), ""); },
         "", libraryClass},
        {"both removed",
         [&] {
             StatePtr s = named(tagged(in(4), "Library"), "a.state");
             s->setClassExpression(nullptr);
             s->setStreamName({});
             return s;
         },
         "", nullptr},
        {"copied", [&] { return StatePtr(new State(*named(tagged(in(4), "Library"), "a.state"))); }, "a.state",
         libraryClass},
        {"assigned from a State with a name only",
         [&] {
             StatePtr s = named(tagged(in(1), "Library"), "old.state");
             s->assign(*named(in(4), "a.state"));
             return s;
         },
         "a.state", nullptr},
        {"assigned from a State with neither",
         [&] {
             StatePtr s = named(tagged(in(1), "Library"), "old.state");
             s->assign(*in(4));
             return s;
         },
         "", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const StatePtr s = c.make();
        EXPECT_EQ(s->getInteger(), 4);
        EXPECT_EQ(s->getStreamName(), c.streamName);
        juce::String error;
        EXPECT_EQ(s->getClass(&error), c.classObject);
        if (c.classObject == nullptr)
        {
            EXPECT_EQ(s->getClassExpression(), nullptr);
            EXPECT_EQ(error, "no class expression");
        }
    }
}

// A State's kind and its label are kept side by side: a value of every kind
// replaced by one of every other keeps the class expression and the name of
// its text, and losing them keeps the value.
TEST_F(StateClassLookup, ValuesOfEveryKindComeAndGoUnderALabel)
{
    const Class* libraryClass = findClass("Library");
    ASSERT_NE(libraryClass, nullptr);
    const int marker = 0;
    const uint8_t bytes[] = {1, 2, 3};
    struct Kind
    {
        State::Kind kind;
        std::function<void(State&)> set;
    };
    const Kind kinds[] = {
        {State::Kind::Void, [](State& s) { s.setVoid(); }},
        {State::Kind::Boolean, [](State& s) { s.setBoolean(true); }},
        {State::Kind::Integer, [](State& s) { s.setInteger(-7); }},
        {State::Kind::Real, [](State& s) { s.setReal(0.5); }},
        {State::Kind::String, [](State& s) { s.setString("text"); }},
        {State::Kind::WeakPointer, [](State& s) { s.setWeakPointer(42); }},
        {State::Kind::OwnedPointer, [](State& s) { s.setOwnedPointer(in(3)); }},
        {State::Kind::Variables, [](State& s) { s.setKind(State::Kind::Variables); }},
        {State::Kind::ClassExpression, [&](State& s) { s.setClassValue(libraryClass); }},
        {State::Kind::NativePointer, [&](State& s) { s.setNativePointer(&marker); }},
        {State::Kind::Buffer, [&](State& s) { s.setBuffer(sizeof(bytes), bytes, true); }},
    };
    // The four labels a State may carry, each set, checked as set and cleared.
    struct Label
    {
        const char* name;
        std::function<void(State&)> set;
        std::function<bool(const State&)> isSet;
        std::function<void(State&)> clear;
    };
    const Label labels[] = {
        {"class", [&](State& s) { s.setClass(libraryClass); },
         [&](const State& s) { return s.getClass() == libraryClass; }, [](State& s) { s.setClassExpression(nullptr); }},
        {"stream name", [](State& s) { s.setStreamName("a.state"); },
         [](const State& s) { return s.getStreamName() == "a.state"; }, [](State& s) { s.setStreamName({}); }},
        {"uid", [](State& s) { s.setUid(0x1234); }, [](const State& s) { return s.getUid() == 0x1234; },
         [](State& s) { s.setUid(0); }},
        {"change number", [](State& s) { s.setChangeNumber(0); },
         [](const State& s) { return s.getChangeNumber() == 0; }, [](State& s) { s.setChangeNumber(-1); }},
    };
    constexpr int labelCount = static_cast<int>(std::size(labels));
    int pair = 0;
    for (const auto& from : kinds)
        for (const auto& to : kinds)
        {
            SCOPED_TRACE(State::getKindName(from.kind) + " to " + State::getKindName(to.kind));
            StatePtr s = new State();
            from.set(*s);
            for (const auto& label : labels)
                label.set(*s);
            to.set(*s);
            EXPECT_EQ(s->getKind(), to.kind);
            for (const auto& label : labels)
                EXPECT_TRUE(label.isSet(*s)) << label.name;
            const StatePtr labelledCopy = new State(*s);
            EXPECT_TRUE(labelledCopy->equals(*s));
            for (const auto& label : labels)
                EXPECT_TRUE(label.isSet(*labelledCopy)) << label.name;
            // The labels go one by one, starting at a different one for each
            // pair: those left stay, and so does the kind.
            for (int cleared = 0; cleared < labelCount; ++cleared)
            {
                labels[(pair + cleared) % labelCount].clear(*s);
                EXPECT_EQ(s->getKind(), to.kind);
                for (int left = cleared + 1; left < labelCount; ++left)
                    EXPECT_TRUE(labels[(pair + left) % labelCount].isSet(*s))
                        << labels[(pair + left) % labelCount].name << " after " << cleared + 1 << " cleared";
            }
            EXPECT_EQ(s->getClassExpression(), nullptr);
            EXPECT_EQ(s->getStreamName(), "");
            EXPECT_EQ(s->getUid(), 0u);
            EXPECT_EQ(s->getChangeNumber(), -1);
            const StatePtr copy = new State(*s);
            EXPECT_TRUE(copy->equals(*s));
            // Labels copied onto a labelled State replace its own; none
            // copied clears them.
            labelledCopy->assign(*s);
            EXPECT_EQ(labelledCopy->getClassExpression(), nullptr);
            EXPECT_EQ(labelledCopy->getUid(), 0u);
            EXPECT_EQ(labelledCopy->getChangeNumber(), -1);
            ++pair;
        }
}

TEST_F(StateClassLookup, TagsAndValuesFindTheirClasses)
{
    const Class* objectClass = findClass("Object");
    const Class* libraryClass = findClass("Library");
    ASSERT_NE(objectClass, nullptr);
    ASSERT_NE(libraryClass, nullptr);

    juce::String error("stale");
    auto withTag = tagged(in(1), "Library");
    EXPECT_EQ(withTag->getClass(&error), libraryClass);
    EXPECT_TRUE(error.isEmpty());

    State byClass;
    byClass.setClass(objectClass);
    EXPECT_EQ(byClass.getClassExpression(), objectClass->getExpression());
    EXPECT_EQ(byClass.getClass(), objectClass);

    byClass.setClassValue(libraryClass);
    EXPECT_EQ(byClass.getKind(), State::Kind::ClassExpression);
    EXPECT_EQ(byClass.getClassValue(), libraryClass);

    auto classes = list({{"a", cls("Object")}, {"b", in(5)}, {"c", cls("NoSuchClassAnywhere")}, {"d", cls("Library")}});
    EXPECT_EQ(classes->getClassList(), (std::vector<const Class*>{objectClass, libraryClass}));
    EXPECT_EQ(cls("Library")->getClassList(), (std::vector<const Class*>{libraryClass}));

    StateMap map;
    map.set("target", cls("Object"));
    map.set("missing", cls("NoSuchClassAnywhere"));
    EXPECT_EQ(map.getClass("target", nullptr), objectClass);
    EXPECT_EQ(map.getClass("missing", libraryClass), nullptr);
    EXPECT_EQ(map.getClass("absent", libraryClass), libraryClass);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
