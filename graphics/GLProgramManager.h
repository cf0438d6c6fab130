#pragma once

#include <graphics/GLEntryPoints.h>
#include <graphics/GLProgramBinaryCache.h>
#include <graphics/GraphicsContext.h>

#include <kglsl/ProgramSignature.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace kglsl
{
class ShaderLibrary;
}

namespace qix
{
class Buffer;
class Class;
class ExecutionContext;
class MemoryBlockDescription;
} // namespace qix

namespace graphics
{
class GLFunctions;
class GraphicsContextConfiguration;
class KglslProgramInstance;
class SamplerPixelBuffer;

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
    // The fragment output bound as the second colour source of dual-source
    // blending (location 0, index 1); none for other programs.
    juce::String secondSourceOutput;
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

    // Records the driver's identity, builds the shader library and prepares
    // the program cache; false when no context is current.
    bool initialize(qix::ExecutionContext& context);
    // Makes program 0 current when a program is, deletes every program and
    // the shader library.
    void deinitialize(qix::ExecutionContext& context);
    bool isInitialized() const noexcept { return initialized; }

    // The program of that source, built (or loaded from the binary cache) on
    // first request; none, with the compile or link log reported, when it
    // cannot be built.
    GLProgramPtr getProgram(const GLSLProgramSource& source, qix::ExecutionContext& context);
    // Makes the program current unless it is; programChanged tells whether it was not.
    bool bindProgram(const GLProgram& program, bool& programChanged);

    // The program of a chain of shader objects: the vertex stage's object,
    // the geometry stage's or null, the fragment stage's or null, and the
    // object whose struct is the uniform block "globals" or null. Generated,
    // compiled and linked on first request (kept by the chains' signatures),
    // made current unless it is, its uniforms set from the objects' members.
    // With a transform feedback over a buffer array, the program captures the
    // outputs of its last vertex-processing stage named like the array's
    // entries, interleaved in entry order; it is another program than the
    // same chain without capture.
    // False when no program can be had (a failure is reported once).
    bool bindProgram(qix::Object* first, qix::Object* second, qix::Object* third, TransformFeedback* feedback,
                     qix::Object* uniformBlock, bool& programChanged);

    // --- the shader dialect -----------------------------------------------------------------------------
    // In the scope "Initialize glsl": a new shader library reporting to the
    // context, with the dialect sources of every class of the object library
    // and the common unit of the shader interface (when one is registered).
    void initializeGlsl(qix::ExecutionContext& context);
    // Deletes the shader library with everything it compiled, and the
    // programs made from it.
    void releaseGlsl();
    kglsl::ShaderLibrary* getShaderLibrary() const noexcept { return shaderLibrary.get(); }
    // The signature of one stage of a chain: the walk of the shader object,
    // `vargs` for a vertex stage that feeds a geometry stage, the struct of
    // the uniform-block object's class as `globals`, and the configured
    // constant folding. None when the walk fails (reported).
    std::unique_ptr<kglsl::ProgramSignature> createProgramSignature(qix::Object* shaderObject, int32_t stage,
                                                                    bool withGeometryStage, qix::Object* uniformBlock);
    // The dialect program bound last by bindProgram, or null.
    const KglslProgramInstance* getBoundKglslProgram() const noexcept { return boundKglslProgram; }
    int getNumKglslPrograms() const { return static_cast<int>(kglslPrograms.size()); }
    // The chains whose program is remembered.
    int getNumCachedChains() const { return static_cast<int>(chainCache.size()); }

    // What gives the texture units of a program's samplers their textures
    // (the graphics context's sampler binding); none binds nothing.
    void setSamplerBinder(std::function<void(GLFunctions&, GLuint, SamplerPixelBuffer&)> binder)
    {
        samplerBinder = std::move(binder);
    }
    // What gives the texture units of a program's buffer samplers their
    // buffer textures; none binds nothing.
    void setBufferBinder(std::function<void(GLFunctions&, GLuint, GLenum, qix::Buffer*)> binder)
    {
        bufferBinder = std::move(binder);
    }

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
    std::unique_ptr<kglsl::ShaderLibrary> shaderLibrary;
    bool amdGpu = false;
    // By the chain's signatures; null for a chain that failed, so that it
    // is reported once.
    std::map<std::string, std::unique_ptr<KglslProgramInstance>> kglslPrograms;
    const KglslProgramInstance* boundKglslProgram = nullptr;
    std::function<void(GLFunctions&, GLuint, SamplerPixelBuffer&)> samplerBinder;
    std::function<void(GLFunctions&, GLuint, GLenum, qix::Buffer*)> bufferBinder;

