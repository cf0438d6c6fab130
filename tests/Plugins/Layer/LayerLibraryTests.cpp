#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/LayerLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/View.h>

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const char* const layerSubLibraryNames[] = {
    "Shape",    "Helper", "Mask",       "Placement",           "Isf", "Generator", "RayTraced",
    "Modifier", "Effect", "FileFormat", "RenderToFilesEncoder"};

// Counts the image library's starts and stops in place of the library's own
// calls while it lives.
class CountedImageLibrary
{
public:
    CountedImageLibrary() : saved(kavel::getImageLibraryCalls())
    {
        counts() = {};
        kavel::getImageLibraryCalls() = {&initialise, &deinitialise};
    }
    ~CountedImageLibrary() { kavel::getImageLibraryCalls() = saved; }

    CountedImageLibrary(const CountedImageLibrary&) = delete;
    CountedImageLibrary& operator=(const CountedImageLibrary&) = delete;

    struct Counts
    {
        int initialisations = 0;
        int withLocalPluginsOnly = 0;
        int deinitialisations = 0;
    };
    static Counts& counts()
    {
        static Counts c;
        return c;
    }

private:
    static void initialise(bool loadLocalPluginsOnly)
    {
        ++counts().initialisations;
        if (loadLocalPluginsOnly)
            ++counts().withLocalPluginsOnly;
    }
    static void deinitialise() { ++counts().deinitialisations; }

    const kavel::ImageLibraryCalls saved;
};

// Writes down which of the observed registries are deleted, by the name
// each had when observed, in the order they go.
class DeletionRecorder : public qix::View
{
public:
    ~DeletionRecorder() override
    {
        for (auto& [library, name] : names)
            library->removeObserver(this);
    }
    void watch(qix::Library* library)
    {
        names[library] = library->getName();
        library->addObserver(this);
    }
    void objectDeleted(qix::Object* observed) override
    {
        const auto found = names.find(observed);
        if (found == names.end())
            return;
        deleted.add(found->second);
        names.erase(found);
    }
    juce::StringArray deleted;

private:
    std::map<qix::Object*, juce::String> names;
};

class RegistryOfATest : public qix::Library
{
public:
    explicit RegistryOfATest(juce::String registryName) : name(std::move(registryName)) {}
    juce::String getName() const override { return name; }

private:
    const juce::String name;
};

class PluginAfterTheLayerPlugin : public kavel::PluginLibrary
{
public:
    PluginAfterTheLayerPlugin() { addSubLibrary(new RegistryOfATest("Inner")); }
    juce::String getName() const override { return "After"; }
};

class LayerPlugin : public layerplugintest::LayerPluginTest
{
protected:
    static qix::Library* layer() { return qix::TopLevelLibrary::getInstance().findSubLibrary("Layer"); }
};

