#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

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
} // namespace

void GraphicsRendererGlobals::updateDerivedMatrices()
{
    // setMatrix leaves a matrix alone when it did not really change, so the
    // derived values downstream are recomputed only from what moved. Each
    // matrix is read once; a derived one is used as stored, as if read back.
    if (!windowChanged && !projectionChanged && !viewChanged && !modelChanged)
        return;
    const bool modelViewChanged = viewChanged || modelChanged;
    const bool projectionWindowChanged = projectionChanged || windowChanged;
    const glm::mat4 windowMatrix = projectionWindowChanged ? window.getMatrix() : glm::mat4(1.0f);
    if (windowChanged)
        inverseWindow.setMatrix(glm::inverse(windowMatrix));
    const glm::mat4 viewMatrix = modelViewChanged ? view.getMatrix() : glm::mat4(1.0f);
    if (viewChanged)
        inverseView.setMatrix(glm::inverse(viewMatrix));
    const glm::mat4 modelMatrix = modelViewChanged ? model.getMatrix() : glm::mat4(1.0f);
    if (modelChanged)
        inverseModel.setMatrix(glm::inverse(modelMatrix));
    glm::mat4 modelViewMatrix;
    if (modelViewChanged)
    {
        modelViewMatrix = storeMatrix(modelView, viewMatrix * modelMatrix);
        inverseModelView.setMatrix(glm::inverse(modelViewMatrix));
    }
    else
        modelViewMatrix = modelView.getMatrix();
    glm::mat4 projectionWindowMatrix;
    if (projectionWindowChanged)
    {
        projectionWindowMatrix = storeMatrix(projectionWindow, windowMatrix * projection.getMatrix());
        inverseProjectionWindow.setMatrix(glm::inverse(projectionWindowMatrix));
    }
    else
        projectionWindowMatrix = projectionWindow.getMatrix();
    const glm::mat4 product = storeMatrix(modelViewProjectionWindow, projectionWindowMatrix * modelViewMatrix);
    inverseModelViewProjectionWindow.setMatrix(glm::inverse(product));
    windowChanged = false;
    projectionChanged = false;
    viewChanged = false;
    modelChanged = false;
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