    // What a chain's signatures are made of, kept per shader class for the
    // shader library's life: the members that fill a field of the class's
    // struct, and which of them may never be inlined. Each such member's kind
    // (pointer, list, value) is learnt from the first object met with that
    // member class, so that the walk of every bind casts a member once, to
    // the kind it has, instead of trying the kinds one by one.
    struct ChainClassPlan
    {
        enum class MemberKind : uint8_t
        {
            unknown,
            ownedPointer,
            weakPointer,
            ownedVector,
            selection,
            boolean,
            integer,
            enumeration,
            other
        };
        struct MemberRecord
        {
            const qix::Class* memberClass = nullptr;
            MemberKind kind = MemberKind::unknown;
            // The member's own type when the kind was learnt: a member of
            // that type is of that kind without a cast.
            const std::type_info* type = nullptr;
        };
        bool shader = false;
        std::vector<int> fieldMembers;
        std::vector<bool> dynamicMembers;
        // Buffer members whose length a field of the struct takes.
        std::vector<bool> lengthMembers;
        mutable std::vector<MemberRecord> memberRecords;
    };
    // The program of one chain as it was met: the stage objects and the
    // uniform block's class, the values of the block's fixed booleans
    // (blockChoicesOf), then the fingerprint of everything its signatures
    // were made from: the classes walked, the objects pointed to and listed,
    // the inlined choices' values and the options that go into a signature.
    // A bind with the same key has the same signatures, so it skips the walk;
    // any difference walks again. One renderer binds many chains through the
    // same stage objects (its colour shader is a member of its blend shader),
    // so every chain met is kept, not only the last of those objects.
    struct ChainCacheEntry
    {
        juce::StringArray feedbackVaryings;
        juce::String secondSourceOutput;
        KglslProgramInstance* instance = nullptr;
    };
    struct FingerprintHash
    {
        size_t operator()(const std::vector<uintptr_t>& fingerprint) const noexcept;
    };
    static constexpr size_t maxCachedChains = 4096;
    std::map<const qix::Class*, ChainClassPlan> chainClassPlans;
    // The plans found last, by class: a bind walks the same few classes over
    // and over.
    std::array<std::pair<const qix::Class*, const ChainClassPlan*>, 4> recentChainClassPlans{};
    size_t nextRecentChainClassPlan = 0;
    // The members of a uniform block's class that a program fixes when
    // choices are inlined: each "Boolean" member whose field in the block's
    // struct is one `bool` (at most 64), by member index and field name,
    // kept for the shader library's life. A program reads such a member as
    // the literal of its value at binding, so that code only the other value
    // would run reads no uniform.
    struct BlockChoicePlan
    {
        std::vector<std::pair<int, std::string>> booleans;
    };
    std::map<const qix::Class*, BlockChoicePlan> blockChoicePlans;
    // The plan found last and its class: draws bind one block class over and
    // over, so most binds look nothing up.
    const qix::Class* lastBlockChoiceClass = nullptr;
    const BlockChoicePlan* lastBlockChoicePlan = nullptr;
    const BlockChoicePlan* findBlockChoicePlan(const qix::Object* uniformBlock);
    // The values of the block's fixed booleans as bits in plan order; 0
    // without block or when choices are not inlined.
    uint64_t blockChoicesOf(const qix::Object* uniformBlock);
    std::unordered_map<std::vector<uintptr_t>, ChainCacheEntry, FingerprintHash> chainCache;
    std::vector<uintptr_t> scratchFingerprint;
    std::vector<const qix::Object*> fingerprintPath;
    // Appends the fingerprint of the chain from that object; false when a
    // class met has no plan yet (unless learning) or the walk would fail.
    bool fingerprintChain(qix::Object& object, bool learn, std::vector<uintptr_t>& fingerprint);
    // The key of the chain cache: the stage objects, the uniform block's
    // class and its fixed booleans, then the three chains' fingerprints.
    bool fingerprintChains(qix::Object* const (&stageObjects)[3], const qix::Object* uniformBlock, bool learn,
                           std::vector<uintptr_t>& fingerprint);
    // The program of a chain by its signatures, built on first request; null
    // when it cannot be had (reported).
    KglslProgramInstance* findKglslProgram(GLFunctions& gl, qix::Object* const (&stageObjects)[3],
                                           qix::Object* uniformBlock, const juce::StringArray& feedbackVaryings,
                                           const juce::String& secondSourceOutput, qix::ExecutionContext& context);
    const ChainClassPlan* findChainClassPlan(const qix::Class* shaderClass, bool learn);

    using StageSignatures = std::array<std::unique_ptr<kglsl::ProgramSignature>, 3>;
    std::unique_ptr<KglslProgramInstance> buildKglslProgram(GLFunctions& gl, const StageSignatures& signatures,
                                                            const juce::StringArray& feedbackVaryings,
                                                            const juce::String& secondSourceOutput,
                                                            qix::ExecutionContext& context);
    bool inlinesChoices() const;
    void buildShaderLibrary(qix::ExecutionContext& context);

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