TEST_F(LayerPlugin, ItsRegistryHoldsTheElevenModuleRegistriesInTheirOrder)
{
    qix::Library* library = layer();
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->getNumSubLibraries(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(library->getSubLibrary(i)->getName(), layerSubLibraryNames[i]);
    EXPECT_EQ(kavel::LayerLibrary::getSubLibraryNames(),
              juce::StringArray(layerSubLibraryNames, static_cast<int>(std::size(layerSubLibraryNames))));
    EXPECT_TRUE(library->getClasses().empty()) << "the converters join with their classes";
    // Only the shapes, the masks, the placements, the generators, the file
    // formats, the image-sequence encoders, the modifiers (with their five
    // families), the effects, the interactive shader files and the ray-traced
    // renderables are in so far; the other registries hold nothing yet.
    const juce::StringArray filled{"Shape",    "Mask",   "Placement", "Generator", "FileFormat", "RenderToFilesEncoder",
                                   "Modifier", "Effect", "Isf",       "RayTraced"};
    for (int i = 0; i < 11; ++i)
    {
        const qix::Library* module = library->getSubLibrary(i);
        EXPECT_EQ(module->getNumSubLibraries(), module->getName() == "Modifier" ? 5 : 0) << module->getName();
        if (!filled.contains(module->getName()))
        {
            EXPECT_TRUE(module->getClasses().empty()) << module->getName();
        }
    }
    EXPECT_EQ(library->findSubLibrary("Shape")->getClasses().size(), 3u);
    EXPECT_EQ(library->findSubLibrary("Mask")->getClasses().size(), 27u);
    EXPECT_EQ(library->findSubLibrary("Effect")->getClasses().size(), 6u);
    EXPECT_EQ(library->findSubLibrary("Placement")->getClasses().size(), 20u);
    EXPECT_EQ(library->findSubLibrary("Generator")->getClasses().size(), 61u);
    EXPECT_EQ(library->findSubLibrary("Modifier")->getClasses().size(), 11u);
    EXPECT_EQ(library->findSubLibrary("FileFormat")->getClasses().size(), 11u);
    EXPECT_EQ(library->findSubLibrary("RenderToFilesEncoder")->getClasses().size(), 13u);
    EXPECT_EQ(library->findSubLibrary("Isf")->getClasses().size(), 14u);
    EXPECT_EQ(library->findSubLibrary("RayTraced")->getClasses().size(), 8u);
    EXPECT_EQ(qix::TopLevelLibrary::getInstance().findLibraryByPath("Layer/Placement"),
              library->findSubLibrary("Placement"));
}

TEST_F(LayerPlugin, OnlyTheRegistryHasALocalizedNameAndOnlyForUsEnglish)
{
    struct Case
    {
        const char* language;
        const char* name;
    };
    const Case cases[] = {{"us-en", "Layer"}, {"en-us", ""}, {"US-EN", ""}, {"fr-fr", ""}, {"", ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(layer()->getLocalizedName(c.language), c.name) << c.language;
        for (int i = 0; i < layer()->getNumSubLibraries(); ++i)
            EXPECT_EQ(layer()->getSubLibrary(i)->getLocalizedName(c.language), "")
                << layer()->getSubLibrary(i)->getName();
    }
    EXPECT_EQ(layer()->getName(), "Layer");
    EXPECT_EQ(layer()->toString(), "Layer");
}

TEST_F(LayerPlugin, TearingItDownRemovesItsElevenRegistriesByNameLastFirstAndLeavesALaterPluginAlone)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    auto* after = new PluginAfterTheLayerPlugin();
    after->initialize();
    top.addSubLibrary(after);

    DeletionRecorder recorder;
    for (int i = 0; i < layer()->getNumSubLibraries(); ++i)
        recorder.watch(layer()->getSubLibrary(i));
    // A registry someone else put into the plug-in's goes with the plug-in's
    // base, after the eleven it named.
    auto* stranger = new RegistryOfATest("Stranger");
    layer()->addSubLibrary(stranger);
    recorder.watch(stranger);

    const juce::StringArray deinitialised =
        sdktest::recordDeinitialisation([&top] { layerplugintest::removeLayerPlugin(top); });

    juce::StringArray expected;
    for (const char* name : layerSubLibraryNames)
        expected.insert(0, name);
    expected.add("Stranger");
    EXPECT_EQ(recorder.deleted.joinIntoString(" "), expected.joinIntoString(" "));
    EXPECT_TRUE(deinitialised.contains("Parametric2dPlacement"));

    EXPECT_EQ(layer(), nullptr);
    ASSERT_EQ(top.findSubLibrary("After"), after);
    EXPECT_NE(top.findLibraryByPath("After/Inner"), nullptr);
    EXPECT_EQ(qix::findClass("Parametric2dPlacement"), nullptr);
    after->deinitialize();
    top.removeSubLibrary(after);
}

// Without the fixture: the counts cover the whole life of each plug-in.
class LayerPluginLife : public sdktest::SdkTest
{
};

TEST_F(LayerPluginLife, EachLoadStartsTheImageLibraryOnceAndEachUnloadStopsItOnceAgainAndAgain)
{
    const CountedImageLibrary counted;
    auto& top = qix::TopLevelLibrary::getInstance();
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_NE(layerplugintest::addLayerPlugin(top), nullptr);
        EXPECT_EQ(CountedImageLibrary::counts().initialisations, round);
        EXPECT_EQ(CountedImageLibrary::counts().deinitialisations, round - 1);
        ASSERT_NE(qix::findClass("Parametric2dPlacement"), nullptr);
        const qix::Ref<qix::Object> placement(qix::findClass("Parametric2dPlacement")->createObject());
        EXPECT_NE(placement.get(), nullptr);
        layerplugintest::removeLayerPlugin(top);
        EXPECT_EQ(CountedImageLibrary::counts().deinitialisations, round);
        EXPECT_EQ(qix::findClass("Parametric2dPlacement"), nullptr);
    }
    EXPECT_EQ(CountedImageLibrary::counts().withLocalPluginsOnly, 0) << "started with the argument false";
}

TEST_F(LayerPluginLife, TheImageLibraryItselfStartsAndStopsWithThePlugin)
{
    // The real calls: a load after an unload works as the first did.
    auto& top = qix::TopLevelLibrary::getInstance();
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_NE(layerplugintest::addLayerPlugin(top), nullptr);
        EXPECT_GT(FreeImage_GetFIFCount(), 0) << "its formats are registered";
        layerplugintest::removeLayerPlugin(top);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
