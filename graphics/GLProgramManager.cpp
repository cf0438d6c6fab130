#include <graphics/GLProgramManager.h>

#include <graphics/GLDebugOutput.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/KglslProgramInstance.h>

#include <kglsl/ShaderLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/containers/MemoryBlockDescription.h>
#include <qix/runtime/Program.h>
#include <qix/core/State.h>

namespace graphics
{
namespace
{
struct Stage
{
    GLenum type;
    const char* label;
    const juce::String GLSLProgramSource::*text;
};

const Stage stages[] = {
    {GL_VERTEX_SHADER, "vertex", &GLSLProgramSource::vertex},
    {GL_GEOMETRY_SHADER, "geometry", &GLSLProgramSource::geometry},
    {GL_FRAGMENT_SHADER, "fragment", &GLSLProgramSource::fragment},
};

juce::String shaderLog(GLFunctions& gl, GLuint shader)
{
    GLint length = 0;
    gl.getShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    juce::HeapBlock<char> text(static_cast<size_t>(length) + 1, true);
    gl.getShaderInfoLog(shader, length, nullptr, text.get());
    return juce::String::fromUTF8(text.get());
}

juce::String programLog(GLFunctions& gl, GLuint program)
{
    GLint length = 0;
    gl.getProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    juce::HeapBlock<char> text(static_cast<size_t>(length) + 1, true);
    gl.getProgramInfoLog(program, length, nullptr, text.get());
    return juce::String::fromUTF8(text.get());
}

bool isLinked(GLFunctions& gl, GLuint program)
{
    GLint linked = GL_FALSE;
    gl.getProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

int64_t binarySizeOf(GLFunctions& gl, GLuint program)
{
    if (!gl.hasProgramBinary())
        return 0;
    GLint length = 0;
    gl.getProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    return length;
}

juce::String textOf(const char* text)
{
    return text != nullptr ? juce::String::fromUTF8(text) : juce::String();
}

// Each text with its length first, so that no two different lists give the same key.
void appendField(juce::String& key, const juce::String& label, const juce::String& text)
{
    key << label << " " << text.getNumBytesAsUTF8() << "\n" << text << "\n";
}
} // namespace

GLProgramManager::GLProgramManager(CurrentFunctions functions, const ShaderInterface& interface,
                                   const GraphicsContextConfiguration* contextConfiguration)
    : currentFunctions(std::move(functions)), shaderInterface(interface), configuration(contextConfiguration)
{
}

GLProgramManager::~GLProgramManager()
{
    // Programs left at destruction belong to a context that is going away
    // with them; deleting them needs it current.
    if (currentFunctions && currentFunctions() != nullptr)
        deleteAllPrograms();
}

bool GLProgramManager::initialize(qix::ExecutionContext& context)
{
    const qix::ExecutionContextScope scope(context, "Initialize glsl");
    GLFunctions* gl = currentFunctions ? currentFunctions() : nullptr;
    if (gl == nullptr)
    {
        context.error("No OpenGL context is current to build programs on");
        return false;
    }
    driverIdentity = textOf(gl->getVendor()) + "\n" + textOf(gl->getRenderer()) + "\n" + textOf(gl->getVersion());
    amdGpu = gl->isAmd();
    buildShaderLibrary(context);

    binaryCache.reset();
    const bool wanted = configuration == nullptr || configuration->useShaderCache.getValue();
    binaryCacheWanted = wanted && gl->hasProgramBinary() && qix::getProgram() != nullptr;
    initialized = true;
    return true;
}

void GLProgramManager::deinitialize(qix::ExecutionContext&)
{
    releaseGlsl();
    if (GLFunctions* gl = currentFunctions ? currentFunctions() : nullptr)
    {
        if (gl->getCurrentProgram() != 0)
            gl->useProgram(0);
        deleteAllPrograms();
    }
    else
        programs.clear();
    binaryCache.reset();
    binaryCacheWanted = false;
    initialized = false;
}

void GLProgramManager::deleteAllPrograms()
{
    GLFunctions* gl = currentFunctions();
    for (auto& [key, program] : programs)
    {
        if (gl != nullptr && program->getName() != 0)
        {
            if (gl->getCurrentProgram() == program->getName())
                gl->useProgram(0);
            gl->deleteProgram(program->getName());
        }
    }
    programs.clear();
}

juce::String GLProgramManager::createProgramKey(const GLSLProgramSource& source) const
{
    juce::String key;
    appendField(key, "driver", driverIdentity);
    for (const auto& attribute : shaderInterface.vertexAttributes)
        appendField(key, "attribute " + juce::String(attribute.location), attribute.name);
    for (const auto& output : shaderInterface.fragmentOutputs)
        appendField(key, "output " + juce::String(output.location), output.name);
    for (const auto& varying : source.feedbackVaryings)
        appendField(key, "varying", varying);
    if (source.secondSourceOutput.isNotEmpty())
        appendField(key, "second source", source.secondSourceOutput);
    for (const Stage& stage : stages)
        appendField(key, stage.label, source.*stage.text);
    return key;
}

GLProgramPtr GLProgramManager::getProgram(const GLSLProgramSource& source, qix::ExecutionContext& context)
{
    GLFunctions* gl = currentFunctions ? currentFunctions() : nullptr;
    if (gl == nullptr || !initialized)
    {
        context.error("Cannot build the program \"" + source.name + "\": no OpenGL context is current");
        return {};
    }
    const juce::String key = createProgramKey(source);
    if (auto found = programs.find(key); found != programs.end())
        return found->second;
    GLProgramPtr program = buildProgram(*gl, source, key, context);
    if (program != nullptr)
        programs.emplace(key, program);
    return program;
}

GLProgramBinaryCache* GLProgramManager::prepareBinaryCache(qix::ExecutionContext& context)
{
    if (!binaryCacheWanted || binaryCache != nullptr)
        return binaryCache.get();
    qix::Program* program = qix::getProgram();
    const juce::File directory = program != nullptr ? program->getDataDirectory("shaders") : juce::File();
    if (!directory.isDirectory())
    {
        binaryCacheWanted = false;
        context.warning("Program binaries are not kept: no folder " + directory.getFullPathName());
        return nullptr;
    }
    binaryCache = std::make_unique<GLProgramBinaryCache>(directory);
    return binaryCache.get();
}

GLProgramPtr GLProgramManager::buildProgram(GLFunctions& gl, const GLSLProgramSource& source, const juce::String& key,
                                            qix::ExecutionContext& context)
{
    GLProgramBinaryCache* cache = prepareBinaryCache(context);
    if (cache != nullptr)
        if (const GLuint cached = loadCachedBinary(gl, *cache, source, key, context); cached != 0)
            return std::make_shared<GLProgram>(cached, binarySizeOf(gl, cached), true);

    const GLuint program = compileAndLink(gl, source, cache != nullptr, context);
    if (program == 0)
        return {};
    if (cache != nullptr)
        storeBinary(gl, *cache, program, key, context);
    return std::make_shared<GLProgram>(program, binarySizeOf(gl, program), false);
}

GLuint GLProgramManager::loadCachedBinary(GLFunctions& gl, GLProgramBinaryCache& cache, const GLSLProgramSource& source,
                                          const juce::String& key, qix::ExecutionContext& context)
{
    ProgramBinary binary;
    juce::String refusal;
    const auto lookup = cache.read(key, binary, refusal);
    if (lookup == GLProgramBinaryCache::Lookup::missing)
        return 0;
    if (lookup == GLProgramBinaryCache::Lookup::found)
    {
        const GLuint program = gl.createProgram();
        gl.programBinary(program, binary.format, binary.bytes.data(), static_cast<GLsizei>(binary.bytes.size()));
        if (isLinked(gl, program))
            return program;
        // A driver that no longer takes its own binary (an update) says so
        // through the link status, sometimes with an error as well.
        gl.deleteProgram(program);
        gl.drainErrors();
        refusal = "the driver did not take it";
    }
    context.warning("Refused the cached binary " + cache.getFile(key).getFileName() + " of the program \"" + source.name
                    + "\" (" + refusal + "); compiling it again");
    return 0;
}

GLuint GLProgramManager::compileAndLink(GLFunctions& gl, const GLSLProgramSource& source, bool retrievable,
                                        qix::ExecutionContext& context)
{
    const GLuint program = gl.createProgram();
    std::vector<GLuint> shaders;
    auto cleanUp = [&](bool keepProgram) {
        for (GLuint shader : shaders)
        {
            gl.detachShader(program, shader);
            gl.deleteShader(shader);
        }
        if (!keepProgram)
            gl.deleteProgram(program);
        return keepProgram ? program : 0u;
    };

    for (const Stage& stage : stages)
    {
        const juce::String& text = source.*stage.text;
        if (text.isEmpty())
            continue;
        const GLuint shader = gl.createShader(stage.type);
        shaders.push_back(shader);
        const GLchar* pointer = text.toRawUTF8();
        const auto length = static_cast<GLint>(text.getNumBytesAsUTF8());
        gl.shaderSource(shader, 1, &pointer, &length);
        gl.compileShader(shader);
        GLint compiled = GL_FALSE;
        gl.getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE)
        {
            context.error("Could not compile the " + juce::String(stage.label) + " shader of the program \""
                          + source.name + "\"");
            reportInfoLog(shaderLog(gl, shader), context);
            return cleanUp(false);
        }
        gl.attachShader(program, shader);
    }
    if (shaders.empty())
    {
        context.error("The program \"" + source.name + "\" has no shader");
        return cleanUp(false);
    }

