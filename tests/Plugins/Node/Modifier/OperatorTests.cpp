// The operator modifiers' shared base through a stand-in operator that counts
// its computations: when it computes and what it hands on, how its output
// geometry combines the input with the computed geometry in each mode (on a
// renderer that draws nothing, geometries writing down what reaches them),
// the frame kept at each update, the mode saved and loaded as the modifier's
// own, and on Mesa where the output geometry's samples come from, against
// the same hash-based random numbers on the CPU.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Modifier/ModifierTestSupport.h"
#include "qix/DeclarationTestSupport.h"
#include "support/DialectRandom.h"
#include "support/GlslangValidation.h"

#include <Plugins/Node/Modifier/Operator/OperatorNodeModifier.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::shaderSourceLiteral;

// A geometry of the counts it is given, claiming the kinds of primitives it
// has some of, that writes down each update, preparation and draw it gets
// ("input render 3"). Preparations and draws answer false, so that an
// answer of true comes from the geometry combining it.
class ProbeLogGeometry : public kavel::Geometry
{
public:
    void setCounts(uint64_t points, uint64_t lines, uint64_t triangles)
    {
        numPoints = points;
        numLines = lines;
        numTriangles = triangles;
    }

    bool hasProperty(int32_t property) override
    {
        switch (property)
        {
            case kavel::GeometryProperty::points: return numPoints != 0;
            case kavel::GeometryProperty::lines: return numLines != 0;
            case kavel::GeometryProperty::linesAdjacency: return hasLinesAdjacency;
            case kavel::GeometryProperty::triangles: return numTriangles != 0;
            default: return false;
        }
    }
    void update(graphics::GraphicsContext& /*context*/) override { write("update"); }
    bool prepareRender(kavel::GraphicsRenderer& /*renderer*/, int32_t geometryType, bool /*flag*/,
                       juce::String& /*message*/) override
    {
        write("prepare " + juce::String(geometryType));
        return false;
    }
    bool render(kavel::GraphicsRenderer& /*renderer*/, int32_t geometryType, int /*instanceCount*/) override
    {
        write("render " + juce::String(geometryType));
        return false;
    }
    uint64_t getNumPoints() override { return numPoints; }
    uint64_t getNumLines() override { return numLines; }
    uint64_t getNumTriangles() override { return numTriangles; }
    bool isComputed(int32_t /*geometryType*/) override { return computed; }

    juce::String name;
    juce::StringArray* log = nullptr;
    uint64_t numPoints = 0;
    uint64_t numLines = 0;
    uint64_t numTriangles = 0;
    bool hasLinesAdjacency = false;
    bool computed = true;

    QIX_CLASS(ProbeLogGeometry, Geometry)

private:
    void write(const juce::String& what)
    {
        if (log != nullptr)
            log->add(name + " " + what);
    }
};

// The source of a stand-in named `name` that samples (x, seed, 0) on the
// card.
juce::String probeSamplingSource(const char* name, const char* x)
{
    return shaderSourceLiteral(juce::String(R"(
#include "Geometry.kglsl"
struct NAME : Geometry
{
    bool samplePosition(float seed, out vec3 position, out vec3 normal, out vec3 tangent, out vec3 bitangent,
                        out vec2 texCoord, out vec4 color)
    {
        position = vec3(X, seed, 0.0);
        normal = vec3(0.0);
        tangent = vec3(0.0);
        bitangent = vec3(0.0);
        texCoord = vec2(0.0);
        color = vec4(0.0);
        return true;
    }
};
)")
                                   .replace("NAME", name)
                                   .replace("X", x));
}

// Sampled on the card, the input answers (1, seed, 0) ...
class ProbeInputGeometry : public ProbeLogGeometry
{
    QIX_CLASS(ProbeInputGeometry, ProbeLogGeometry,
              .attributes = {{"shaderSourceCode", probeSamplingSource("ProbeInputGeometry", "1.0")}})
};

