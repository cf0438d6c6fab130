// What the passes know about a variable: where it is declared and its type.
#pragma once

#include <kglsl/GLSLNodes.h>

#include <cstdint>
#include <map>
#include <string>

namespace kglsl
{

struct TypeInfo
{
    // Type name and array flag from a declaration: the type token's name (the
    // rule of typeNameOf), and an array when either the type or the variable
    // says so. The other fields stay as they are.
    void setFrom(const GLSLTypeSpecifier* type, const GLSLVariable* variable);

    GLSLNode* declaration = nullptr; // the declaring node; not owned
    std::string typeName;            // "vec3", a struct name; empty without a type token
    // The elements exist as separate variables named after the array, an
    // underscore and the index.
    bool isFlattenedArray = false;
    bool isArray = false;
    int32_t elementCount = 0; // of a flattened array
    int32_t storage = 0;      // member, local, varying or global of the struct's source

    bool operator==(const TypeInfo&) const = default;
};

// The variables visible at one point, by name.
using Scope = std::map<std::string, TypeInfo>;

// The name of a type token: a text token's text, else its terminal's name in
// the dialect's vocabulary ("vec3"); "" for no token.
std::string typeNameOf(const Token* token);

} // namespace kglsl
