#include <Plugins/AVStreaming/Streamer/StreamProfilerTool.h>

#include <KavelSDK/Element/AnnotatedElement.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassRegistry.h>

namespace kavel
{
qix::WeakPointer<StreamProfilerTool>* StreamProfilerTool::findProfilerPointer() const
{
    const AnnotatedElement* element = nullptr;
    int depth = 0;
    for (const qix::Object* o = getOwner(); o != nullptr && depth < (1 << 16); o = o->getOwner(), ++depth)
        if ((element = dynamic_cast<const AnnotatedElement*>(o)) != nullptr)
            break;
    if (element == nullptr)
        return nullptr;
    const qix::Class* pointerClass = qix::findClass("WeakPointer(StreamProfilerTool)");
    if (pointerClass == nullptr)
        return nullptr;
    return dynamic_cast<qix::WeakPointer<StreamProfilerTool>*>(element->findVariableOfClass(pointerClass));
}

bool StreamProfilerTool::onActivate()
{
    if (auto* pointer = findProfilerPointer())
        pointer->set(this, true);
    return true;
}

void StreamProfilerTool::onDeactivate()
{
    if (auto* pointer = findProfilerPointer(); pointer != nullptr && pointer->get() == this)
        pointer->set(nullptr, true);
    for (BoundedSampledRealFunction* function :
         {&fileBuffer, &directDiskAccesses, &audioStreamBuffer, &audioReadingTimes, &obtainedAudio,
          &audioTransportDelta, &videoStreamBuffer, &imageReadingTimes, &obtainedImageDelta, &previousImageDelta})
        function->clearValues();
}
} // namespace kavel
