// The node plug-in's tree of registries, its space choice and its
// converters as the program loads and unloads them.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Node/Generator/GroupNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/SphereNodeGenerator.h>
#include <Plugins/Node/NodeGeneratorConverters.h>
#include <Plugins/Node/ReferentialChoice.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using nodeplugintest::nodeModule;
using nodeplugintest::nodePlugin;

const char* const rootSubLibraries[] = {"Sampler",        "Collider", "Particle", "Generator", "Mask",    "Modifier",
                                        "DirectionalMap", "Light",    "Renderer", "Placement", "Mapping", "FileFormat"};
const char* const generatorSubLibraries[] = {"Animation", "Points", "Spline", "Mesh"};
const char* const modifierSubLibraries[] = {"Attribute", "Distort", "Operator", "Utility"};

const sdktest::CatalogueRow rootRows[] = {
    {"ReferentialChoice", "Enumeration"},
    {"NodeGeneratorToNode", "OwnedPointerConverter({sourcePointed = NodeGenerator, targetPointed = Node})"},
    {"NodeGeneratorToDocument",
     "OwnedPointerConverter({sourcePointed = NodeGenerator, targetPointed = Document(LayerGenerator)})"},
    {"FileToReferencedGeometryNodeGenerator",
     "Converter({source = File, target = OwnedPointer(ReferencedGeometryNodeGenerator)})"},
    {"NodeGeneratorToOwnedNodeGenerator",
     "OwnedPointerConverter({sourcePointed = NodeGenerator, targetPointed = OwnedNodeGenerator})"}};

const sdktest::CatalogueRow generatorRows[] = {{"GroupNodeGenerator", "NodeGenerator"},
                                               {"ReferenceNodeGenerator", "NodeGenerator"},
                                               {"ReferencedGeometryNodeGenerator", "NodeGenerator"},
                                               {"ReferencedScene3dGraphNodeGenerator", "NodeGenerator"},
                                               {"Scene3dFileToReferencedNodeGenerator",
                                                "Converter({source = Scene3dFile, target = "
                                                "OwnedPointer(ReferencedScene3dGraphNodeGenerator)})"}};

const char* const converterNames[] = {"NodeGeneratorToNode", "NodeGeneratorToDocument",
                                      "NodeGeneratorToOwnedNodeGenerator"};
// With the file converter, which generators do not meet.
const char* const allConverterNames[] = {"NodeGeneratorToNode", "NodeGeneratorToDocument",
                                         "FileToReferencedGeometryNodeGenerator", "NodeGeneratorToOwnedNodeGenerator"};

class NodePlugin : public nodeplugintest::NodePluginTest
{
protected:
    static void removeNode() { plugintest::removePlugin(qix::TopLevelLibrary::getInstance(), "Node"); }
};

void expectSubLibraries(const qix::Library* library, std::span<const char* const> names)
{
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->getNumSubLibraries(), static_cast<int>(names.size())) << library->getName();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(library->getSubLibrary(static_cast<int>(i))->getName(), names[i]) << library->getName();
}
} // namespace

TEST_F(NodePlugin, ItsTreeHoldsTheTwelveModulesAndTheGeneratorsAndModifiersHoldTheirFamilies)
{
    expectSubLibraries(nodePlugin(), rootSubLibraries);
    expectSubLibraries(nodeModule("Generator"), generatorSubLibraries);
    expectSubLibraries(nodeModule("Modifier"), modifierSubLibraries);
    for (const char* name : rootSubLibraries)
        EXPECT_NE(nodeModule(name), nullptr) << name;
    sdktest::expectCatalogueRows(*nodePlugin(), rootRows);
    sdktest::expectCatalogueRows(*nodeModule("Generator"), generatorRows);
    EXPECT_EQ(nodeModule("Modifier")->getClasses().size(), 3u) << "the referential modifiers";
}

