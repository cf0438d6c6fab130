#include <KavelSDK/Element/AnnotatedElement.h>

#include <KavelSDK/Element/ToolLookup.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/Tool/Bank.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
namespace
{
using Kind = qix::State::Kind;

qix::Object* heldBy(qix::Object* variable)
{
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(variable))
        return pointer->get();
    return variable;
}

bool classInherits(const qix::Class* c, const juce::String& baseName)
{
    const qix::Class* base = qix::findClass(baseName);
    return c != nullptr && base != nullptr && c->inheritsFrom(base);
}

qix::StatePtr makeList()
{
    qix::StatePtr list = new qix::State();
    list->setKind(Kind::Variables);
    return list;
}

qix::StatePtr makeEntry(const qix::StatePtr& pointed)
{
    qix::StatePtr entry = new qix::State();
    entry->setOwnedPointer(pointed);
    return entry;
}

// The bank state that collects loose animations, with an "animations" list
// of its own so that the stored document's states stay untouched.
struct ChosenBank
{
    qix::StatePtr state;
    qix::StatePtr animations;

    void choose(const qix::State& stored)
    {
        state = new qix::State(stored);
        const qix::StatePtr existing = state->findVariable("animations");
        animations = existing != nullptr && existing->getKind() == Kind::Variables
                         ? qix::StatePtr(new qix::State(*existing))
                         : makeList();
        if (existing != nullptr)
            state->removeVariable("animations");
        state->addVariable("animations", animations);
    }
};
} // namespace

AnnotatedElement::~AnnotatedElement()
{
    tools.clear(false);
}

bool AnnotatedElement::load(qix::ObjectImporter& importer)
{
    const bool ok = Element::load(importer);
    if (isDataServiceThread())
        groupLegacyParameterTools();
    return ok;
}

bool AnnotatedElement::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "cueList")
    {
        Element::loadVariable(importer, name);
        return true;
    }
    if (name != "tools")
        return Element::loadVariable(importer, name);
    const qix::StatePtr stored = importer.getCurrentState().findVariable("tools");
    if (stored == nullptr || stored->getKind() != Kind::Variables)
        return Element::loadVariable(importer, name);

    qix::StatePtr converted = makeList();
    bool changedList = false;
    ChosenBank bank;
    for (int i = 0; i < stored->getNumVariables(); ++i)
    {
        const qix::StatePtr& entry = stored->getVariable(i);
        const qix::StatePtr pointed =
            entry != nullptr && entry->getKind() == Kind::OwnedPointer ? entry->getPointedState() : nullptr;
        if (pointed == nullptr)
        {
            converted->addUnnamedVariable(entry);
            continue;
        }
        const qix::ClassExpression* expression = pointed->getClassExpression();
        if (expression != nullptr && expression->toString() == "c")
        {
            // A group of old: its items join the list, the group goes.
            changedList = true;
            if (const qix::StatePtr items = pointed->findVariable("items");
                items != nullptr && items->getKind() == Kind::Variables)
                for (int j = 0; j < items->getNumVariables(); ++j)
                    converted->addUnnamedVariable(items->getVariable(j));
            continue;
        }
        const qix::Class* entryClass = pointed->getUpgradedClass();
        if (classInherits(entryClass, "StandalonePlayer"))
        {
            // The old tool goes, silently when the transport has its player.
            changedList = true;
            adoptStoredPlayer(importer, entry, pointed, entryClass);
            continue;
        }
        if (classInherits(entryClass, "Animation"))
        {
            changedList = true;
            if (bank.state == nullptr)
            {
                const qix::Class* bankClass = qix::findClass("AnimationBank");
                qix::Ref<qix::Object> made(bankClass != nullptr ? const_cast<qix::Class*>(bankClass)->createObject()
                                                                : nullptr);
                if (!made)
                {
                    converted->addUnnamedVariable(entry);
                    continue;
                }
                bank.choose(*made->exportToState(false));
                converted->addUnnamedVariable(makeEntry(bank.state));
            }
            bank.animations->addUnnamedVariable(entry);
            continue;
        }
        if (bank.state == nullptr && classInherits(entryClass, "AnimationBank"))
        {
            bank.choose(*pointed);
            converted->addUnnamedVariable(makeEntry(bank.state));
            changedList = true;
            continue;
        }
        converted->addUnnamedVariable(entry);
    }
    if (!changedList)
        return Element::loadVariable(importer, name);
    qix::StatePtr holder = makeList();
    holder->addVariable("tools", converted);
    importer.pushState(holder);
    const bool ok = Element::loadVariable(importer, name);
    importer.popState();
    return ok;
}

