// Terminal vocabularies: the generic TerminalsMap, the dialect's vocabulary
// GLSLTerminals and the built-in struct type names.
#pragma once

#include <kglsl/GLSLGrammarSymbols.h>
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
