#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Element/VisitorTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/KavelSDKRenderableLibrary.h>
#include <KavelSDK/Renderable/ModifiableRenderable.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>
#include <KavelSDK/Renderable/RayTracedTexture.h>
#include <KavelSDK/Renderable/ReferenceRenderable.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using renderabletest::RenderableTest;
using State = qix::ActivationState;

const sdktest::CatalogueRow renderableRows[] = {
    {"Renderable", "AnnotatedElement", true},
    {"RayTracedTexture", "Texture", true},
    {"RayTracedRenderable", "ModifiableRenderable", true},
    {"ReferenceRenderable", "Renderable", false},
    {"RenderableVectorScene", "Renderable", false},
    {"ModifiableRenderable", "Renderable", true},
    {"RenderableModifiableRenderable", "ModifiableRenderable", true},
    {"GroupRenderable", "Renderable", false},
    {"SceneBaker", "ElementBaker", true},
    {"Scene", "RenderableModifiableRenderable", false},
    {"SceneImportMapping", "Object", false},
    {"SceneDocumentImportOptions", "DocumentImportOptions", false},
    {"SceneTargetInformation", "Object", false},
    {"SceneDocument", "Document(Scene)", false},
    {"Group3d", "RenderableModifiableRenderable", false},
};

// The class objects the static getters answer, in the rows' order.
std::vector<qix::Class*> renderableGetters()
{
    return {kavel::Renderable::getStaticClass(),
            kavel::RayTracedTexture::getStaticClass(),
            kavel::RayTracedRenderable::getStaticClass(),
            kavel::ReferenceRenderable::getStaticClass(),
            kavel::RenderableVectorScene::getStaticClass(),
            kavel::ModifiableRenderable::getStaticClass(),
            kavel::RenderableModifiableRenderable::getStaticClass(),
            kavel::GroupRenderable::getStaticClass(),
            kavel::SceneBaker::getStaticClass(),
            kavel::Scene::getStaticClass(),
            kavel::SceneImportMapping::getStaticClass(),
            kavel::SceneDocumentImportOptions::getStaticClass(),
            kavel::SceneTargetInformation::getStaticClass(),
            kavel::SceneDocument::getStaticClass(),
            kavel::Group3d::getStaticClass()};
}

template <class T>
qix::Ref<T> createByClass(const char* name)
{
    qix::Class* c = qix::findClass(name);
    EXPECT_NE(c, nullptr) << name;
    return qix::Ref<T>(c != nullptr ? dynamic_cast<T*>(c->createObject()) : nullptr);
}

// The members still typed Void, by class: their classes land with later
// modules, and this list shrinks as they do. None is left.
const std::vector<std::pair<const char*, const char*>> renderableVoidMembers;

// As declarationtest::expectEveryClassMatchesItsDeclaration, member by
// member: `new T` and the class's factory give the same saved state and
// equal members, each belonging to its object, and each member's C++ class
// is its declared class or a base of it, except for the members declared
// Void, which are pinned above instead.
void expectRenderableClassesMatchTheirDeclarations(const qix::Library& library)
{
    const qix::Class* voidClass = qix::findClass("Void");
    for (qix::Class* c : library.getClasses())
    {
        if (c->isAbstract())
            continue;
        SCOPED_TRACE(c->getName());
        const std::unique_ptr<qix::Object> made(c->createInstance());
        const qix::Ref<qix::Object> created(c->createObject());
        ASSERT_NE(made, nullptr);
        ASSERT_NE(created.get(), nullptr);
        EXPECT_EQ(made->getClass(), c);
        EXPECT_EQ(declarationtest::exportedText(*made), declarationtest::exportedText(*created));
        juce::StringArray voidMembers;
        for (int i = 0; i < c->getNumVariables(); ++i)
        {
            const qix::VariableSignature* declaration = c->getVariableDeclaration(i);
            qix::Object* fromNew = c->getVariable(made.get(), i);
            qix::Object* fromClass = c->getVariable(created.get(), i);
            ASSERT_NE(fromNew, nullptr) << declaration->name;
            ASSERT_NE(fromClass, nullptr) << declaration->name;
            EXPECT_EQ(fromNew->getOwner(), made.get()) << declaration->name;
            EXPECT_EQ(fromClass->getOwner(), created.get()) << declaration->name;
            if (declaration->declaredClass == voidClass)
            {
                voidMembers.add(declaration->name);
                continue;
            }
            if (const qix::Class* own = fromNew->computeClass())
            {
                EXPECT_TRUE(declaration->declaredClass->inheritsFrom(own)) << declaration->name;
            }
            // An owned pointer equals only itself: two new objects owning one
            // each compare by what they save.
            if (const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(fromNew);
                pointer != nullptr && pointer->isSet())
            {
                EXPECT_EQ(declarationtest::exportedText(*fromNew), declarationtest::exportedText(*fromClass))
                    << declaration->name;
            }
            else
            {
                EXPECT_TRUE(fromNew->equals(*fromClass)) << declaration->name;
            }
        }
        juce::String expected;
        for (const auto& [name, members] : renderableVoidMembers)
            if (c->getName() == name)
                expected = members;
        EXPECT_EQ(voidMembers.joinIntoString(" "), expected);
    }
}

