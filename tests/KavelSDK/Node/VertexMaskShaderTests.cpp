// The mask algebra on a real Mesa context, in the vertex stage where masks
// run: a table of vertex modifiers drawn as points into a float target, one
// point per row, each point's vertex record run through its row's modifier
// and written out as its colour, against the same formulas on the CPU.

#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Node/ProbeStageTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sdkshadertest::shaderSourceLiteral;

// Answers the triple it is given, or the smoothing step it receives as its
// value.
class AnsweringTestMask : public kavel::VertexMask
{
public:
    graphics::Vector4d answer;
    qix::Boolean answerStep;

    QIX_CLASS(AnsweringTestMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct AnsweringTestMask : VertexMask
{
    vec3 answer;
    bool answerStep;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        if (answerStep)
            return vec3(smoothingEpsilon, 0.0, 0.0);
        return answer;
    }
};
)")}},
              .members = {{QIX_MEMBER(answer)}, {QIX_MEMBER(answerStep)}})
};

// Writes the intensity and derivatives it receives into the vertex colour.
class RecordingTestModifier : public kavel::VertexModifier
{
    QIX_CLASS(RecordingTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct RecordingTestModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.color = vec4(intensity, intensityDerivatives, 1.0);
    }
};
)")}})
};

// Writes the computeMask of its mask, before the mask's own clamp, into the
// vertex colour.
class RawMaskTestModifier : public kavel::VertexModifier
{
public:
    qix::WeakPointer<kavel::VertexMask> mask;

    QIX_CLASS(RawMaskTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
#include "VertexModifier.kglsl"
struct RawMaskTestModifier : VertexModifier
{
    VertexMask mask;

    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.color = vec4(mask.computeMask(attributes, EPSILON), 1.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(mask)}})
};

// Writes maskBlend1 (into red) or maskBlend4 of its operands into the vertex
// colour; the float form leaves alpha 1.
class BlendTestModifier : public kavel::VertexModifier
{
public:
    qix::Integer mode;
    graphics::Vector4d target;
    graphics::Vector4d source;
    qix::Real amount;
    qix::Boolean four;

    QIX_CLASS(
        BlendTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
#include "VertexModifier.kglsl"
struct BlendTestModifier : VertexModifier
{
    int mode;
    vec4 target;
    vec4 source;
    float amount;
    bool four;

    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        if (four)
        {
            vec4 t = target;
            maskBlend4(mode, t, source, amount);
            attributes.color = t;
        }
        else
        {
            float t = target.x;
            maskBlend1(mode, t, source.x, amount);
            attributes.color = vec4(t, 0.0, 0.0, 1.0);
        }
    }
};
)")}},
        .members = {
            {QIX_MEMBER(mode)}, {QIX_MEMBER(target)}, {QIX_MEMBER(source)}, {QIX_MEMBER(amount)}, {QIX_MEMBER(four)}})
};

// Each point is a row of the table, its number in its red: the vertex record
// runs through that row's modifier and leaves in the colour what it wrote.
class ModifierRowsTestVertex : public qix::Object
{
public:
    qix::Selection<kavel::VertexModifier> rows;

    QIX_CLASS(ModifierRowsTestVertex, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
#include "NodeProbeTypes.kglsl"
struct ModifierRowsTestVertex
{
    VertexModifier rows[];

    NodeProbeVertexOut kglslMain(NodeProbeVertexIn v)
    {
        VertexAttributes a = nodeProbeVertex();
        int row = int(v.color.r + 0.5);
        for (int i = 0; i < rows.length; ++i)
            if (i == row)
                rows[i].modify(a);
        NodeProbeVertexOut o;
        o.position = vec4(v.position, 0.0, 1.0);
        o.color = a.color;
        o.uv = v.position * 0.5 + 0.5;
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(rows)}})
};

// The colour the vertex stage gave.
class VertexColorTestFragment : public qix::Object
{
    QIX_CLASS(VertexColorTestFragment, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "NodeProbeTypes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct VertexColorTestFragment
{
    ColorFragmentOutputAttributes kglslMain(NodeProbeVertexOut v)
    {
        ColorFragmentOutputAttributes o;
        o.color0 = v.color;
        return o;
    }
};
)")}})
};

// Lifts vertices along their normal by its intensity and shows the lift in
// red.
class LiftTestModifier : public kavel::VertexModifier
{
    QIX_CLASS(LiftTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct LiftTestModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position += attributes.normal * intensity;
        attributes.color = vec4(intensity, 0.0, 0.0, 1.0);
    }
};
)")}})
};

