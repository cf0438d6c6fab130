// Program generation: instances of the signature's structs, member functions
// made free, stage entry code, dependent structs and function order, custom
// source merged into a struct, constant folding, and every generated program
// checked by glslangValidator (vertex and fragment linked together).
#include <kglsl/ConstantFolding.h>
#include <kglsl/ExtractMemberFunctionRewriter.h>
#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/ProgramGenerator.h>
#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include "RewriteTestSupport.h"
#include "support/GlslangValidation.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <qix/core/ExecutionContext.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

using namespace kglsl;
using Events = std::vector<std::string>;

class Recorder : public qix::ExecutionContextView
{
public:
    explicit Recorder(Events& events) : events(events) {}
    void enterScope(const juce::String&) override {}
    void leaveScope() override {}
    void warning(const juce::String& text) override { events.push_back("warning " + text.toStdString()); }
    void error(const juce::String& text) override { events.push_back("error " + text.toStdString()); }
    void information(const juce::String&) override {}

private:
    Events& events;
};

using glslangtest::Validation;

Validation validate(const std::vector<std::pair<std::string, std::string>>& stages)
{
    return glslangtest::validateGlsl(stages);
}

class ProgramGenerationTest : public ::testing::Test
{
protected:
    ProgramGenerationTest() { context.addView(new Recorder(events)); }

    Events takeErrors()
    {
        Events errors;
        for (const std::string& event : events)
            if (event.rfind("error ", 0) == 0)
                errors.push_back(event.substr(6));
        events.clear();
        return errors;
    }

    void load(const std::string& name, const std::string& source)
    {
        ASSERT_TRUE(library.addSource(name, source));
        ASSERT_NE(library.getCompiledUnit(name), nullptr) << source;
    }

    ShaderStruct* find(const std::string& name)
    {
        ShaderStruct* found = library.findStruct(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::unique_ptr<ProgramSignature> signature(std::unique_ptr<StructSignature> root, bool folding = false,
                                                ShaderStruct* globals = nullptr, bool vargs = false)
    {
        return std::make_unique<ProgramSignature>(std::move(root), vargs, globals, folding);
    }

    std::string generate(const ProgramSignature& program, int32_t stage, bool expected = true)
    {
        std::ostringstream text;
        EXPECT_EQ(library.generateProgram(program, stage, text), expected) << text.str();
        return text.str();
    }

    Events events;
    qix::ExecutionContext context;
    ShaderLibrary library{context};
};

const char* const kVertexTypes = R"(
struct VertexIn { vec3 position; vec2 uv; };
struct VertexOut { vec4 position; vec2 uv; };
struct FragmentOut { vec4 color; };
)";

const char* const kPassThrough = R"(
struct PassThrough { float scale; VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = vec4(v.position * scale, 1.0); o.uv = v.uv; return o; } };
)";

const char* const kPassThroughVertexText = R"(#version 330 core

/// Dependent structs ///
struct VertexOut
{
  vec4 position;
  vec2 uv;
};
struct VertexIn
{
  vec3 position;
  vec2 uv;
};

/// Structs ///
struct PassThrough_0
{
  float scale;
};

/// Variables ///
uniform PassThrough_0 vertexShader;

in vec3 position;

in vec2 uv;

out vec4 var_position;

out vec2 var_uv;


/// Functions ///
VertexOut PassThrough_0_kglslMain(const PassThrough_0 _this_, VertexIn v)
{
  VertexOut o;
  o.position = vec4(v.position * _this_.scale, 1.0);
  o.uv = v.uv;
  return o;
}


void main()
{
  VertexOut res = PassThrough_0_kglslMain(vertexShader, VertexIn(position, uv));
  var_position = res.position;
  var_uv = res.uv;
  gl_Position = res.position;
}



)";

TEST_F(ProgramGenerationTest, ASimpleVertexShaderPrintsEverySection)
{
    load("Types.kglsl", kVertexTypes);
    load("PassThrough.kglsl", std::string("#include \"Types.kglsl\"\n") + kPassThrough);
    auto program = signature(std::make_unique<StructSignature>(find("PassThrough")));
    const std::string text = generate(*program, VertexStage);
    EXPECT_EQ(text, kPassThroughVertexText);
    EXPECT_EQ(takeErrors(), Events{});
    const Validation validation = validate({{text, "vert"}});
    EXPECT_TRUE(validation.passed) << validation.output << text;
}

// A vertex/fragment pair from structs with member functions, an interface
// bound to instances, an array of bound instances, constants, uniforms of the
// globals struct and loops.
const char* const kShading = R"(
#include "Types.kglsl"
struct Globals { float time; mat4 projection; };
interface Modifier { vec4 apply(vec4 c); };
struct Tint : Modifier { vec4 tint; vec4 apply(vec4 c) { return c * tint; } };
struct Gain : Modifier { float gain; bool invert; vec4 apply(vec4 c) { if (invert) return vec4(1.0) - c * gain; return c * gain; } };
struct Texture { sampler2D image; vec4 sample(vec2 uv) { return texture(image, uv); } };
struct Shade {
  Texture tex;
  Modifier mods[];
  float k;
  int count;
  vec4 base() { vec4 c = tex.sample(vec2(0.5)); for (int i = 0; i < mods.length; ++i) c = mods[i].apply(c); return c; }
  float twice(float x) { return mul(x, 2.0) * k; }
  FragmentOut kglslMain(VertexOut v) {
    FragmentOut o;
    vec4 c = base();
    float sum = 0.0;
    for (int j = 0; j < count; j++) sum += twice(float(j)) + globals.time;
    o.color = c * sum;
    return o;
  }
};
struct Project {
  VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = mul(globals.projection, vec4(v.position, 1.0)); o.uv = v.uv; return o; }
};
)";

std::unique_ptr<StructSignature> shadeSignature(ShaderLibrary& library)
{
    auto root = std::make_unique<StructSignature>(library.findStruct("Shade"));
    auto tint = std::make_unique<StructSignature>(library.findStruct("Tint"));
    auto gain = std::make_unique<StructSignature>(library.findStruct("Gain"));
    gain->addReal("gain", -0.5);
    gain->addBoolean("invert", true);
    std::vector<std::unique_ptr<StructSignature>> mods;
    mods.push_back(std::move(tint));
    mods.push_back(std::move(gain));
    root->addStructureArray("mods", std::move(mods));
    root->addInteger("count", -3);
    return root;
}

