#include "TemporaryFolder.h"
#include "ValueTestSupport.h"

#include <qix/containers/Buffer.h>
#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Service.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

namespace
{
// A buffer of fixed size over memory it does not own, as a mapped GPU buffer
// would be: it cannot be resized.
class FixedBuffer : public qix::Buffer
{
public:
    FixedBuffer(unsigned char* bytes, uint64_t size) : bytes(bytes), size(size) {}

    uint64_t getDataSize() const override { return size; }
    const void* beginRead() const override { return size > 0 ? bytes : nullptr; }
    void* beginReadWrite() override { return size > 0 ? bytes : nullptr; }

private:
    unsigned char* bytes;
    uint64_t size;
};

// Elements whose components count no bytes.
using Int24Buffer = qix::VectorBuffer<uint8_t, 1, qix::BufferComponentType::int24>;

class Buffers : public ValueTypes
{
protected:
    static qix::Ref<qix::Float32Buffer> floats(std::initializer_list<float> values)
    {
        auto buffer = make<qix::Float32Buffer>("Float32Buffer");
        for (float v : values)
            buffer->append(v);
        return buffer;
    }

    static std::string bytesOf(const qix::Buffer& buffer)
    {
        const auto* data = static_cast<const char*>(buffer.beginRead());
        std::string bytes =
            data != nullptr ? std::string(data, static_cast<size_t>(buffer.getDataSize())) : std::string();
        buffer.endRead();
        return bytes;
    }

    static std::string floatBytes(std::initializer_list<float> values)
    {
        std::string bytes(values.size() * sizeof(float), '\0');
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    }

    // Loads {buffer = <bytes>} into the buffer, reports going to errors.
    bool loadBytes(qix::Object& buffer, const std::string& bytes)
    {
        qix::StatePtr value = new qix::State();
        value->setBuffer(bytes.size(), bytes.data(), true);
        qix::StatePtr state = new qix::State();
        state->addVariable("buffer", value);
        return loadState(buffer, *state);
    }

    bool loadState(qix::Object& object, const qix::State& state)
    {
        qix::ExecutionContext context;
        context.addView(new Messages(errors, warnings));
        return object.loadFromState(context, state);
    }

    // A directory of this test's own, removed afterwards.
    juce::File makeDirectory()
    {
        directory = qix::testing::makeTemporaryFolder("BufferTest");
        EXPECT_TRUE(directory.isDirectory());
        return directory;
    }

    void TearDown() override
    {
        if (directory != juce::File())
            directory.deleteRecursively();
        ValueTypes::TearDown();
    }

    juce::File directory;
};
} // namespace

TEST_F(Buffers, ComponentSizes)
{
    const std::pair<const char*, uint64_t> table[] = {
        {"int8", 1},          {"uint8", 1},          {"int16", 2},   {"uint16", 2},  {"int32", 4},   {"uint32", 4},
        {"int2_10_10_10", 4}, {"uint2_10_10_10", 4}, {"float16", 2}, {"float32", 4}, {"float64", 8}, {"int24", 0}};
    auto type = make<qix::BufferComponentType>("BufferComponentType");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->toString(), "int8");
    for (int64_t value = 0; value < static_cast<int64_t>(std::size(table)); ++value)
    {
        type->setValue(value);
        EXPECT_EQ(type->toString(), table[value].first);
        EXPECT_EQ(qix::getBufferComponentSize(value), table[value].second) << table[value].first;
    }
    EXPECT_EQ(qix::getBufferComponentSize(-1), 0u);
    EXPECT_EQ(qix::getBufferComponentSize(12), 0u);
}

