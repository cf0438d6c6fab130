#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavel
{
namespace
{
// Gives the matrix its new value and returns what it holds then: the value
// itself when written (single precision reads back unchanged), the former
// one when setMatrix found them within its threshold.
glm::mat4 storeMatrix(graphics::Matrix4d& target, const glm::mat4& value)
{
    return target.setMatrix(value) ? value : target.getMatrix();
}

// The derived matrices, a bit each in declaration order.
enum DerivedBit : uint32_t
{
    inverseWindowBit = 1u << 0,
    inverseViewBit = 1u << 1,
    inverseModelBit = 1u << 2,
    modelViewBit = 1u << 3,
    inverseModelViewBit = 1u << 4,
    projectionWindowBit = 1u << 5,
    inverseProjectionWindowBit = 1u << 6,
    modelViewProjectionWindowBit = 1u << 7,
    inverseModelViewProjectionWindowBit = 1u << 8,
    allDerivedBits = (1u << 9) - 1,
};

constexpr uint32_t productBits = modelViewProjectionWindowBit | inverseModelViewProjectionWindowBit;

// The derived matrices made of a member, or of another derived matrix.
uint32_t bitsOfMember(const std::string& name)
{
    static const std::pair<const char*, uint32_t> names[] = {
        {"inverseWindow", inverseWindowBit},
        {"inverseView", inverseViewBit},
        {"inverseModel", inverseModelBit},
        {"modelView", modelViewBit},
        {"inverseModelView", inverseModelViewBit | modelViewBit},
        {"projectionWindow", projectionWindowBit},
        {"inverseProjectionWindow", inverseProjectionWindowBit | projectionWindowBit},
        {"modelViewProjectionWindow", modelViewProjectionWindowBit | modelViewBit | projectionWindowBit},
        {"inverseModelViewProjectionWindow", productBits | modelViewBit | projectionWindowBit},
    };
    for (const auto& [member, bits] : names)
        if (name == member)
            return bits;
    return 0;
}
} // namespace

void GraphicsRendererGlobals::updateDerivedMatrices()
{
    updateDerived(allDerivedBits);
}

void GraphicsRendererGlobals::prepareMembersRead(const std::vector<std::string>& members,
                                                 graphics::PreparedUniformBlock::Memo& memo)
{
    // The value is the bits plus one, so that a program reading no derived
    // matrix is not looked at again either.
    if (memo.blockClass != getClass() || memo.value == 0)
    {
        uint32_t bits = 0;
        for (const std::string& member : members)
            bits |= bitsOfMember(member);
        memo.blockClass = getClass();
        memo.value = static_cast<uint64_t>(bits) + 1;
    }
    updateDerived(static_cast<uint32_t>(memo.value - 1));
}

void GraphicsRendererGlobals::updateDerived(uint32_t wanted)
{
    // What the changes since the last call leave outdated, then what of that
    // is wanted. setMatrix leaves a matrix alone when it did not really
    // change, so the derived values downstream are recomputed only from what
    // moved. Each matrix is read once; a derived one is used as stored, as if
    // read back.
    if (windowChanged)
        outdated |= inverseWindowBit | projectionWindowBit | inverseProjectionWindowBit | productBits;
    if (projectionChanged)
        outdated |= projectionWindowBit | inverseProjectionWindowBit | productBits;
    if (viewChanged)
        outdated |= inverseViewBit | modelViewBit | inverseModelViewBit | productBits;
    if (modelChanged)
        outdated |= inverseModelBit | modelViewBit | inverseModelViewBit | productBits;
    windowChanged = false;
    projectionChanged = false;
    viewChanged = false;
    modelChanged = false;
    const uint32_t due = outdated & wanted;
    if (due == 0)
        return;
    outdated &= ~due;
    const bool windowRead = (due & (inverseWindowBit | projectionWindowBit)) != 0;
    const glm::mat4 windowMatrix = windowRead ? window.getMatrix() : glm::mat4(1.0f);
    if ((due & inverseWindowBit) != 0)
        inverseWindow.setMatrix(glm::inverse(windowMatrix));
    const bool viewRead = (due & (inverseViewBit | modelViewBit)) != 0;
    const glm::mat4 viewMatrix = viewRead ? view.getMatrix() : glm::mat4(1.0f);
    if ((due & inverseViewBit) != 0)
        inverseView.setMatrix(glm::inverse(viewMatrix));
    const bool modelRead = (due & (inverseModelBit | modelViewBit)) != 0;
    const glm::mat4 modelMatrix = modelRead ? model.getMatrix() : glm::mat4(1.0f);
    if ((due & inverseModelBit) != 0)
        inverseModel.setMatrix(glm::inverse(modelMatrix));
    glm::mat4 modelViewMatrix;
    if ((due & modelViewBit) != 0)
        modelViewMatrix = storeMatrix(modelView, viewMatrix * modelMatrix);
    else if ((due & (inverseModelViewBit | modelViewProjectionWindowBit)) != 0)
        modelViewMatrix = modelView.getMatrix();
    if ((due & inverseModelViewBit) != 0)
        inverseModelView.setMatrix(glm::inverse(modelViewMatrix));
    glm::mat4 projectionWindowMatrix;
    if ((due & projectionWindowBit) != 0)
        projectionWindowMatrix = storeMatrix(projectionWindow, windowMatrix * projection.getMatrix());
    else if ((due & (inverseProjectionWindowBit | modelViewProjectionWindowBit)) != 0)
        projectionWindowMatrix = projectionWindow.getMatrix();
    if ((due & inverseProjectionWindowBit) != 0)
        inverseProjectionWindow.setMatrix(glm::inverse(projectionWindowMatrix));
    glm::mat4 product;
    if ((due & modelViewProjectionWindowBit) != 0)
        product = storeMatrix(modelViewProjectionWindow, projectionWindowMatrix * modelViewMatrix);
    else if ((due & inverseModelViewProjectionWindowBit) != 0)
        product = modelViewProjectionWindow.getMatrix();
    if ((due & inverseModelViewProjectionWindowBit) != 0)
        inverseModelViewProjectionWindow.setMatrix(glm::inverse(product));
}

void GraphicsRendererGlobals::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &window)
        windowChanged = true;
    else if (variable == &projection)
        projectionChanged = true;
    else if (variable == &view)
        viewChanged = true;
    else if (variable == &model)
        modelChanged = true;
    qix::Object::variableChanged(variable, origin);
}
} // namespace kavel
