// A linked program of the shader dialect with the table of its uniforms:
// each active uniform with its type, its location and the member of a
// stage's shader object (or of the uniform-block object) that fills it.
#pragma once

#include <graphics/GLEntryPoints.h>
#include <graphics/GLProgramManager.h>
#include <graphics/PreparedUniformBlock.h>

#include <qix/core/Object.h>

#include <array>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace qix
{
class Buffer;
class ObjectConverter;
} // namespace qix

namespace graphics
{
class GLFunctions;
class SamplerPixelBuffer;

class KglslProgramInstance
{
public:
    // Where a uniform's value comes from: the objects given at binding.
    enum Root
    {
        vertexRoot = 0,
        geometryRoot = 1,
        fragmentRoot = 2,
        globalsRoot = 3,
    };
    using Roots = std::array<qix::Object*, 4>;
    // Gives a texture unit the texture and sampling parameters of a sampler.
    using SamplerBinder = std::function<void(GLFunctions& gl, GLuint unit, SamplerPixelBuffer& sampler)>;
    // Gives a texture unit a buffer texture viewing the GPU copy of a buffer
    // for a samplerBuffer or usamplerBuffer uniform (the sampler type); none
    // leaves the unit without one.
    using BufferBinder = std::function<void(GLFunctions& gl, GLuint unit, GLenum samplerType, qix::Buffer* buffer)>;

    struct Uniform
    {
        std::string name;
        GLenum type = 0;
        GLint location = -1;
        int root = vertexRoot;
        // Member names from the root: "mods_0" is entry 0 of the list
        // "mods"; "precision_" is the member "precision".
        std::vector<std::string> path;
        // The values last uploaded, as floats or integers by type (a matrix
        // as uploaded, row by row), `lastSize` of them.
        std::array<float, 16> lastFloats{};
        std::array<GLint, 4> lastIntegers{};
        size_t lastSize = 0;
        bool uploaded = false;
        // A sampler's texture unit, chosen once; -1 for other types.
        int textureUnit = -1;
        // A value of another class is assigned to one of the uniform's vector
        // class first; kept from draw to draw.
        qix::Ref<qix::Object> converted;
        // The converters that may take a value of the class last met to the
        // class of `converted`, in the registry's order (mostly none: the
        // value is assigned). Worked out again for a value of another class,
        // and once the set of converters or the declared classes changed.
        struct Conversion
        {
            const qix::Class* sourceClass = nullptr;
            const qix::Class* targetClass = nullptr;
            uint64_t converterChanges = 0;
            uint64_t declarations = 0;
            bool known = false;
            std::vector<qix::ObjectConverter*> converters;
        };
        Conversion conversion;
        // Where each part of the path was found, by the class it was found
        // in: names are looked up again only for an object of another class.
        struct Step
        {
            const qix::Class* owner = nullptr;
            int numVariables = 0;
            int index = -1;
            int entry = -1;
            // What the member (not a list entry) was last: of which class,
            // and whether it is a pointer to follow (notPointer, ownedPointer
            // or weakPointer), so that a plain member is taken as it is
            // without trying it as each kind of pointer on every draw.
            const qix::Class* memberClass = nullptr;
            int memberKind = notPointer;
            // The member's C++ type when the kind was learnt: a pointer of
            // that very type is taken as one without a cast's search.
            const std::type_info* memberType = nullptr;
        };
        enum MemberKind
        {
            notPointer = 0,
            ownedPointer = 1,
            weakPointer = 2,
        };
        std::vector<Step> steps;
    };

    // Reads the program's active uniforms; the program must be linked.
    KglslProgramInstance(GLProgramPtr program, GLFunctions& gl);

    const GLProgramPtr& getProgram() const noexcept { return program; }
    const std::vector<Uniform>& getUniforms() const noexcept { return uniforms; }
    const Uniform* findUniform(const std::string& name) const;

    // With the program current: uploads each uniform whose value changed
    // since its last upload. A uniform whose member is missing, or of a
    // type it cannot fill, keeps its value. Each sampler is given its unit
    // on the first call, and on every call the binder gives that unit the
    // texture of the sampler member (none without binder), and the buffer
    // binder gives each buffer sampler's unit the buffer its member holds or
    // points to.
    void setUniforms(GLFunctions& gl, const Roots& roots, const SamplerBinder* bindSampler = nullptr,
                     const BufferBinder* bindBuffer = nullptr);

    // The member a uniform reads, or null.
    static qix::Object* resolve(const Uniform& uniform, const Roots& roots);
    // The same, keeping where each part was found for the next call.
    static qix::Object* resolveKeepingSteps(Uniform& uniform, const Roots& roots);

    // The number of texture units the program's samplers take.
    int getNumTextureUnits() const noexcept { return numTextureUnits; }

    // The first names of the uniform block's members the program reads, each
    // once; and what the block worked out from them.
    const std::vector<std::string>& getBlockMembers() const noexcept { return blockMembers; }
    PreparedUniformBlock::Memo& getBlockMemo() noexcept { return blockMemo; }

private:
    GLProgramPtr program;
    std::vector<Uniform> uniforms;
    std::vector<std::string> blockMembers;
    PreparedUniformBlock::Memo blockMemo;
    int numTextureUnits = 0;
    bool textureUnitsSet = false;
};
} // namespace graphics