TEST_F(Buffers, NewBuffersAreEmptyWithTheirOwnLayout)
{
    struct Case
    {
        const char* name;
        uint64_t components;
        int64_t type;
        size_t elementBytes;
    };
    const Case cases[] = {{"UInt8Buffer", 1, qix::BufferComponentType::uint8, 1},
                          {"Int32Buffer", 1, qix::BufferComponentType::int32, 4},
                          {"UInt32Buffer", 1, qix::BufferComponentType::uint32, 4},
                          {"Float32Buffer", 1, qix::BufferComponentType::float32, 4},
                          {"Float64Buffer", 1, qix::BufferComponentType::float64, 8}};
    for (const auto& c : cases)
    {
        auto buffer = make<qix::ResizableBuffer>(c.name);
        ASSERT_TRUE(buffer) << c.name;
        EXPECT_EQ(buffer->getClassName(), c.name);
        const qix::BufferLayout& layout = buffer->getLayout();
        EXPECT_EQ(layout.numComponents.getValue(), c.components) << c.name;
        EXPECT_EQ(layout.componentType.getValue(), c.type) << c.name;
        EXPECT_EQ(layout.offset.getValue(), 0u);
        EXPECT_EQ(layout.stride.getValue(), 0u);
        EXPECT_EQ(layout.getName(), "");
        EXPECT_EQ(buffer->getNumElements(), 0u);
        EXPECT_EQ(buffer->getDataSize(), 0u);
        EXPECT_EQ(buffer->beginRead(), nullptr);
        buffer->resize(3, true);
        EXPECT_EQ(buffer->getDataSize(), 3 * c.elementBytes) << c.name;
        EXPECT_EQ(bytesOf(*buffer), std::string(3 * c.elementBytes, '\0')) << "new elements are zero";
        EXPECT_EQ(buffer->getStoredElementSize(), c.elementBytes);
    }
    for (const char* abstractName : {"Buffer", "ResizableBuffer"})
        EXPECT_EQ(qix::findClass(abstractName)->createObject(), nullptr) << abstractName;
}

TEST_F(Buffers, ResizeAndClearNotifyOnlyWhenTheCountChanges)
{
    auto buffer = floats({});
    uint64_t mark = buffer->getNumChanges();
    buffer->clear(true);
    buffer->resize(0, true);
    EXPECT_EQ(changes(*buffer, mark), 0);
    buffer->resize(4, true);
    EXPECT_EQ(changes(*buffer, mark), 1);
    buffer->resize(4, true);
    buffer->resize(2, false);
    EXPECT_EQ(changes(*buffer, mark), 1);
    buffer->clear(true);
    EXPECT_EQ(changes(*buffer, mark), 2);
    EXPECT_EQ(buffer->getNumElements(), 0u);
}

TEST_F(Buffers, LayoutsHaveTheirDefaultsAndCompareByNameAndValues)
{
    auto layout = make<qix::BufferLayout>("BufferLayout");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->numComponents.getValue(), 4u);
    EXPECT_EQ(layout->componentType.getValue(), qix::BufferComponentType::float32);
    EXPECT_EQ(layout->offset.getValue(), 0u);
    EXPECT_EQ(layout->stride.getValue(), 0u);
    EXPECT_EQ(layout->getElementSize(), 16u);
    EXPECT_EQ(layout->getClass()->getBaseClassIfKnown(), qix::NameableObject::getStaticClass());

    qix::BufferLayout same(4, qix::BufferComponentType::float32, 0, 0);
    EXPECT_TRUE(layout->equals(same));
    same.setName("position");
    EXPECT_EQ(same.toString(), "position");
    EXPECT_FALSE(layout->equals(same)) << "layouts that differ only in name differ";
    layout->setName("position");
    EXPECT_TRUE(layout->equals(same));
    layout->stride.setValue(8);
    EXPECT_FALSE(layout->equals(same));

    EXPECT_EQ(qix::BufferLayout(3, qix::BufferComponentType::int24, 0, 0).getElementSize(), 0u);

    EXPECT_TRUE(load(*layout, "{name = \"normal\", numComponents = 3, componentType = \"uint8\", offset = 12}"));
    EXPECT_EQ(layout->getElementSize(), 3u);
    EXPECT_EQ(layout->offset.getValue(), 12u);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(Buffers, SameDataAndEquality)
{
    auto empty = floats({});
    auto otherEmpty = floats({});
    EXPECT_TRUE(empty->hasSameData(*otherEmpty));
    EXPECT_TRUE(empty->equals(*otherEmpty));

    auto one = floats({1.0f});
    auto two = floats({1.0f, 2.0f});
    EXPECT_FALSE(one->hasSameData(*two));
    EXPECT_TRUE(two->hasSameData(*two));

    auto twoAgain = floats({1.0f, 2.0f});
    EXPECT_TRUE(two->equals(*twoAgain));
    (*twoAgain)[1] = 2.5f;
    EXPECT_FALSE(two->hasSameData(*twoAgain));
    EXPECT_FALSE(two->equals(*twoAgain));

    // Same bytes, other class.
    auto words = make<qix::UInt32Buffer>("UInt32Buffer");
    uint32_t bits[2];
    std::memcpy(bits, two->getData(), sizeof(bits));
    words->append(bits[0]);
    words->append(bits[1]);
    EXPECT_TRUE(two->hasSameData(*words));
    EXPECT_FALSE(two->equals(*words));
}

