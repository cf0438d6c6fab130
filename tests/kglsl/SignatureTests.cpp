// Program signatures and their text, struct instances and the order of
// their cache keys, and the text of reals in both.
#include <kglsl/GLSLLexer.h>
#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>
#include <kglsl/TerminalsMap.h>

#include "RewriteTestSupport.h"
#include "SyntaxTreeSupport.h"

#include <gtest/gtest.h>
#include <qix/core/ExecutionContext.h>

#include <charconv>
#include <cmath>
#include <map>
#include <random>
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
using namespace kglsl::test;

// Structs only need a name here.
struct NamedStructs
{
    NamedStructs()
    {
        for (const char* name : {"Blur", "Noise", "Chain"})
            structs[name].name = name;
    }
    ShaderStruct* operator[](const std::string& name) { return &structs.at(name); }
    std::map<std::string, ShaderStruct> structs;
};

std::unique_ptr<StructSignature> signatureOf(ShaderStruct* shaderStruct)
{
    return std::make_unique<StructSignature>(shaderStruct);
}

// --- Signature texts ----------------------------------------------------------------------------

TEST(ProgramSignature, TextForms)
{
    NamedStructs s;
    auto blur = signatureOf(s["Blur"]);
    EXPECT_EQ(blur->toString(), "Blur");

    blur->addInteger("radius", 2);
    blur->addReal("strength", 0.25);
    blur->addBoolean("invert", false);
    EXPECT_EQ(blur->toString(), "Blur<radius = 2, strength = 0.250000000, invert = false>");

    blur->sourceCode = std::string(120, 'x');
    EXPECT_EQ(blur->toString(), "Blur<radius = 2, strength = 0.250000000, invert = false> [120 bytes source code]");

    // Two texts of one length are told apart by their hash.
    auto hashed = signatureOf(s["Noise"]);
    hashed->sourceCode = std::string(12, 'y');
    hashed->sourceHash = 18446744073709551615ull;
    EXPECT_EQ(hashed->toString(), "Noise [12 bytes source code, hash 18446744073709551615]");
    hashed->sourceHash = 41;
    EXPECT_EQ(hashed->toString(), "Noise [12 bytes source code, hash 41]");
    hashed->clear();
    EXPECT_EQ(hashed->toString(), "Noise");
    hashed->sourceCode = "z";
    EXPECT_EQ(hashed->toString(), "Noise [1 bytes source code]") << "clear forgets the hash";

    auto chain = signatureOf(s["Chain"]);
    std::vector<std::unique_ptr<StructSignature>> layers;
    layers.push_back(signatureOf(s["Noise"]));
    layers.push_back(nullptr);
    chain->addStructureArray("layers", std::move(layers));
    chain->addStructure("first", std::move(blur));
    chain->addBoolean("on", true);
    chain->addInteger("count", -7);
    const std::string chainText =
        "Chain<layers = [Noise, null], first = Blur<radius = 2, strength = 0.250000000, invert = false> [120 bytes "
        "source code], on = true, count = -7>";
    EXPECT_EQ(chain->toString(), chainText);

    const ProgramSignature plain(signatureOf(s["Noise"]), false, nullptr, true);
    EXPECT_EQ(plain.toString(), "Noise");
    const ProgramSignature withVargs(std::move(chain), true, s["Blur"], false);
    EXPECT_EQ(withVargs.toString(), chainText + " (=>vargs)");
    EXPECT_EQ(withVargs.globals, s["Blur"]);
    EXPECT_FALSE(withVargs.constantFolding);
}

TEST(ProgramSignature, ArgumentsAreKeptInOrderAndFoundByFirstName)
{
    NamedStructs s;
    auto blur = signatureOf(s["Blur"]);
    blur->addInteger("radius", 1);
    blur->addReal("radius", 2.0);
    blur->addStructureArray("empty", {});
    EXPECT_EQ(blur->getNumArguments(), 3);
    EXPECT_EQ(blur->findArgument("radius"), 0);
    EXPECT_EQ(blur->findArgument("empty"), 2);
    EXPECT_EQ(blur->findArgument("Radius"), -1);
    EXPECT_EQ(blur->arguments[2]->valueToString(), "[]");

    blur->arguments[0]->kind = 9;
    EXPECT_EQ(blur->arguments[0]->valueToString(), "<wrong type>");

    blur->sourceCode = "x";
    blur->clear();
    EXPECT_EQ(blur->getNumArguments(), 0);
    EXPECT_EQ(blur->toString(), "Blur");
}

// --- Reals -------------------------------------------------------------------------------------

struct RealCase
{
    double value;
    const char* text;
};

