#include <KavelSDK/Element/ElementPresets.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementPresetLibraries.h>
#include <KavelSDK/Element/Tool.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/state/TransactionBuilder.h>

#include <vector>

namespace kavel
{
namespace
{
constexpr const char* presetPlayerClassName = "StandalonePlayer";
constexpr const char* playableTransportClassName = "StandalonePlayableCueTransport";
constexpr const char* userPresetLibraryName = "User Presets";
constexpr const char* defaultPresetName = "Default";

// The slot of the player of the element's transport, when its transport is
// one a player plays; `transportIndex` is then the transport's variable.
qix::ObjectOwnedPointer* playerSlotOf(const Element& element, int& transportIndex)
{
    qix::Object* transport = element.getVariableByName("transport");
    if (!isOfClassNamed(transport, playableTransportClassName))
        return nullptr;
    transportIndex = element.getVariableIndex(transport);
    return dynamic_cast<qix::ObjectOwnedPointer*>(transport->getVariableByName("player"));
}

// The player slot of a transport that a preset does not store as a variable:
// its player is stored on its own, under the preset's "tools".
qix::ObjectOwnedPointer* playerStoredApartOf(const Element& element)
{
    int transportIndex = -1;
    qix::ObjectOwnedPointer* slot = playerSlotOf(element, transportIndex);
    return slot != nullptr && !isPresetVariable(element, transportIndex) ? slot : nullptr;
}

// Gives the element's transport the first player stored under the preset's
// "tools", or none when none is stored.
void applyStoredPlayer(Element& element, const qix::StatePtr& stored, qix::ScopedTransaction* transaction)
{
    qix::ObjectOwnedPointer* slot = playerStoredApartOf(element);
    const qix::Class* playerClass = qix::findClass(presetPlayerClassName);
    if (slot == nullptr || playerClass == nullptr)
        return;
    qix::Object* made = nullptr;
    if (stored != nullptr && stored->getKind() == qix::State::Kind::Variables)
        for (int i = 0; i < stored->getNumVariables() && made == nullptr; ++i)
        {
            const qix::StatePtr& entry = stored->getVariable(i);
            const qix::StatePtr pointed = entry != nullptr && entry->getKind() == qix::State::Kind::OwnedPointer
                                              ? entry->getPointedState()
                                              : nullptr;
            const qix::Class* entryClass = pointed != nullptr ? pointed->getUpgradedClass() : nullptr;
            if (entryClass != nullptr && entryClass->inheritsFrom(playerClass))
                made = qix::Object::createObjectFromState(qix::getCurrentExecutionContext(), *pointed,
                                                          element.getSpace(), 0, slot);
        }
    if (transaction != nullptr)
        transaction->recordObject(slot, true);
    slot->set(made, true);
}

// The presets that hold the preset, and the library that holds those.
ElementPresets* findHoldingPresets(const qix::Object& preset)
{
    return static_cast<ElementPresets*>(preset.findParentOfClass(ElementPresets::getStaticClass()));
}

ElementPresetLibrary* findHoldingLibrary(const qix::Object& presets)
{
    return static_cast<ElementPresetLibrary*>(presets.findParentOfClass(ElementPresetLibrary::getStaticClass()));
}
} // namespace

bool isPresetVariable(const Element& element, int index)
{
    if (index < Element::numElementVariables || index >= element.getNumVariables())
        return false;
    const qix::VariableSignature* declaration = element.getVariableDeclaration(index);
    return declaration != nullptr && !declaration->readOnly
           && !declaration->attributes.getBoolean("excludeFromPresets", false);
}

bool canHavePresets(const qix::Class* elementClass)
{
    return elementClass != nullptr && elementClass->getBooleanAttribute("canHavePresets", true);
}

// --- one preset ---------------------------------------------------------------------------

void ElementPreset::store(qix::Object& target)
{
    auto* element = castTo<Element>(&target);
    if (element == nullptr)
        return;
    qix::StateObjectExporter exporter(qix::ExportSkipDefaults | qix::ExportNoUids | qix::ExportComplete);
    if (const qix::ObjectOwnedPointer* slot = playerStoredApartOf(*element); slot != nullptr && slot->isSet())
    {
        exporter.beginVariable("tools");
        exporter.exportPointeeVariable({}, slot->get(), Element::getStaticClass());
        exporter.end();
    }
    const int count = element->getNumVariables();
    for (int i = Element::numElementVariables; i < count; ++i)
        if (isPresetVariable(*element, i))
            element->saveVariable(exporter, i);
    qix::StatePtr stored = exporter.getRootState();
    stored->removeVoidVariables();
    state.setState(stored, true);

    if (ElementPresets* presets = findHoldingPresets(*this))
        if (ElementPresetLibrary* library = findHoldingLibrary(*presets))
            library->savePresets(*presets, true);
}

void ElementPreset::apply(qix::Object& target, qix::ScopedTransaction* transaction)
{
    auto* element = castTo<Element>(&target);
    const qix::StatePtr& stored = state.getState();
    if (element == nullptr || stored == nullptr || stored->getKind() != qix::State::Kind::Variables)
        return;
    qix::Class* elementClass = element->getClass();
    const qix::Ref<qix::Object> fresh(elementClass != nullptr ? elementClass->createObject() : nullptr);
    if (!fresh)
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::Class* toolsClass = qix::getOwnedVectorClass(Tool::getStaticClass());
    const int count = element->getNumVariables();
    for (int i = Element::numElementVariables; i < count; ++i)
    {
        const qix::VariableSignature* declaration = element->getVariableDeclaration(i);
        qix::Object* own = element->getVariable(i);
        qix::Object* fromPreset = fresh->getVariable(i);
        if (declaration == nullptr || own == nullptr || fromPreset == nullptr)
            continue;
        const bool areTools = declaration->name == "tools" && declaration->declaredClass == toolsClass;
        if (!areTools && !isPresetVariable(*element, i))
            continue;
        if (areTools)
        {
            // Only the player of a transport stored apart is kept there: the
            // parameter, link and animation banks of the element are its own
            // content.
            applyStoredPlayer(*element, stored->findVariable(declaration->name), transaction);
            continue;
        }
        if (const qix::StatePtr entry = stored->findVariable(declaration->name))
            fromPreset->loadFromState(context, *entry, nullptr);
        if (transaction != nullptr)
            transaction->recordObject(own, true);
        fromPreset->copyTo(*own);
    }
}

ElementDefaultPreset::ElementDefaultPreset()
{
    name.setValue(defaultPresetName, true);
}

void ElementDefaultPreset::apply(qix::Object& target, qix::ScopedTransaction* transaction)
{
    auto* element = castTo<Element>(&target);
    if (element == nullptr)
        return;
    const int count = element->getNumVariables();
    for (int i = Element::numElementVariables; i < count; ++i)
    {
        if (!isPresetVariable(*element, i))
            continue;
        qix::Object* variable = element->getVariable(i);
        if (variable == nullptr)
            continue;
        if (transaction != nullptr)
            transaction->recordObject(variable, false);
        const qix::Object* defaultValue = variable->getDefaultValue();
        if (defaultValue == nullptr || defaultValue == variable)
            continue;
        // The reset keeps the player of the element's transport.
        int transportIndex = -1;
        qix::ObjectOwnedPointer* slot = playerSlotOf(*element, transportIndex);
        qix::Object* keptPlayer = slot != nullptr && transportIndex == i ? slot->take() : nullptr;
        defaultValue->copyTo(*variable);
        if (keptPlayer != nullptr)
            slot->set(keptPlayer, true);
    }
}

// --- the presets of a class ----------------------------------------------------------------

ElementPresets::ElementPresets()
{
    if (const qix::Class* presetClass = ElementPreset::getStaticClass())
        if (qix::Class* vectorClass = qix::getOwnedVectorClass(presetClass))
            presets.setClass(vectorClass);
    setFlag(PropagateChildrenChanges);
}

ElementPresets::ElementPresets(qix::Class* forClass) : ElementPresets()
{
    elementClass.set(forClass, false);
}

qix::Preset* ElementPresets::createPreset(Element& element, const juce::String& presetName,
                                          qix::ScopedTransaction* transaction)
{
    auto* preset = static_cast<ElementPreset*>(ElementPreset::getStaticClass()->createObject());
    if (preset == nullptr)
        return nullptr;
    preset->name.setValue(presetName, false);
    if (transaction != nullptr)
    {
        transaction->recordObject(&preset->state, false);
        transaction->recordObject(&presets, false);
    }
    presets.append(preset, true);
    preset->store(element);
    return preset;
}

bool ElementPresets::canApply(Element& element, qix::Preset& preset)
{
    auto* stored = castTo<ElementPreset>(&preset);
    const qix::StatePtr state = stored != nullptr ? stored->state.getState() : nullptr;
    if (state == nullptr || state->getNumVariables() == 0)
        return false;
    // The trial loads report nothing: a value that no longer fits is the
    // answer, not a fault.
    qix::ToStringExecutionContext quiet;
    const int count = element.getNumVariables();
    for (int i = Element::numElementVariables; i < count; ++i)
    {
        if (!isPresetVariable(element, i))
            continue;
        const qix::VariableSignature* declaration = element.getVariableDeclaration(i);
        const qix::StatePtr entry = state->findVariable(declaration->name);
        const qix::Object* variable = element.getVariable(i);
        if (entry == nullptr || variable == nullptr)
            continue;
        const qix::Ref<qix::Object> trial(variable->clone());
        if (!trial || !trial->loadFromState(quiet, *entry, nullptr))
            return false;
    }
    return true;
}

void ElementPresets::saveVariable(qix::ObjectExporter& exporter, int index) const
{
    if (getVariable(index) != &elementClass)
    {
        qix::Presets<Element>::saveVariable(exporter, index);
        return;
    }
    if (elementClass.get() == nullptr)
        return;
    exporter.beginVariable("elementClass");
    exporter.exportClassExpression(elementClass.get());
    exporter.end();
}

bool ElementPresets::isEditable() const
{
    const ElementPresetLibrary* library = castTo<ElementPresetLibrary>(getOwner());
    if (library == nullptr)
        library = findHoldingLibrary(*this);
    return library == nullptr || library->isEditable();
}

juce::String ElementPresets::getFriendlyName() const
{
    const qix::Class* c = elementClass.get();
    if (c == nullptr)
        return qix::ObjectPresets::getFriendlyName();
    const juce::String className = c->getName();
    juce::String spaced;
    for (int i = 0; i < className.length(); ++i)
    {
        const juce::juce_wchar character = className[i];
        if (i > 0 && juce::CharacterFunctions::isUpperCase(character))
            spaced << ' ';
        spaced << juce::String::charToString(character);
    }
    return c->getFriendlyName() + " (" + spaced + ")";
}

// --- the selector --------------------------------------------------------------------------

ElementPresetSelector::ElementPresetSelector()
{
    currentPreset.set(&defaultPreset, false);
}

ElementPresetSelector::~ElementPresetSelector() = default;

Element* ElementPresetSelector::getElement() const
{
    qix::Object* owner = getOwner();
    if (auto* element = castTo<Element>(owner))
        return element;
    if (auto* element = castTo<Element>(owner != nullptr ? owner->getOwner() : nullptr))
        return element;
    qix::getCurrentExecutionContext().error(
        "ElementPresetSelector::getElement() do not findParentOfClass Element: bad karma");
    return nullptr;
}

ElementPresets* ElementPresetSelector::getUserPresets() const
{
    ElementPresetLibraries* libraries = findElementPresetLibraries();
    Element* element = libraries != nullptr ? getElement() : nullptr;
    return element != nullptr ? libraries->userLibrary.getOrCreatePresets(element->getClass()) : nullptr;
}

void ElementPresetSelector::getPresetNames(juce::StringArray& names) const
{
    ElementPresetLibraries* libraries = findElementPresetLibraries();
    if (libraries == nullptr)
        return;
    const Element* element = getElement();
    if (element == nullptr)
        return;
    qix::Class* elementClass = element->getClass();
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    juce::StringArray found;
    for (int i = 0; i < libraries->libraries.size(); ++i)
    {
        ElementPresetLibrary* library = libraries->libraries.getElement(i);
        const juce::String prefix = library->getName() == defaultPresetName ? juce::String() : library->getName() + "/";
        juce::StringArray presetNames;
        library->collectPresetNames(context, elementClass, presetNames);
        for (const juce::String& presetName : presetNames)
            found.add(prefix + presetName);
    }
    juce::StringArray userNames;
    libraries->userLibrary.collectPresetNames(context, elementClass, userNames);
    for (const juce::String& presetName : userNames)
        found.add(juce::String(userPresetLibraryName) + "/" + presetName);
    if (found.isEmpty())
        return;
    found.insert(0, defaultPresetName);
    names.addArray(found);
}

void ElementPresetSelector::selectPreset(const juce::String& name, bool apply)
{
    ElementPresetLibraries* libraries = findElementPresetLibraries();
    if (libraries == nullptr)
        return;
    const int slash = name.indexOfChar('/');
    const juce::String library = slash < 0 ? juce::String(defaultPresetName) : name.substring(0, slash);
    const juce::String preset = slash < 0 ? name : name.substring(slash + 1);
    Element* element = getElement();
    if (element == nullptr)
        return;

    qix::Preset* target = nullptr;
    if (library == defaultPresetName && preset == defaultPresetName)
        target = &defaultPreset;
    else
    {
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        std::vector<qix::Preset*> candidates;
        if (library == userPresetLibraryName)
            libraries->userLibrary.collectPresets(context, element->getClass(), candidates);
        else
            for (int i = 0; i < libraries->libraries.size(); ++i)
                if (ElementPresetLibrary* each = libraries->libraries.getElement(i); each->getName() == library)
                    each->collectPresets(context, element->getClass(), candidates);
        for (qix::Preset* candidate : candidates)
            if (candidate != nullptr && candidate->getName() == preset)
            {
                target = candidate;
                break;
            }
    }
    if (target == nullptr || target == getCurrentPreset())
        return;
    if (hasFlag(BeingAssigned))
    {
        setCurrentPreset(target);
        return;
    }

    qix::ScopedTransaction transaction("Set preset '" + target->getName() + "' on " + element->toString(), &modified);
    transaction.recordObject(&libraryName, false);
    transaction.recordObject(&presetName, false);
    const juce::ScopedValueSetter<bool> writingNames(applying, true);
    libraryName.setValue(library, true);
    presetName.setValue(preset, true);
    setCurrentPreset(target);
    if (apply)
        target->apply(*element, &transaction);
    // After the values: their own changes would mark the element modified.
    modified.setValue(false, true);
    updateModifiedDependencies();
}

void ElementPresetSelector::createPreset()
{
    if (!isUserInterfaceThread())
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::Preset* current = getCurrentPreset();
    juce::String name = current != nullptr ? current->getFriendlyName() + " 2" : juce::String();
    if (!context.askText("Enter the name of your preset:", name))
        return;
    ElementPresetLibraries* libraries = findElementPresetLibraries();
    Element* element = libraries != nullptr ? getElement() : nullptr;
    if (element == nullptr)
        return;

    std::vector<ElementPresetLibrary*> choosable{&libraries->userLibrary};
    juce::StringArray choices{userPresetLibraryName};
    for (int i = 0; i < libraries->libraries.size(); ++i)
        if (ElementPresetLibrary* library = libraries->libraries.getElement(i); library->isEditable())
        {
            choosable.push_back(library);
            choices.add(library->getName());
        }
    ElementPresetLibrary* chosen = choosable.front();
    if (choices.size() >= 2)
    {
        const int choice =
            context.askChoice("Choose a preset library", "What preset library should we save that preset in?", choices);
        if (choice < 0 || choice >= static_cast<int>(choosable.size()))
            return;
        chosen = choosable[static_cast<size_t>(choice)];
    }
    ElementPresets* presets = chosen->getOrCreatePresets(element->getClass());
    if (presets == nullptr)
        return;
    juce::String unique = name;
    if (!presets->makeUniquePresetName(unique))
    {
        context.warning("Preset name '" + name + "' already exists and cannot be made unique. Preset creation failed.");
        return;
    }
    qix::Preset* made = presets->createPreset(*element, unique, nullptr);
    if (made == nullptr)
        return;

    // The selector shows what was just saved: the chosen library and the new name.
    qix::ScopedTransaction transaction("Created preset '" + made->getName() + "'", &modified);
    transaction.recordObject(&libraryName, false);
    transaction.recordObject(&presetName, false);
    const juce::ScopedValueSetter<bool> writingNames(applying, true);
    libraryName.setValue(chosen == &libraries->userLibrary ? juce::String(userPresetLibraryName) : chosen->getName(),
                         true);
    presetName.setValue(made->getName(), true);
    modified.setValue(false, true);
    setCurrentPreset(made);
    updateModifiedDependencies();
}

void ElementPresetSelector::declarePresetDependencies(qix::VariableDependenciesDeclarator& declarator)
{
    declarator.declare(&libraryName);
    declarator.declare(&presetName);
}

qix::Preset* ElementPresetSelector::getCurrentPreset() const
{
    return castTo<qix::Preset>(currentPreset.get());
}

juce::String ElementPresetSelector::getCurrentPresetName() const
{
    if (presetName.getValue().isNotEmpty())
        return presetName.getValue();
    return qix::PresetSelector::getCurrentPresetName();
}

qix::Object* ElementPresetSelector::getTarget() const
{
    return getElement();
}

void ElementPresetSelector::declareModifyingVariables(qix::VariableDependenciesDeclarator& declarator)
{
    const Element* element = getElement();
    if (element == nullptr)
        return;
    const int count = element->getNumVariables();
    for (int i = Element::numElementVariables; i < count; ++i)
        if (isPresetVariable(*element, i))
            declarator.declare(element->getVariable(i));
}

bool ElementPresetSelector::canOverrideCurrentPreset() const
{
    return getCurrentPreset() != &defaultPreset;
}

bool ElementPresetSelector::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "name")
        return true;
    if (name != "currentPreset")
        return qix::PresetSelector::loadVariable(importer, name);
    // Reading a document names the preset; it never applies it again.
    const juce::ScopedValueSetter<bool> readingNames(applying, true);
    // Older documents kept the choice as a pair of texts: library, then preset.
    const qix::StatePtr entry = importer.getCurrentState().findVariable(name);
    if (entry == nullptr || entry->getKind() != qix::State::Kind::Variables)
        return false;
    const qix::State& stored = *entry;
    if (stored.getNumVariables() == 2)
    {
        const qix::State& library = stored.getVariableState(0);
        const qix::State& preset = stored.getVariableState(1);
        if (library.getKind() == qix::State::Kind::String)
            libraryName.setValue(library.getString(), true);
        if (preset.getKind() == qix::State::Kind::String)
            presetName.setValue(preset.getString(), true);
    }
    return true;
}

void ElementPresetSelector::variableChanged(qix::Object* variable, qix::Object* origin)
{
    qix::PresetSelector::variableChanged(variable, origin);
    if (applying || (variable != &libraryName && variable != &presetName) || !isUserInterfaceThread())
        return;
    const juce::String& library = libraryName.getValue();
    const juce::String& preset = presetName.getValue();
    if (library.isNotEmpty() && preset.isNotEmpty())
        selectPreset(library + "/" + preset, true);
    else if (library.isEmpty() && preset == defaultPresetName)
        selectPreset(juce::String(defaultPresetName) + "/" + defaultPresetName, true);
    else if (library.isEmpty() && preset.isEmpty() && hasFlag(BeingAssigned))
        // An undo back to before the first choice shows the defaults again.
        setCurrentPreset(&defaultPreset);
}

void ElementPresetSelector::setCurrentPreset(qix::Preset* preset)
{
    currentPreset.set(preset, true);
}
} // namespace kavel