TEST_F(ProgramGenerationTest, AVertexFragmentPairFromStructsPassesGlslangLinked)
{
    // The check itself must be able to fail.
    EXPECT_FALSE(validate({{"#version 330 core\nvoid main()\n{\n  undeclared = 1;\n}\n", "frag"}}).passed);

    load("Types.kglsl", kVertexTypes);
    load("Shading.kglsl", kShading);
    ASSERT_EQ(takeErrors(), Events{});
    for (const bool folding : {false, true})
    {
        auto vertex = signature(std::make_unique<StructSignature>(find("Project")), folding, find("Globals"));
        auto fragment = signature(shadeSignature(library), folding, find("Globals"));
        const std::string vertexText = generate(*vertex, VertexStage);
        const std::string fragmentText = generate(*fragment, FragmentStage);
        const Validation validation = validate({{vertexText, "vert"}, {fragmentText, "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << vertexText << fragmentText;

        EXPECT_NE(fragmentText.find("uniform Globals globals;\n"), std::string::npos);
        EXPECT_NE(fragmentText.find("/// Dependent structs ///\nstruct Globals\n"), std::string::npos) << fragmentText;
        EXPECT_NE(fragmentText.find("in vec4 var_position;"), std::string::npos);
        EXPECT_NE(fragmentText.find("out vec4 color;"), std::string::npos);
        EXPECT_NE(fragmentText.find("color = res.color;"), std::string::npos);
        EXPECT_NE(vertexText.find("o.position = ((vec4(v.position, 1.0)) * (globals.projection));"), std::string::npos)
            << vertexText;
        EXPECT_NE(fragmentText.find("c = Tint_0_apply(_this_.mods_0, c);\n"), std::string::npos) << fragmentText;
        EXPECT_NE(fragmentText.find("c = Gain_0_apply(_this_.mods_1, c);\n"), std::string::npos);
        EXPECT_NE(fragmentText.find("vec4 c = Texture_0_sample(_this_.tex, vec2(0.5));"), std::string::npos);
        // A struct holding a sampler passed as a const parameter.
        EXPECT_NE(fragmentText.find("vec4 Texture_0_sample(const Texture_0 _this_, vec2 uv)"), std::string::npos);
        EXPECT_LT(fragmentText.find("float Shade_0_twice"), fragmentText.find("FragmentOut Shade_0_kglslMain"));
        std::cout << fragmentText;
    }
    EXPECT_EQ(takeErrors(), Events{});
}

TEST_F(ProgramGenerationTest, ProgramsOfOtherStagesOrRolesAreCachedApart)
{
    load("Types.kglsl", kVertexTypes);
    load("Both.kglsl", R"(#include "Types.kglsl"
struct Both { vec4 tint; VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = vec4(v.position, 1.0) * tint; o.uv = v.uv; return o; } };
struct Holder { Both inner; VertexOut kglslMain(VertexIn v) { return inner.kglslMain(v); } };
)");
    auto program = signature(std::make_unique<StructSignature>(find("Both")));
    const std::string vertexText = generate(*program, VertexStage);
    EXPECT_EQ(vertexText, generate(*program, VertexStage));
    const std::string geometryText = generate(*program, GeometryStage);
    EXPECT_NE(geometryText.find("uniform Both_1 geometryShader;"), std::string::npos) << geometryText;
    EXPECT_NE(geometryText.find("in vec3[] vargs_position;"), std::string::npos) << geometryText;
    EXPECT_NE(geometryText.find("  Both_1_kglslMain(geometryShader);\n"), std::string::npos) << geometryText;
    EXPECT_EQ(find("Both")->instances.size(), 2u);
    auto holder = signature(std::make_unique<StructSignature>(find("Holder")));
    const std::string holderText = generate(*holder, VertexStage);
    EXPECT_EQ(holderText.find("void main()"), holderText.rfind("void main()"));
    EXPECT_NE(holderText.find("Both_2_kglslMain(_this_.inner, v)"), std::string::npos) << holderText;
    const Validation validation = validate({{holderText, "vert"}});
    EXPECT_TRUE(validation.passed) << validation.output << holderText;
    EXPECT_EQ(takeErrors(), Events{});
}

TEST_F(ProgramGenerationTest, FailuresWriteOnlyTheVersionLineAndReport)
{
    load("Types.kglsl", kVertexTypes);
    load("Bad.kglsl", R"(#include "Types.kglsl"
interface Shape { float area(); };
struct Holder { Shape shape; VertexOut kglslMain(VertexIn v) { VertexOut o; return o; } };
struct NoMain { float x; };
struct TwoParameters { VertexOut kglslMain(VertexIn a, VertexIn b) { VertexOut o; return o; } };
struct Flat2 { vec2 position; };
struct NoPosition { vec4 where; };
struct Short { Flat2 kglslMain(VertexIn v) { Flat2 o; return o; } };
struct Lost { NoPosition kglslMain(VertexIn v) { NoPosition o; return o; } };
)");
    ASSERT_EQ(takeErrors(), Events{});
    struct Case
    {
        const char* root;
        bool withBoolean;
        std::string error;
    };
    const Case cases[] = {
        {"Shape", false, "Cannot instantiate interface Shape in signature Shape"},
        {"Holder", true, "Missing type inline for variable 'Holder::shape'"},
        {"NoMain", false, "Could not find main function in NoMain"},
        {"TwoParameters", false, "Invalid number of parameters in TwoParameters::kglslMain()"},
        {"Short", false, "Variable Flat2::position should be of type 'vec3' or 'vec4'"},
        {"Lost", false, "Struct NoPosition has no member variable called 'position'"},
    };
    for (const Case& c : cases)
    {
        auto root = std::make_unique<StructSignature>(find(c.root));
        if (c.withBoolean)
            root->addBoolean("shape", true);
        auto program = signature(std::move(root));
        // A stage whose entry code failed is no program either: false, not
        // a text without main.
        EXPECT_EQ(generate(*program, VertexStage, false), "#version 330 core\n\n") << c.root;
        EXPECT_EQ(takeErrors(), Events{c.error}) << c.root;
    }
    auto again = signature(std::make_unique<StructSignature>(find("NoMain")));
    generate(*again, VertexStage, false);
    EXPECT_EQ(takeErrors(), Events{});
    EXPECT_EQ(find("NoMain")->instances.size(), 1u);
    EXPECT_EQ(find("Holder")->instances.size(), 0u);
}

const char* const kImage = R"(#include "Types.kglsl"
struct Image {
  vec3 iResolution;
  vec3 iChannelResolution0;
  FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = mainImage(v.uv); return o; }
};
struct Pair { Image a; Image b; FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = a.mainImage(v.uv) + b.mainImage(v.uv); return o; } };
)";

