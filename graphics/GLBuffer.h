#pragma once

#include <graphics/GLObjectDeleter.h>

#include <juce_core/juce_core.h>

#include <cstdint>

namespace graphics
{
class GLFunctions;

// One OpenGL buffer object, shared by its users (buffer arrays, adapters,
// the buffer manager) and deleted with the last of them on a thread where a
// context of its share group is current, or later.
class GLBuffer
{
public:
    GLBuffer(GLObjectDeleterPtr deleter, const juce::String& name);
    ~GLBuffer();
    GLBuffer(const GLBuffer&) = delete;
    GLBuffer& operator=(const GLBuffer&) = delete;

    // (Re)allocates the storage with the data (none leaves it undefined).
    // False when OpenGL ran out of memory; the buffer is then empty.
    bool allocate(GLFunctions& functions, uint64_t byteSize, const void* data, int32_t type, int32_t usage);
    // Replaces the content, reallocating when the size changed.
    bool upload(GLFunctions& functions, uint64_t byteSize, const void* data);

    // Binds to the target of its type and answers the buffer bound there
    // before.
    GLuint bind(GLFunctions& functions) const;
    void restoreBinding(GLFunctions& functions, GLuint previous) const;

    const juce::String& getName() const noexcept { return name; }
    GLuint getGLName() const noexcept { return buffer; }
    int32_t getType() const noexcept { return type; }
    int32_t getUsage() const noexcept { return usage; }
    uint64_t getSize() const noexcept { return size; }
    const GLObjectDeleterPtr& getDeleter() const noexcept { return deleter; }

    // A buffer texture viewing this buffer's content as texels of the format,
    // made on the first call and kept with the buffer; 0 without storage.
    GLuint getBufferTexture(GLFunctions& functions, GLenum internalFormat);

    // The change count and the serial of the CPU buffer the content came
    // from.
    uint64_t uploadedChanges = 0;
    uint64_t sourceSerial = 0;

private:
    GLObjectDeleterPtr deleter;
    juce::String name;
    GLuint buffer = 0;
    int32_t type = 0;
    int32_t usage = 0;
    uint64_t size = 0;
    GLuint bufferTexture = 0;
    GLenum bufferTextureFormat = 0;
};
} // namespace graphics
