#include <graphics/GLFunctions.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/SamplingParameters.h>
#include <graphics/SamplingParametersManager.h>

#include <algorithm>

namespace graphics
{
GLSamplingParameters* SamplingParametersManager::get(const SamplingParameters& parameters, int withMipMaps,
                                                     int anisotropyLimit)
{
    int64_t anisotropy = std::max<int64_t>(1, parameters.anisotropy.getValue());
    if (anisotropyLimit > 0)
        anisotropy = std::min<int64_t>(anisotropy, anisotropyLimit);
    const Key key{parameters.minificationFilter.getValue() ? 1 : 0,
                  parameters.magnificationFilter.getValue() ? 1 : 0,
                  parameters.horizontalWrapMode.getValue(),
                  parameters.verticalWrapMode.getValue(),
                  parameters.depthWrapMode.getValue(),
                  anisotropy,
                  parameters.compareWithDepth.getValue() ? 1 : 0,
                  withMipMaps != 0 ? 1 : 0,
                  0};
    std::lock_guard<std::mutex> guard(lock);
    auto& entry = samplers[key];
    if (entry != nullptr)
        return entry.get();
    GLFunctions* functions = deleter->getCurrentFunctions();
    GLuint sampler = 0;
    if (functions != nullptr)
        functions->genSamplers(1, &sampler);
    if (sampler == 0)
    {
        samplers.erase(key);
        return nullptr;
    }
    const bool linearMin = key[0] != 0;
    GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (withMipMaps != 0)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    functions->samplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    functions->samplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, key[1] != 0 ? GL_LINEAR : GL_NEAREST);
    functions->samplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(getGLTextureWrapMode(key[2])));
    functions->samplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(getGLTextureWrapMode(key[3])));
    functions->samplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(getGLTextureWrapMode(key[4])));
    if (functions->hasTextureFilterAnisotropic())
        functions->samplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                     std::min(static_cast<GLfloat>(key[5]), functions->getMaxAnisotropy()));
    if (key[6] != 0)
    {
        functions->samplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        functions->samplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    entry = std::make_unique<GLSamplingParameters>(deleter, sampler);
    return entry.get();
}

void SamplingParametersManager::releaseAll()
{
    std::map<Key, std::unique_ptr<GLSamplingParameters>> dropped;
    std::lock_guard<std::mutex> guard(lock);
    dropped.swap(samplers);
}

size_t SamplingParametersManager::getNumSamplers()
{
    std::lock_guard<std::mutex> guard(lock);
    return samplers.size();
}
} // namespace graphics
