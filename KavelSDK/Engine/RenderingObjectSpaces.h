#pragma once

#include <KavelSDK/File/DataService.h>

#include <qix/state/ObjectSpace.h>

namespace kavel
{
class DataRootDirectory;
class Engine;
class EngineConfiguration;
class RenderingEngine;

// The space "engine" of the rendering service: its root is the running
// engine. Pipe outputs made in it are the ones that render.
class RenderingEngineObjectSpace : public qix::ObjectSpace
{
public:
    RenderingEngineObjectSpace();
    ~RenderingEngineObjectSpace() override;

    // Any pipe output class gives a rendering pipe output with the owner,
    // not initialised from a prototype; any other class its prototype's
    // values (an abstract class none). The new object is reference counted.
    qix::Object* createInstance(qix::Class* classObject, qix::Object* owner) override;

    // A rendering engine that starts from the engine's declared defaults,
    // holds a copy of the configuration and is the space's root, uid 1.
    RenderingEngine* createRenderingEngine(const EngineConfiguration& configuration);
    Engine* getEngine() const;
    // The configuration of the root engine; none while the space has none.
    EngineConfiguration* getEngineConfiguration() const;

    QIX_CLASS(RenderingEngineObjectSpace, ObjectSpace, .abstract = false)
};

// The rendering side's copy of the data service's space "data", kept up to
// date by mirroring; edits are recorded in the histories of their documents,
// as in the data space.
//
// Its class object declares "ObjectSpace" as base, as the rendering side's
// other spaces do, while the class extends the data space: saved states and
// class tests follow the declared base. QIX_CLASS insists on the nearest
// declared C++ base, so the declaration is spelled out here.
class RenderingDataObjectSpace : public DataObjectSpace
{
public:
    RenderingDataObjectSpace() = default;

    // The mirrored data root; none until mirroring has brought it.
    DataRootDirectory* getDataRoot() const;

    using QixThisClass = RenderingDataObjectSpace;
    using QixBaseClass = qix::ObjectSpace;
    static const qix::ClassDeclaration<RenderingDataObjectSpace>& getClassDeclaration()
    {
        static const qix::ClassDeclaration<RenderingDataObjectSpace> declaration = qix::detail::named(
            qix::ClassDeclaration<RenderingDataObjectSpace>{.abstract = false}, "RenderingDataObjectSpace");
        return declaration;
    }
    static qix::Class* createClassObject() { return new qix::DeclaredClass<RenderingDataObjectSpace>(); }
    QIX_DETAIL_CLASS_SLOT_ACCESSORS()
    qix::Class* computeClass() const override { return findClassFromTypeInfo(staticClassSlot()); }
};
} // namespace kavel