TEST(RealText, NineDecimalsWhereTheyKeepTheValueElseAnExponent)
{
    const RealCase cases[] = {
        {0.25, "0.250000000"},
        {1.5, "1.500000000"},
        {0.0, "0.000000000"},
        {-3.0, "-3.000000000"},
        {0.1, "0.100000000"},
        {1.0 / 3.0, "0.333333333"},
        {123456.789, "123456.789000000"},
        {1e20, "100000000000000000000.000000000"},
        // Below 5e-10 nine decimals print 0; smaller values lose digits.
        {1e-10, "1e-10"},
        {2e-10, "2e-10"},
        {-4e-12, "-4e-12"},
        {1.2345678e-5, "1.2345678e-05"},
        {1e-50, "0.000000000"}, // 0 as a float, which the text says
    };
    for (const RealCase& c : cases)
        EXPECT_EQ(realText(c.value), c.text) << c.value;
}

TEST(RealText, EveryTextReadsBackAsTheSameFloat)
{
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> exponent(-40.0, 38.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double value = (i % 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(random));
        const std::string text = realText(value);
        float readBack = 0.0f;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), readBack);
        ASSERT_EQ(parsed.ptr, text.data() + text.size()) << text;
        EXPECT_EQ(readBack, static_cast<float>(value)) << value << " -> " << text;
    }
}

TEST(RealText, TheDialectReadsTheExponentFormAsOneLiteral)
{
    for (const char* text : {"1e-10", "-4e-12", "1.2345678e-05"})
    {
        const std::string source = std::string(text[0] == '-' ? text + 1 : text);
        std::istringstream input(source);
        TokenMap typeNames;
        GLSLLexer lexer(input, glslTerminals().keywordTokens, &typeNames);
        auto token = lexer.nextToken();
        auto* literal = dynamic_cast<ConstantToken*>(token.get());
        ASSERT_NE(literal, nullptr) << text;
        EXPECT_EQ(literal->id, glsl::terminal::FloatConstant) << text;
        EXPECT_EQ(literal->value, source);
        EXPECT_EQ(lexer.nextToken(), nullptr) << text;
    }
    // A literal made in code keeps its value.
    EXPECT_EQ(std::stof(ConstantToken(144, 3e-11f).value), 3e-11f);
}

// --- Instances and keys ------------------------------------------------------------------------

InstanceKey key(const std::string& source, bool vargs, std::vector<InstanceKey::StructArgument> structArguments,
                std::vector<InstanceKey::Constant> constants)
{
    InstanceKey k;
    k.sourceCode = source;
    k.vargs = vargs;
    k.structArguments = std::move(structArguments);
    k.constants = std::move(constants);
    return k;
}

