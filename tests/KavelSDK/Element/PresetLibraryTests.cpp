// Preset libraries: folders of ".preset" files, one per element class, read
// class by class on first use, the user's own library, and the search by
// name. All of it only on the "userinterface" service's thread.

#include "PresetTestSupport.h"
#include "KavelSDK/KillTestSupport.h"
#include "support/ScopedEnvironment.h"

#include <qix/core/ClassExpression.h>
#include <qix/state/NativeFolder.h>
#include <qix/state/StateFile.h>
#include <qix/values/AttributedString.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>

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

// A class object of the test's own named by any text, as a class a plug-in
// or a document may name; never declared, so no other test meets it.
struct OutsideNamedClass
{
    explicit OutsideNamedClass(const juce::String& name) : expression(qix::ClassExpression::Name, name, nullptr, {})
    {
        classObject.setExpression(&expression);
    }
    qix::ClassExpression expression;
    qix::Class classObject;
};

TEST_F(PresetTest, OutsideNamesStayInsideTheLibraryFolderOrAreRefused)
{
    const juce::File home = folders.getFile().getChildFile("home");
    const juce::File outside = folders.getFile().getChildFile("outside");
    ASSERT_TRUE(home.createDirectory() && outside.createDirectory());
    // "~" stands for HOME: a folder of the test's own while it runs.
    const testsupport::ScopedEnvironment scopedHome("HOME", home.getFullPathName().toStdString());
    struct Case
    {
        juce::String name;
        // As a file name of the library, and as a class name that the
        // library adds ".preset" to.
        bool fileRefused;
        bool classRefused;
    };
    const Case cases[] = {
        {"~", false, false},
        {"~/x", true, true},
        {outside.getFullPathName() + "/x", true, true},
        {"..", true, false},
        {"a/../../b", true, true},
        {juce::String::fromUTF8("a\0b", 3), false, false},
        {juce::String::repeatedString("n", 300), false, false},
    };
    onUi([&] {
        PresetTestElement* element = addElement();
        kavel::ElementPresetLibrary* library = addLibrary("Shelf");
        const juce::File folder = library->directory.getValue();
        // A presets file holding one preset of the name.
        const auto writePresets = [&](const juce::File& file, const juce::String& presetName) {
            kavel::ElementPresets presets(element->getClass());
            auto* preset = new kavel::ElementPreset(presetName);
            preset->enableReferenceCounting();
            presets.presets.append(preset, false);
            const qix::StatePtr state = qix::exportObjectToState(presets, qix::ExportSkipDefaults | qix::ExportNoUids);
            state->saveToFile(scripted(), file);
        };
        // Where the names lead when they are taken for paths.
        const juce::StringArray baits{"home/x", "home/x.preset", "outside/x", "outside/x.preset", "b", "b.preset"};
        for (const auto& bait : baits)
            writePresets(folders.getFile().getChildFile(bait), "Outside");
        const auto everythingOutsideTheLibrary = [&] {
            juce::StringArray found;
            for (const auto& file : folders.getFile().findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
                if (!file.isAChildOf(folder) && file != folder)
                    found.add(file.getRelativePathFrom(folders.getFile()) + " " + juce::String(file.getSize()) + " "
                              + juce::String(file.getLastModificationTime().toMilliseconds()));
            found.sort(false);
            return found;
        };
        const juce::StringArray before = everythingOutsideTheLibrary();
        const auto nameOf = [](const kavel::ElementPresets* presets) {
            return presets != nullptr && presets->presets.size() == 1 ? presets->presets.getElement(0)->getName()
                                                                      : juce::String();
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name.substring(0, 40));
            // What a name inside the folder reads.
            for (const juce::String& inside : {c.name, c.name + ".preset"})
                if (const juce::File file = qix::getChildNamed(folder, inside); file != juce::File())
                    writePresets(file, "Inside");
            scripted().lines.clear();
            const qix::Ref<kavel::ElementPresets> read(library->loadPresetsFile(scripted(), c.name));
            EXPECT_NE(nameOf(read.get()), "Outside");
            EXPECT_EQ(!scripted().lines.empty() && juce::String(scripted().lines.back()).contains("names no file of"),
                      c.fileRefused)
                << (scripted().lines.empty() ? std::string() : scripted().lines.back().toStdString());

            // Stored, applied and removed under a class of that name.
            OutsideNamedClass named(c.name);
            kavel::ElementPresetLibrary fresh(folder);
            scripted().lines.clear();
            kavel::ElementPresets* found = fresh.getPresets(scripted(), &named.classObject);
            EXPECT_NE(nameOf(found), "Outside");
            if (!c.classRefused && c.name.length() < 200)
            {
                EXPECT_EQ(nameOf(found), "Inside") << "read from the library's own file";
            }
            kavel::ElementPresets* stored = fresh.getOrCreatePresets(&named.classObject);
            ASSERT_NE(stored, nullptr);
            auto* preset = new kavel::ElementPreset("Stored");
            preset->enableReferenceCounting();
            stored->presets.append(preset, false);
            scripted().lines.clear();
            fresh.savePresets(*stored, true);
            fresh.removePresets(&named.classObject);
            const bool refusalReported =
                std::any_of(scripted().lines.begin(), scripted().lines.end(),
                            [](const juce::String& line) { return line.contains("names no file of"); });
            EXPECT_EQ(refusalReported, c.classRefused);
            EXPECT_EQ(everythingOutsideTheLibrary(), before) << "nothing written or removed outside";
        }
    });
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
