#include <Plugins/Node/Generator/Spline/FunctionSplineGeometry.h>

#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

namespace kavel
{
FunctionSplineGeometry::FunctionSplineGeometry()
{
    // Editing a key of the function is a change of `function`.
    function.setFlag(PropagateChildrenChanges);
    qix::ExecutionContext silent;
    if (const qix::StatePtr state = qix::State::parse(silent, defaultFunction, "default"))
        function.loadFromState(silent, *state, nullptr, 1);
    function.setNumChanges(0);
}

int64_t FunctionSplineGeometry::getNumSamples() const
{
    if (function.get() == nullptr)
        return 0;
    // A loop of one sample would space its samples by 1 / 0.
    return closed.getValue() ? boundedSplineCount(precision.getValue(), 2)
                             : boundedSplineCount(precision.getValue(), 1) + 1;
}

void FunctionSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &function || variable == &closed || variable == &precision)
        invalidate();
}

void FunctionSplineGeometry::buildVertices()
{
    const Function* f = function.get();
    const int64_t count = getNumSamples();
    if (f == nullptr || count == 0)
        return;
    reserveSplineVertices(*this, static_cast<uint64_t>(count));
    const double d = 1.0 / static_cast<double>(count - 1);
    const auto df = static_cast<float>(d);
    Position3d value;
    const auto at = [f, &value](double x) {
        if (!f->compute(x, value))
            return glm::vec3(0.0f);
        return value.getVector();
    };
    glm::vec3 previous = at(-d);
    glm::vec3 current = at(0.0);
    TangentVertexRun run(*this);
    for (int64_t i = 0; i < count; ++i)
    {
        const float u = static_cast<float>(i) * df;
        const glm::vec3 next = at(static_cast<double>(u) + d);
        // Where the curve stands still, the tangent is taken along z.
        glm::vec3 tangent = splineDirection(next - previous);
        if (tangent == glm::vec3(0.0f))
            tangent = splineUp;
        const DirectionFrame frame = getDirectionFrame(tangent);
        run.add(current, frame.normal, glm::vec2(u, u), tangent, frame.bitangent);
        previous = current;
        current = next;
    }
}

void FunctionSplineGeometry::buildPrimitives()
{
    const auto count = static_cast<uint64_t>(getNumSamples());
    beginLineStrip("Function", count);
    addIndexRun(0, 1, count);
    if (closed.getValue())
        endClosedLineStrip();
    else
        endPrimitive();
    addPrimitive("Function Dots", graphics::PrimitiveType::points, count);
    addIndexRun(0, 1, count);
    endPrimitive();
}
} // namespace kavel
