// Programs of the shader dialect on a real Mesa context: the context's shader
// library built from the classes' sources, signatures of shader chains,
// generated stages compiled, linked and drawn, the uniform table filled from
// the objects' members, rebuilding after a source change, and the reports of
// chains that cannot be made.

#include "GLContextTestSupport.h"

#include <graphics/GLFrameBuffer.h>
#include <graphics/KglslProgramInstance.h>
#include <graphics/KglslShader.h>
#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Library.h>
#include <qix/values/Color.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <functional>
#include <sstream>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using graphicstest::GLContextTest;

namespace
{
// The state literals of the classes' dialect sources.
#define KGLSL_TEST_TYPES                                                                                               \
    "\"struct VertexIn { vec2 position; vec4 color; };\n"                                                              \
    "struct VertexOut { vec4 position; vec2 uv; };\n"                                                                  \
    "struct FragmentOut { vec4 color; };\n\""

#define KGLSL_FILL_VERTEX                                                                                              \
    "\"#include \\\"KglslTestTypes.kglsl\\\"\n"                                                                        \
    "struct FillVertex { VertexOut kglslMain(VertexIn v) {\n"                                                          \
    "  VertexOut o; o.position = vec4(v.position, 0.0, 1.0); o.uv = v.position * 0.5 + 0.5; return o; } };\n\""

#define KGLSL_BIAS                                                                                                     \
    "\"interface Layer { vec4 bias(); };\n"                                                                            \
    "struct Bias : Layer { float amount; vec4 bias() { return vec4(0.0, 0.0, amount, 0.0); } };\n\""

// r = u * gain + offset, g = v * precision (inverted in mode 1), b = the
// layers' sum, all times tint.
#define KGLSL_SHADE_HEAD                                                                                               \
    "\"#include \\\"KglslTestTypes.kglsl\\\"\n"                                                                        \
    "#include \\\"Bias.kglsl\\\"\n"                                                                                    \
    "struct Shade {\n"                                                                                                 \
    "  float gain; float offset; vec4 tint; int mode; float precision_;\n"                                             \
    "  Layer layer; Layer layers[];\n"                                                                                 \
    "  FragmentOut kglslMain(VertexOut v) {\n"                                                                         \
    "    FragmentOut o;\n"
#define KGLSL_SHADE_TAIL                                                                                               \
    "    for (int i = 0; i < layers.length; ++i) c += layers[i].bias();\n"                                             \
    "    if (mode == 1) c.g = 1.0 - c.g;\n"                                                                            \
    "    o.color = c;\n"                                                                                               \
    "    return o;\n"                                                                                                  \
    "  }\n"                                                                                                            \
    "};\n\""

#define KGLSL_SHADE_BODY                                                                                               \
    "    vec4 c = vec4(v.uv.x * gain + offset, v.uv.y * precision_, 0.0, 1.0) * tint + layer.bias();\n"

const char* const replacedShadeBody =
    "    vec4 c = vec4(1.0 - v.uv.x * gain, v.uv.y * precision_, 0.0, 1.0) * tint + layer.bias();\n";

class KglslTestIncludes : public qix::Object
{
    QIX_CLASS(KglslTestIncludes, Object,
              .attributes = {{"shaderIncludeKglslTestTypes", KGLSL_TEST_TYPES},
                             {"shaderIncludeKglslTestTypesOrigin", "\"/nonexistent/KglslTestTypes\""},
                             {"shaderIncludeNumber", "3"},
                             {"shaderIncludeOwn", "\"// library\""}})
};

class FillVertex : public qix::Object
{
    QIX_CLASS(FillVertex, Object, .attributes = {{"shaderSourceCode", KGLSL_FILL_VERTEX}})
};

class Bias : public qix::Object
{
public:
    qix::Real amount;

    QIX_CLASS(Bias, Object, .attributes = {{"shaderSourceCode", KGLSL_BIAS}}, .members = {{QIX_MEMBER(amount)}})
};

// Inherits the source, and with it the struct, of its base.
class DerivedBias : public Bias
{
    QIX_CLASS(DerivedBias, Bias)
};

class Shade : public qix::Object
{
public:
    qix::Real gain{1.0};
    qix::Percentage offset;
    Vector4d tint;
    qix::Integer mode;
    qix::Real precision{1.0};
    qix::OwnedPointer<Bias> layer;
    qix::OwnedVector<Bias> layers;
    qix::Integer label; // not a field of the struct

    QIX_CLASS(Shade, Object, .attributes = {{"shaderSourceCode", KGLSL_SHADE_HEAD KGLSL_SHADE_BODY KGLSL_SHADE_TAIL}},
              .members = {{QIX_MEMBER(gain)},
                          {QIX_MEMBER(offset)},
                          {QIX_MEMBER(tint)},
                          {QIX_MEMBER(mode)},
                          {QIX_MEMBER(precision)},
                          {QIX_MEMBER(layer)},
                          {QIX_MEMBER(layers)},
                          {QIX_MEMBER(label)}})
};

// The renderer's globals, as a uniform block struct.
class TestGlobals : public qix::Object
{
public:
    qix::Real time;

    QIX_CLASS(TestGlobals, Object, .attributes = {{"shaderSourceCode", "\"struct TestGlobals { float time; };\""}},
              .members = {{QIX_MEMBER(time)}})
};

// Reads the globals and multiplies a row vector by a matrix member.
class Moved : public qix::Object
{
public:
    Matrix4d transform;

    QIX_CLASS(Moved, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslTestTypes.kglsl\\\"\n"
                              "#include \\\"TestGlobals.kglsl\\\"\n"
                              "struct Moved { mat4 transform;\n"
                              "  FragmentOut kglslMain(VertexOut v) { FragmentOut o;\n"
                              "    vec4 p = vec4(v.uv, 0.0, 1.0) * transform;\n"
                              "    o.color = vec4(p.x, p.y, globals.time, 1.0); return o; } };\n\""}},
              .members = {{QIX_MEMBER(transform)}})
};

// A uniform block of which each program reads a few members: the vertex
// stage below reads `shift`, one fragment stage `level`, the other `later`.
class PartlyReadGlobals : public qix::Object
{
public:
    qix::Real shift;
    Matrix4d unread;
    qix::Real level;
    qix::Integer counter;
    qix::Real later;

    QIX_CLASS(
        PartlyReadGlobals, Object,
        .attributes = {{"shaderSourceCode",
                        "\"struct PartlyReadGlobals { float shift; mat4 unread; float level; int counter; "
                        "float later; };\""}},
        .members = {
            {QIX_MEMBER(shift)}, {QIX_MEMBER(unread)}, {QIX_MEMBER(level)}, {QIX_MEMBER(counter)}, {QIX_MEMBER(later)}})
};

// Red from the block's `shift`, through the vertex stage's outputs.
class ShiftVertex : public qix::Object
{
    QIX_CLASS(ShiftVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslTestTypes.kglsl\\\"\n"
                              "#include \\\"PartlyReadGlobals.kglsl\\\"\n"
                              "struct ShiftVertex { VertexOut kglslMain(VertexIn v) { VertexOut o;\n"
                              "  o.position = vec4(v.position, 0.0, 1.0); o.uv = vec2(globals.shift, 0.0); return o; } "
                              "};\n\""}})
};

