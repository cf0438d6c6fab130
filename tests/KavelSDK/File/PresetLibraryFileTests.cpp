// Preset library folders ("<name>.presets") in the media folders of a started
// data service: one file of the tree each, with no children; the built-in
// library is always included and cannot be switched off.

#include "StartedDataTestSupport.h"

#include <KavelSDK/Element/ElementPresetLibraries.h>

#include <qix/core/VariableDependencies.h>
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

class PresetLibraryFiles : public filetest::StartedDataTest
{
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
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
