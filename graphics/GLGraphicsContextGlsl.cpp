// The graphics context's shader library, held by its program manager.
#include <graphics/GLGraphicsContext.h>

#include <kglsl/ProgramSignature.h>

namespace graphics
{
void GLGraphicsContext::initializeGlsl(qix::ExecutionContext& context)
{
    programManager.initializeGlsl(context);
}

void GLGraphicsContext::releaseGlsl()
{
    programManager.releaseGlsl();
}

kglsl::ShaderLibrary* GLGraphicsContext::getShaderLibrary() const noexcept
{
    return programManager.getShaderLibrary();
}

std::unique_ptr<kglsl::ProgramSignature> GLGraphicsContext::createProgramSignature(qix::Object* shaderObject,
                                                                                   int32_t stage,
                                                                                   bool withGeometryStage,
                                                                                   qix::Object* uniformBlock)
{
    return programManager.createProgramSignature(shaderObject, stage, withGeometryStage, uniformBlock);
}
} // namespace graphics
