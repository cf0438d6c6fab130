#include <Plugins/Layer/Placement/BezierPlacements.h>

#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/Class.h>
#include <qix/core/ObjectImporter.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace kavel
{
namespace
{
// x^n by repeated multiplication, as the shaders compute it: exact for the
// small exponents of the grids, and defined for negative x.
float integerPower(float x, int n)
{
    float result = 1.0f;
    for (int i = 0; i < n; ++i)
        result *= x;
    return result;
}

float bernsteinTerm(int i, int n, float x)
{
    return integerPower(x, i) * integerPower(1.0f - x, n - i);
}

// C(n, i) x^i (1 - x)^(n - i) for i = 0 … n. The powers are running
// products: the same multiplications in the same order as raising each by
// repeated multiplication.
void fillBernsteinWeights(const qix::UInt32Buffer& coefficients, int n, float x,
                          std::array<float, maxPatchGridCells + 1>& weights)
{
    // Per point on the processor's hot path: only the first n + 1 entries
    // are written and read.
    std::array<float, maxPatchGridCells + 1> powers;
    std::array<float, maxPatchGridCells + 1> complementPowers;
    powers[0] = 1.0f;
    complementPowers[0] = 1.0f;
    const float complement = 1.0f - x;
    const auto last = static_cast<size_t>(n);
    for (size_t i = 1; i <= last; ++i)
    {
        powers[i] = powers[i - 1] * x;
        complementPowers[i] = complementPowers[i - 1] * complement;
    }
    for (size_t i = 0; i <= last; ++i)
        weights[i] = static_cast<float>(coefficients[i]) * (powers[i] * complementPowers[last - i]);
}

using GridWeights = std::array<float, maxPatchGridCells + 1>;

// The sum over rows y and columns x of point (x, y) · column weight x · row
// weight y, each row summed first, as the shader sums.
glm::vec2 sumWeightedRows(const float* point, size_t w, size_t h, const GridWeights& columnWeights,
                          const GridWeights& rowWeights)
{
    glm::vec2 sum(0.0f);
    for (size_t y = 0; y < h; ++y)
    {
        glm::vec2 row(0.0f);
        for (size_t x = 0; x < w; ++x, point += 2)
            row += glm::vec2(point[0], point[1]) * columnWeights[x];
        sum += row * rowWeights[y];
    }
    return sum;
}

template <size_t W>
glm::vec2 sumWeightedRows(const float* point, size_t h, const GridWeights& columnWeights, const GridWeights& rowWeights)
{
    glm::vec2 sum(0.0f);
    for (size_t y = 0; y < h; ++y, point += 2 * W)
    {
        glm::vec2 row(0.0f);
        for (size_t x = 0; x < W; ++x)
            row += glm::vec2(point[2 * x], point[2 * x + 1]) * columnWeights[x];
        sum += row * rowWeights[y];
    }
    return sum;
}

// A precision component held to 1 … maxPatchGridCells, whatever was stored.
int heldCells(int stored)
{
    return std::clamp(stored, 1, maxPatchGridCells);
}

glm::mat2 linearPart(const glm::mat3& h)
{
    return glm::mat2(glm::vec2(h[0]), glm::vec2(h[1]));
}

// A new control point made by its class, with the declared defaults.
template <class P>
qix::Ref<P> makeControlPoint()
{
    qix::Class* pointClass = P::getStaticClass();
    qix::Object* object = pointClass != nullptr ? pointClass->createObject() : nullptr;
    const qix::Ref<qix::Object> held(object);
    qix::Ref<P> point(qix::Object::castTo<P>(object));
    return point ? point : qix::Ref<P>(new P());
}

// The process-wide triangle, row r from index r (r + 1) / 2.
struct BinomialTriangle
{
    std::mutex lock;
    std::vector<uint64_t> entries{1};
    int rows = 1;
};

BinomialTriangle& binomialTriangle()
{
    static BinomialTriangle triangle;
    return triangle;
}
} // namespace

uint64_t binomialCoefficient(int n, int k)
{
    if (n < 0 || n > maxBinomialRow || k < 0 || k > n)
        return 0;
    BinomialTriangle& triangle = binomialTriangle();
    const std::lock_guard<std::mutex> held(triangle.lock);
    while (triangle.rows <= n)
    {
        const int r = triangle.rows;
        const size_t above = static_cast<size_t>(r - 1) * static_cast<size_t>(r) / 2;
        triangle.entries.push_back(1);
        for (int i = 1; i < r; ++i)
            triangle.entries.push_back(triangle.entries[above + static_cast<size_t>(i) - 1]
                                       + triangle.entries[above + static_cast<size_t>(i)]);
        triangle.entries.push_back(1);
        ++triangle.rows;
    }
    return triangle.entries[static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2 + static_cast<size_t>(k)];
}

// --- PatchGridBased2dTransform -------------------------------------------------------------------------

glm::ivec2 PatchGridBased2dTransform::getGridSize() const
{
    const int w = numHorizontalControlPoints.getValue();
    const int h = numVerticalControlPoints.getValue();
    const auto usable = [](int n) { return n >= 1 && n <= maxPatchGridCells + 1; };
    if (!usable(w) || !usable(h))
        return glm::ivec2(0);
    return {w, h};
}

// --- Bezier2dTransform ---------------------------------------------------------------------------------

bool Bezier2dTransform::transformPosition(const glm::vec2& p, glm::vec2& q) const
{
    const glm::ivec2 size = getGridSize();
    if (size.x == 0 || size.y == 0)
    {
        q = glm::vec2(0.0f);
        return numHorizontalControlPoints.getValue() == 0 || numVerticalControlPoints.getValue() == 0;
    }
    const auto w = static_cast<size_t>(size.x);
    const auto h = static_cast<size_t>(size.y);
    if (controlPoints.getNumElements() < 2 * w * h || horizontalBinomialCoefficients.getNumElements() < w
        || verticalBinomialCoefficients.getNumElements() < h)
        return false;
    // The weight of each column and of each row, once: the terms of the
    // double sum are their products.
    std::array<float, maxPatchGridCells + 1> columnWeights;
    std::array<float, maxPatchGridCells + 1> rowWeights;
    fillBernsteinWeights(horizontalBinomialCoefficients, size.x - 1, p.x, columnWeights);
    fillBernsteinWeights(verticalBinomialCoefficients, size.y - 1, p.y, rowWeights);
    // The largest grid, the costliest, with its row length known to the compiler.
    q = w == static_cast<size_t>(maxPatchGridCells + 1)
            ? sumWeightedRows<maxPatchGridCells + 1>(controlPoints.getData(), h, columnWeights, rowWeights)
            : sumWeightedRows(controlPoints.getData(), w, h, columnWeights, rowWeights);
    return true;
}

// --- BezierPatch2dTransform ----------------------------------------------------------------------------

bool BezierPatch2dTransform::evaluatePatch(const glm::ivec2& cell, const glm::vec2& t, glm::vec2& q) const
{
    const glm::ivec2 size = getGridSize();
    if (size.x < 2 || size.y < 2 || cell.x < 0 || cell.y < 0 || cell.x > size.x - 2 || cell.y > size.y - 2)
        return false;
    const auto patches = static_cast<size_t>(size.x - 1) * static_cast<size_t>(size.y - 1);
    if (controlPoints.getNumElements() < 32 * patches)
        return false;
    // The products of the cubic binomial coefficients.
    static constexpr float cubic[4] = {1.0f, 3.0f, 3.0f, 1.0f};
    const float* points =
        controlPoints.getData()
        + 32 * (static_cast<size_t>(cell.y) * static_cast<size_t>(size.x - 1) + static_cast<size_t>(cell.x));
    glm::vec2 sum(0.0f);
    for (int y = 0; y < 4; ++y)
    {
        const float v = bernsteinTerm(y, 3, t.y);
        for (int x = 0; x < 4; ++x)
        {
            const float* point = points + 2 * (4 * y + x);
            sum += glm::vec2(point[0], point[1]) * bernsteinTerm(x, 3, t.x) * v * (cubic[x] * cubic[y]);
        }
    }
    q = sum;
    return true;
}

bool BezierPatch2dTransform::transformPosition(const glm::vec2& p, glm::vec2& q) const
{
    const glm::ivec2 size = getGridSize();
    if (size.x < 2 || size.y < 2)
        return false;
    const glm::vec2 counts(static_cast<float>(size.x - 1), static_cast<float>(size.y - 1));
    const glm::vec2 scaled = p * counts;
    // Not a number lands in the first patch rather than in no patch.
    const auto cellAlong = [](float at, int count) {
        const float whole = std::trunc(at);
        if (!(whole >= 0.0f))
            return 0;
        return whole >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(whole);
    };
    const glm::ivec2 cell(cellAlong(scaled.x, size.x - 1), cellAlong(scaled.y, size.y - 1));
    const glm::vec2 t = glm::clamp(scaled - glm::vec2(cell), 0.0f, 1.0f);
    return evaluatePatch(cell, t, q);
}

// --- PatchGridBased2dPlacement -------------------------------------------------------------------------

template <class P, class T>
glm::ivec2 PatchGridBased2dPlacement<P, T>::getGridSize() const
{
    return {heldCells(precision.x.getValue()) + 1, heldCells(precision.y.getValue()) + 1};
}

template <class P, class T>
void PatchGridBased2dPlacement<P, T>::storeGridSize()
{
    const glm::ivec2 size = getGridSize();
    controlPoints.setGridSize(static_cast<uint32_t>(size.x), static_cast<uint32_t>(size.y));
}

template <class P, class T>
void PatchGridBased2dPlacement<P, T>::resizeControlPointGrid(const T* transform)
{
    const glm::ivec2 size = getGridSize();
    const int count = size.x * size.y;
    const auto w = static_cast<uint32_t>(size.x);
    const auto h = static_cast<uint32_t>(size.y);
    if (controlPoints.size() == count)
    {
        const uint32_t storedWidth = controlPoints.getGridWidth();
        const uint32_t storedHeight = controlPoints.getGridHeight();
        if (storedWidth == w && storedHeight == h)
            return;
        if (storedWidth == 0 && storedHeight == 0)
        {
            controlPoints.setGridSize(w, h);
            return;
        }
    }
    std::vector<qix::Ref<P>> made;
    std::vector<qix::Object*> points;
    made.reserve(static_cast<size_t>(count));
    points.reserve(static_cast<size_t>(count));
    for (int j = 0; j < size.y; ++j)
        for (int i = 0; i < size.x; ++i)
        {
            const qix::Ref<P> point = makeControlPoint<P>();
            initializeControlPoint(*point, {i, j}, size, transform);
            points.push_back(point.get());
            made.push_back(point);
        }
    const qix::ScopedVolatileTransaction transaction(this);
    controlPoints.setElements(points, true);
    controlPoints.setGridSize(w, h);
}

template <class P, class T>
void PatchGridBased2dPlacement<P, T>::resizeToPoints(int count)
{
    controlPoints.resize(count, true);
    // Elements of another class, read from a document, cannot hold points.
    for (int i = 0; i < controlPoints.size(); ++i)
        if (controlPoints.getElement(i) == nullptr)
        {
            controlPoints.insert(i, makeControlPoint<P>().get(), false, false);
            controlPoints.removeAt(i + 1, true);
        }
}

template <class P, class T>
void PatchGridBased2dPlacement<P, T>::setFromMatrix(const glm::mat4& matrix)
{
    const glm::ivec2 size = getGridSize();
    const glm::mat3 h = mat4ToXYHomography(matrix);
    resizeToPoints(size.x * size.y);
    for (int j = 0; j < size.y; ++j)
        for (int i = 0; i < size.x; ++i)
            setControlPointFromMatrix(*controlPoints.getElement(j * size.x + i), {i, j}, size, h);
    // The grid is the one the precision asks for: the next update keeps it.
    storeGridSize();
}

template <class P, class T>
void PatchGridBased2dPlacement<P, T>::assignFromPlacement(Placement2d& other, const glm::mat3& canvasMatrix, bool snap)
{
    auto* same = dynamic_cast<PatchGridBased2dPlacement*>(&other);
    if (same == nullptr || other.getClass() != getClass())
    {
        setFromMatrix(xyHomographyToMat4(canvasMatrix) * other.getMatrix());
        if (snap)
            for (int k = 0; k < controlPoints.size(); ++k)
                if (P* point = controlPoints.getElement(k))
                    point->setPoint(snapToPixels(point->getPoint()), true);
        return;
    }
    if (same != this)
        same->precision.copyTo(precision);
    resizeToPoints(same->controlPoints.size());
    for (int k = 0; k < controlPoints.size(); ++k)
        if (const P* source = same->controlPoints.getElement(k))
            assignControlPoint(*controlPoints.getElement(k), *source, canvasMatrix, snap);
    storeGridSize();
}

template <class P, class T>
uint64_t PatchGridBased2dPlacement<P, T>::getChangeCount() const
{
    uint64_t count = Placement2d::getChangeCount();
    for (const qix::Object* point : controlPoints.getElements())
        if (point != nullptr)
            count += point->getNumChanges();
    return count;
}

template <class P, class T>
void PatchGridBased2dPlacement<P, T>::copyTo(qix::Object& target) const
{
    Placement2d::copyTo(target);
    if (auto* destination = dynamic_cast<PatchGridBased2dPlacement*>(&target); destination != nullptr)
    {
        const glm::ivec2 size = getGridSize();
        destination->controlPoints.setGridSize(static_cast<uint32_t>(size.x), static_cast<uint32_t>(size.y));
    }
}

template <class P, class T>
bool PatchGridBased2dPlacement<P, T>::load(qix::ObjectImporter& importer)
{
    const bool ok = Placement2d::load(importer);
    // A stored grid of the size the precision asks for is kept; one of
    // another size is rebuilt at the next update.
    if (!controlPoints.isEmpty())
        storeGridSize();
    return ok;
}

template class PatchGridBased2dPlacement<Canvas2dPosition, Bezier2dTransform>;
template class PatchGridBased2dPlacement<PointWithTangents2d, BezierPatch2dTransform>;

// --- Bezier2dPlacement ---------------------------------------------------------------------------------

void Bezier2dPlacement::initializeControlPoint(Canvas2dPosition& point, const glm::ivec2& cell, const glm::ivec2& size,
                                               const Bezier2dTransform* transform)
{
    glm::vec2 uv(static_cast<float>(cell.x) / static_cast<float>(size.x - 1),
                 static_cast<float>(cell.y) / static_cast<float>(size.y - 1));
    if (transform != nullptr)
        uv = transform->getTransformedPosition(uv);
    point.setPoint(uv, true);
}

void Bezier2dPlacement::setControlPointFromMatrix(Canvas2dPosition& point, const glm::ivec2& cell,
                                                  const glm::ivec2& size, const glm::mat3& h)
{
    point.setPoint(applyHomography(h, {static_cast<float>(cell.x) / static_cast<float>(size.x - 1),
                                       static_cast<float>(cell.y) / static_cast<float>(size.y - 1)}),
                   true);
}

void Bezier2dPlacement::assignControlPoint(Canvas2dPosition& destination, const Canvas2dPosition& source,
                                           const glm::mat3& canvasMatrix, bool snap)
{
    const glm::vec2 mapped = applyHomography(canvasMatrix, source.getPoint());
    destination.setPoint(snap ? snapToPixels(mapped) : mapped, true);
}

void Bezier2dPlacement::updateTransform(Transform2d& transform)
{
    auto* bezier = castTo<Bezier2dTransform>(&transform);
    if (bezier == nullptr)
        return;
    resizeControlPointGrid(shownWarp(*bezier));
    const glm::ivec2 size = getGridSize();
    if (controlPoints.size() != size.x * size.y)
        return;
    bezier->numHorizontalControlPoints.setValue(size.x, true);
    bezier->numVerticalControlPoints.setValue(size.y, true);

    qix::Float32Buffer& data = bezier->controlPoints;
    data.clear(false);
    data.reserve(2 * static_cast<uint64_t>(controlPoints.size()));
    for (const qix::Object* element : controlPoints.getElements())
    {
        const auto* point = castTo<Canvas2dPosition>(element);
        const glm::vec2 p = point != nullptr ? point->getPoint() : glm::vec2(0.0f);
        data.append(p.x);
        data.append(p.y);
    }
    data.changed();

    const auto fillCoefficients = [](qix::UInt32Buffer& coefficients, int n) {
        coefficients.clear(false);
        for (int k = 0; k <= n; ++k)
            coefficients.append(static_cast<uint32_t>(binomialCoefficient(n, k)));
        coefficients.changed();
    };
    fillCoefficients(bezier->horizontalBinomialCoefficients, size.x - 1);
    fillCoefficients(bezier->verticalBinomialCoefficients, size.y - 1);
}

bool Bezier2dPlacement::isVariableVisible(const qix::Object* variable) const
{
    return variable != &anchor && Placement2d::isVariableVisible(variable);
}

// --- BezierPatch2dPlacement ----------------------------------------------------------------------------

namespace
{
// Sets the tangents' vectors: the negative ones only where they are not
// linked, since a linked one follows its positive vector.
void setTangents(PointWithTangents2d& point, const glm::vec2& horizontalPositive, const glm::vec2& horizontalNegative,
                 const glm::vec2& verticalPositive, const glm::vec2& verticalNegative)
{
    point.horizontal.positive.setPoint(horizontalPositive, true);
    if (!point.horizontal.linked.getValue())
        point.horizontal.negative.setPoint(horizontalNegative, true);
    point.vertical.positive.setPoint(verticalPositive, true);
    if (!point.vertical.linked.getValue())
        point.vertical.negative.setPoint(verticalNegative, true);
}

// A third of a cell along each axis: each straight edge a uniformly
// parametrised cubic.
void setCellTangents(PointWithTangents2d& point, const glm::mat2& linear, const glm::ivec2& size)
{
    const float f = 1.0f / (3.0f * static_cast<float>(size.x - 1));
    const float e = 1.0f / (3.0f * static_cast<float>(size.y - 1));
    setTangents(point, linear * glm::vec2(f, 0.0f), linear * glm::vec2(-f, 0.0f), linear * glm::vec2(0.0f, e),
                linear * glm::vec2(0.0f, -e));
}
} // namespace

void BezierPatch2dPlacement::initializeControlPoint(PointWithTangents2d& point, const glm::ivec2& cell,
                                                    const glm::ivec2& size, const BezierPatch2dTransform* transform)
{
    glm::vec2 uv(static_cast<float>(cell.x) / static_cast<float>(size.x - 1),
                 static_cast<float>(cell.y) / static_cast<float>(size.y - 1));
    glm::mat2 linear(1.0f);
    if (transform != nullptr)
    {
        uv = transform->getTransformedPosition(uv);
        linear = linearPart(mat4ToXYHomography(transform->getHomogeneousMatrix()));
    }
    point.setPoint(uv, true);
    setCellTangents(point, linear, size);
}

void BezierPatch2dPlacement::setControlPointFromMatrix(PointWithTangents2d& point, const glm::ivec2& cell,
                                                       const glm::ivec2& size, const glm::mat3& h)
{
    point.setPoint(applyHomography(h, {static_cast<float>(cell.x) / static_cast<float>(size.x - 1),
                                       static_cast<float>(cell.y) / static_cast<float>(size.y - 1)}),
                   true);
    setCellTangents(point, linearPart(h), size);
}

void BezierPatch2dPlacement::assignControlPoint(PointWithTangents2d& destination, const PointWithTangents2d& source,
                                                const glm::mat3& canvasMatrix, bool snap)
{
    const glm::mat2 linear = linearPart(canvasMatrix);
    const auto place = [&](const glm::vec2& v) { return snap ? snapToPixels(v) : v; };
    destination.setPoint(place(applyHomography(canvasMatrix, source.getPoint())), true);
    setTangents(destination, place(linear * source.horizontal.positive.getPoint()),
                place(linear * source.horizontal.negative.getPoint()),
                place(linear * source.vertical.positive.getPoint()),
                place(linear * source.vertical.negative.getPoint()));
}

void BezierPatch2dPlacement::updateTransform(Transform2d& transform)
{
    auto* patches = castTo<BezierPatch2dTransform>(&transform);
    if (patches == nullptr)
        return;
    resizeControlPointGrid(shownWarp(*patches));
    const glm::ivec2 size = getGridSize();
    if (controlPoints.size() != size.x * size.y)
        return;
    patches->numHorizontalControlPoints.setValue(size.x, true);
    patches->numVerticalControlPoints.setValue(size.y, true);

    qix::Float32Buffer& data = patches->controlPoints;
    data.clear(false);
    data.reserve(32 * static_cast<uint64_t>(size.x - 1) * static_cast<uint64_t>(size.y - 1));
    const auto append = [&data](const glm::vec2& p) {
        data.append(p.x);
        data.append(p.y);
    };
    struct Corner
    {
        glm::vec2 p{0.0f}, hPositive{0.0f}, hNegative{0.0f}, vPositive{0.0f}, vNegative{0.0f};
    };
    const auto cornerAt = [&](int i, int j) {
        Corner c;
        if (const PointWithTangents2d* point = controlPoints.getElement(j * size.x + i))
            c = {point->getPoint(), point->horizontal.positive.getPoint(), point->horizontal.negative.getPoint(),
                 point->vertical.positive.getPoint(), point->vertical.negative.getPoint()};
        return c;
    };
    for (int j = 0; j + 1 < size.y; ++j)
        for (int i = 0; i + 1 < size.x; ++i)
        {
            const Corner a = cornerAt(i, j), b = cornerAt(i + 1, j), c = cornerAt(i, j + 1), d = cornerAt(i + 1, j + 1);
            append(a.p);
            append(a.p + a.hPositive);
            append(b.p + b.hNegative);
            append(b.p);
            append(a.p + a.vPositive);
            append(a.p + a.hPositive + a.vPositive);
            append(b.p + b.hNegative + b.vPositive);
            append(b.p + b.vPositive);
            append(c.p + c.vNegative);
            append(c.p + c.hPositive + c.vNegative);
            append(d.p + d.hNegative + d.vNegative);
            append(d.p + d.vNegative);
            append(c.p);
            append(c.p + c.hPositive);
            append(d.p + d.hNegative);
            append(d.p);
        }
    data.changed();
}
} // namespace kavel
