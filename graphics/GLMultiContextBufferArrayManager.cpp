#include <graphics/GLMultiContextBufferArrayManager.h>

namespace graphics
{
std::shared_ptr<GLMultiContextBufferArray> GLMultiContextBufferArrayManager::find(const qix::BufferArray* key)
{
    std::lock_guard<std::mutex> guard(lock);
    auto found = arrays.find(key);
    return found != arrays.end() ? found->second : nullptr;
}

void GLMultiContextBufferArrayManager::registerArray(const qix::BufferArray* key,
                                                     std::shared_ptr<GLMultiContextBufferArray> array)
{
    std::shared_ptr<GLMultiContextBufferArray> replaced;
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = arrays[key];
    replaced = std::move(slot);
    slot = std::move(array);
    if (replaced != nullptr)
        generation.fetch_add(1, std::memory_order_acq_rel);
}

void GLMultiContextBufferArrayManager::erase(const qix::BufferArray* key)
{
    std::shared_ptr<GLMultiContextBufferArray> dropped;
    std::lock_guard<std::mutex> guard(lock);
    auto found = arrays.find(key);
    if (found == arrays.end())
        return;
    dropped = std::move(found->second);
    arrays.erase(found);
    generation.fetch_add(1, std::memory_order_acq_rel);
}

void GLMultiContextBufferArrayManager::releaseAll()
{
    std::map<const qix::BufferArray*, std::shared_ptr<GLMultiContextBufferArray>> dropped;
    std::lock_guard<std::mutex> guard(lock);
    dropped.swap(arrays);
    generation.fetch_add(1, std::memory_order_acq_rel);
}

size_t GLMultiContextBufferArrayManager::getNumArrays()
{
    std::lock_guard<std::mutex> guard(lock);
    return arrays.size();
}
} // namespace graphics