// Green from the block's `level`.
class LevelFragment : public qix::Object
{
    QIX_CLASS(LevelFragment, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslTestTypes.kglsl\\\"\n"
                              "#include \\\"PartlyReadGlobals.kglsl\\\"\n"
                              "struct LevelFragment { FragmentOut kglslMain(VertexOut v) { FragmentOut o;\n"
                              "  o.color = vec4(v.uv.x, globals.level, 0.0, 1.0); return o; } };\n\""}})
};

// Green from the block's `later`.
class LaterFragment : public qix::Object
{
    QIX_CLASS(LaterFragment, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslTestTypes.kglsl\\\"\n"
                              "#include \\\"PartlyReadGlobals.kglsl\\\"\n"
                              "struct LaterFragment { FragmentOut kglslMain(VertexOut v) { FragmentOut o;\n"
                              "  o.color = vec4(v.uv.x, globals.later, 0.0, 1.0); return o; } };\n\""}})
};

// A uniform block with a flag: the fragment stage below mirrors `level`
// when it is set.
class FlaggedGlobals : public qix::Object
{
public:
    qix::Boolean mirrored;
    qix::Real level;

    QIX_CLASS(FlaggedGlobals, Object,
              .attributes = {{"shaderSourceCode", "\"struct FlaggedGlobals { bool mirrored; float level; };\""}},
              .members = {{QIX_MEMBER(mirrored)}, {QIX_MEMBER(level)}})
};

// Red from the block's `level`, mirrored by its flag.
class FlaggedFragment : public qix::Object
{
    QIX_CLASS(FlaggedFragment, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslTestTypes.kglsl\\\"\n"
                              "#include \\\"FlaggedGlobals.kglsl\\\"\n"
                              "struct FlaggedFragment { FragmentOut kglslMain(VertexOut v) { FragmentOut o;\n"
                              "  float red = globals.level; if (globals.mirrored) red = 1.0 - red;\n"
                              "  o.color = vec4(red, 0.0, 0.0, 1.0); return o; } };\n\""}})
};

class BrokenShader : public qix::Object
{
    QIX_CLASS(BrokenShader, Object, .attributes = {{"shaderSourceCode", "\"struct BrokenShader { float x; \""}})
};

class Misnamed : public qix::Object
{
    QIX_CLASS(Misnamed, Object, .attributes = {{"shaderSourceCode", "\"struct Elsewhere { float x; };\""}})
};

class NoMainFragment : public qix::Object
{
    QIX_CLASS(NoMainFragment, Object, .attributes = {{"shaderSourceCode", "\"struct NoMainFragment { float x; };\""}})
};

// Its own include and its own source share a name: the include comes first.
class Twice : public qix::Object
{
    QIX_CLASS(Twice, Object,
              .attributes = {{"shaderSourceCode", "\"// source\""}, {"shaderIncludeTwice", "\"// include\""}})
};

// Fields filled from members of other classes: each value is converted to
// its uniform's class, by a registered converter or by assignment.
class ConvertedFields : public qix::Object
{
public:
    qix::Percentage level;
    qix::PositiveReal gain;
    qix::Angle turn;
    qix::ColorWithAlpha tint;
    qix::Color plainTint;
    qix::Angle direction;
    qix::PixelSize size;
    qix::Percentage steps;
    qix::Percentage flag;

    QIX_CLASS(
        ConvertedFields, Object,
        .attributes = {{"shaderSourceCode",
                        "\"#include \\\"KglslTestTypes.kglsl\\\"\n"
                        "struct ConvertedFields { float level; float gain; float turn; vec4 tint; vec4 plainTint;\n"
                        "  vec2 direction; ivec2 size; int steps; bool flag;\n"
                        "  FragmentOut kglslMain(VertexOut v) { FragmentOut o;\n"
                        "    o.color = vec4(level + gain + turn, direction.x + direction.y + tint.a + plainTint.a,\n"
                        "      float(size.x + size.y + steps) * 0.001 + (flag ? 0.5 : 0.0), tint.r + plainTint.r);\n"
                        "    return o; } };\n\""}},
        .members = {{QIX_MEMBER(level)},
                    {QIX_MEMBER(gain)},
                    {QIX_MEMBER(turn)},
                    {QIX_MEMBER(tint)},
                    {QIX_MEMBER(plainTint)},
                    {QIX_MEMBER(direction)},
                    {QIX_MEMBER(size)},
                    {QIX_MEMBER(steps)},
                    {QIX_MEMBER(flag)}})
};

// Gives a real one minus a percentage, and takes only percentages of a half
// or more: whether it applies depends on the value, not on its class alone.
class ProbeUpperPercentageToReal : public qix::Converter<qix::Percentage, qix::Real>
{
public:
    bool canConvertTyped(const qix::Percentage& source) const override { return source.getValue() >= 0.5; }
    bool convertTyped(qix::ExecutionContext&, const qix::Percentage& source, qix::Real& target) const override
    {
        target.setValue(1.0 - source.getValue(), true);
        return true;
    }

private:
    using ProbeUpperPercentageToRealBase = qix::Converter<qix::Percentage, qix::Real>;

    QIX_CLASS(ProbeUpperPercentageToReal, ProbeUpperPercentageToRealBase)
};

class OwnInSub : public qix::Object
{
    QIX_CLASS(OwnInSub, Object, .attributes = {{"shaderIncludeOwn", "\"// sub-library\""}})
};

class DeepInFirst : public qix::Object
{
    QIX_CLASS(DeepInFirst, Object, .attributes = {{"shaderIncludeDeep", "\"// first sub-library's own\""}})
};

class DeepInSecond : public qix::Object
{
    QIX_CLASS(DeepInSecond, Object, .attributes = {{"shaderIncludeDeep", "\"// second sub-library\""}})
};

class NamedLibrary : public qix::Library
{
public:
    explicit NamedLibrary(juce::String libraryName) : name(std::move(libraryName)) {}
    juce::String getName() const override { return name; }

    juce::String name;
};

// The test classes, with sub-libraries added before the library's own
// classes: the walk must still take the own classes first, then the
// sub-libraries depth first.
NamedLibrary* createTestLibrary()
{
    auto* first = new NamedLibrary("KglslFirst");
    auto* firstInner = new NamedLibrary("KglslFirstInner");
    firstInner->declare<DeepInFirst>();
    first->addSubLibrary(firstInner);
    first->declare<OwnInSub>();
    auto* second = new NamedLibrary("KglslSecond");
    second->declare<DeepInSecond>();

    auto* library = new NamedLibrary("KglslTest");
    library->addSubLibrary(first);
    library->addSubLibrary(second);
    library->declare<KglslTestIncludes>();
    library->declare<FillVertex>();
    library->declare<Bias>();
    library->declare<DerivedBias>();
    library->declare<Shade>();
    library->declare<TestGlobals>();
    library->declare<Moved>();
    library->declare<PartlyReadGlobals>();
    library->declare<ShiftVertex>();
    library->declare<LevelFragment>();
    library->declare<LaterFragment>();
    library->declare<FlaggedGlobals>();
    library->declare<FlaggedFragment>();
    library->declare<BrokenShader>();
    library->declare<Misnamed>();
    library->declare<NoMainFragment>();
    library->declare<Twice>();
    library->declare<ConvertedFields>();
    return library;
}

