#include "GLContextTestSupport.h"

#include <graphics/ConvertibleToShader.h>
#include <graphics/CustomShaderInterface.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/KglslShader.h>
#include <graphics/Vector.h>

#include <kglsl/ProgramSignature.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using graphicstest::GLContextTest;
using graphicstest::Pixel;

namespace
{
#define CUSTOM_BINDING_TYPES                                                                                           \
    "\"struct CustomBindingVertexIn { vec2 position; vec4 color; };\n"                                                 \
    "struct CustomBindingVertexOut { vec4 position; vec2 uv; };\n"                                                     \
    "struct CustomBindingFragmentOut { vec4 color; };\n"                                                               \
    "interface CustomBindingPicture { vec4 colour(); };\n\""

class CustomBindingIncludes : public qix::Object
{
    QIX_CLASS(CustomBindingIncludes, Object, .attributes = {{"shaderIncludeCustomBindingTypes", CUSTOM_BINDING_TYPES}})
};

class CustomBindingVertex : public qix::Object
{
    QIX_CLASS(CustomBindingVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"CustomBindingTypes.kglsl\\\"\n"
                              "struct CustomBindingVertex { CustomBindingVertexOut kglslMain(CustomBindingVertexIn v) "
                              "{\n  CustomBindingVertexOut o; o.position = vec4(v.position, 0.0, 1.0); "
                              "o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// What a texture input of the custom shader below is: its tone adds blue.
class CustomBindingInput : public qix::Object
{
public:
    qix::Real amount;

    QIX_CLASS(CustomBindingInput, Object,
              .attributes = {{"shaderSourceCode", "\"struct CustomBindingInput { float amount; "
                                                  "vec4 tone() { return vec4(0.0, 0.0, amount, 0.0); } };\n\""}},
              .members = {{QIX_MEMBER(amount)}})
};

// A picture a source's interface field can take: its red is its level.
class CustomBindingSolid : public qix::Object
{
public:
    qix::Real level;

    QIX_CLASS(CustomBindingSolid, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"CustomBindingTypes.kglsl\\\"\n"
                                                  "struct CustomBindingSolid : CustomBindingPicture { float level; "
                                                  "vec4 colour() { return vec4(level, 0.0, 0.0, 1.0); } };\n\""}},
              .members = {{QIX_MEMBER(level)}})
};

// What stands for a layer generator here: no shader object itself, it
// names its picture as the one that stands for it.
class CustomBindingGenerator : public qix::Object, public ConvertibleToShader
{
public:
    CustomBindingSolid picture;

    qix::Object* getShaderObject() override { return &picture; }
    qix::Class* getDefaultClass() const override { return CustomBindingSolid::getStaticClass(); }

    QIX_CLASS(CustomBindingGenerator, Object, .members = {{QIX_MEMBER(picture)}})
};

// What stands for an event: no number of its own, it gives a bool whether
// it fires now; `firing` is taken from the entry's value.
class CustomBindingPulse : public qix::Object
{
public:
    bool firing = false;

    void copyTo(qix::Object& target) const override
    {
        qix::Object::copyTo(target);
        if (auto* pulse = dynamic_cast<CustomBindingPulse*>(&target))
            pulse->firing = firing;
    }
    bool canAssignTo(const qix::Object& target) const override
    {
        return dynamic_cast<const qix::Boolean*>(&target) != nullptr || qix::Object::canAssignTo(target);
    }
    void assignTo(qix::Object& target) const override
    {
        if (auto* boolean = dynamic_cast<qix::Boolean*>(&target))
            boolean->setValue(firing);
        else
            qix::Object::assignTo(target);
    }

    QIX_CLASS(CustomBindingPulse, Object)
};

// What stands for a point measured from the top of its canvas: its own two
// components are (v, v) for the entry's value v, but it gives the shader
// its height from the bottom, (v, 1 - v).
class CustomBindingTopDownPoint : public Vector2d
{
public:
    bool canAssignTo(const qix::Object& target) const override
    {
        return dynamic_cast<const Vector2d*>(&target) != nullptr || Vector2d::canAssignTo(target);
    }
    void assignTo(qix::Object& target) const override
    {
        if (auto* vector = dynamic_cast<Vector2d*>(&target); vector != nullptr && vector != this)
        {
            vector->x.setValue(x.getValue());
            vector->y.setValue(1.0 - y.getValue());
        }
        else
            Vector2d::assignTo(target);
    }

    QIX_CLASS(CustomBindingTopDownPoint, Vector2d)
};

// One variable the vector declares: a Real, or a Percentage, with or
// without the attribute "glslName"; or an object of another class.
struct CustomBindingEntry
{
    const char* name;
    const char* glslName; // none: no attribute
    double value;
    const char* valueClass;
};

class CustomBindingVariables : public qix::DynamicVariableVector
{
public:
    std::vector<CustomBindingEntry> entries;

