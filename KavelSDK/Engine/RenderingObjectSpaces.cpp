#include <KavelSDK/Engine/RenderingObjectSpaces.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>
#include <KavelSDK/File/DataRootDirectory.h>

namespace kavel
{
RenderingEngineObjectSpace::RenderingEngineObjectSpace() : qix::ObjectSpace("engine")
{
}

RenderingEngineObjectSpace::~RenderingEngineObjectSpace()
{
    clearRoot();
}

qix::Object* RenderingEngineObjectSpace::createInstance(qix::Class* classObject, qix::Object* owner)
{
    if (classObject == nullptr)
        return nullptr;
    qix::Object* made = nullptr;
    const qix::Class* pipeClass = PipeGraphicsOutput::getStaticClass();
    if (pipeClass != nullptr && classObject->inheritsFrom(pipeClass))
    {
        // Whatever pipe output is asked for, the one that renders is made.
        made = new RenderingPipeGraphicsOutput();
        made->setOwner(owner);
    }
    else
        made = qix::ObjectSpace::createInstance(classObject, owner);
    if (made != nullptr)
        made->enableReferenceCounting();
    return made;
}

RenderingEngine* RenderingEngineObjectSpace::createRenderingEngine(const EngineConfiguration& configuration)
{
    auto* engine = new RenderingEngine();
    if (qix::Class* engineClass = Engine::getStaticClass())
        if (const qix::Object* prototype = engineClass->getPrototype())
            prototype->copyTo(*engine);
    configuration.copyTo(engine->configuration);
    setRootObject(engine, true);
    return engine;
}

Engine* RenderingEngineObjectSpace::getEngine() const
{
    return dynamic_cast<Engine*>(getRootObject());
}

EngineConfiguration* RenderingEngineObjectSpace::getEngineConfiguration() const
{
    Engine* engine = getEngine();
    return engine != nullptr ? &engine->configuration : nullptr;
}

DataRootDirectory* RenderingDataObjectSpace::getDataRoot() const
{
    return dynamic_cast<DataRootDirectory*>(getRootObject());
}
} // namespace kavel
