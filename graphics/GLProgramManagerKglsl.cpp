// The program manager's programs of the shader dialect: its shader library,
// the signatures of shader chains and the programs generated from them.
#include <graphics/GLFunctions.h>
#include <graphics/GLProgramManager.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/KglslProgramInstance.h>
#include <graphics/KglslShader.h>
#include <graphics/TransformFeedback.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/containers/Buffer.h>
#include <qix/core/Library.h>

namespace graphics
{
namespace
{
// The generated names of what the last vertex-processing stage writes for
// each entry of the capture's buffer array: a vertex stage without geometry
// stage and a geometry stage both name their outputs "var_" + field.
juce::StringArray capturedOutputNames(const TransformFeedback* feedback)
{
    juce::StringArray names;
    const qix::BufferArray* arrays = feedback != nullptr ? feedback->bufferArray.get() : nullptr;
    if (arrays == nullptr)
        return names;
    for (int i = 0; i < arrays->size(); ++i)
        if (const qix::BufferWithLayout* entry = (*arrays)[i])
            names.add("var_" + entry->layout.getName());
    return names;
}
} // namespace

void GLProgramManager::initializeGlsl(qix::ExecutionContext& context)
{
    const qix::ExecutionContextScope scope(context, "Initialize glsl");
    buildShaderLibrary(context);
}

void GLProgramManager::buildShaderLibrary(qix::ExecutionContext& context)
{
    releaseGlsl();
    shaderLibrary = std::make_unique<kglsl::ShaderLibrary>(context);
    registerShaderSources(*shaderLibrary, qix::TopLevelLibrary::getInstance());
    // Without a common unit (no class gives one) every unit compiles on its own.
    const std::string common =
        shaderInterface.commonSourceName.isNotEmpty() ? shaderInterface.commonSourceName.toStdString() : "Common.kglsl";
    if (shaderLibrary->units.count(common) != 0)
        shaderLibrary->loadCommonUnit(common);
}

void GLProgramManager::releaseGlsl()
{
    boundKglslProgram = nullptr;
    kglslPrograms.clear();
    shaderLibrary.reset();
}

bool GLProgramManager::inlinesChoices() const
{
    // Inlined choices make programs some AMD drivers fail to link.
    return !amdGpu && (configuration == nullptr || configuration->inlineShaderChoices.getValue());
}

std::unique_ptr<kglsl::ProgramSignature> GLProgramManager::createProgramSignature(qix::Object* shaderObject,
                                                                                  int32_t stage, bool withGeometryStage,
                                                                                  qix::Object* uniformBlock)
{
    if (shaderLibrary == nullptr || shaderObject == nullptr)
        return {};
    CreateSignatureShaderChainVisitor visitor(*shaderLibrary, inlinesChoices());
    if (!visitor.visit(*shaderObject))
        return {};
    kglsl::ShaderStruct* globals = nullptr;
    if (uniformBlock != nullptr && uniformBlock->getClass() != nullptr)
    {
        globals = getShaderClassStruct(*shaderLibrary, *uniformBlock->getClass());
        if (globals == nullptr)
            return {};
    }
    const bool folding = configuration == nullptr || configuration->shaderConstantFolding.getValue();
    return std::make_unique<kglsl::ProgramSignature>(
        visitor.takeRoot(), stage == kglsl::VertexStage && withGeometryStage, globals, folding);
}

std::unique_ptr<KglslProgramInstance> GLProgramManager::buildKglslProgram(GLFunctions& gl,
                                                                          const StageSignatures& signatures,
                                                                          const juce::StringArray& feedbackVaryings,
                                                                          qix::ExecutionContext& context)
{
    GLSLProgramSource source;
    source.feedbackVaryings = feedbackVaryings;
    juce::String* texts[3] = {&source.vertex, &source.geometry, &source.fragment};
    for (int32_t stage = kglsl::VertexStage; stage <= kglsl::FragmentStage; ++stage)
    {
        if (signatures[static_cast<size_t>(stage)] == nullptr)
            continue;
        KglslShader shader(stage);
        if (!shader.generate(*shaderLibrary, *signatures[static_cast<size_t>(stage)]))
            return {};
        if (stage == kglsl::VertexStage)
            source.name = shader.getName();
        *texts[stage] = shader.getSource();
    }
    GLProgramPtr program = getProgram(source, context);
    if (program == nullptr)
        return {};
    return std::make_unique<KglslProgramInstance>(std::move(program), gl);
}

bool GLProgramManager::bindProgram(qix::Object* first, qix::Object* second, qix::Object* third,
                                   TransformFeedback* feedback, qix::Object* uniformBlock, bool& programChanged)
{
    programChanged = false;
    GLFunctions* gl = currentFunctions ? currentFunctions() : nullptr;
    if (gl == nullptr || !initialized || shaderLibrary == nullptr || first == nullptr)
        return false;
    qix::ExecutionContext& context = *shaderLibrary->logger;
    qix::Object* const stageObjects[3] = {first, second, third};

    // The signatures name the program; the walk that makes them reports
    // nothing for a chain that walked before.
    std::string key;
    StageSignatures signatures;
    for (int32_t stage = kglsl::VertexStage; stage <= kglsl::FragmentStage; ++stage)
    {
        key += std::to_string(stage) + ":";
        if (stageObjects[stage] == nullptr)
            continue;
        auto& signature = signatures[static_cast<size_t>(stage)];
        signature = createProgramSignature(stageObjects[stage], stage, second != nullptr, uniformBlock);
        if (signature == nullptr)
        {
            context.error("Could not create shader signature");
            return false;
        }
        key += signature->toString() + "\n";
        if (signature->globals != nullptr)
            key += "globals " + signature->globals->name + "\n";
    }

    const juce::StringArray feedbackVaryings = capturedOutputNames(feedback);
    if (!feedbackVaryings.isEmpty())
        key += "capture " + feedbackVaryings.joinIntoString(",").toStdString() + "\n";

    auto found = kglslPrograms.find(key);
    if (found == kglslPrograms.end())
        found = kglslPrograms.emplace(key, buildKglslProgram(*gl, signatures, feedbackVaryings, context)).first;
    KglslProgramInstance* instance = found->second.get();
    if (instance == nullptr || !bindProgram(*instance->getProgram(), programChanged))
        return false;
    boundKglslProgram = instance;
    instance->setUniforms(*gl, {first, second, third, uniformBlock}, &samplerBinder, &bufferBinder);
    return true;
}
} // namespace graphics
