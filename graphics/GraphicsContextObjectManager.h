#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qix
{
class MemoryBlockDescription;
}

namespace graphics
{
class GLGraphicsContext;

// Keeps GPU objects for a graphics context: accounts for their memory, ages
// them by frame and releases them when unused for too long or when video
// memory runs short. Used by the rendering thread only.
class GraphicsContextObjectManager
{
public:
    explicit GraphicsContextObjectManager(GLGraphicsContext* owningContext) : context(owningContext) {}
    virtual ~GraphicsContextObjectManager() = default;
    GraphicsContextObjectManager(const GraphicsContextObjectManager&) = delete;
    GraphicsContextObjectManager& operator=(const GraphicsContextObjectManager&) = delete;

    // Releases every object nobody else uses.
    virtual bool releaseUnusedObjects() = 0;
    virtual void releaseAllObjects() = 0;
    virtual void describeMemory(qix::MemoryBlockDescription* parent) = 0;
    // Releases the unused object chosen by age; the bytes freed, 0 for none.
    virtual int64_t releaseOldestUnusedObject() = 0;
    // The frame the oldest unused object was last used at; -1 for none.
    virtual int64_t getOldestUnusedObjectFrame() = 0;
    virtual int64_t getMemorySize() = 0;
    virtual void beginFrame(uint64_t /*frameIndex*/) {}

    GLGraphicsContext* getContext() const noexcept { return context; }
    // Set while a description runs, so that describing an object does not
    // count as using it.
    bool isDescribing() const noexcept { return describing; }

protected:
    GLGraphicsContext* const context;
    bool describing = false;
};

// Drives a list of managers (not owned) as one.
class CompositeGraphicsContextObjectManager : public GraphicsContextObjectManager
{
public:
    explicit CompositeGraphicsContextObjectManager(GLGraphicsContext* owningContext = nullptr)
        : GraphicsContextObjectManager(owningContext)
    {
    }
    ~CompositeGraphicsContextObjectManager() override;

    void add(GraphicsContextObjectManager* manager) { managers.push_back(manager); }
    size_t getNumManagers() const noexcept { return managers.size(); }

    bool releaseUnusedObjects() override;
    void releaseAllObjects() override;
    void describeMemory(qix::MemoryBlockDescription* parent) override;
    int64_t releaseOldestUnusedObject() override;
    // Prefers the smallest frame that is neither -1 nor 0 (0 is a frame
    // buffer never used since it was made); index receives the member that
    // answered, the number of members when none did.
    int64_t getOldestUnusedObjectFrame(size_t& index);
    int64_t getOldestUnusedObjectFrame() override;
    int64_t getMemorySize() override;
    void beginFrame(uint64_t frameIndex) override;

private:
    std::vector<GraphicsContextObjectManager*> managers;
};
} // namespace graphics
