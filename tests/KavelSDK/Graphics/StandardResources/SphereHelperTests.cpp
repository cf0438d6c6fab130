// The helper of sphere-shaped elements: the standard sphere in opaque white
// inside one uniform-colour draw when selected, nothing otherwise; on Mesa a
// white disc where the model matrix puts the sphere.

#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Graphics/SphereHelper.h>

#include <qix/core/Library.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The helper's calls, with the geometry draws the sphere makes.
class SphereHelperRecorder : public typetest::RecordingRenderer
{
public:
    void drawElements(qix::BufferArray&, int32_t primitiveType, qix::Buffer&, int instanceCount) override
    {
        passCalls.add("drawElements " + juce::String(primitiveType) + " x" + juce::String(instanceCount));
    }
};

using SphereHelper = sdktest::SdkRootTest;

TEST_F(SphereHelper, ASelectedSphereIsDrawnWhiteInsideOneColourDraw)
{
    const struct
    {
        const char* name;
        bool selected;
        bool canBegin;
        const char* calls;
        const char* passCalls;
    } cases[] = {
        {"selected", true, true, "begin 1 1 1 1|end", "beginDraw|drawElements 7 x1|endDraw"},
        {"not selected", false, true, "", ""},
        {"the draw cannot begin", true, false, "begin 1 1 1 1", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SphereHelperRecorder renderer;
        renderer.canBegin = c.canBegin;
        kavel::drawSphereHelper(nullptr, renderer, c.selected);
        EXPECT_EQ(renderer.calls.joinIntoString("|"), c.calls);
        EXPECT_EQ(renderer.passCalls.joinIntoString("|"), c.passCalls);
    }
}

class SphereHelperLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "SphereHelperTests"; }
};

class SphereHelperOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new SphereHelperLibrary(); }
};

// The unit sphere placed at the target's centre with a radius of a quarter
// of it: a white disc of 16 pixels' radius, nothing around it.
TEST_F(SphereHelperOnMesa, TheSphereCoversTheDiscTheMatrixPutsItOn)
{
    renderer->pushWindowMatrix(glm::scale(glm::translate(glm::mat4(1.0f), {0.5f, 0.5f, 0.0f}), glm::vec3(0.25f)));
    kavel::drawSphereHelper(nullptr, *renderer, true);
    renderer->popWindowMatrix();
    const auto pixels = readPixels();
    int inside = 0, mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float d = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f);
            const renderertest::Rgba p = at(pixels, x, y);
            if (d < 15.5f)
            {
                ++inside;
                mismatches += p == renderertest::Rgba{255, 255, 255, 255} ? 0 : 1;
            }
            else if (d > 16.5f)
                mismatches += p == renderertest::Rgba{0, 0, 0, 0} ? 0 : 1;
        }
    EXPECT_GT(inside, 700);
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    EXPECT_TRUE(serviceReports.isEmpty()) << serviceReports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