    for (const auto& attribute : shaderInterface.vertexAttributes)
        if (attribute.location >= 0)
            gl.bindAttribLocation(program, static_cast<GLuint>(attribute.location), attribute.name.toRawUTF8());
    for (const auto& output : shaderInterface.fragmentOutputs)
        if (output.location >= 0 && output.name != source.secondSourceOutput)
            gl.bindFragDataLocation(program, static_cast<GLuint>(output.location), output.name.toRawUTF8());
    // The second colour source of dual-source blending is read from
    // location 0, index 1, whatever the interface's table gives the output.
    if (source.secondSourceOutput.isNotEmpty())
        gl.bindFragDataLocationIndexed(program, 0, 1, source.secondSourceOutput.toRawUTF8());
    if (!source.feedbackVaryings.isEmpty())
    {
        std::vector<const GLchar*> names;
        for (const auto& varying : source.feedbackVaryings)
            names.push_back(varying.toRawUTF8());
        gl.transformFeedbackVaryings(program, static_cast<GLsizei>(names.size()), names.data(), GL_INTERLEAVED_ATTRIBS);
    }
    if (retrievable)
        gl.programParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    gl.linkProgram(program);
    if (!isLinked(gl, program))
    {
        context.error("Could not link the program \"" + source.name + "\"");
        reportInfoLog(programLog(gl, program), context);
        return cleanUp(false);
    }
    return cleanUp(true);
}

void GLProgramManager::storeBinary(GLFunctions& gl, GLProgramBinaryCache& cache, GLuint program,
                                   const juce::String& key, qix::ExecutionContext& context)
{
    GLint length = 0;
    gl.getProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    ProgramBinary binary;
    binary.bytes.resize(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    gl.getProgramBinary(program, length, &written, &format, binary.bytes.data());
    if (written <= 0)
        return;
    binary.bytes.resize(static_cast<size_t>(written));
    binary.format = format;
    if (!cache.write(key, binary))
        context.warning("Could not keep the program binary in " + cache.getFile(key).getFullPathName());
}

bool GLProgramManager::bindProgram(const GLProgram& program, bool& programChanged)
{
    programChanged = false;
    GLFunctions* gl = currentFunctions ? currentFunctions() : nullptr;
    if (gl == nullptr || program.getName() == 0)
        return false;
    if (gl->getCurrentProgram() != program.getName())
    {
        gl->useProgram(program.getName());
        programChanged = true;
    }
    return true;
}

void GLProgramManager::updateSourceCode(qix::Class* shaderClass, const juce::String& source,
                                        qix::ExecutionContext& context)
{
    if (shaderClass == nullptr || shaderClass->getAttribute("shaderSourceCode") == nullptr)
    {
        context.error("updateSourceCode fail due to missing shaderSourceCode parameter");
        return;
    }
    shaderClass->setAttribute(context, "shaderSourceCode", new qix::State(source));
    deinitialize(context);
    initialize(context);
}

void GLProgramManager::releaseUnused()
{
    // Deleting needs a context of ours; without one the programs wait.
    GLFunctions* gl = currentFunctions ? currentFunctions() : nullptr;
    if (gl == nullptr)
        return;
    for (auto entry = programs.begin(); entry != programs.end();)
    {
        if (entry->second.use_count() > 1)
        {
            ++entry;
            continue;
        }
        if (gl->getCurrentProgram() == entry->second->getName())
            gl->useProgram(0);
        gl->deleteProgram(entry->second->getName());
        entry = programs.erase(entry);
    }
}

void GLProgramManager::describeMemory(qix::MemoryBlockDescription* block) const
{
    if (block == nullptr)
        return;
    for (const auto& [key, program] : programs)
    {
        auto* child = new qix::MemoryBlockDescription("Program " + juce::String(program->getName()),
                                                      static_cast<uint64_t>(program->getBinarySize()));
        block->addChild(child);
    }
    block->addProperty("programs", juce::String(static_cast<int>(programs.size())));
}
} // namespace graphics