    void declareVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        for (const CustomBindingEntry& entry : entries)
        {
            qix::Class* valueClass = qix::findClass(entry.valueClass);
            const qix::Ref<qix::Object> value(valueClass != nullptr ? valueClass->createObject(nullptr) : nullptr);
            if (value.get() == nullptr)
                continue;
            if (auto* number = qix::Object::castTo<qix::Number>(value.get()))
                number->setNumericValue(entry.value);
            else if (auto* boolean = qix::Object::castTo<qix::Boolean>(value.get()))
                boolean->setValue(entry.value != 0.0);
            else if (auto* pulse = qix::Object::castTo<CustomBindingPulse>(value.get()))
                pulse->firing = entry.value != 0.0;
            else if (auto* point = qix::Object::castTo<Vector2d>(value.get()))
            {
                point->x.setValue(entry.value);
                point->y.setValue(entry.value);
            }
            qix::DynamicVariableDeclarator::Parameters parameters;
            if (entry.glslName != nullptr)
                parameters.push_back({"glslName", new qix::State(juce::String(entry.glslName))});
            declarator.declare(entry.name, value.get(), value.get(), parameters,
                               qix::DynamicVariable::getStaticClass());
        }
    }

    QIX_CLASS(CustomBindingVariables, DynamicVariableVector)
};

// A fragment shader whose `shade` comes from its custom source: a declared
// gain, one texture input "tex" and the vector's variables feed the rest.
class CustomBindingShade : public qix::Object, public CustomShaderInterface
{
public:
    CustomBindingShade() { inputDeclaration->name = "tex"; }

    qix::Real gain{1.0};
    CustomBindingVariables variables;
    qix::Ref<CustomBindingInput> input;
    juce::String source;
    qix::VariableSignature::Ptr inputDeclaration{new qix::VariableSignature()};

    qix::DynamicVariableVector* getDynamicVariables() const override
    {
        return const_cast<CustomBindingVariables*>(&variables);
    }
    int getNumTextureInputs() const override { return 1; }
    const qix::VariableSignature* getTextureInputDeclaration(int index) const override
    {
        return index == 0 ? inputDeclaration.get() : nullptr;
    }
    qix::Object* getTextureInput(int index) const override { return index == 0 ? input.get() : nullptr; }
    qix::Object* getTextureInputSampler(int) const override { return nullptr; }
    juce::String getCustomSourceCode() const override { return source; }
    uint64_t getCustomSourceHash() const override { return static_cast<uint64_t>(source.hashCode64()); }

    QIX_CLASS(CustomBindingShade, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"CustomBindingTypes.kglsl\\\"\n"
                              "#include \\\"CustomBindingInput.kglsl\\\"\n"
                              "struct CustomBindingShade { float gain; "
                              "CustomBindingFragmentOut kglslMain(CustomBindingVertexOut v) {\n"
                              "  CustomBindingFragmentOut o; o.color = shade(v.uv); return o; } };\n\""}},
              .members = {{QIX_MEMBER(gain)}, {QIX_MEMBER(variables)}})
};

class CustomBindingLibrary : public qix::Library
{
public:
    CustomBindingLibrary()
    {
        declare<CustomBindingIncludes>();
        declare<CustomBindingVertex>();
        declare<CustomBindingInput>();
        declare<CustomBindingVariables>();
        declare<CustomBindingSolid>();
        declare<CustomBindingGenerator>();
        declare<CustomBindingPulse>();
        declare<CustomBindingTopDownPoint>();
        declare<CustomBindingShade>();
    }
    juce::String getName() const override { return "CustomBindingTest"; }
};

const char* const customBindingSource = "uniform CustomBindingInput tex;\n"
                                        "uniform float speed;\n"
                                        "uniform float myLevel;\n"
                                        "uniform float ratio;\n"
                                        "vec4 shade(vec2 uv) { return vec4(speed * gain, myLevel, ratio, 1.0) "
                                        "+ tex.tone(); }\n";
// The same reading the input's field instead of calling it: a program
// without the input's code.
const char* const customBindingFieldSource = "uniform CustomBindingInput tex;\n"
                                             "uniform float speed;\n"
                                             "uniform float myLevel;\n"
                                             "uniform float ratio;\n"
                                             "vec4 shade(vec2 uv) { return vec4(speed * gain, myLevel, "
                                             "ratio + tex.amount, 1.0); }\n";