TEST(InstanceKey, CacheOrder)
{
    StructInstance pair[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    StructInstance* low = std::less<StructInstance*>()(&pair[0], &pair[1]) ? &pair[0] : &pair[1];
    StructInstance* high = low == &pair[0] ? &pair[1] : &pair[0];

    struct OrderCase
    {
        const char* what;
        InstanceKey before;
        InstanceKey after;
    };
    const OrderCase cases[] = {
        {"source byte-wise", key("a", true, {}, {}), key("b", false, {}, {})},
        {"shorter source on a common prefix", key("a", true, {}, {}), key("ab", false, {}, {})},
        {"source bytes unsigned", key("a", false, {}, {}), key("\xe9", false, {}, {})},
        {"vargs false first", key("", false, {{"z", {high}}}, {}), key("", true, {}, {})},
        {"struct argument names", key("", false, {{"a", {high}}}, {}), key("", false, {{"b", {low}}}, {})},
        {"instances by address", key("", false, {{"a", {low}}}, {{"z", "9"}}),
         key("", false, {{"a", {high}}}, {{"a", "1"}})},
        {"shorter instance list", key("", false, {{"a", {low}}}, {}), key("", false, {{"a", {low, low}}}, {})},
        {"prefix of struct arguments", key("", false, {{"a", {low}}}, {{"z", "1"}}),
         key("", false, {{"a", {low}}, {"b", {low}}}, {{"a", "1"}})},
        {"constants by name", key("", false, {{"a", {low}}}, {{"a", "9"}}),
         key("", false, {{"a", {low}}}, {{"b", "1"}})},
        {"constants by value text", key("", false, {}, {{"r", "0.250000000"}}),
         key("", false, {}, {{"r", "0.500000000"}})},
        {"fewer constants", key("", false, {}, {{"r", "1"}}), key("", false, {}, {{"r", "1"}, {"s", "1"}})},
    };
    for (const OrderCase& c : cases)
    {
        EXPECT_TRUE(c.before < c.after) << c.what;
        EXPECT_FALSE(c.after < c.before) << c.what;
        EXPECT_FALSE(c.before == c.after) << c.what;
    }
}

TEST(InstanceKey, EqualKeysShareOneCacheEntry)
{
    StructInstance noise(nullptr, nullptr);
    std::map<InstanceKey, int> cache;
    cache[key("src", true, {{"n", {&noise}}}, {{"r", realText(0.5)}})] = 1;
    cache[key("src", true, {{"n", {&noise}}}, {{"r", realText(0.5)}})] = 2;
    EXPECT_EQ(cache.size(), 1u);
    cache[key("src", true, {{"n", {&noise}}}, {{"r", realText(0.75)}})] = 3;
    EXPECT_EQ(cache.size(), 2u);
    // Reals below 5e-10 stay apart.
    cache[key("", false, {}, {{"r", realText(1e-10)}})] = 4;
    cache[key("", false, {}, {{"r", realText(2e-10)}})] = 5;
    EXPECT_EQ(cache.size(), 4u);
}

TEST(InstanceKey, LookupsFindTheFirstEntry)
{
    StructInstance a(nullptr, nullptr), b(nullptr, nullptr);
    const InstanceKey k = key("", false, {{"s", {&a}}, {"s", {&b}}}, {{"c", "1"}, {"c", "2"}});
    EXPECT_EQ(k.findConstant("c"), "1");
    EXPECT_EQ(k.findConstant("d"), "");
    ASSERT_NE(k.findStructArguments("s"), nullptr);
    EXPECT_EQ(*k.findStructArguments("s"), std::vector<StructInstance*>{&a});
    EXPECT_EQ(k.findStructArguments("t"), nullptr);
    EXPECT_FALSE(InstanceKey().vargs);
}

TEST(StructInstance, NameAndPrintedParts)
{
    auto unit = parseSource("struct Light_0 { vec3 color; };\n"
                            "vec3 Light_0_tint(const Light_0 _this_) { return _this_.color; }\n"
                            "uniform Light_0 fragmentShader;\n");
    ASSERT_NE(unit, nullptr);
    auto& declarations = unit->declarations;
    auto* structDeclaration = dynamic_cast<GLSLDeclarationList*>(declarations[0].get());
    auto specifier =
        std::unique_ptr<GLSLStructSpecifier>(dynamic_cast<GLSLStructSpecifier*>(structDeclaration->type.release()));
    StructInstance instance(nullptr, std::move(specifier));
    instance.functions.push_back(
        std::unique_ptr<GLSLFunctionDefinition>(dynamic_cast<GLSLFunctionDefinition*>(declarations[1].release())));
    instance.variables.push_back(
        std::unique_ptr<GLSLDeclarationList>(dynamic_cast<GLSLDeclarationList*>(declarations[2].release())));
    EXPECT_EQ(instance.getName(), "Light_0");

    std::ostringstream structText, functionText, variableText;
    instance.printStruct(structText);
    instance.printFunctions(functionText);
    instance.printVariables(variableText);
    EXPECT_EQ(structText.str(), "struct Light_0\n{\n  vec3 color;\n};\n");
    EXPECT_EQ(functionText.str(), "vec3 Light_0_tint(const Light_0 _this_)\n{\n  return _this_.color;\n}\n\n\n");
    EXPECT_EQ(variableText.str(), "uniform Light_0 fragmentShader;\n\n");

    StructInstance empty(nullptr, nullptr);
    std::ostringstream nothing;
    empty.printStruct(nothing);
    EXPECT_EQ(nothing.str(), "");
    EXPECT_EQ(empty.getName(), "");
    StructInstance nameless(nullptr, std::make_unique<GLSLStructSpecifier>(StringGenericToken(75, "struct"),
                                                                           StringGenericToken(142, "x"), nullptr));
    nameless.specifier->structName.reset();
    EXPECT_EQ(nameless.getName(), "");
}

TEST(StructInstance, TheStructsCacheOwnsItsInstances)
{
    qix::ExecutionContext context;
    ShaderLibrary library(context);
    library.addSource("Light.kglsl", "struct Light { vec3 color; };");
    ASSERT_NE(library.getCompiledUnit("Light.kglsl"), nullptr);
    ShaderStruct* light = library.findStruct("Light");
    ASSERT_NE(light, nullptr);
    Rewriter rewriter;
    for (const char* constant : {"1", "2"})
    {
        auto copy = rewriter.rewrite(light->specifier);
        auto instance = std::make_unique<StructInstance>(
            light, std::unique_ptr<GLSLStructSpecifier>(dynamic_cast<GLSLStructSpecifier*>(copy.release())));
        instance->functions.push_back(std::make_unique<GLSLFunctionDefinition>(nullptr, nullptr));
        instance->variables.push_back(std::make_unique<GLSLDeclarationList>(nullptr, nullptr));
        light->instances.emplace(key("", false, {}, {{"c", constant}}), std::move(instance));
    }
    EXPECT_EQ(light->instances.size(), 2u);
    // The library's teardown deletes them (leaks would fail under ASan).
    library.clear();
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