// ... and the computed geometry (2, seed, 0).
class ProbeComputedGeometry : public ProbeLogGeometry
{
    QIX_CLASS(ProbeComputedGeometry, ProbeLogGeometry,
              .attributes = {{"shaderSourceCode", probeSamplingSource("ProbeComputedGeometry", "2.0")}})
};

// Answers a computed geometry of its own (or none), counting its
// computations and writing down what each was given; its validity fails
// with `problem` when there is one.
class ProbeOperatorModifier : public kavel::OperatorNodeModifier
{
public:
    ProbeOperatorModifier() : computed(new ProbeComputedGeometry()) { computed->name = "computed"; }

    kavel::Geometry* computeOperatorGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& geometry,
                                             kavel::VertexMask* inputMask) override
    {
        ++computations;
        lastInput = &geometry;
        lastMask = inputMask;
        return answersNone ? nullptr : computed.get();
    }

    bool checkValidity(qix::SuccessStatus& result) override
    {
        if (problem.isNotEmpty())
        {
            result.setError(problem);
            return false;
        }
        return OperatorNodeModifier::checkValidity(result);
    }

    qix::Ref<ProbeComputedGeometry> computed;
    int computations = 0;
    kavel::Geometry* lastInput = nullptr;
    kavel::VertexMask* lastMask = nullptr;
    bool answersNone = false;
    juce::String problem;

    QIX_CLASS(ProbeOperatorModifier, OperatorNodeModifier)
};

class ProbeOperatorClasses : public qix::Library
{
public:
    ProbeOperatorClasses()
    {
        declare<ProbeLogGeometry>();
        declare<ProbeInputGeometry>();
        declare<ProbeComputedGeometry>();
        declare<ProbeOperatorModifier>();
    }
    ~ProbeOperatorClasses() override { removeEverything(); }
    juce::String getName() const override { return "NodeModifierOperatorTest"; }
};

class OperatorModifier : public modifiertest::ModifierOnMesa
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ModifierOnMesa::addLibraries(top);
        top.addSubLibrary(new ProbeOperatorClasses());
    }

    void SetUp() override
    {
        ModifierOnMesa::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        probe = plugintest::makeByName<ProbeOperatorModifier>("ProbeOperatorModifier");
        ASSERT_TRUE(probe);
        input.name = "input";
        input.log = &log;
        input.setCounts(5, 7, 11);
        probe->computed->log = &log;
    }

    void TearDown() override
    {
        probe = {};
        ModifierOnMesa::TearDown();
    }

    // The output geometry over the input, in that mode, with a computed
    // geometry of those counts.
    kavel::OperatorGeometry& combine(int32_t mode, uint64_t points, uint64_t lines, uint64_t triangles)
    {
        probe->computed->setCounts(points, lines, triangles);
        probe->getOutputGeometry().operatorMode.setValue(mode);
        probe->update(frame);
        EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), &probe->getOutputGeometry());
        return probe->getOutputGeometry();
    }

    // What reached the geometries since the last call.
    juce::String take()
    {
        const juce::String taken = log.joinIntoString(", ");
        log.clear();
        return taken;
    }

    qix::Ref<ProbeOperatorModifier> probe;
    ProbeInputGeometry input;
    juce::StringArray log;
    kavel::FrameInformation frame;
    kavel::DummyGraphicsRenderer renderer;
};

