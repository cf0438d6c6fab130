// Tokens and terminal maps.
#include "TokenType.h"

#include <kglsl/TerminalsMap.h>
#include <kglsl/Token.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kglsl;
using kglsl::test::dynamicType;

TEST(Token, ToString)
{
    EXPECT_EQ(Token(33, 1, 2).toString(), "<ID = 33>");
    EXPECT_EQ(StringGenericToken(142, "abc").toString(), "<abc, ID = 142>");
    EXPECT_EQ(ConstantToken(145, "0x1F", 0, 2).toString(), "<0x1F, ID = 145>");
    EXPECT_EQ(GenericToken<std::string>(7, "t").toString(), "<t, ID = 7>");
}

TEST(Token, TextTokensStartAtLineAndColumnZero)
{
    StringGenericToken token(142, "x");
    EXPECT_EQ(token.line, 0);
    EXPECT_EQ(token.column, 0);
    ConstantToken constant(145, "1");
    EXPECT_EQ(constant.constantKind, 0);
    EXPECT_EQ(constant.radix, 1);
}

TEST(Token, CloneKeepsClassAndFields)
{
    ConstantToken constant(146, "7u", 1, 1);
    constant.line = 4;
    constant.column = 5;
    auto clone = constant.clone();
    ASSERT_EQ(dynamicType(*clone), typeid(ConstantToken));
    auto& copy = static_cast<ConstantToken&>(*clone);
    EXPECT_EQ(copy.id, 146);
    EXPECT_EQ(copy.line, 4);
    EXPECT_EQ(copy.column, 5);
    EXPECT_EQ(copy.value, "7u");
    EXPECT_EQ(copy.constantKind, 1);
    EXPECT_EQ(copy.radix, 1);

    Token plain(27, 2, 3);
    auto plainClone = plain.clone();
    EXPECT_EQ(dynamicType(*plainClone), typeid(Token));
    EXPECT_EQ(plainClone->line, 2);

    StringGenericToken name(143, "S");
    auto nameClone = cloneToken(name);
    static_assert(std::is_same_v<decltype(nameClone), std::unique_ptr<StringGenericToken>>);
    EXPECT_EQ(nameClone->value, "S");

    AnnotationToken annotation(149, "note");
    EXPECT_EQ(dynamicType(*annotation.clone()), typeid(AnnotationToken));
    EXPECT_EQ(cloneToken(static_cast<const StringGenericToken*>(nullptr)), nullptr);
}

TEST(Token, EqualityComparesIdsOnly)
{
    EXPECT_TRUE(Token(5, 1, 1) == StringGenericToken(5, "x"));
    EXPECT_TRUE(StringGenericToken(142, "a") != StringGenericToken(143, "a"));
    EXPECT_TRUE(StringGenericToken(142, "a") == StringGenericToken(142, "b"));
}

TEST(Token, FloatConstantsMadeInCode)
{
    EXPECT_EQ(ConstantToken(144, 1.0f).value, "1.0");
    EXPECT_EQ(ConstantToken(144, 0.0f).value, "0.0");
    EXPECT_EQ(ConstantToken(144, -0.0f).value, "0.0");
    EXPECT_EQ(ConstantToken(144, 2.5f).value, "2.500000000");
    EXPECT_EQ(ConstantToken(144, 0.5f).value, "0.500000000");
    EXPECT_EQ(ConstantToken(144, -3.0f).value, "-3.000000000");
    // Nine decimals would make it 0: the exponent form keeps its value.
    EXPECT_EQ(ConstantToken(144, 1e-10f).value, "1e-10");
    EXPECT_EQ(ConstantToken(144, std::numeric_limits<float>::max()).value.substr(0, 10), "3402823466");
    ConstantToken made(144, 0.25f);
    EXPECT_EQ(made.constantKind, 2);
    EXPECT_EQ(made.radix, 1);
    EXPECT_EQ(made.id, 144);
    // NaN equals neither 0 nor 1 and goes through the fixed-point rule.
    EXPECT_EQ(ConstantToken(144, std::nanf("")).value.find("nan") != std::string::npos, true);
}

namespace
{

class TestTerminals : public TerminalsMap
{
};

} // namespace