using Pixel = std::array<int, 4>;

int toByte(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

class KglslProgramTest : public GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(createTestLibrary()); }

    void TearDown() override
    {
        vertex = nullptr;
        shade = nullptr;
        GLContextTest::TearDown();
    }

    void makeChain()
    {
        vertex = new FillVertex();
        shade = new Shade();
        shade->gain.setValue(0.8, false);
        shade->offset.setValue(0.1, false);
        shade->tint.setValues(1.0, 0.5, 1.0, 1.0);
        shade->precision.setValue(0.75, false);
        auto* layer = new Bias();
        layer->amount.setValue(0.25, false);
        shade->layer.set(layer, false);
        auto* first = new Bias();
        first->amount.setValue(0.125, false);
        auto* second = new DerivedBias();
        second->amount.setValue(0.25, false);
        shade->layers.append(first, false);
        shade->layers.append(second, false);
    }

    kglsl::ShaderLibrary& library() { return *context->getShaderLibrary(); }

    // Binds the chain into an 8x8 frame buffer, draws a quad over all of it
    // and reads it back; `bound` tells whether the program could be had.
    std::unique_ptr<OwnedColor2dBuffer> draw(qix::Object* first, qix::Object* third, bool& bound,
                                             bool* programChanged = nullptr, GLGraphicsContext* on = nullptr,
                                             qix::Object* globals = nullptr)
    {
        GLGraphicsContext* const drawing = on != nullptr ? on : context.get();
        auto parameters = colorTarget(8, 8);
        GLFrameBuffer* frameBuffer = drawing->createManagedFrameBuffer(*parameters, nullptr, "target");
        EXPECT_NE(frameBuffer, nullptr);
        auto pixels = std::make_unique<OwnedColor2dBuffer>(PixelFormat::createStandard(true), 8, 8);
        bound = false;
        if (frameBuffer == nullptr || !frameBuffer->bind())
            return pixels;
        drawing->resetRenderState();
        drawing->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        bool changed = false;
        bound = drawing->bindShaderProgram(first, nullptr, third, nullptr, globals, changed);
        if (programChanged != nullptr)
            *programChanged = changed;
        if (bound)
        {
            std::vector<float> values;
            addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
            Geometry geometry(values);
            EXPECT_TRUE(drawing->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, geometry.getNumVertices()));
        }
        frameBuffer->unbind();
        EXPECT_TRUE(frameBuffer->downloadTo(*pixels));
        drawing->releaseManagedFrameBuffer(frameBuffer);
        return pixels;
    }

    // The chain's formula on the CPU at each pixel centre, compared with the
    // read-back (b, g, r, a) within one step of rounding.
    void expectFormula(OwnedColor2dBuffer& pixels, const std::function<double(double u, double v)>& red)
    {
        double blue = shade->layer->amount.getValue();
        for (int i = 0; i < shade->layers.size(); ++i)
            blue += shade->layers[i]->amount.getValue();
        int mismatches = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const double u = (x + 0.5) / 8.0, v = (y + 0.5) / 8.0;
                double green = v * shade->precision.getValue() * 0.5;
                if (shade->mode.getValue() == 1)
                    green = 1.0 - green;
                const Pixel expected{toByte(blue), toByte(green), toByte(red(u, v)), 255};
                const Pixel actual = pixelAt(pixels, x, y);
                for (size_t i = 0; i < 4; ++i)
                    if (std::abs(actual[i] - expected[i]) > 1 && ++mismatches <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << i << ": " << actual[i]
                                      << " instead of " << expected[i];
            }
        EXPECT_EQ(mismatches, 0);
    }

    double gainRed(double u) const { return u * shade->gain.getValue() + shade->offset.getValue(); }

    // The errors, without the name conflicts the test classes make on purpose.
    juce::StringArray errors() const
    {
        juce::StringArray found;
        for (const auto& line : reports)
            if (line.startsWith("error ") && !line.contains("Shader name conflict"))
                found.add(line.fromFirstOccurrenceOf("|", false, false));
        return found;
    }

    qix::Ref<FillVertex> vertex;
    qix::Ref<Shade> shade;
};
} // namespace

TEST_F(KglslProgramTest, TheContextRegistersEveryClassSourceInOrder)
{
    kglsl::ShaderLibrary* shaders = context->getShaderLibrary();
    ASSERT_NE(shaders, nullptr);
    auto sourceOf = [&](const std::string& name) -> std::string {
        const auto found = shaders->units.find(name);
        return found != shaders->units.end() ? found->second->source : "<none>";
    };
    for (const char* name :
         {"KglslTestTypes.kglsl", "FillVertex.kglsl", "Bias.kglsl", "Shade.kglsl", "TestGlobals.kglsl"})
        EXPECT_NE(sourceOf(name), "<none>") << name;
    EXPECT_EQ(sourceOf("DerivedBias.kglsl"), "<none>") << "an inherited source is registered once";
    EXPECT_EQ(sourceOf("KglslTestTypesOrigin.kglsl"), "<none>");
    EXPECT_EQ(sourceOf("Number.kglsl"), "<none>") << "only text attributes are sources";
    // First come, first kept: a class's includes before its own source, a
    // library's own classes before its sub-libraries, which go depth first.
    EXPECT_EQ(sourceOf("Twice.kglsl"), "// include");
    EXPECT_EQ(sourceOf("Own.kglsl"), "// library");
    EXPECT_EQ(sourceOf("Deep.kglsl"), "// first sub-library's own");
    EXPECT_EQ(shaders->commonUnit, nullptr) << "no class gives a common unit";

    // The conflicts are reported and did not stop the context, whose start
    // is over: rebuild to see the reports.
    context->releaseGlsl();
    EXPECT_EQ(context->getShaderLibrary(), nullptr);
    context->initializeGlsl(program->getExecutionContext());
    ASSERT_NE(context->getShaderLibrary(), nullptr);
    juce::StringArray expected;
    for (const char* name : {"Own", "Twice", "Deep"})
        expected.add("error Initialize glsl|Shader name conflict: " + juce::String(name)
                     + ".kglsl, keeping only the first occurence");
    juce::StringArray sorted = reports;
    sorted.sort(false);
    expected.sort(false);
    EXPECT_EQ(sorted, expected);
}