TEST_F(ProgramGenerationTest, CustomSourceIsMergedIntoTheStruct)
{
    load("Types.kglsl", kVertexTypes);
    load("Image.kglsl", kImage);
    const std::string user = "uniform float gain;\nfloat scale = 2.0;\nconst float halfway = 0.5;\n"
                             "vec4 mainImage(vec2 uv) { return vec4(uv * gain * scale * halfway, "
                             "iChannelResolution[0].x, 1.0); }\n";
    for (const bool folding : {false, true})
    {
        auto root = std::make_unique<StructSignature>(find("Pair"));
        auto plain = std::make_unique<StructSignature>(find("Image"));
        plain->sourceCode = "vec4 mainImage(vec2 uv) { return vec4(uv, 0.0, 1.0); }";
        auto custom = std::make_unique<StructSignature>(find("Image"));
        custom->sourceCode = user;
        root->addStructure("a", std::move(plain));
        root->addStructure("b", std::move(custom));
        auto program = signature(std::move(root), folding);
        const std::string text = generate(*program, FragmentStage);
        // The folded program asks for the same keys: the cached instances.
        const std::string customName = "Image_1";
        EXPECT_NE(text.find("struct " + customName
                            + "\n{\n  vec3 iResolution;\n  vec3 iChannelResolution0;\n"
                              "  float gain;\n};"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("float " + customName + "_scale;"), std::string::npos) << text;
        EXPECT_NE(text.find("const float " + customName + "_halfway = 0.5;"), std::string::npos) << text;
        EXPECT_NE(text.find("_this_.iChannelResolution0.x"), std::string::npos) << text;
        const Validation validation = validate({{text, "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << text;
    }
    EXPECT_EQ(takeErrors(), Events{});

    // As the root, the custom code's initialisers start its entry function.
    auto custom = std::make_unique<StructSignature>(find("Image"));
    custom->sourceCode = user;
    auto program = signature(std::move(custom));
    const std::string text = generate(*program, FragmentStage);
    EXPECT_NE(text.find("{\n  Image_2_scale = 2.0;\n  FragmentOut o;"), std::string::npos) << text;
    const Validation validation = validate({{text, "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << text;
}

TEST_F(ProgramGenerationTest, UserStructsLeaveNoRegistrationAndBrokenCodeIsTriedAgain)
{
    load("Types.kglsl", kVertexTypes);
    load("Image.kglsl", kImage);
    for (int round = 0; round < 2; ++round)
    {
        auto custom = std::make_unique<StructSignature>(find("Image"));
        custom->sourceCode = "struct Helper { float w; };\nvec4 mainImage(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n"
                             + std::string(round ? "// again\n" : "");
        auto program = signature(std::move(custom));
        generate(*program, FragmentStage);
        EXPECT_EQ(library.findStruct("Helper"), nullptr);
        EXPECT_EQ(library.typeNames.count("Helper"), 0u);
        const Events errors = takeErrors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "Struct Helper is already declared"), 0);
    }

    auto broken = std::make_unique<StructSignature>(find("Image"));
    broken->sourceCode = "vec4 mainImage(vec2 uv) { return ; ; }}";
    auto program = signature(std::move(broken));
    const size_t before = find("Image")->instances.size();
    generate(*program, FragmentStage, false);
    EXPECT_FALSE(takeErrors().empty());
    generate(*program, FragmentStage, false);
    EXPECT_FALSE(takeErrors().empty());
    EXPECT_EQ(find("Image")->instances.size(), before);
}

TEST_F(ProgramGenerationTest, DependentStructsPrintAsPlainStructsBeforeTheirUsers)
{
    load("Types.kglsl", R"(
struct Base { float weight; };
struct Inner { vec3 a; };
struct Outer : Base { Inner inner; float scale() { return weight; } };
struct VertexIn { vec3 position; };
struct FragmentOut { vec4 color; };
)");
    load("Use.kglsl", R"(#include "Types.kglsl"
struct Use { FragmentOut kglslMain(VertexIn v) { FragmentOut f; Outer o; o.weight = 1.0; o.inner.a = v.position; f.color = vec4(o.inner.a, o.weight); return f; } };
)");
    auto program = signature(std::make_unique<StructSignature>(find("Use")));
    const std::string text = generate(*program, FragmentStage);
    const size_t inner = text.find("struct Inner\n{\n  vec3 a;\n};");
    const size_t outer = text.find("struct Outer\n{\n  float weight;\n  Inner inner;\n};");
    EXPECT_NE(inner, std::string::npos) << text;
    EXPECT_LT(inner, outer) << text;
    EXPECT_EQ(text.find(" : Base"), std::string::npos);
    const Validation validation = validate({{text, "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << text;
}

// A struct of the signature is instantiated under a name of its own, while
// the functions that take it as a parameter name the struct: the instance
// is passed as the struct built from its fields, and from the values its
// signature fixed, so that one function takes it and a local alike; the
// struct's own functions called on such a value are made free for it.
TEST_F(ProgramGenerationTest, AnInstancePassedWhereAFunctionTakesItsStructIsPassedAsThatStruct)
{
    load("Types.kglsl", kVertexTypes);
    load("Passing.kglsl", R"(#include "Types.kglsl"
struct Range { float low; float high; };
struct Settings { float gain; int count; Range range; float total() { return gain * float(count); } float unused() { return gain * 2.0; } };
float spread(Settings s) { return s.range.high - s.range.low; }
interface Curve { float shape(float x) { return x; } float apply(float x, Settings s) { float y = 0.0; for (int i = 0; i < s.count; ++i) y += shape(x) * s.gain; return y + spread(s) + s.total(); } };
struct Square : Curve { float bias; float shape(float x) { return x * x + bias; } };
struct Use { Curve curve; Settings settings; FragmentOut kglslMain(VertexOut v) { FragmentOut o; Settings local; local.gain = 0.5; local.count = 2; local.range = Range(0.0, 1.0); o.color = vec4(curve.apply(v.uv.x, settings), curve.apply(v.uv.y, local), spread(settings), 1.0); return o; } };
)");
    ASSERT_EQ(takeErrors(), Events{});
    for (const bool folding : {false, true})
        for (const bool fixedCount : {false, true})
        {
            SCOPED_TRACE(std::string(folding ? "folded" : "not folded") + (fixedCount ? ", count fixed" : ""));
            auto root = std::make_unique<StructSignature>(find("Use"));
            root->addStructure("curve", std::make_unique<StructSignature>(find("Square")));
            auto settings = std::make_unique<StructSignature>(find("Settings"));
            auto range = std::make_unique<StructSignature>(find("Range"));
            range->addReal("low", 0.25);
            settings->addStructure("range", std::move(range));
            if (fixedCount)
                settings->addInteger("count", 3);
            root->addStructure("settings", std::move(settings));
            auto program = signature(std::move(root), folding);
            const std::string text = generate(*program, FragmentStage);
            const Validation validation = validate({{text, "frag"}});
            EXPECT_TRUE(validation.passed) << validation.output << text;
            // Built where it is passed, the fixed values in place.
            EXPECT_NE(text.find(fixedCount ? "Settings(_this_.settings.gain, int(3), Range(float(0.25"
                                           : "Settings(_this_.settings.gain, _this_.settings.count, Range(float(0.25"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("float Square_0_apply(const Square_0 _this_, float x, Settings s)"), std::string::npos);
            // The struct's own function called on the value is made free;
            // the one nothing calls is left out.
            EXPECT_NE(text.find("float Settings_total(const Settings _this_)"), std::string::npos);
            EXPECT_EQ(text.find("Settings_unused"), std::string::npos);
        }
    EXPECT_EQ(takeErrors(), Events{});
}

// A value fixed in a held struct's signature leaves the struct's fields:
// the holder's own reads of it, direct or through a member of a member,
// become the value too.
TEST_F(ProgramGenerationTest, AHolderReadsTheFixedValuesOfTheStructsItHolds)
{
    load("Types.kglsl", kVertexTypes);
    load("Held.kglsl", R"(#include "Types.kglsl"
struct Depth { int levels; float scale; };
struct Content { samplerBuffer data; int count; bool flip; Depth depth; };
struct Reader { Content content; float first() { return content.flip ? 1.0 : 0.0; }
  FragmentOut kglslMain(VertexOut v) { FragmentOut o; float s = 0.0; for (int i = 0; i < content.count; ++i) s += texelFetch(content.data, i).x;
    o.color = vec4(s, first(), float(content.depth.levels) * content.depth.scale, 1.0); return o; } };
)");
    ASSERT_EQ(takeErrors(), Events{});
    for (const bool folding : {false, true})
        for (const bool fixed : {false, true})
        {
            SCOPED_TRACE(std::string(folding ? "folded" : "not folded") + (fixed ? ", values fixed" : ""));
            auto root = std::make_unique<StructSignature>(find("Reader"));
            auto content = std::make_unique<StructSignature>(find("Content"));
            auto depth = std::make_unique<StructSignature>(find("Depth"));
            if (fixed)
            {
                content->addInteger("count", 4);
                content->addBoolean("flip", true);
                depth->addInteger("levels", -2);
            }
            content->addStructure("depth", std::move(depth));
            root->addStructure("content", std::move(content));
            auto program = signature(std::move(root), folding);
            const std::string text = generate(*program, FragmentStage);
            const Validation validation = validate({{text, "frag"}});
            EXPECT_TRUE(validation.passed) << validation.output << text;
            EXPECT_EQ(text.find("content.count") == std::string::npos, fixed) << text;
            EXPECT_EQ(text.find("content.flip") == std::string::npos, fixed) << text;
            EXPECT_EQ(text.find("depth.levels") == std::string::npos, fixed) << text;
            EXPECT_NE(text.find("depth.scale"), std::string::npos) << text;
        }
    EXPECT_EQ(takeErrors(), Events{});
}

TEST_F(ProgramGenerationTest, MethodCallsOnValuesThatAreNoStructStayMethodCalls)
{
    load("Types.kglsl", kVertexTypes);
    load("Len.kglsl", R"(#include "Types.kglsl"
struct Len { FragmentOut kglslMain(VertexOut v) { FragmentOut o; float arr[3]; vec3 w = vec3(1.0); o.color = vec4(float(arr.length()), float(w.length()), 0.0, 1.0); return o; } };
)");
    auto program = signature(std::make_unique<StructSignature>(find("Len")));
    const std::string text = generate(*program, FragmentStage);
    EXPECT_NE(text.find("float(arr.length()), float(w.length())"), std::string::npos) << text;
    // GLSL 3.30 has length() on arrays only.
    std::string arraysOnly = text;
    arraysOnly.replace(arraysOnly.find("float(w.length())"), 17, "0.0");
    const Validation validation = validate({{arraysOnly, "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << text;
}

TEST_F(ProgramGenerationTest, ConstantArgumentsBecomeLiterals)
{
    load("Types.kglsl", kVertexTypes);
    load("Values.kglsl", R"(#include "Types.kglsl"
struct Values { bool b; int n; float x; float tiny; float small;
  FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(b ? float(n) : x, tiny, small, 1.0); return o; } };
)");
    auto root = std::make_unique<StructSignature>(find("Values"));
    root->addBoolean("b", true);
    root->addInteger("n", -3);
    root->addReal("x", 0.5);
    root->addReal("tiny", 1e-12);
    root->addReal("small", -2.5e-7);
    auto program = signature(std::move(root));
    const std::string text = generate(*program, FragmentStage);
    EXPECT_NE(text.find("vec4(true ? float((-3)) : 0.500000000, 1e-12, (-0.000000250), 1.0)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("struct Values_0\n{\n  float _dummy_;\n};"), std::string::npos) << text;
    const Validation validation = validate({{text, "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << text;
}

TEST(LiteralTexts, ValueTextsReadBack)
{
    struct Case
    {
        const char* text;
        bool isInteger;
        bool isDecimal;
        float value;
    };
    const Case cases[] = {
        {"12", true, false, 12.0f},
        {"-7", true, false, -7.0f},
        {"0.250000000", false, true, 0.25f},
        {".5", false, true, 0.5f},
        {"-1.5", false, true, -1.5f},
        {"1e-12", false, true, 1e-12f},
        {"1.2345678e-05", false, true, 1.2345678e-05f},
        {"5.", false, false, 0.0f},
        {"abc", false, false, 0.0f},
        {"1e", false, false, 0.0f},
        {"--1.0", false, true, 1.0f},
        {"", false, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        int32_t integer = 0;
        float real = 0.0f;
        EXPECT_EQ(parseIntegerText(c.text, integer), c.isInteger) << c.text;
        if (c.isInteger)
        {
            EXPECT_EQ(static_cast<float>(integer), c.value) << c.text;
        }
        EXPECT_EQ(parseDecimalText(c.text, real), c.isDecimal) << c.text;
        if (c.isDecimal)
        {
            EXPECT_EQ(real, c.value) << c.text;
        }
    }
}

TEST_F(ProgramGenerationTest, AVertexGeometryFragmentChainLinks)
{
    load("Types.kglsl", R"(
struct VertexIn { vec3 position; vec2 uv; };
struct VertexOut { vec3 position; vec2 uv; float seed; };
struct FragmentOut { vec4 color; };
)");
    // Layouts come from the root's unit only: the geometry stage has its own.
    load("Chain.kglsl", R"(#include "Types.kglsl"
struct Pass { VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = v.position; o.uv = v.uv; o.seed = 1.0; return o; } };
struct Paint { FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(v.uv, v.seed, 1.0); return o; } };
)");
    load("Grow.kglsl", R"(#include "Types.kglsl"
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
struct Grow { float amount;
  VertexOut kglslMain(const VertexOut vertices[]) {
    for (int k = 0; k < 3; ++k) { VertexOut o = vertices[k]; o.position = o.position * amount + vertices[0].position; emitVertex(o); }
  } };
)");
    auto vertex = signature(std::make_unique<StructSignature>(find("Pass")), false, nullptr, true);
    auto geometry = signature(std::make_unique<StructSignature>(find("Grow")), false, nullptr, true);
    auto fragment = signature(std::make_unique<StructSignature>(find("Paint")), false, nullptr, true);
    const std::string vertexText = generate(*vertex, VertexStage);
    const std::string geometryText = generate(*geometry, GeometryStage);
    const std::string fragmentText = generate(*fragment, FragmentStage);
    EXPECT_EQ(takeErrors(), Events{});

    EXPECT_NE(vertexText.find("out float vargs_seed;"), std::string::npos) << vertexText;
    EXPECT_NE(vertexText.find("gl_Position = vec4(res.position.xyz, 1.0);"), std::string::npos) << vertexText;
    EXPECT_NE(geometryText.find(
                  "/// Layouts ///\nlayout (triangles) in ;\nlayout (triangle_strip, max_vertices = 3) out ;\n\n"),
              std::string::npos)
        << geometryText;
    EXPECT_NE(geometryText.find("in float[] vargs_seed;"), std::string::npos) << geometryText;
    EXPECT_NE(geometryText.find("flat out float var_seed;"), std::string::npos) << geometryText;
    EXPECT_NE(geometryText.find("void Grow_0_kglslMain(const Grow_0 _this_)"), std::string::npos) << geometryText;
    EXPECT_NE(geometryText.find("VertexOut o = VertexOut(vargs_position[k], vargs_uv[k], vargs_seed[k]);"),
              std::string::npos)
        << geometryText;
    EXPECT_NE(geometryText.find("_this_.amount + vargs_position[0];"), std::string::npos) << geometryText;
    EXPECT_NE(geometryText.find("gl_Position = vec4(res.position.xyz, 1.0); EmitVertex();"), std::string::npos)
        << geometryText;
    EXPECT_LT(geometryText.find("void emitVertex(const VertexOut res)"), geometryText.find("void Grow_0_kglslMain"));
    EXPECT_NE(fragmentText.find("flat in float var_seed;"), std::string::npos) << fragmentText;

    const Validation validation = validate({{vertexText, "vert"}, {geometryText, "geom"}, {fragmentText, "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << vertexText << geometryText << fragmentText;
}

TEST_F(ProgramGenerationTest, ScreenDerivativesOutsideTheFragmentStageReadAsNone)
{
    // A read that takes its gradients from the screen unless it is given
    // them, as the texture blocks do, called from every stage.
    load("Types.kglsl", R"(
struct VertexIn { vec3 position; vec2 uv; };
struct VertexOut { vec3 position; vec2 uv; };
struct FragmentOut { vec4 color; };
vec2 footprint(vec2 p, vec2 given) { return given != vec2(0.0) ? given : dFdx(p) + dFdy(p) + fwidth(p); }
)");
    load("Stages.kglsl", R"(#include "Types.kglsl"
struct Lift { VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = v.position; o.uv = footprint(v.uv, vec2(0.0)); return o; } };
struct Paint { FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(footprint(v.uv, vec2(0.0)), 0.0, 1.0); return o; } };
)");
    load("Spread.kglsl", R"(#include "Types.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct Spread { VertexOut kglslMain(const VertexOut vertices[]) {
    VertexOut o = vertices[0]; o.uv = footprint(o.uv, vec2(0.001, 0.0)); emitVertex(o); } };
)");
    auto vertex = signature(std::make_unique<StructSignature>(find("Lift")), false, nullptr, true);
    auto geometry = signature(std::make_unique<StructSignature>(find("Spread")), false, nullptr, true);
    auto fragment = signature(std::make_unique<StructSignature>(find("Paint")), false, nullptr, true);
    const std::string vertexText = generate(*vertex, VertexStage);
    const std::string geometryText = generate(*geometry, GeometryStage);
    const std::string fragmentText = generate(*fragment, FragmentStage);
    EXPECT_EQ(takeErrors(), Events{});
    const std::string standIns =
        "#version 330 core\n#define dFdx(p) ((p) * 0.0)\n#define dFdy(p) ((p) * 0.0)\n#define fwidth(p) ((p) * 0.0)\n";
    EXPECT_EQ(vertexText.rfind(standIns, 0), 0u) << vertexText;
    EXPECT_EQ(geometryText.rfind(standIns, 0), 0u) << geometryText;
    EXPECT_EQ(fragmentText.find("#define"), std::string::npos) << fragmentText;
    const Validation validation = validate({{vertexText, "vert"}, {geometryText, "geom"}, {fragmentText, "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << vertexText << geometryText << fragmentText;

    // Generated together over a uniform block, the block's struct is cut
    // down in its place, after the stand-ins.
    load("Block.kglsl", R"(#include "Types.kglsl"
struct Block { float scale; vec4 unread; };
struct ScaledLift { VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = v.position * globals.scale; o.uv = footprint(v.uv, vec2(0.0)); return o; } };
)");
    auto scaled = signature(std::make_unique<StructSignature>(find("ScaledLift")), false, find("Block"), true);
    auto blockGeometry = signature(std::make_unique<StructSignature>(find("Spread")), false, find("Block"), true);
    auto blockFragment = signature(std::make_unique<StructSignature>(find("Paint")), false, find("Block"), true);
    std::array<std::string, 3> texts;
    ASSERT_TRUE(library.generateProgramStages({scaled.get(), blockGeometry.get(), blockFragment.get()}, texts));
    EXPECT_EQ(takeErrors(), Events{});
    EXPECT_EQ(texts[0].rfind(standIns, 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("/// Dependent structs ///\nstruct Block\n{\n  float scale;\n};\n"), std::string::npos)
        << texts[0];
    const Validation together = validate({{texts[0], "vert"}, {texts[1], "geom"}, {texts[2], "frag"}});
    EXPECT_TRUE(together.passed) << together.output << texts[0] << texts[1] << texts[2];
}

TEST_F(ProgramGenerationTest, AStructHoldingItselfFailsInsteadOfRecursing)
{
    load("Types.kglsl", kVertexTypes);
    load("Loop.kglsl", R"(#include "Types.kglsl"
struct Knot { Knot next; float x; FragmentOut kglslMain(VertexOut v) { FragmentOut o; return o; } };
)");
    takeErrors();
    auto program = signature(std::make_unique<StructSignature>(find("Knot")));
    EXPECT_EQ(generate(*program, FragmentStage, false), "#version 330 core\n\n");
    EXPECT_EQ(takeErrors(), Events{"Struct Knot contains itself in signature Knot"});
}

TEST_F(ProgramGenerationTest, MemberReadsCallsAndShadowing)
{
    load("Types.kglsl", kVertexTypes);
    load("Light.kglsl", R"(#include "Types.kglsl"
struct Light { float k;
  float g(float x) { return x; }
  float f(float x) { return k * g(x); }
  float shadow(float k) { float g = k; return g; }
  float none(void) { return k; }
  FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(f(1.0), shadow(2.0), none(), 1.0); return o; } };
)");
    auto program = signature(std::make_unique<StructSignature>(find("Light")));
    const std::string text = generate(*program, FragmentStage);
    EXPECT_NE(
        text.find("float Light_0_f(const Light_0 _this_, float x)\n{\n  return _this_.k * Light_0_g(_this_, x);\n}"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("float Light_0_shadow(const Light_0 _this_, float k)\n{\n  float g = k;\n  return g;\n}"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("float Light_0_none(const Light_0 _this_)\n"), std::string::npos) << text;
    const Validation validation = validate({{text, "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << text;
}

TEST_F(ProgramGenerationTest, VaryingsOfCustomCodeFollowTheStage)
{
    load("Types.kglsl", kVertexTypes);
    load("Image.kglsl", kImage);
    auto custom = std::make_unique<StructSignature>(find("Image"));
    custom->sourceCode = "varying vec3 n;\nvec4 mainImage(vec2 uv) { return vec4(n, 1.0); }\n";
    auto program = signature(std::move(custom));
    const std::string text = generate(*program, FragmentStage);
    EXPECT_NE(text.find("\nin vec3 n;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("return vec4(n, 1.0);"), std::string::npos) << text;
}

// Custom source as users write it: structs of their own, functions named like
// built-ins, members GLSL cannot select. Each program that generation accepts
// must pass glslangValidator; each it refuses must say why.
const char* const kCustomTargets = R"(#include "Types.kglsl"
struct Image { vec3 iResolution; FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = mainImage(v.uv); return o; } };
struct Sampled { sampler2D image; FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = mainImage(v.uv); return o; } };
struct Pair { Image a; Image b; FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = a.mainImage(v.uv) + b.mainImage(v.uv); return o; } };
struct Measured { float length; FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(length); return o; } };
)";

struct CustomCase
{
    const char* name;
    const char* root;                 // the struct instantiated
    const char* source;               // its custom source; for Pair, that of both members
    const char* second;               // for Pair, the source of member b when it differs
    std::vector<std::string> present; // in this order in the text
    std::vector<std::string> absent;
    std::string error; // set: generation answers false with this error
};

TEST_F(ProgramGenerationTest, CustomSourceGivesGlslThatCompilesOrAClearRefusal)
{
    const std::string userStruct = "struct P { float a; };\nP make() { P p; p.a = 0.5; return p; }\n"
                                   "vec4 mainImage(vec2 uv) { return vec4(make().a); }\n";
    const std::string otherP =
        "struct P { vec2 a; };\nvec4 mainImage(vec2 uv) { P p; p.a = uv; return vec4(p.a, 0.0, 1.0); }\n";
    const CustomCase cases[] = {
        {"struct used by a function",
         "Image",
         userStruct.c_str(),
         nullptr,
         {"/// Structs ///\nstruct P\n{\n  float a;\n};\nstruct Image_0\n", "P Image_0_make(const Image_0 _this_)"},
         {},
         ""},
        {"structs using structs, one as a uniform's type",
         "Image",
         "struct A { float x; };\nstruct B : A { vec2 y; };\nstruct C { B b; A a[2]; };\nuniform C u;\n"
         "vec4 mainImage(vec2 uv) { C c; c.b.x = uv.x; c.a[1].x = u.b.y.x; return vec4(c.b.x, c.a[1].x, "
         "u.a[0].x, 1.0); }\n",
         nullptr,
         {"struct A\n{\n  float x;\n};\nstruct B\n{\n  float x;\n  vec2 y;\n};\nstruct C\n{\n  B b;\n  A a[2];\n};\n"
          "struct Image_0\n{\n  vec3 iResolution;\n  C u;\n};"},
         {},
         ""},
        {"the same struct in two instances is declared once",
         "Pair",
         userStruct.c_str(),
         "struct P { float a; };\nvec4 mainImage(vec2 uv) { P p; p.a = uv.x; return vec4(p.a); }\n",
         {"struct P\n{\n  float a;\n};\nstruct Image_0\n", "struct Image_1\n{\n  vec3 iResolution;\n};\nstruct Pair_0"},
         {"};\nstruct P\n"},
         ""},
        {"two different structs of one name",
         "Pair",
         userStruct.c_str(),
         otherP.c_str(),
         {},
         {},
         "Struct P of custom source code is declared again, differently, in signature Pair<a = Image ["
             + std::to_string(userStruct.size()) + " bytes source code], b = Image [" + std::to_string(otherP.size())
             + " bytes source code]>"},
        {"a struct named like a generated function",
         "Image",
         "struct Image_0_f { float a; };\nfloat f(float x) { return x; }\n"
         "vec4 mainImage(vec2 uv) { Image_0_f s; s.a = f(uv.x); return vec4(s.a); }\n",
         nullptr,
         {},
         {},
         "Struct Image_0_f of custom source code is named like a generated function or variable in signature Image "
         "[136 bytes source code]"},
        {"a user texture beside the built-in",
         "Sampled",
         "vec4 texture(vec2 p) { return texture(image, p * 0.5); }\n"
         "vec4 mainImage(vec2 uv) { return texture(uv) + texture(image, uv); }\n",
         nullptr,
         {"vec4 Sampled_0_texture(const Sampled_0 _this_, vec2 p)\n{\n  return texture(_this_.image, p * 0.5);\n}",
          "return Sampled_0_texture(_this_, uv) + texture(_this_.image, uv);"},
         {"Sampled_0_texture(_this_, _this_.image"},
         ""},
        {"overloads told apart by argument types",
         "Image",
         "float length(vec3 v) { return v.x + v.y; }\nfloat clamp(float x) { return clamp(x, 0.25, 0.75); }\n"
         "float twice(float x) { return 2.0 * x; }\n"
         "vec4 mainImage(vec2 uv) { return vec4(length(uv), length(vec3(uv, 1.0)), clamp(uv.x), twice(1)); }\n",
         nullptr,
         {"return clamp(x, 0.25, 0.75);",
          "return vec4(length(uv), Image_0_length(_this_, vec3(uv, 1.0)), Image_0_clamp(_this_, uv.x), "
          "Image_0_twice(_this_, 1));"},
         {},
         ""},
        {"a uniform named length",
         "Image",
         "uniform float length;\nvec4 mainImage(vec2 uv) { return vec4(length); }\n",
         nullptr,
         {},
         {},
         "Member Image::length is named like a GLSL method and cannot be selected as a field in GLSL 3.30; rename it"},
        {"a user struct member named length",
         "Image",
         "struct Span { float length; };\nvec4 mainImage(vec2 uv) { Span s; s.length = uv.x; return vec4(s.length); "
         "}\n",
         nullptr,
         {},
         {},
         "Member Span::length is named like a GLSL method and cannot be selected as a field in GLSL 3.30; rename it"},
        {"a struct member named length",
         "Measured",
         "",
         nullptr,
         {},
         {},
         "Member Measured::length is named like a GLSL method and cannot be selected as a field in GLSL 3.30; "
         "rename it"},
        {"a function returning a struct it declares",
         "Image",
         "struct P { float a; } make() { P p; p.a = 0.5; return p; }\n"
         "vec4 mainImage(vec2 uv) { return vec4(make().a); }\n",
         nullptr,
         {"struct Image_0\n{\n  vec3 iResolution;\n};",
          "struct P\n{\n  float a;\n} Image_0_make(const Image_0 _this_)\n{\n  P p;",
          "return vec4(Image_0_make(_this_).a);"},
         {},
         ""},
        {"a function declaring a struct of its own",
         "Image",
         "float f(float x) { struct L { float b; } l; l.b = x; return l.b; }\n"
         "vec4 mainImage(vec2 uv) { return vec4(f(uv.x)); }\n",
         nullptr,
         {"struct Image_0\n{\n  vec3 iResolution;\n};",
          "float Image_0_f(const Image_0 _this_, float x)\n{\n  struct L\n  {\n    float b;\n  } l;"},
         {},
         ""},
        {"a user interface",
         "Image",
         "interface Shape { float d(vec2 p); };\nvec4 mainImage(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n",
         nullptr,
         {},
         {},
         "Custom source code cannot declare the interface Shape"},
    };
    for (const CustomCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShaderLibrary local{context};
        ASSERT_TRUE(local.addSource("Types.kglsl", kVertexTypes));
        ASSERT_TRUE(local.addSource("Targets.kglsl", kCustomTargets));
        ASSERT_NE(local.getCompiledUnit("Targets.kglsl"), nullptr);
        takeErrors();
        auto root = std::make_unique<StructSignature>(local.findStruct(c.root));
        if (std::string(c.root) == "Pair")
        {
            auto a = std::make_unique<StructSignature>(local.findStruct("Image"));
            a->sourceCode = c.source;
            auto b = std::make_unique<StructSignature>(local.findStruct("Image"));
            b->sourceCode = c.second ? c.second : c.source;
            root->addStructure("a", std::move(a));
            root->addStructure("b", std::move(b));
        }
        else
            root->sourceCode = c.source;
        auto program = signature(std::move(root));
        std::ostringstream stream;
        const bool generated = local.generateProgram(*program, FragmentStage, stream);
        const std::string text = stream.str();
        if (!c.error.empty())
        {
            EXPECT_FALSE(generated) << text;
            const Events errors = takeErrors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end())
                << ::testing::PrintToString(errors);
            continue;
        }
        EXPECT_TRUE(generated) << text;
        EXPECT_EQ(takeErrors(), Events{});
        size_t at = 0;
        for (const std::string& part : c.present)
        {
            const size_t found = text.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << "\nin\n" << text;
            if (found != std::string::npos)
                at = found + part.size();
        }
        for (const std::string& part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << part << "\nin\n" << text;
        const Validation validation = validate({{text, "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << text;
    }
}

std::string folded(const std::string& expression)
{
    auto parsed = kglsl::test::parseExpression(expression);
    EXPECT_NE(parsed, nullptr) << expression;
    ConstantFoldingRewriter folding;
    auto copy = folding.rewrite(parsed.get());
    return kglsl::test::printed(copy.get());
}

TEST(ConstantFolding, ExpressionsFoldAsGlslComputesThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2 + 3", "5"},
        {"2 + 3.0", "5.000000000"},
        {"1.0 / 4", "0.250000000"},
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"1 / 0", "1 / 0"},
        {"1.0 / 0.0", "1.0 / 0.0"},
        {"0.5 * 2.0", "1.0"},
        {"0.25 - 0.25", "0.0"},
        {"-(2)", "-2"},
        {"-(-1.5)", "1.500000000"},
        {"x * 1", "x"},
        {"1.0 * x", "x"},
        {"x / 1", "x"},
        {"x + 0", "x"},
        {"0.0 + x", "x"},
        {"x - 0.0", "x"},
        {"0 - x", "0 - x"},
        {"2 * x", "2 * x"},
        {"1 < 2", "true"},
        // GLSL converts the int: these differ from a kind-strict comparison.
        {"1 == 1.0", "true"},
        {"1 != 1.0", "false"},
        {"2 == 1.0", "false"},
        {"true == 1", "true == 1"},
        {"true == false", "false"},
        {"true && false", "true && false"},
        {"c ? x : y", "c ? x : y"},
        {"true ? x : y", "x"},
        {"(3 + 4) * y", "7 * y"},
        {"((x))", "x"},
        {"0x10 + 1", "17"},
        {"010 + 0", "8"},
        {"1e-12 * 2.0", "2e-12"},
        {"2147483647 + 1", "-2147483648"},
        {"3e38 * 10.0", "3e38 * 10.0"},
        {"-(2147483647 + 1)", "-2147483648"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(folded(expression), expected) << expression;
}

TEST(ConstantFolding, RemovedBranchesLeaveAnEmptyStatementWhereABodyMustStand)
{
    const std::pair<const char*, const char*> cases[] = {
        {"void f() { int a; if (true) a = 1; else a = 2; }", "void f()\n{\n  int a;\n  a = 1;\n}\n\n"},
        {"void f() { int a; if (false) { a = 1; } }", "void f()\n{\n  int a;\n}\n\n"},
        {"void f() { int a; if (1) a = 1; }", "void f()\n{\n  int a;\n  if (1)\n    a = 1;\n}\n\n"},
        {"void f() { int x; for (int i = 0; i < 3; ++i) if (false) x = 1; }",
         "void f()\n{\n  int x;\n  for (int i = 0;\n  i < 3; ++i)\n    ;\n}\n\n"},
        {"void f() { int x; while (x < 3) if (false) x = 1; }", "void f()\n{\n  int x;\n  while (x < 3)\n    ;\n}\n\n"},
        {"void f(bool c) { int x; if (c) if (false) x = 1; }", "void f(bool c)\n{\n  int x;\n  if (c)\n    ;\n}\n\n"},
    };
    for (const auto& [source, expected] : cases)
    {
        auto unit = kglsl::test::parseSource(source);
        ASSERT_NE(unit, nullptr) << source;
        ConstantFoldingRewriter folding;
        auto copy = folding.rewrite(unit->declarations.front().get());
        EXPECT_EQ(kglsl::test::printed(copy.get()), expected) << source;
    }
}

// The stages of one program generated together declare of the uniform
// block's struct only what some stage selects, the same struct in every
// stage (or the stages would not link); a stage that copies or passes the
// block keeps every member.
TEST_F(ProgramGenerationTest, StagesGeneratedTogetherDeclareOnlyTheBlockMembersTheyRead)
{
    load("Types.kglsl", kVertexTypes);
    load("Block.kglsl", R"(#include "Types.kglsl"
struct Block { float time; mat4 projection; vec4 unread; float onlyFragment; int counter; };
struct Field { float globals; };
struct BlockVertex { VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = vec4(v.position, 1.0) * globals.projection; o.uv = v.uv; return o; } };
struct PlainVertex { VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = vec4(v.position, 1.0); o.uv = v.uv; return o; } };
struct BlockFragment { Field field; FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(globals.onlyFragment + field.globals); return o; } };
struct PlainFragment { FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(v.uv, 0.0, 1.0); return o; } };
struct CopyFragment { FragmentOut kglslMain(VertexOut v) { FragmentOut o; Block b = globals; o.color = vec4(b.time); return o; } };
struct PassFragment { float timeOf(Block b) { return b.time; } FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = vec4(timeOf(globals)); return o; } };
)");
    ASSERT_EQ(takeErrors(), Events{});
    const std::string everyMember = "struct Block\n{\n  float time;\n  mat4 projection;\n  vec4 unread;\n  float "
                                    "onlyFragment;\n  int counter;\n};\n";
    struct Case
    {
        const char* vertex;
        const char* fragment;
        std::string declared; // the block's struct as each stage declares it
    };
    const Case cases[] = {
        {"BlockVertex", "BlockFragment", "struct Block\n{\n  mat4 projection;\n  float onlyFragment;\n};\n"},
        {"BlockVertex", "PlainFragment", "struct Block\n{\n  mat4 projection;\n};\n"},
        {"PlainVertex", "PlainFragment", "struct Block\n{\n  float _dummy_;\n};\n"},
        {"BlockVertex", "CopyFragment", everyMember},
        {"PlainVertex", "PassFragment", everyMember},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.vertex) + " + " + c.fragment);
        auto vertex = signature(std::make_unique<StructSignature>(find(c.vertex)), false, find("Block"));
        auto fragment = signature(std::make_unique<StructSignature>(find(c.fragment)), false, find("Block"));
        std::array<std::string, 3> texts;
        ASSERT_TRUE(library.generateProgramStages({vertex.get(), nullptr, fragment.get()}, texts));
        EXPECT_EQ(texts[GeometryStage], "");
        for (const int32_t stage : {VertexStage, FragmentStage})
        {
            const std::string& text = texts[static_cast<size_t>(stage)];
            EXPECT_NE(text.find("/// Dependent structs ///\n" + c.declared), std::string::npos) << text;
            EXPECT_NE(text.find("uniform Block globals;\n"), std::string::npos) << text;
        }
        // Apart from the block's struct, the same text as a stage made alone.
        std::string alone = generate(*fragment, FragmentStage);
        const size_t at = alone.find(everyMember);
        ASSERT_NE(at, std::string::npos) << alone;
        EXPECT_EQ(alone.replace(at, everyMember.size(), c.declared), texts[FragmentStage]);
        const Validation validation = validate({{texts[VertexStage], "vert"}, {texts[FragmentStage], "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << texts[VertexStage] << texts[FragmentStage];
    }
    EXPECT_EQ(takeErrors(), Events{});

    // A stage that cannot be generated fails the program.
    auto broken = signature(std::make_unique<StructSignature>(find("Field")), false, find("Block"));
    auto vertex = signature(std::make_unique<StructSignature>(find("BlockVertex")), false, find("Block"));
    std::array<std::string, 3> texts;
    EXPECT_FALSE(library.generateProgramStages({vertex.get(), nullptr, broken.get()}, texts));
    EXPECT_FALSE(takeErrors().empty());
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