TEST_F(RenderableTest, TheRegistryListsItsFifteenClassesInOrderEachInItsSlot)
{
    qix::Library* library = renderableLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Renderable");
    sdktest::expectCatalogueRows(*library, renderableRows);
    const std::vector<qix::Class*> getters = renderableGetters();
    ASSERT_EQ(getters.size(), std::size(renderableRows));
    for (size_t i = 0; i < getters.size(); ++i)
        EXPECT_EQ(getters[i], qix::findClass(renderableRows[i].name)) << renderableRows[i].name;
    for (const sdktest::CatalogueRow& row : renderableRows)
    {
        qix::Class* c = qix::findClass(row.name);
        EXPECT_EQ(c->getVersion(), 0) << row.name;
        const std::unique_ptr<qix::Object> instance(c->createInstance());
        if (row.abstract)
        {
            EXPECT_EQ(instance.get(), nullptr) << row.name;
        }
    }
    expectRenderableClassesMatchTheirDeclarations(*library);
}

using RenderableRegistryLife = sdktest::SdkTest;

// The getters answer none before the registry exists and after it is gone;
// it is taken down from its last class to its first.
TEST_F(RenderableRegistryLife, TheRegistryIsTakenDownInReverseAndItsSlotsCleared)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    const juce::StringArray order = sdktest::recordDeinitialisation([&top] {
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
    });
    sdktest::expectDeinitialisedInReverse(order, renderableRows);
    for (qix::Class* c : renderableGetters())
        EXPECT_EQ(c, nullptr);
    for (const sdktest::CatalogueRow& row : renderableRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;

    {
        // On its own: the slots are filled as the classes are declared and
        // cleared as they go.
        const std::unique_ptr<qix::Library> alone(kavel::createKavelSDKRenderableLibrary());
        const std::vector<qix::Class*> getters = renderableGetters();
        ASSERT_EQ(alone->getClasses().size(), getters.size());
        for (size_t i = 0; i < getters.size(); ++i)
            EXPECT_EQ(getters[i], alone->getClasses()[i]) << renderableRows[i].name;
    }
    for (qix::Class* c : renderableGetters())
        EXPECT_EQ(c, nullptr);
    top.addSubLibrary(new sdktest::SdkModules());
}

TEST_F(RenderableTest, AGroupsBaseChainEndsAtTheAnnotatedElement)
{
    juce::StringArray chain;
    for (qix::Class* c = qix::findClass("Group3d")->getBaseClass(); c != nullptr && chain.size() < 8;
         c = c->getBaseClass())
        chain.add(c->getName());
    ASSERT_GE(chain.size(), 4);
    chain.removeRange(4, chain.size());
    EXPECT_EQ(chain.joinIntoString(" "),
              "RenderableModifiableRenderable ModifiableRenderable Renderable AnnotatedElement");
}

struct RenderableMemberCase
{
    const char* className;
    std::vector<sdktest::MemberRow> rows;
    // The class's first own variable.
    int first;
};

