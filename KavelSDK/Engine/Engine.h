#pragma once

#include <KavelSDK/Engine/RenderingContext.h>

namespace kavel
{
// Owner chains are trees; a chain longer than this has a loop in it.
inline constexpr int maxOwnerDepth = 1 << 16;

// The object that describes the running rendering side; the rendering
// service makes one the root of its space "engine". Only what the lookups
// need is here so far.
class Engine : public qix::Object
{
public:
    RenderingContext renderingContext;

    QIX_CLASS(Engine, Object, .members = {{QIX_MEMBER(renderingContext)}})
};

// The engine that serves the object: the root of the space "engine" it lies
// in, else the nearest engine among its owners, else the engine of the
// calling thread's service; none when there is none.
Engine* findEngine(const qix::Object* object);

// The rendering context that serves the object. Inside local element spaces
// it is the first rendering-context member of a space's owner, the search
// going on from that owner's owner; elsewhere the given engine's context, or
// that of the object's engine.
RenderingContext* findRenderingContext(const qix::Object* object, Engine* engine = nullptr);
} // namespace kavel
