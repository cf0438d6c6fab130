#include "Plugins/Layer/Isf/IsfTestSupport.h"

#include <Plugins/Layer/Isf/IsfInputValues.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Keeps what each declaration named.
class RecordedDeclarations : public qix::DynamicVariableDeclarator
{
public:
    struct Declaration
    {
        juce::String name;
        qix::Ref<qix::Object> value;
        juce::String glslName;
        juce::String classExpression;
        double transportLength = 0.0;
    };
    std::vector<Declaration> declarations;

    void declare(const juce::String& name, const qix::Object* value, const qix::Object* defaultValue,
                 const Parameters& parameters, qix::Class* classObject) override
    {
        EXPECT_EQ(value, defaultValue) << name;
        Declaration declaration{name, const_cast<qix::Object*>(value), {}, {}};
        for (const auto& [key, state] : parameters)
            if (key == "glslName")
                declaration.glslName = state->getString();
        declaration.classExpression = classObject != nullptr ? classObject->getName() : juce::String("none");
        if (const auto* transport = dynamic_cast<const kavel::CueTransport*>(value))
            declaration.transportLength = transport->length.getValue();
        declarations.push_back(std::move(declaration));
    }

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> result;
        for (const Declaration& declaration : declarations)
            result.push_back(declaration.name + " " + declaration.glslName + " " + declaration.classExpression);
        return result;
    }
};

using IsfVariables = isftest::IsfTest;

TEST_F(IsfVariables, DeclaresTheTransportTheInputsAndTheImportedImagesInOrder)
{
    const struct
    {
        const char* file;
        bool skipInputImage;
        std::vector<juce::String> names;
    } rows[] = {
        {"good.fs",
         false,
         {"Transport TIME DynamicVariable(StandalonePlayableCueTransport)", "Speed speed DynamicVariable"}},
        {"empty-header.fs", false, {}},
        {"labels.fs",
         false,
         {"Hue Shift hue DynamicVariable", "Input Image inputImage DynamicVariable", "Speed speed DynamicVariable",
          "My Speed other DynamicVariable"}},
        {"labels.fs",
         true,
         {"Hue Shift hue DynamicVariable", "Speed speed DynamicVariable", "My Speed other DynamicVariable"}},
        // Skipping goes by the input's name, not by its label.
        {"skip-input-image.fs", true, {"Input Image other DynamicVariable"}},
        {"skip-input-image.fs", false, {"Source inputImage DynamicVariable", "Input Image other DynamicVariable"}},
        {"long-default-10.fs", false, {"Mode mode IsfEnumerationDynamicVariable"}},
        {"imported-object.fs", false, {"Noise noise DynamicVariable", "Grain grain DynamicVariable"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.file) + (row.skipInputImage ? " skipping" : ""));
        bool parsed = false;
        juce::String error;
        const auto content = load(row.file, parsed, error);
        ASSERT_TRUE(parsed) << error;
        RecordedDeclarations declarator;
        content->declareDynamicVariables(declarator, row.skipInputImage);
        EXPECT_EQ(declarator.names(), row.names);
        if (!declarator.declarations.empty() && content->usesTime.getValue())
            EXPECT_EQ(declarator.declarations[0].transportLength, std::numeric_limits<double>::max());
    }
}

// The generator's file path of each imported image, and the warnings.
TEST_F(IsfVariables, ImportedImagesPointIntoTheShadersFolderOnly)
{
    const juce::File folder = isftest::dataFile("");
    const struct
    {
        const char* file;
        std::vector<juce::String> paths;
        std::vector<juce::String> warnings;
    } rows[] = {
        {"imported-array.fs", {folder.getChildFile("textures/noise.png").getFullPathName()}, {}},
        {"imported-outside.fs",
         {"", "", folder.getChildFile("textures/noise.png").getFullPathName()},
         {"up: imported image outside the shader's folder: ../x.png",
          "absolute: imported image outside the shader's folder: /etc/x.png"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        recording.warnings.clear();
        bool parsed = false;
        juce::String error;
        const auto content = load(row.file, parsed, error);
        ASSERT_TRUE(parsed) << error;
        RecordedDeclarations declarator;
        content->declareDynamicVariables(declarator, false);
        std::vector<juce::String> paths;
        for (const auto& declaration : declarator.declarations)
        {
            const auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(declaration.value.get());
            ASSERT_NE(pointer, nullptr);
            ASSERT_NE(pointer->get(), nullptr);
            EXPECT_EQ(pointer->get()->getClass()->getName(), "ReferencedImageLayerGenerator");
            const auto* reference = dynamic_cast<kavel::FileReference*>(pointer->get()->getVariableByName("file"));
            ASSERT_NE(reference, nullptr);
            paths.push_back(reference->path.getValue());
        }
        EXPECT_EQ(paths, row.paths);
        EXPECT_EQ(recording.warnings, row.warnings);
    }
}

TEST_F(IsfVariables, PassSizesComeFromTheExpressionsWithinBounds)
{
    bool parsed = false;
    juce::String error;
    const auto content = load("sizes.fs", parsed, error);
    ASSERT_TRUE(parsed) << error;
    const struct
    {
        glm::vec2 defaultSize;
        glm::vec2 expected;
    } rows[] = {
        {{1920, 1080}, {960, 1080}},    // $WIDTH/2
        {{1920, 1080}, {512, 512}},     // 512
        {{1000, 1000}, {333, 1000}},    // floor($WIDTH/3)
        {{1920, 1080}, {2048, 1080}},   // max($WIDTH, 2048)
        {{1920, 1080}, {1920, 1080}},   // $WIDTH*0
        {{1920, 1080}, {200, 1080}},    // $speed*2, speed's DEFAULT 100
        {{1920, 1080}, {1920, 1080}},   // not a number
        {{1920, 1080}, {1920, 1080}},   // negative
        {{1920, 1080}, {16384, 16384}}, // 1e9
        {{1920, 1080}, {1920, 1080}},   // functions without arguments
        {{1920, 1080}, {1920, 1080}},   // a dotted name is 0
        {{1920, 1080}, {1920, 1080}},   // unknown symbol and function
    };
    ASSERT_EQ(content->passes.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(content->passes[i].width.toString());
        const glm::vec2 size = content->evaluatePassSize(content->passes[i], rows[i].defaultSize);
        EXPECT_EQ(size.x, rows[i].expected.x);
        EXPECT_EQ(size.y, rows[i].expected.y);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
