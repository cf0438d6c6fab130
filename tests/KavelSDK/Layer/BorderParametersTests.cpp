// The border and feather records: their sides follow each other as the link
// says (in pixels across a canvas's aspect ratio), numeric access, vectors
// both ways and the older stored forms.
#include "KavelSDK/SdkRootTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/Canvas.h>

#include <graphics/Vector.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using qix::FrameSidesLink;
using Sides = std::array<double, 4>; // top, bottom, left, right

Sides sidesOf(const kavel::BorderParameters& b)
{
    return {b.top.getValue(), b.bottom.getValue(), b.left.getValue(), b.right.getValue()};
}

void expectSides(const kavel::BorderParameters& b, const Sides& expected)
{
    const Sides actual = sidesOf(b);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "side " << i;
}

// Provides a canvas of 200 × 100 pixels to the records it holds.
class WideCanvasHolder : public qix::Object, public kavel::CanvasProvider
{
public:
    WideCanvasHolder() { canvas.resolution = {200.0f, 100.0f}; }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }
    kavel::SimpleCanvas canvas;
};

class BorderRecords : public sdktest::SdkRootTest
{
protected:
    template <class T>
    static qix::Ref<T> makeRecord(const char* name)
    {
        qix::Class* c = qix::findClass(name);
        return c != nullptr ? qix::Ref<T>(dynamic_cast<T*>(c->createObject())) : qix::Ref<T>();
    }

    static bool loadRecord(qix::Object& object, const juce::String& text)
    {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        return state != nullptr && object.loadFromState(context, *state);
    }
};

TEST_F(BorderRecords, AnEditedSideCarriesTheLinkedSidesAlong)
{
    enum Side
    {
        top,
        bottom,
        left,
        right
    };
    struct Case
    {
        const char* name;
        int64_t link;
        bool pixels; // the engine shows canvas values in pixels
        Side side;
        double value;
        Sides expected;
    };
    const Case cases[] = {
        {"all in percents", FrameSidesLink::all, false, top, 0.1, {0.1, 0.1, 0.1, 0.1}},
        {"all in pixels from left", FrameSidesLink::all, true, left, 0.1, {0.2, 0.2, 0.1, 0.1}},
        {"all in pixels from top", FrameSidesLink::all, true, top, 0.1, {0.1, 0.1, 0.05, 0.05}},
        {"all in pixels from bottom", FrameSidesLink::all, true, bottom, 0.4, {0.4, 0.4, 0.2, 0.2}},
        {"all in pixels, carried beyond the range", FrameSidesLink::all, true, right, 0.8, {1.0, 1.0, 0.8, 0.8}},
        {"leftRight from top", FrameSidesLink::leftRight, false, top, 0.1, {0.1, 0.0, 0.0, 0.0}},
        {"leftRight from left", FrameSidesLink::leftRight, false, left, 0.1, {0.0, 0.0, 0.1, 0.1}},
        {"topBottom from bottom", FrameSidesLink::topBottom, true, bottom, 0.3, {0.3, 0.3, 0.0, 0.0}},
        {"both pairs from right", FrameSidesLink::leftRightAndTopBottom, false, right, 0.3, {0.0, 0.0, 0.3, 0.3}},
        {"none", FrameSidesLink::none, false, left, 0.3, {0.0, 0.0, 0.3, 0.0}},
        {"none, beyond the range", FrameSidesLink::none, false, top, 1.5, {1.0, 0.0, 0.0, 0.0}},
        {"none, below the range", FrameSidesLink::none, false, right, -0.5, {0.0, 0.0, 0.0, 0.0}},
    };
    qix::Class* engineClass = qix::findClass("Engine");
    ASSERT_NE(engineClass, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<kavel::Engine> engine(dynamic_cast<kavel::Engine*>(engineClass->createObject()));
        ASSERT_NE(engine.get(), nullptr);
        engine->configuration.general.currentCanvasUnit.setValue(c.pixels ? kavel::CanvasUnit::pixels
                                                                          : kavel::CanvasUnit::percents);
        WideCanvasHolder holder;
        holder.setOwner(engine.get());
        kavel::BorderParameters border;
        border.setOwner(&holder);
        border.link.setValue(c.link);
        expectSides(border, {0.0, 0.0, 0.0, 0.0});
        kavel::CanvasValue* sides[] = {&border.top, &border.bottom, &border.left, &border.right};
        sides[c.side]->setValue(c.value, true);
        expectSides(border, c.expected);
        EXPECT_FALSE(border.hasFlag(qix::Object::BeingAssigned));
        border.setOwner(nullptr);
        holder.setOwner(nullptr);
    }
}