TEST(TerminalsMap, AddTerminal)
{
    TestTerminals map;
    EXPECT_TRUE(map.addTerminal("a", 1, false));
    EXPECT_TRUE(map.keywordTokens.empty());
    // The same name with another id: the name keeps its first id, the second id
    // gets the name, and the result is false.
    EXPECT_FALSE(map.addTerminal("a", 2, true));
    EXPECT_EQ(map.getTerminalId("a"), 1);
    EXPECT_EQ(map.getTerminalName(2), "a");
    ASSERT_EQ(map.keywordTokens.count("a"), 1u);
    EXPECT_EQ(map.keywordTokens.at("a").id, 2);
    // A second name for an id: the id keeps its first name.
    EXPECT_FALSE(map.addTerminal("b", 1, true));
    EXPECT_EQ(map.getTerminalName(1), "a");
    EXPECT_EQ(map.getTerminalId("b"), 1);
    EXPECT_EQ(map.getTerminalName(99), "");
    EXPECT_EQ(map.getTerminalId("zzz"), -1);
}

TEST(GLSLTerminals, Vocabulary)
{
    GLSLTerminals terminals;
    EXPECT_EQ(terminals.terminalIds.size(), 221u);
    EXPECT_EQ(terminals.keywordTokens.size(), 167u);
    // Ids 1..151 and 153; none is 152.
    EXPECT_EQ(terminals.terminalNames.size(), 152u);
    EXPECT_EQ(terminals.getTerminalName(152), "");
    for (const auto& [name, id] : terminals.terminalIds)
        EXPECT_NE(id, 152) << name;

    EXPECT_EQ(terminals.getTerminalId("<<"), 1);
    EXPECT_EQ(terminals.getTerminalId("?"), 45);
    EXPECT_EQ(terminals.getTerminalId("attribute"), 46);
    EXPECT_EQ(terminals.getTerminalId("void"), 78);
    EXPECT_EQ(terminals.getTerminalId("bool"), 79);
    EXPECT_EQ(terminals.getTerminalId("vec3"), 93);
    EXPECT_EQ(terminals.getTerminalId("usampler2DMSArray"), 141);
    EXPECT_EQ(terminals.getTerminalId("IDENTIFIER"), 142);
    EXPECT_EQ(terminals.getTerminalId("TRAILING-ANNOTATION"), 150);
    EXPECT_EQ(terminals.getTerminalId("buffer"), 151);
    EXPECT_EQ(terminals.getTerminalId("interface"), 153);
    EXPECT_EQ(terminals.getTerminalName(151), "common"); // the first reserved word
    EXPECT_EQ(terminals.getTerminalName(74), "return");

    // Punctuators and token-class names are no keywords.
    EXPECT_EQ(terminals.keywordTokens.count("+"), 0u);
    EXPECT_EQ(terminals.keywordTokens.count("IDENTIFIER"), 0u);
    EXPECT_EQ(terminals.keywordTokens.count("NATIVE-TYPE"), 0u);
    // Case-sensitive keys; prototypes at line 0, column 0 with the word as text.
    EXPECT_EQ(terminals.keywordTokens.count("Float"), 0u);
    const StringGenericToken& prototype = terminals.keywordTokens.at("float");
    EXPECT_EQ(prototype.id, 80);
    EXPECT_EQ(prototype.value, "float");
    EXPECT_EQ(prototype.line, 0);
    EXPECT_EQ(prototype.column, 0);
    EXPECT_EQ(terminals.keywordTokens.at("goto").id, 151);

    // Every punctuator and keyword id is named by its source text.
    std::set<int32_t> ids;
    for (int32_t id = 1; id <= 153; ++id)
        if (id != 152)
            ids.insert(terminals.getTerminalId(terminals.getTerminalName(id)));
    EXPECT_EQ(ids.size(), 152u);
}

TEST(GLSLTerminals, ProcessWideInstance)
{
    EXPECT_EQ(&glslTerminals(), &glslTerminals());
    EXPECT_EQ(glslTerminals().getTerminalName(33), ";");
}

TEST(GLSLTerminals, BuiltinStructTypeNames)
{
    const auto& names = builtinStructTypeNames();
    EXPECT_EQ(&names, &builtinStructTypeNames());
    const std::vector<std::string> expected{"gl_FogParameters",  "gl_LightModelParameters",  "gl_LightModelProducts",
                                            "gl_LightProducts",  "gl_LightSourceParameters", "gl_MaterialParameters",
                                            "gl_PointParameters"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