class CustomShaderBindingTest : public GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(new CustomBindingLibrary()); }

    void TearDown() override
    {
        vertex = nullptr;
        shade = nullptr;
        GLContextTest::TearDown();
    }

    // The one colour an 8x8 draw of the chain gives at its centre, as
    // b, g, r, a; `bound` tells whether the program could be had.
    Pixel draw(bool& bound)
    {
        auto parameters = colorTarget(8, 8);
        GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
        OwnedColor2dBuffer pixels(PixelFormat::createStandard(true), 8, 8);
        bound = false;
        if (frameBuffer == nullptr || !frameBuffer->bind())
            return {};
        context->resetRenderState();
        context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        bool changed = false;
        bound = context->bindShaderProgram(vertex.get(), nullptr, shade.get(), nullptr, nullptr, changed);
        if (bound)
        {
            std::vector<float> values;
            addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
            Geometry geometry(values);
            EXPECT_TRUE(context->drawArrays(&geometry.arrays, PrimitiveType::triangles, 0, geometry.getNumVertices()));
        }
        frameBuffer->unbind();
        EXPECT_TRUE(frameBuffer->downloadTo(pixels));
        context->releaseManagedFrameBuffer(frameBuffer);
        return pixelAt(pixels, 4, 4);
    }

    static int byte(double value) { return static_cast<int>(std::lround(value * 255.0)); }

    qix::Ref<CustomBindingVertex> vertex{new CustomBindingVertex()};
    qix::Ref<CustomBindingShade> shade{new CustomBindingShade()};
};

TEST_F(CustomShaderBindingTest, TheSourceTravelsInTheSignatureWithItsHashAndItsTextureInputAsAField)
{
    shade->source = customBindingSource;
    shade->input = new CustomBindingInput();
    CreateSignatureShaderChainVisitor visitor(*context->getShaderLibrary(), true);
    ASSERT_TRUE(visitor.visit(*shade)) << reports.joinIntoString("\n");
    const std::unique_ptr<kglsl::StructSignature> signature = visitor.takeRoot();
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->sourceCode, customBindingSource);
    EXPECT_EQ(signature->sourceHash, static_cast<uint64_t>(juce::String(customBindingSource).hashCode64()));
    EXPECT_GE(signature->findArgument("tex"), 0);
}

TEST_F(CustomShaderBindingTest, TheSameObjectWithAnotherSourceDrawsThatSource)
{
    // Bound before with the first text, the chain is not taken for unchanged.
    const struct
    {
        const char* source;
        Pixel colour;
    } cases[] = {{"vec4 shade(vec2 uv) { return vec4(1.0, 0.0, 0.0, 1.0); }", {0, 0, 255, 255}},
                 {"vec4 shade(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }", {0, 255, 0, 255}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        shade->source = c.source;
        bool bound = false;
        EXPECT_EQ(draw(bound), c.colour);
        EXPECT_TRUE(bound) << reports.joinIntoString("\n");
    }
}

TEST_F(CustomShaderBindingTest, UndeclaredUniformsComeFromTheTextureInputsThenTheVariablesByGlslNameThenByFriendlyName)
{
    struct Case
    {
        const char* what;
        const char* source;
        std::vector<CustomBindingEntry> entries;
        bool withInput;
        // The colour at the centre: red, green, blue.
        double red, green, blue;
    };
    const Case cases[] = {
        {"each kind of look-up",
         customBindingSource,
         {{"Speed", "speed", 0.5, "Real"}, {"My Level", nullptr, 0.25, "Real"}, {"Ratio", "ratio", 0.75, "Percentage"}},
         true,
         0.5,
         0.25,
         0.875},
        {"an input without its texture binds nothing",
         customBindingFieldSource,
         {{"Speed", "speed", 0.5, "Real"}, {"My Level", nullptr, 0.25, "Real"}, {"Ratio", "ratio", 0.75, "Percentage"}},
         false,
         0.5,
         0.25,
         0.75},
        {"a glslName before a friendly name, the first of each",
         customBindingSource,
         {{"Speed", nullptr, 0.9, "Real"},
          {"Other", "speed", 0.5, "Real"},
          {"Later", "speed", 0.1, "Real"},
          {"My Level", nullptr, 0.25, "Real"},
          {"My Level", nullptr, 1.0, "Real"},
          {"Ratio", "ratio", 0.0, "Percentage"}},
         true,
         0.5,
         0.25,
         0.125},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shade = new CustomBindingShade();
        shade->source = c.source;
        shade->variables.entries = c.entries;
        shade->variables.updateVariables();
        if (c.withInput)
        {
            shade->input = new CustomBindingInput();
            shade->input->amount.setValue(0.125, false);
        }
        bool bound = false;
        const Pixel pixel = draw(bound);
        ASSERT_TRUE(bound) << reports.joinIntoString("\n");
        const Pixel expected{byte(c.blue), byte(c.green), byte(c.red), 255};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], expected[i], 1) << "channel " << i;
    }
}

