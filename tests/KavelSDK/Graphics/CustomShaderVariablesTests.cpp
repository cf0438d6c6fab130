// The variables a user shader's uniforms become: their names, classes,
// defaults and the errors of uniforms that cannot be one, their survival
// across edits of the source, and the lookups an element makes among them.

#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/CustomShader.h>
#include <KavelSDK/Graphics/CustomShaderVariables.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/StateObject.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// An element whose first source member feeds its own vector.
class ShaderVariablesTestElement : public kavel::Element, public kavel::ElementWithCustomShaderDynamicVariablesInterface
{
public:
    qix::Real before;
    graphics::ShaderSourceCode source;
    graphics::ShaderSourceCode second;
    kavel::CustomShaderDynamicVariableVector variables;

    void declareShaderVariables(qix::DynamicVariableDeclarator& declarator) override
    {
        variables.updateFromShaderVariables(declarator);
    }

    QIX_CLASS(ShaderVariablesTestElement, Element,
              .members = {{QIX_MEMBER(before)}, {QIX_MEMBER(source)}, {QIX_MEMBER(second)}, {QIX_MEMBER(variables)}})
};

// A plain object holding a vector, below a declaring element.
class ShaderVariablesTestHolder : public qix::Object
{
public:
    kavel::CustomShaderDynamicVariableVector inner;

    QIX_CLASS(ShaderVariablesTestHolder, Object, .members = {{QIX_MEMBER(inner)}})
};

class ShaderVariablesTestNestingElement : public ShaderVariablesTestElement
{
public:
    ShaderVariablesTestHolder holder;

    QIX_CLASS(ShaderVariablesTestNestingElement, ShaderVariablesTestElement, .members = {{QIX_MEMBER(holder)}})
};

// A custom shader over the leaf texture, fed by the element it sits in.
class ShaderVariablesTestTexture : public kavel::CustomShader<kavel::LeafTexture>
{
public:
    QIX_CLASS(ShaderVariablesTestTexture, LeafTexture,
              .members = {
                  {.name = "sourceCode",
                   .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&QixThisClass::sourceCode)}})
};

// An element whose variables come from the custom-shader element base.
class ShaderVariablesTestOwner : public kavel::ElementWithCustomShaderDynamicVariables<kavel::Element>
{
public:
    graphics::ShaderSourceCode source;

    QIX_CLASS(ShaderVariablesTestOwner, Element,
              .members = {{QIX_MEMBER(source)},
                          {.name = "dynamicVariables",
                           .member = static_cast<kavel::CustomShaderDynamicVariableVector QixThisClass::*>(
                               &QixThisClass::dynamicVariables)}})
};

class ShaderVariablesTestLibrary : public qix::Library
{
public:
    ShaderVariablesTestLibrary()
    {
        declare<ShaderVariablesTestElement>();
        declare<ShaderVariablesTestHolder>();
        declare<ShaderVariablesTestNestingElement>();
        declare<ShaderVariablesTestTexture>();
        declare<ShaderVariablesTestOwner>();
    }
    juce::String getName() const override { return "ShaderVariablesTest"; }
};

struct ShaderVariablesErrors : qix::ExecutionContextView
{
    void error(const juce::String& text) override { lines.add(text); }
    juce::StringArray lines;
};

// One declared variable as the tests compare it.
struct Declared
{
    juce::String name;
    juce::String valueClass;
    juce::String glslName;
    double defaultValue = std::numeric_limits<double>::quiet_NaN(); // NaN: not compared

    bool operator==(const Declared& other) const
    {
        const bool sameDefault =
            std::isnan(defaultValue) || std::isnan(other.defaultValue) || defaultValue == other.defaultValue;
        return name == other.name && valueClass == other.valueClass && glslName == other.glslName && sameDefault;
    }
};

void PrintTo(const Declared& d, std::ostream* out)
{
    *out << d.name << " " << d.valueClass << " " << d.glslName << " " << d.defaultValue;
}