// Members whose classes land later are declared in place all the same, as
// Void, so that the indexes of those after them never move.
TEST_F(RenderableTest, EachClassDeclaresItsMembersInOrderAfterItsBasesOnes)
{
    const int element = kavel::Element::numElementVariables;
    const int annotated = element + 1;
    const int renderable = annotated + 1;
    const int modifiable = renderable + 3;
    const RenderableMemberCase cases[] = {
        {"Renderable", {{"worldMatrix", "Matrix4d", true}}, annotated},
        {"ModifiableRenderable",
         {{"modifiers", "OwnedVector(LayerModifier)"}, {"opacity", "Percentage"}, {"blendingMode", "BlendingMode"}},
         renderable},
        {"RenderableModifiableRenderable", {}, modifiable},
        {"RayTracedRenderable", {}, modifiable},
        {"ReferenceRenderable",
         {{"referencer", "Referencer(Renderable)"}, {"opacity", "Percentage"}, {"blendingMode", "BlendingMode"}},
         renderable},
        {"RenderableVectorScene", {}, renderable},
        {"GroupRenderable",
         {{"placement", "OwnedPointer(Placement2d)"},
          {"preserveDepth", "Boolean"},
          {"renderables", "OwnedVector(Renderable)"}},
         renderable},
        {"Group3d",
         {{"placement", "OwnedPointer(Placement3d)"},
          {"fields", "OwnedVector(Field)"},
          {"cameras", "OwnedVector(Camera)"},
          {"renderables", "OwnedVector(Renderable)"}},
         modifiable},
        {"Scene",
         {{"mainAnimation", "MainAnimationOwnedPointer"}, {"renderables", "OwnedVector(Renderable)"}},
         modifiable},
        {"SceneBaker", {}, 3},
        {"SceneImportMapping",
         {{"sourceTarget", "WeakPointer(Element)"},
          {"label", "String"},
          {"localTarget", "WeakPointer(Element)"},
          {"error", "String", true},
          {"warnings", "StringVector", true}},
         0},
        {"SceneDocumentImportOptions", {{"mappings", "OwnedVector(SceneImportMapping)"}}, 0},
        {"SceneTargetInformation",
         {{"target", "WeakPointer(Element)"}, {"label", "String"}, {"resolution", "PixelSize"}},
         0},
        {"RayTracedTexture", {{"inverseProjectionMatrix", "Matrix4d"}, {"inverseModelViewMatrix", "Matrix4d"}}, 0},
    };
    for (const RenderableMemberCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        qix::Class* classObject = qix::findClass(c.className);
        ASSERT_NE(classObject, nullptr);
        // The texture base's own members come first.
        const int first =
            juce::String(c.className) == "RayTracedTexture" ? classObject->getNumVariables() - 2 : c.first;
        sdktest::expectMemberRows(classObject, c.rows, first);
    }
    qix::Class* document = qix::findClass("SceneDocument");
    const qix::VariableSignature* targets = document->getVariableDeclaration(document->getNumVariables() - 1);
    EXPECT_EQ(targets->name, "targets");
    EXPECT_EQ(targets->declaredClass->getName(), "OwnedVector(SceneTargetInformation)");
}

