#include "KavelSDK/Engine/EngineDevicesTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/LinkBankTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/LinkBank.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using linkbanktest::BankTestDeviceTarget;
using linkbanktest::BankTestElement;
using linkbanktest::BankTestFaderDevice;
using linkbanktest::BankTestFaderIdentifier;
using linkbanktest::BankTestFaderSource;
using linkbanktest::faderSourceOf;
using linkbanktest::makeFaderLink;
using linktest::sourceOf;
using linktest::targetOf;
using linktest::TestLinkTarget;
using State = qix::ActivationState;

// Counts the changes of what it observes.
class BankTestChangeCounter : public qix::View
{
public:
    explicit BankTestChangeCounter(qix::Object& observed) { observe(&observed); }
    ~BankTestChangeCounter() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++changes; }
    int changes = 0;
};

qix::StatePtr parseBankState(const juce::String& text)
{
    qix::ExecutionContext context;
    return qix::State::parse(context, text, "bank");
}

qix::Ref<kavel::ControlEvent> faderEvent(const juce::String& fader)
{
    qix::Ref<kavel::ControlEvent> event(new kavel::ControlEvent());
    event->controllerIdentifier.set(new BankTestFaderIdentifier(fader), false);
    event->value.set(new qix::Real(0.5), false);
    return event;
}

// Banks on their own, with no engine: evaluation, loading and the
// operations on the links of an event.
class LinkBanks : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new linkbanktest::BankTestLibrary(); }

    kavel::FrameInformation frame;
};

TEST_F(LinkBanks, TheClassIsABankOfLinksAtTheContentRoot)
{
    const qix::Ref<kavel::LinkBank> bank(new kavel::LinkBank());
    EXPECT_EQ(bank->getTypeColour(), 0xFFDB77DBu);
    EXPECT_EQ(kavel::LinkBank::getStaticClass()->getFriendlyName(), "Links");
    EXPECT_TRUE(bank->isCreatedAtContentRoot());
    EXPECT_EQ(&bank->getBankElements(), &bank->links);
}

// Only a pending link is evaluated, and only while it is active; an
// inactive one keeps its flag for the first update after it is active again.
TEST_F(LinkBanks, TheUpdateEvaluatesTheActivePendingLinksAlone)
{
    const qix::Ref<kavel::LinkBank> bank(new kavel::LinkBank());
    ASSERT_TRUE(bank->activate());
    kavel::Link* idle = linktest::makeLink({0.125});
    bank->links.append(idle, true);
    kavel::Link* waiting = linktest::makeLink({0.125});
    bank->links.append(waiting, true);
    ASSERT_EQ(idle->activation.getValue(), State::active);
    ASSERT_EQ(waiting->activation.getValue(), State::active);

    bank->update(frame);
    EXPECT_EQ(sourceOf(*idle)->reads, 0) << "an idle source is not read";
    EXPECT_EQ(targetOf(*idle, 0)->writes, 0);

    waiting->activation.setValue(State::inactive);
    sourceOf(*waiting)->feed(0.5);
    sourceOf(*idle)->feed(0.75);
    bank->update(frame);
    EXPECT_DOUBLE_EQ(targetOf(*idle, 0)->driven.getValue(), 0.75);
    EXPECT_FALSE(idle->pending);
    EXPECT_TRUE(waiting->pending) << "kept while inactive";
    EXPECT_EQ(targetOf(*waiting, 0)->writes, 0);

    waiting->activation.setValue(State::active);
    ASSERT_EQ(waiting->activation.getValue(), State::active);
    bank->update(frame);
    EXPECT_FALSE(waiting->pending);
    EXPECT_DOUBLE_EQ(targetOf(*waiting, 0)->driven.getValue(), 0.5);
    EXPECT_EQ(targetOf(*idle, 0)->writes, 1) << "not evaluated again without a new value";
}

