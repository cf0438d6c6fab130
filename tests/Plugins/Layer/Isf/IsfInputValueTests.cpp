#include "Plugins/Layer/Isf/IsfTestSupport.h"

#include <Plugins/Layer/Isf/IsfInputValues.h>

#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/values/Integer.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The variables a shader content declares, declared again on each update.
class ShaderVariablesOfTheTests : public qix::DynamicVariableVector
{
public:
    const kavel::IsfFileContent* content = nullptr;
    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        if (content != nullptr)
            content->declareDynamicVariables(declarator, false);
    }
};

// The owner of canvas positions: a 1920 × 1080 canvas.
class CanvasOfTheTests : public qix::Object, public kavel::CanvasProvider
{
public:
    CanvasOfTheTests() { canvas.resolution = {1920.0f, 1080.0f}; }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    kavel::SimpleCanvas canvas;
};

using IsfInputValues = isftest::IsfTest;

qix::Ref<kavel::IsfFileContent> parseText(const juce::String& text)
{
    qix::Ref<kavel::IsfFileContent> content(
        dynamic_cast<kavel::IsfFileContent*>(qix::findClass("IsfFileContent")->createObject()));
    juce::String error;
    EXPECT_TRUE(content->parse("test.fs", text, {}, error)) << error;
    return content;
}

TEST_F(IsfInputValues, ADeclaredVariableKeepsItsValueUntilItsLabelChanges)
{
    ShaderVariablesOfTheTests variables;
    auto first = parseText(R"(/*{ "INPUTS": [ { "NAME": "speed", "TYPE": "float", "DEFAULT": 1 },
        { "NAME": "mode", "TYPE": "long", "VALUES": [0, 10], "LABELS": ["A", "B"], "DEFAULT": 10 } ] }*/)");
    variables.content = first.get();
    variables.updateVariables();
    ASSERT_EQ(variables.size(), 2);
    auto* speed = dynamic_cast<qix::Real*>(variables.getElement(0)->getValue());
    ASSERT_NE(speed, nullptr);
    speed->setValue(7.0, true);
    const qix::DynamicVariable* firstVariable = variables.getElement(0);
    EXPECT_EQ(variables.getElement(1)->getClass()->getName(), "IsfEnumerationDynamicVariable");

    // A new DEFAULT keeps the user's value; new choices keep the chosen label.
    auto second = parseText(R"(/*{ "INPUTS": [ { "NAME": "speed", "TYPE": "float", "DEFAULT": 3 },
        { "NAME": "mode", "TYPE": "long", "VALUES": [5, 6, 7], "LABELS": ["C", "B", "D"] } ] }*/)");
    variables.content = second.get();
    variables.updateVariables();
    ASSERT_EQ(variables.size(), 2);
    EXPECT_EQ(variables.getElement(0), firstVariable);
    speed = dynamic_cast<qix::Real*>(variables.getElement(0)->getValue());
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getValue(), 7.0);
    auto* mode = dynamic_cast<kavel::IsfEnumeration*>(variables.getElement(1)->getValue());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getValue(), "B");
    juce::StringArray choices;
    mode->getChoices(choices);
    EXPECT_EQ(choices, juce::StringArray({"C", "B", "D"}));
    EXPECT_EQ(mode->getSelectedValue(), 6);

    // A new LABEL is a new variable, with the prototype's value.
    auto third =
        parseText(R"(/*{ "INPUTS": [ { "NAME": "speed", "TYPE": "float", "DEFAULT": 3, "LABEL": "rate" } ] }*/)");
    variables.content = third.get();
    variables.updateVariables();
    ASSERT_EQ(variables.size(), 1);
    EXPECT_EQ(variables.getElement(0)->getFriendlyName(), "Rate");
    speed = dynamic_cast<qix::Real*>(variables.getElement(0)->getValue());
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getValue(), 3.0);
}

TEST_F(IsfInputValues, AVectorIsHeldWithinTheBoundsOfItsVariable)
{
    ShaderVariablesOfTheTests variables;
    auto content = parseText(
        R"(/*{ "INPUTS": [ { "NAME": "p", "TYPE": "point2D", "MIN": [0, 0], "MAX": [10, 10] },
            { "NAME": "q", "TYPE": "point2D", "MIN": [0, 0] } ] }*/)");
    variables.content = content.get();
    variables.updateVariables();
    ASSERT_EQ(variables.size(), 2);
    const struct
    {
        int variable;
        double x, y, expectedX, expectedY;
    } rows[] = {{0, 12.0, -3.0, 10.0, 0.0}, {0, 5.0, 6.0, 5.0, 6.0}, {1, 12.0, -3.0, 12.0, 0.0}};
    for (const auto& row : rows)
    {
        auto* vector = dynamic_cast<kavel::IsfVector2d*>(variables.getElement(row.variable)->getValue());
        ASSERT_NE(vector, nullptr);
        vector->x.setValue(row.x, true);
        vector->y.setValue(row.y, true);
        EXPECT_EQ(vector->x.getValue(), row.expectedX);
        EXPECT_EQ(vector->y.getValue(), row.expectedY);
    }
    // Unheld, a vector takes any value.
    kavel::IsfVector2d free;
    free.x.setValue(-5.0, true);
    EXPECT_EQ(free.x.getValue(), -5.0);
}

