#pragma once

// A GL context whose libraries are the SDK's and a test's own, with the shader
// library it registered and the GLSL it generates for a stage.
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include <qix/core/Library.h>

#include <string>

namespace sdkshadertest
{
class SdkShaderTest : public graphicstest::GLContextTest
{
protected:
    // The test's own classes, added after the SDK's.
    virtual qix::Library* createTestLibrary() = 0;

    void addLibraries() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        top.addSubLibrary(createTestLibrary());
    }

    kglsl::ShaderLibrary& shaders() { return *context->getShaderLibrary(); }

    std::string registeredSource(const std::string& name)
    {
        const auto found = shaders().units.find(name);
        return found != shaders().units.end() ? found->second->source : "<none>";
    }

    // The GLSL of one stage of the object's program.
    juce::String generate(qix::Object& stageObject, int32_t stage)
    {
        const auto signature = context->createProgramSignature(&stageObject, stage);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(stage);
        return shader.generate(shaders(), *signature) ? shader.getSource() : juce::String();
    }
};
} // namespace sdkshadertest
