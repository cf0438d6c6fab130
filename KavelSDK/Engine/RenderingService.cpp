#include <KavelSDK/Engine/RenderingService.h>

namespace kavel
{
RenderingService::RenderingService(bool withoutWindowsFlag)
    : qix::Service("rendering"), withoutWindows(withoutWindowsFlag)
{
}

RenderingService::~RenderingService() = default;

bool RenderingService::start(const qix::Object* configuration)
{
    if (!withoutWindows)
        return qix::Service::start(configuration);
    threadStarted(configuration);
    return true;
}

void RenderingService::stop(int timeOutMilliseconds)
{
    if (!withoutWindows)
    {
        qix::Service::stop(timeOutMilliseconds);
        return;
    }
    threadStopping();
}

bool RenderingService::step()
{
    qix::Service::step();
    return true;
}

bool RenderingService::stepOnce()
{
    const bool wentOn = step();
    if (wentOn)
        idle();
    return wentOn;
}

bool isRenderingServiceThread()
{
    return dynamic_cast<RenderingService*>(qix::getCurrentService()) != nullptr;
}

bool isCollectingHelpers()
{
    const auto* service = dynamic_cast<RenderingService*>(qix::getCurrentService());
    return service != nullptr && service->isCollectingHelpers();
}
} // namespace kavel