// The declaration attributes that are not defaults, and the defaults that
// the classes' objects start from.
TEST_F(RenderableTest, DeclarationAttributesAndDefaultsAreThoseOfTheTable)
{
    const sdktest::MemberAttributeRow cases[] = {
        {"Renderable", "worldMatrix", "displayInParameters", "False"},
        {"ModifiableRenderable", "modifiers", "showAtBottom", "True"},
        {"ModifiableRenderable", "opacity", "oftenAnimated", "True"},
        {"ModifiableRenderable", "opacity", "default", "1.0"},
        {"ModifiableRenderable", "blendingMode", "default", "\"normal\""},
        {"ModifiableRenderable", "blendingMode", "enablePassThrough", nullptr},
        {"RenderableModifiableRenderable", "blendingMode", "default", "\"passThrough\""},
        {"RenderableModifiableRenderable", "blendingMode", "enablePassThrough", "True"},
        {"Group3d", "blendingMode", "default", "\"passThrough\""},
        {"Scene", "blendingMode", "enablePassThrough", "True"},
        {"RayTracedRenderable", "blendingMode", "default", "\"normal\""},
        {"RayTracedRenderable", "blendingMode", "enablePassThrough", nullptr},
        {"ReferenceRenderable", "blendingMode", "default", "\"normal\""},
        {"ReferenceRenderable", "blendingMode", "enablePassThrough", "True"},
        {"ReferenceRenderable", "opacity", "oftenAnimated", "True"},
        {"GroupRenderable", "placement", "default", "=> 'Parametric2dPlacement void"},
        {"GroupRenderable", "preserveDepth", "advanced", "True"},
        {"Group3d", "placement", "default", "=> 'PositionOrientationSize3dPlacement void"},
        {"RayTracedTexture", "inverseProjectionMatrix", "dynamic", "True"},
        {"RayTracedTexture", "inverseModelViewMatrix", "dynamic", "True"},
        {"Project", "masterScene", "displayInElementTree", "True"},
    };
    sdktest::expectMemberAttributes(cases);
}

TEST_F(RenderableTest, ObjectsMadeByTheirClassesStartFromTheDeclaredDefaults)
{
    const auto group = createByClass<kavel::Group3d>("Group3d");
    ASSERT_NE(group.get(), nullptr);
    auto* placement = dynamic_cast<kavel::PositionOrientationSize3dPlacement*>(group->placement.get());
    ASSERT_NE(placement, nullptr) << "a 3D group is placed by position, orientation and size";
    EXPECT_TRUE(placement->isInside(group.get(), true)) << "the group owns its placement";
    EXPECT_EQ(placement->getClass(), qix::findClass("PositionOrientationSize3dPlacement"));
    EXPECT_EQ(group->renderables.size(), 0);
    EXPECT_EQ(group->fields.size(), 0);
    EXPECT_EQ(group->cameras.size(), 0);
    EXPECT_EQ(group->blendingMode.getValue(), kavel::BlendingMode::passThrough);
    EXPECT_EQ(group->opacity.getValue(), 1.0);
    EXPECT_EQ(group->worldMatrix.getMatrix(), glm::mat4(1.0f));

    // Only the holders of renderables pass their blending through.
    const std::pair<const char*, int64_t> modes[] = {{"ReferenceRenderable", kavel::BlendingMode::normal},
                                                     {"Scene", kavel::BlendingMode::passThrough},
                                                     {"Group3d", kavel::BlendingMode::passThrough}};
    for (const auto& [name, mode] : modes)
    {
        const qix::Ref<qix::Object> made(qix::findClass(name)->createObject());
        auto* blending = dynamic_cast<kavel::BlendingMode*>(made->getVariableByName("blendingMode"));
        ASSERT_NE(blending, nullptr) << name;
        EXPECT_EQ(blending->getValue(), mode) << name;
        EXPECT_EQ(qix::Ref<qix::Object>(made->clone())->getVariableByName("blendingMode")->toString(),
                  blending->toString())
            << name;
    }

    const auto reference = createByClass<kavel::ReferenceRenderable>("ReferenceRenderable");
    EXPECT_EQ(reference->opacity.getValue(), 1.0);
    // Its referencer is a real one, typed for renderables.
    EXPECT_EQ(reference->referencer.getClassName(), "Referencer(Renderable)");
    EXPECT_EQ(reference->referencer.getElementClass(), qix::findClass("Renderable"));
    EXPECT_EQ(reference->referencer.getOwner(), reference.get());
    EXPECT_EQ(reference->getVariableByName("referencer"), &reference->referencer);
    EXPECT_EQ(reference->referencer.address.getClassName(), "ElementAddress(Renderable)");
    EXPECT_FALSE(reference->referencer.shared.getValue());
    EXPECT_TRUE(kavel::canShareReferences(qix::findClass("Renderable")));
    const auto groupRenderable = createByClass<kavel::GroupRenderable>("GroupRenderable");
    EXPECT_FALSE(groupRenderable->preserveDepth.getValue());
    EXPECT_EQ(groupRenderable->renderables.size(), 0);
    const auto scene = createByClass<kavel::Scene>("Scene");
    EXPECT_FALSE(scene->mainAnimation.isSet());
    EXPECT_EQ(scene->renderables.size(), 0);
}

