#include <KavelSDK/Program/KavelProgram.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>

namespace kavel
{
KavelProgram::KavelProgram(const juce::String& name, const juce::String& branchText) : qix::Program(name, branchText)
{
}

KavelProgram::~KavelProgram()
{
    releaseService(dataService);
    releaseService(renderingService);
}

void KavelProgram::releaseService(qix::OwnedPointer<qix::Service>& pointer)
{
    qix::Service* service = pointer.get();
    if (service == nullptr)
        return;
    if (service->hasUnfinishedThread())
    {
        pointer.take();
        return;
    }
    pointer.set(nullptr, true);
}

qix::Service* KavelProgram::getServiceByThreadId(qix::ThreadId threadId) const
{
    if (!qix::hasProgram())
        return nullptr;
    if (qix::Service* data = dataService.get(); data != nullptr && data->getServiceThreadId() == threadId)
        return data;
    if (qix::Service* rendering = renderingService.get();
        rendering != nullptr && rendering->getServiceThreadId() == threadId)
        return rendering;
    // Services the program does not own itself, added to it by name.
    return qix::Program::getServiceByThreadId(threadId);
}

qix::Service* KavelProgram::getServiceByName(const juce::String& serviceName) const
{
    if (!qix::hasProgram())
        return nullptr;
    if (qix::Service* data = dataService.get(); data != nullptr && data->getName() == serviceName)
        return data;
    if (qix::Service* rendering = renderingService.get(); rendering != nullptr && rendering->getName() == serviceName)
        return rendering;
    return qix::Program::getServiceByName(serviceName);
}

void KavelProgram::loadLibraries(qix::TopLevelLibrary& topLevelLibrary)
{
    topLevelLibrary.addSubLibrary(graphics::createGraphicsLibrary());
    topLevelLibrary.addSubLibrary(createKavelSDKLibrary());
}

void KavelProgram::unloadLibraries(qix::TopLevelLibrary& topLevelLibrary)
{
    topLevelLibrary.removeSubLibrary("KavelSDK");
    topLevelLibrary.removeSubLibrary("Graphics");
}

qix::Service* KavelProgram::makeDataService()
{
    return new DataService();
}

qix::Service* KavelProgram::makeRenderingService(bool synchronous)
{
    return new RenderingService(synchronous);
}

qix::Object* KavelProgram::makeEngineConfiguration()
{
    qix::Class* classObject = qix::findClass("EngineConfiguration");
    return classObject != nullptr ? classObject->createObject() : nullptr;
}

qix::Object* KavelProgram::makeDataServiceConfiguration()
{
    qix::Class* classObject = qix::findClass("DataServiceConfiguration");
    return classObject != nullptr ? classObject->createObject() : nullptr;
}

void KavelProgram::createServices(bool synchronousRendering, bool attachLoggers)
{
    dataService.set(makeDataService(), true);
    dataService.get()->setFlag(qix::Object::Prototype);
    if (attachLoggers)
        dataService.get()->attachLogger();

    renderingService.set(makeRenderingService(synchronousRendering), true);
    renderingService.get()->setFlag(qix::Object::Prototype);
    if (attachLoggers)
        renderingService.get()->attachLogger();

    connectServices();
}

void KavelProgram::connectServices()
{
    qix::Service* data = dataService.get();
    qix::Service* rendering = renderingService.get();
    if (data == nullptr || rendering == nullptr)
        return;
    // Edits of the rendering side's copy of the data tree go back to the
    // data service; the copy is the rendering service's space "data", not
    // its first space (the engine's).
    if (qix::ObjectSpace* renderingData = rendering->findObjectSpace("data"))
        renderingData->setTransactionTarget(data);
    if (qix::ObjectSpace* dataSpace = data->getObjectSpace())
        dataSpace->addMirror(rendering, true, mirroringIntervalSeconds);
}

bool KavelProgram::startRenderingService(bool inItsOwnThread)
{
    qix::Service* rendering = renderingService.get();
    if (rendering == nullptr)
        return false;
    if (!inItsOwnThread)
        rendering->setServiceThreadToCurrent();

    std::unique_ptr<qix::Object, void (*)(qix::Object*)> configuration(makeEngineConfiguration(),
                                                                       [](qix::Object* o) { o->destroy(); });
    if (configuration == nullptr)
    {
        qix::getCurrentExecutionContext().error("Could not create the engine configuration");
        return false;
    }
    loadEngineConfiguration(qix::getCurrentExecutionContext(), *configuration);
    if (!inItsOwnThread)
        if (qix::Object* general = configuration->getVariableByName("general"))
            if (auto* onAir = dynamic_cast<qix::Boolean*>(general->getVariableByName("onAir")))
                onAir->setValue(true, true);
    onEngineConfigurationLoaded(*configuration);
    return inItsOwnThread ? rendering->start(configuration.get()) : rendering->threadStarted(configuration.get());
}

bool KavelProgram::startDataService(const juce::StringArray& builtinContentNames, const juce::File& contentDirectory)
{
    qix::Service* data = dataService.get();
    if (data == nullptr)
        return false;
    std::unique_ptr<qix::Object, void (*)(qix::Object*)> configuration(makeDataServiceConfiguration(),
                                                                       [](qix::Object* o) { o->destroy(); });
    if (configuration == nullptr)
    {
        qix::getCurrentExecutionContext().error("Could not create the data service configuration");
        return false;
    }
    loadDataConfiguration(qix::getCurrentExecutionContext(), *configuration, builtinContentNames, contentDirectory);
    return data->start(configuration.get());
}

bool KavelProgram::stopRenderingService(bool inItsOwnThread, int timeOutMilliseconds)
{
    qix::Service* rendering = renderingService.get();
    if (rendering == nullptr)
        return false;
    if (inItsOwnThread)
        rendering->stop(timeOutMilliseconds);
    else
        rendering->threadStopping();
    // The data space is in use on the data thread: its mirror goes there.
    if (qix::Service* data = dataService.get())
        data->runOnServiceThread([data] {
            if (qix::ObjectSpace* dataSpace = data->getObjectSpace())
                dataSpace->removeMirror();
        });
    releaseService(renderingService);
    return true;
}

void KavelProgram::stopDataService(int timeOutMilliseconds)
{
    qix::Service* data = dataService.get();
    if (data == nullptr)
        return;
    data->stop(timeOutMilliseconds);
    releaseService(dataService);
}

bool KavelProgram::loadDataConfiguration(qix::ExecutionContext& context, qix::Object& configuration,
                                         const juce::StringArray& builtinContentNames,
                                         const juce::File& contentDirectory)
{
    const qix::ExecutionContextScope scope(context, "Loading Data Configuration");
    const bool loaded = loadConfiguration(context, "Data", configuration);
    if (auto* builtin = dynamic_cast<BuiltinMediaDirectoriesConfigurable*>(&configuration))
        builtin->configureBuiltinMediaDirectories(context, builtinContentNames, contentDirectory);
    return loaded;
}

bool KavelProgram::loadEngineConfiguration(qix::ExecutionContext& context, qix::Object& configuration)
{
    const qix::ExecutionContextScope scope(context, "Loading Engine Configuration");
    return loadConfiguration(context, "Engine", configuration);
}
} // namespace kavel