TEST_F(NodePlugin, OnlyTheRootHasALocalizedNameAndOnlyForUsEnglish)
{
    struct Case
    {
        const char* language;
        const char* name;
    };
    const Case cases[] = {{"us-en", "Node Library"}, {"fr-fr", ""}, {"en-us", ""}, {"", ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(nodePlugin()->getLocalizedName(c.language), c.name) << c.language;
        nodeplugintest::forEachLibrary(*nodePlugin(), [&c](qix::Library& library) {
            if (&library != nodePlugin())
                EXPECT_EQ(library.getLocalizedName(c.language), "") << library.getName() << " " << c.language;
        });
    }
    EXPECT_EQ(nodePlugin()->getName(), "Node");
}

TEST_F(NodePlugin, TheReferentialChoiceListsItsFourSpacesWithoutDisplayNames)
{
    qix::Class* c = qix::findClass("ReferentialChoice");
    ASSERT_NE(c, nullptr);
    auto* enumeration = dynamic_cast<qix::EnumerationClass*>(c);
    ASSERT_NE(enumeration, nullptr);
    const char* const identifiers[] = {"vertex", "world", "camera", "sphericalCamera"};
    ASSERT_EQ(enumeration->getNumElements(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(enumeration->getElementName(i), identifiers[i]);
        EXPECT_EQ(enumeration->getElementValue(i), i);
        EXPECT_EQ(enumeration->getElementAttribute(i, "us-en"), "") << identifiers[i];
    }
    const qix::Ref<qix::Object> made(c->createObject());
    auto* value = dynamic_cast<kavel::ReferentialChoice*>(made.get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getValue(), kavel::ReferentialChoice::vertex);
}

TEST_F(NodePlugin, TheGeneratorConvertersAreOfferedForEveryGeneratorAndNoneIsSecret)
{
    auto& converters = qix::ObjectConverters::getInstance();
    const qix::Ref<kavel::GroupNodeGenerator> group(new kavel::GroupNodeGenerator());
    qix::OwnedPointer<kavel::NodeGenerator> source;
    source.set(group.get(), false);
    std::vector<qix::ObjectConverter*> found;
    converters.findConvertersFrom(source, found);
    for (const char* name : converterNames)
    {
        SCOPED_TRACE(name);
        qix::ObjectConverter* converter = converters.findConverterOfClass(qix::findClass(name));
        ASSERT_NE(converter, nullptr);
        EXPECT_FALSE(converter->isSecret());
        EXPECT_TRUE(converter->canConvert(source));
        EXPECT_NE(std::find(found.begin(), found.end(), converter), found.end());
    }
    source.set(nullptr, false);
}

// The classes given, and the point attributes and texture-coordinate
// modifiers, which own functions, placements and mappings.
juce::StringArray withOwningAttributeModifiers(juce::StringArray names)
{
    names.addArray({"PointAttributesVertexModifier", "PointAttributesNodeModifier", "UVMappingNodeModifier",
                    "UVTransformNodeModifier"});
    return names;
}

TEST_F(NodePlugin, EveryClassOfThePluginMatchesItsDeclaration)
{
    nodeplugintest::forEachLibrary(*nodePlugin(), [](qix::Library& library) {
        SCOPED_TRACE(library.getName());
        // A referencer's address is declared by its class: a plain new
        // reference has none. Masks, splines and modifiers that own elements
        // equal no other one, nor does a modifier whose shader points at its
        // own noise.
        declarationtest::expectEveryClassMatchesItsDeclaration(
            library,
            withOwningAttributeModifiers({"ColorVertexMask",
                                          "FunctionVertexMask",
                                          "NoiseVertexMask",
                                          "LayerVertexMask",
                                          "CylinderVertexMask",
                                          "BoxVertexMask",
                                          "DepthVertexMask",
                                          "FunctionSplineGeometry",
                                          "FunctionSplineNodeGenerator",
                                          "PositionNoiseVertexModifier",
                                          "ColorizeFunctionVertexModifier",
                                          "ColorizeFunctionNodeModifier",
                                          "ColorizeLayerNodeModifier",
                                          "OpacityVertexModifier",
                                          "OpacityNodeModifier",
                                          "ScaleFunctionVertexModifier",
                                          "ScaleFunctionNodeModifier",
                                          "RotateFunctionVertexModifier",
                                          "RotateFunctionNodeModifier",
                                          "DemultiplyVertexModifier"}),
            {}, {"ReferenceNodeGenerator", "ReferenceNodeModifier", "ReferenceVertexMask"});
    });
}

TEST_F(NodePlugin, UnloadingLeavesNoClassNoConverterAndNoRegistryOfThePlugin)
{
    std::vector<juce::String> names;
    nodeplugintest::forEachLibrary(*nodePlugin(), [&names](qix::Library& library) {
        for (const qix::Class* c : library.getClasses())
            names.push_back(c->getName());
    });
    EXPECT_GE(names.size(), 10u);
    removeNode();
    EXPECT_EQ(nodePlugin(), nullptr);
    for (const juce::String& name : names)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(kavel::ReferentialChoice::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::NodeGeneratorToNode::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::GroupNodeGenerator::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::SphereNodeGenerator::getStaticClass(), nullptr);
    for (const char* name : allConverterNames)
    {
        std::vector<qix::ObjectConverter*> all;
        qix::ObjectOwnedPointer empty;
        qix::ObjectConverters::getInstance().findConvertersFrom(empty, all);
        for (const qix::ObjectConverter* converter : all)
            EXPECT_NE(converter->getClass()->getName(), name);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