// Older documents called the links "rules": both load the same links.
TEST_F(LinkBanks, RulesOfOlderDocumentsLoadAsLinks)
{
    const juce::String links = "{=> 'Link {label = \"First\", source = => 'TestLinkSource {value = 0.5}, "
                               "targets = {=> 'TestLinkTarget {}}}, "
                               "=> 'Link {source = => 'TestLinkSource {value = 0.25}, "
                               "targets = {=> 'TestLinkTarget {}, => 'TestLinkTarget {}}}}";
    const auto describe = [](const kavel::LinkBank& bank) {
        juce::StringArray lines;
        for (int i = 0; i < bank.links.size(); ++i)
        {
            const kavel::Link& link = *bank.links[i];
            const auto* source = dynamic_cast<const linktest::TestLinkSource*>(link.source.get());
            lines.add(link.label.getValue() + " " + (source != nullptr ? source->value.toString() : "none") + " "
                      + juce::String(link.targets.size()));
        }
        return lines.joinIntoString(", ");
    };
    juce::String described[2];
    const char* names[2] = {"links", "rules"};
    for (int i = 0; i < 2; ++i)
    {
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const auto state = parseBankState("'LinkBank {" + juce::String(names[i]) + " = " + links + "}");
        ASSERT_NE(state, nullptr) << names[i];
        const qix::Ref<kavel::LinkBank> bank(new kavel::LinkBank());
        EXPECT_TRUE(bank->loadFromState(context, *state)) << names[i] << ": " << report;
        EXPECT_EQ(report, "") << names[i];
        described[i] = describe(*bank);
    }
    EXPECT_EQ(described[0], "First 0.5 1, " + juce::String(" 0.25 2"));
    EXPECT_EQ(described[1], described[0]);
}

// The banks of an event's operations are the root's own, enabled, in
// edition mode; removing notifies each bank's list once.
TEST_F(LinkBanks, LinksOfAnEventAreFoundAndRemovedInTheRootsEnabledBanks)
{
    const auto event = faderEvent("fader 1");
    const qix::Ref<BankTestElement> root(new BankTestElement());
    {
        BankTestChangeCounter tools(root->tools);
        EXPECT_FALSE(kavel::hasLinkOfEvent(*root, *event)) << "no bank";
        kavel::removeLinksOfEvent(*root, *event);
        EXPECT_EQ(tools.changes, 0) << "nothing notified without a bank";
    }

    auto* closed = new kavel::LinkBank();
    closed->editionMode.setValue(false, false);
    closed->links.append(makeFaderLink("fader 1"), false);
    root->tools.append(closed, false);
    EXPECT_FALSE(kavel::hasLinkOfEvent(*root, *event)) << "a bank out of edition mode";
    kavel::removeLinksOfEvent(*root, *event);
    EXPECT_EQ(closed->links.size(), 1);

    auto* bank = new kavel::LinkBank();
    const char* faders[] = {"fader 2", "fader 1", "", "fader 1", "fader 3"};
    for (const char* fader : faders)
    {
        kavel::Link* link = makeFaderLink(fader);
        link->label.setValue(fader[0] != 0 ? juce::String(fader) : juce::String("no source"), false);
        if (fader[0] == 0)
            link->source.set(nullptr, false);
        bank->links.append(link, false);
    }
    root->tools.append(bank, false);
    EXPECT_TRUE(kavel::hasLinkOfEvent(*root, *event));
    EXPECT_FALSE(kavel::hasLinkOfEvent(*root, *faderEvent("fader 9")));

    BankTestChangeCounter changes(bank->links);
    kavel::removeLinksOfEvent(*root, *event);
    EXPECT_EQ(changes.changes, 1) << "one notification for both";
    juce::StringArray left;
    for (int i = 0; i < bank->links.size(); ++i)
        left.add(bank->links[i]->label.getValue());
    EXPECT_EQ(left.joinIntoString(", "), "fader 2, no source, fader 3");
    EXPECT_FALSE(kavel::hasLinkOfEvent(*root, *event));

    kavel::removeLinksOfEvent(*root, *event);
    EXPECT_EQ(changes.changes, 1) << "nothing removed, nothing notified";
}

// --- on the rendering service --------------------------------------------------------------

// "Bank Test Fader": the desks of the control inputs.
class BankTestFaderDeviceFactory : public enginedevicestest::DevicesTestFactoryBase<BankTestFaderDevice>
{
    QIX_CLASS(BankTestFaderDeviceFactory, DeviceFactory)
};

class BankTestDeviceLibrary : public linkbanktest::BankTestLibrary
{
public:
    BankTestDeviceLibrary() { declare<BankTestFaderDeviceFactory>(); }
    juce::String getName() const override { return "BankDeviceTest"; }
};

