#include <Plugins/Control/PJLink/PJLink.h>

#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <limits>

namespace kavel
{
PJNetworkThread::PJNetworkThread() : Thread("PJNetworkThread")
{
}

PJNetworkThread::~PJNetworkThread()
{
    stop(-1);
}

void PJNetworkThread::setSettings(const pjlink::Settings& newSettings)
{
    const juce::ScopedLock sl(statusLock);
    settings = newSettings;
}

pjlink::Settings PJNetworkThread::getSettings() const
{
    const juce::ScopedLock sl(statusLock);
    return settings;
}

pjlink::Outcome PJNetworkThread::getOutcome() const
{
    const juce::ScopedLock sl(statusLock);
    return outcome;
}

int PJNetworkThread::getExchangeCount() const
{
    const juce::ScopedLock sl(statusLock);
    return exchangeCount;
}

bool PJNetworkThread::stop(int timeoutMilliseconds)
{
    signalThreadShouldExit();
    notify();
    return waitForThreadToExit(timeoutMilliseconds);
}

void PJNetworkThread::run()
{
    const pjlink::ShouldStop shouldStop = [this] { return threadShouldExit(); };
    while (!threadShouldExit())
    {
        // The settings as they are now, for the whole exchange.
        const std::optional<pjlink::Outcome> result = pjlink::runExchange(getSettings(), shouldStop);
        if (result.has_value())
        {
            const juce::ScopedLock sl(statusLock);
            outcome = *result;
            ++exchangeCount;
        }
        if (threadShouldExit())
            break;
        wait(-1);
    }
}

class PJLink::PJLinkClass : public qix::DeclaredClass<PJLink>
{
public:
    juce::String getDescription(const juce::String& language) const override
    {
        return language == "us-en" ? juce::String("Control PJLink.") : juce::String();
    }
};

qix::Class* PJLink::createPJLinkClass()
{
    return new PJLinkClass();
}

PJLink::PJLink()
{
    handOverSettings();
}

PJLink::~PJLink()
{
    thread.stop(-1);
}

void PJLink::handOverSettings()
{
    pjlink::Settings settings;
    settings.host = target.getValue();
    settings.port = static_cast<int64_t>(std::min<uint64_t>(port.getValue(), std::numeric_limits<int64_t>::max()));
    settings.timeOutMs =
        static_cast<int64_t>(std::min<uint64_t>(timeOutMs.getValue(), std::numeric_limits<int>::max()));
    settings.shutter = shutter.getValue();
    thread.setSettings(settings);
}

void PJLink::variableChanged(qix::Object* variable, qix::Object* origin)
{
    const bool own = variable == &target || variable == &port || variable == &timeOutMs || variable == &shutter
                     || variable == &on || variable == &off;
    if (!own)
    {
        ControlTool::variableChanged(variable, origin);
        return;
    }
    if (variable == &on || variable == &off)
    {
        applyingTrigger = true;
        shutter.setValue(variable == &on, true);
        applyingTrigger = false;
    }
    else if (applyingTrigger)
        return;
    handOverSettings();
    thread.notify();
}

bool PJLink::checkValidity(qix::SuccessStatus& result)
{
    const pjlink::Outcome outcome = thread.getOutcome();
    result.set(outcome.state, outcome.message);
    if (outcome.state == qix::SuccessState::success)
        return ControlTool::checkValidity(result);
    return false;
}

int PJLink::getStopTimeoutMilliseconds() const
{
    // Twice the time-out of a wait, and never less than a few slices of one.
    return static_cast<int>(std::max<int64_t>(2 * thread.getSettings().timeOutMs, minimumStopTimeoutMilliseconds));
}

bool PJLink::onActivate()
{
    if (thread.isThreadRunning())
    {
        // A thread of the last activation that has not ended yet keeps its
        // exchange; it is asked again.
        if (!thread.stop(getStopTimeoutMilliseconds()))
        {
            qix::getCurrentExecutionContext().error("PJLink thread did not stop");
            return false;
        }
    }
    handOverSettings();
    thread.notify();
    thread.startThread();
    return true;
}

void PJLink::onDeactivate()
{
    if (!thread.stop(getStopTimeoutMilliseconds()))
        qix::getCurrentExecutionContext().error("PJLink thread did not stop");
}
} // namespace kavel
