#include "ElementTestSupport.h"
#include "KavelSDK/CatalogueTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using ElementLibrary = sdktest::SdkTest;

// The rows of the module's catalogue built so far, in catalogue order.
const sdktest::CatalogueRow elementRows[] = {{"ElementPreset", "Preset", false},
                                             {"ElementDefaultPreset", "Preset", false},
                                             {"ElementPresets", "ObjectPresets", false},
                                             {"ElementPresetSelector", "PresetSelector", false},
                                             {"ElementPresetLibraryFile", "CompositeFile", false},
                                             {"ElementPresetLibrary", "Object", false},
                                             {"ElementPresetLibraries", "Object", false},
                                             {"ElementBaker", "Object", true},
                                             {"Element", "Object", true},
                                             {"AnnotatedElement", "Element", true},
                                             {"ElementSelection", "Selection(Element)", false},
                                             {"Tool", "Element", true},
                                             {"ExposableTool", "Tool", true},
                                             {"ControlTool", "Tool", true},
                                             {"DescriptionTool", "Tool", false},
                                             {"ElementReferenceLocation", "Enumeration", false},
                                             {"ElementReferencerDynamicVariableVector", "DynamicVariableVector", false},
                                             {"ElementAddress", "Object", false},
                                             {"ElementReferencer", "Object", false}};

TEST_F(ElementLibrary, DeclaresItsRowsInCatalogueOrderAndMakesOnlyTheConcreteOnes)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Element");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Element");
    sdktest::expectCatalogueRows(*library, elementRows);
    for (const sdktest::CatalogueRow& row : elementRows)
    {
        if (qix::Class* c = qix::findClass(row.name))
        {
            EXPECT_EQ(c->getVersion(), 0) << row.name;
        }
    }
    EXPECT_EQ(kavel::Element::getStaticClass(), qix::findClass("Element"));
    EXPECT_EQ(kavel::Tool::getStaticClass(), qix::findClass("Tool"));
    // The container templates over the module's classes resolve.
    qix::Class* tools = qix::findClass("OwnedVector(Tool)");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->getClassAttribute("target"), kavel::Tool::getStaticClass());
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}

TEST_F(ElementLibrary, ClassAttributesAreParsedFromTheirLiterals)
{
    EXPECT_EQ(qix::findClass("Element")->getIntegerAttribute("heightWhenUsedInParameterRow", 0), 22);
    EXPECT_EQ(qix::findClass("DescriptionTool")->getTextAttribute("mainValue"), "author");
    const qix::StatePtr animatable = qix::findClass("ElementAddress")->getAttribute("animatable");
    ASSERT_NE(animatable, nullptr);
    EXPECT_FALSE(qix::findClass("ElementAddress")->getBooleanAttribute("animatable", true));
    const qix::VariableSignature* tools = qix::findClass("AnnotatedElement")->findVariableDeclaration("tools");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->declaredClass, qix::findClass("OwnedVector(Tool)"));
    EXPECT_TRUE(tools->attributes.getBoolean("excludeFromPresets", false));
    const qix::VariableSignature* expose = qix::findClass("ExposableTool")->findVariableDeclaration("expose");
    ASSERT_NE(expose, nullptr);
    EXPECT_TRUE(expose->attributes.getBoolean("default", false));
}

