// Preset libraries: folders of ".preset" files, one per element class, read
// class by class on first use, the user's own library, and the search by
// name. All of it only on the "userinterface" service's thread.

#include "PresetTestSupport.h"
#include "KavelSDK/KillTestSupport.h"

#include <qix/state/StateFile.h>
#include <qix/values/AttributedString.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using presettest::PresetTest;
using presettest::PresetTestElement;

juce::StringArray presetNames(const std::vector<qix::Preset*>& presets)
{
    juce::StringArray names;
    for (const qix::Preset* preset : presets)
        names.add(preset->getName());
    return names;
}

TEST_F(PresetTest, TheUserLibrarysFolderIsMadeByItsFirstSaveAndHoldsOneFilePerClass)
{
    onUi([this] {
        EXPECT_EQ(libraries().userLibrary.directory.getValue(), userPresets());
        EXPECT_EQ(libraries().userLibrary.getFriendlyName(), "User Presets");
        EXPECT_FALSE(userPresets().exists()) << "nothing saved yet";
        PresetTestElement* element = addElement();
        element->amount.setValue(9, true);
        scripted().texts = {juce::String("Mine")};
        element->preset.createPreset();
        EXPECT_TRUE(scripted().choices.isEmpty()) << "the user library is the only choice: nothing asked";
        EXPECT_EQ(scripted().proposals, juce::StringArray({"Default Preset 2"}));
        const juce::File written = userPresets().getChildFile("PresetTestElement.preset");
        ASSERT_TRUE(written.existsAsFile());
        const juce::String text = written.loadFileAsString();
        EXPECT_TRUE(text.contains("Mine")) << text;
        EXPECT_TRUE(text.contains("amount")) << text;
        EXPECT_FALSE(text.contains("gain")) << "defaults are left out: " << text;
        EXPECT_FALSE(text.contains("uid")) << text;
        EXPECT_TRUE(kavel::hasElementPresets(PresetTestElement::getStaticClass()));
        EXPECT_FALSE(kavel::hasElementPresets(presettest::ParticleEmitter::getStaticClass()));

        // The file reads back into a fresh library of the same folder.
        kavel::ElementPresetLibrary again(userPresets());
        kavel::ElementPresets* read = again.getPresets(scripted(), element->getClass());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->elementClass.get(), element->getClass());
        ASSERT_EQ(read->presets.size(), 1);
        EXPECT_EQ(read->presets.getElement(0)->getName(), "Mine");
        juce::StringArray entries;
        kavel::listPresetLibraryEntries(element->getClass(), entries);
        EXPECT_EQ(entries, juce::StringArray({"", "User Presets", "Mine"}));
    });
}

TEST_F(PresetTest, AClassFileIsReadOnceAndFiledUnderTheNameItWasFoundBy)
{
    onUi([this] {
        PresetTestElement* element = addElement();
        kavel::ElementPresetLibrary* library = addLibrary("Shelf");
        addPreset(*library, *element, "Warm", 7);
        const juce::File folder = library->directory.getValue();

        // A fresh library of the folder, as after a rebuild: nothing read yet.
        kavel::ElementPresetLibrary fresh(folder);
        EXPECT_EQ(fresh.getName(), "Shelf");
        EXPECT_TRUE(fresh.hasPresetsFor(element->getClass()));
        kavel::ElementPresets* first = fresh.getPresets(scripted(), element->getClass());
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(folder.getChildFile("PresetTestElement.preset").deleteFile());
        EXPECT_EQ(fresh.getPresets(scripted(), element->getClass()), first) << "kept, not read again";

        // A file recording another class: found by its name, filed by its class on loadAll.
        kavel::ElementPresets other(elementtest::TestElement::getStaticClass());
        auto* preset = new kavel::ElementPreset("Odd");
        preset->enableReferenceCounting();
        other.presets.append(preset, false);
        const qix::StatePtr state = qix::exportObjectToState(other, qix::ExportSkipDefaults | qix::ExportNoUids);
        ASSERT_TRUE(state->saveToFile(scripted(), folder.getChildFile("PresetTestElement.preset")));
        kavel::ElementPresetLibrary byName(folder);
        kavel::ElementPresets* found = byName.getPresets(scripted(), element->getClass());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->elementClass.get(), elementtest::TestElement::getStaticClass());
        kavel::ElementPresetLibrary byClass(folder);
        byClass.loadAll(scripted());
        qix::ClassObject key;
        key.set(elementtest::TestElement::getStaticClass(), false);
        EXPECT_NE(byClass.presets.find(&key), nullptr);
        key.set(element->getClass(), false);
        EXPECT_EQ(byClass.presets.find(&key), nullptr);

        // A file that does not read gives no presets, and says why.
        folder.getChildFile("TestElement.preset").replaceWithText("{ presets = ");
        kavel::ElementPresetLibrary broken(folder);
        EXPECT_EQ(broken.getPresets(scripted(), elementtest::TestElement::getStaticClass()), nullptr);
        EXPECT_FALSE(scripted().lines.empty());
        scripted().lines.clear();
        EXPECT_EQ(kavel::ElementPresetLibrary(folder.getChildFile("missing")).hasPresetsFor(element->getClass()),
                  false);
    });
}

