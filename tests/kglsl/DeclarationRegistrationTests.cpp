// Registration of a compiled unit's declarations: functions, layouts and
// global variables in the unit; structs and interfaces in the library, with
// their base's members and functions first, overrides in their slot, and the
// dialect's rules on abstract functions and prototypes.
#include "support/GlslangValidation.h"

#include <kglsl/GLSLPrettyPrinter.h>
#include <kglsl/ShaderLibrary.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <qix/core/ExecutionContext.h>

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
    void enterScope(const juce::String& name) override { events.push_back("enter " + name.toStdString()); }
    void leaveScope() override { events.push_back("leave"); }
    void warning(const juce::String& text) override { events.push_back("warning " + text.toStdString()); }
    void error(const juce::String& text) override { events.push_back("error " + text.toStdString()); }
    void information(const juce::String& text) override { events.push_back("information " + text.toStdString()); }

private:
    Events& events;
};

std::string nameOf(const GLSLFunctionDefinition* function)
{
    return function && function->prototype && function->prototype->name ? function->prototype->name->value : "?";
}

std::vector<std::string> namesOf(const std::vector<GLSLFunctionDefinition*>& functions)
{
    std::vector<std::string> names;
    for (const GLSLFunctionDefinition* function : functions)
        names.push_back(nameOf(function));
    return names;
}

std::vector<std::string> namesOf(const VariableList& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.getNumVariables(); ++i)
        names.push_back(list.getVariableName(i));
    return names;
}

std::vector<std::string> structNames(const ShaderUnit& unit)
{
    std::vector<std::string> names;
    for (const ShaderStruct* s : unit.structs)
        names.push_back(s->name);
    return names;
}

class Registration : public ::testing::Test
{
protected:
    Registration() { context.addView(new Recorder(events)); }

    // Compiles the source as a unit of the library; the unit stays registered.
    ShaderUnit* compile(const std::string& source)
    {
        const std::string name = "Unit" + std::to_string(library.units.size()) + ".kglsl";
        library.addSource(name, source);
        ShaderUnit* unit = library.getCompiledUnit(name);
        EXPECT_NE(unit, nullptr) << source;
        return unit;
    }

    Events events;
    qix::ExecutionContext context;
    ShaderLibrary library{context};
};

// --- Units -------------------------------------------------------------------------

TEST_F(Registration, UnitDeclarationsGoToTheirLists)
{
    ShaderUnit* unit = compile("layout(triangles) in;\n"
                               "layout(triangle_strip, max_vertices = 3) out;\n"
                               "precision highp float;\n"
                               "uniform float a, b;\n"
                               "uniform float a;\n"
                               "struct Light { vec3 color; } sun;\n"
                               "float helper(float x);\n"
                               "float f() { return 1.0; }\n"
                               "uniform Block { float c; };\n"
                               "vec2 g(vec2 v) { return v; }\n");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(events, (Events{"error Variable 'a' already exists", "enter Initializing kglsl struct Light", "leave"}));
    EXPECT_EQ(unit->layouts.size(), 2u);
    // A precision statement is a variable "anonym"; the variables of a struct declaration are not registered.
    EXPECT_EQ(namesOf(unit->variables), (std::vector<std::string>{"anonym", "a", "b"}));
    EXPECT_EQ(namesOf(unit->functions), (std::vector<std::string>{"f", "g"}));
    EXPECT_EQ(structNames(*unit), std::vector<std::string>{"Light"});
    EXPECT_EQ(unit->variables.variables[1].first, unit->variables.variables[2].first); // a and b share their type
}

TEST_F(Registration, LayoutsArePrintedWithoutAStraySemicolon)
{
    // Program generation writes each layout followed by ";".
    ShaderUnit* unit = compile("layout(triangles) in;\nlayout(line_strip, max_vertices = 2) out;\n"
                               "void main() { EmitVertex(); EmitVertex(); EndPrimitive(); }\n");
    ASSERT_NE(unit, nullptr);
    std::ostringstream text;
    text << "#version 330 core\n";
    for (GLSLTypeSpecifier* layout : unit->layouts)
    {
        printGlsl(layout, text);
        text << ";\n";
    }
    for (GLSLFunctionDefinition* function : unit->functions)
        printGlsl(function, text);
    EXPECT_EQ(text.str().find(";;"), std::string::npos);
    EXPECT_NE(text.str().find("layout (triangles) in ;\nlayout (line_strip, max_vertices = 2) out ;\n"),
              std::string::npos)
        << text.str();

    const auto validation = glslangtest::validateGlsl({{text.str(), "geom"}});
    EXPECT_TRUE(validation.passed) << validation.output << text.str();
}

// --- Structs and interfaces ----------------------------------------------------------------