TEST_F(Buffers, SavingWritesTheBytesAsOneOwnedBufferValue)
{
    auto buffer = floats({});
    EXPECT_EQ(save(*buffer), "void") << "an empty buffer writes no bytes";

    buffer->append(1.0f);
    buffer->append(-2.0f);
    buffer->append(0.5f);
    qix::StateObjectExporter exporter(0);
    exporter.exportObject(*buffer, true);
    const qix::StatePtr state = exporter.getRootState();
    ASSERT_EQ(state->getNumVariables(), 1);
    const qix::StatePtr bytes = state->findVariable("buffer");
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->getKind(), qix::State::Kind::Buffer);
    EXPECT_EQ(bytes->getBuffer().size, 12u);
    EXPECT_TRUE(bytes->getBuffer().owned);
    EXPECT_NE(bytes->getBuffer().data, buffer->getData()) << "the state holds its own copy";
    EXPECT_EQ(std::string(static_cast<const char*>(bytes->getBuffer().data), 12), floatBytes({1.0f, -2.0f, 0.5f}));

    auto copy = floats({});
    EXPECT_TRUE(loadState(*copy, *state));
    EXPECT_TRUE(copy->equals(*buffer));
}

TEST_F(Buffers, LoadingComparesBeforeCopyingAndNotifiesOnce)
{
    struct Case
    {
        const char* what;
        std::vector<float> before;
        std::string stored;
        std::vector<float> after;
        int64_t notifications;
    };
    std::string oneByteOff = floatBytes({1.0f, 2.0f, 3.0f});
    oneByteOff[5] ^= 0x01;
    std::vector<float> offValues(3);
    std::memcpy(offValues.data(), oneByteOff.data(), 12);
    const Case cases[] = {
        {"same bytes", {1.0f, 2.0f, 3.0f}, floatBytes({1.0f, 2.0f, 3.0f}), {1.0f, 2.0f, 3.0f}, 0},
        {"one byte differs", {1.0f, 2.0f, 3.0f}, oneByteOff, offValues, 1},
        {"into an empty buffer", {}, floatBytes({1.0f, 2.0f, 3.0f, 4.0f}), {1.0f, 2.0f, 3.0f, 4.0f}, 1},
        {"fewer elements", {1.0f, 2.0f, 3.0f}, floatBytes({7.0f}), {7.0f}, 1},
        {"no bytes", {1.0f, 2.0f}, std::string(), {}, 1},
    };
    for (const auto& c : cases)
    {
        auto buffer = floats({});
        for (float v : c.before)
            buffer->append(v);
        const uint64_t mark = buffer->getNumChanges();
        EXPECT_TRUE(loadBytes(*buffer, c.stored)) << c.what;
        ASSERT_EQ(buffer->getNumElements(), c.after.size()) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ((*buffer)[i], c.after[i]) << c.what << " element " << i;
        EXPECT_EQ(changes(*buffer, mark), c.notifications) << c.what;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(Buffers, LoadingLeavesTheElementsWhenNothingIsStored)
{
    auto buffer = floats({1.0f, 2.0f});
    const uint64_t mark = buffer->getNumChanges();
    EXPECT_TRUE(load(*buffer, "void"));
    EXPECT_TRUE(load(*buffer, "{name = \"ignored\"}"));
    EXPECT_EQ(buffer->getNumElements(), 2u);
    EXPECT_EQ(changes(*buffer, mark), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");

    EXPECT_FALSE(load(*buffer, "{buffer = \"abcd\"}")) << "a value of another kind";
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(buffer->getNumElements(), 2u);
    EXPECT_EQ(changes(*buffer, mark), 0);
}

TEST_F(Buffers, StoredBytesThatAreNotWholeElementsLoadAsAnEmptyBuffer)
{
    auto buffer = floats({1.0f, 2.0f});
    const uint64_t mark = buffer->getNumChanges();
    EXPECT_FALSE(loadBytes(*buffer, std::string(10, 'x')));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("10 bytes")) << errors[0];
    EXPECT_EQ(buffer->getNumElements(), 0u);
    EXPECT_EQ(changes(*buffer, mark), 1);

    Int24Buffer sizeless;
    EXPECT_EQ(sizeless.getStoredElementSize(), 0u);
    EXPECT_FALSE(loadBytes(sizeless, std::string(6, 'x')));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(sizeless.getNumElements(), 0u);
    EXPECT_FALSE(loadBytes(sizeless, std::string()));
    EXPECT_EQ(sizeless.getNumElements(), 0u);
}

TEST_F(Buffers, ABufferComesBackFromTheSideFileOfAStateFile)
{
    const juce::File folder = makeDirectory();
    auto buffer = make<qix::Float64Buffer>("Float64Buffer");
    for (double v : {0.25, -1.0e300, 3.5, 42.0})
        buffer->append(v);
    qix::ExecutionContext context;
    context.addView(new Messages(errors, warnings));
    const juce::File file = folder.getChildFile("values.state");
    ASSERT_TRUE(buffer->saveToFile(context, file));
    ASSERT_TRUE(folder.getChildFile("values.state.bin").existsAsFile());
    EXPECT_EQ(folder.getChildFile("values.state.bin").getSize(), 32);

    auto loaded = make<qix::Float64Buffer>("Float64Buffer");
    const uint64_t mark = loaded->getNumChanges();
    ASSERT_TRUE(loaded->loadFromFile(context, file));
    EXPECT_TRUE(loaded->equals(*buffer));
    EXPECT_EQ(changes(*loaded, mark), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");

    // The same bytes again: nothing to copy and nobody to tell.
    ASSERT_TRUE(loaded->loadFromFile(context, file));
    EXPECT_EQ(changes(*loaded, mark), 1);
}

TEST_F(Buffers, ASideFileOfBrokenElementsLoadsAsAnEmptyBuffer)
{
    const juce::File folder = makeDirectory();
    const juce::File file = folder.getChildFile("broken.state");
    ASSERT_TRUE(file.replaceWithText("'Float32Buffer {buffer = [0 10]}\n"));
    ASSERT_TRUE(folder.getChildFile("broken.state.bin").replaceWithText("0123456789"));

    auto buffer = floats({1.0f});
    qix::ExecutionContext context;
    context.addView(new Messages(errors, warnings));
    EXPECT_FALSE(buffer->loadFromFile(context, file));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Stored buffer of 10 bytes")) << errors[0];
    EXPECT_EQ(buffer->getNumElements(), 0u);
}

TEST_F(Buffers, CopyingResizesResizableTargets)
{
    auto source = floats({1.0f, 2.0f, 3.0f});
    auto target = floats({9.0f});
    const uint64_t mark = target->getNumChanges();
    source->copyTo(*target);
    EXPECT_TRUE(target->equals(*source));
    EXPECT_GE(changes(*target, mark), 1);

    auto clone = qix::Ref<qix::Object>(source->clone());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->equals(*source));

    source->copyTo(*source);
    EXPECT_EQ(source->getNumElements(), 3u);
}

TEST_F(Buffers, CopyingIntoASmallerFixedBufferStopsAtItsEnd)
{
    auto source = floats({1.0f, 2.0f});
    unsigned char memory[8];
    std::memset(memory, 0xee, sizeof(memory));
    FixedBuffer target(memory, 4);
    source->copyDataTo(target, true);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory), 4), floatBytes({1.0f}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory) + 4, 4), std::string(4, '\xee'));

    unsigned char large[12];
    std::memset(large, 0xee, sizeof(large));
    FixedBuffer roomy(large, 12);
    source->copyDataRange(roomy, 4, 8, 4, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(large) + 8, 4), floatBytes({2.0f}));
    source->copyDataRange(roomy, 0, 0, 0, true);
    EXPECT_EQ(roomy.getNumChanges(), 0u) << "a byte count of 0 does nothing";
}

