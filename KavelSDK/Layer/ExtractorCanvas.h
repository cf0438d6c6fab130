#pragma once

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/Object.h>

namespace kavel
{
// A generator base T whose canvas is the part of a source canvas that an
// extractor transform cuts out: the source's extent scaled by the extent of
// the unit square the transform maps, the whole source without a transform.
template <class T>
class ExtractorCanvas : public T
{
public:
    using T::T;

    // None without an extractor.
    virtual qix::Ref<Transform2d> getExtractorTransform() const = 0;
    // None without a source.
    virtual const Canvas* getSourceCanvas() const = 0;

    glm::vec2 getResolution() const override
    {
        const Canvas* source = getSourceCanvas();
        return source != nullptr ? getExtractedExtent() * source->getResolution() : glm::vec2(0.0f);
    }
    glm::vec2 getSize() const override
    {
        const Canvas* source = getSourceCanvas();
        return source != nullptr ? getExtractedExtent() * source->getSize() : glm::vec2(0.0f);
    }
    float getAspectRatio() const override
    {
        const Canvas* source = getSourceCanvas();
        if (source == nullptr)
            return 1.0f;
        const glm::vec2 extent = getExtractedExtent();
        return source->getAspectRatio() * extent.x / extent.y;
    }

    // The part of the unit square the extractor keeps, (1, 1) without one.
    glm::vec2 getExtractedExtent() const
    {
        const qix::Ref<Transform2d> transform = getExtractorTransform();
        return transform ? transform->getUnitSquareExtent() : glm::vec2(1.0f);
    }
};
} // namespace kavel