TEST_F(RenderableTest, ClassAttributesAreTheTablesAndTheExtensionIsInherited)
{
    const sdktest::ClassAttributeRow cases[] = {
        {"Renderable", "extension", "\"layer\""},
        {"ModifiableRenderable", "mainValue", "\"opacity\""},
        {"ModifiableRenderable", "secondValue", "\"blendingMode\""},
        {"ReferenceRenderable", "creatableInteractively", "False"},
        {"ReferenceRenderable", "canShareReferences", "True"},
        {"ReferenceRenderable", "mainValue", "\"opacity\""},
        {"ReferenceRenderable", "secondValue", "\"blendingMode\""},
        {"ReferenceRenderable", "deprecated", "True"},
        {"ReferenceRenderable", "deprecationMessage",
         "\"Referencing renderable is still experimental import your content instead if possible\""},
        {"RenderableVectorScene", "creatableInteractively", "False"},
        {"GroupRenderable", "friendlyName", "\"Group\""},
        {"Group3d", "friendlyName", "\"3D Group\""},
        {"Scene", "extension", "\"scene\""},
        {"Scene", "secondValue", "\"blendingMode\""},
        {"Scene", "creatableInteractively", "False"},
        {"Scene", "requiresAncestorOfClass", "Scene"},
        {"RayTracedTexture", "shaderSourceCodeOrigin", "\"KavelSDK/Renderable/RayTracedTexture.kglsl\""},
        // Inherited: every renderable without an extension of its own.
        {"ReferenceRenderable", "extension", "\"layer\""},
        {"RenderableVectorScene", "extension", "\"layer\""},
        {"GroupRenderable", "extension", "\"layer\""},
        {"Group3d", "extension", "\"layer\""},
        {"RayTracedRenderable", "extension", "\"layer\""},
        {"RenderableModifiableRenderable", "mainValue", "\"opacity\""},
        {"Group3d", "secondValue", "\"blendingMode\""},
        // Nor the scene's records, which are no renderables.
        {"SceneTargetInformation", "extension", nullptr},
        {"SceneImportMapping", "extension", nullptr},
        {"SceneDocumentImportOptions", "extension", nullptr},
    };
    sdktest::expectClassAttributes(cases);
    EXPECT_EQ(qix::findClass("Scene")->getClassAttribute("requiresAncestorOfClass"), qix::findClass("Scene"));
    qix::ExecutionContext context;
    const qix::StatePtr embedded =
        qix::State::parse(context, kavel::shadersource::Renderable_RayTracedTexture, "source");
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(qix::findClass("RayTracedTexture")->getTextAttribute("shaderSourceCode"), embedded->getString());
    EXPECT_TRUE(embedded->getString().contains("interface RayTracedTexture : Texture"));
    // The scene's records set none of their own.
    for (const char* name : {"RenderableModifiableRenderable", "RayTracedRenderable", "SceneBaker", "SceneDocument",
                             "SceneDocumentImportOptions", "SceneImportMapping", "SceneTargetInformation"})
    {
        qix::Class* c = qix::findClass(name);
        qix::Class* base = c->getBaseClass();
        ASSERT_NE(base, nullptr) << name;
        EXPECT_EQ(c->getAttributes().size(), base->getAttributes().size()) << name;
    }
}