TEST_F(Buffers, ArraysLayTheirAttributesOutOneAfterAnother)
{
    auto array = make<qix::BufferArray>("BufferArray");
    ASSERT_TRUE(array);
    EXPECT_TRUE(array->isEmpty());
    EXPECT_FALSE(array->hasSingleComponentType());
    EXPECT_EQ(array->getComponentType(), qix::BufferComponentType::float32);
    EXPECT_TRUE(array->isInterleaved());
    EXPECT_EQ(array->getElementSize(), 0u);

    qix::BufferLayout position(3, qix::BufferComponentType::float32, 0, 0);
    position.setName("position");
    array->addBuffer(position, true);
    array->addBuffer(qix::BufferLayout(2, qix::BufferComponentType::float32, 0, 0), true);
    EXPECT_TRUE(array->hasSingleComponentType());
    array->addBuffer(qix::BufferLayout(4, qix::BufferComponentType::uint8, 0, 0), true);

    ASSERT_EQ(array->size(), 3);
    const uint64_t offsets[] = {0, 12, 20};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(array->getElement(i)->layout.offset.getValue(), offsets[i]);
        EXPECT_EQ(array->getElement(i)->layout.stride.getValue(), 24u);
        EXPECT_FALSE(array->getElement(i)->buffer.isSet());
    }
    EXPECT_EQ(array->getElement(0)->layout.getName(), "position");
    EXPECT_EQ(array->getElementSize(), 24u);
    EXPECT_FALSE(array->hasSingleComponentType());
    EXPECT_EQ(array->getComponentType(), qix::BufferComponentType::float32);

    auto bytes = qix::Ref<qix::Buffer>(make<qix::UInt8Buffer>("UInt8Buffer").get());
    ASSERT_TRUE(array->setBuffer(bytes.get()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(array->getElement(i)->buffer.get(), bytes.get());
    EXPECT_TRUE(array->isInterleaved());
}

TEST_F(Buffers, ArraysShareOnlyBuffersTheyCanCount)
{
    // A buffer living inside another object, as a geometry's own values
    // would: the entries must not count it, or the last one to let go would
    // delete memory its owner still holds.
    struct Geometry
    {
        qix::Float32Buffer values;
    };
    Geometry geometry;
    auto* uncounted = new qix::Float32Buffer();
    auto counted = floats({1.0f});
    auto kept = floats({2.0f});
    struct Case
    {
        const char* what;
        qix::Buffer* buffer;
        bool accepted;
    };
    const Case cases[] = {
        {"a member of another object", &geometry.values, false},
        {"a class's prototype", dynamic_cast<qix::Buffer*>(qix::findClass("Float32Buffer")->getPrototype()), false},
        {"a buffer made with new and never counted", uncounted, false},
        {"a counted buffer", counted.get(), true},
        {"none", nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto array = make<qix::BufferArray>("BufferArray");
        array->addBuffer(qix::BufferLayout(2, qix::BufferComponentType::float32, 0, 0), false);
        array->addBuffer(qix::BufferLayout(1, qix::BufferComponentType::float32, 0, 0), false);
        ASSERT_TRUE(array->setBuffer(kept.get()));
        const int64_t before = c.buffer != nullptr ? c.buffer->getReferenceCount() : 0;
        const uint64_t changes = array->getElement(0)->buffer.getNumChanges();

        EXPECT_EQ(array->setBuffer(c.buffer), c.accepted);
        qix::Buffer* expected = c.accepted ? c.buffer : kept.get();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(array->getElement(i)->buffer.get(), expected) << i;
        EXPECT_EQ(array->getElement(0)->buffer.getNumChanges() != changes, c.accepted) << "told only when taken";
        if (!c.accepted)
        {
            EXPECT_TRUE(c.buffer->isNotReferenceCounted()) << "its life stays with its owner";
            EXPECT_EQ(c.buffer->getReferenceCount(), before);
        }
    }
    EXPECT_EQ(counted->getReferenceCount(), 1) << "the arrays let go of what they took";
    // Counted by a holder first, the same buffer is shared and dies with its last holder.
    const qix::Ref<qix::Buffer> handedOver(uncounted);
    auto array = make<qix::BufferArray>("BufferArray");
    array->addBuffer(qix::BufferLayout(), false);
    EXPECT_TRUE(array->setBuffer(handedOver.get()));
}

TEST_F(Buffers, ArraysAreInterleavedWhenAllEntriesShareTheirBuffer)
{
    auto a = make<qix::Float32Buffer>("Float32Buffer");
    auto b = make<qix::Float32Buffer>("Float32Buffer");
    struct Case
    {
        std::vector<qix::Buffer*> buffers;
        bool interleaved;
    };
    const Case cases[] = {{{nullptr, a.get(), a.get()}, true},
                          {{a.get(), nullptr}, false},
                          {{a.get(), b.get()}, false},
                          {{nullptr, nullptr}, true},
                          {{a.get()}, true}};
    for (const auto& c : cases)
    {
        auto array = make<qix::BufferArray>("BufferArray");
        for (qix::Buffer* buffer : c.buffers)
            array->addBuffer(qix::BufferLayout(), false)->buffer.set(buffer, false);
        EXPECT_EQ(array->isInterleaved(), c.interleaved) << c.buffers.size() << " entries";
    }
}

TEST_F(Buffers, AnArrayWithItsBufferComesBackFromAStateFile)
{
    const juce::File folder = makeDirectory();
    auto array = make<qix::BufferArray>("BufferArray");
    array->addBuffer(qix::BufferLayout(3, qix::BufferComponentType::float32, 0, 0), false);
    array->addBuffer(qix::BufferLayout(1, qix::BufferComponentType::float32, 0, 0), false);
    auto data = floats({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
    ASSERT_TRUE(array->setBuffer(data.get()));

    auto entry = make<qix::BufferWithLayout>("BufferWithLayout");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->buffer.isSet());
    EXPECT_TRUE(entry->layout.equals(qix::BufferLayout()));

    qix::ExecutionContext context;
    context.addView(new Messages(errors, warnings));
    const juce::File file = folder.getChildFile("mesh.state");
    ASSERT_TRUE(array->saveToFile(context, file));
    auto loaded = make<qix::BufferArray>("BufferArray");
    ASSERT_TRUE(loaded->loadFromFile(context, file)) << errors.joinIntoString("\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
    ASSERT_EQ(loaded->size(), 2);
    EXPECT_EQ(loaded->getElement(1)->layout.offset.getValue(), 12u);
    EXPECT_EQ(loaded->getElement(1)->layout.stride.getValue(), 16u);
    auto* loadedData = dynamic_cast<qix::Float32Buffer*>(loaded->getElement(0)->buffer.get());
    ASSERT_NE(loadedData, nullptr);
    EXPECT_TRUE(loadedData->equals(*data));
}

TEST_F(Buffers, ABufferSharedByEveryEntryIsSavedOnceAndSharedAgainAfterLoading)
{
    const juce::File folder = makeDirectory();
    for (const bool inSpace : {false, true})
    {
        SCOPED_TRACE(inSpace ? "in a space" : "outside any space");
        qix::Service service("data");
        qix::ObjectSpace space("data");
        space.setOwner(&service);
        auto array = make<qix::BufferArray>("BufferArray");
        for (int components : {3, 1, 4})
            array->addBuffer(
                qix::BufferLayout(static_cast<uint64_t>(components), qix::BufferComponentType::float32, 0, 0), false);
        auto data = floats({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
        ASSERT_TRUE(array->setBuffer(data.get()));
        if (inSpace)
            array->attach(&space, nullptr, nullptr);

        // The first entry holds the buffer, the others refer to it by uid.
        const qix::StatePtr state = array->exportToState(true);
        ASSERT_EQ(state->getNumVariables(), 3);
        auto entryBuffer = [&](int i) { return state->getVariableState(i).getPointedState()->findVariable("buffer"); };
        ASSERT_EQ(entryBuffer(0)->getKind(), qix::State::Kind::OwnedPointer);
        const uint64_t uid = entryBuffer(0)->getPointedState()->getUid();
        EXPECT_NE(uid, 0u);
        if (inSpace)
        {
            EXPECT_EQ(uid, data->getUid());
        }
        for (int i : {1, 2})
        {
            ASSERT_EQ(entryBuffer(i)->getKind(), qix::State::Kind::WeakPointer) << i;
            EXPECT_EQ(entryBuffer(i)->getWeakPointerUid(), uid) << i;
        }
        EXPECT_EQ(data->getUid(), inSpace ? uid : 0u) << "saving leaves the buffer as it was";

        qix::ExecutionContext context;
        context.addView(new Messages(errors, warnings));
        const juce::File file = folder.getChildFile(inSpace ? "attached.state" : "detached.state");
        ASSERT_TRUE(array->saveToFile(context, file));
        EXPECT_EQ(folder.getChildFile(file.getFileName() + ".bin").getSize(), 32) << "the bytes once";

        auto loaded = make<qix::BufferArray>("BufferArray");
        ASSERT_TRUE(loaded->loadFromFile(context, file)) << errors.joinIntoString("\n");
        EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
        ASSERT_EQ(loaded->size(), 3);
        qix::Buffer* shared = loaded->getElement(0)->buffer.get();
        ASSERT_NE(shared, nullptr);
        EXPECT_TRUE(shared->equals(*data));
        EXPECT_EQ(loaded->getElement(1)->buffer.get(), shared);
        EXPECT_EQ(loaded->getElement(2)->buffer.get(), shared);
        EXPECT_EQ(shared->getOwner(), &loaded->getElement(0)->buffer) << "the first holder owns";
        EXPECT_TRUE(loaded->isInterleaved());
        if (inSpace)
            array->detach();
    }
}

TEST_F(Buffers, FilesThatRepeatASharedBufferInEveryEntryStillLoad)
{
    auto array = make<qix::BufferArray>("BufferArray");
    array->addBuffer(qix::BufferLayout(1, qix::BufferComponentType::float32, 0, 0), false);
    array->addBuffer(qix::BufferLayout(1, qix::BufferComponentType::float32, 0, 0), false);
    auto data = floats({1.0f, 2.0f});
    ASSERT_TRUE(array->setBuffer(data.get()));
    const qix::StatePtr state = array->exportToState(true);
    // As files were written before: the buffer in full in every entry.
    qix::State& second = *state->getVariableState(1).getPointedState();
    second.setVariable(0, state->getVariableState(0).getPointedState()->getVariable(0));
    ASSERT_EQ(second.getVariableEntry(0).name, "buffer");

    auto loaded = make<qix::BufferArray>("BufferArray");
    ASSERT_TRUE(loadState(*loaded, *state)) << errors.joinIntoString("\n");
    ASSERT_EQ(loaded->size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(loaded->getElement(i)->buffer.get(), nullptr) << i;
        EXPECT_TRUE(loaded->getElement(i)->buffer.get()->equals(*data)) << i;
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
