// The widget registry: its rows in order with their bases and members, which
// rows make instances, the "Helper" generator, the kinds of mouse events,
// what a new widget is like, and the teardown.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/Widget/GraphicsWidget.h>
#include <KavelSDK/Graphics/Widget/ObjectHelper.h>
#include <KavelSDK/Graphics/Widget/PointHelper.h>
#include <KavelSDK/Graphics/Widget/WidgetGraphicsOutputCallback.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/values/Enumeration.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const sdktest::CatalogueRow widgetRows[] = {
    {"GraphicsWidget", "Object", true},
    {"ObjectHelper", "GraphicsWidget", true},
    {"PointHelper", "ObjectHelper", true},
    {"Point2dHelper", "PointHelper", true},
    {"Canvas2dPositionPointHelper", "Point2dHelper", false},
    {"SegmentHelper", "ObjectHelper", true},
    {"MoveQuadrilateralHelper", "ObjectHelper", true},
    {"PointVectorEditionHelper", "Helper(Element)", true},
    {"TrajectoryEditionHelper", "PointVectorEditionHelper", true},
    {"WidgetGraphicsOutputCallback", "GraphicsOutputCallback", false},
    {"MouseEventType", "Enumeration", false},
};

class WidgetRegistryTest : public sdktest::SdkRootTest
{
protected:
    static qix::Library* widgetLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Graphics/Widget");
    }
};

TEST_F(WidgetRegistryTest, RowsInOrderOnTheirBasesWithTheHelperGeneratorAfterObjectHelper)
{
    qix::Library* library = widgetLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Widget");
    sdktest::expectCatalogueRows(*library, widgetRows);
    EXPECT_EQ(library->getClassGeneratorNames(), juce::StringArray({"Helper"}));
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);

    const sdktest::MemberRow widgetMembers[] = {{"visible", "Boolean"}, {"transform", "Matrix4d", true}};
    sdktest::expectMemberRows(qix::findClass("GraphicsWidget"), widgetMembers);
    const sdktest::MemberRow helperMembers[] = {{"target", "ObjectWeakPointer"}, {"name", "String"}};
    sdktest::expectMemberRows(qix::findClass("ObjectHelper"), helperMembers, 2);
    const sdktest::MemberRow pointMembers[] = {{"selected", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("PointHelper"), pointMembers, 4);
    // The others add none of their own.
    for (const char* name : {"Point2dHelper", "Canvas2dPositionPointHelper"})
        EXPECT_EQ(qix::findClass(name)->getNumVariables(), 5) << name;
    for (const char* name : {"SegmentHelper", "MoveQuadrilateralHelper", "Helper(Element)"})
        EXPECT_EQ(qix::findClass(name)->getNumVariables(), 4) << name;
    const sdktest::MemberRow editorMembers[] = {{"helpers", "OwnedVector(GraphicsWidget)"}};
    sdktest::expectMemberRows(qix::findClass("PointVectorEditionHelper"), editorMembers, 4);
    sdktest::expectMemberRows(qix::findClass("TrajectoryEditionHelper"), editorMembers, 4);
    const qix::Class* callback = qix::findClass("WidgetGraphicsOutputCallback");
    const sdktest::MemberRow callbackMembers[] = {{"widget", "OwnedPointer(GraphicsWidget)"}};
    sdktest::expectMemberRows(callback, callbackMembers, callback->getNumVariables() - 1);
    EXPECT_EQ(callback->getNumVariables(), qix::findClass("GraphicsOutputCallback")->getNumVariables() + 1);

    // Every class object is what its static accessor gives.
    EXPECT_EQ(kavel::GraphicsWidget::getStaticClass(), qix::findClass("GraphicsWidget"));
    EXPECT_EQ(kavel::ObjectHelper::getStaticClass(), qix::findClass("ObjectHelper"));
    EXPECT_EQ(kavel::Canvas2dPositionPointHelper::getStaticClass(), qix::findClass("Canvas2dPositionPointHelper"));
    EXPECT_EQ(kavel::TrajectoryEditionHelper::getStaticClass(), qix::findClass("TrajectoryEditionHelper"));
    EXPECT_EQ(kavel::MouseEventType::getStaticClass(), qix::findClass("MouseEventType"));
}