TEST_F(OperatorModifier, ItComputesAtTheFirstApplicationAfterEachUpdateAndHandsOnWhatItLastComputed)
{
    kavel::OperatorGeometry& output = probe->getOutputGeometry();
    EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), nullptr) << "nothing before the first update";
    EXPECT_EQ(probe->computations, 0);

    probe->update(frame);
    ProbeInputGeometry second;
    kavel::FullVertexMask outer;
    EXPECT_EQ(probe->applyToGeometry(renderer, input, &outer), &output);
    EXPECT_EQ(probe->lastInput, &input);
    EXPECT_EQ(probe->lastMask, &outer) << "the outer mask goes to the computation unchanged";
    EXPECT_EQ(output.operatorGeometry.get(), probe->computed.get());
    EXPECT_EQ(output.geometry.get(), &input);
    // Another renderer or pass of the same frame: the same output over the
    // input it hands in.
    EXPECT_EQ(probe->applyToGeometry(renderer, second, nullptr), &output);
    EXPECT_EQ(probe->computations, 1);
    EXPECT_EQ(output.geometry.get(), &second);
    // Not updated (asleep, not loaded): the last result stays.
    EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), &output);
    EXPECT_EQ(probe->computations, 1);

    // No result is kept for the frame too.
    probe->answersNone = true;
    probe->update(frame);
    EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), nullptr);
    probe->answersNone = false;
    EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), nullptr);
    EXPECT_EQ(probe->computations, 2);
    EXPECT_EQ(output.operatorGeometry.get(), nullptr);

    // The computed geometry goes: the pointer lets go, nothing is handed on.
    probe->update(frame);
    EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), &output);
    probe->computed = {};
    EXPECT_EQ(output.operatorGeometry.get(), nullptr);
    EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), nullptr);
    EXPECT_EQ(probe->computations, 3);
}

