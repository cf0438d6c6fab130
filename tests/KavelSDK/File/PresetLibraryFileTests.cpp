// Preset library folders ("<name>.presets") in the media folders of a started
// data service: one file of the tree each, with no children; the built-in
// library is always included and cannot be switched off. A program's
// "userinterface" service builds the libraries from its own copy of the tree.

#include "StartedDataTestSupport.h"

#include <KavelSDK/Element/ElementPresetLibraries.h>

#include <qix/core/VariableDependencies.h>
#include <qix/runtime/Service.h>
#include <qix/values/AttributedString.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::DataServiceConfiguration;
using kavel::ElementPresetLibraryFile;

// The "userinterface" service of a program that has one: it owns the preset
// libraries and holds a copy of the data tree in its space "data", which the
// data service mirrors to it, so that the copy's files attach on its thread.
class MirroringUserInterface : public qix::Service
{
public:
    MirroringUserInterface() : qix::Service("userinterface"), space("data")
    {
        space.setOwner(this);
        addObjectSpace(&space);
    }
    ~MirroringUserInterface() override { space.clear(); }

    kavel::ElementPresetLibraries presetLibraries;
    qix::ObjectSpace space;

    QIX_CLASS(MirroringUserInterface, Service, .members = {{QIX_MEMBER(presetLibraries)}})
};

class PresetLibraryTestClasses : public filetest::StartedDataTestLibrary
{
public:
    PresetLibraryTestClasses() { declare<MirroringUserInterface>(); }
};

class PresetLibraryFiles : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new PresetLibraryTestClasses(); }

    void TearDown() override
    {
        if (ui != nullptr)
        {
            onDataThread([this] { data().dataSpace.removeMirror(); });
            onUi([this] {
                ui->presetLibraries.libraryFiles.clear(false);
                ui->presetLibraries.libraries.clear(false);
                ui->space.clear();
            });
            ui->stop(10000);
            program->removeService(ui.get());
            ui.reset();
        }
        StartedDataTest::TearDown();
    }

    // Starts the user interface, then the data service with the media
    // directories the call configures, its space mirrored to the user
    // interface from the start, as a program with both connects them.
    void startMirroredTo(std::function<void(DataServiceConfiguration&)> configure)
    {
        static_cast<filetest::ConfiguredDataProgram&>(*program).configure = std::move(configure);
        static_cast<filetest::FileTestProgram&>(*program).createDataService();
        data().getExecutionContext().addView(new filetest::ContextLogView(log));
        ui = std::make_unique<MirroringUserInterface>();
        program->addService(ui.get());
        ASSERT_TRUE(ui->start(&configuration));
        data().dataSpace.addMirror(ui.get(), true, 1.0 / 50.0);
        ASSERT_TRUE(program->startDataService({}, {}));
        ASSERT_TRUE(servicetest::eventually([this] {
            bool copied = false;
            onUi([&] { copied = ui->space.getRootObject() != nullptr; });
            return copied;
        })) << "the data tree reaches the user interface";
    }

    // The number of library files of the user interface once the condition
    // on it holds (or it gave up waiting).
    int libraryFilesWhen(const std::function<bool(int)>& condition)
    {
        int n = -1;
        servicetest::eventually([&] {
            onUi([&] { n = ui->presetLibraries.libraryFiles.size(); });
            return condition(n);
        });
        return n;
    }

    void onUi(const std::function<void()>& call) { ui->runOnServiceThread(call); }

    // On the user interface's thread: a file of its copy of the tree.
    ElementPresetLibraryFile* copiedLibraryFile(const juce::String& path)
    {
        auto* copiedRoot = dynamic_cast<kavel::DataRootDirectory*>(ui->space.getRootObject());
        return copiedRoot != nullptr ? qix::Object::castTo<ElementPresetLibraryFile>(copiedRoot->findFile(path))
                                     : nullptr;
    }

    // On the user interface's thread: each library as its name and the data
    // path of its file, in the order they are consulted.
    juce::StringArray builtLibraries() const
    {
        juce::StringArray seen;
        const kavel::ElementPresetLibraries& libraries = ui->presetLibraries;
        for (int i = 0; i < libraries.libraries.size(); ++i)
        {
            const kavel::ElementPresetLibrary* library = libraries.libraries.getElement(i);
            const auto* file = qix::Object::castTo<ElementPresetLibraryFile>(library->file.get());
            seen.add(library->getName() + " " + (file != nullptr ? file->getPath() : juce::String("-")));
        }
        return seen;
    }

    std::unique_ptr<MirroringUserInterface> ui;
    qix::Integer configuration{0};
};

struct CachedNames : kavel::FileVariableDeclarator
{
    explicit CachedNames(const qix::Object& file) : owner(file) {}
    void declare(qix::Object& variable) override
    {
        names.add(owner.getDeclarationOfVariable(&variable) != nullptr ? owner.getDeclarationOfVariable(&variable)->name
                                                                       : juce::String("?"));
    }
    const qix::Object& owner;
    juce::StringArray names;
};