// The generator's classes edit an object of their parameter class with the
// generic helper; one class per parameter, whatever the number of lookups.
TEST_F(WidgetRegistryTest, HelperClassesAreConcreteObjectHelpersOverTheirParameter)
{
    qix::Class* elementHelper = qix::findClass("Helper(Element)");
    ASSERT_NE(elementHelper, nullptr);
    EXPECT_EQ(qix::findClass("Helper(Element)"), elementHelper);
    EXPECT_EQ(elementHelper->getBaseClass(), qix::findClass("ObjectHelper"));
    EXPECT_FALSE(elementHelper->isAbstract());
    EXPECT_EQ(elementHelper->getClassAttribute("target"), kavel::Element::getStaticClass());
    EXPECT_EQ(qix::findClass("PointVectorEditionHelper")->getBaseClass(), elementHelper);
    EXPECT_TRUE(qix::findClass("TrajectoryEditionHelper")->inheritsFrom(elementHelper));

    for (const char* expression : {"Helper(Element)", "Helper(Object)", "Helper(Canvas2dPosition)"})
    {
        SCOPED_TRACE(expression);
        qix::Class* c = qix::findClass(expression);
        ASSERT_NE(c, nullptr);
        const qix::Ref<qix::Object> made(c->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass(), c);
        EXPECT_NE(dynamic_cast<kavel::Helper<qix::Object>*>(made.get()), nullptr);
    }
    // A parameter that is no class makes none.
    EXPECT_EQ(qix::findClass("Helper(NoSuchWidgetTarget)"), nullptr);
}

TEST_F(WidgetRegistryTest, MouseEventTypesAndTheButtonOfAnEvent)
{
    auto* type = dynamic_cast<qix::EnumerationClass*>(qix::findClass("MouseEventType"));
    ASSERT_NE(type, nullptr);
    const std::pair<const char*, int64_t> values[] = {
        {"leftButton", 0}, {"middleButton", 1}, {"rightButton", 2}, {"none", 3}};
    ASSERT_EQ(type->getNumElements(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(type->getElementName(i), values[i].first);
        EXPECT_EQ(type->getElementValue(i), values[i].second);
    }
    EXPECT_EQ(kavel::MouseEventType().getValue(), kavel::MouseEventType::leftButton);

    struct Case
    {
        juce::ModifierKeys mods;
        int32_t expected;
    };
    const Case cases[] = {
        {juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier,
         kavel::MouseEventType::leftButton},
        {juce::ModifierKeys::middleButtonModifier | juce::ModifierKeys::rightButtonModifier,
         kavel::MouseEventType::middleButton},
        {juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier,
         kavel::MouseEventType::rightButton},
        {juce::ModifierKeys::shiftModifier, kavel::MouseEventType::none},
    };
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    for (const Case& c : cases)
    {
        const juce::MouseEvent event(source, {1.0f, 2.0f}, c.mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, nullptr,
                                     juce::Time(), {1.0f, 2.0f}, juce::Time(), 1, false);
        EXPECT_EQ(kavel::getMouseEventType(event), c.expected) << c.mods.getRawFlags();
    }
}

TEST_F(WidgetRegistryTest, ANewWidgetIsVisibleWithATransformOnlyCodeSets)
{
    const qix::Ref<qix::Object> made(qix::findClass("Canvas2dPositionPointHelper")->createObject());
    auto* helper = dynamic_cast<kavel::Canvas2dPositionPointHelper*>(made.get());
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->visible.getValue());
    EXPECT_TRUE(helper->transform.isIdentity());
    EXPECT_FALSE(helper->isLoaded());
    EXPECT_FALSE(helper->isActive());
    EXPECT_FALSE(helper->selected.getValue());
    EXPECT_EQ(helper->dragButton, kavel::MouseEventType::leftButton);
    EXPECT_EQ(helper->dragStartState.get(), nullptr);
    EXPECT_EQ(helper->getTarget(), nullptr);
    EXPECT_TRUE(helper->name.getValue().isEmpty());

    EXPECT_TRUE(helper->visible.isEditable());
    EXPECT_FALSE(helper->transform.isEditable());
    EXPECT_FALSE(helper->transform.x.isEditable());
    EXPECT_TRUE(helper->getDeclarationOfVariable(&helper->transform)->readOnly);
}

TEST_F(WidgetRegistryTest, TeardownClearsTheAccessorsAndNothingResolvesAfterIt)
{
    qix::Library* library = widgetLibrary();
    ASSERT_NE(library, nullptr);
    const juce::StringArray names = sdktest::recordDeinitialisation([] {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("KavelSDK");
    });
    juce::StringArray order;
    for (int i = static_cast<int>(std::size(widgetRows)); --i >= 0;)
        order.add(widgetRows[i].name);
    juce::StringArray seen;
    for (const juce::String& name : names)
        if (order.contains(name))
            seen.add(name);
    EXPECT_EQ(seen.joinIntoString(" "), order.joinIntoString(" "));

    EXPECT_EQ(kavel::GraphicsWidget::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ObjectHelper::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::PointHelper::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Canvas2dPositionPointHelper::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::PointVectorEditionHelper::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::WidgetGraphicsOutputCallback::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::MouseEventType::getStaticClass(), nullptr);
    for (const auto& row : widgetRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(qix::findClass("Helper(Element)"), nullptr);
    // Put back for the fixture's teardown.
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