TEST_F(RenderableTest, AnImportMappingsMembersBelongToItAndTheVectorClassIsMadeOnFirstUse)
{
    const auto options = createByClass<kavel::SceneDocumentImportOptions>("SceneDocumentImportOptions");
    ASSERT_NE(options.get(), nullptr);
    EXPECT_EQ(options->mappings.size(), 0);
    EXPECT_EQ(options->mappings.getOwner(), options.get());
    qix::Class* vectorClass = qix::findClass("OwnedVector(SceneImportMapping)");
    ASSERT_NE(vectorClass, nullptr);
    EXPECT_EQ(vectorClass->getName(), "OwnedVector(SceneImportMapping)");
    EXPECT_EQ(options->mappings.getClass(), vectorClass);

    const auto mapping = createByClass<kavel::SceneImportMapping>("SceneImportMapping");
    ASSERT_NE(mapping.get(), nullptr);
    EXPECT_FALSE(mapping->sourceTarget.isSet());
    EXPECT_FALSE(mapping->localTarget.isSet());
    EXPECT_TRUE(mapping->label.getValue().isEmpty());
    EXPECT_TRUE(mapping->error.getValue().isEmpty());
    EXPECT_EQ(mapping->warnings.size(), 0);
    qix::Class* c = mapping->getClass();
    for (int i = 0; i < c->getNumVariables(); ++i)
        EXPECT_EQ(c->getVariable(mapping.get(), i)->getOwner(), mapping.get()) << c->getVariableDeclaration(i)->name;

    // A change of a member is a change of the record.
    options->mappings.append(mapping.get(), false);
    const auto mappingChanges = mapping->getNumChanges();
    mapping->label.setValue("camera", true);
    EXPECT_GT(mapping->getNumChanges(), mappingChanges);
    auto* warning = new qix::StringObject();
    warning->setValue("no such target", false);
    const auto beforeWarning = mapping->getNumChanges();
    mapping->warnings.append(warning, true);
    EXPECT_GT(mapping->getNumChanges(), beforeWarning);
}

using sdktest::reportsOfDeclaringAgain;

// Each member typed by a class that has not landed is reported once, with
// its class, and declared as Void; nothing else is reported and the
// registry's other classes and members are all there.
TEST_F(RenderableTest, MembersOfClassesStillToComeAreReportedOnceEach)
{
    struct UnresolvedCase
    {
        const char* className;
        std::function<juce::String()> declare;
        juce::StringArray expressions;
    };
    const UnresolvedCase cases[] = {
        {"ModifiableRenderable", [] { return reportsOfDeclaringAgain<kavel::ModifiableRenderable>(true); }, {}},
        {"ReferenceRenderable", [] { return reportsOfDeclaringAgain<kavel::ReferenceRenderable>(true); }, {}},
        {"GroupRenderable", [] { return reportsOfDeclaringAgain<kavel::GroupRenderable>(true); }, {}},
        {"Scene", [] { return reportsOfDeclaringAgain<kavel::Scene>(true); }, {}},
        {"Group3d", [] { return reportsOfDeclaringAgain<kavel::Group3d>(true); }, {}},
        {"Renderable", [] { return reportsOfDeclaringAgain<kavel::Renderable>(true); }, {}},
        {"RayTracedTexture", [] { return reportsOfDeclaringAgain<kavel::RayTracedTexture>(true); }, {}},
        {"SceneImportMapping", [] { return reportsOfDeclaringAgain<kavel::SceneImportMapping>(true); }, {}},
        {"SceneDocumentImportOptions",
         [] { return reportsOfDeclaringAgain<kavel::SceneDocumentImportOptions>(true); },
         {}},
        {"SceneTargetInformation", [] { return reportsOfDeclaringAgain<kavel::SceneTargetInformation>(true); }, {}},
        {"SceneDocument", [] { return reportsOfDeclaringAgain<kavel::SceneDocument>(true); }, {}},
    };
    for (const UnresolvedCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        juce::StringArray expected;
        for (const juce::String& expression : c.expressions)
            expected.add("Error: Could not parse class name: " + expression + " (in " + c.className + ")");
        juce::StringArray reported = juce::StringArray::fromLines(c.declare().trimEnd());
        reported.removeEmptyStrings();
        EXPECT_EQ(reported, expected);
    }
    sdktest::expectCatalogueRows(*renderableLibrary(), renderableRows);
}