TEST_F(KglslProgramTest, AGivenCommonUnitIsLoadedForEveryUnit)
{
    qix::Class* includes = qix::findClass("KglslTestIncludes");
    ASSERT_NE(includes, nullptr);
    includes->setAttributeSilently("shaderIncludeCommon", new qix::State(juce::String("const float HALF = 0.5;\n")));
    context->initializeGlsl(program->getExecutionContext());
    ASSERT_NE(library().commonUnit, nullptr);
    EXPECT_EQ(library().commonUnit->name, "Common.kglsl");
}

TEST_F(KglslProgramTest, AChainBecomesOneSignaturePerStage)
{
    makeChain();
    const auto fragment = context->createProgramSignature(shade.get(), kglsl::FragmentStage);
    ASSERT_NE(fragment, nullptr);
    // Choices are inlined; reals, vectors and members without field are not.
    EXPECT_EQ(fragment->toString(), "Shade<mode = 0, layer = Bias, layers = [Bias, Bias]>");
    EXPECT_TRUE(fragment->constantFolding);
    EXPECT_EQ(fragment->globals, nullptr);
    EXPECT_EQ(fragment->root->shaderStruct, library().findStruct("Shade"));

    TestGlobals globals;
    const auto vertexStage = context->createProgramSignature(vertex.get(), kglsl::VertexStage, true, &globals);
    ASSERT_NE(vertexStage, nullptr);
    EXPECT_EQ(vertexStage->toString(), "FillVertex (=>vargs)");
    EXPECT_EQ(vertexStage->globals, library().findStruct("TestGlobals"));
    const auto without = context->createProgramSignature(vertex.get(), kglsl::FragmentStage, true);
    EXPECT_FALSE(without->vargs) << "only a vertex stage feeds a geometry stage";

    configuration.inlineShaderChoices.setValue(false, false);
    configuration.shaderConstantFolding.setValue(false, false);
    const auto plain = context->createProgramSignature(shade.get(), kglsl::FragmentStage);
    EXPECT_EQ(plain->toString(), "Shade<layer = Bias, layers = [Bias, Bias]>");
    EXPECT_FALSE(plain->constantFolding);

    EXPECT_EQ(collectVertexInputs(library(), *vertex->getClass()), (std::vector<std::string>{"position", "color"}));
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(KglslProgramTest, AChainIsDrawnAsItsFormulaSays)
{
    makeChain();
    bool bound = false, changed = false;
    auto pixels = draw(vertex.get(), shade.get(), bound, &changed);
    ASSERT_TRUE(bound) << reports.joinIntoString("\n");
    EXPECT_TRUE(changed);
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });

    // The uniform table: each field of the chain with its type.
    const KglslProgramInstance* instance = context->getProgramManager().getBoundKglslProgram();
    ASSERT_NE(instance, nullptr);
    struct Expected
    {
        const char* name;
        GLenum type;
    };
    for (const Expected& e :
         {Expected{"fragmentShader.gain", GL_FLOAT}, Expected{"fragmentShader.tint", GL_FLOAT_VEC4},
          Expected{"fragmentShader.precision_", GL_FLOAT}, Expected{"fragmentShader.layer.amount", GL_FLOAT},
          Expected{"fragmentShader.layers_1.amount", GL_FLOAT}})
    {
        const auto* uniform = instance->findUniform(e.name);
        ASSERT_NE(uniform, nullptr) << e.name;
        EXPECT_EQ(uniform->type, e.type) << e.name;
    }
    EXPECT_EQ(instance->findUniform("fragmentShader.mode"), nullptr) << "an inlined choice is no uniform";

    // New values of uniforms: the same program, drawn with them.
    shade->gain.setValue(0.5, false);
    shade->layer->amount.setValue(0.5, false);
    pixels = draw(vertex.get(), shade.get(), bound, &changed);
    ASSERT_TRUE(bound);
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), 1);

    // Another choice: another program.
    shade->mode.setValue(1, false);
    pixels = draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound);
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), 2);

    // Without inlining the choice is a uniform too.
    configuration.inlineShaderChoices.setValue(false, false);
    shade->mode.setValue(0, false);
    pixels = draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound);
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
    const KglslProgramInstance* plain = context->getProgramManager().getBoundKglslProgram();
    ASSERT_NE(plain->findUniform("fragmentShader.mode"), nullptr);
    EXPECT_EQ(plain->findUniform("fragmentShader.mode")->type, static_cast<GLenum>(GL_INT));
    shade->mode.setValue(1, false);
    pixels = draw(vertex.get(), shade.get(), bound, &changed);
    EXPECT_FALSE(changed) << "the value of a uniform choice needs no other program";
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