TEST_F(PresetTest, SearchingByNameLooksThroughTheLibrariesButNotTheUsersOwn)
{
    onUi([this] {
        PresetTestElement* element = addElement();
        addPreset(libraries().userLibrary, *element, "Glow mine", 1);
        addPreset(*addLibrary("Lights"), *element, "Glow soft", 2);
        addPreset(*addLibrary("Darks"), *element, "Dim", 3);
        std::vector<qix::Preset*> found;
        libraries().findPresetsContaining("Glow", found);
        EXPECT_EQ(presetNames(found), juce::StringArray({"Glow soft"}));
        found.clear();
        libraries().findPresetsContainingForClass("", presettest::ParticleEmitter::getStaticClass(), found);
        EXPECT_TRUE(found.empty());
        libraries().findPresetsContainingForClass("D", kavel::Element::getStaticClass(), found);
        EXPECT_EQ(presetNames(found), juce::StringArray({"Dim"}));
        EXPECT_EQ(libraries().findLibrary("user"), &libraries().userLibrary);
        EXPECT_EQ(libraries().findLibrary("Darks"), libraries().libraries.getElement(1));
        EXPECT_EQ(libraries().findLibrary("Nothing"), nullptr);
        juce::StringArray entries;
        kavel::listPresetLibraryEntries(element->getClass(), entries);
        EXPECT_EQ(entries,
                  juce::StringArray({"", "Lights", "Glow soft", "", "Darks", "Dim", "", "User Presets", "Glow mine"}));
    });
}

TEST_F(PresetTest, ALibraryFileCountsItsPresetFilesAndTheUserFolderGetsNoSecondLibrary)
{
    onUi([this] {
        PresetTestElement* element = addElement();
        kavel::ElementPresetLibrary* shelf = addLibrary("Shelf");
        addPreset(*shelf, *element, "One", 1);
        addPreset(*shelf, *element, "Two", 2);
        shelf->getOrCreatePresets(elementtest::TestElement::getStaticClass());
        shelf->saveAll();
        const juce::File folder = shelf->directory.getValue();
        ASSERT_TRUE(folder.getChildFile("TestElement.preset").existsAsFile());

        qix::Ref<kavel::ElementPresetLibraryFile> file(new kavel::ElementPresetLibraryFile(folder));
        file->enableReferenceCounting();
        qix::AttributedString information;
        file->getInformation(information);
        EXPECT_TRUE(information.getValue().getText().endsWith("Number of presets in library: 2\n"))
            << information.getValue().getText();
        EXPECT_TRUE(file->listChildNames().isEmpty());
        EXPECT_EQ(file->createChild("x"), nullptr);

        userPresets().createDirectory();
        qix::Ref<kavel::ElementPresetLibraryFile> userFolder(new kavel::ElementPresetLibraryFile(userPresets()));
        userFolder->enableReferenceCounting();
        libraries().libraryFiles.add(file.get(), true, true);
        libraries().libraryFiles.add(userFolder.get(), true, true);
        ASSERT_EQ(libraries().libraries.size(), 1);
        kavel::ElementPresetLibrary* built = libraries().libraries.getElement(0);
        EXPECT_EQ(built->getName(), "Shelf");
        EXPECT_EQ(built->file.get(), file.get());
        EXPECT_EQ(file->getLibrary(), built);
        EXPECT_TRUE(built->isEditable());
        file->editable.setValue(qix::ActivationState::inactive);
        EXPECT_FALSE(built->isEditable());
        EXPECT_FALSE(built->getOrCreatePresets(element->getClass())->isEditable());
        libraries().libraryFiles.clear(true);
    });
}

// The amount the "Warm" preset of the file holds; 0 when the file does not
// read whole.
int64_t storedAmount(const juce::File& file)
{
    juce::String report;
    qix::ToStringExecutionContext quiet(&report);
    kavel::ElementPresets read;
    if (!read.loadFromFile(quiet, file) || read.presets.size() != 1)
        return 0;
    auto* preset = qix::Object::castTo<kavel::ElementPreset>(read.presets.getElement(0));
    const qix::StatePtr state = preset != nullptr ? preset->state.getState() : nullptr;
    const qix::StatePtr amount = state != nullptr ? state->findVariable("amount") : nullptr;
    return amount != nullptr && amount->getKind() == qix::State::Kind::Integer ? amount->getInteger() : 0;
}

TEST_F(PresetTest, AStoreKilledAnywhereLeavesTheOldOrTheNewFileWhole)
{
    PresetTestElement* element = nullptr;
    qix::Preset* warm = nullptr;
    juce::File folder;
    onUi([&] {
        element = addElement();
        kavel::ElementPresetLibrary* library = addLibrary("Kill");
        warm = addPreset(*library, *element, "Warm", 1);
        element->amount.setValue(2, false);
        folder = library->directory.getValue();
    });
    const juce::File file = folder.getChildFile("PresetTestElement.preset");
    ASSERT_EQ(storedAmount(file), 1);
    const auto reset = [&] {
        // What the next save of the file would settle.
        qix::removeSaveLeftovers(folder);
        onUi([&] {
            element->amount.setValue(1, false);
            warm->store(*element);
            element->amount.setValue(2, false);
        });
    };
    const killtest::KillTally tally = killtest::killRepeatedly(
        "preset store", [this](const std::function<void()>& call) { onUi(call); }, [&] { warm->store(*element); },
        [&] {
            const int64_t amount = storedAmount(file);
            return amount == 1 || amount == 2;
        },
        reset, {folder}, 40, std::chrono::seconds(40));
    EXPECT_GT(tally.killed, 0);
}

TEST_F(PresetTest, PresetsOfAClassAreNamedAfterTheClass)
{
    kavel::ElementPresets emitter(presettest::ParticleEmitter::getStaticClass());
    EXPECT_EQ(emitter.getFriendlyName(), "Emitter (Particle Emitter)");
    kavel::ElementPresets none;
    EXPECT_EQ(none.elementClass.get(), nullptr);
    EXPECT_TRUE(none.isEditable()) << "in no library";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
