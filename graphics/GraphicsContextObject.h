#pragma once

#include <cstdint>

namespace qix
{
class MemoryBlockDescription;
class Object;
} // namespace qix

namespace graphics
{
// A GPU object that a graphics context keeps beyond the code that asked for
// it: the context's managers release it and account for its memory.
class GraphicsContextObject
{
public:
    virtual ~GraphicsContextObject() = default;

    // Frees the object's OpenGL resources; a colour pixel buffer detaches
    // from its CPU sources instead.
    virtual void releaseGraphicsResources() = 0;
    virtual void describeMemory(qix::MemoryBlockDescription* block) = 0;
};

// A context object whose pixels may still be on their way to the graphics
// card: the upload manager keeps it alive until the upload ends.
class GLUploadableObject : public GraphicsContextObject
{
public:
    virtual bool hasPendingUpload() const = 0;
    virtual void cancelUpload() = 0;
    virtual int64_t getUploadSize() const = 0;
    // The object as shared by its owners (it is reference counted).
    virtual qix::Object* getSharedObject() = 0;
};
} // namespace graphics
