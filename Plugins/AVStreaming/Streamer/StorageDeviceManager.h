#pragma once

#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kavel
{
// Reads ahead, one block at a time, for every file-block buffer of one storage
// volume, serving first the buffer whose reader is expected to ask soonest:
// streams on one disk share it without seeking back and forth more than
// needed. Lock order: the manager's lock, then a buffer's.
class StorageDeviceManager : public juce::Thread, public FileBlockStreamBuffer::Listener
{
public:
    StorageDeviceManager();
    ~StorageDeviceManager() override;

    // Adds a buffer once and wakes the thread.
    void addBuffer(std::shared_ptr<FileBlockStreamBuffer> buffer);
    void requestedBlockChanged(FileBlockStreamBuffer& buffer) override;
    void run() override;

    // Lets go of the buffers no one else holds.
    void removeReleasedBuffers();
    // Reads one block for the most urgent buffer that needs one; false when
    // none did.
    bool serveMostUrgentBuffer();
    // Reads the next missing block of the buffer's window; false when it has
    // no reader, nothing is missing or its read-ahead is paused after a failure.
    bool serveBuffer(FileBlockStreamBuffer& buffer);

    size_t getNumBuffers() const;

private:
    juce::CriticalSection lock;
    std::vector<std::shared_ptr<FileBlockStreamBuffer>> buffers;
};

// One storage manager per storage volume, for the whole process.
class StorageDeviceManagers
{
public:
    // The text that names a file's storage volume: files with the same key
    // share one read-ahead thread.
    using StorageKeyFunction = std::function<juce::String(const juce::File&)>;

    static StorageDeviceManagers& getInstance();
    // Stops every manager's thread (waiting up to 20 s for each) and deletes them.
    static void deleteInstance();

    // Nothing for an empty pointer.
    void registerBuffer(const std::shared_ptr<FileBlockStreamBuffer>& buffer);
    // The manager of the file's volume, made and started on first use.
    StorageDeviceManager& getStorageDeviceManager(const juce::File& file);
    size_t getNumManagers() const;

    // The device number of the file; tests put their own in its place to
    // pretend files lie on several volumes.
    static juce::String getStorageKey(const juce::File& file);
    static void setStorageKeyFunction(StorageKeyFunction function);

private:
    StorageDeviceManagers() = default;
    ~StorageDeviceManagers();

    juce::CriticalSection lock;
    std::map<juce::String, std::unique_ptr<StorageDeviceManager>> managers;
};
} // namespace kavel
