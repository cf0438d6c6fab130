// Element presets: which variables a preset keeps, storing and applying,
// the built-in reset, and choosing, listing and saving presets through the
// selector every element holds.

#include "PresetTestSupport.h"

#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using presettest::PresetTest;
using presettest::PresetTestElement;

qix::StatePtr textState(const juce::String& text)
{
    qix::StatePtr state = new qix::State();
    state->setString(text);
    return state;
}

TEST_F(PresetTest, OnlyAnElementsOwnWritableVariablesThatAreNotExcludedArePresetVariables)
{
    qix::Ref<PresetTestElement> element(presettest::make<PresetTestElement>());
    const struct
    {
        const char* variable;
        bool kept;
    } rows[] = {{"loading", false},
                {"activation", false},
                {"label", false},
                {"colorLabel", false},
                {"solo", false},
                {"editable", false},
                {"preset", false},
                {"status", false},
                {"frameProfileTime", false},
                {"frameProfileRendered", false},
                {"tools", false} /* excluded */,
                {"amount", true},
                {"title", true},
                {"gain", true},
                {"fixedValue", false} /* read-only */,
                {"kept", false} /* excluded */};
    ASSERT_EQ(element->getNumVariables(), static_cast<int>(std::size(rows)));
    for (const auto& row : rows)
    {
        const int index = element->findVariableIndex(row.variable);
        ASSERT_GE(index, 0) << row.variable;
        EXPECT_EQ(kavel::isPresetVariable(*element, index), row.kept) << row.variable;
    }
    EXPECT_FALSE(kavel::isPresetVariable(*element, element->getNumVariables()));

    EXPECT_TRUE(kavel::canHavePresets(PresetTestElement::getStaticClass())) << "no attribute: presets";
    EXPECT_FALSE(kavel::canHavePresets(presettest::NoPresetsElement::getStaticClass()));
    EXPECT_FALSE(kavel::canHavePresets(nullptr));
}

