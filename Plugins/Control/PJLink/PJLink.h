#pragma once

#include <Plugins/Control/PJLink/PJLinkExchange.h>

#include <KavelSDK/Element/Tool.h>

#include <qix/values/Integer.h>
#include <qix/values/StringObject.h>
#include <qix/values/Trigger.h>

#include <memory>

namespace kavel
{
// Runs one exchange with the projector at every wake-up, with the settings
// as they were handed over last, and keeps its outcome.
class PJNetworkThread : public juce::Thread
{
public:
    PJNetworkThread();
    ~PJNetworkThread() override;

    // Hands over the settings that the next exchange reads; any thread.
    void setSettings(const pjlink::Settings& newSettings);
    pjlink::Settings getSettings() const;
    // The last outcome: success with an empty message before the first.
    pjlink::Outcome getOutcome() const;
    // How many exchanges have ended with an outcome since the thread was
    // made.
    int getExchangeCount() const;

    // Asks the thread to end and waits at most that long (for ever when
    // negative); true once it has ended.
    bool stop(int timeoutMilliseconds);

    void run() override;

private:
    // Guards the settings and the outcome.
    mutable juce::CriticalSection statusLock;
    pjlink::Settings settings;
    pjlink::Outcome outcome;
    int exchangeCount = 0;
};

// Mutes or unmutes a projector's picture and sound over the network with
// PJLink (class 1, AVMT, no authentication). While the tool is active, its
// thread exchanges once with the projector at every change of its settings
// and every firing of `on` or `off`; the validity check shows the outcome
// of the last exchange. Without a target no connection is made.
class PJLink : public ControlTool
{
public:
    PJLink();
    ~PJLink() override;

    qix::StringObject target;
    qix::PositiveInteger port{pjlink::defaultPort};
    qix::PositiveInteger timeOutMs{2000};
    qix::Boolean shutter{false};
    qix::Trigger on;
    qix::Trigger off;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }
    bool checkValidity(qix::SuccessStatus& result) override;
    bool onActivate() override;
    void onDeactivate() override;

    // The outcome of the last exchange.
    pjlink::Outcome getOutcome() const { return thread.getOutcome(); }
    int getExchangeCount() const { return thread.getExchangeCount(); }
    // Whether the thread runs now.
    bool isExchanging() const { return thread.isThreadRunning(); }

    // How long deactivation waits for the thread: twice `timeOutMs`, at
    // least 100 ms. A thread still running then is reported, and waited for
    // again at the next activation and when the tool goes.
    int getStopTimeoutMilliseconds() const;
    static constexpr int64_t minimumStopTimeoutMilliseconds = 100;

    class PJLinkClass;
    static qix::Class* createPJLinkClass();

private:
    PJNetworkThread thread;
    // Set while a trigger sets `shutter`, so that the one change wakes the
    // thread once.
    bool applyingTrigger = false;

    void handOverSettings();

    QIX_CLASS(PJLink, ControlTool,
              .members = {{QIX_MEMBER(target), .attributes = {{"default", "\"\""}}},
                          {QIX_MEMBER(port), .attributes = {{"default", "4352"}}},
                          {QIX_MEMBER(timeOutMs), .attributes = {{"default", "2000"}}},
                          {QIX_MEMBER(shutter), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(on)},
                          {QIX_MEMBER(off)}})
};
} // namespace kavel
