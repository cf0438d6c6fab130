// Expression types as member-function extraction needs them, with their
// quirks, and the variable lists' accessors (names, type names, type kinds,
// initializers, uniforms).
#include <kglsl/ComputeTypeVisitor.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/TerminalsMap.h>

#include "RewriteTestSupport.h"
#include "SyntaxTreeSupport.h"

#include <gtest/gtest.h>
#include <qix/core/ExecutionContext.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

using namespace kglsl;
using namespace kglsl::test;
using Messages = std::vector<std::string>;

class MessageRecorder : public qix::ExecutionContextView
{
public:
    explicit MessageRecorder(Messages& messages) : messages(messages) {}
    void warning(const juce::String& text) override { messages.push_back("warning " + text.toStdString()); }
    void error(const juce::String& text) override { messages.push_back("error " + text.toStdString()); }

private:
    Messages& messages;
};

class LibraryTest : public ::testing::Test
{
protected:
    LibraryTest() { context.addView(new MessageRecorder(messages)); }

    ShaderUnit* compile(const std::string& name, const std::string& source)
    {
        library.addSource(name, source);
        return library.getCompiledUnit(name);
    }

    Messages take() { return std::exchange(messages, {}); }

    Messages messages;
    qix::ExecutionContext context;
    ShaderLibrary library{context};
};

// --- computeType -------------------------------------------------------------------------------

class ComputeType : public LibraryTest
{
protected:
    ComputeType()
    {
        compile("Light.kglsl", "struct Light { vec3 color; float intensity; float weights[4]; };");
        take();
        add("v", "vec4");
        add("x", "float");
        add("m", "mat4");
        add("n", "mat3x3");
        add("l", "Light_3");
        add("light", "Light");
        add("a", "float", true);
        add("gl_FrontFacing", "float"); // the built-in name wins over the scope
        TypeInfo& lights = add("lights", "Light", true);
        lights.isFlattenedArray = true;
        lights.elementCount = 3;
        add("lights_2", "Light").storage = 7;
    }

    TypeInfo& add(const std::string& name, const std::string& type, bool isArray = false)
    {
        TypeInfo& info = scope[name];
        info.typeName = type;
        info.isArray = isArray;
        return info;
    }

    std::optional<TypeInfo> typeOf(const std::string& expression)
    {
        auto parsed = parseExpression(expression, &library.typeNames);
        return computeType(library, scope, parsed.get());
    }

    Scope scope;
};

struct TypeCase
{
    const char* expression;
    const char* type; // nullptr: no type
    Messages messages;
};

TEST_F(ComputeType, TypesAndMessagesOfEachExpressionKind)
{
    const TypeCase cases[] = {
        {"gl_FrontFacing", "bool", {}},
        {"gl_InstanceID", "int", {}},
        {"gl_VertexID", "int", {}},
        {"gl_PrimitiveIDIn", "int", {}},
        {"gl_FragDepth", "float", {}},
        {"x", "float", {}},
        {"undeclared", "<unknown>", {"error Unknown identifier undeclared"}},
        {"true", "<unknown>", {"error Unknown token type true"}},
        {"1", "int", {}},
        {"1u", "uint", {}},
        {"1.5", "float", {}},
        {"(v.xyz)", "vec3", {}},
        // Swizzles of one to three letters; four are taken for a member.
        {"v.x", "float", {}},
        {"v.rg", "vec2", {}},
        {"v.xyz", "vec3", {}},
        {"v.xyz.x", "float", {}},
        {"v.xyzw", nullptr, {"warning Cannot compute type of expression v.xyzw => fields types not implemented yet"}},
        {"x.q", nullptr, {"warning Cannot compute type of expression x.q => fields types not implemented yet"}},
        // Members of a struct, also through an instance's name.
        {"light.color", "vec3", {}},
        {"l.intensity", "float", {}},
        {"l.colour", nullptr, {"error Struct Light has no member called 'colour'"}},
        // "<unknown>" is a type, so the selection goes on and fails too.
        {"undeclared.color",
         nullptr,
         {"error Unknown identifier undeclared",
          "warning Cannot compute type of expression undeclared.color => fields types not implemented yet"}},
        // Indexing: literal indexes only.
        {"m[1]", "vec4", {}},
        {"n[0]", "vec3", {}},
        {"a[1]", "float", {}},
        {"l.weights[2]", "float", {}},
        {"a[x]", nullptr, {"error Could not compute type of expression a[x]"}},
        {"a[1u]", nullptr, {"error Could not compute type of expression a[1u]"}},
        {"a[(1)]", nullptr, {"error Could not compute type of expression a[(1)]"}},
        {"x[0]", nullptr, {"error Could not compute type of expression x[0]"}},
        {"lights[2]", "Light", {}},
        {"lights[3]", nullptr, {"error Could not find variable lights_3"}},
        // Anything else: the last primary or postfix expression visited.
        {"x++", "float", {}},
        {"x + v.xy", "vec2", {}},
        {"f(x, v.x)", "float", {}},
        {"light.f()", "Light", {}},
        {"f()", nullptr, {}},
        {"x = m[1]", "vec4", {}},
    };
    for (const TypeCase& c : cases)
    {
        const std::optional<TypeInfo> type = typeOf(c.expression);
        if (c.type)
        {
            ASSERT_TRUE(type.has_value()) << c.expression;
            EXPECT_EQ(type->typeName, c.type) << c.expression;
        }
        else
        {
            EXPECT_FALSE(type.has_value()) << c.expression << " gave " << type->typeName;
        }
        EXPECT_EQ(take(), c.messages) << c.expression;
    }
}