// The engine of the shared rendering service runs one control input,
// "Faders", on a test desk; a test element holds a link bank among its tools.
class LinkBankDevices : public enginedevicestest::EngineDevicesTest
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new BankTestDeviceLibrary()); }

    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        faders = addInput("Faders", "Desk A");
        apply();
        desk = deskOf(faders);
        ASSERT_NE(desk, nullptr);
        holder = new BankTestElement();
        bank = new kavel::LinkBank();
        holder->tools.append(bank, false);
    }

    void TearDown() override
    {
        if (holder.get() != nullptr)
            holder->deactivateAndUnload();
        holder = {};
        EngineDevicesTest::TearDown();
    }

    kavel::ControlInputConfiguration* addInput(const juce::String& name, const juce::String& deskName)
    {
        return addConfiguration(
            configuration().controlInputs, name,
            identifier(kavel::DeviceFactory::makeFactoryName("BankTestFaderDeviceFactory"), deskName));
    }

    static BankTestFaderDevice* deskOf(kavel::ControlInputConfiguration* input)
    {
        return dynamic_cast<BankTestFaderDevice*>(input->getDevice());
    }

    void start()
    {
        holder->preload(engine);
        ASSERT_TRUE(holder->activate());
        ASSERT_TRUE(bank->isActive());
    }

    void send(BankTestFaderDevice& to, const juce::String& fader, double value)
    {
        const qix::Real number(value);
        to.receiveControllerValue(BankTestFaderIdentifier(fader), number);
    }

    // The device part of the next frame.
    void deviceFrame()
    {
        frame.update(false);
        desk->update(frame);
    }

    bool observes(kavel::ControlDevice* device) const { return bank->kavel::ControlDeviceView::isObserving(device); }

    kavel::ControlInputConfiguration* faders = nullptr;
    BankTestFaderDevice* desk = nullptr;
    qix::Ref<BankTestElement> holder;
    kavel::LinkBank* bank = nullptr;
    kavel::FrameInformation frame;
};

TEST_F(LinkBankDevices, AValueOfAConfiguredInputReachesItsTargetAtTheNextFrame)
{
    kavel::Link* link = makeFaderLink("fader 1");
    bank->links.append(link, false);
    start();
    ASSERT_FALSE(HasFatalFailure());
    BankTestFaderSource* source = faderSourceOf(*link);
    TestLinkTarget* target = targetOf(*link, 0);

    send(*desk, "fader 1", 0.25);
    EXPECT_FALSE(link->pending) << "nothing before the frame";
    deviceFrame();
    EXPECT_TRUE(source->held.getValue());
    EXPECT_DOUBLE_EQ(source->lastValue.getValue(), 0.25);
    EXPECT_EQ(source->lastDevice, desk) << "the event names the desk";
    EXPECT_TRUE(link->pending);
    EXPECT_DOUBLE_EQ(target->driven.getValue(), 0.0) << "carried by the bank's update";
    bank->update(frame);
    EXPECT_DOUBLE_EQ(target->driven.getValue(), 0.25);
    EXPECT_FALSE(link->pending);
    EXPECT_EQ(target->writes, 1);

    send(*desk, "fader 2", 0.75);
    deviceFrame();
    EXPECT_EQ(source->heard, 2) << "every event goes to the source, which tests its fader";
    EXPECT_DOUBLE_EQ(source->lastValue.getValue(), 0.25);
    EXPECT_FALSE(link->pending);
    bank->update(frame);
    EXPECT_DOUBLE_EQ(target->driven.getValue(), 0.25);
    EXPECT_EQ(target->writes, 1);
}

// Preloaded, the bank refreshes the device sources and targets at once and
// at each change of the inputs; active, it observes the MIDI-file device and
// the device of every input, anew at each change; inactive, nothing.
TEST_F(LinkBankDevices, TheBankFollowsTheConfiguredInputsThroughItsLifeCycle)
{
    kavel::ControlInputConfiguration* pads = addInput("Pads", "Desk B");
    apply();
    BankTestFaderDevice* padDesk = deskOf(pads);
    ASSERT_NE(padDesk, nullptr);

    kavel::Link* faderLink = makeFaderLink("fader 1");
    auto* faderOutput = new BankTestDeviceTarget();
    faderLink->targets.insert(0, faderOutput, false, false);
    kavel::Link* plainLink = linktest::makeLink({});
    auto* plainOutput = new BankTestDeviceTarget();
    plainLink->targets.append(plainOutput, false);
    bank->links.append(faderLink, false);
    bank->links.append(plainLink, false);
    BankTestFaderSource* source = faderSourceOf(*faderLink);
    kavel::MidiFilesControlDevice* midiFiles = &engine->midiFilesControlDevice;
    const auto refreshes = [&] {
        return juce::String(source->refreshes) + " " + juce::String(faderOutput->refreshes) + " "
               + juce::String(plainOutput->refreshes);
    };
    const auto observed = [&](std::initializer_list<kavel::ControlDevice*> devices) {
        juce::String seen;
        for (kavel::ControlDevice* device : devices)
            seen << (observes(device) ? "1" : "0");
        return seen;
    };

    holder->preload(engine);
    ASSERT_TRUE(bank->isLoaded());
    EXPECT_EQ(refreshes(), "1 1 1") << "once, at the preload";
    EXPECT_EQ(observed({midiFiles, desk, padDesk}), "000") << "no device before the activation";

    kavel::ControlInputConfiguration* knobs = addInput("Knobs", "Desk C");
    EXPECT_EQ(refreshes(), "2 2 2") << "once for the change";
    EXPECT_EQ(observed({midiFiles, desk, padDesk}), "000") << "still inactive";

    apply();
    BankTestFaderDevice* knobDesk = deskOf(knobs);
    ASSERT_NE(knobDesk, nullptr);
    ASSERT_TRUE(holder->activate());
    ASSERT_TRUE(bank->isActive());
    EXPECT_EQ(observed({midiFiles, desk, padDesk, knobDesk}), "1111");

    const int before = source->refreshes;
    configuration().controlInputs.remove(pads, true);
    EXPECT_EQ(observed({midiFiles, desk, padDesk, knobDesk}), "1101") << "observed anew";
    EXPECT_EQ(source->refreshes, before + 1);

    holder->deactivate(true, true);
    EXPECT_EQ(observed({midiFiles, desk, padDesk, knobDesk}), "0000");
    const int heard = source->heard;
    send(*desk, "fader 1", 0.5);
    deviceFrame();
    EXPECT_EQ(source->heard, heard) << "no routing once inactive";
    EXPECT_FALSE(faderLink->pending);
}

