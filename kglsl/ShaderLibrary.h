// The registry of the shader dialect's sources: one ShaderUnit per source
// name, compiled on first request, the structs and interfaces that compiled
// units declared, and the type names shared by all its units. Every message
// of compilation goes to one execution context.
//
// A library is used by one thread at a time and takes no locks.
#pragma once

#include <kglsl/ShaderStruct.h>
#include <kglsl/ShaderUnit.h>
#include <kglsl/Token.h>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qix
{
class ExecutionContext;
}

namespace kglsl
{

class ProgramSignature;

class ShaderLibrary
{
public:
    // `logger` must outlive the library.
    explicit ShaderLibrary(qix::ExecutionContext& logger);
    ~ShaderLibrary();

    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Registers a new, uncompiled unit. A name registered before keeps its
    // first source: "Shader name conflict: " + name + ", keeping only the
    // first occurence", and false.
    bool addSource(const std::string& name, const std::string& source);
    // addSource with every byte of the file.
    bool addSourceFile(const std::string& name, const std::string& path);
    // Makes each name a TYPE-NAME for the units compiled afterwards.
    void addTypeNames(const std::vector<std::string>& names);
    // Compiles the named unit and keeps it as the common unit, which every
    // unit the library compiles imports first.
    bool loadCommonUnit(const std::string& name);
    // The registered unit, compiled on its first request ("Could not find
    // file " + name when none is registered). A unit that fails to compile is
    // compiled again, with its messages again, at every request.
    ShaderUnit* getCompiledUnit(const std::string& name);

    ShaderStruct* findStruct(const std::string& name);
    bool hasStruct(const std::string& name) const;
    // The entry of that name, inserted empty when absent.
    ShaderStruct& getOrCreateStruct(const std::string& name);

    // The GLSL 3.30 text of one stage of the program; false when generation
    // failed (only the version line was written, the reasons reported).
    bool generateProgram(const ProgramSignature& signature, int32_t stage, std::ostream& out);
    // The texts of the stages of one program, by stage (an absent signature
    // leaves its text empty), generated together so that the uniform
    // block's struct declares only the members some stage selects: Mesa
    // keeps every member of a struct uniform active once any is read, and
    // each active member is a value to upload and a slot of the constants
    // it copies at every change. A stage that uses the block any other way
    // keeps every member. False when a stage failed.
    bool generateProgramStages(const std::array<const ProgramSignature*, 3>& signatures,
                               std::array<std::string, 3>& texts);

    // Deletes every unit and struct and forgets every type name.
    void clear();

    // The units whose compilation by this library is under way, the
    // outermost first: a unit that includes another waits below it.
    const std::vector<const ShaderUnit*>& unitsBeingCompiled() const { return compiling; }

    // Reports to the logger (texts that are no valid UTF-8 are made so).
    void error(const std::string& text) const;
    void warning(const std::string& text) const;
    void information(const std::string& text) const;
    void enterScope(const std::string& name) const;
    void leaveScope() const;

    qix::ExecutionContext* logger;                            // not owned
    std::map<std::string, std::unique_ptr<ShaderUnit>> units; // by source name
    ShaderUnit* commonUnit = nullptr;                         // one of `units`
    std::map<std::string, ShaderStruct> structs;              // by name, byte order
    TokenMap typeNames;                                       // TYPE-NAME prototypes by name

private:
    std::vector<const ShaderUnit*> compiling;
};

} // namespace kglsl
