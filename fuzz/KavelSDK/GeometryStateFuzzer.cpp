// Loads arbitrary saved geometries: the bytes up to the first zero are a
// state file's text and the rest its side file, which holds the buffers'
// bytes. The state is loaded into a mesh, a plane and a sphere, as documents
// carry them, and everything derived from the loaded data is asked for:
// counts, properties, bounding volumes, the sampling table, the path,
// tangents and a ray hit. Indices past the vertices, restart indices where
// no strip is, attribute buffers of different lengths and huge precisions
// must give answers, never a crash, a hang or a read past a buffer.
//
// The same state is also loaded into an owner that sits in an object space,
// as documents carry decorators and groups, so that the pointers between the
// loaded geometries resolve by uid; every loaded geometry is then asked every
// question a decorator or group forwards. Pointers to themselves, chains that
// come back, groups that hold their own decorator and decorators that would
// keep themselves alive must give answers or reports, never a crash, endless
// recursion or a leak.
//
//   cp -r fuzz/corpus/KavelSDK_GeometryStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_GeometryStateFuzzer -max_len=8192 /some/work/corpus
#include "FuzzFolder.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/GraphicsLibrary.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// What a document holds geometries in: any objects, in a list.
class GeometryFuzzOwner : public qix::Object
{
public:
    qix::OwnedVector<qix::Object> items;

    QIX_CLASS(GeometryFuzzOwner, Object, .members = {{QIX_MEMBER(items)}})
};

class GeometryFuzzLibrary : public qix::Library
{
public:
    GeometryFuzzLibrary() { declare<GeometryFuzzOwner>(); }
    juce::String getName() const override { return "GeometryFuzz"; }
};

struct GeometryFuzzSetup
{
    GeometryFuzzSetup() : folder("geometry-fuzz-"), program("geometry fuzz"), service("fuzz"), space("fuzz")
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new GeometryFuzzLibrary());
        for (const char* name : {"OwnedBufferArrayGeometry", "PlaneGeometry", "SphereGeometry"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
        for (const char* name :
             {"VertexModifiedGeometry", "HomogeneousTransformGeometry", "SelectionGroupGeometry", "OwnedGroupGeometry"})
        {
            const qix::Class* c = qix::findClass(name);
            if (c == nullptr || c->isAbstract())
                std::abort();
        }
        // A space of a service, which gives the loaded objects their uids.
        space.setOwner(&service);
        service.addObjectSpace(&space);
    }
    fuzzsupport::FuzzFolder folder;
    std::vector<qix::Class*> classes;
    // Addresses resolve only while a program runs.
    qix::Program program;
    qix::Service service;
    qix::ObjectSpace space;
};

// Counts draws without a graphics context.
class CountingRenderer : public kavel::DummyGraphicsRenderer
{
public:
    void drawElements(qix::BufferArray&, int32_t, qix::Buffer& indices, int) override
    {
        draws += static_cast<int>(indices.getDataSize() >= 0);
    }
    int draws = 0;
};

void exerciseGeometry(kavel::BufferArrayGeometry& geometry)
{
    if (auto* parametric = dynamic_cast<kavel::ParametricGeometry*>(&geometry))
    {
        parametric->ensureUpToDate();
        if (parametric->getNumVertices() > 1100000u)
            std::abort();
    }
    geometry.getNumPoints();
    geometry.getNumLines();
    geometry.getNumTriangles();
    for (int32_t p = kavel::GeometryProperty::points; p <= kavel::GeometryProperty::samplable; ++p)
        geometry.hasProperty(p);
    const kavel::BoundingBox box = geometry.getBoundingBox();
    const kavel::BoundingSphere sphere = geometry.getBoundingSphere();
    juce::ignoreUnused(box, sphere);

    geometry.updateSamplingTable();
    // Every entry names a vertex: the shader side reads positions with them.
    const qix::UInt32Buffer& table = geometry.samplingTriangles;
    for (uint64_t i = 0; i < table.getNumElements(); ++i)
        if (table[static_cast<size_t>(i)] >= geometry.getNumVertices())
            std::abort();

    for (const double t : {0.0, 0.37, 1.0})
    {
        const glm::mat4 m = geometry.getPathMatrix(t);
        juce::ignoreUnused(m);
    }
    geometry.getPathLength();

    CountingRenderer renderer;
    for (int32_t g = graphics::GeometryType::points; g <= graphics::GeometryType::trianglesAdjacency; ++g)
        geometry.render(renderer, g, 1);

    glm::vec3 hit(0.0f);
    geometry.rayHitTest({{0.1f, 5.0f, 0.2f}, {0.1f, -5.0f, 0.2f}}, hit);
    juce::String message;
    geometry.generateTangents(message);
}

