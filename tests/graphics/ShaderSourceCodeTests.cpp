#include "GraphicsTestSupport.h"

#include <graphics/ShaderSourceCode.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;

namespace
{
class TriangleInput : public graphics::GeometryShader
{
    QIX_CLASS(TriangleInput, GeometryShader, .attributes = {{"inputGeometryType", "\"triangles\""}})
};

class LineStrip : public graphics::GeometryShader
{
    QIX_CLASS(LineStrip, GeometryShader,
              .attributes = {{"inputGeometryType", "\"linesAdjacency\""}, {"outputGeometryType", "\"lines\""}})
};

class Misnamed : public graphics::GeometryShader
{
    QIX_CLASS(Misnamed, GeometryShader,
              .attributes = {{"inputGeometryType", "\"quads\""}, {"outputGeometryType", "\"trianglesAdjacency\""}})
};

class ShaderModule : public qix::Library
{
public:
    ShaderModule()
    {
        declare<TriangleInput>();
        declare<LineStrip>();
        declare<Misnamed>();
    }
    juce::String getName() const override { return "ShaderSourceCodeTest"; }
};

class ShaderSources : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ShaderModule());
        qix::getCurrentExecutionContext().addView(messages);
    }

    void TearDown() override
    {
        qix::getCurrentExecutionContext().removeView(messages);
        qix::TopLevelLibrary::getInstance().removeSubLibrary("ShaderSourceCodeTest");
        GraphicsTest::TearDown();
    }

    Messages* messages = new Messages(errors, warnings);
};
} // namespace

TEST_F(ShaderSources, AGeometryShaderReadsItsPrimitivesFromItsClass)
{
    using graphics::GeometryType;
    const struct
    {
        const char* className;
        int32_t input;
        int32_t output;
        int reports;
    } cases[] = {
        {"TriangleInput", GeometryType::triangles, GeometryType::points, 1},
        {"LineStrip", GeometryType::linesAdjacency, GeometryType::lines, 0},
        {"Misnamed", GeometryType::points, GeometryType::trianglesAdjacency, 1},
    };
    for (const auto& c : cases)
    {
        errors.clear();
        warnings.clear();
        const qix::Ref<graphics::GeometryShader> shader = make<graphics::GeometryShader>(c.className);
        ASSERT_NE(shader.get(), nullptr) << c.className;
        EXPECT_EQ(shader->getInputGeometryType(), c.input) << c.className;
        EXPECT_EQ(shader->getOutputGeometryType(), c.output) << c.className;
        EXPECT_EQ(errors.size() + warnings.size(), c.reports)
            << c.className << ": " << errors.joinIntoString(" | ") << warnings.joinIntoString(" | ");
    }
}

TEST_F(ShaderSources, ShaderSourceTextIsSourceCodeOfItsOwnClass)
{
    const graphics::ShaderSourceCode empty;
    const graphics::ShaderSourceCode text("void main() {}");
    EXPECT_EQ(empty.getValue(), "");
    EXPECT_EQ(text.getValue(), "void main() {}");
    EXPECT_EQ(text.getClass(), qix::findClass("ShaderSourceCode"));
    EXPECT_EQ(qix::findClass("ShaderSourceCode")->getBaseClass(), qix::findClass("SourceCode"));

    const qix::Ref<graphics::ShaderSourceCode> made = make<graphics::ShaderSourceCode>("ShaderSourceCode");
    ASSERT_NE(made.get(), nullptr);
    ASSERT_TRUE(load(*made, "\"uniform float t;\""));
    EXPECT_EQ(made->getValue(), "uniform float t;");

    for (const char* name : {"VertexShader", "GeometryShader", "FragmentShader", "GraphicsContext"})
    {
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isAbstract()) << name;
        EXPECT_EQ(c->createObject(), nullptr) << name;
        EXPECT_EQ(c->getBaseClass(), qix::findClass("Object")) << name;
        EXPECT_EQ(c->getNumVariables(), 0) << name;
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