// Each case stores the element, changes it and applies the stored preset.
TEST_F(PresetTest, ApplyingGivesBackWhatWasStoredAndDefaultsForWhatWasNot)
{
    struct Case
    {
        const char* what;
        std::function<void(kavel::ElementPreset&)> editStored;
        int64_t amount;
        juce::String title;
        double gain;
    };
    const Case cases[] = {
        {"stored values come back", nullptr, 7, "Warm", 2.5},
        {"a preset variable missing from the preset returns to its default",
         [](kavel::ElementPreset& preset) {
             qix::StatePtr state = new qix::State();
             state->assign(*preset.state.getState());
             state->removeVariable("amount");
             preset.state.setState(state, true);
         },
         3, "Warm", 2.5},
        {"a value stored as its default is left out and comes back as the default",
         [](kavel::ElementPreset& preset) { EXPECT_EQ(preset.state.getState()->findVariable("gain"), nullptr); }, 7,
         "Warm", 1.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::Ref<PresetTestElement> element(presettest::make<PresetTestElement>());
        element->amount.setValue(7, false);
        element->title.setValue("Warm", false);
        element->gain.setValue(c.gain == 1.5 ? 1.5 : 2.5, false);
        kavel::ElementPreset preset("Warm");
        preset.store(*element);
        if (c.editStored)
            c.editStored(preset);

        element->amount.setValue(40, false);
        element->title.setValue("Cold", false);
        element->gain.setValue(9.0, false);
        element->label.setValue("Mine", false);
        element->colorLabel.red.setValue(0.5, false);
        element->fixedValue.setValue(4, false);
        element->kept.setValue(5, false);
        element->solo.setValue(true, false);
        preset.apply(*element, nullptr);

        EXPECT_EQ(element->amount.getValue(), c.amount);
        EXPECT_EQ(element->title.getValue(), c.title);
        EXPECT_EQ(element->gain.getValue(), c.gain);
        // The element's own base variables, read-only and excluded ones never change.
        EXPECT_EQ(element->label.getValue(), "Mine");
        EXPECT_EQ(element->colorLabel.red.getValue(), 0.5);
        EXPECT_TRUE(element->solo.getValue());
        EXPECT_EQ(element->fixedValue.getValue(), 4);
        EXPECT_EQ(element->kept.getValue(), 5);
    }
}

TEST_F(PresetTest, ThePresetsTellWhetherAStoredPresetStillFits)
{
    qix::Ref<PresetTestElement> element(presettest::make<PresetTestElement>());
    kavel::ElementPresets presets(PresetTestElement::getStaticClass());
    element->amount.setValue(8, false);
    qix::Preset* fitting = presets.createPreset(*element, "Fits", nullptr);
    ASSERT_NE(fitting, nullptr);
    EXPECT_EQ(presets.presets.size(), 1);

    kavel::ElementPreset empty("Nothing");
    kavel::ElementPreset changed("Changed");
    qix::StatePtr stale = new qix::State();
    stale->assign(*static_cast<kavel::ElementPreset*>(fitting)->state.getState());
    stale->removeVariable("amount");
    stale->addVariable("amount", textState("eight"));
    changed.state.setState(stale, false);

    const struct
    {
        qix::Preset* preset;
        bool fits;
    } rows[] = {{fitting, true}, {&empty, false}, {&changed, false}};
    for (const auto& row : rows)
        EXPECT_EQ(presets.canApply(*element, *row.preset), row.fits) << row.preset->getName();
    qix::Ref<elementtest::TestElement> other(new elementtest::TestElement());
    EXPECT_TRUE(presets.canApply(*other, *fitting)) << "a variable of that name is not there to fail";
    qix::Object notAnElement;
    EXPECT_FALSE(presets.canApply(notAnElement, *fitting));
    EXPECT_EQ(presets.createPreset(notAnElement, "No", nullptr), nullptr);
}

// The player of an element's transport travels with a preset: with the
// stored transport when that is a preset variable, else on its own under the
// preset's tools. Applying gives the element exactly the stored player and
// leaves its banks alone; the reset keeps the player.
template <class Deck>
void expectThePlayerTravelsWithThePreset()
{
    const auto makeDeck = [](double speed, kavel::Tool* tool) {
        qix::Ref<Deck> deck(presettest::make<Deck>());
        if (speed > 0)
        {
            auto* player = new kavel::StandalonePlayer();
            player->parameters.speed.setValue(speed, false);
            deck->transport.player.set(player, true);
        }
        deck->tools.append(tool, false);
        return deck;
    };
    const auto source = makeDeck(3, new elementtest::ParameterBank());
    kavel::ElementPreset preset("Fast");
    preset.store(*source);
    EXPECT_EQ(source->transport.getPlayer()->getTargetTransport(), &source->transport) << "storing moves nothing";

    auto* links = new kavel::LinkBank();
    const auto deck = makeDeck(1, links);
    preset.apply(*deck, nullptr);
    kavel::StandalonePlayer* player = deck->transport.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_DOUBLE_EQ(player->parameters.speed.getValue(), 3);
    EXPECT_EQ(player->getTargetTransport(), &deck->transport);
    ASSERT_EQ(deck->tools.size(), 1);
    EXPECT_EQ(deck->tools.getElement(0), links) << "its banks untouched";

    deck->amount.setValue(5, false);
    kavel::ElementDefaultPreset reset;
    reset.apply(*deck, nullptr);
    EXPECT_EQ(deck->amount.getValue(), 0);
    EXPECT_EQ(deck->transport.getPlayer(), player) << "the reset keeps the player";

    // A preset stored without a player takes it away.
    kavel::ElementPreset none("None");
    const auto plain = makeDeck(0, new elementtest::ParameterBank());
    plain->amount.setValue(6, false);
    none.store(*plain);
    none.apply(*deck, nullptr);
    EXPECT_EQ(deck->transport.getPlayer(), nullptr);
    EXPECT_EQ(deck->amount.getValue(), 6);
    EXPECT_EQ(deck->tools.size(), 1);
}

TEST_F(PresetTest, ThePlayerOfTheTransportTravelsWithThePresetExactlyOnce)
{
    {
        SCOPED_TRACE("the transport is a preset variable");
        expectThePlayerTravelsWithThePreset<presettest::PresetTestDeck>();
    }
    {
        SCOPED_TRACE("the transport is left out of presets");
        expectThePlayerTravelsWithThePreset<presettest::PresetTestApartDeck>();
    }
}

// The names under which presets are chosen, and what each name chooses.
TEST_F(PresetTest, ChoosingByNameFindsTheLibraryAndThePreset)
{
    onUi([this] {
        PresetTestElement* seed = addElement();
        kavel::ElementPresetLibrary* builtIn = addLibrary("Default");
        addPreset(*builtIn, *seed, "Default", 8);
        addPreset(*builtIn, *seed, "Plain", 4);
        addPreset(*addLibrary("A"), *seed, "B/C", 6);
        kavel::ElementPresetLibrary* warmth = addLibrary("Warmth");
        addPreset(*warmth, *seed, "Warm", 7);
        addPreset(libraries().userLibrary, *seed, "Mine", 2);

        juce::StringArray names;
        seed->preset.getPresetNames(names);
        EXPECT_EQ(names.joinIntoString("|"), "Default|Default|Plain|A/B/C|Warmth/Warm|User Presets/Mine");
        // Each row starts from this choice, made without applying it.
        addPreset(*warmth, *seed, "Prior", 9);
        juce::StringArray none;
        root->preset.getPresetNames(none);
        EXPECT_TRUE(none.isEmpty()) << "no presets for the class: not even the reset";

        const struct
        {
            const char* name;
            int64_t amount;
            const char* library;
            const char* preset;
        } rows[] = {{"Default", 3, "Default", "Default"},   {"Default/Default", 3, "Default", "Default"},
                    {"Plain", 4, "Default", "Plain"},       {"A/B/C", 6, "A", "B/C"},
                    {"Warmth/Warm", 7, "Warmth", "Warm"},   {"User Presets/Mine", 2, "User Presets", "Mine"},
                    {"Warmth/Cold", 50, "Warmth", "Prior"}, {"Nowhere/Warm", 50, "Warmth", "Prior"}};
        for (const auto& row : rows)
        {
            PresetTestElement* element = addElement();
            element->preset.selectPreset("Warmth/Prior", false);
            element->amount.setValue(50, true);
            element->preset.selectPreset(row.name, true);
            EXPECT_EQ(element->amount.getValue(), row.amount) << row.name;
            EXPECT_EQ(element->preset.libraryName.getValue(), row.library) << row.name;
            EXPECT_EQ(element->preset.presetName.getValue(), row.preset) << row.name;
        }
    });
}

TEST_F(PresetTest, ChoosingIsOneUndoStepAndMarksTheElementUnmodified)
{
    onUi([this] {
        PresetTestElement* element = addElement();
        element->label.setValue("Lamp", true);
        kavel::ElementPresetLibrary* warmth = addLibrary("Warmth");
        qix::Preset* warm = addPreset(*warmth, *element, "Warm", 7);
        addPreset(*warmth, *element, "Cold", 1);
        history->clear("Open");
        element->amount.setValue(20, true);
        EXPECT_EQ(element->preset.getCurrentPreset(), &element->preset.defaultPreset);
        EXPECT_FALSE(element->preset.canOverrideCurrentPreset());

        const int before = numSteps();
        element->preset.selectPreset("Warmth/Warm", true);
        EXPECT_EQ(numSteps(), before + 1);
        EXPECT_EQ(lastStepName(), "Set preset 'Warm' on " + element->toString());
        EXPECT_EQ(element->preset.getCurrentPreset(), warm);
        EXPECT_TRUE(element->preset.canOverrideCurrentPreset());
        EXPECT_EQ(element->amount.getValue(), 7);
        EXPECT_FALSE(element->preset.modified.getValue());

        element->title.setValue("Changed", true);
        EXPECT_TRUE(element->preset.modified.getValue()) << "a preset variable changed";
        const int steps = numSteps();
        element->preset.selectPreset("Warmth/Warm", true);
        EXPECT_EQ(numSteps(), steps) << "the current preset again: no transaction";
        EXPECT_EQ(element->title.getValue(), "Changed");
        EXPECT_TRUE(element->preset.modified.getValue());

        element->preset.selectPreset("Warmth/Cold", true);
        EXPECT_EQ(element->amount.getValue(), 1);
        EXPECT_FALSE(element->preset.modified.getValue());
        history->undo();
        EXPECT_EQ(element->amount.getValue(), 7);
        EXPECT_EQ(element->title.getValue(), "Changed");
        EXPECT_EQ(element->preset.presetName.getValue(), "Warm");
        EXPECT_TRUE(element->preset.modified.getValue());
        EXPECT_EQ(element->preset.getCurrentPreset(), warm);
        history->undo();
        history->undo();
        EXPECT_EQ(element->amount.getValue(), 20);
        EXPECT_EQ(element->preset.libraryName.getValue(), "");
        EXPECT_EQ(element->preset.presetName.getValue(), "");
        EXPECT_EQ(element->preset.getCurrentPreset(), &element->preset.defaultPreset);

        element->preset.selectPreset("Warmth/Cold", true);
        element->kept.setValue(3, true);
        EXPECT_FALSE(element->preset.modified.getValue()) << "not a preset variable";
    });
}

TEST_F(PresetTest, SavingAsANewPresetAsksForANameAndALibraryAndShowsTheNewPreset)
{
    onUi([this] {
        PresetTestElement* element = addElement();
        kavel::ElementPresetLibrary* glow = addLibrary("Glow");
        addPreset(*glow, *element, "Glow", 5);
        element->preset.selectPreset("Glow/Glow", true);
        element->amount.setValue(12, true);
        ASSERT_TRUE(element->preset.modified.getValue());

        // Accepting the proposal; the first choice is the user library.
        scripted().texts = {juce::String("Glow 2")};
        scripted().choice = 0;
        element->preset.createPreset();
        EXPECT_EQ(scripted().proposals, juce::StringArray({"Glow 2"}));
        EXPECT_EQ(scripted().choices, juce::StringArray({"User Presets", "Glow"}));
        EXPECT_EQ(element->preset.libraryName.getValue(), "User Presets");
        EXPECT_EQ(element->preset.presetName.getValue(), "Glow 2");
        EXPECT_FALSE(element->preset.modified.getValue());
        EXPECT_EQ(lastStepName(), "Created preset 'Glow 2'");
        kavel::ElementPresets* user = element->preset.getUserPresets();
        ASSERT_NE(user, nullptr);
        ASSERT_EQ(user->presets.size(), 1);
        EXPECT_EQ(element->preset.getCurrentPreset(), user->presets.getElement(0));
        EXPECT_TRUE(userPresets().getChildFile("PresetTestElement.preset").existsAsFile());

        // A taken numbered name counts on; the second choice is the library.
        addPreset(*glow, *element, "Take 07", 1);
        scripted().texts = {juce::String("Take 07")};
        scripted().choice = 1;
        element->preset.createPreset();
        EXPECT_EQ(element->preset.libraryName.getValue(), "Glow");
        EXPECT_EQ(element->preset.presetName.getValue(), "Take 08");

        // A refused name or a refused choice makes nothing.
        const int before = glow->getOrCreatePresets(element->getClass())->presets.size();
        scripted().texts = {std::nullopt};
        element->preset.createPreset();
        scripted().texts = {juce::String("Other")};
        scripted().choice = -1;
        element->preset.createPreset();
        EXPECT_EQ(glow->getOrCreatePresets(element->getClass())->presets.size(), before);
        EXPECT_EQ(user->presets.size(), 1);
        EXPECT_EQ(element->preset.presetName.getValue(), "Take 08");
    });
}

TEST_F(PresetTest, ANameThatCannotBeMadeUniqueCreatesNothing)
{
    onUi([this] {
        PresetTestElement* element = addElement();
        kavel::ElementPresets* user = libraries().userLibrary.getOrCreatePresets(element->getClass());
        for (int n = 1; n <= 9999; ++n)
        {
            auto* taken = new kavel::ElementPreset(n == 1 ? juce::String("Glow") : "Glow " + juce::String(n));
            taken->enableReferenceCounting();
            user->presets.append(taken, false);
        }
        scripted().texts = {juce::String("Glow")};
        element->preset.createPreset();
        EXPECT_EQ(user->presets.size(), 9999);
        EXPECT_EQ(scripted().lines,
                  std::vector<juce::String>{
                      "warning Preset name 'Glow' already exists and cannot be made unique. Preset creation failed."});
        EXPECT_EQ(element->preset.presetName.getValue(), "");
    });
}

TEST_F(PresetTest, WritingTheNamesChoosesOnlyOnTheUserInterfaceThread)
{
    PresetTestElement* element = nullptr;
    onUi([&] {
        element = addElement();
        addPreset(*addLibrary("Warmth"), *element, "Warm", 7);
    });
    // Another thread (an element of its own there): the names change,
    // nothing is applied, and there are no libraries to list or save in.
    qix::Ref<PresetTestElement> elsewhere(presettest::make<PresetTestElement>());
    elsewhere->preset.libraryName.setValue("Warmth", true);
    elsewhere->preset.presetName.setValue("Warm", true);
    EXPECT_EQ(elsewhere->amount.getValue(), 3);
    EXPECT_EQ(elsewhere->preset.getCurrentPreset(), &elsewhere->preset.defaultPreset);
    juce::StringArray names;
    elsewhere->preset.getPresetNames(names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(elsewhere->preset.getUserPresets(), nullptr);
    EXPECT_EQ(kavel::findElementPresetLibraries(), nullptr);
    EXPECT_FALSE(kavel::isUserInterfaceThread());
    EXPECT_FALSE(kavel::hasElementPresets(PresetTestElement::getStaticClass()));

    onUi([&] {
        element->preset.libraryName.setValue("", true);
        element->preset.presetName.setValue("", true);
        element->preset.libraryName.setValue("Warmth", true);
        element->preset.presetName.setValue("Warm", true);
        EXPECT_EQ(element->amount.getValue(), 7);
        element->amount.setValue(9, true);
        element->preset.libraryName.setValue("", true);
        element->preset.presetName.setValue("Default", true);
        EXPECT_EQ(element->amount.getValue(), 3) << "an empty library with \"Default\" resets";
    });
}

TEST_F(PresetTest, AnOldDocumentsChoiceIsReadWithoutApplyingIt)
{
    onUi([this] {
        PresetTestElement* element = addElement();
        addPreset(*addLibrary("Warmth"), *element, "Warm", 7);
        qix::StatePtr pair = new qix::State();
        pair->addUnnamedVariable(textState("Warmth"));
        pair->addUnnamedVariable(textState("Warm"));
        qix::StatePtr stored = new qix::State();
        stored->addVariable("name", textState("ignored"));
        stored->addVariable("currentPreset", pair);
        EXPECT_TRUE(element->preset.loadFromState(scripted(), *stored));
        EXPECT_EQ(element->preset.libraryName.getValue(), "Warmth");
        EXPECT_EQ(element->preset.presetName.getValue(), "Warm");
        EXPECT_EQ(element->amount.getValue(), 3) << "reading never applies";

        qix::StatePtr wrong = new qix::State();
        wrong->addVariable("currentPreset", textState("Warm"));
        EXPECT_FALSE(element->preset.loadFromState(scripted(), *wrong));
    });
}

TEST_F(PresetTest, AnElementWithoutLabelIsNamedAfterItsPreset)
{
    struct Counting : qix::ViewVariableDependenciesDeclarator
    {
        int changes = 0;
        void objectChanged(qix::Object*, qix::Object*) override { ++changes; }
    };
    onUi([this] {
        PresetTestElement* element = addElement();
        addPreset(*addLibrary("Warmth"), *element, "Warm", 7);
        const juce::String byClass = element->getFriendlyName();
        EXPECT_EQ(element->preset.getCurrentPresetName(), "Default");
        EXPECT_EQ(byClass, element->getClassFriendlyName()) << "\"Default\" names nothing";
        Counting dependants;
        element->declareFriendlyNameDependencies(dependants);
        element->preset.selectPreset("Warmth/Warm", false);
        EXPECT_EQ(element->getFriendlyName(), "Warm");
        EXPECT_GT(dependants.changes, 0);
        const int seen = dependants.changes;
        element->preset.presetName.setValue("Renamed", true);
        EXPECT_GT(dependants.changes, seen);
        element->label.setValue("Lamp", true);
        EXPECT_EQ(element->getFriendlyName(), "Lamp");
        dependants.unobserveAll();
    });
}

TEST_F(PresetTest, ASelectorOutsideAnElementReportsIt)
{
    onUi([this] {
        qix::Ref<kavel::ElementPresetSelector> loose(presettest::make<kavel::ElementPresetSelector>());
        ASSERT_TRUE(loose);
        EXPECT_EQ(loose->getElement(), nullptr);
        EXPECT_EQ(scripted().lines, std::vector<juce::String>{"error ElementPresetSelector::getElement() do not "
                                                              "findParentOfClass Element: bad karma"});
        EXPECT_EQ(loose->getCurrentPresetName(), "Default");
        scripted().lines.clear();
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
