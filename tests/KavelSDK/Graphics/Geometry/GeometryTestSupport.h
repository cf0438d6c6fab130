#pragma once

// What the geometry tests share: the SDK on the top-level library, a renderer
// that writes down what it is asked to draw, a recorder of the reports told
// to the calling thread's context, and a mesh builder for small fixtures.

#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ExecutionContext.h>

#include <glm/vec3.hpp>

#include <initializer_list>
#include <vector>

namespace geometrytest
{
using GeometryTest = sdktest::SdkRootTest;

// Every draw call and group bracket, one line each.
class DrawRecordingRenderer : public kavel::DummyGraphicsRenderer
{
public:
    explicit DrawRecordingRenderer(graphics::GraphicsContext* graphicsContext = nullptr) : context(graphicsContext) {}

    graphics::GraphicsContext* getGraphicsContext() const override { return context; }
    void beginGroup(int index, int count) override
    {
        calls.add("beginGroup " + juce::String(index) + "/" + juce::String(count));
    }
    void endGroup() override { calls.add("endGroup"); }
    void drawElements(qix::BufferArray& arrays, int32_t primitiveType, qix::Buffer& indices, int instanceCount) override
    {
        const auto* typed = dynamic_cast<qix::UInt32Buffer*>(&indices);
        calls.add("drawElements " + juce::String(primitiveType) + " "
                  + juce::String(typed != nullptr ? typed->size() : -1) + " x" + juce::String(instanceCount));
        if (context != nullptr && typed != nullptr)
            drawn = context->drawElements(&arrays, primitiveType, &indices, typed->size(),
                                          graphics::IndexBufferType::uint32, 0)
                    && drawn;
    }
    void drawArrays(qix::BufferArray& /*arrays*/, int32_t primitiveType, int firstVertex, int vertexCount,
                    int instanceCount) override
    {
        calls.add("drawArrays " + juce::String(primitiveType) + " " + juce::String(firstVertex) + " "
                  + juce::String(vertexCount) + " x" + juce::String(instanceCount));
    }

    graphics::GraphicsContext* context = nullptr;
    juce::StringArray calls;
    bool drawn = true;
};

// Collects the errors told to the calling thread's execution context while it lives.
class GeometryErrorRecorder
{
public:
    GeometryErrorRecorder() : view(new View(errors)) { qix::getCurrentExecutionContext().addView(view); }
    ~GeometryErrorRecorder() { qix::getCurrentExecutionContext().removeView(view); }
    GeometryErrorRecorder(const GeometryErrorRecorder&) = delete;
    GeometryErrorRecorder& operator=(const GeometryErrorRecorder&) = delete;

    juce::StringArray errors;

private:
    struct View : qix::ExecutionContextView
    {
        explicit View(juce::StringArray& target) : target(target) {}
        void error(const juce::String& text) override { target.add(text); }
        juce::StringArray& target;
    };
    View* view;
};

// A mesh made by its class, as documents make them.
inline qix::Ref<kavel::OwnedBufferArrayGeometry> makeMesh()
{
    qix::Class* c = qix::findClass("OwnedBufferArrayGeometry");
    return qix::Ref<kavel::OwnedBufferArrayGeometry>(
        c != nullptr ? dynamic_cast<kavel::OwnedBufferArrayGeometry*>(c->createObject()) : nullptr);
}

inline void addPositions(kavel::BufferArrayGeometry& mesh, std::initializer_list<glm::vec3> points)
{
    for (const glm::vec3& p : points)
        mesh.addVertex(p, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f});
}

inline void addIndices(kavel::BufferArrayGeometry& mesh, std::initializer_list<uint32_t> indices)
{
    for (const uint32_t i : indices)
        mesh.addIndex(i);
}

inline std::vector<uint32_t> indicesOf(const kavel::GeometryPrimitive& primitive)
{
    const qix::UInt32Buffer& b = primitive.indexBuffer;
    return std::vector<uint32_t>(b.getData(), b.getData() + b.getNumElements());
}

constexpr uint32_t restart = kavel::GeometryPrimitive::restartIndex;
} // namespace geometrytest
