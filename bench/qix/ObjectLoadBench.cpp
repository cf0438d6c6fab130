// Loading a large document's state into objects: a list of elements, each
// with a few numbers, a nested object, an owned pointer to an object of a
// subclass and a short owned list of its own. Every pointee of the state is
// made from its class and checked against the class its member holds, so this
// is the path that check lies on.
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/ScalarValue.h>

#include <platform/Process.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
class LoadValue : public qix::ScalarValue<LoadValue, qix::Object, int64_t>
{
public:
    void set(int64_t v) { setValue(v, false); }

    QIX_CLASS(LoadValue, Object)
};

class LoadSize : public qix::Object
{
public:
    LoadValue width, height;

    QIX_CLASS(LoadSize, Object, .members = {{QIX_MEMBER(width)}, {QIX_MEMBER(height)}})
};

class LoadElement : public qix::Object
{
public:
    LoadValue index, weight;
    LoadSize size;
    qix::OwnedPointer<LoadElement> detail;
    qix::OwnedVector<LoadElement> parts;

    QIX_CLASS(
        LoadElement, Object,
        .members = {
            {QIX_MEMBER(index)}, {QIX_MEMBER(weight)}, {QIX_MEMBER(size)}, {QIX_MEMBER(detail)}, {QIX_MEMBER(parts)}})
};

class LoadLeaf : public LoadElement
{
public:
    LoadValue depth;

    QIX_CLASS(LoadLeaf, LoadElement, .members = {{QIX_MEMBER(depth)}})
};

class LoadDocument : public qix::Object
{
public:
    qix::OwnedVector<LoadElement> elements;

    QIX_CLASS(LoadDocument, Object, .members = {{QIX_MEMBER(elements)}})
};

class LoadBenchLibrary : public qix::Library
{
public:
    LoadBenchLibrary()
    {
        declare<LoadValue>();
        declare<LoadSize>();
        declare<LoadElement>();
        declare<LoadLeaf>();
        declare<LoadDocument>();
    }
    juce::String getName() const override { return "LoadBench"; }
};

template <class T>
qix::Ref<T> make(const char* className)
{
    return qix::Ref<T>(static_cast<T*>(qix::findClass(className)->createObject()));
}

// The program, its data service on this thread and the space the loaded
// objects would live in, as in the player.
struct Program
{
    Program()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new LoadBenchLibrary());
        program = std::make_unique<qix::Program>("load bench");
        service = std::make_unique<qix::Service>("data");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
        space = std::make_unique<qix::ObjectSpace>("data");
        service->addObjectSpace(space.get());
    }
    ~Program()
    {
        service->removeObjectSpace(space.get());
        space.reset();
        program->removeService(service.get());
        service.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("LoadBench");
        qix::shutdownCoreLibraries();
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<qix::ObjectSpace> space;
};

qix::StatePtr makeDocumentState(int count)
{
    auto document = make<LoadDocument>("LoadDocument");
    for (int i = 0; i < count; ++i)
    {
        auto element = make<LoadElement>("LoadElement");
        element->index.set(i);
        element->weight.set(i * 3);
        element->size.width.set(1280 + i);
        element->size.height.set(720);
        auto leaf = make<LoadLeaf>("LoadLeaf");
        leaf->depth.set(2);
        element->detail.set(leaf.get(), false);
        for (int p = 0; p < 3; ++p)
        {
            auto part = make<LoadElement>("LoadElement");
            part->index.set(p);
            element->parts.append(part.get(), false);
        }
        document->elements.append(element.get(), false);
    }
    return qix::exportObjectToState(*document, qix::ExportNoUids);
}

// 5 objects with a class to check per element: the element, its leaf and its
// three parts.
void loadDocument(benchmark::State& state)
{
    Program program;
    const auto count = static_cast<int>(state.range(0));
    const auto documentState = makeDocumentState(count);
    qix::ExecutionContext context;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto document = make<LoadDocument>("LoadDocument");
        state.ResumeTiming();
        if (!document->loadFromState(context, *documentState))
            state.SkipWithError("the document did not load");
        state.PauseTiming();
        document = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count * 5);
    state.SetComplexityN(count);
}
BENCHMARK(loadDocument)->RangeMultiplier(8)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
} // namespace