AnnotatedElement::StoredPlayer AnnotatedElement::adoptStoredPlayer(qix::ObjectImporter& importer,
                                                                   const qix::StatePtr& entry,
                                                                   const qix::StatePtr& pointed,
                                                                   const qix::Class* playerClass)
{
    qix::Object* transport = getVariableByName("transport");
    if (!isOfClassNamed(transport, "StandalonePlayableCueTransport"))
        return StoredPlayer::noTransport;
    auto* player = dynamic_cast<qix::ObjectOwnedPointer*>(transport->getVariableByName("player"));
    if (player == nullptr)
        return StoredPlayer::noTransport;
    if (player->isSet())
        return StoredPlayer::transportHasOne;
    qix::Object* made = playerClass != nullptr ? const_cast<qix::Class*>(playerClass)->createObject() : nullptr;
    if (made == nullptr)
        return StoredPlayer::noTransport;
    player->set(made, true);
    importer.pushState(entry);
    importer.pushState(pointed);
    importer.importObject(*made);
    importer.popState();
    importer.popState();
    return StoredPlayer::adopted;
}

qix::Object* AnnotatedElement::findTransport() const
{
    if (qix::Object* found = Element::findTransport())
        return found;
    for (int i = 0; i < tools.size(); ++i)
    {
        Tool* tool = tools[i];
        if (tool == nullptr || tool->activation.getValue() == qix::ActivationState::inactive
            || !isOfClassNamed(tool, "AnimationBank"))
            continue;
        auto* animations = dynamic_cast<qix::ObjectOwnedVector*>(tool->getVariableByName("animations"));
        if (animations == nullptr)
            continue;
        for (int j = 0; j < animations->size(); ++j)
        {
            auto* cue = castTo<Element>(animations->getElement(j));
            if (cue != nullptr && cue->activation.getValue() == qix::ActivationState::active
                && isOfClassNamed(cue, "Cue"))
                return cue->findTransport();
        }
    }
    return nullptr;
}

Tool* AnnotatedElement::findTool(const qix::Class* toolClass) const
{
    for (int i = 0; i < tools.size(); ++i)
        if (Tool* tool = tools[i]; tool != nullptr && tool->getClass() != nullptr && toolClass != nullptr
                                   && tool->getClass()->inheritsFrom(toolClass))
            return tool;
    return nullptr;
}

Tool* AnnotatedElement::findToolByName(const juce::String& name) const
{
    for (int i = 0; i < tools.size(); ++i)
        if (Tool* tool = tools[i]; tool != nullptr && tool->getFriendlyName() == name)
            return tool;
    return nullptr;
}

std::vector<Tool*> AnnotatedElement::findTools(const qix::Class* toolClass) const
{
    std::vector<Tool*> found;
    for (int i = 0; i < tools.size(); ++i)
        if (Tool* tool = tools[i]; tool != nullptr && tool->getClass() != nullptr && toolClass != nullptr
                                   && tool->getClass()->inheritsFrom(toolClass))
            found.push_back(tool);
    return found;
}

AnnotatedElement* AnnotatedElement::findAnnotatedElementWithTools(const qix::Object* object)
{
    for (qix::Object* o = object != nullptr ? object->getOwner() : nullptr; o != nullptr; o = o->getOwner())
        if (auto* annotated = castTo<AnnotatedElement>(o); annotated != nullptr && annotated->tools.isVisible())
            return annotated;
    return nullptr;
}

Element* AnnotatedElement::findToolSearchRoot(const qix::Object* object)
{
    for (const char* boundary : {"VirtualScreen", "ContentMap", "ProcessorCompo"})
        if (auto* found = castTo<Element>(findSelfOrAncestorOfClassNamed(object, boundary)))
            return found;
    if (qix::Object* document = findEnclosingDocument(object))
    {
        qix::Object* project = heldBy(document->getVariableByName("content"));
        if (project != nullptr && isOfClassNamed(project, "Project"))
        {
            if (qix::Object* setup = heldBy(project->getVariableByName("setup")))
                if (auto* stage = castTo<Element>(heldBy(setup->getVariableByName("stage")));
                    stage != nullptr && object->isInside(stage, false))
                    return stage;
            if (auto* scene = castTo<Element>(heldBy(project->getVariableByName("masterScene")));
                scene != nullptr && object->isInside(scene, false))
                return scene;
        }
    }
    Element* root = findRootElement(object);
    return castTo<AnnotatedElement>(root) != nullptr ? root : nullptr;
}

void AnnotatedElement::groupLegacyParameterTools()
{
    const qix::Class* parameterClass = qix::findClass("ParameterTool");
    qix::Class* bankClass = qix::findClass("ParameterBank");
    if (parameterClass == nullptr || bankClass == nullptr || findTool(parameterClass) == nullptr)
        return;

    // The nearest editable bank of this element or an annotated element above
    // it, up to the content root; else a new one where such banks go.
    auto* bank = dynamic_cast<Bank*>(findOrCreateTool(this, bankClass, false, true));
    if (bank == nullptr)
        return;
    qix::ObjectOwnedVector& parameters = bank->getBankElements();
    for (Tool* tool : findTools(parameterClass))
    {
        qix::Ref<Tool> keep(tool);
        tools.remove(tool, true);
        parameters.append(tool, true);
    }
    if (auto* holder = dynamic_cast<qix::ObjectOwnedVector*>(bank->getOwner()))
        if (const int index = holder->indexOf(bank); index > 0)
            holder->move(index, 0, true);
}
} // namespace kavel
