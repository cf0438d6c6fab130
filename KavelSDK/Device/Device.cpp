#include <KavelSDK/Device/Device.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ExecutionContext.h>

namespace kavel
{
Device::Device()
{
    status.setSuccess("Inactive");
}

Device::Device(const DeviceIdentifier& deviceIdentifier) : Device()
{
    identifier.set(dynamic_cast<DeviceIdentifier*>(deviceIdentifier.clone()), false);
}

Device::~Device() = default;

void Device::update(const FrameInformation& /*frame*/)
{
    PendingStatus published;
    {
        const juce::ScopedLock sl(statusLock);
        published = pendingStatus;
    }
    // Outside the lock: the change is reported to the execution context.
    status.set(published.state, published.message);
}

bool Device::initialize()
{
    setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::success}, "Initialized"));
    return true;
}

void Device::deinitialize()
{
    setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::success}, "Deinitialized"));
}

void Device::callInitialize()
{
    if (!isInitialized() && initialize())
        initialized.setValue(true, true);
}

void Device::callDeinitialize()
{
    if (!isInitialized())
        return;
    deinitialize();
    initialized.setValue(false, true);
}

void Device::setStatus(const qix::SuccessStatus& newStatus)
{
    const int64_t state = newStatus.getState();
    const juce::String message = newStatus.getMessage();
    if (&newStatus != &status)
        status.set(state, message);
    const juce::ScopedLock sl(statusLock);
    pendingStatus = {state, message};
}

void Device::setStatusFromDeviceThread(const qix::SuccessStatus& newStatus)
{
    PendingStatus left{newStatus.getState(), newStatus.getMessage()};
    const juce::ScopedLock sl(statusLock);
    pendingStatus = std::move(left);
}

juce::String Device::getFriendlyName() const
{
    if (const DeviceIdentifier* id = identifier.get())
        return id->getFriendlyName();
    return getClassFriendlyName();
}

void Device::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Model::variableChanged(variable, origin);
    // The state is set before the message: a new message comes with its state.
    if (variable != &status || origin != &status.message)
        return;
    if (status.isSuccess() || status.getMessage().isEmpty() || !isRenderingServiceThread())
        return;
    const juce::String text = getFriendlyName() + " " + status.getMessage();
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    if (status.isWarning())
        context.warning(text);
    else
        context.error(text);
}
} // namespace kavel
