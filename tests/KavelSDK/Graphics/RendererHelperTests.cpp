// The drawing helpers of the renderer interface, through a renderer that
// writes down the calls they make.

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class HelperTestRecordingRenderer : public kavel::DummyGraphicsRenderer
{
public:
    void drawLine(const glm::vec3& from, const glm::vec3& to) override
    {
        calls.add("line " + point(from) + " " + point(to));
    }
    void drawTriangle(const glm::vec3& corner, const glm::vec3& a, const glm::vec3& b) override
    {
        calls.add("triangle " + point(corner) + " " + point(a) + " " + point(b));
    }
    void pushWindowMatrix(const glm::mat4& m) override { calls.add("pushWindow " + text(m[0][0])); }
    void popWindowMatrix() override { calls.add("popWindow"); }
    void setCamera(const glm::mat4& projection, const glm::mat4& view, kavel::Camera* camera) override
    {
        calls.add("setCamera " + text(projection[0][0]) + " " + text(view[0][0])
                  + (camera == nullptr ? " none" : " camera"));
    }
    void pushModelMatrix(const glm::mat4& m) override { calls.add("pushModel " + text(m[0][0])); }
    void popModelMatrix() override { calls.add("popModel"); }
    void enterCamera() override { calls.add("enterCamera"); }
    void leaveCamera() override { calls.add("leaveCamera"); }
    void pushVertexModifier(kavel::VertexModifier& m) override { pushedModifiers.push_back(&m); }
    void popVertexModifier() override { calls.add("popVertexModifier"); }

    static juce::String text(float v)
    {
        const juce::String s = juce::String(v, 3).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
        return s == "-0" ? juce::String("0") : s;
    }
    static juce::String point(const glm::vec3& p) { return "(" + text(p.x) + "," + text(p.y) + "," + text(p.z) + ")"; }

    juce::StringArray calls;
    std::vector<kavel::VertexModifier*> pushedModifiers;
};

struct HelperTestArrowCase
{
    const char* what;
    glm::vec3 from, to, normal;
    std::vector<juce::String> expected;
};

TEST(RendererHelpers, ArrowDrawsItsLineThenItsHead)
{
    const HelperTestArrowCase cases[] = {
        {"along x, normal along z (not unit)",
         {0, 0, 0},
         {5, 0, 0},
         {0, 0, 2},
         {"line (0,0,0) (5,0,0)", "triangle (5,0,0) (-1,1,0) (-1,-1,0)"}},
        {"along -z from an offset origin, normal along x",
         {1, 1, 1},
         {1, 1, -9},
         {3, 0, 0},
         {"line (1,1,1) (1,1,-9)", "triangle (1,1,-9) (0,2,2) (0,-2,2)"}},
        {"from equals to", {2, 2, 2}, {2, 2, 2}, {0, 0, 1}, {}},
        {"zero normal", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {}},
    };
    for (const auto& c : cases)
    {
        HelperTestRecordingRenderer renderer;
        renderer.drawArrow(c.from, c.to, c.normal);
        EXPECT_EQ(std::vector<juce::String>(renderer.calls.begin(), renderer.calls.end()), c.expected) << c.what;
    }
}

struct HelperTestDashCase
{
    const char* what;
    glm::vec3 from, to;
    float dash, gap;
    std::vector<juce::String> expected;
};

