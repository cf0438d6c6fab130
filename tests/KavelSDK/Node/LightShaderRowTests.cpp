// The node rows the drawing resources and the renderer need before the rest
// of the lighting: the light-shader interface (row 7), the default light
// (row 9), the surface state (row 31), and the two vertex-mask rows (42, 43)
// as the registry declares them.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Node/NodeTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using LightShaderRows = sdktest::SdkTest;

struct NodeRowCase
{
    size_t row;
    const char* name;
    const char* source;
    const char* declares;
};

TEST_F(LightShaderRows, LightShaderDefaultLightAndSurfaceStateCarryTheirSourcesAtTheirRows)
{
    const NodeRowCase cases[] = {
        {7, "LightShader", "KavelSDK/Node/LightShader.kglsl", "interface LightShader"},
        {9, "DefaultLightShader", "KavelSDK/Node/DefaultLightShader.kglsl", "struct DefaultLightShader : LightShader"},
        {31, "SurfaceState", "KavelSDK/Node/SurfaceState.kglsl", "struct SurfaceState"},
    };
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Node");
    ASSERT_NE(library, nullptr);
    for (const NodeRowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.row - 1, library->getClasses().size());
        EXPECT_EQ(library->getClasses()[c.row - 1], qix::findClass(c.name));
        EXPECT_STREQ(nodetest::nodeRows[c.row - 1].name, c.name);
        const qix::Class* classObject = qix::findClass(c.name);
        ASSERT_NE(classObject, nullptr);
        EXPECT_EQ(classObject->getTextAttribute("shaderSourceCodeOrigin"), c.source);
        EXPECT_TRUE(classObject->getTextAttribute("shaderSourceCode").contains(c.declares));
    }

    const juce::String lightShader = qix::findClass("LightShader")->getTextAttribute("shaderSourceCode");
    EXPECT_TRUE(lightShader.contains("#include \"SurfaceState.kglsl\""));
    EXPECT_TRUE(lightShader.contains("vec3 computeSurfaceColor(const in SurfaceState surface);"));
    EXPECT_TRUE(lightShader.contains("vec3 computeRayColor(const in vec3 rayDirection, const in int numSamples"));

    // The surface state's fields, in order.
    const juce::String surface = qix::findClass("SurfaceState")->getTextAttribute("shaderSourceCode");
    const char* const fields[] = {"vec3 inputColor;",   "vec3 diffuse;",     "vec3 specular;",
                                  "float shininess;",   "float opacity;",    "vec3 worldPosition;",
                                  "vec3 viewPosition;", "mat3 orientation;", "mat3 coordinates;"};
    int from = 0;
    for (const char* field : fields)
    {
        const int at = surface.indexOf(from, field);
        EXPECT_GE(at, from) << field;
        from = std::max(from, at);
    }
}

TEST_F(LightShaderRows, TheShadersDeclareOnlyTheDefaultLightsDirection)
{
    sdktest::expectMemberRows(qix::findClass("LightShader"), std::span<const sdktest::MemberRow>());
    sdktest::expectMemberRows(qix::findClass("SurfaceState"), std::span<const sdktest::MemberRow>());
    const sdktest::MemberRow direction[] = {{"direction", "Position3d"}};
    sdktest::expectMemberRows(qix::findClass("DefaultLightShader"), direction);
    const sdktest::MemberAttributeRow attributes[] = {
        {"DefaultLightShader", "direction", "default", nullptr},
        {"DefaultLightShader", "direction", "dynamic", nullptr},
    };
    sdktest::expectMemberAttributes(attributes);

    // The interface makes nothing; the default light and the surface state
    // are made bare by their factories.
    EXPECT_EQ(qix::findClass("LightShader")->createObject(), nullptr);
    const qix::Ref<qix::Object> light(qix::findClass("DefaultLightShader")->createObject());
    auto* made = dynamic_cast<kavel::DefaultLightShader*>(light.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->direction.getOwner(), made);
    const qix::Ref<qix::Object> state(qix::findClass("SurfaceState")->createObject());
    EXPECT_NE(dynamic_cast<kavel::SurfaceState*>(state.get()), nullptr);
}

TEST_F(LightShaderRows, TheVertexMaskRowsStayAsDeclared)
{
    const sdktest::CatalogueRow masks[] = {{"VertexMask", "AnnotatedElement", true}, {"FullVertexMask", "VertexMask"}};
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Node");
    ASSERT_NE(library, nullptr);
    for (size_t i = 0; i < std::size(masks); ++i)
    {
        EXPECT_STREQ(nodetest::nodeRows[41 + i].name, masks[i].name);
        EXPECT_EQ(library->getClasses()[41 + i], qix::findClass(masks[i].name));
    }
    const qix::Ref<qix::Object> full(qix::findClass("FullVertexMask")->createObject());
    EXPECT_NE(dynamic_cast<kavel::FullVertexMask*>(full.get()), nullptr);
    EXPECT_EQ(qix::findClass("VertexMask")->createObject(), nullptr);
    // The full mask adds no member to the mask's three.
    EXPECT_EQ(qix::findClass("FullVertexMask")->getNumVariables(),
              qix::findClass("AnnotatedElement")->getNumVariables() + 3);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