// A chain bound before is not walked again while nothing that makes its
// program changed; every change below must still give the program and the
// uniforms it would give on a first bind.
TEST_F(KglslProgramTest, ABoundChainFollowsEveryChangeOfItsObjects)
{
    makeChain();
    bool bound = false, changed = false;
    draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound) << reports.joinIntoString("\n");
    auto& manager = context->getProgramManager();
    const int first = manager.getNumKglslPrograms();
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int newPrograms; // since the first bind
        bool programChanged;
    };
    const Step steps[] = {
        {"nothing changed", [] {}, 0, false},
        {"a uniform's value", [&] { shade->gain.setValue(0.5, false); }, 0, false},
        {"a value in a pointed object", [&] { shade->layer->amount.setValue(0.5, false); }, 0, false},
        {"another pointed object of the same class",
         [&] {
             auto* layer = new Bias();
             layer->amount.setValue(0.0625, false);
             shade->layer.set(layer, false);
         },
         0, false},
        {"a pointed object of a class sharing the struct",
         [&] {
             auto* layer = new DerivedBias();
             layer->amount.setValue(0.375, false);
             shade->layer.set(layer, false);
         },
         0, false},
        {"a value in a list entry", [&] { shade->layers[0]->amount.setValue(0.0, false); }, 0, false},
        {"an inlined choice", [&] { shade->mode.setValue(1, false); }, 1, true},
        {"the choice back", [&] { shade->mode.setValue(0, false); }, 1, true},
        {"a list entry more",
         [&] {
             auto* third = new Bias();
             third->amount.setValue(0.125, false);
             shade->layers.append(third, false);
         },
         2, true},
        {"a list entry less", [&] { shade->layers.removeAt(2, false); }, 2, true},
        {"choices no longer inlined", [&] { configuration.inlineShaderChoices.setValue(false, false); }, 3, true},
        {"a uniform choice's value", [&] { shade->mode.setValue(1, false); }, 3, false},
        {"choices inlined again, the inlined choice's program",
         [&] { configuration.inlineShaderChoices.setValue(true, false); }, 3, true},
        // Another program of the dialect; its text folds to the same GLSL here,
        // so the linked program is shared.
        {"constant folding off", [&] { configuration.shaderConstantFolding.setValue(false, false); }, 4, false},
    };
    for (const Step& step : steps)
    {
        step.change();
        auto pixels = draw(vertex.get(), shade.get(), bound, &changed);
        ASSERT_TRUE(bound) << step.what << "\n" << reports.joinIntoString("\n");
        EXPECT_EQ(manager.getNumKglslPrograms(), first + step.newPrograms) << step.what;
        EXPECT_EQ(changed, step.programChanged) << step.what;
        SCOPED_TRACE(step.what);
        expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
    }

    // A change that breaks the chain is reported, not drawn with the last
    // program; mended, the chain draws again.
    shade->layer.set(nullptr, false);
    reports.clear();
    draw(vertex.get(), shade.get(), bound);
    EXPECT_FALSE(bound);
    EXPECT_EQ(errors(), juce::StringArray({"Null pointer Shade::layer", "Could not create shader signature"}));
    reports.clear();
    shade->layer.set(new Bias(), false);
    auto pixels = draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound) << reports.joinIntoString("\n");
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });

    // The values of a uniform block and of a matrix reach the program bound
    // from the cache, with only the members that changed.
    qix::Ref<TestGlobals> globals(new TestGlobals());
    qix::Ref<Moved> moved(new Moved());
    struct Frame
    {
        double time;
        float shift;
    };
    for (const Frame& frame : {Frame{0.25, 0.0f}, Frame{0.75, 0.0f}, Frame{0.75, 0.25f}, Frame{0.5, 0.125f}})
    {
        globals->time.setValue(frame.time, false);
        moved->transform.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(frame.shift, 0.0f, 0.0f)));
        pixels = draw(vertex.get(), moved.get(), bound, nullptr, nullptr, globals.get());
        ASSERT_TRUE(bound) << reports.joinIntoString("\n");
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{6, 3}})
        {
            const double u = (x + 0.5) / 8.0, v = (y + 0.5) / 8.0;
            const Pixel expected{toByte(frame.time), toByte(v), toByte(u + frame.shift), 255};
            const Pixel actual = pixelAt(*pixels, x, y);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(actual[i], expected[i], 1)
                    << "time " << frame.time << " shift " << frame.shift << " at " << x << "," << y << " channel " << i;
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

// A renderer draws chains in turn through the same stage objects (its blend
// shader holds the draw's colour shader): each chain keeps its program, and
// a change in one of them while another is bound still reaches its draw.
TEST_F(KglslProgramTest, ChainsBoundInTurnThroughTheSameObjectsEachKeepTheirProgram)
{
    makeChain();
    bool bound = false, changed = false;
    draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound) << reports.joinIntoString("\n");
    auto& manager = context->getProgramManager();
    const int programs = manager.getNumKglslPrograms();
    const int chains = manager.getNumCachedChains();
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int newPrograms; // since the first bind
        int newChains;
        bool programChanged;
    };
    const Step steps[] = {
        {"the other choice", [&] { shade->mode.setValue(1, false); }, 1, 1, true},
        {"the first choice again", [&] { shade->mode.setValue(0, false); }, 1, 1, true},
        {"the other choice again", [&] { shade->mode.setValue(1, false); }, 1, 1, true},
        {"a value in a pointed object, then the first choice",
         [&] {
             shade->layer->amount.setValue(0.5, false);
             shade->mode.setValue(0, false);
         },
         1, 1, true},
        {"another pointed object of a class sharing the struct",
         [&] {
             auto* layer = new DerivedBias();
             layer->amount.setValue(0.375, false);
             shade->layer.set(layer, false);
         },
         1, 2, false},
        {"a list entry more", [&] { shade->layers.append(new Bias(), false); }, 2, 3, true},
        {"the other choice with it", [&] { shade->mode.setValue(1, false); }, 3, 4, true},
        {"a list entry less: the other choice's program of before", [&] { shade->layers.removeAt(2, false); }, 3, 5,
         true},
    };
    for (const Step& step : steps)
    {
        step.change();
        auto pixels = draw(vertex.get(), shade.get(), bound, &changed);
        ASSERT_TRUE(bound) << step.what << "\n" << reports.joinIntoString("\n");
        EXPECT_EQ(manager.getNumKglslPrograms(), programs + step.newPrograms) << step.what;
        EXPECT_EQ(manager.getNumCachedChains(), chains + step.newChains) << step.what;
        EXPECT_EQ(changed, step.programChanged) << step.what;
        SCOPED_TRACE(step.what);
        expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
    }
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

// A renderer that makes its shader objects anew for every draw: the chains
// it leaves behind are not kept without end, and the one bound last draws.
// The objects stay alive so that none reuses another's address.
TEST_F(KglslProgramTest, ChainsOfShortLivedObjectsDoNotPileUp)
{
    makeChain();
    auto& manager = context->getProgramManager();
    bool changed = false;
    std::vector<qix::Ref<FillVertex>> made;
    for (int i = 0; i < 5000; ++i)
    {
        qix::Ref<FillVertex> fresh(new FillVertex());
        made.push_back(fresh);
        ASSERT_TRUE(context->bindShaderProgram(fresh.get(), nullptr, shade.get(), nullptr, nullptr, changed)) << i;
        ASSERT_LE(manager.getNumCachedChains(), 4096) << i;
    }
    EXPECT_GT(manager.getNumCachedChains(), 0);
    EXPECT_EQ(manager.getNumKglslPrograms(), 1);
    bool bound = false;
    auto pixels = draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound);
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