TEST_F(OperatorModifier, EachModeCombinesTheKindsTheComputedGeometryHasAndLeavesTheOthersToTheInput)
{
    using kavel::GeometryOperatorMode;
    constexpr int32_t points = graphics::GeometryType::points;
    constexpr int32_t lines = graphics::GeometryType::lines;
    constexpr int32_t triangles = graphics::GeometryType::triangles;
    // The input has 5 points, 7 lines and 11 triangles.
    const struct
    {
        const char* what;
        int32_t mode;
        uint64_t computedLines;
        uint64_t computedTriangles;
        uint64_t numPoints;
        uint64_t numLines;
        uint64_t numTriangles;
        // The kind prepared and drawn, with what reaches the geometries, and
        // whether that goes to the computed geometry.
        int32_t drawn;
        bool computedPath;
        const char* calls;
        const char* updates;
    } cases[] = {
        {"replace, computed lines", GeometryOperatorMode::replace, 3, 0, 5, 3, 11, lines, true,
         "computed prepare 1, computed render 1", "computed update"},
        {"replace, the input's triangles", GeometryOperatorMode::replace, 3, 0, 5, 3, 11, triangles, false,
         "input prepare 3, input render 3", "computed update"},
        {"append, computed lines", GeometryOperatorMode::append, 3, 0, 5, 10, 11, lines, true,
         "input prepare 1, computed prepare 1, input render 1, computed render 1", "input update, computed update"},
        {"append, computed triangles", GeometryOperatorMode::append, 0, 2, 5, 7, 13, triangles, true,
         "input prepare 3, computed prepare 3, input render 3, computed render 3", "input update, computed update"},
        {"append, the input's points", GeometryOperatorMode::append, 0, 2, 5, 7, 13, points, false,
         "input prepare 0, input render 0", "input update, computed update"},
        {"prepend, computed lines", GeometryOperatorMode::prepend, 3, 0, 5, 10, 11, lines, true,
         "computed prepare 1, input prepare 1, computed render 1, input render 1", "computed update, input update"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::OperatorGeometry& output = combine(c.mode, 0, c.computedLines, c.computedTriangles);
        EXPECT_TRUE(output.hasProperty(kavel::GeometryProperty::points));
        EXPECT_TRUE(output.hasProperty(kavel::GeometryProperty::lines));
        EXPECT_TRUE(output.hasProperty(kavel::GeometryProperty::triangles));
        EXPECT_EQ(output.getNumPoints(), c.numPoints);
        EXPECT_EQ(output.getNumLines(), c.numLines);
        EXPECT_EQ(output.getNumTriangles(), c.numTriangles);
        take();
        juce::String message;
        const bool prepared = output.prepareRender(renderer, c.drawn, false, message);
        const bool drawn = output.render(renderer, c.drawn, 1);
        EXPECT_EQ(take(), c.calls);
        // Both geometries answer false: true comes from the computed path,
        // whatever its calls answered; the input's own path answers its false.
        EXPECT_EQ(prepared, c.computedPath);
        EXPECT_EQ(drawn, c.computedPath);
        output.update(gpu());
        EXPECT_EQ(take(), c.updates);
    }

    // Nothing computed: every answer is the input's.
    probe->answersNone = true;
    probe->update(frame);
    EXPECT_EQ(probe->applyToGeometry(renderer, input, nullptr), nullptr);
    kavel::OperatorGeometry& output = probe->getOutputGeometry();
    EXPECT_EQ(output.getNumLines(), 7u);
    EXPECT_FALSE(output.hasProperty(kavel::GeometryProperty::linesAdjacency));
    EXPECT_FALSE(output.hasOperatorPrimitives(lines));
}

TEST_F(OperatorModifier, ComputedKindsAreThoseOfTheComputedGeometryForEachDrawnType)
{
    using kavel::GeometryOperatorMode;
    // isComputed: the computed geometry's answer in replace, both answers
    // outside it, the input's for a kind the computed geometry lacks.
    const struct
    {
        int32_t mode;
        bool inputComputed;
        bool computedComputed;
        bool lines;
        bool triangles;
    } computedCases[] = {
        {GeometryOperatorMode::replace, false, true, true, false},
        {GeometryOperatorMode::replace, true, false, false, true},
        {GeometryOperatorMode::append, false, true, false, false},
        {GeometryOperatorMode::append, true, false, false, true},
        {GeometryOperatorMode::prepend, true, false, false, true},
        {GeometryOperatorMode::prepend, true, true, true, true},
    };
    for (const auto& c : computedCases)
    {
        SCOPED_TRACE(juce::String(c.mode) + " input " + (c.inputComputed ? "known" : "on the card") + ", computed "
                     + (c.computedComputed ? "known" : "on the card"));
        input.computed = c.inputComputed;
        probe->computed->computed = c.computedComputed;
        kavel::OperatorGeometry& output = combine(c.mode, 0, 3, 0);
        EXPECT_EQ(output.isComputed(graphics::GeometryType::lines), c.lines);
        EXPECT_EQ(output.isComputed(graphics::GeometryType::triangles), c.triangles);
    }

    // The drawn type's kind: adjacency triangles are triangles; no type
    // above them has any.
    const struct
    {
        const char* what;
        uint64_t triangles;
        bool linesAdjacency;
        std::array<bool, 6> answers;
    } primitiveCases[] = {
        {"triangles", 2, false, {false, false, false, true, true, false}},
        {"adjacency lines", 0, true, {false, false, true, false, false, false}},
    };
    for (const auto& c : primitiveCases)
    {
        SCOPED_TRACE(c.what);
        probe->computed->hasLinesAdjacency = c.linesAdjacency;
        kavel::OperatorGeometry& output = combine(GeometryOperatorMode::replace, 0, 0, c.triangles);
        for (int32_t type = 0; type < 6; ++type)
            EXPECT_EQ(output.hasOperatorPrimitives(type), c.answers[static_cast<size_t>(type)]) << type;
    }
}

TEST_F(OperatorModifier, AnUpdateKeepsTheFrameAsksForAComputationAndTakesTheStatusFromTheValidity)
{
    frame.time.setValue(3.25, false);
    frame.deltaTime.setValue(0.5, false);
    frame.number.setValue(42, false);
    probe->update(frame);
    EXPECT_DOUBLE_EQ(probe->getUpdatedFrameInformation().time.getValue(), 3.25);
    EXPECT_DOUBLE_EQ(probe->getUpdatedFrameInformation().deltaTime.getValue(), 0.5);
    EXPECT_EQ(probe->getUpdatedFrameInformation().number.getValue(), 42);
    EXPECT_TRUE(probe->isRecomputeRequested());
    EXPECT_TRUE(probe->status.isSuccess());
    EXPECT_EQ(probe->status.getMessage(), "");

    // Its own copy given back: kept as it is, and a computation asked for.
    probe->applyToGeometry(renderer, input, nullptr);
    EXPECT_FALSE(probe->isRecomputeRequested());
    probe->problem = "No points to connect";
    probe->update(probe->getUpdatedFrameInformation());
    EXPECT_DOUBLE_EQ(probe->getUpdatedFrameInformation().time.getValue(), 3.25);
    EXPECT_TRUE(probe->isRecomputeRequested());
    EXPECT_TRUE(probe->status.isError());
    EXPECT_EQ(probe->status.getMessage(), "No points to connect");

    probe->problem = {};
    probe->update(frame);
    EXPECT_TRUE(probe->status.isSuccess());
    EXPECT_EQ(probe->status.getMessage(), "");
}

TEST_F(OperatorModifier, TheModeIsTheModifiersOwnVariableSavedAndLoadedIntoTheOutputGeometry)
{
    const int base = qix::findClass("NodeModifier")->getNumVariables();
    sdktest::expectMemberRows(qix::findClass("OperatorNodeModifier"),
                              std::array{sdktest::MemberRow{"operatorMode", "GeometryOperatorMode"}}, base);
    sdktest::expectMemberRows(qix::findClass("OperatorGeometry"),
                              std::array{sdktest::MemberRow{"operatorGeometry", "WeakPointer(Geometry)"},
                                         sdktest::MemberRow{"operatorMode", "GeometryOperatorMode"}},
                              qix::findClass("DecoratorGeometry")->getNumVariables());
    const sdktest::MemberAttributeRow memberAttributes[] = {
        {"OperatorNodeModifier", "operatorMode", "advanced", "True"},
        {"OperatorNodeModifier", "operatorMode", "default", nullptr},
    };
    sdktest::expectMemberAttributes(memberAttributes);
    const sdktest::ClassAttributeRow classAttributes[] = {
        {"OperatorGeometry", "shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/Operator/OperatorGeometry.kglsl\""},
        {"OperatorNodeModifier", "shaderSourceCodeOrigin", nullptr},
    };
    sdktest::expectClassAttributes(classAttributes);
    ASSERT_NE(qix::findClass("OperatorGeometry")->getAttribute("shaderSourceCode"), nullptr);

    // The values, in order, without display names; a new one replaces.
    auto* modes = dynamic_cast<qix::EnumerationClass*>(qix::findClass("GeometryOperatorMode"));
    ASSERT_NE(modes, nullptr);
    const char* const names[] = {"replace", "append", "prepend"};
    ASSERT_EQ(modes->getNumElements(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(modes->getElementName(i), names[i]);
        EXPECT_EQ(modes->getElementValue(i), i);
        EXPECT_EQ(modes->getElementAttribute(i, "us-en"), "") << names[i];
    }
    const qix::Ref<qix::Object> made(modes->createObject());
    auto* mode = dynamic_cast<kavel::GeometryOperatorMode*>(made.get());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getValue(), kavel::GeometryOperatorMode::replace);

    // The variable is the output geometry's mode, and belongs to the modifier.
    qix::Object* variable = probe->getVariableByName("operatorMode");
    EXPECT_EQ(variable, &probe->getOutputGeometry().operatorMode);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->getOwner(), probe.get());
    declarationtest::expectMembersBelongTo(*probe->getClass(), *probe, "the class");
    EXPECT_EQ(probe->getOutputGeometry().operatorMode.getValue(), kavel::GeometryOperatorMode::replace);

    ASSERT_TRUE(plugintest::loadText(*probe, "{operatorMode=\"append\"}"));
    EXPECT_EQ(probe->getOutputGeometry().operatorMode.getValue(), kavel::GeometryOperatorMode::append);
    const qix::StatePtr saved = probe->exportToState(false);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->findVariable("operatorMode"), nullptr) << saved->toText();
    const auto loaded = plugintest::makeByName<ProbeOperatorModifier>("ProbeOperatorModifier");
    ASSERT_TRUE(loaded);
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded->loadFromState(context, *saved));
    EXPECT_EQ(loaded->getOutputGeometry().operatorMode.getValue(), kavel::GeometryOperatorMode::append);
    EXPECT_EQ(loaded->exportToState(false)->toText(), saved->toText());
}

