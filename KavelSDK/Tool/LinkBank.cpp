#include <KavelSDK/Tool/LinkBank.h>

#include <KavelSDK/Element/ToolLookup.h>
#include <KavelSDK/Engine/Engine.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectImporter.h>

namespace kavel
{
namespace
{
bool isActiveLink(const Link* link)
{
    return link != nullptr && link->activation.getValue() == qix::ActivationState::active;
}

std::vector<LinkBank*> collectEnabledLocalBanks(const Element& root)
{
    std::vector<LinkBank*> banks;
    for (Tool* tool : collectTools(&root, LinkBank::getStaticClass(), true, true))
        if (auto* bank = qix::Object::castTo<LinkBank>(tool))
            banks.push_back(bank);
    return banks;
}

bool isLinkOfEvent(const Link* link, const ControlEvent& event)
{
    const LinkSource* source = link != nullptr ? link->source.get() : nullptr;
    return source != nullptr && source->isSourceOfEvent(event);
}
} // namespace

LinkBank::~LinkBank()
{
    // Both views stop before the links go: a delivery on another thread
    // returns first, and no change of the inputs reaches a half-gone bank.
    ControlDeviceView::stopObservingAll();
    qix::View::unobserveAll();
}

uint32_t LinkBank::getTypeColour() const
{
    return 0xFFDB77DBu;
}

bool LinkBank::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "rules")
        return importer.importVariable(name, links);
    return Bank::loadVariable(importer, name);
}

void LinkBank::update(const FrameInformation& frame)
{
    // An idle link costs one flag test: the list is walked in place. The
    // count is read once, so links added by an evaluation wait for the next
    // frame; the bound is checked again, as an evaluation may remove links.
    const std::vector<qix::Object*>& elements = links.getElements();
    const size_t count = elements.size();
    for (size_t i = 0; i < count && i < elements.size(); ++i)
    {
        auto* link = static_cast<Link*>(elements[i]);
        if (link != nullptr && link->pending && isActiveLink(link))
            link->propagate(frame);
    }
}

bool LinkBank::onPreload()
{
    if (Engine* engine = getEngine())
    {
        observedControlInputs = &engine->configuration.controlInputs;
        // At once: the device sources and targets find their devices now.
        qix::View::observe(observedControlInputs, true);
    }
    return Bank::onPreload();
}

void LinkBank::onUnload()
{
    if (observedControlInputs != nullptr)
        qix::View::unobserve(observedControlInputs);
    observedControlInputs = nullptr;
    Bank::onUnload();
}

bool LinkBank::onActivate()
{
    observeControlDevices();
    return true;
}

void LinkBank::onDeactivate()
{
    ControlDeviceView::stopObservingAll();
}

void LinkBank::observeControlDevices()
{
    Engine* engine = getEngine();
    if (engine == nullptr)
        return;
    const auto observeOnce = [this](ControlDevice* device) {
        if (device != nullptr && !ControlDeviceView::isObserving(device))
            ControlDeviceView::observe(device);
    };
    observeOnce(&engine->midiFilesControlDevice);
    const ControlInputsConfiguration& inputs = engine->configuration.controlInputs;
    for (int i = 0; i < inputs.size(); ++i)
        if (ControlInputConfiguration* input = inputs[i])
            observeOnce(dynamic_cast<ControlDevice*>(input->getDevice()));
}

void LinkBank::refreshDevices()
{
    for (int i = 0; i < links.size(); ++i)
    {
        Link* link = links[i];
        if (link == nullptr)
            continue;
        if (auto* source = dynamic_cast<DeviceLinkSource*>(link->source.get()))
            source->refreshDevice();
        for (int t = 0; t < link->targets.size(); ++t)
            if (auto* target = dynamic_cast<DeviceLinkTarget*>(link->targets[t]))
                target->refreshDevice();
    }
}

void LinkBank::controllerChanged(const qix::State& event)
{
    const qix::Ref<qix::Object> made(
        qix::Object::createObjectFromState(qix::getCurrentExecutionContext(), event, nullptr, 0, nullptr));
    // A state that makes no event was reported by the object model; no
    // source is handed anything for it.
    const auto* controlEvent = qix::Object::castTo<ControlEvent>(made.get());
    if (controlEvent == nullptr)
        return;
    for (int i = 0; i < links.size(); ++i)
    {
        Link* link = links[i];
        if (!isActiveLink(link))
            continue;
        LinkSource* source = link->source.get();
        if (source != nullptr && source->getValueClass() != nullptr)
            source->onControlEvent(*controlEvent);
    }
}

void LinkBank::objectChanged(qix::Object* observed, qix::Object* /*origin*/)
{
    if (observed == nullptr || observed != observedControlInputs)
        return;
    // Activated in the life cycle, not merely switched on: a bank that has
    // not been activated yet (at its preload) observes no device.
    if (isActive())
    {
        ControlDeviceView::stopObservingAll();
        observeControlDevices();
    }
    refreshDevices();
}

// --- operations on the links of an event ---------------------------------------------------

void removeLinksOfEvent(const Element& root, const ControlEvent& event)
{
    for (LinkBank* bank : collectEnabledLocalBanks(root))
    {
        bool removed = false;
        for (int i = 0; i < bank->links.size();)
        {
            if (isLinkOfEvent(bank->links[i], event))
            {
                bank->links.removeAt(i, false);
                removed = true;
            }
            else
                ++i;
        }
        if (removed)
            bank->links.changed();
    }
}

bool hasLinkOfEvent(const Element& root, const ControlEvent& event)
{
    for (LinkBank* bank : collectEnabledLocalBanks(root))
        for (int i = 0; i < bank->links.size(); ++i)
            if (isLinkOfEvent(bank->links[i], event))
                return true;
    return false;
}
} // namespace kavel
