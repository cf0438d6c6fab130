#include <kglsl/TerminalsMap.h>

#include <iterator>

namespace kglsl
{

TerminalsMap::~TerminalsMap() = default;

bool TerminalsMap::addTerminal(const std::string& name, int32_t id, bool keyword)
{
    const bool nameAdded = terminalIds.emplace(name, id).second;
    if (keyword)
        keywordTokens.try_emplace(name, id, name);
    const bool idAdded = terminalNames.emplace(id, name).second;
    return nameAdded && idAdded;
}

std::string TerminalsMap::getTerminalName(int32_t id) const
{
    auto it = terminalNames.find(id);
    return it == terminalNames.end() ? std::string() : it->second;
}

int32_t TerminalsMap::getTerminalId(const std::string& name) const
{
    auto it = terminalIds.find(name);
    return it == terminalIds.end() ? -1 : it->second;
}

namespace
{

const char* const punctuatorNames[] = {"<<",  ">>", "++", "--", "<=", ">=", "==", "!=", "&&", "||", "^^", "<<=",
                                       ">>=", "+=", "/=", "*=", "-=", "%=", "&=", "|=", "^=", "(",  ")",  "[",
                                       "]",   "{",  "}",  "<",  ">",  ".",  ",",  ":",  ";",  "=",  "!",  "-",
                                       "~",   "+",  "*",  "/",  "%",  "|",  "^",  "&",  "?"};

const char* const keywords[] = {"attribute", "const",     "in",        "inout",  "out",    "uniform",       "varying",
                                "centroid",  "invariant", "layout",    "flat",   "smooth", "noperspective", "lowp",
                                "highp",     "mediump",   "precision", "do",     "else",   "for",           "if",
                                "while",     "case",      "default",   "switch", "break",  "continue",      "discard",
                                "return",    "struct",    "false",     "true",   "void"};

const char* const builtinTypes[] = {"bool",
                                    "float",
                                    "int",
                                    "uint",
                                    "bvec2",
                                    "bvec3",
                                    "bvec4",
                                    "ivec2",
                                    "ivec3",
                                    "ivec4",
                                    "uvec2",
                                    "uvec3",
                                    "uvec4",
                                    "vec2",
                                    "vec3",
                                    "vec4",
                                    "mat2",
                                    "mat3",
                                    "mat4",
                                    "mat2x2",
                                    "mat2x3",
                                    "mat2x4",
                                    "mat3x2",
                                    "mat3x3",
                                    "mat3x4",
                                    "mat4x2",
                                    "mat4x3",
                                    "mat4x4",
                                    "sampler1D",
                                    "sampler2D",
                                    "sampler3D",
                                    "samplerCube",
                                    "sampler1DShadow",
                                    "sampler2DShadow",
                                    "sampler1DArray",
                                    "sampler2DArray",
                                    "sampler1DArrayShadow",
                                    "sampler2DArrayShadow",
                                    "isampler1D",
                                    "isampler2D",
                                    "isampler3D",
                                    "isamplerCube",
                                    "isampler1DArray",
                                    "isampler2DArray",
                                    "usampler1D",
                                    "usampler2D",
                                    "usampler3D",
                                    "usamplerCube",
                                    "usampler1DArray",
                                    "usampler2DArray",
                                    "sampler2DRect",
                                    "sampler2DRectShadow",
                                    "isampler2DRect",
                                    "usampler2DRect",
                                    "samplerBuffer",
                                    "isamplerBuffer",
                                    "usamplerBuffer",
                                    "sampler2DMS",
                                    "isampler2DMS",
                                    "usampler2DMS",
                                    "sampler2DMSArray",
                                    "isampler2DMSArray",
                                    "usampler2DMSArray"};

const char* const tokenClasses[] = {"IDENTIFIER",  "TYPE-NAME",          "FLOATCONSTANT",
                                    "INTCONSTANT", "UINTCONSTANT",       "FIELD-SELECTION",
                                    "NATIVE-TYPE", "LEADING-ANNOTATION", "TRAILING-ANNOTATION"};

const char* const reservedWords[] = {"common",
                                     "partition",
                                     "active",
                                     "asm",
                                     "class",
                                     "union",
                                     "enum",
                                     "typedef",
                                     "template",
                                     "this",
                                     "packed",
                                     "goto",
                                     "inline",
                                     "noinline",
                                     "volatile",
                                     "public",
                                     "static",
                                     "extern",
                                     "external",
                                     "long",
                                     "short",
                                     "double",
                                     "half",
                                     "fixed",
                                     "unsigned",
                                     "superp",
                                     "input",
                                     "output",
                                     "hvec2",
                                     "hvec3",
                                     "hvec4",
                                     "dvec2",
                                     "dvec3",
                                     "dvec4",
                                     "fvec2",
                                     "fvec3",
                                     "fvec4",
                                     "sampler3DRect",
                                     "filter",
                                     "image1D",
                                     "image2D",
                                     "image3D",
                                     "imageCube",
                                     "iimage1D",
                                     "iimage2D",
                                     "iimage3D",
                                     "iimageCube",
                                     "uimage1D",
                                     "uimage2D",
                                     "uimage3D",
                                     "uimageCube",
                                     "image1DArray",
                                     "image2DArray",
                                     "iimage1DArray",
                                     "iimage2DArray",
                                     "uimage1DArray",
                                     "uimage2DArray",
                                     "image1DShadow",
                                     "image2DShadow",
                                     "image1DArrayShadow",
                                     "image2DArrayShadow",
                                     "imageBuffer",
                                     "iimageBuffer",
                                     "uimageBuffer",
                                     "sizeof",
                                     "cast",
                                     "namespace",
                                     "using",
                                     "row_major",
                                     "buffer"};

namespace t = glsl::terminal;

// Each group fills the grammar's ids from its first one without a gap.
static_assert(std::size(punctuatorNames) == t::Attribute - t::LeftOp);
static_assert(std::size(keywords) == t::FirstBuiltinType - t::Attribute);
static_assert(std::size(builtinTypes) == t::LastBuiltinType - t::FirstBuiltinType + 1);
static_assert(std::size(tokenClasses) == t::ReservedKeyword - t::Identifier);
static_assert(std::size(reservedWords) == 70);

} // namespace

GLSLTerminals::GLSLTerminals()
{
    int32_t id = t::LeftOp;
    for (const char* name : punctuatorNames)
        addTerminal(name, id++, false);
    id = t::Attribute;
    for (const char* name : keywords)
        addTerminal(name, id++, true);
    id = t::FirstBuiltinType;
    for (const char* name : builtinTypes)
        addTerminal(name, id++, true);
    id = t::Identifier;
    for (const char* name : tokenClasses)
        addTerminal(name, id++, false);
    for (const char* name : reservedWords)
        addTerminal(name, t::ReservedKeyword, true);
    addTerminal("interface", t::Interface, true);
}

const GLSLTerminals& glslTerminals()
{
    static const GLSLTerminals terminals;
    return terminals;
}

const std::set<std::string>& builtinStructTypeNames()
{
    static const std::set<std::string> names{"gl_FogParameters",  "gl_LightModelParameters",  "gl_LightModelProducts",
                                             "gl_LightProducts",  "gl_LightSourceParameters", "gl_MaterialParameters",
                                             "gl_PointParameters"};
    return names;
}

} // namespace kglsl