// The address rows: the location's two values, the plain address with its two
// members, and the generator of the typed addresses right after it.
TEST_F(ElementLibrary, TheAddressRowsDeclareTheLocationThePlainAddressAndItsTypedForms)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Element");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getClassGeneratorNames(), juce::StringArray("ElementAddress", "Referencer"));

    auto* location = dynamic_cast<qix::EnumerationClass*>(qix::findClass("ElementReferenceLocation"));
    ASSERT_NE(location, nullptr);
    ASSERT_EQ(location->getNumElements(), 2);
    EXPECT_EQ(location->getElementName(0), "internal");
    EXPECT_EQ(location->getElementValue(0), 0);
    EXPECT_EQ(location->getElementName(1), "external");
    EXPECT_EQ(location->getElementValue(1), 1);
    const qix::Ref<qix::Object> newLocation(location->createObject());
    ASSERT_NE(newLocation.get(), nullptr);
    EXPECT_EQ(newLocation->toString(), "internal");

    qix::Class* plain = qix::findClass("ElementAddress");
    const sdktest::MemberRow plainMembers[] = {{"location", "ElementReferenceLocation", false},
                                               {"elementPointer", "WeakPointer(ObjectOwnedPointer)", false}};
    sdktest::expectMemberRows(plain, plainMembers);
    const qix::Ref<kavel::ElementAddress> empty(static_cast<kavel::ElementAddress*>(plain->createObject()));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->location.getValue(), kavel::ElementReferenceLocation::internal);
    EXPECT_TRUE(empty->elementPointer.isEmpty());
    EXPECT_EQ(empty->getTarget(), nullptr);
    EXPECT_TRUE(empty->file.path.getValue().isEmpty());
    EXPECT_EQ(empty->getElementClass(), nullptr);
    for (int i = 0; i < plain->getNumVariables(); ++i)
        EXPECT_EQ(plain->getVariableDeclaration(i)->attributes.size(), 0);

    qix::Class* typed = qix::findClass("ElementAddress(Renderable)");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(qix::findClass("ElementAddress(Renderable)"), typed);
    ASSERT_NE(typed->getBaseClass(), nullptr);
    EXPECT_EQ(typed->getBaseClass(), plain);
    EXPECT_FALSE(typed->isAbstract());
    EXPECT_EQ(typed->getClassAttribute("element"), qix::findClass("Renderable"));
    const sdktest::MemberRow typedMembers[] = {{"file", "FileReference(Renderable)", false},
                                               {"target", "WeakPointer(Renderable)", true}};
    sdktest::expectMemberRows(typed, typedMembers, 2);
    const qix::Ref<kavel::ElementAddress> made(static_cast<kavel::ElementAddress*>(typed->createObject()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getClass(), typed);
    EXPECT_EQ(made->getElementClass(), qix::findClass("Renderable"));
    EXPECT_EQ(made->getVariable(2), &made->file);
    EXPECT_EQ(made->getVariable(3), &made->target);
    EXPECT_EQ(made->file.getClassName(), "FileReference(Renderable)");
    EXPECT_EQ(made->target.getClassName(), "WeakPointer(Renderable)");
    declarationtest::expectMembersBelongTo(*typed, *made, "the class");
}

// The referencer rows: the plain referencer's three variables, and the
// generator of the typed referencers, whose one member is the typed address.
TEST_F(ElementLibrary, TheReferencerRowsDeclareThePlainReferencerAndItsTypedForms)
{
    qix::Class* plain = qix::findClass("ElementReferencer");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, kavel::ElementReferencer::getStaticClass());
    const sdktest::MemberRow plainMembers[] = {{"shared", "Boolean", false},
                                               {"reloadInstance", "Trigger", false},
                                               {"dynamicVariables", "ElementReferencerDynamicVariableVector", false}};
    sdktest::expectMemberRows(plain, plainMembers);
    EXPECT_TRUE(plain->getVariableDeclaration(0)->attributes.getBoolean("advanced", false));
    EXPECT_TRUE(plain->getVariableDeclaration(1)->attributes.getBoolean("advanced", false));
    EXPECT_EQ(plain->getVariableDeclaration(2)->attributes.size(), 0);
    const qix::Ref<kavel::ElementReferencer> empty(static_cast<kavel::ElementReferencer*>(plain->createObject()));
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_FALSE(empty->shared.getValue());
    EXPECT_EQ(empty->dynamicVariables.size(), 0);
    EXPECT_EQ(empty->getElementClass(), nullptr);
    EXPECT_EQ(empty->toString(), "[<detached>]");

    qix::Class* typed = qix::findClass("Referencer(Renderable)");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(qix::findClass("Referencer(Renderable)"), typed) << "generated once";
    EXPECT_EQ(typed->getBaseClass(), plain);
    EXPECT_FALSE(typed->isAbstract());
    EXPECT_EQ(typed->getClassAttribute("element"), qix::findClass("Renderable"));
    const sdktest::MemberRow typedMembers[] = {{"address", "ElementAddress(Renderable)", false}};
    sdktest::expectMemberRows(typed, typedMembers, 3);
    EXPECT_TRUE(typed->getVariableDeclaration(3)->attributes.getBoolean("advanced", false));
    const qix::Ref<kavel::ElementReferencer> made(static_cast<kavel::ElementReferencer*>(typed->createObject()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getClass(), typed);
    EXPECT_EQ(made->getElementClass(), qix::findClass("Renderable"));
    EXPECT_EQ(made->getVariable(3), &made->address);
    EXPECT_EQ(made->address.getClassName(), "ElementAddress(Renderable)");
    declarationtest::expectMembersBelongTo(*typed, *made, "the class");

    // The variables' vector belongs to its referencer and declares nothing
    // without a target.
    made->dynamicVariables.updateVariables();
    EXPECT_EQ(made->dynamicVariables.size(), 0);
    EXPECT_EQ(made->dynamicVariables.getOwner(), made.get());
}