// Every question a decorator or a group forwards that needs no graphics card.
void askEverything(kavel::Geometry& geometry)
{
    for (int32_t p = kavel::GeometryProperty::points; p <= kavel::GeometryProperty::samplable; ++p)
    {
        geometry.hasProperty(p);
        geometry.isComputed(p);
    }
    geometry.getNumPoints();
    geometry.getNumLines();
    geometry.getNumTriangles();
    const kavel::BoundingBox box = geometry.getBoundingBox();
    const kavel::BoundingSphere sphere = geometry.getBoundingSphere();
    juce::ignoreUnused(box, sphere);
    glm::vec3 hit(0.0f);
    geometry.rayHitTest({{0.1f, 5.0f, 0.2f}, {0.1f, -5.0f, 0.2f}}, hit);
    for (const double t : {0.0, 0.37, 1.0})
    {
        const glm::mat4 m = geometry.getPathMatrix(t);
        juce::ignoreUnused(m);
    }
    geometry.getPathLength();
    uint64_t positions = 0;
    geometry.getVertexToPositionIndices(positions);
    CountingRenderer renderer;
    juce::String message;
    for (int32_t g = graphics::GeometryType::points; g <= graphics::GeometryType::trianglesAdjacency; ++g)
    {
        geometry.prepareRender(renderer, g, false, message);
        geometry.render(renderer, g, 1);
    }
    geometry.drawBoundingBox(renderer, glm::vec4(1.0f), false);
}

// The state loaded as a document's list of objects, its pointers resolved
// in the space.
void exerciseLoadedGeometries(GeometryFuzzSetup& setup, qix::ExecutionContext& context, const qix::State& state)
{
    auto* owner = static_cast<GeometryFuzzOwner*>(GeometryFuzzOwner::getStaticClass()->createObject());
    setup.space.setRootObject(owner, true);
    owner->loadFromState(context, state);
    for (int i = 0; i < owner->items.size(); ++i)
        if (auto* geometry = dynamic_cast<kavel::Geometry*>(owner->items.getElement(i)))
        {
            if (auto* parametric = dynamic_cast<kavel::ParametricGeometry*>(geometry))
                parametric->ensureUpToDate();
            askEverything(*geometry);
        }
    setup.space.clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GeometryFuzzSetup setup;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    const std::string sideBytes = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    juce::MemoryInputStream side(sideBytes.data(), sideBytes.size(), false);

    juce::String report;
    qix::ToStringExecutionContext context(&report);
    qix::StateTextParser parser(qix::decodeStateText(text.data(), text.size()), "fuzz", context, &side);
    const qix::StatePtr state = parser.parseState(true);
    if (state == nullptr)
        return 0;
    for (qix::Class* c : setup.classes)
    {
        const qix::Ref<qix::Object> loaded(c->createObject());
        auto* geometry = dynamic_cast<kavel::BufferArrayGeometry*>(loaded.get());
        if (geometry == nullptr)
            std::abort();
        loaded->loadFromState(context, *state);
        exerciseGeometry(*geometry);
    }
    exerciseLoadedGeometries(setup, context, *state);
    return 0;
}