// From 0 at x = 0 to 1 at x = 1, across the target.
class RampTestMask : public kavel::VertexMask
{
    QIX_CLASS(RampTestMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct RampTestMask : VertexMask
{
    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(attributes.position.x, 1.0, 0.0);
    }
};
)")}})
};

class MaskProbeLibrary : public qix::Library
{
public:
    MaskProbeLibrary()
    {
        declare<nodetest::NodeProbeIncludes>();
        declare<AnsweringTestMask>();
        declare<RecordingTestModifier>();
        declare<RawMaskTestModifier>();
        declare<BlendTestModifier>();
        declare<ModifierRowsTestVertex>();
        declare<VertexColorTestFragment>();
        declare<LiftTestModifier>();
        declare<RampTestMask>();
    }
    juce::String getName() const override { return "MaskProbeTest"; }
};

// --- the formulas on the CPU ---------------------------------------------------------------------

glm::vec3 blendOnCpu(int mode, glm::vec3 target, glm::vec3 source, float opacity)
{
    switch (mode)
    {
        case 0: return target + opacity * source;
        case 1: return target - opacity * source;
        case 2: return target * glm::mix(glm::vec3(1.0f), source, opacity);
        case 3: return glm::mix(target, source, opacity);
        default: return target;
    }
}

struct Entry
{
    glm::vec3 answer;
    int mode = 0;
    float opacity = 1.0f;
    bool inverse = false;
};

glm::vec3 compositeOnCpu(const Entry& e, glm::vec3 target)
{
    glm::vec3 source = e.answer;
    source.x = std::clamp(source.x, 0.0f, 1.0f);
    if (e.inverse)
        source = glm::vec3(1.0f - source.x, -source.y, -source.z);
    return blendOnCpu(e.mode, target, source, e.opacity);
}

glm::vec3 computeOnCpu(const Entry& e)
{
    return compositeOnCpu(e, glm::vec3(0.0f));
}

glm::vec3 compositeListOnCpu(const std::vector<Entry>& entries)
{
    glm::vec3 result(0.0f);
    for (const Entry& e : entries)
        result = compositeOnCpu(e, result);
    return result;
}

class VertexMaskShaders : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new MaskProbeLibrary(); }

    // An object of the test's, kept until its end.
    template <typename T>
    T* make()
    {
        objects.push_back(std::make_unique<T>());
        return static_cast<T*>(objects.back().get());
    }

    AnsweringTestMask* makeMask(const Entry& e)
    {
        AnsweringTestMask* mask = make<AnsweringTestMask>();
        mask->answer.setVector(glm::vec4(e.answer, 0.0f));
        mask->blendingMode.setValue(e.mode);
        mask->opacity.setValue(e.opacity, false);
        mask->inverse.setValue(e.inverse, false);
        return mask;
    }

    // A row of the mask's compute: the apply-mask modifier hands the recording
    // modifier the mask's value and derivatives as its intensity and theirs.
    kavel::ApplyMaskVertexModifier* applyRow(kavel::VertexMask& mask, double normalsSmoothing = 0.5)
    {
        auto* apply = make<kavel::ApplyMaskVertexModifier>();
        apply->modifier.set(make<RecordingTestModifier>(), false);
        apply->mask.set(&mask, false);
        apply->normalsSmoothing.setValue(normalsSmoothing, false);
        return apply;
    }

    // A row of the mask's computeMask, before its own clamp.
    RawMaskTestModifier* rawRow(kavel::VertexMask& mask)
    {
        auto* raw = make<RawMaskTestModifier>();
        raw->mask.set(&mask, false);
        return raw;
    }

    // The rows as points of one draw, row k at pixel k of a one-row float
    // target, read back in row order.
    std::vector<glm::vec4> drawRows(const std::vector<kavel::VertexModifier*>& rows)
    {
        rowsVertex.rows.clear(false);
        for (kavel::VertexModifier* row : rows)
            rowsVertex.rows.add(row, false, false);
        const int count = static_cast<int>(rows.size());
        std::vector<float> values;
        for (int k = 0; k < count; ++k)
            values.insert(values.end(), {(2.0f * static_cast<float>(k) + 1.0f) / static_cast<float>(count) - 1.0f, 0.0f,
                                         static_cast<float>(k), 0.0f, 0.0f, 1.0f});
        return drawFloatVertices(rowsVertex, colorFragment, count, 1, values, graphics::PrimitiveType::points);
    }

    // The row's value and derivatives, with the alpha its modifier wrote.
    static void expectRow(const glm::vec4& actual, const glm::vec3& expected)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(actual[k], expected[k], 1e-5f) << "component " << k;
        EXPECT_EQ(actual[3], 1.0f) << "the row's modifier did not run on its point";
    }

    std::vector<std::unique_ptr<qix::Object>> objects;
    ModifierRowsTestVertex rowsVertex;
    VertexColorTestFragment colorFragment;
};