TEST_F(Registration, BaseMembersAndFunctionsComeFirstAndOverridesTakeTheirSlot)
{
    compile("struct Base { float a; vec3 b; float f() { return a; } float g(float x) { return x; } };");
    ShaderUnit* unit = compile("struct Derived : Base { float c; float g(float y) { return y * 2.0; }"
                               " float h() { return c; } };");
    ASSERT_NE(unit, nullptr);
    const ShaderStruct* base = library.findStruct("Base");
    const ShaderStruct* derived = library.findStruct("Derived");
    ASSERT_TRUE(base && derived);
    EXPECT_EQ(derived->base, base);
    EXPECT_EQ(namesOf(derived->members), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(namesOf(derived->functions), (std::vector<std::string>{"f", "g", "h"}));
    EXPECT_EQ(derived->functions[0], base->functions[0]); // inherited
    EXPECT_NE(derived->functions[1], base->functions[1]); // the override, in the base's slot
    EXPECT_EQ(derived->unit, unit);
    EXPECT_EQ(derived->name, "Derived");
    EXPECT_FALSE(derived->isInterface());
}

TEST_F(Registration, InterfacesAndTheirImplementations)
{
    compile("interface Shape { float distance(vec3 p); vec3 normal(vec3 p); };");
    ShaderUnit* unit = compile("struct Ball : Shape { float r;"
                               " vec3 normal(vec3 q) { return q; }"
                               " float distance(vec3 q) { return length(q) - r; } };");
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(library.findStruct("Shape")->isInterface());
    const ShaderStruct* ball = library.findStruct("Ball");
    ASSERT_NE(ball, nullptr);
    // Other parameter names than the interface's: still the same prototype.
    EXPECT_EQ(namesOf(ball->functions), (std::vector<std::string>{"distance", "normal"}));
    EXPECT_NE(ball->functions[0]->body, nullptr);
    EXPECT_NE(ball->functions[1]->body, nullptr);
    EXPECT_EQ(structNames(*unit), std::vector<std::string>{"Ball"});
}

TEST_F(Registration, RuleViolationsAreReportedInsideTheStructsScope)
{
    compile("interface Shape { float distance(vec3 p); };\n"
            "struct Base { float f() { return 1.0; } };\n");
    library.addTypeNames({"Missing"});
    events.clear();
    struct Case
    {
        const char* source;
        const char* structName;
        const char* error;
        bool listed;
    };
    const Case cases[] = {
        {"struct Lazy : Shape { float r; };", "Lazy", "Function 'Lazy::distance' needs to be implemented", false},
        {"struct Wrong : Shape { int distance(vec3 p) { return 1; } };", "Wrong",
         "Function 'distance' do not match base struct prototype", true},
        {"struct Wider : Shape { float distance(vec3 p, float k) { return k; } };", "Wider",
         "Function 'distance' do not match base struct prototype", true},
        {"struct Plain { float f(); };", "Plain",
         "Cannot declare abstract function 'f' in struct Plain. Abstract functions are only allowed in interfaces",
         true},
        {"interface Masking : Base { float f(); };", "Masking", "Abstract function 'Masking::f' is masking 'Base::f'",
         true},
        {"struct Twice { float a; vec2 a; };", "Twice", "Variable 'a' already exists", true},
        {"struct Orphan : Missing { float a; };", "Orphan", "Unknown base struct Missing", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        ShaderUnit* unit = compile(c.source); // registration problems do not fail the compilation
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(events, (Events{std::string("enter Initializing kglsl struct ") + c.structName,
                                  std::string("error ") + c.error, "leave"}));
        events.clear();
        // The library keeps the struct either way; the unit lists it when its initialisation answered true.
        EXPECT_TRUE(library.hasStruct(c.structName));
        EXPECT_EQ(structNames(*unit).size(), c.listed ? 1u : 0u);
    }
}

TEST_F(Registration, OverloadsStaySideBySide)
{
    compile("struct S { float f(float x) { return x; } float f(vec2 v) { return v.x; } float g() { return 0.0; } };");
    const ShaderStruct* s = library.findStruct("S");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(namesOf(s->functions), (std::vector<std::string>{"f", "f", "g"}));
    EXPECT_EQ(s->findFunction("f"), 0);
    EXPECT_EQ(s->findFunction("g"), 2);
    EXPECT_EQ(s->findFunction("F"), -1);
}

TEST_F(Registration, NamelessStructsAreCalledAnonym)
{
    ShaderUnit* first = compile("struct { float x; } a;");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(structNames(*first), std::vector<std::string>{"anonym"});
    events.clear();
    ShaderUnit* second = compile("struct { float y; } b;");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(events, Events{"error Struct anonym is already declared"});
    EXPECT_TRUE(second->structs.empty());
}

TEST_F(Registration, AStructWithoutDeclarationsIsAWarning)
{
    // The grammar wants at least one member; a struct made in code may have none.
    GLSLStructSpecifier specifier(Token(glsl::terminal::Struct, 0, 0),
                                  StringGenericToken(glsl::terminal::Identifier, "Empty"), nullptr);
    ShaderUnit unit("Empty.kglsl", "");
    EXPECT_TRUE(unit.registerStruct(library, specifier));
    EXPECT_EQ(events,
              (Events{"enter Initializing kglsl struct Empty", "warning No declarations in struct Empty", "leave"}));
    const ShaderStruct* empty = library.findStruct("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->members.getNumVariables(), 0);
    EXPECT_TRUE(empty->functions.empty());
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
