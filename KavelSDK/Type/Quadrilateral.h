#pragma once

#include <KavelSDK/Type/BuiltinHelpersRenderer.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <Eigen/Core>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include <array>
#include <utility>
#include <vector>

namespace kavel
{
// Four corners on a canvas, going round by default as the unit square does.
class Quadrilateral : public qix::Object, public BuiltinHelpersRenderer
{
public:
    Quadrilateral();

    Canvas2dPosition a, b, c, d;

    std::array<glm::vec2, 4> getCorners() const;
    void setCorners(const glm::vec2& pa, const glm::vec2& pb, const glm::vec2& pc, const glm::vec2& pd);
    void resetCorners();
    // Smallest x and y, then largest x and y.
    std::pair<glm::vec2, glm::vec2> getBoundingBox() const;
    void translate(const glm::vec2& offset);

    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    QIX_CLASS(Quadrilateral, Object,
              .members = {{QIX_MEMBER(a), .attributes = {{"default", "{x=0., y=0.}"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(b), .attributes = {{"default", "{x=1., y=0.}"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(c), .attributes = {{"default", "{x=1., y=1.}"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(d), .attributes = {{"default", "{x=0., y=1.}"}, {"oftenAnimated", "True"}}}})
};

// A quadrilateral with the homography of the unit square onto it, estimated
// when asked after a corner changed.
class MatrixEstimatorQuadrilateral : public Quadrilateral
{
public:
    // Column-major, as applyHomography reads it.
    const glm::mat3& getMatrix();
    int getNumberOfEstimates() const noexcept { return estimates; }

    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    glm::mat3 homography{1.0f};
    bool matrixOutOfDate = true;
    int estimates = 0;

    QIX_CLASS(MatrixEstimatorQuadrilateral, Quadrilateral)
};

struct HomographyCorrespondence
{
    glm::vec2 source;
    glm::vec2 target;
};

// H with H (u, v, 1) proportional to (x, y, 1) for (0, 0)->a, (1, 0)->b, (1, 1)->c, (0, 1)->d.
glm::mat3 estimateHomography(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d);
// The direct linear transform's system: 2N rows of 8 columns, and 2N targets.
void buildHomographySystem(const std::vector<HomographyCorrespondence>& correspondences, Eigen::MatrixXd& a,
                           Eigen::VectorXd& b);
// The least-squares (minimum-norm when rank-deficient) solution of A h = B,
// and the residual norm (0 for an empty B); a system that is not finite gives
// a solution of NaN and an infinite residual.
Eigen::VectorXd solveLeastSquares(const Eigen::MatrixXd& a, const Eigen::VectorXd& b, float& residual);
} // namespace kavel
