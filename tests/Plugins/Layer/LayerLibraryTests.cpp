#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/LayerConverters.h>
#include <Plugins/Layer/LayerLibrary.h>

#include <qix/containers/ObjectConverter.h>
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

// The converters, in the order they are declared.
const sdktest::CatalogueRow converterRows[] = {
    {"LayerGeneratorToLayer", "OwnedPointerConverter({sourcePointed = LayerGenerator, targetPointed = Layer})"},
    {"LayerGeneratorToMask", "OwnedPointerConverter({sourcePointed = LayerGenerator, targetPointed = Mask})"},
    {"LayerGeneratorToVertexMask",
     "OwnedPointerConverter({sourcePointed = LayerGenerator, targetPointed = VertexMask})"},
    {"LayerToLayerGenerator", "OwnedPointerConverter({sourcePointed = Layer, targetPointed = LayerGenerator})"},
    {"LayerGeneratorToCompo", "OwnedPointerConverter({sourcePointed = LayerGenerator, targetPointed = Compo})"},
    {"LayerGeneratorToDocument", "OwnedPointerConverter({sourcePointed = LayerGenerator, targetPointed = Document})"},
    {"FileToReferencedImageLayerGenerator",
     "Converter({source = File, target = OwnedPointer(ReferencedImageLayerGenerator)})"},
    {"Color2dBufferToOwnedLayerGenerator",
     "OwnedPointerConverter({sourcePointed = Color2dBuffer, targetPointed = OwnedImageLayerGenerator})"},
    {"CubeMapFileToSkyboxRenderable", "Converter({source = CubeMapFile, target = OwnedPointer(SkyboxRenderable)})"}};

// The converters' class handles, in the same order.
qix::Class* const* converterHandles()
{
    static qix::Class* handles[9];
    handles[0] = kavel::LayerGeneratorToLayer::getStaticClass();
    handles[1] = kavel::LayerGeneratorToMask::getStaticClass();
    handles[2] = kavel::LayerGeneratorToVertexMask::getStaticClass();
    handles[3] = kavel::LayerToLayerGenerator::getStaticClass();
    handles[4] = kavel::LayerGeneratorToCompo::getStaticClass();
    handles[5] = kavel::LayerGeneratorToDocument::getStaticClass();
    handles[6] = kavel::FileToReferencedImageLayerGenerator::getStaticClass();
    handles[7] = kavel::Color2dBufferToOwnedLayerGenerator::getStaticClass();
    handles[8] = kavel::CubeMapFileToSkyboxRenderable::getStaticClass();
    return handles;
}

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

// Writes down which of the observed registries and classes are deleted, by
// the name each had when observed, in the order they go.
class DeletionRecorder : public qix::View
{
public:
    ~DeletionRecorder() override
    {
        for (auto& [object, name] : names)
            object->removeObserver(this);
    }
    void watch(qix::Library* library) { watch(library, library->getName()); }
    void watch(qix::Object* object, const juce::String& name)
    {
        names[object] = name;
        object->addObserver(this);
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
    sdktest::expectCatalogueRows(*library, converterRows);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(converterHandles()[i], qix::findClass(converterRows[i].name)) << converterRows[i].name;
        EXPECT_NE(qix::ObjectConverters::getInstance().findConverterOfClass(converterHandles()[i]), nullptr)
            << converterRows[i].name << " is live";
    }
    // Only the shapes, the edit helpers, the masks, the placements, the
    // generators, the file formats, the image-sequence encoders, the modifiers
    // (with their five families), the effects, the interactive shader files
    // and the ray-traced renderables are in so far; the other registries hold
    // nothing yet.
    const juce::StringArray filled{
        "Shape",    "Helper", "Mask", "Placement", "Generator", "FileFormat", "RenderToFilesEncoder",
        "Modifier", "Effect", "Isf",  "RayTraced"};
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
    EXPECT_EQ(library->findSubLibrary("Helper")->getClasses().size(), 2u);
    EXPECT_EQ(library->findSubLibrary("Mask")->getClasses().size(), 27u);
    EXPECT_EQ(library->findSubLibrary("Effect")->getClasses().size(), 6u);
    EXPECT_EQ(library->findSubLibrary("Placement")->getClasses().size(), 20u);
    EXPECT_EQ(library->findSubLibrary("Generator")->getClasses().size(), 61u);
    EXPECT_EQ(library->findSubLibrary("Modifier")->getClasses().size(), 13u);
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

TEST_F(LayerPlugin, TearingItDownUndeclaresItsConvertersThenRemovesItsElevenRegistriesByNameLastFirst)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    auto* after = new PluginAfterTheLayerPlugin();
    after->initialize();
    top.addSubLibrary(after);

    DeletionRecorder recorder;
    for (const sdktest::CatalogueRow& row : converterRows)
        recorder.watch(qix::findClass(row.name), row.name);
    for (int i = 0; i < layer()->getNumSubLibraries(); ++i)
        recorder.watch(layer()->getSubLibrary(i));
    // A registry someone else put into the plug-in's goes with the plug-in's
    // base, after the eleven it named.
    auto* stranger = new RegistryOfATest("Stranger");
    layer()->addSubLibrary(stranger);
    recorder.watch(stranger);

    const juce::StringArray deinitialised =
        sdktest::recordDeinitialisation([&top] { layerplugintest::removeLayerPlugin(top); });

    juce::StringArray expected, registries;
    for (const sdktest::CatalogueRow& row : converterRows)
        expected.insert(0, row.name);
    for (const char* name : layerSubLibraryNames)
        registries.insert(0, name);
    expected.addArray(registries);
    expected.add("Stranger");
    EXPECT_EQ(recorder.deleted.joinIntoString(" "), expected.joinIntoString(" "));
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(qix::findClass(converterRows[i].name), nullptr) << converterRows[i].name;
        EXPECT_EQ(converterHandles()[i], nullptr) << converterRows[i].name;
    }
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