// Each context builds its own programs, and binding in one does not make a
// program of the other look current.
TEST_F(KglslProgramTest, TwoContextsBindTheSameChainEachWithItsOwnProgram)
{
    makeChain();
    auto other = std::make_unique<GLGraphicsContext>(system.get(), &configuration, createShaderInterface());
    ASSERT_TRUE(other->initialize(program->getExecutionContext()));
    bool bound = false, changed = false;
    for (int round = 0; round < 2; ++round)
    {
        for (GLGraphicsContext* on : {context.get(), other.get()})
        {
            shade->gain.setValue(round == 0 ? 0.8 : 0.4, false);
            auto pixels = draw(vertex.get(), shade.get(), bound, &changed, on);
            ASSERT_TRUE(bound) << reports.joinIntoString("\n");
            EXPECT_TRUE(changed) << "round " << round;
            EXPECT_EQ(on->getProgramManager().getNumKglslPrograms(), 1);
            expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
        }
    }
    other.reset();
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(KglslProgramTest, ANewSourceRebuildsTheLibraryAndItsPrograms)
{
    makeChain();
    bool bound = false;
    draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound) << reports.joinIntoString("\n");

    reports.clear();
    const kglsl::ShaderLibrary* before = context->getShaderLibrary();
    context->updateSourceCode(qix::findClass("Vector4d"), "struct Vector4d { float x; };");
    EXPECT_EQ(errors(), juce::StringArray("updateSourceCode fail due to missing shaderSourceCode parameter"));
    EXPECT_EQ(context->getShaderLibrary(), before) << "nothing changed";
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), 1);

    reports.clear();
    const juce::String original = shade->getClass()->getTextAttribute("shaderSourceCode");
    ASSERT_TRUE(original.contains(KGLSL_SHADE_BODY));
    const juce::String replaced = original.replace(KGLSL_SHADE_BODY, replacedShadeBody);
    context->updateSourceCode(shade->getClass(), replaced);
    EXPECT_EQ(shade->getClass()->getTextAttribute("shaderSourceCode"), replaced);
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), 0);
    EXPECT_EQ(library().units.at("Shade.kglsl")->source, replaced.toStdString());
    auto pixels = draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound) << reports.joinIntoString("\n");
    expectFormula(*pixels, [&](double u, double) { return 1.0 - u * shade->gain.getValue(); });
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(KglslProgramTest, ChainsThatCannotBeMadeAreReported)
{
    makeChain();
    qix::Ref<qix::Object> broken(qix::findClass("BrokenShader")->createObject());
    qix::Ref<qix::Object> misnamed(qix::findClass("Misnamed")->createObject());
    qix::Ref<qix::Object> noMain(qix::findClass("NoMainFragment")->createObject());
    qix::Ref<qix::Object> plain(qix::findClass("Vector4d")->createObject());
    struct Case
    {
        qix::Object* fragment;
        juce::StringArray expected; // the last errors, in order
    };
    const Case cases[] = {
        {broken.get(),
         {"Cannot create chain: could not parse file BrokenShader.kglsl", "Could not create shader signature"}},
        {misnamed.get(), {"Could not find kglsl struct Misnamed", "Could not create shader signature"}},
        {plain.get(), {"Class without shader source: Vector4d", "Could not create shader signature"}},
        {noMain.get(), {"Could not find main function in NoMainFragment", "Error in shader code generation"}},
    };
    for (const Case& c : cases)
    {
        reports.clear();
        bool bound = true;
        draw(vertex.get(), c.fragment, bound);
        EXPECT_FALSE(bound) << c.expected[0];
        juce::StringArray found = errors();
        found.removeRange(0, found.size() - c.expected.size());
        EXPECT_EQ(found, c.expected) << reports.joinIntoString("\n");
    }

    // A program that could not be generated is not tried again.
    reports.clear();
    bool bound = true;
    draw(vertex.get(), noMain.get(), bound);
    EXPECT_FALSE(bound);
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");

    // A struct of the wrong name in a chain's member: the signature fails.
    EXPECT_EQ(getShaderClassStruct(library(), *misnamed->getClass()), nullptr);
    EXPECT_TRUE(collectVertexInputs(library(), *misnamed->getClass()).empty());
    EXPECT_EQ(context->createProgramSignature(nullptr, kglsl::VertexStage), nullptr);

    // The good chain still draws.
    auto pixels = draw(vertex.get(), shade.get(), bound);
    ASSERT_TRUE(bound);
    expectFormula(*pixels, [&](double u, double) { return gainRed(u); });
}

// What a uniform of the class is to receive: the value converted by the
// registry into a new object of that class, else the value's own numeric
// components; as numbers.
std::vector<double> convertedByRegistry(const qix::Object& value, const char* uniformClass)
{
    const qix::Ref<qix::Object> target(qix::findClass(uniformClass)->createObject());
    const bool converted = value.canAssignTo(*target) && qix::ObjectConverters::getInstance().convert(value, *target);
    const qix::Object& source = converted ? *target : value;
    std::vector<const qix::Object*> components;
    if (dynamic_cast<const qix::Number*>(&source) != nullptr || dynamic_cast<const qix::Boolean*>(&source) != nullptr)
        components.push_back(&source);
    else
        for (int i = 0; i < source.getNumNumericComponents(); ++i)
            components.push_back(source.getNumericComponent(i));
    std::vector<double> numbers;
    for (const qix::Object* component : components)
    {
        if (const auto* number = dynamic_cast<const qix::Number*>(component))
            numbers.push_back(number->getNumericValue());
        else if (const auto* boolean = dynamic_cast<const qix::Boolean*>(component))
            numbers.push_back(boolean->getValue() ? 1.0 : 0.0);
    }
    // A colour without alpha gives a vec4 an opaque one.
    if (numbers.size() == 3 && juce::String(uniformClass) == "Vector4d")
        numbers.push_back(1.0);
    return numbers;
}

std::vector<double> sentValues(const KglslProgramInstance::Uniform& uniform)
{
    std::vector<double> values;
    const bool integer = uniform.type == GL_INT || uniform.type == GL_INT_VEC2 || uniform.type == GL_BOOL;
    for (size_t i = 0; i < uniform.lastSize; ++i)
        values.push_back(integer ? static_cast<double>(uniform.lastIntegers[i])
                                 : static_cast<double>(uniform.lastFloats[i]));
    return values;
}

