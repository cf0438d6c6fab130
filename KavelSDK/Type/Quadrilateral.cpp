#include <KavelSDK/Type/Quadrilateral.h>

#include <Eigen/SVD>

#include <algorithm>
#include <limits>

namespace kavel
{
Quadrilateral::Quadrilateral()
{
    b.setPoint({1.0f, 0.0f}, false);
    c.setPoint({1.0f, 1.0f}, false);
    d.setPoint({0.0f, 1.0f}, false);
}

std::array<glm::vec2, 4> Quadrilateral::getCorners() const
{
    return {a.getPoint(), b.getPoint(), c.getPoint(), d.getPoint()};
}

void Quadrilateral::setCorners(const glm::vec2& pa, const glm::vec2& pb, const glm::vec2& pc, const glm::vec2& pd)
{
    a.setPoint(pa, true);
    b.setPoint(pb, true);
    c.setPoint(pc, true);
    d.setPoint(pd, true);
}

void Quadrilateral::resetCorners()
{
    setCorners({0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f});
}

std::pair<glm::vec2, glm::vec2> Quadrilateral::getBoundingBox() const
{
    const auto corners = getCorners();
    glm::vec2 low = corners[0];
    glm::vec2 high = corners[0];
    for (const glm::vec2& p : corners)
    {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    return {low, high};
}

void Quadrilateral::translate(const glm::vec2& offset)
{
    for (Canvas2dPosition* corner : {&a, &b, &c, &d})
        corner->setPoint(corner->getPoint() + offset, true);
}

void Quadrilateral::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    drawHelper(renderer, selected, [&] {
        const auto corners = getCorners();
        for (size_t i = 0; i < 4; ++i)
            renderer.drawLine(glm::vec3(corners[i], 0.0f), glm::vec3(corners[(i + 1) % 4], 0.0f));
        for (const glm::vec2& p : corners)
            renderer.drawPoint(glm::vec3(p, 0.0f), 3.0f);
    });
}

const glm::mat3& MatrixEstimatorQuadrilateral::getMatrix()
{
    if (matrixOutOfDate)
    {
        homography = estimateHomography(a.getPoint(), b.getPoint(), c.getPoint(), d.getPoint());
        matrixOutOfDate = false;
        ++estimates;
    }
    return homography;
}

void MatrixEstimatorQuadrilateral::variableChanged(qix::Object* /*variable*/, qix::Object* /*origin*/)
{
    matrixOutOfDate = true;
}

void buildHomographySystem(const std::vector<HomographyCorrespondence>& correspondences, Eigen::MatrixXd& a,
                           Eigen::VectorXd& b)
{
    const auto n = static_cast<Eigen::Index>(correspondences.size());
    a = Eigen::MatrixXd::Zero(2 * n, 8);
    b = Eigen::VectorXd::Zero(2 * n);
    for (Eigen::Index i = 0; i < n; ++i)
    {
        const auto& [source, target] = correspondences[static_cast<size_t>(i)];
        const double u = source.x, v = source.y, x = target.x, y = target.y;
        a.row(2 * i) << u, v, 1.0, 0.0, 0.0, 0.0, -u * x, -v * x;
        a.row(2 * i + 1) << 0.0, 0.0, 0.0, u, v, 1.0, -u * y, -v * y;
        b(2 * i) = x;
        b(2 * i + 1) = y;
    }
}

Eigen::VectorXd solveLeastSquares(const Eigen::MatrixXd& a, const Eigen::VectorXd& b, float& residual)
{
    // The decomposition asserts on an empty system: no equation, no information.
    if (a.rows() == 0 || a.cols() == 0 || b.size() != a.rows())
    {
        residual = 0.0f;
        return Eigen::VectorXd::Zero(a.cols());
    }
    // The decomposition reads past its singular values on a system that is
    // not finite; such a system has no solution to give.
    if (!a.allFinite() || !b.allFinite())
    {
        residual = std::numeric_limits<float>::infinity();
        return Eigen::VectorXd::Constant(a.cols(), std::numeric_limits<double>::quiet_NaN());
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::VectorXd h = svd.solve(b);
    residual = b.size() == 0 ? 0.0f : static_cast<float>((a * h - b).norm());
    return h;
}

glm::mat3 estimateHomography(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d)
{
    const std::vector<HomographyCorrespondence> correspondences{
        {{0.0f, 0.0f}, a}, {{1.0f, 0.0f}, b}, {{1.0f, 1.0f}, c}, {{0.0f, 1.0f}, d}};
    Eigen::MatrixXd system;
    Eigen::VectorXd targets;
    buildHomographySystem(correspondences, system, targets);
    float residual = 0.0f;
    const Eigen::VectorXd h = solveLeastSquares(system, targets, residual);
    glm::mat3 m(1.0f);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const int index = row * 3 + column;
            m[column][row] = index < h.size() ? static_cast<float>(h(index)) : 1.0f;
        }
    return m;
}
} // namespace kavel