TEST_F(OperatorModifier, OnTheCardSamplesComeFromTheComputedGeometryInReplaceAndFromEitherHalfAndHalfOtherwise)
{
    kavel::OperatorGeometry& output = probe->getOutputGeometry();
    modifiertest::SamplingTestProbe sampling;
    sampling.geometry.set(&output, false);

    // The sampling stage over the output geometry passes the reference
    // compiler, after the renderer's vertex stage.
    combine(kavel::GeometryOperatorMode::replace, 0, 3, 0);
    kavel::GraphicsRendererGlobals globals;
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&sampling, false);
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    const auto generate = [&](qix::Object& object, int32_t stage) {
        const auto signature = gpu().createProgramSignature(&object, stage, false, &globals);
        graphics::KglslShader shader(stage);
        return signature != nullptr && shader.generate(*gpu().getShaderLibrary(), *signature)
                   ? shader.getSource().toStdString()
                   : std::string();
    };
    const std::vector<std::pair<std::string, std::string>> stages = {{generate(vertex, kglsl::VertexStage), "vert"},
                                                                     {generate(blend, kglsl::FragmentStage), "frag"}};
    ASSERT_FALSE(stages[0].first.empty());
    ASSERT_FALSE(stages[1].first.empty());
    const auto validation = glslangtest::validateGlsl(stages);
    EXPECT_TRUE(validation.passed) << validation.output;

    for (int32_t mode : {kavel::GeometryOperatorMode::replace, kavel::GeometryOperatorMode::append,
                         kavel::GeometryOperatorMode::prepend})
    {
        SCOPED_TRACE(mode);
        combine(mode, 0, 3, 0);
        const auto pixels = inFrame(
            [&](kavel::GraphicsRenderer& renderer) {
                if (renderer.beginDraw(sampling, nullptr))
                {
                    renderer.drawQuad();
                    renderer.endDraw();
                }
            },
            modifiertest::samplingSide, modifiertest::samplingSide);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(modifiertest::samplingSide * modifiertest::samplingSide));
        int fromInput = 0;
        for (int i = 0; i < modifiertest::samplingSide * modifiertest::samplingSide; ++i)
        {
            const float seed = static_cast<float>(i) + 0.5f;
            // Outside replace one draw picks the geometry, which samples
            // with the next seed.
            const bool input = mode != kavel::GeometryOperatorMode::replace && dialectrandom::random(seed) > 0.5f;
            const glm::vec4 expected(input ? 1.0f : 2.0f,
                                     mode != kavel::GeometryOperatorMode::replace ? seed + 1.0f : seed, 0.0f, 1.0f);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(pixels[static_cast<size_t>(i)][k], expected[k]) << "pixel " << i << " component " << k;
            fromInput += input ? 1 : 0;
        }
        if (mode == kavel::GeometryOperatorMode::replace)
            EXPECT_EQ(fromInput, 0);
        else
        {
            EXPECT_GT(fromInput, modifiertest::samplingSide * modifiertest::samplingSide * 2 / 5);
            EXPECT_LT(fromInput, modifiertest::samplingSide * modifiertest::samplingSide * 3 / 5);
        }
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