TEST_F(ComputeType, RecordsComeFromTheScopeTheStructOrTheBuiltIns)
{
    // A flattened array's element is the element variable's own entry.
    EXPECT_EQ(typeOf("lights[2]")->storage, 7);
    // A struct member: the struct's specifier and the member's array flag.
    const std::optional<TypeInfo> weights = typeOf("light.weights");
    ASSERT_TRUE(weights);
    EXPECT_EQ(weights->declaration, library.findStruct("Light")->specifier);
    EXPECT_TRUE(weights->isArray);
    // An element of a plain array is no array.
    const std::optional<TypeInfo> element = typeOf("a[1]");
    EXPECT_FALSE(element->isArray);
    EXPECT_FALSE(element->isFlattenedArray);
    // Built-in records carry nothing but their name.
    EXPECT_EQ(*typeOf("gl_FrontFacing"), builtinType("bool"));
    EXPECT_EQ(builtinType("bool").declaration, nullptr);
    EXPECT_EQ(*typeOf("undeclared"), builtinType("<unknown>"));
    take();
}

TEST_F(ComputeType, TokenWithoutTextLeavesTheResultAsItWas)
{
    // A primary expression on a plain token (as code may build one).
    GLSLPrimaryExpression odd(Token(glsl::terminal::Semicolon, 0, 0));
    EXPECT_FALSE(computeType(library, scope, &odd));
    EXPECT_EQ(take(), Messages{"error Could not compute type of expression ;"});
    EXPECT_FALSE(computeType(library, scope, nullptr));
}

TEST(TypeNames, ByTextOrTerminalName)
{
    EXPECT_EQ(typeNameOf(nullptr), "");
    const Token vec3(glslTerminals().getTerminalId("vec3"), 0, 0);
    EXPECT_EQ(typeNameOf(&vec3), "vec3");
    const StringGenericToken name(glsl::terminal::TypeName, "Light");
    EXPECT_EQ(typeNameOf(&name), "Light");

    TypeInfo info;
    info.isFlattenedArray = true;
    GLSLTypeSpecifier arrayType(StringGenericToken(glsl::terminal::TypeName, "Light"), nullptr, true);
    info.setFrom(&arrayType, nullptr);
    EXPECT_EQ(info.typeName, "Light");
    EXPECT_TRUE(info.isArray);
    EXPECT_TRUE(info.isFlattenedArray); // not touched
    GLSLVariable arrayVariable(StringGenericToken(142, "v"), true);
    info.setFrom(nullptr, &arrayVariable);
    EXPECT_EQ(info.typeName, "");
    EXPECT_TRUE(info.isArray);
    info.setFrom(nullptr, nullptr);
    EXPECT_FALSE(info.isArray);
}

// --- Variable lists ----------------------------------------------------------------------------

class VariableLists : public LibraryTest
{
};

struct KindCase
{
    const char* name;
    int32_t kind;
    const char* typeName;
    bool uniform;
    const char* initializer;
    Messages messages;
};