// The baker's row: abstract, not animatable, with its three members, each
// starting empty.
TEST_F(ElementLibrary, TheBakerDeclaresItsThreeMembersAndIsNotAnimatable)
{
    qix::Class* baker = qix::findClass("ElementBaker");
    ASSERT_NE(baker, nullptr);
    EXPECT_EQ(baker, kavel::ElementBaker::getStaticClass());
    EXPECT_TRUE(baker->isAbstract());
    const qix::StatePtr animatable = baker->getAttribute("animatable");
    ASSERT_NE(animatable, nullptr);
    EXPECT_FALSE(baker->getBooleanAttribute("animatable", true));
    const sdktest::MemberRow members[] = {
        {"useProxy", "Boolean", false}, {"lastBakedFile", "FileReference", false}, {"expired", "Boolean", false}};
    sdktest::expectMemberRows(baker, members);
    for (int i = 0; i < baker->getNumVariables(); ++i)
        EXPECT_EQ(baker->getVariableDeclaration(i)->attributes.size(), 0) << members[i].name;
}

TEST_F(ElementLibrary, TheElementDeclaresItsTenVariablesInOrder)
{
    const sdktest::MemberRow members[] = {{"loading", "ActivationState", false},
                                          {"activation", "ActivationState", false},
                                          {"label", "String", false},
                                          {"colorLabel", "Color", false},
                                          {"solo", "Boolean", false},
                                          {"editable", "ActivationState", false},
                                          {"preset", "ElementPresetSelector", false},
                                          {"status", "SuccessStatus", true},
                                          {"frameProfileTime", "PositiveReal", true},
                                          {"frameProfileRendered", "Boolean", true}};
    qix::Class* element = qix::findClass("Element");
    ASSERT_EQ(element->getNumVariables(), kavel::Element::numElementVariables);
    sdktest::expectMemberRows(element, members);
    EXPECT_TRUE(element->getVariableDeclaration(0)->attributes.getBoolean("advanced", false));
    EXPECT_EQ(element->getVariableDeclaration(6)->attributes.getString("defaultValueWidget", {}),
              "GizmoPresetSelectorDefaultWidget");
}

TEST_F(ElementLibrary, ANewElementWantsEverythingOnButIsNeitherLoadedNorActive)
{
    qix::Ref<kavel::DescriptionTool> tool(new kavel::DescriptionTool());
    for (const qix::ActivationState* s :
         std::initializer_list<const qix::ActivationState*>{&tool->loading, &tool->activation, &tool->editable})
        EXPECT_EQ(s->getValue(), qix::ActivationState::active);
    EXPECT_FALSE(tool->isLoaded());
    EXPECT_FALSE(tool->isActive());
    EXPECT_EQ(tool->getLoadTime(), -1.0);
    EXPECT_EQ(tool->getActivationTime(), -1.0);
    EXPECT_EQ(tool->getLastUpdatedFrame(), -1);
    EXPECT_TRUE(tool->status.isSuccess());
    EXPECT_EQ(tool->colorLabel.red.getValue(), 0.0);
}

TEST_F(ElementLibrary, NothingOfTheModuleResolvesOnceItsRegistryIsGone)
{
    ASSERT_NE(qix::findClass("DescriptionTool"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    for (const sdktest::CatalogueRow& row : elementRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(qix::findClass("ElementAddress(Renderable)"), nullptr);
    EXPECT_EQ(qix::findClass("Referencer(Renderable)"), nullptr);
    EXPECT_EQ(kavel::ElementReferencer::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ElementReferencerDynamicVariableVector::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ElementAddress::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ElementReferenceLocation::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Element::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ElementSelection::getStaticClass(), nullptr);
    // Put back what the fixture removes.
    top.addSubLibrary(new sdktest::SdkModules());
}

// The SDK's root adds the element registry in its slot: after the network
// module and before the tool module.
TEST_F(ElementLibrary, TheRootHoldsTheElementRegistryInItsSlot)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    top.addSubLibrary(kavel::createKavelSDKLibrary());
    qix::Library* root = top.findLibraryByPath("KavelSDK");
    ASSERT_NE(root, nullptr);
    juce::StringArray names;
    for (int i = 0; i < root->getNumSubLibraries(); ++i)
        names.add(root->getSubLibrary(i)->getName());
    const int element = names.indexOf("Element");
    ASSERT_GE(element, 0) << names.joinIntoString(",");
    EXPECT_LT(names.indexOf("Network"), element);
    EXPECT_GT(names.indexOf("Tool"), element);
    EXPECT_NE(qix::findClass("AnnotatedElement"), nullptr);
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDK");
    EXPECT_EQ(qix::findClass("AnnotatedElement"), nullptr);
    top.addSubLibrary(new sdktest::SdkModules());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
