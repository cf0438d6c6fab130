#pragma once

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace graphics
{
// Where a transform feedback capture goes: the buffers of a buffer array,
// one captured varying per buffer, in the array's order.
class TransformFeedback : public qix::Object
{
public:
    qix::WeakPointer<qix::BufferArray> bufferArray;

    QIX_CLASS(TransformFeedback, qix::Object, .members = {{QIX_MEMBER(bufferArray)}})
};
} // namespace graphics