TEST(RendererHelpers, DashedLineAlternatesDashAndGapAndCutsTheLastDash)
{
    const HelperTestDashCase cases[] = {
        {"ends inside a gap", {0, 0, 0}, {10, 0, 0}, 3, 2, {"line (0,0,0) (3,0,0)", "line (5,0,0) (8,0,0)"}},
        {"last dash cut at to",
         {0, 0, 0},
         {10, 0, 0},
         3,
         1,
         {"line (0,0,0) (3,0,0)", "line (4,0,0) (7,0,0)", "line (8,0,0) (10,0,0)"}},
        {"diagonal, the last dash ends exactly at to",
         {1, 2, 0},
         {4, 6, 0},
         2,
         1,
         {"line (1,2,0) (2.2,3.6,0)", "line (2.8,4.4,0) (4,6,0)"}},
        {"dash longer than the line", {0, 0, 0}, {0, 1, 0}, 5, 1, {"line (0,0,0) (0,1,0)"}},
        {"gap of 0", {0, 0, 0}, {10, 0, 0}, 1, 0, {"line (0,0,0) (10,0,0)"}},
        {"negative gap", {0, 0, 0}, {10, 0, 0}, 1, -1, {"line (0,0,0) (10,0,0)"}},
        {"dash of 0", {0, 0, 0}, {10, 0, 0}, 0, 1, {}},
        {"negative dash", {0, 0, 0}, {10, 0, 0}, -2, 1, {}},
        {"zero length", {3, 3, 3}, {3, 3, 3}, 1, 1, {"line (3,3,3) (3,3,3)"}},
        {"more dashes than any target has pixels", {0, 0, 0}, {3e6f, 0, 0}, 1, 1, {"line (0,0,0) (3000000,0,0)"}},
    };
    for (const auto& c : cases)
    {
        HelperTestRecordingRenderer renderer;
        renderer.drawDashedLine(c.from, c.to, c.dash, c.gap);
        EXPECT_EQ(std::vector<juce::String>(renderer.calls.begin(), renderer.calls.end()), c.expected) << c.what;
    }
}

TEST(RendererHelpers, DashedLineOfManyDashesDrawsEachOnceAndEndsOnEndlessLines)
{
    HelperTestRecordingRenderer renderer;
    renderer.drawDashedLine({0, 0, 0}, {20000, 0, 0}, 1, 1);
    ASSERT_EQ(renderer.calls.size(), 10000);
    EXPECT_EQ(renderer.calls[9999], "line (19998,0,0) (19999,0,0)");

    // Lines whose walk would never end are drawn whole.
    for (const glm::vec3 to : {glm::vec3(1e30f, 0, 0), glm::vec3(std::numeric_limits<float>::infinity(), 0, 0)})
    {
        HelperTestRecordingRenderer endless;
        endless.drawDashedLine({0, 0, 0}, to, 1, 1);
        EXPECT_EQ(endless.calls.size(), 1) << to.x;
    }
}

TEST(RendererHelpers, MatricesArePushedInOrderAndPoppedInReverse)
{
    struct
    {
        bool insideCamera;
        const char* expected;
    } const cases[] = {
        {true, "pushWindow 2|setCamera 3 4 none|pushModel 5|enterCamera|leaveCamera|popModel|popWindow"},
        {false, "pushWindow 2|setCamera 3 4 none|pushModel 5|popModel|popWindow"},
    };
    for (const auto& c : cases)
    {
        HelperTestRecordingRenderer renderer;
        const kavel::RendererMatrices record{glm::mat4(2.0f), glm::mat4(3.0f), glm::mat4(4.0f), glm::mat4(5.0f),
                                             c.insideCamera};
        renderer.pushMatrices(record);
        renderer.popMatrices(record);
        EXPECT_EQ(renderer.calls.joinIntoString("|"), c.expected) << c.insideCamera;
    }
}

TEST(RendererHelpers, VertexModifiersArePushedInListOrderAndPoppedByCount)
{
    // The renderer never looks inside a modifier: distinct addresses stand in for them.
    alignas(16) unsigned char storage[3][16] = {};
    std::vector<kavel::VertexModifier*> modifiers;
    for (auto& s : storage)
        modifiers.push_back(reinterpret_cast<kavel::VertexModifier*>(s));

    HelperTestRecordingRenderer renderer;
    renderer.pushVertexModifiers(modifiers);
    EXPECT_EQ(renderer.pushedModifiers, modifiers);
    renderer.popVertexModifiers(3);
    renderer.popVertexModifiers(0);
    EXPECT_EQ(renderer.calls.joinIntoString("|"), "popVertexModifier|popVertexModifier|popVertexModifier");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