TEST_F(BorderRecords, NumericComponentsAndVectorsGoTopBottomLeftRight)
{
    const auto border = makeRecord<kavel::BorderParameters>("BorderParameters");
    const auto feather = makeRecord<kavel::FeatherParameters>("FeatherParameters");
    ASSERT_NE(border.get(), nullptr);
    ASSERT_NE(feather.get(), nullptr);
    EXPECT_TRUE(border->isTransactionUnit());
    EXPECT_TRUE(feather->isTransactionUnit());
    EXPECT_EQ(border->getNumNumericComponents(), 4);
    EXPECT_EQ(feather->getNumNumericComponents(), 6);
    const qix::Object* expectedBorder[] = {&border->top, &border->bottom, &border->left, &border->right,
                                           &border->right};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(border->getNumericComponent(i), expectedBorder[i]) << i;
    const qix::Object* expectedFeather[] = {&feather->top,   &feather->bottom,   &feather->left,
                                            &feather->right, &feather->exponent, &feather->centralBrightness,
                                            &feather->right, &feather->right};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(feather->getNumericComponent(i), expectedFeather[i]) << i;

    for (kavel::BorderParameters* record : {border.get(), static_cast<kavel::BorderParameters*>(feather.get())})
    {
        record->link.setValue(FrameSidesLink::all);
        const graphics::Vector4d in(0.1, 0.2, 0.3, 0.4);
        ASSERT_TRUE(record->canConvertFrom(in));
        EXPECT_FALSE(record->canConvertFrom(graphics::Vector2d(0.1, 0.2)));
        record->convertFrom(in);
        expectSides(*record, {double(0.1f), double(0.2f), double(0.3f), double(0.4f)});
        record->convertFrom(graphics::Vector2d(0.9, 0.9));
        expectSides(*record, {double(0.1f), double(0.2f), double(0.3f), double(0.4f)});

        graphics::Vector4d out;
        ASSERT_TRUE(record->canAssignTo(out));
        record->assignTo(out);
        EXPECT_EQ(out.getVector(), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    }
}

TEST_F(BorderRecords, OlderRecordsLoadPixelSidesAndThePower)
{
    WideCanvasHolder holder;
    const auto border = makeRecord<kavel::BorderParameters>("BorderParameters");
    ASSERT_NE(border.get(), nullptr);
    border->setOwner(&holder);
    ASSERT_TRUE(loadRecord(*border, "{link=\"none\", leftPx=20, topPx=10.0, rightPx=50, bottomPx=25}"));
    EXPECT_DOUBLE_EQ(border->left.getValue(), 20.0 / 200.0);
    EXPECT_DOUBLE_EQ(border->right.getValue(), 50.0 / 200.0);
    EXPECT_DOUBLE_EQ(border->top.getValue(), 10.0 / 100.0);
    EXPECT_DOUBLE_EQ(border->bottom.getValue(), 25.0 / 100.0);
    border->setOwner(nullptr);

    const auto feather = makeRecord<kavel::FeatherParameters>("FeatherParameters");
    ASSERT_NE(feather.get(), nullptr);
    ASSERT_TRUE(loadRecord(*feather, "{power=3.0}"));
    EXPECT_DOUBLE_EQ(feather->exponent.getValue(), 3.0);
    ASSERT_TRUE(loadRecord(*feather, "{power=2.5, top=0.1, link=\"none\"}"));
    EXPECT_DOUBLE_EQ(feather->exponent.getValue(), 2.5);
    EXPECT_DOUBLE_EQ(feather->top.getValue(), 0.1);
}

TEST_F(BorderRecords, NonZeroWhileOneSideIsSet)
{
    kavel::BorderParameters border;
    border.link.setValue(FrameSidesLink::none);
    EXPECT_FALSE(border.isNonZero());
    border.right.setValue(0.01, true);
    EXPECT_TRUE(border.isNonZero());
    border.right.setValue(0.0, true);
    EXPECT_FALSE(border.isNonZero());
    border.bottom.setValue(std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_TRUE(border.isNonZero()) << "a NaN counts as set";
}

// A space with a history whose root is a border record.
class BorderRecordEditing : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override
    {
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        return kavel::createKavelSDKLibrary();
    }
    qix::Object* createRootObject() override
    {
        border = make<kavel::BorderParameters>("BorderParameters");
        return border;
    }
    kavel::BorderParameters* border = nullptr;
};

TEST_F(BorderRecordEditing, ALinkedEditIsOneUndoStep)
{
    ASSERT_NE(border, nullptr);
    ASSERT_EQ(border->link.getValue(), FrameSidesLink::all);
    const Sides before = sidesOf(*border);
    const int steps = numSteps();
    kavel::ClampedVerticalCanvasValue value;
    value.setValue(0.1, false);
    service->accessor.assign(border->top, value, "Set top", nullptr);
    expectSides(*border, {0.1, 0.1, 0.1, 0.1});
    EXPECT_EQ(numSteps(), steps + 1);
    history->undo();
    expectSides(*border, before);
    history->redo();
    expectSides(*border, {0.1, 0.1, 0.1, 0.1});
}
} // namespace KAVEL_TEST_UNIT
} // namespace