class CustomShaderVariablesTest : public sdktest::SdkRootTest
{
protected:
    void SetUp() override
    {
        SdkRootTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ShaderVariablesTestLibrary());
        errors = new ShaderVariablesErrors();
        qix::getCurrentExecutionContext().addView(errors);
    }

    void TearDown() override
    {
        qix::getCurrentExecutionContext().removeView(errors);
        elements.clear();
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("ShaderVariablesTest");
        SdkRootTest::TearDown();
    }

    template <class T = ShaderVariablesTestElement>
    T& make(const char* className = "ShaderVariablesTestElement")
    {
        qix::Object* created = qix::findClass(className)->createObject(nullptr);
        elements.emplace_back(created);
        return *qix::Object::castTo<T>(created);
    }

    static void setSource(ShaderVariablesTestElement& element, const juce::String& text)
    {
        element.source.setValue(text, false);
        element.variables.updateVariables();
    }

    static juce::String glslNameOf(const qix::DynamicVariable& variable)
    {
        for (const auto& [key, value] : variable.parameters.getEntries())
            if (const auto* state = qix::Object::castTo<qix::StateObject>(value);
                key != nullptr && key->toString() == "glslName" && state != nullptr && state->getState() != nullptr)
                return state->getState()->getString();
        return {};
    }

    static std::vector<Declared> declared(const kavel::CustomShaderDynamicVariableVector& vector)
    {
        std::vector<Declared> result;
        for (int i = 0; i < vector.size(); ++i)
        {
            const qix::DynamicVariable* variable = vector.getElement(i);
            const qix::Object* value = variable->getValue();
            const auto* number = qix::Object::castTo<qix::Number>(variable->getDynamicDefaultValue());
            result.push_back(
                {variable->getFriendlyName(), value != nullptr ? value->getClass()->getName() : "",
                 glslNameOf(*variable),
                 number != nullptr ? number->getNumericValue() : std::numeric_limits<double>::quiet_NaN()});
        }
        return result;
    }

    ShaderVariablesErrors* errors = nullptr;
    std::vector<qix::Ref<qix::Object>> elements;
};

constexpr double any = std::numeric_limits<double>::quiet_NaN();
const char* const mainFunction = "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(uv, 0.0, 1.0);}\n";

