#include "Plugins/Layer/Isf/IsfTestSupport.h"

#include <Plugins/Layer/Isf/IsfInputValues.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using IsfParse = isftest::IsfTest;

struct ParseRow
{
    const char* file;
    // The inputs' value classes and labels, "class label" each.
    std::vector<juce::String> inputs;
    size_t passes;
    std::vector<juce::String> warnings;
};

TEST_F(IsfParse, ReadsTheHeaderIntoInputsPassesAndWarnings)
{
    const ParseRow rows[] = {
        {"leading-comments.fs", {}, 1, {}},
        {"empty-header.fs", {}, 1, {}},
        {"no-passes.fs", {}, 0, {}},
        {"floats.fs",
         {"Percentage Percent", "SignedPercentage Signed", "PositiveReal Positive", "Real From Two", "Real Free"},
         1,
         {}},
        {"points.fs",
         {"IsfPixelsCanvas2dPosition Pixels", "IsfCanvas2dPosition Normalised", "IsfVector2d Vector"},
         1,
         {}},
        {"long-default-10.fs", {"IsfEnumeration Mode"}, 1, {}},
        {"unknown-key.fs", {"Real Amount"}, 1, {"unknown-key.fs: non interpreted input property AUTHOR"}},
        {"unsupported-bounds.fs",
         {"ColorWithAlpha Tint", "Real Amount"},
         1,
         {"unsupported-bounds.fs: MIN/MAX not supported on type \"color\"",
          "unsupported-bounds.fs: VALUES/LABELS not supported on type \"float\""}},
        {"labels.fs",
         {"Real Hue Shift", "OwnedPointer(LayerGenerator) Input Image", "Real Speed", "Real My Speed"},
         1,
         {}},
        {"imported-object.fs", {}, 1, {}},
        {"imported-array.fs", {}, 1, {}},
        {"persistent-named.fs", {}, 2, {}},
        {"pass-flags.fs", {}, 4, {}},
    };
    for (const ParseRow& row : rows)
    {
        SCOPED_TRACE(row.file);
        recording.warnings.clear();
        bool parsed = false;
        juce::String error;
        const auto content = load(row.file, parsed, error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(error, "");
        std::vector<juce::String> inputs;
        for (const kavel::IsfInput& input : content->inputs)
            inputs.push_back(input.value->getClass()->getName() + " " + input.label);
        EXPECT_EQ(inputs, row.inputs);
        EXPECT_EQ(content->passes.size(), row.passes);
        EXPECT_EQ(recording.warnings, row.warnings);
    }
}

TEST_F(IsfParse, AnEmptyHeaderGivesTheDefaultsAndTimeIsFoundAnywhereInTheCode)
{
    const struct
    {
        const char* file;
        bool usesTime;
    } rows[] = {{"empty-header.fs", false}, {"time-in-comment.fs", true}, {"good.fs", true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        bool parsed = false;
        juce::String error;
        const auto content = load(row.file, parsed, error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(content->usesTime.getValue(), row.usesTime);
    }
    bool parsed = false;
    juce::String error;
    const auto content = load("empty-header.fs", parsed, error);
    EXPECT_EQ(content->isfVersion.getValue(), "1");
    EXPECT_EQ(content->fileVersion.getValue(), "");
    EXPECT_TRUE(content->inputs.empty());
    ASSERT_EQ(content->passes.size(), 1u);
    EXPECT_EQ(content->passes[0].width.toString(), "_WIDTH");
    EXPECT_EQ(content->passes[0].height.toString(), "_HEIGHT");
    EXPECT_EQ(content->glslCode, "\nvoid main() { gl_FragColor = vec4(0.0); }\n");
    EXPECT_EQ(content->vertexSourceCode.getValue(), "void main() { isf_vertShaderInit(); }\n");

    const auto good = load("good.fs", parsed, error);
    EXPECT_EQ(good->isfVersion.getValue(), "2");
    EXPECT_EQ(good->fileVersion.getValue(), "1.5");
    EXPECT_EQ(good->description.getValue(), "A wave");
    EXPECT_EQ(good->credit.getValue(), "Someone");
    EXPECT_EQ(good->categories.getStringArray(), juce::StringArray({"Generator", "Wave"}));
    EXPECT_EQ(good->fragmentSourceCode.getValue(), isftest::dataFile("good.fs").loadFileAsString());
}

TEST_F(IsfParse, FailsWithTheReasonOfEachFault)
{
    juce::var ignored;
    const juce::String jsonMessage = juce::JSON::parse("{ \"INPUTS\": }", ignored).getErrorMessage();
    juce::String expressionMessage;
    juce::Expression("_WIDTH+", expressionMessage);
    const struct
    {
        const char* file;
        juce::String error;
    } rows[] = {
        {"code-first.fs", "Could not recognize ISF shader file"},
        {"unclosed-header.fs", "Could not recognize ISF shader file"},
        {"not-object.fs", "Invalid input declaration"},
        {"input-not-object.fs", "Invalid input declaration"},
        {"pass-not-object.fs", "Invalid input declaration"},
        {"no-type.fs", "no-type.fs: unspecified TYPE in variable"},
        {"unknown-type.fs", "unknown-type.fs: unknown input TYPE \"audio\""},
        {"no-name.fs", "no-name.fs: unspecified NAME in float variable"},
        {"input-image-float.fs", "Input iamge should be an 'image'"},
        {"point-min-number.fs", "point-min-number.fs: min value of point2d \"P\" should be an array"},
        {"point-max-three.fs", "point-max-three.fs: max value of point2d \"P\" should have two components"},
        {"point-min-text.fs", "point-min-text.fs: min value of point2d \"P\" should be a number"},
        {"bool-min-true.fs", "bool-min-true.fs: min value of bool \"B\" should be 'false'"},
        {"bool-max-false.fs", "bool-max-false.fs: max value of bool \"B\" should be 'true'"},
        {"long-no-values.fs", "long-no-values.fs: VALUES and LABELS of \"L\" should be arrays"},
        {"long-count.fs", "long-count.fs: not same count of VALUES and LABELS"},
        {"bool-default-half.fs", "bool-default-half.fs: default value of bool \"B\" should be 0.0 or 1.0"},
        {"bool-default-two.fs", "bool-default-two.fs: default value of bool \"B\" should be 0 or 1"},
        {"bool-default-text.fs", "bool-default-text.fs: default value of bool \"B\" should be a boolean"},
        {"long-default-negative.fs",
         "long-default-negative.fs: default value of long \"Mode\" should be a positive integer"},
        {"float-default-text.fs", "float-default-text.fs: default value of float \"F\" should be a number"},
        {"float-default-int64.fs", "float-default-int64.fs: default value of float \"F\" should be a number"},
        {"point-default-number.fs", "point-default-number.fs: default value of point2d \"P\" should be an array"},
        {"color-default-number.fs", "color-default-number.fs: default value of color \"C\" should be an array"},
        {"color-default-three.fs",
         "color-default-three.fs: invalid number of components in default value of color \"C\""},
        {"event-default.fs", "event-default.fs: DEFAULT not supported on type \"event\""},
        {"image-default.fs", "image-default.fs: DEFAULT not supported on type \"image\""},
        {"imported-empty-path.fs", "Empty path for imported image grain"},
        {"imported-number.fs", "Unexpected type for 'IMPORTED' property"},
        {"width-incomplete.fs", expressionMessage},
        {"persistent-missing.fs", "Could not find target other"},
        {"persistent-object.fs", "Directionary format not supported for persistent buffers"},
        {"persistent-number.fs", "Unknown variable type for persistent buffers"},
        {"bad-json.fs", jsonMessage},
        {"deep-header.fs", "ISF header nested too deeply"},
        {"deep-width.fs", "Pass size expression too complex"},
    };
    ASSERT_NE(expressionMessage, "");
    ASSERT_NE(jsonMessage, "");
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        recording.errors.clear();
        bool parsed = true;
        juce::String error;
        load(row.file, parsed, error);
        EXPECT_FALSE(parsed);
        EXPECT_EQ(error, row.error);
        // The reason is the caller's to report, once.
        EXPECT_TRUE(recording.errors.empty());
    }
}

// Files are read as valid text; a caller's text with invalid UTF-8 is refused
// before it is walked.
TEST_F(IsfParse, TextThatIsNotValidUtf8IsNotRecognised)
{
    const char invalid[] = "/*{ \"DESCRIPTION\": \"\xff\xff\xff\xff\xff\xff\" }*/";
    const qix::Ref<kavel::IsfFileContent> content(
        dynamic_cast<kavel::IsfFileContent*>(qix::findClass("IsfFileContent")->createObject()));
    juce::String error;
    EXPECT_FALSE(content->parse("x.fs", juce::String::fromUTF8(invalid), {}, error));
    EXPECT_EQ(error, "Could not recognize ISF shader file");
}

TEST_F(IsfParse, DefaultsAndBoundsSetThePrototypes)
{
    bool parsed = false;
    juce::String error;
    const auto points = load("points.fs", parsed, error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_EQ(points->inputs.size(), 3u);
    for (int i = 0; i < 2; ++i)
    {
        const auto* position = dynamic_cast<kavel::Canvas2dPosition*>(points->inputs[size_t(i)].value.get());
        ASSERT_NE(position, nullptr);
        EXPECT_FLOAT_EQ(position->getPoint().x, 0.25f);
        EXPECT_FLOAT_EQ(position->getPoint().y, 0.75f);
    }
    const auto* vector = dynamic_cast<kavel::IsfVector2d*>(points->inputs[2].value.get());
    ASSERT_NE(vector, nullptr);
    EXPECT_DOUBLE_EQ(vector->x.getValue(), 0.25);
    EXPECT_DOUBLE_EQ(vector->y.getValue(), 0.25);
    const qix::State* minimum = points->inputs[2].attributes.getState("minimum");
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ(minimum->getNumVariables(), 2);
    EXPECT_FALSE(points->inputs[2].attributes.contains("maximum"));
    EXPECT_EQ(points->inputs[2].attributes.getString("glslName", {}), "vector");

    const auto floats = load("floats.fs", parsed, error);
    EXPECT_DOUBLE_EQ(floats->inputs[2].attributes.getReal("maximum", 0.0), 10.0);
    EXPECT_FALSE(floats->inputs[4].attributes.contains("minimum"));

    const struct
    {
        const char* file;
        const char* text;
    } longs[] = {{"long-default-10.fs", "B"}, {"long-default-5.fs", ""}};
    for (const auto& row : longs)
    {
        SCOPED_TRACE(row.file);
        const auto content = load(row.file, parsed, error);
        ASSERT_TRUE(parsed) << error;
        const auto* enumeration = dynamic_cast<kavel::IsfEnumeration*>(content->inputs[0].value.get());
        ASSERT_NE(enumeration, nullptr);
        EXPECT_EQ(enumeration->getValue(), row.text);
        EXPECT_EQ(enumeration->elements.size(), 2);
    }

    const auto labels = load("labels.fs", parsed, error);
    EXPECT_TRUE(labels->hasInputImage.getValue());
    EXPECT_EQ(labels->inputs[1].glslType, "Texture");
    const auto* image = dynamic_cast<qix::ObjectOwnedPointer*>(labels->inputs[1].value.get());
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->get(), nullptr);
    EXPECT_EQ(image->get()->getClass()->getName(), "UniformLayerGenerator");
}

TEST_F(IsfParse, ImportedImagesAndPassesAreReadInOrder)
{
    bool parsed = false;
    juce::String error;
    const auto object = load("imported-object.fs", parsed, error);
    ASSERT_EQ(object->importedImages.size(), 2u);
    EXPECT_EQ(object->importedImages[0].name, "noise");
    EXPECT_EQ(object->importedImages[0].path, "textures/noise.png");
    EXPECT_EQ(object->importedImages[1].name, "grain");
    const auto array = load("imported-array.fs", parsed, error);
    ASSERT_EQ(array->importedImages.size(), 1u);
    EXPECT_EQ(array->importedImages[0].name, "noise");
    EXPECT_EQ(array->importedImages[0].path, "textures/noise.png");

    const auto named = load("persistent-named.fs", parsed, error);
    ASSERT_EQ(named->passes.size(), 2u);
    EXPECT_TRUE(named->passes[0].persistent);
    EXPECT_FALSE(named->passes[1].persistent);

    // A flag that says no counts as absent.
    const auto flags = load("pass-flags.fs", parsed, error);
    ASSERT_EQ(flags->passes.size(), 4u);
    const bool expected[][2] = {{true, true}, {false, false}, {false, false}, {false, false}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(flags->passes[i].persistent, expected[i][0]) << i;
        EXPECT_EQ(flags->passes[i].isFloat, expected[i][1]) << i;
    }
    EXPECT_EQ(flags->passes[3].target, "d");
}

TEST_F(IsfParse, AFailedParseLeavesTheContentAsItWas)
{
    bool parsed = false;
    juce::String error;
    const auto content = load("good.fs", parsed, error);
    ASSERT_TRUE(parsed) << error;
    content->directory = juce::File("/some/folder");
    EXPECT_FALSE(content->loadFromFile(isftest::dataFile("second-input-fails.fs"), error));
    EXPECT_EQ(error, "second-input-fails.fs: unknown input TYPE \"cube\"");
    EXPECT_EQ(content->description.getValue(), "A wave");
    EXPECT_EQ(content->isfVersion.getValue(), "2");
    ASSERT_EQ(content->inputs.size(), 1u);
    EXPECT_EQ(content->inputs[0].name, "speed");
    EXPECT_TRUE(content->usesTime.getValue());
    EXPECT_EQ(content->fragmentSourceCode.getValue(), isftest::dataFile("good.fs").loadFileAsString());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
