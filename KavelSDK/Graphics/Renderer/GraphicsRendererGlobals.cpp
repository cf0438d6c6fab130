#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
void GraphicsRendererGlobals::updateDerivedMatrices()
{
    // setMatrix leaves a matrix alone when it did not really change, so the
    // derived values downstream are recomputed only from what moved.
    if (windowChanged)
        inverseWindow.setMatrix(glm::inverse(window.getMatrix()));
    if (viewChanged)
        inverseView.setMatrix(glm::inverse(view.getMatrix()));
    if (modelChanged)
        inverseModel.setMatrix(glm::inverse(model.getMatrix()));
    if (viewChanged || modelChanged)
    {
        modelView.setMatrix(view.getMatrix() * model.getMatrix());
        inverseModelView.setMatrix(glm::inverse(modelView.getMatrix()));
    }
    if (projectionChanged || windowChanged)
    {
        projectionWindow.setMatrix(window.getMatrix() * projection.getMatrix());
        inverseProjectionWindow.setMatrix(glm::inverse(projectionWindow.getMatrix()));
    }
    if (windowChanged || projectionChanged || viewChanged || modelChanged)
    {
        modelViewProjectionWindow.setMatrix(projectionWindow.getMatrix() * modelView.getMatrix());
        inverseModelViewProjectionWindow.setMatrix(glm::inverse(modelViewProjectionWindow.getMatrix()));
    }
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
