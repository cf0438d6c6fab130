// Terminal vocabularies: the generic TerminalsMap, the dialect's vocabulary
// GLSLTerminals and the built-in struct type names.
#pragma once

#include <kglsl/Token.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace kglsl
{

// The terminals of one grammar: names and ids both ways, and one prototype
// token per keyword.
class TerminalsMap
{
public:
    TerminalsMap() = default;
    virtual ~TerminalsMap() = 0;

    TerminalsMap(const TerminalsMap&) = delete;
    TerminalsMap& operator=(const TerminalsMap&) = delete;

    // Inserts name -> id (keeping an existing entry); with the keyword flag also
    // name -> prototype StringGenericToken(id, name) into keywordTokens (keeping
    // an existing entry); then id -> name (keeping an existing entry). True when
    // both the name and the id entries were new.
    bool addTerminal(const std::string& name, int32_t id, bool keyword);

    // The name registered for the id, or "" when there is none.
    std::string getTerminalName(int32_t id) const;
    // The id registered for the name, or -1.
    int32_t getTerminalId(const std::string& name) const;

    std::map<std::string, int32_t> terminalIds;   // name -> id
    std::map<int32_t, std::string> terminalNames; // id -> first name registered
    TokenMap keywordTokens;                       // keyword text -> prototype token
};

// Terminal ids of the dialect, as the grammar numbers them.
namespace terminal
{
constexpr int32_t Start = 0;
constexpr int32_t LeftOp = 1, RightOp = 2, IncOp = 3, DecOp = 4, LeOp = 5, GeOp = 6, EqOp = 7, NeOp = 8, AndOp = 9,
                  OrOp = 10, XorOp = 11, LeftAssign = 12, RightAssign = 13, AddAssign = 14, DivAssign = 15,
                  MulAssign = 16, SubAssign = 17, ModAssign = 18, AndAssign = 19, OrAssign = 20, XorAssign = 21,
                  LeftParen = 22, RightParen = 23, LeftBracket = 24, RightBracket = 25, LeftBrace = 26, RightBrace = 27,
                  LeftAngle = 28, RightAngle = 29, Dot = 30, Comma = 31, Colon = 32, Semicolon = 33, Equal = 34,
                  Bang = 35, Dash = 36, Tilde = 37, Plus = 38, Star = 39, Slash = 40, Percent = 41, VerticalBar = 42,
                  Caret = 43, Ampersand = 44, Question = 45;
constexpr int32_t Attribute = 46, Const = 47, In = 48, Inout = 49, Out = 50, Uniform = 51, Varying = 52, Centroid = 53,
                  Invariant = 54, Layout = 55, Flat = 56, Smooth = 57, Noperspective = 58, Lowp = 59, Highp = 60,
                  Mediump = 61, Precision = 62, Do = 63, Else = 64, For = 65, If = 66, While = 67, Case = 68,
                  Default = 69, Switch = 70, Break = 71, Continue = 72, Discard = 73, Return = 74, Struct = 75,
                  False = 76, True = 77, Void = 78;
constexpr int32_t FirstBuiltinType = 79, LastBuiltinType = 141; // "bool" .. "usampler2DMSArray"
constexpr int32_t Identifier = 142, TypeName = 143, FloatConstant = 144, IntConstant = 145, UintConstant = 146,
                  FieldSelection = 147, NativeType = 148, LeadingAnnotation = 149, TrailingAnnotation = 150,
                  ReservedKeyword = 151, Unknown = 152, Interface = 153;
constexpr int32_t FirstNonterminal = 154, LastNonterminal = 225, End = 226;
constexpr int32_t EndOfInput = -1; // the lookahead at end of input
} // namespace terminal

// The dialect's vocabulary: 221 names in five groups:
// punctuators 1-45 and the token-class names 142-150 without the keyword flag;
// keywords 46-78, built-in type names 79-141, 70 reserved words (all 151) and
// "interface" 153 with it. keywordTokens thus holds 167 entries.
class GLSLTerminals : public TerminalsMap
{
public:
    GLSLTerminals();
    ~GLSLTerminals() override = default;
};

// A process-wide GLSLTerminals for name lookups (printers, traces), built on
// first use.
const GLSLTerminals& glslTerminals();

// The process-wide ordered set of the seven built-in uniform structure type
// names ("gl_FogParameters" ... "gl_PointParameters"), built on first use.
const std::set<std::string>& builtinStructTypeNames();

} // namespace kglsl