// The values a program sends for members of other classes are those the
// registry's conversion gives, draw after draw, also once a converter is
// declared or undeclared between draws and when a converter takes some
// values of a class and not others.
TEST_F(KglslProgramTest, ConvertedMembersSendWhatTheRegistryConvertsThemTo)
{
    configuration.inlineShaderChoices.setValue(false, false);
    vertex = new FillVertex();
    const qix::Ref<ConvertedFields> fields(new ConvertedFields());
    fields->gain.setValue(2.5, false);
    fields->turn.setValue(1.25, false);
    fields->tint.setValue(0.25, 0.5, 0.75, 0.5);
    fields->plainTint.setRGB(0.125, 0.375, 0.625);
    fields->direction.setValue(qix::pi / 3.0, false);
    fields->size.width.setValue(640, false);
    fields->size.height.setValue(360, false);
    fields->steps.setValue(0.75, false);
    fields->flag.setValue(0.75, false);

    struct Field
    {
        const char* name;
        GLenum type;
        const qix::Object* member;
        const char* uniformClass;
    };
    const Field table[] = {
        {"fragmentShader.level", GL_FLOAT, &fields->level, "Real"},
        {"fragmentShader.gain", GL_FLOAT, &fields->gain, "Real"},
        {"fragmentShader.turn", GL_FLOAT, &fields->turn, "Real"},
        {"fragmentShader.tint", GL_FLOAT_VEC4, &fields->tint, "Vector4d"},
        {"fragmentShader.plainTint", GL_FLOAT_VEC4, &fields->plainTint, "Vector4d"},
        {"fragmentShader.direction", GL_FLOAT_VEC2, &fields->direction, "Vector2d"},
        {"fragmentShader.size", GL_INT_VEC2, &fields->size, "IVector2d"},
        {"fragmentShader.steps", GL_INT, &fields->steps, "Integer"},
        {"fragmentShader.flag", GL_BOOL, &fields->flag, "Boolean"},
    };
    auto& top = qix::TopLevelLibrary::getInstance();
    const KglslProgramInstance* firstInstance = nullptr;
    struct Step
    {
        const char* what;
        double level;
        int converterLibrary; // 1 declares the probe converter, -1 removes it, 0 leaves it
        double expectedLevel; // what the level uniform must hold
    };
    const Step steps[] = {
        {"a first draw", 0.75, 0, 0.75},
        {"the same values again", 0.75, 0, 0.75},
        {"a converter declared between draws", 0.75, 1, 0.25},
        {"a value the converter refuses", 0.25, 0, 0.25},
        {"a value it takes again", 0.625, 0, 0.375},
        {"the converter undeclared", 0.75, -1, 0.75},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.converterLibrary > 0)
        {
            auto* probes = new NamedLibrary("KglslProbeConverters");
            probes->declare<ProbeUpperPercentageToReal>();
            top.addSubLibrary(probes);
            ASSERT_NE(qix::ObjectConverters::getInstance().findConverter(fields->level, qix::Real::getStaticClass()),
                      nullptr);
        }
        else if (step.converterLibrary < 0)
            top.removeSubLibrary("KglslProbeConverters");
        fields->level.setValue(step.level, false);
        bool bound = false;
        draw(vertex.get(), fields.get(), bound);
        ASSERT_TRUE(bound) << reports.joinIntoString("\n");
        const KglslProgramInstance* instance = context->getProgramManager().getBoundKglslProgram();
        ASSERT_NE(instance, nullptr);
        if (firstInstance == nullptr)
            firstInstance = instance;
        EXPECT_EQ(instance, firstInstance) << "one program throughout, its uniform table kept";
        for (const Field& field : table)
        {
            SCOPED_TRACE(field.name);
            const auto* uniform = instance->findUniform(field.name);
            ASSERT_NE(uniform, nullptr);
            EXPECT_EQ(uniform->type, field.type);
            std::vector<double> expected = convertedByRegistry(*field.member, field.uniformClass);
            ASSERT_FALSE(expected.empty());
            if (field.type != GL_INT && field.type != GL_INT_VEC2 && field.type != GL_BOOL)
                for (double& value : expected)
                    value = static_cast<double>(static_cast<float>(value));
            else
                for (double& value : expected)
                    value = static_cast<double>(std::lround(value));
            EXPECT_EQ(sentValues(*uniform), expected);
        }
        EXPECT_EQ(sentValues(*instance->findUniform("fragmentShader.level")),
                  std::vector<double>{static_cast<float>(step.expectedLevel)});
    }
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), 1);
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(KglslProgramTest, TheUniformBlockAndMatricesReachTheProgram)
{
    makeChain();
    qix::Ref<TestGlobals> globals(new TestGlobals());
    globals->time.setValue(0.75, false);
    qix::Ref<Moved> moved(new Moved());
    moved->transform.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, -0.125f, 0.0f)));

    auto parameters = colorTarget(8, 8);
    GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
    ASSERT_NE(frameBuffer, nullptr);
    ASSERT_TRUE(frameBuffer->bind());
    context->resetRenderState();
    bool changed = false;
    ASSERT_TRUE(context->bindShaderProgram(vertex.get(), nullptr, moved.get(), nullptr, globals.get(), changed))
        << reports.joinIntoString("\n");
    const KglslProgramInstance* instance = context->getProgramManager().getBoundKglslProgram();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->findUniform("globals.time"), nullptr);
    EXPECT_EQ(instance->findUniform("fragmentShader.transform")->type, static_cast<GLenum>(GL_FLOAT_MAT4));
    std::vector<float> values;
    addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    Geometry geometry(values);
    EXPECT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, geometry.getNumVertices()));
    frameBuffer->unbind();
    OwnedColor2dBuffer pixels(PixelFormat::createStandard(true), 8, 8);
    EXPECT_TRUE(frameBuffer->downloadTo(pixels));
    context->releaseManagedFrameBuffer(frameBuffer);

    // The matrix as the object holds it, applied to the column (u, v, 0, 1).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{7, 7}})
    {
        const double u = (x + 0.5) / 8.0, v = (y + 0.5) / 8.0;
        const Pixel expected{toByte(0.75), toByte(v - 0.125), toByte(u + 0.25), 255};
        const Pixel actual = pixelAt(pixels, x, y);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1) << x << "," << y << " channel " << i;
    }
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

// A program's uniforms are the block members its stages read, whichever
// stage reads them; the others changing changes nothing drawn, and a member
// changed while another program was bound reaches its program at its bind.
TEST_F(KglslProgramTest, AProgramTakesOnlyTheBlockMembersItsStagesRead)
{
    qix::Ref<ShiftVertex> shiftVertex(new ShiftVertex());
    qix::Ref<LevelFragment> levelFragment(new LevelFragment());
    qix::Ref<LaterFragment> laterFragment(new LaterFragment());
    qix::Ref<PartlyReadGlobals> globals(new PartlyReadGlobals());
    auto& manager = context->getProgramManager();
    auto uniformNames = [&]() {
        std::vector<std::string> names;
        if (const KglslProgramInstance* instance = manager.getBoundKglslProgram())
            for (const auto& uniform : instance->getUniforms())
                names.push_back(uniform.name);
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Step
    {
        const char* what;
        qix::Object* fragment;
        std::function<void()> change;
        double red, green;
        std::vector<std::string> uniforms;
    };
    const std::vector<std::string> levelUniforms{"globals.level", "globals.shift"};
    const std::vector<std::string> laterUniforms{"globals.later", "globals.shift"};
    const Step steps[] = {
        {"first draw", levelFragment.get(),
         [&] {
             globals->shift.setValue(0.25, false);
             globals->level.setValue(0.5, false);
             globals->later.setValue(0.0, false);
         },
         0.25, 0.5, levelUniforms},
        {"only members it does not read change", levelFragment.get(),
         [&] {
             globals->unread.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)));
             globals->counter.setValue(7, false);
             globals->later.setValue(0.625, false);
         },
         0.25, 0.5, levelUniforms},
        {"the member the vertex stage reads", levelFragment.get(), [&] { globals->shift.setValue(0.75, false); }, 0.75,
         0.5, levelUniforms},
        {"the member the fragment stage reads", levelFragment.get(), [&] { globals->level.setValue(0.125, false); },
         0.75, 0.125, levelUniforms},
        {"another program reads what changed before it was bound", laterFragment.get(), [] {}, 0.75, 0.625,
         laterUniforms},
        {"back, with members of both changed meanwhile", levelFragment.get(),
         [&] {
             globals->shift.setValue(0.5, false);
             globals->later.setValue(0.375, false);
         },
         0.5, 0.125, levelUniforms},
        {"and to the other again", laterFragment.get(), [] {}, 0.5, 0.375, laterUniforms},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        bool bound = false;
        auto pixels = draw(shiftVertex.get(), step.fragment, bound, nullptr, nullptr, globals.get());
        ASSERT_TRUE(bound) << reports.joinIntoString("\n");
        EXPECT_EQ(uniformNames(), step.uniforms);
        const Pixel expected{0, toByte(step.green), toByte(step.red), 255};
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{7, 7}})
        {
            const Pixel actual = pixelAt(*pixels, x, y);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(actual[i], expected[i], 1) << x << "," << y << " channel " << i;
        }
    }
    EXPECT_EQ(manager.getNumKglslPrograms(), 2);
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