TEST_F(VariableLists, KindsTypeNamesInitializersAndUniforms)
{
    compile("Types.kglsl", "struct Light { vec3 color; };\ninterface Shape { float d(vec3 p); };\n");
    ShaderUnit* unit = compile("Uniforms.kglsl", "uniform vec3 tint;\n"
                                                 "uniform sampler2D image;\n"
                                                 "bool first;\n"
                                                 "mat4x4 lastBasic;\n"
                                                 "usampler2DMSArray lastSampler;\n"
                                                 "Light one;\n"
                                                 "Light many[2];\n"
                                                 "Light[2] alsoMany;\n"
                                                 "Shape shape;\n"
                                                 "uniform float gain = 0.5;\n"
                                                 "const vec2 offset = vec2(1.0, -x);\n"
                                                 "void nothing;\n");
    ASSERT_NE(unit, nullptr);
    take();
    const KindCase cases[] = {
        {"tint", Basic, "vec3", true, "", {}},
        {"image", Sampler, "sampler2D", true, "", {}},
        {"first", Basic, "bool", false, "", {}},
        {"lastBasic", Basic, "mat4x4", false, "", {}},
        {"lastSampler", Sampler, "usampler2DMSArray", false, "", {}},
        {"one", Struct, "Light", false, "", {}},
        {"many", StructArrayOrInterface, "Light", false, "", {}},
        // The kind asks the variable's array flag only.
        {"alsoMany", Struct, "Light", false, "", {}},
        {"shape", StructArrayOrInterface, "Shape", false, "", {}},
        {"gain", Basic, "float", true, "0.5", {}},
        {"offset", Basic, "vec2", false, "vec2(1.0, -x)", {}},
        {"nothing", Invalid, "void", false, "", {"error Unknown type token void"}},
    };
    ASSERT_EQ(unit->getNumVariables(), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < unit->getNumVariables(); ++i)
    {
        const KindCase& c = cases[i];
        EXPECT_EQ(unit->getVariableName(i), c.name);
        EXPECT_EQ(unit->getVariableTypeKind(i), c.kind) << c.name;
        EXPECT_EQ(unit->getVariableTypeName(i), c.typeName) << c.name;
        EXPECT_EQ(unit->isUniform(i), c.uniform) << c.name;
        EXPECT_EQ(unit->getVariableInitializer(i), c.initializer) << c.name;
        EXPECT_EQ(take(), c.messages) << c.name;
    }
    EXPECT_EQ(unit->variables.getLogger(), &context);
}

TEST_F(VariableLists, IncompletePairsAreReported)
{
    // Registration never files such pairs; the accessors still check.
    auto unknownStruct = std::make_unique<GLSLTypeSpecifier>(StringGenericToken(glsl::terminal::TypeName, "Ghost"));
    auto nameless = std::make_unique<GLSLTypeSpecifier>(Token(glsl::terminal::TypeName, 0, 0));
    nameless->name.reset();
    auto named = variable("v");
    VariableList list;
    list.library = &library;
    list.variables = {{nullptr, named.get()}, {unknownStruct.get(), nullptr}, {nameless.get(), named.get()}};

    EXPECT_EQ(list.getVariableTypeKind(0), Invalid);
    EXPECT_EQ(take(), Messages{"error Missing type specifier"});
    EXPECT_EQ(list.getVariableTypeName(0), "");
    EXPECT_FALSE(list.isUniform(0));

    EXPECT_EQ(list.getVariableTypeKind(1), Invalid);
    EXPECT_EQ(take(), Messages{"error Could not find struct Ghost"});
    EXPECT_EQ(list.getVariableInitializer(1), "");
    EXPECT_EQ(take(), Messages{"error Missing variable"});
    EXPECT_EQ(list.getVariableName(1), "");

    EXPECT_EQ(list.getVariableTypeKind(2), Invalid);
    EXPECT_EQ(take(), Messages{"error Missing type specifier"});

    // Out of range, and without a library: answers, no crash, no report.
    EXPECT_EQ(list.getVariableTypeKind(3), Invalid);
    EXPECT_EQ(take(), Messages{"error Missing type specifier"});
    VariableList alone;
    EXPECT_EQ(alone.getVariableTypeKind(0), Invalid);
    EXPECT_EQ(alone.getVariableInitializer(-1), "");
    EXPECT_EQ(alone.getLogger(), nullptr);
    EXPECT_TRUE(take().empty());
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