TEST_F(IsfInputValues, PositionsGiveTheShaderYCountedUpwards)
{
    CanvasOfTheTests canvas;
    const qix::Ref<qix::Object> normalised(qix::findClass("IsfCanvas2dPosition")->createObject(&canvas));
    const qix::Ref<qix::Object> pixels(qix::findClass("IsfPixelsCanvas2dPosition")->createObject(&canvas));
    ASSERT_NE(normalised.get(), nullptr);
    ASSERT_NE(pixels.get(), nullptr);
    const struct
    {
        qix::Object* position;
        glm::vec2 uniform;
    } rows[] = {{normalised.get(), {0.25f, 0.75f}}, {pixels.get(), {480.0f, 810.0f}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.position->getClass()->getName());
        auto* position = dynamic_cast<kavel::Canvas2dPosition*>(row.position);
        position->setPoint({0.25f, 0.25f}, true);
        graphics::Vector2d uniform;
        ASSERT_TRUE(position->canAssignTo(uniform));
        position->assignTo(uniform);
        EXPECT_FLOAT_EQ(static_cast<float>(uniform.x.getValue()), row.uniform.x);
        EXPECT_FLOAT_EQ(static_cast<float>(uniform.y.getValue()), row.uniform.y);

        position->setPoint({0.0f, 0.0f}, true);
        ASSERT_TRUE(position->canConvertFrom(uniform));
        position->convertFrom(uniform);
        EXPECT_FLOAT_EQ(position->getPoint().x, 0.25f);
        EXPECT_FLOAT_EQ(position->getPoint().y, 0.25f);
    }
}

TEST_F(IsfInputValues, AnEnumerationGivesTheValueOfItsChosenLabel)
{
    kavel::IsfEnumeration enumeration;
    EXPECT_EQ(enumeration.getValue(), "");
    EXPECT_EQ(enumeration.elements.size(), 0);
    qix::Integer uniform;
    ASSERT_TRUE(enumeration.canAssignTo(uniform));
    enumeration.assignTo(uniform);
    EXPECT_EQ(uniform.getValue(), 0);

    enumeration.appendElement(0, "A");
    enumeration.appendElement(10, "B");
    enumeration.setValue("B", true);
    enumeration.assignTo(uniform);
    EXPECT_EQ(uniform.getValue(), 10);
    EXPECT_EQ(enumeration.getChoiceLabel("B"), "10");
    EXPECT_EQ(enumeration.getChoiceLabel("A"), "");

    const struct
    {
        int given;
        const char* label;
    } rows[] = {{0, "A"}, {7, "A"}, {10, "B"}};
    for (const auto& row : rows)
    {
        const qix::Integer value(row.given);
        ASSERT_TRUE(enumeration.canConvertFrom(value));
        enumeration.convertFrom(value);
        EXPECT_EQ(enumeration.getValue(), row.label) << row.given;
    }
}

// Stored documents hold an enumeration as its text; a complete export (an
// undo record) keeps its elements too, and either form reads back.
TEST_F(IsfInputValues, AnEnumerationIsStoredAsItsTextOrWithItsElements)
{
    kavel::IsfEnumeration enumeration;
    enumeration.appendElement(0, "A");
    enumeration.appendElement(10, "B");
    enumeration.setValue("B", true);

    const qix::StatePtr plain = qix::exportObjectToState(enumeration, qix::ExportNoUids);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getKind(), qix::State::Kind::String);
    EXPECT_EQ(plain->getString(), "B");

    const qix::StatePtr complete = qix::exportObjectToState(enumeration, qix::ExportComplete);
    ASSERT_NE(complete, nullptr);
    ASSERT_EQ(complete->getKind(), qix::State::Kind::Variables);
    const qix::StatePtr value = complete->findVariable("value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getString(), "B");

    juce::String report;
    qix::ToStringExecutionContext context(&report);
    kavel::IsfEnumeration read;
    ASSERT_TRUE(read.loadFromState(context, *complete)) << report;
    EXPECT_EQ(read.getValue(), "B");
    ASSERT_EQ(read.elements.size(), 2);
    EXPECT_EQ(read.elements.getElement(1)->value.getValue(), 10);
    EXPECT_EQ(read.elements.getElement(1)->label.getValue(), "B");
    qix::Integer uniform;
    read.assignTo(uniform);
    EXPECT_EQ(uniform.getValue(), 10);

    // Any state that is not variables is the text; the elements stay.
    ASSERT_TRUE(read.loadFromState(context, *plain)) << report;
    EXPECT_EQ(read.getValue(), "B");
    EXPECT_EQ(read.elements.size(), 2);
    const qix::StatePtr parsed = qix::State::parse(context, "{value = \"A\"}", "enumeration");
    ASSERT_NE(parsed, nullptr);
    ASSERT_TRUE(read.loadFromState(context, *parsed)) << report;
    EXPECT_EQ(read.getValue(), "A");
    EXPECT_TRUE(report.isEmpty()) << report;
}