TEST_F(VertexMaskShaders, MasksClampInvertBlendAndCompositeAsTheFormulasSay)
{
    enum class Kind
    {
        single,
        composite,
        compositeRaw,
        multiply
    };
    struct Case
    {
        const char* name;
        Kind kind;
        std::vector<Entry> entries;
        glm::vec3 expected; // the numbers the formulas give, to check the reference too
    };
    const Case cases[] = {
        {"a value above 1 contributes 1, derivatives unclamped",
         Kind::single,
         {{{1.7f, 0.3f, -0.4f}}},
         {1.0f, 0.3f, -0.4f}},
        {"a value below 0 contributes 0", Kind::single, {{{-0.2f, 0.5f, 0.5f}}}, {0.0f, 0.5f, 0.5f}},
        {"inverse", Kind::single, {{{0.2f, 0.5f, -1.0f}, 0, 1.0f, true}}, {0.8f, -0.5f, 1.0f}},
        {"remove", Kind::single, {{{0.25f, 0.1f, 0.0f}, 1, 0.5f}}, {-0.125f, -0.05f, 0.0f}},
        {"add then multiply at half opacity",
         Kind::composite,
         {{{0.3f, 0.0f, 0.0f}}, {{0.5f, 0.0f, 0.0f}, 2, 0.5f}},
         {0.225f, 0.0f, 0.0f}},
        {"multiply at opacity 0 leaves the target",
         Kind::composite,
         {{{0.3f, 0.2f, 0.0f}}, {{0.9f, 0.0f, 0.0f}, 2, 0.0f}},
         {0.3f, 0.2f, 0.0f}},
        {"replace at half opacity gives the midpoint",
         Kind::composite,
         {{{0.3f, 0.2f, 0.0f}}, {{0.9f, 0.0f, 0.4f}, 3, 0.5f}},
         {0.6f, 0.1f, 0.2f}},
        {"mode 7 leaves the target",
         Kind::composite,
         {{{0.3f, 0.2f, 0.0f}}, {{0.9f, 0.5f, 0.5f}, 7, 1.0f}},
         {0.3f, 0.2f, 0.0f}},
        {"two adds of 0.6 clamp to 1 in the composite",
         Kind::composite,
         {{{0.6f, 0.0f, 0.0f}}, {{0.6f, 0.0f, 0.0f}}},
         {1.0f, 0.0f, 0.0f}},
        {"two adds of 0.6 are 1.2 before the composite's clamp",
         Kind::compositeRaw,
         {{{0.6f, 0.0f, 0.0f}}, {{0.6f, 0.0f, 0.0f}}},
         {1.2f, 0.0f, 0.0f}},
        {"an empty composite", Kind::composite, {}, {0.0f, 0.0f, 0.0f}},
        {"a multiply mask takes the product rule",
         Kind::multiply,
         {{{0.5f, 0.2f, 0.0f}}, {{0.4f, 0.0f, 0.1f}}},
         {0.2f, 0.08f, 0.05f}},
    };
    std::vector<kavel::VertexModifier*> rows;
    std::vector<glm::vec3> references;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        glm::vec3 reference(0.0f);
        kavel::VertexMask* mask = nullptr;
        switch (c.kind)
        {
            case Kind::single:
                reference = computeOnCpu(c.entries[0]);
                mask = makeMask(c.entries[0]);
                break;
            case Kind::composite:
            case Kind::compositeRaw: {
                auto* composite = make<kavel::CompositeVertexMask>();
                for (const Entry& e : c.entries)
                    composite->masks.add(makeMask(e), false, false);
                const glm::vec3 total = compositeListOnCpu(c.entries);
                reference = c.kind == Kind::compositeRaw ? total : computeOnCpu({total});
                mask = composite;
                break;
            }
            case Kind::multiply: {
                auto* multiply = make<kavel::MultiplyVertexMask>();
                multiply->first.set(makeMask(c.entries[0]), false);
                multiply->second.set(makeMask(c.entries[1]), false);
                const glm::vec3 f = computeOnCpu(c.entries[0]);
                const glm::vec3 s = computeOnCpu(c.entries[1]);
                const glm::vec3 product(f.x * s.x, f.x * s.y + s.x * f.y, f.x * s.z + s.x * f.z);
                reference = computeOnCpu({product});
                mask = multiply;
                break;
            }
        }
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(reference[k], c.expected[k], 1e-6f) << "the reference, component " << k;
        if (c.kind == Kind::compositeRaw)
            rows.push_back(rawRow(*mask));
        else
            rows.push_back(applyRow(*mask));
        references.push_back(reference);
    }
    const std::vector<glm::vec4> drawn = drawRows(rows);
    ASSERT_EQ(drawn.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
    {
        SCOPED_TRACE(cases[k].name);
        expectRow(drawn[k], references[k]);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// A mask that went leaves its address to the next one made there: the
// composite given the new mask holds it, not the empty entry the old one
// left behind.
TEST_F(VertexMaskShaders, ACompositeTakesAMaskMadeWhereAGoneOneWasAsANewMask)
{
    kavel::CompositeVertexMask composite;
    alignas(kavel::FullVertexMask) unsigned char storage[sizeof(kavel::FullVertexMask)];
    auto* first = new (storage) kavel::FullVertexMask();
    composite.setMasks({first});
    ASSERT_EQ(composite.masks.getElement(0), first);
    std::destroy_at(first);
    auto* second = new (storage) kavel::FullVertexMask();
    composite.setMasks({second});
    EXPECT_EQ(composite.masks.size(), 1);
    EXPECT_EQ(composite.masks.getElement(0), second);
    composite.setMasks({});
    std::destroy_at(second);
}

TEST_F(VertexMaskShaders, TheApplyMaskModifierScalesByTheMaskAndSmoothsBySteps)
{
    struct Case
    {
        const char* name;
        Entry mask;
        bool answerStep;
        double normalsSmoothing;
        glm::vec3 expected; // intensity, d tangent, d bitangent
    };
    const Case cases[] = {
        {"a mask of value 0 gives intensity 0", {{0.0f, 0.0f, 0.0f}}, false, 0.5, {0.0f, 0.0f, 0.0f}},
        {"the mask's value and derivatives", {{0.5f, 0.2f, -0.3f}}, false, 0.5, {0.5f, 0.2f, -0.3f}},
        {"no smoothing steps 0.0001", {}, true, 0.0, {0.0001f, 0.0f, 0.0f}},
        {"half smoothing steps 10^-2.5", {}, true, 0.5, {static_cast<float>(std::pow(10.0, -2.5)), 0.0f, 0.0f}},
        {"full smoothing steps 0.1", {}, true, 1.0, {0.1f, 0.0f, 0.0f}},
    };
    EXPECT_DOUBLE_EQ(kavel::ApplyMaskVertexModifier().normalsSmoothing.getValue(), 0.5);
    std::vector<kavel::VertexModifier*> rows;
    for (const Case& c : cases)
    {
        AnsweringTestMask* mask = makeMask(c.mask);
        mask->answerStep.setValue(c.answerStep, false);
        rows.push_back(applyRow(*mask, c.normalsSmoothing));
    }
    const std::vector<glm::vec4> drawn = drawRows(rows);
    ASSERT_EQ(drawn.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
    {
        SCOPED_TRACE(cases[k].name);
        expectRow(drawn[k], cases[k].expected);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(VertexMaskShaders, TheBlendsOfOneAndFourComponentsFollowTheirModeAndLeaveAnUnknownOneAlone)
{
    const glm::vec4 target(0.4f, 0.2f, -0.5f, 0.8f);
    const glm::vec4 source(0.6f, 1.0f, 0.5f, 0.25f);
    const float amount = 0.5f;
    struct Case
    {
        const char* name;
        int mode;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {"add", 0, target + amount * source},
        {"remove", 1, target - amount * source},
        {"multiply", 2, target * glm::mix(glm::vec4(1.0f), source, amount)},
        {"replace", 3, glm::mix(target, source, amount)},
        {"an unknown mode", 9, target},
    };
    std::vector<kavel::VertexModifier*> rows;
    for (const bool four : {false, true})
        for (const Case& c : cases)
        {
            auto* row = make<BlendTestModifier>();
            row->mode.setValue(c.mode, false);
            row->target.setVector(target);
            row->source.setVector(source);
            row->amount.setValue(amount, false);
            row->four.setValue(four, false);
            rows.push_back(row);
        }
    // And the full mask through the apply-mask modifier: (1, 0, 0).
    kavel::FullVertexMask* full = make<kavel::FullVertexMask>();
    rows.push_back(applyRow(*full));
    const std::vector<glm::vec4> drawn = drawRows(rows);
    ASSERT_EQ(drawn.size(), rows.size());
    const size_t n = std::size(cases);
    for (size_t k = 0; k < n; ++k)
    {
        SCOPED_TRACE(cases[k].name);
        expectRow(drawn[k], {cases[k].expected.x, 0.0f, 0.0f});
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(drawn[n + k][i], cases[k].expected[i], 1e-5f) << "vec4 component " << i;
    }
    expectRow(drawn.back(), {1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(VertexMaskShaders, AMaskStartsAddingAtFullOpacityUninvertedAndItsProgramsPassTheValidator)
{
    const qix::Ref<qix::Object> made(qix::findClass("FullVertexMask")->createObject());
    for (const kavel::VertexMask* mask :
         {static_cast<const kavel::VertexMask*>(make<AnsweringTestMask>()),
          static_cast<const kavel::VertexMask*>(qix::Object::castTo<kavel::VertexMask>(made.get()))})
    {
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->blendingMode.getValue(), kavel::MaskBlendingMode::add);
        EXPECT_EQ(mask->blendingMode.toString(), "add");
        EXPECT_EQ(mask->opacity.getValue(), 1.0);
        EXPECT_FALSE(mask->inverse.getValue());
    }

    // The composite, the full mask, a multiply and the blends in one program.
    auto* composite = make<kavel::CompositeVertexMask>();
    composite->masks.add(make<kavel::FullVertexMask>(), false, false);
    composite->masks.add(makeMask({{0.3f, 0.1f, 0.0f}, 2, 0.5f, true}), false, false);
    auto* multiply = make<kavel::MultiplyVertexMask>();
    multiply->first.set(composite, false);
    multiply->second.set(make<kavel::FullVertexMask>(), false);
    rowsVertex.rows.clear(false);
    rowsVertex.rows.add(applyRow(*multiply), false, false);
    rowsVertex.rows.add(rawRow(*composite), false, false);
    rowsVertex.rows.add(make<BlendTestModifier>(), false, false);
    const juce::String vertexText = generate(rowsVertex, kglsl::VertexStage);
    const juce::String fragmentText = generate(colorFragment, kglsl::FragmentStage);
    ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << errors().joinIntoString("\n");
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << vertexText;
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

class LiftedPlaneOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new MaskProbeLibrary(); }
};

// The plane, turned from XZ to face the viewer, covers the whole target. The
// node modifier acts on the placed plane: in the vertex stage the placement
// comes first, then the node modifier's vertex modifier, which lifts each
// vertex along its turned normal (into the depth) by the mask (the vertex's
// place across the target) times the intensity, and writes the lift it got
// into its red.
TEST_F(LiftedPlaneOnMesa, AShaderNodeModifierLiftsThePlaneByItsMaskAtItsIntensity)
{
    qix::Ref<kavel::PlaneGeometry> plane(new kavel::PlaneGeometry());
    ASSERT_EQ(plane->precision.x.getValue(), 10);
    ASSERT_EQ(plane->precision.y.getValue(), 10);
    kavel::HomogeneousTransformGeometry facing;
    facing.geometry.set(plane.get(), true);
    facing.localMatrix.setMatrix(glm::translate(glm::mat4(1.0f), {0.5f, 0.5f, 0.0f})
                                 * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {1.0f, 0.0f, 0.0f}));
    qix::Class* modifierClass = qix::findClass("ShaderVertexNodeModifier(LiftTestModifier)");
    ASSERT_NE(modifierClass, nullptr);
    qix::Ref<kavel::ShaderVertexNodeModifier> modifier(
        qix::Object::castTo<kavel::ShaderVertexNodeModifier>(modifierClass->createObject()));
    ASSERT_NE(modifier.get(), nullptr);
    const float intensity = 0.8f;
    modifier->intensity.setValue(intensity, false);
    modifier->masks.append(new RampTestMask(), false);
    kavel::Geometry* lifted = modifier->applyToGeometry(*renderer, facing, nullptr);
    ASSERT_NE(lifted, nullptr) << reports.joinIntoString("\n");
    kavel::ColorAttributesFragmentColorShader colorShader;
    renderer->drawGeometry(colorShader, *lifted, graphics::GeometryType::triangles);
    const auto pixels = readPixels();
    int mismatches = 0;
    for (int y = 1; y < height; y += 6)
        for (int x = 1; x < width; x += 6)
        {
            const float lift = intensity * (x + 0.5f) / width;
            const renderertest::Rgba p = at(pixels, x, y);
            if ((std::abs(p[0] - lift * 255.0f) > 2.0f || p[3] != 255) && ++mismatches <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << ": red " << p[0] << ", alpha " << p[3]
                              << "; the lift there is " << lift;
        }
    EXPECT_EQ(mismatches, 0);
    plane->releaseGraphicsResources(*context);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    EXPECT_TRUE(serviceReports.isEmpty()) << serviceReports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