TEST_F(CustomShaderVariablesTest, UniformsBecomeVariablesOfTheirTypesClassOrReportWhyNot)
{
    struct Case
    {
        const char* uniforms;
        std::vector<Declared> variables;
        std::vector<juce::String> errors;
    };
    const Case cases[] = {
        {"uniform float speed;", {{"Speed", "Real", "speed", 0.0}}, {}},
        {"uniform float speed = 2.0;", {{"Speed", "Real", "speed", 2.0}}, {}},
        {"uniform vec3 myColor;", {{"My Color", "Vector3d(Real)", "myColor", any}}, {}},
        {"uniform bool b; uniform int i; uniform vec2 p; uniform vec4 q;",
         {{"B", "Boolean", "b", any},
          {"I", "Integer", "i", 0.0},
          {"P", "Vector2d", "p", any},
          {"Q", "Vector4d", "q", any}},
         {}},
        {"uniform ivec2 a; uniform ivec3 c; uniform ivec4 d; uniform mat3 m; uniform mat4 n;",
         {{"A", "IVector2d", "a", any},
          {"C", "IVector3d", "c", any},
          {"D", "IVector4d", "d", any},
          {"M", "Matrix3d", "m", any},
          {"N", "Matrix4d", "n", any}},
         {}},
        {"uniform sampler2D tex; uniform float after;",
         {{"After", "Real", "after", 0.0}},
         {"Unrecognized glsl variable type for tex"}},
        {"uniform mat2 m;", {}, {"Could not find class for variable m"}},
        {"uniform uint count;", {}, {"Could not find class for variable count"}},
        {"float notAUniform = 1.0; const float alsoNot = 2.0; uniform float only;",
         {{"Only", "Real", "only", 0.0}},
         {}},
        {"uniform float intensity = Percentage;", {{"Intensity", "Percentage", "intensity", 0.0}}, {}},
        {"uniform float level = Percentage(0.25);", {{"Level", "Percentage", "level", 0.25}}, {}},
        {"uniform float d = VideoOutputDevice;", {}, {"Unrecognized class expression 'VideoOutputDevice' for d"}},
        {"uniform float e = NoSuchClassAnywhere;",
         {{"E", "Real", "e", 0.0}},
         {"Unrecognized class expression 'NoSuchClassAnywhere' for e"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uniforms);
        auto& element = make();
        errors->lines.clear();
        setSource(element, juce::String(c.uniforms) + "\n" + mainFunction);
        EXPECT_EQ(declared(element.variables), c.variables);
        std::vector<juce::String> lines(errors->lines.begin(), errors->lines.end());
        EXPECT_EQ(lines, c.errors);
    }
}

TEST_F(CustomShaderVariablesTest, EditsOfTheSourceKeepWhatStillMatchesAndAFailedCompileKeepsEverything)
{
    auto& element = make();
    setSource(element, juce::String("uniform float speed;\n") + mainFunction);
    ASSERT_EQ(element.variables.size(), 1);
    auto* speed = qix::Object::castTo<qix::Number>(element.variables.getElement(0)->getValue());
    ASSERT_NE(speed, nullptr);
    speed->setNumericValue(0.75);
    qix::DynamicVariable* const first = element.variables.getElement(0);

    struct Step
    {
        const char* uniforms;
        std::vector<Declared> variables;
        double speedValue; // NaN: no Speed variable
        bool sameVariable;
    };
    const Step steps[] = {
        // A default added: the variable and the value the user set stay.
        {"uniform float speed = 2.0;", {{"Speed", "Real", "speed", 2.0}}, 0.75, true},
        // A text that does not compile changes nothing.
        {"uniform float speed = 2.0 +;", {{"Speed", "Real", "speed", 2.0}}, 0.75, true},
        {"uniform float speed = 2.0; uniform vec2 pos;",
         {{"Speed", "Real", "speed", 2.0}, {"Pos", "Vector2d", "pos", any}},
         0.75,
         true},
        // A rename removes the old variable and adds the new one.
        {"uniform float rate; uniform vec2 pos;",
         {{"Rate", "Real", "rate", 0.0}, {"Pos", "Vector2d", "pos", any}},
         any,
         false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.uniforms);
        setSource(element, juce::String(step.uniforms) + "\n" + mainFunction);
        EXPECT_EQ(declared(element.variables), step.variables);
        const int index = element.variables.findVariableIndex("Speed");
        if (std::isnan(step.speedValue))
            EXPECT_EQ(index, -1);
        else
        {
            ASSERT_EQ(index, 0);
            EXPECT_EQ(element.variables.getElement(0) == first, step.sameVariable);
            EXPECT_EQ(qix::Object::castTo<qix::Number>(element.variables.getElement(0)->getValue())->getNumericValue(),
                      step.speedValue);
        }
    }
}

TEST_F(CustomShaderVariablesTest, LookupsFindTheIntensityTheTransportAndCountChanges)
{
    auto& element = make();
    setSource(element, juce::String("uniform float intensity;\n") + mainFunction);
    EXPECT_EQ(element.variables.findIntensityVariable(), nullptr) << "a Real is no intensity";
    EXPECT_EQ(element.variables.findTransportVariable(), nullptr);

    setSource(element, juce::String("uniform float intensity = Percentage; uniform float other;\n") + mainFunction);
    ASSERT_EQ(element.variables.size(), 2);
    EXPECT_EQ(element.variables.findIntensityVariable(), element.variables.getElement(0)->getValue());

    const uint64_t version = element.variables.getVariablesVersion();
    qix::Object* other = element.variables.getElement(1)->getValue();
    const uint64_t changes = other->getNumChanges();
    qix::Object::castTo<qix::Number>(other)->setNumericValue(3.0);
    const uint64_t added = other->getNumChanges() - changes;
    EXPECT_GT(added, 0u);
    EXPECT_EQ(element.variables.getVariablesVersion(), version + added);

    uint64_t sum = 2;
    for (int i = 0; i < 2; ++i)
        sum += element.variables.getElement(i)->getValue()->getNumChanges();
    EXPECT_EQ(element.variables.getVariablesVersion(), sum);
}

TEST_F(CustomShaderVariablesTest, TheElementBaseAnswersItsIntensityAndChangeCountFromTheVariables)
{
    auto& owner = make<ShaderVariablesTestOwner>("ShaderVariablesTestOwner");
    owner.source.setValue(juce::String("uniform float intensity = Percentage; uniform float b;\n") + mainFunction,
                          false);
    owner.dynamicVariables.updateVariables();
    ASSERT_EQ(owner.dynamicVariables.size(), 2);
    EXPECT_EQ(owner.getIntensityVariable(), owner.dynamicVariables.getElement(0)->getValue());
    EXPECT_GT(owner.dynamicVariables.getVariablesVersion(), 0u);
    EXPECT_EQ(owner.getChangeCount(),
              owner.kavel::Element::getChangeCount() + owner.dynamicVariables.getVariablesVersion());
    EXPECT_EQ(owner.findTransport(), owner.kavel::Element::findTransport())
        << "without a transport variable, the element's own";
}

TEST_F(CustomShaderVariablesTest, AVectorBelowAPlainObjectIsDeclaredByTheElementAboveIt)
{
    auto& element = make<ShaderVariablesTestNestingElement>("ShaderVariablesTestNestingElement");
    element.source.setValue(juce::String("uniform float speed;\n") + mainFunction, false);
    element.second.setValue(juce::String("uniform float unused;\n") + mainFunction, false);
    element.holder.inner.updateVariables();
    EXPECT_EQ(declared(element.holder.inner), (std::vector<Declared>{{"Speed", "Real", "speed", 0.0}}));
    EXPECT_EQ(element.variables.size(), 0) << "the element's own vector is left alone";
}

TEST_F(CustomShaderVariablesTest, WithoutOwnerOrSourceNothingIsDeclared)
{
    const qix::Ref<qix::Object> alone(qix::findClass("CustomShaderDynamicVariableVector")->createObject(nullptr));
    auto* vector = qix::Object::castTo<kavel::CustomShaderDynamicVariableVector>(alone.get());
    ASSERT_NE(vector, nullptr);
    vector->updateVariables();
    EXPECT_EQ(vector->size(), 0);

    auto& holder = make<ShaderVariablesTestHolder>("ShaderVariablesTestHolder");
    holder.inner.updateVariables();
    EXPECT_EQ(holder.inner.size(), 0);
    EXPECT_TRUE(errors->lines.isEmpty());
}
TEST_F(CustomShaderVariablesTest, TheSourceHashIsTheStringHashOfTheText)
{
    // hash := hash * 101 + c over the character codes, from 0, wrapping.
    const auto reference = [](const juce::String& text) {
        uint64_t hash = 0;
        for (auto p = text.getCharPointer(); !p.isEmpty();)
            hash = hash * 101u + static_cast<uint64_t>(p.getAndAdvance());
        return hash;
    };
    const juce::String texts[] = {"", "a", "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(0.25);}",
                                  "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(0.35);}",
                                  juce::String::fromUTF8("uniform float \xc3\xa9t\xc3\xa9;")};
    for (const juce::String& text : texts)
        EXPECT_EQ(ShaderVariablesTestTexture::hashSource(text), reference(text)) << text;
    EXPECT_NE(ShaderVariablesTestTexture::hashSource(texts[2]), ShaderVariablesTestTexture::hashSource(texts[3]));
}

TEST_F(CustomShaderVariablesTest, OffTheServiceThreadsASourceChangeOnlyReachesTheChainThroughItsText)
{
    auto& texture = make<ShaderVariablesTestTexture>("ShaderVariablesTestTexture");
    auto& element = make();
    setSource(element, juce::String("uniform float speed;\n") + mainFunction);
    texture.dynamicVariables = &element.variables;

    const juce::String text = juce::String("uniform float rate;\n") + mainFunction;
    texture.sourceCode.setValue(text, true);
    EXPECT_EQ(texture.sourceHash, 0u) << "hashed on the rendering side only";
    EXPECT_EQ(element.variables.getElement(0)->getFriendlyName(), "Speed") << "declared on the data side only";
    EXPECT_EQ(texture.getCustomSourceCode(), text);
    EXPECT_EQ(texture.getCustomSourceHash(), ShaderVariablesTestTexture::hashSource(text));
    EXPECT_EQ(texture.getDynamicVariables(), &element.variables);
    EXPECT_EQ(texture.getNumTextureInputs(), 0);
    EXPECT_EQ(texture.getTextureInput(0), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