// A declaration literal that does not parse names its place, and the class
// and the registry go on without it.
TEST_F(RenderableTest, DeclarationLiteralsThatDoNotParseAreReportedWhereTheyStand)
{
    const juce::String report = reportsOfDeclaringAgain<renderabletest::BrokenDeclarationsRenderable>(true);
    EXPECT_TRUE(report.contains("Stream: Declaration of BrokenDeclarationsRenderable::broken::default")) << report;
    EXPECT_TRUE(report.contains("Could not parse value \"{half\"")) << report;
    EXPECT_TRUE(report.contains("Stream: Declaration of BrokenDeclarationsRenderable::extension")) << report;
    EXPECT_TRUE(report.contains("Could not parse value \"{unclosed\"")) << report;
    EXPECT_FALSE(report.contains("intact")) << report;
    EXPECT_FALSE(report.contains("friendlyName")) << report;

    qix::Class* c = qix::findClass("BrokenDeclarationsRenderable");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getTextAttribute("friendlyName"), "Broken");
    EXPECT_EQ(c->getTextAttribute("extension"), "layer") << "the renderables' extension stands";
    const qix::VariableSignature* broken = c->findVariableDeclaration("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->attributes.getState("default"), nullptr);
    const qix::Ref<qix::Object> made(c->createObject());
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getVariableByName("intact")->toString(), qix::Percentage(0.25).toString());
    sdktest::expectCatalogueRows(*renderableLibrary(), renderableRows);
}

TEST_F(RenderableTest, ARenderableAnswersAsTheBaseDoes)
{
    for (const char* name :
         {"PlainTestRenderable", "ReferenceRenderable", "RenderableVectorScene", "GroupRenderable", "Group3d", "Scene"})
    {
        const auto renderable = createByClass<kavel::Renderable>(name);
        ASSERT_NE(renderable.get(), nullptr) << name;
        EXPECT_FALSE(renderable->writesDepth()) << name;
        EXPECT_EQ(renderable->getBackgroundColor(), glm::vec4(0.0f, 0.0f, 0.0f, 0.0f)) << name;
        EXPECT_EQ(renderable->worldMatrix.getMatrix(), glm::mat4(1.0f)) << name;
    }
}

TEST_F(RenderableTest, EachRenderableAcceptsAVisitorThroughItsCategory)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PlainTestRenderable", "visitRenderable"},
        {"ReferenceRenderable", "visitRenderable"},
        {"RenderableVectorScene", "visitRenderable"},
        {"GroupRenderable", "visitGroupRenderable"},
        {"Group3d", "visitGroup3d"},
        {"Scene", "visitScene"},
    };
    for (const auto& [name, operation] : cases)
    {
        const auto renderable = createByClass<kavel::Renderable>(name);
        ASSERT_NE(renderable.get(), nullptr) << name;
        renderable->label.setValue("r", false);
        visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
        renderable->accept(visitor);
        ASSERT_FALSE(visitor.visits.empty()) << name;
        EXPECT_EQ(visitor.visits.front(), juce::String(operation) + " r") << name;
    }
}

// A group's renderables are reached through its category; the project's
// scene is entered whatever its activation, before the project's setup.
TEST_F(RenderableTest, AProjectsMasterSceneIsEnteredDirectlyEvenWhenInactive)
{
    auto* project = dynamic_cast<kavel::Project*>(qix::findClass("Project")->createObject());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->masterScene.getOwner(), project);
    EXPECT_EQ(project->masterScene.getClass(), qix::findClass("Scene"));
    const int index = project->getClass()->findVariableIndex("masterScene");
    EXPECT_EQ(index, kavel::Element::numElementVariables + 1) << "the project's first member";
    EXPECT_EQ(project->getVariable(index), &project->masterScene);

    project->label.setValue("project", false);
    project->masterScene.label.setValue("scene", false);
    auto* group = new kavel::Group3d();
    group->label.setValue("group", false);
    project->masterScene.renderables.append(group, false);
    ASSERT_TRUE(task->space.setRootElement(project, nullptr, true));
    ASSERT_TRUE(group->isActive());
    kavel::setQuietly(project->masterScene.activation, State::inactive, true);
    ASSERT_STREQ(elementtest::stateName(project->masterScene.activation), "inactive");

    visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    project->accept(visitor);
    // The walk goes on into the project's setup and its stage after the scene.
    EXPECT_EQ(visitor.visits, (std::vector<juce::String>{"visitProject project", "visitScene scene",
                                                         "visitGroup3d group", "visitSetup ", "visitStageNode "}));
    task->space.clearRootElement();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
