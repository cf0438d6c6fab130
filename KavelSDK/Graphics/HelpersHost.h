#pragma once

#include <qix/containers/ObjectWeakPointer.h>

#include <glm/mat4x4.hpp>

#include <vector>

namespace kavel
{
class Element;

// The matrix state a helper was recorded under, which a renderer can take
// on again to draw the helper where it belongs. `window` is relative to the
// whole target: the identity means the unit square covers it.
struct RendererMatrices
{
    glm::mat4 window{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 view{1.0f};
    glm::mat4 model{1.0f};
    bool insideCamera = false;
};

// One helper: the element that draws it, and the matrices it was recorded with.
struct HelperRecord
{
    HelperRecord() = default;
    HelperRecord(qix::Object* helperElement, const RendererMatrices& recordedMatrices)
        : element(helperElement), matrices(recordedMatrices)
    {
    }
    HelperRecord(const HelperRecord& other) : element(other.element), matrices(other.matrices) {}
    HelperRecord& operator=(const HelperRecord& other)
    {
        element.set(other.element.get(), false);
        matrices = other.matrices;
        return *this;
    }

    // The helper's element, observed so that a deleted element is seen as none.
    qix::ObjectWeakPointer element;
    RendererMatrices matrices;
};

// What collects the helpers to be drawn over an image after it is made:
// renderers while they draw, and textures for what produced them.
class HelpersHost
{
public:
    virtual ~HelpersHost() = default;

    virtual void addHelper(Element& element) = 0;
    // Appends the other host's records (none: nothing), each combined with
    // the current matrices.
    virtual void addHelpersFrom(HelpersHost* other) = 0;
    virtual void clearHelpers() = 0;
    virtual const std::vector<HelperRecord>& getHelpers() const = 0;
};
} // namespace kavel