// A notification whose state makes no control event hands nothing to the
// sources; the next event is routed as usual.
TEST_F(LinkBankDevices, AStateThatMakesNoEventReachesNoSource)
{
    kavel::Link* link = makeFaderLink("fader 1");
    bank->links.append(link, false);
    start();
    ASSERT_FALSE(HasFatalFailure());
    BankTestFaderSource* source = faderSourceOf(*link);
    for (const char* text : {"{controllerIdentifier = => 'BankTestFaderIdentifier {fader = \"fader 1\"}, value = => "
                             "'Real 0.5}",
                             "'BankTestFaderIdentifier {fader = \"fader 1\"}"})
    {
        const auto state = parseBankState(text);
        ASSERT_NE(state, nullptr) << text;
        bank->controllerChanged(*state);
        EXPECT_EQ(source->heard, 0) << text;
        EXPECT_FALSE(link->pending) << text;
    }
    send(*desk, "fader 1", 0.5);
    deviceFrame();
    EXPECT_EQ(source->heard, 1);
    EXPECT_TRUE(link->pending);
}

// A device thread moves 16 faders while the rendering thread runs 1000
// frames of the desk and the bank: each target ends on its fader's last value.
TEST_F(LinkBankDevices, FadersMovedFromADeviceThreadEndOnTheirLastValues)
{
    constexpr int faderCount = 16;
    constexpr int frameCount = 1000;
    std::vector<qix::Ref<BankTestFaderIdentifier>> identifiers;
    for (int f = 0; f < faderCount; ++f)
    {
        const juce::String name = "fader " + juce::String(f + 1);
        bank->links.append(makeFaderLink(name), false);
        identifiers.emplace_back(new BankTestFaderIdentifier(name));
        ASSERT_NE(identifiers.back()->getClass(), nullptr);
    }
    start();
    ASSERT_FALSE(HasFatalFailure());

    const auto valueOf = [](int round, int fader) { return (round % 1000 + fader / 16.0) / 1000.0; };
    std::atomic<bool> framesDone{false};
    std::atomic<int> roundsSent{0};
    std::thread deviceThread([&] {
        qix::Real value;
        for (int round = 0; !framesDone.load(); ++round)
        {
            for (int f = 0; f < faderCount; ++f)
            {
                value.setValue(valueOf(round, f), false);
                desk->receiveControllerValue(*identifiers[static_cast<size_t>(f)], value);
            }
            roundsSent.store(round + 1);
            std::this_thread::yield();
        }
    });
    EXPECT_TRUE(servicetest::eventually([&] { return roundsSent.load() > 0; }));
    for (int n = 0; n < frameCount; ++n)
    {
        deviceFrame();
        bank->update(frame);
    }
    framesDone.store(true);
    deviceThread.join();
    deviceFrame();
    bank->update(frame);

    const int lastRound = roundsSent.load() - 1;
    for (int f = 0; f < faderCount; ++f)
        EXPECT_DOUBLE_EQ(targetOf(*bank->links[f], 0)->driven.getValue(), valueOf(lastRound, f)) << "fader " << f + 1;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