TEST_F(CustomShaderBindingTest, AValueOfAnotherClassReachesABoolOrVectorUniformByItsOwnConversion)
{
    // Red is the bool, green and blue the vector: a value of the uniform's
    // own class is read as it is, any other one converted first, even when
    // it has numeric components of its own.
    const char* const source = "uniform bool firing;\n"
                               "uniform vec2 spot;\n"
                               "vec4 shade(vec2 uv) { return vec4(firing ? 1.0 : 0.0, spot, 1.0); }\n";
    struct Case
    {
        const char* what;
        std::vector<CustomBindingEntry> entries;
        double red, green, blue;
    };
    const Case cases[] = {
        {"plain values", {{"Firing", nullptr, 1.0, "Boolean"}, {"Spot", nullptr, 0.25, "Vector2d"}}, 1.0, 0.25, 0.25},
        {"an event firing and a point from the top",
         {{"Firing", nullptr, 1.0, "CustomBindingPulse"}, {"Spot", nullptr, 0.25, "CustomBindingTopDownPoint"}},
         1.0,
         0.25,
         0.75},
        {"an event not firing",
         {{"Firing", nullptr, 0.0, "CustomBindingPulse"}, {"Spot", nullptr, 0.5, "CustomBindingTopDownPoint"}},
         0.0,
         0.5,
         0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shade = new CustomBindingShade();
        shade->source = source;
        shade->variables.entries = c.entries;
        shade->variables.updateVariables();
        ASSERT_EQ(shade->variables.size(), 2);
        bool bound = false;
        const Pixel pixel = draw(bound);
        ASSERT_TRUE(bound) << reports.joinIntoString("\n");
        const Pixel expected{byte(c.blue), byte(c.green), byte(c.red), 255};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], expected[i], 1) << "channel " << i;
    }

    // The same program follows an event from firing to quiet.
    shade = new CustomBindingShade();
    shade->source = source;
    shade->variables.entries = {{"Firing", nullptr, 1.0, "CustomBindingPulse"}};
    shade->variables.updateVariables();
    ASSERT_EQ(shade->variables.size(), 1);
    auto* pulse = qix::Object::castTo<CustomBindingPulse>(shade->variables.getElement(0)->getValue());
    ASSERT_NE(pulse, nullptr);
    for (const bool firing : {true, false, true})
    {
        SCOPED_TRACE(firing);
        pulse->firing = firing;
        bool bound = false;
        EXPECT_NEAR(draw(bound)[2], firing ? 255 : 0, 1);
        EXPECT_TRUE(bound) << reports.joinIntoString("\n");
    }
}

TEST_F(CustomShaderBindingTest, AVariableHoldingAGeneratorFillsAnInterfaceFieldWithTheShaderObjectItNames)
{
    // The field is walked as a pointer member in the signature and bound
    // through the same look-up: by "glslName", else by friendly name; a
    // shader object held as it is stands for itself.
    const char* const source = "uniform CustomBindingPicture picture;\n"
                               "vec4 shade(vec2 uv) { return picture.colour(); }\n";
    const struct
    {
        const char* what;
        CustomBindingEntry entry;
        double level;
    } cases[] = {
        {"a generator by glslName", {"Other", "picture", 0.0, "CustomBindingGenerator"}, 0.5},
        {"a generator by friendly name", {"Picture", nullptr, 0.0, "CustomBindingGenerator"}, 0.25},
        {"a shader object by glslName", {"Other", "picture", 0.0, "CustomBindingSolid"}, 0.75},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        shade = new CustomBindingShade();
        shade->source = source;
        shade->variables.entries = {c.entry};
        shade->variables.updateVariables();
        ASSERT_EQ(shade->variables.size(), 1);
        qix::Object* value = shade->variables.getElement(0)->getValue();
        auto* solid = qix::Object::castTo<CustomBindingSolid>(shaderObjectOf(value));
        ASSERT_NE(solid, nullptr);
        solid->level.setValue(c.level, false);

        CreateSignatureShaderChainVisitor visitor(*context->getShaderLibrary(), true);
        ASSERT_TRUE(visitor.visit(*shade)) << reports.joinIntoString("\n");
        const std::unique_ptr<kglsl::StructSignature> signature = visitor.takeRoot();
        ASSERT_NE(signature, nullptr);
        EXPECT_GE(signature->findArgument("picture"), 0);

        bool bound = false;
        const Pixel pixel = draw(bound);
        ASSERT_TRUE(bound) << reports.joinIntoString("\n");
        EXPECT_NEAR(pixel[2], byte(c.level), 1);
        EXPECT_EQ(pixel[3], 255);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