TEST_F(IsfInputValues, AnEventIsNeverFiredOffTheRenderingThread)
{
    kavel::IsfEvent event;
    EXPECT_EQ(event.firedFrame, -1);
    qix::Boolean uniform;
    ASSERT_TRUE(event.canAssignTo(uniform));
    event.trigger();
    EXPECT_EQ(event.firedFrame, 0);
    uniform.setValue(true);
    event.assignTo(uniform);
    EXPECT_FALSE(uniform.getValue());
}

// On the rendering service's thread, an event held in a space with a
// rendering context is true to the shader in the frame it fired in only.
TEST_F(IsfInputValues, AnEventIsTrueInTheFrameItFiredInOnTheRenderingThread)
{
    startServices();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    kavel::LocalElementRenderingContext context;
    kavel::LocalElementObjectSpace space;
    space.setRenderingContext(&context);
    auto* event = new kavel::IsfEvent();
    space.setRootObject(event, false);
    auto& frame = context.frameInformation.number;
    const auto readAt = [&](int64_t number) {
        frame.setValue(static_cast<int>(number), false);
        qix::Boolean uniform;
        uniform.setValue(!event->isFiredNow());
        event->assignTo(uniform);
        return uniform.getValue();
    };

    frame.setValue(12, false);
    event->trigger();
    EXPECT_EQ(event->firedFrame, 12);
    const struct
    {
        int64_t frame;
        bool fired;
    } rows[] = {{12, true}, {13, false}, {11, false}, {12, true}};
    for (const auto& row : rows)
        EXPECT_EQ(readAt(row.frame), row.fired) << "frame " << row.frame;

    // Another thread sees it unfired, in the very frame it fired in.
    frame.setValue(12, false);
    bool elsewhere = true;
    std::thread other([&] { elsewhere = event->isFiredNow(); });
    other.join();
    EXPECT_FALSE(elsewhere);
    // Fired again in a later frame: true there, no longer in the first.
    frame.setValue(20, false);
    event->trigger();
    EXPECT_TRUE(readAt(20));
    EXPECT_FALSE(readAt(12));
    space.clearRoot();
}

// Each declared variable holds a copy of its input's prototype: editing the
// variable leaves the content as it was parsed.
TEST_F(IsfInputValues, EditingADeclaredVariableLeavesTheContentsPrototypeAlone)
{
    ShaderVariablesOfTheTests variables;
    auto content = parseText(R"(/*{ "INPUTS": [ { "NAME": "speed", "TYPE": "float", "DEFAULT": 1 },
        { "NAME": "mode", "TYPE": "long", "VALUES": [0, 10], "LABELS": ["A", "B"], "DEFAULT": 10 } ] }*/)");
    variables.content = content.get();
    variables.updateVariables();
    ASSERT_EQ(variables.size(), 2);
    ASSERT_EQ(content->inputs.size(), 2u);
    auto* speed = dynamic_cast<qix::Real*>(variables.getElement(0)->getValue());
    auto* mode = dynamic_cast<kavel::IsfEnumeration*>(variables.getElement(1)->getValue());
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(mode, nullptr);
    EXPECT_NE(speed, content->inputs[0].value.get());
    EXPECT_NE(mode, content->inputs[1].value.get());

    speed->setValue(7.0, true);
    mode->selectValue(0, true);
    mode->appendElement(20, "C");
    const auto* speedPrototype = dynamic_cast<const qix::Real*>(content->inputs[0].value.get());
    const auto* modePrototype = dynamic_cast<const kavel::IsfEnumeration*>(content->inputs[1].value.get());
    ASSERT_NE(speedPrototype, nullptr);
    ASSERT_NE(modePrototype, nullptr);
    EXPECT_EQ(speedPrototype->getValue(), 1.0);
    EXPECT_EQ(modePrototype->getValue(), "B");
    EXPECT_EQ(modePrototype->elements.size(), 2);

    // Declared again from the same content, the variables keep the edits.
    variables.updateVariables();
    speed = dynamic_cast<qix::Real*>(variables.getElement(0)->getValue());
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->getValue(), 7.0);
    EXPECT_EQ(speedPrototype->getValue(), 1.0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
