#pragma once

#include <graphics/GLObjectDeleter.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace graphics
{
class SamplingParameters;

// An OpenGL sampler object built from sampling parameters. Samplers are
// shared by the native contexts of one share group.
class GLSamplingParameters
{
public:
    GLSamplingParameters(GLObjectDeleterPtr deleter, GLuint sampler) : deleter(std::move(deleter)), sampler(sampler) {}
    ~GLSamplingParameters() { deleter->deleteObject(GLObjectDeleter::Kind::sampler, sampler); }
    GLSamplingParameters(const GLSamplingParameters&) = delete;
    GLSamplingParameters& operator=(const GLSamplingParameters&) = delete;

    GLuint getSampler() const noexcept { return sampler; }

private:
    GLObjectDeleterPtr deleter;
    GLuint sampler;
};

// One sampler object per distinct sampling state, made on first request.
class SamplingParametersManager
{
public:
    explicit SamplingParametersManager(GLObjectDeleterPtr deleter) : deleter(std::move(deleter)) {}

    // withMipMaps non-zero selects the mipmapped minification filter; an
    // anisotropy limit above 0 caps the parameters' anisotropy. None without
    // a current context of ours.
    GLSamplingParameters* get(const SamplingParameters& parameters, int withMipMaps, int anisotropyLimit = 0);
    void releaseAll();
    void processDeferredDeletions() { deleter->processDeferredDeletions(); }
    size_t getNumSamplers();

private:
    using Key = std::array<int64_t, 9>;

    GLObjectDeleterPtr deleter;
    std::mutex lock;
    std::map<Key, std::unique_ptr<GLSamplingParameters>> samplers;
};
} // namespace graphics