// With choices inlined, a program reads a flag of the block as the literal
// of its value at binding: one program per value, drawing what the flag read
// as a uniform draws, with no uniform for the flag.
TEST_F(KglslProgramTest, ABlockFlagIsFixedInItsProgramWhenChoicesAreInlined)
{
    makeChain();
    qix::Ref<FlaggedFragment> fragment(new FlaggedFragment());
    qix::Ref<FlaggedGlobals> globals(new FlaggedGlobals());
    globals->level.setValue(0.25, false);
    auto& manager = context->getProgramManager();
    for (const bool inlined : {true, false})
    {
        SCOPED_TRACE(inlined ? "inlined" : "uniform");
        configuration.inlineShaderChoices.setValue(inlined, false);
        const int programsBefore = manager.getNumKglslPrograms();
        for (const bool mirrored : {false, true, false, true})
        {
            SCOPED_TRACE(mirrored ? "mirrored" : "plain");
            globals->mirrored.setValue(mirrored, false);
            bool bound = false;
            auto pixels = draw(vertex.get(), fragment.get(), bound, nullptr, nullptr, globals.get());
            ASSERT_TRUE(bound) << reports.joinIntoString("\n");
            const KglslProgramInstance* instance = manager.getBoundKglslProgram();
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->findUniform("globals.mirrored") == nullptr, inlined);
            EXPECT_NE(instance->findUniform("globals.level"), nullptr);
            const Pixel expected{0, 0, toByte(mirrored ? 0.75 : 0.25), 255};
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 7}})
            {
                const Pixel actual = pixelAt(*pixels, x, y);
                for (size_t i = 0; i < 4; ++i)
                    EXPECT_NEAR(actual[i], expected[i], 1) << x << "," << y << " channel " << i;
            }
        }
        EXPECT_EQ(manager.getNumKglslPrograms() - programsBefore, inlined ? 2 : 1);
    }
    EXPECT_TRUE(errors().isEmpty()) << reports.joinIntoString("\n");
}

namespace
{
// Custom source drawn twice on Mesa: through the dialect (merged into a
// struct, its fragment stage generated) and compiled directly as the GLSL it
// already is. Both read the same varyings from one hand-written vertex stage.
const char* const customVertexText = "#version 330 core\n"
                                     "layout(location = 0) in vec2 position;\n"
                                     "out vec4 var_position;\n"
                                     "out vec2 var_uv;\n"
                                     "void main() { var_uv = position * 0.5 + 0.5;\n"
                                     "  var_position = vec4(position, 0.0, 1.0); gl_Position = var_position; }\n";

const char* const customTargetSource = "struct VertexOut { vec4 position; vec2 uv; };\n"
                                       "struct FragmentOut { vec4 color; };\n"
                                       "struct Image { vec3 iResolution;\n"
                                       "  FragmentOut kglslMain(VertexOut v) { FragmentOut o;\n"
                                       "    o.color = mainImage(v.uv); return o; } };\n";

GLuint linkCustomProgram(GLFunctions& gl, GLuint vertexShader, GLuint fragmentShader)
{
    if (vertexShader == 0 || fragmentShader == 0)
        return 0;
    const GLuint made = gl.createProgram();
    gl.attachShader(made, vertexShader);
    gl.attachShader(made, fragmentShader);
    gl.linkProgram(made);
    GLint linked = 0;
    gl.getProgramiv(made, GL_LINK_STATUS, &linked);
    if (linked != 0)
        return made;
    gl.deleteProgram(made);
    return 0;
}
} // namespace

TEST_F(GLContextTest, CustomSourceDrawsLikeTheSameShaderCompiledDirectly)
{
    struct Case
    {
        const char* name;
        const char* source;
        // The same shader as plain GLSL; Mesa refuses a function that
        // overloads a built-in, so that one is renamed there.
        const char* direct;
    };
    const Case cases[] = {
        {"a struct of the user's own",
         "struct P { float a; vec2 b; };\n"
         "P make(vec2 uv) { P p; p.a = 0.5; p.b = uv * 0.75; return p; }\n"
         "vec4 mainImage(vec2 uv) { P p = make(uv); return vec4(p.b, p.a, 1.0); }\n",
         nullptr},
        {"functions named like built-ins",
         "float clamp(float x) { return clamp(x, 0.25, 0.75); }\n"
         "vec4 mainImage(vec2 uv) { return vec4(clamp(uv.x), clamp(uv.y, 0.0, 0.5), 0.0, 1.0); }\n",
         "float userClamp(float x) { return clamp(x, 0.25, 0.75); }\n"
         "vec4 mainImage(vec2 uv) { return vec4(userClamp(uv.x), clamp(uv.y, 0.0, 0.5), 0.0, 1.0); }\n"},
    };
    const GLuint vertexShader = compile(*gl, GL_VERTEX_SHADER, customVertexText);
    ASSERT_NE(vertexShader, 0u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kglsl::ShaderLibrary shaders(program->getExecutionContext());
        ASSERT_TRUE(shaders.addSource("Image.kglsl", customTargetSource));
        ASSERT_NE(shaders.getCompiledUnit("Image.kglsl"), nullptr);
        auto root = std::make_unique<kglsl::StructSignature>(shaders.findStruct("Image"));
        root->sourceCode = c.source;
        kglsl::ProgramSignature signature(std::move(root), false, nullptr, false);
        std::ostringstream generated;
        ASSERT_TRUE(shaders.generateProgram(signature, kglsl::FragmentStage, generated));
        const std::string direct = std::string("#version 330 core\nin vec4 var_position;\nin vec2 var_uv;\n"
                                               "out vec4 color;\nuniform vec3 iResolution;\n")
                                   + (c.direct != nullptr ? c.direct : c.source)
                                   + "void main() { color = mainImage(var_uv); }\n";

        std::vector<std::vector<Pixel>> drawn;
        for (const std::string& fragmentText : {generated.str(), direct})
        {
            const GLuint fragmentShader = compile(*gl, GL_FRAGMENT_SHADER, fragmentText.c_str());
            const GLuint linked = linkCustomProgram(*gl, vertexShader, fragmentShader);
            if (fragmentShader != 0)
                gl->deleteShader(fragmentShader);
            ASSERT_NE(linked, 0u) << fragmentText;

            auto parameters = colorTarget(8, 8);
            GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
            ASSERT_NE(frameBuffer, nullptr);
            ASSERT_TRUE(frameBuffer->bind());
            context->resetRenderState();
            context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
            gl->useProgram(linked);
            std::vector<float> values;
            addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
            Geometry geometry(values);
            EXPECT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, geometry.getNumVertices()));
            frameBuffer->unbind();
            OwnedColor2dBuffer pixels(PixelFormat::createStandard(true), 8, 8);
            EXPECT_TRUE(frameBuffer->downloadTo(pixels));
            context->releaseManagedFrameBuffer(frameBuffer);
            gl->useProgram(0);
            gl->deleteProgram(linked);

            std::vector<Pixel> read;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    read.push_back(pixelAt(pixels, x, y));
            drawn.push_back(std::move(read));
        }
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0], drawn[1]);
        // Something was drawn: the red channel follows u across the row.
        EXPECT_NE(drawn[1][0][2], drawn[1][7][2]);
    }
    gl->deleteShader(vertexShader);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
