#pragma once

#include <graphics/GLEntryPoints.h>
#include <graphics/GLProgramBinaryCache.h>
#include <graphics/GraphicsContext.h>

#include <functional>
#include <map>
#include <memory>

namespace qix
{
class Class;
class ExecutionContext;
class MemoryBlockDescription;
} // namespace qix

namespace graphics
{
class GLFunctions;
class GraphicsContextConfiguration;

// The GLSL of one program, stage by stage; the geometry stage is optional,
// and so is the fragment stage of a program that only captures vertices.
struct GLSLProgramSource
{
    // Names the program in reports.
    juce::String name;
    juce::String vertex;
    juce::String geometry;
    juce::String fragment;
    // Outputs captured by transform feedback, interleaved in one buffer.
    juce::StringArray feedbackVaryings;
};

// One linked OpenGL program.
class GLProgram
{
public:
    GLProgram(GLuint programName, int64_t binaryBytes, bool fromBinaryCache)
        : name(programName), binarySize(binaryBytes), loadedFromCache(fromBinaryCache)
    {
    }

    GLuint getName() const noexcept { return name; }
    // What the driver keeps of it, as far as it tells (its binary's size).
    int64_t getBinarySize() const noexcept { return binarySize; }
    bool wasLoadedFromCache() const noexcept { return loadedFromCache; }

private:
    GLuint name;
    int64_t binarySize;
    bool loadedFromCache;
};

using GLProgramPtr = std::shared_ptr<GLProgram>;

// Builds, caches and binds the OpenGL programs of one graphics context.
// Programs are kept by everything that went into them, so asking twice for
// the same source gives the same program. When the configuration allows it
// and the driver offers program binaries, linked programs are also kept on
// disk in the program's data directory ("shaders") and loaded from there
// in later runs. Runs on threads where one of the context's native contexts
// is current.
class GLProgramManager
{
public:
    // The table of the native context current on the calling thread, or none.
    using CurrentFunctions = std::function<GLFunctions*()>;

    // The configuration may be none (the cache is then used when possible);
    // it must outlive the manager.
    GLProgramManager(CurrentFunctions currentFunctions, const ShaderInterface& shaderInterface,
                     const GraphicsContextConfiguration* configuration);
    ~GLProgramManager();
    GLProgramManager(const GLProgramManager&) = delete;
    GLProgramManager& operator=(const GLProgramManager&) = delete;

    // Records the driver's identity and prepares the program cache; false
    // when no context is current.
    bool initialize(qix::ExecutionContext& context);
    // Makes program 0 current when a program is, and deletes every program.
    void deinitialize(qix::ExecutionContext& context);
    bool isInitialized() const noexcept { return initialized; }

    // The program of that source, built (or loaded from the binary cache) on
    // first request; none, with the compile or link log reported, when it
    // cannot be built.
    GLProgramPtr getProgram(const GLSLProgramSource& source, qix::ExecutionContext& context);
    // Makes the program current unless it is; programChanged tells whether it was not.
    bool bindProgram(const GLProgram& program, bool& programChanged);

    // Programs of shader objects come from the shader dialect's library,
    // which this manager does not hold yet: no such program can be had.
    bool bindProgram(qix::Object* first, qix::Object* second, qix::Object* third, TransformFeedback* feedback,
                     qix::Object* uniformBlock, bool& programChanged);

    // Gives the class the new shader source and starts the manager over.
    void updateSourceCode(qix::Class* shaderClass, const juce::String& source, qix::ExecutionContext& context);

    // Deletes the programs that only the manager still holds.
    void releaseUnused();
    void describeMemory(qix::MemoryBlockDescription* block) const;

    int getNumPrograms() const { return static_cast<int>(programs.size()); }
    // Whether linked programs are kept on disk: the configuration allows it,
    // the driver offers program binaries and a program names the data folder.
    bool usesBinaryCache() const noexcept { return binaryCacheWanted; }
    // Where binaries go; none until the first program is built with the
    // cache (its folder is made then, not before), or without the cache.
    const GLProgramBinaryCache* getBinaryCache() const { return binaryCache.get(); }
    const juce::String& getDriverIdentity() const noexcept { return driverIdentity; }

    // Everything a program is built from, the driver's identity first: the
    // key of the program cache and of the binary cache.
    juce::String createProgramKey(const GLSLProgramSource& source) const;

private:
    CurrentFunctions currentFunctions;
    const ShaderInterface shaderInterface;
    const GraphicsContextConfiguration* configuration;
    bool initialized = false;
    juce::String driverIdentity;
    bool binaryCacheWanted = false;
    std::unique_ptr<GLProgramBinaryCache> binaryCache;
    std::map<juce::String, GLProgramPtr> programs;

    GLProgramPtr buildProgram(GLFunctions& gl, const GLSLProgramSource& source, const juce::String& key,
                              qix::ExecutionContext& context);
    GLuint loadCachedBinary(GLFunctions& gl, GLProgramBinaryCache& cache, const GLSLProgramSource& source,
                            const juce::String& key, qix::ExecutionContext& context);
    GLProgramBinaryCache* prepareBinaryCache(qix::ExecutionContext& context);
    GLuint compileAndLink(GLFunctions& gl, const GLSLProgramSource& source, bool retrievable,
                          qix::ExecutionContext& context);
    void storeBinary(GLFunctions& gl, GLProgramBinaryCache& cache, GLuint program, const juce::String& key,
                     qix::ExecutionContext& context);
    void deleteAllPrograms();
};
} // namespace graphics