TEST_F(PresetLibraryFiles, TheBuiltInLibraryIsIncludedOnAttachAndItsSwitchCannotBeEdited)
{
    tree.write("bedrock/Presets/Default.presets/Glow.preset", "{}");
    tree.write("bedrock/Presets/Default.presets/Lamp.preset", "{}");
    tree.write("bedrock/Presets/Default.presets/notes.txt", "not a preset");
    tree.write("alpha/Other/Default.presets/Glow.preset", "{}");
    startWith([&](DataServiceConfiguration& c) {
        c.addMediaDirectory("Bedrock", folder("bedrock"), false);
        c.addMediaDirectory("Alpha", folder("alpha"), false);
    });
    struct Seen
    {
        bool found = false;
        bool isDefault = false;
        bool included = false;
        bool switchEditable = false;
        int children = -1;
        juce::String information;
        juce::StringArray cached;
    };
    Seen builtIn, elsewhere;
    onDataThread([&] {
        const auto look = [this](const char* path, Seen& seen) {
            auto* file = qix::Object::castTo<ElementPresetLibraryFile>(root().findFile(path));
            if (file == nullptr)
                return;
            seen.found = true;
            seen.isDefault = file->isDefaultLibrary();
            seen.included = file->includeInPresetLibraries.getValue();
            qix::IgnoreVariableDependenciesDeclarator ignore;
            seen.switchEditable = file->declareVariableDependencies(&file->includeInPresetLibraries, ignore);
            seen.children = file->getNumChildren();
            qix::AttributedString information;
            file->getInformation(information);
            seen.information = information.getValue().getText();
            CachedNames cached(*file);
            file->declareCacheVariables(cached);
            seen.cached = cached.names;
        };
        look("Bedrock/Presets/Default.presets", builtIn);
        look("Alpha/Other/Default.presets", elsewhere);
    });
    ASSERT_TRUE(builtIn.found);
    ASSERT_TRUE(elsewhere.found);
    EXPECT_TRUE(builtIn.isDefault);
    EXPECT_TRUE(builtIn.included);
    EXPECT_FALSE(builtIn.switchEditable);
    EXPECT_FALSE(elsewhere.isDefault) << "only the built-in folder's path";
    EXPECT_FALSE(elsewhere.included);
    EXPECT_TRUE(elsewhere.switchEditable);
    EXPECT_EQ(builtIn.children, 0);
    EXPECT_TRUE(builtIn.information.endsWith("Number of presets in library: 2\n")) << builtIn.information;
    EXPECT_TRUE(elsewhere.information.endsWith("Number of presets in library: 1\n")) << elsewhere.information;
    EXPECT_TRUE(builtIn.cached.contains("includeInPresetLibraries")) << builtIn.cached.joinIntoString(",");
    EXPECT_TRUE(builtIn.cached.contains("editable")) << builtIn.cached.joinIntoString(",");
}

TEST_F(PresetLibraryFiles, OnTheUserInterfacesCopyTheBuiltInLibraryComesFirstAndAnotherJoinsWhenSwitchedOn)
{
    tree.write("alpha/Shelf.presets/Lamp.preset", "{}");
    tree.write("alpha/Other/Default.presets/Glow.preset", "{}");
    tree.write("bedrock/Presets/Default.presets/Glow.preset", "{}");
    startMirroredTo([&](DataServiceConfiguration& c) {
        c.addMediaDirectory("Alpha", folder("alpha"), false);
        c.addMediaDirectory("Bedrock", folder("bedrock"), false);
    });
    ASSERT_FALSE(HasFatalFailure());
    // The built-in library's file joins on the copy as it is attached there;
    // a library the user switches on on the data side joins after it.
    onDataThread([this] {
        ASSERT_NE(root().findFile("Bedrock/Presets/Default.presets"), nullptr);
        ASSERT_NE(root().findFile("Alpha/Other/Default.presets"), nullptr);
        auto* shelf = qix::Object::castTo<ElementPresetLibraryFile>(root().findFile("Alpha/Shelf.presets"));
        ASSERT_NE(shelf, nullptr);
        shelf->includeInPresetLibraries.setValue(true, true);
    });
    ASSERT_EQ(libraryFilesWhen([](int n) { return n >= 2; }), 2);

    juce::StringArray first, rejoined, switchedOn, switchedOff;
    bool otherIsDefault = true;
    onUi([&] {
        first = builtLibraries();
        // The built-in file leaving and joining again, now after the other
        // library's file, as when its folder is listed anew.
        ElementPresetLibraryFile* builtIn = copiedLibraryFile("Bedrock/Presets/Default.presets");
        if (builtIn == nullptr)
            return;
        builtIn->includeInPresetLibraries.setValue(false, true);
        builtIn->includeInPresetLibraries.setValue(true, true);
        const kavel::ElementPresetLibraries& libraries = ui->presetLibraries;
        for (int i = 0; i < libraries.libraryFiles.size(); ++i)
            if (const ElementPresetLibraryFile* file = libraries.libraryFiles.getElement(i))
                rejoined.add(file->getPath());
        rejoined.addArray(builtLibraries());

        ElementPresetLibraryFile* other = copiedLibraryFile("Alpha/Other/Default.presets");
        if (other == nullptr)
            return;
        otherIsDefault = other->isDefaultLibrary();
        other->includeInPresetLibraries.setValue(true, true);
        switchedOn = builtLibraries();
        other->includeInPresetLibraries.setValue(false, true);
        switchedOff = builtLibraries();
    });
    EXPECT_EQ(first.joinIntoString(", "), "Default Bedrock/Presets/Default.presets, Shelf Alpha/Shelf.presets");
    EXPECT_EQ(rejoined.joinIntoString(", "), "Alpha/Shelf.presets, Bedrock/Presets/Default.presets, "
                                             "Default Bedrock/Presets/Default.presets, Shelf Alpha/Shelf.presets")
        << "the files in the order they joined, then the libraries with the built-in one moved first";
    EXPECT_FALSE(otherIsDefault);
    EXPECT_EQ(switchedOn.joinIntoString(", "), "Default Bedrock/Presets/Default.presets, Shelf Alpha/Shelf.presets, "
                                               "Default Alpha/Other/Default.presets");
    EXPECT_EQ(switchedOff.joinIntoString(", "), first.joinIntoString(", "));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
