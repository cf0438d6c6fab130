#pragma once

// Free geometry functions on single-precision vectors and column-major
// matrices (element [column][row], as glm stores them). They keep no state.

#include <qix/containers/Buffer.h>

#include <glm/mat3x3.hpp>
#include <glm/mat4x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <deque>

namespace kavel
{
// --- transforms -------------------------------------------------------------------------------------

// M·(p, 1), x and y divided by the third component.
glm::vec2 applyHomography(const glm::mat3& m, const glm::vec2& p);
// x and y of M·(p, 0): the linear part of a homography, no division.
glm::vec2 applyLinearPart(const glm::mat3& m, const glm::vec2& p);
// x and y of M·(v, 0): no translation, no division.
glm::vec2 transformVector2d(const glm::mat3& m, const glm::vec2& v);
// M·(p, 1), x, y and z divided by w.
glm::vec3 transformPointProjective(const glm::mat4& m, const glm::vec3& p);
// M·(p.x, p.y, 0, 1), x and y divided by w.
glm::vec2 transformPoint2dProjective(const glm::mat4& m, const glm::vec2& p);
glm::vec2 transformDirection2d(const glm::mat4& m, const glm::vec2& v);
glm::vec3 transformDirection3d(const glm::mat4& m, const glm::vec3& v);

// --- matrix conversions -----------------------------------------------------------------------------

// The plane homography of a 4x4 transform: its x, y and w rows and columns.
glm::mat3 mat4ToXYHomography(const glm::mat4& m);
// The 4x4 transform of a plane homography, z passing through unchanged.
glm::mat4 xyHomographyToMat4(const glm::mat3& h);
// The four columns of a 4x4 transform without their z row.
glm::mat4x3 mat4ToXYWMatrix4x3(const glm::mat4& m);
// The 4x4 transform whose z row is that of the identity.
glm::mat4 xywMatrix4x3ToMat4(const glm::mat4x3& m);
// Whether the vector, normalised over its four components, points along a main axis.
bool isAxisDirection(const glm::vec4& v);
bool isAxisAlignedMatrix(const glm::mat4& m);
// Whether no element is an infinity or a NaN.
bool isFiniteMatrix(const glm::mat4& m);

// --- intersections ----------------------------------------------------------------------------------

// The line through p1 and p2 meets the plane coordinate[axis] = 0 at out,
// given as its coordinates (axis + 1) mod 3 and (axis + 2) mod 3. False, out
// unchanged, for a line parallel to the plane or an axis outside 0..2.
bool intersectWithAxisPlane(const glm::vec3& p1, const glm::vec3& p2, int axis, glm::vec2& out);
// That intersection as a 3D point; the origin for a parallel line.
glm::vec3 intersectLineWithAxisPlane(const glm::vec3& p1, const glm::vec3& p2, int axis);
// The line AB meets the plane through q with normal n at out; false when parallel.
bool intersectLineWithPlane(const glm::vec3& n, const glm::vec3& q, const glm::vec3& a, const glm::vec3& b,
                            glm::vec3& out);

// --- distances and projections ------------------------------------------------------------------------

// The point of segment AB nearest to P; A when the segment is a point.
glm::vec2 closestPointOnSegment(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p);
// From P to its projection on line AB; zero when A = B.
glm::vec2 offsetToLine2d(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b);
float distancePointToLine2d(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b);
glm::vec3 offsetToLine3d(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
float distancePointToLine3d(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
// P projected on line AB; A when A = B.
glm::vec3 projectPointOnLine3d(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
glm::vec2 projectPointOnLine2d(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b);
// Distance between the lines P0P1 and AB; for parallel lines, the distance
// from A to line P0P1 (from P0 to A when both lines are points).
float distanceBetweenLines(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& a, const glm::vec3& b);
// Where line AB crosses the plane through q with normal n: the crossing's
// distance from q less the radius; for a line parallel to the plane, the
// distance from q to the line.
float distanceToLineInPlane(const glm::vec3& a, const glm::vec3& b, const glm::vec3& q, const glm::vec3& n,
                            float radius);

// --- frames -------------------------------------------------------------------------------------------

// A tangent across the y axis and the bitangent n × tangent.
void makePerpendicularAxes(const glm::vec3& n, glm::vec3& tangent, glm::vec3& bitangent);
// The images of x and y under the shortest rotation taking z onto n.
void makeTangentFrame(const glm::vec3& n, glm::vec3& tangent, glm::vec3& bitangent);
// The frame that travels with a direction: the images of x (bitangent) and
// y (normal) under the shortest-arc rotation taking z onto the direction.
struct DirectionFrame
{
    glm::vec3 bitangent{1.0f, 0.0f, 0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};
// A zero direction, or one with a component that is not finite, has no
// rotation onto it: it gets the frame of z, x and y themselves.
DirectionFrame getDirectionFrame(const glm::vec3& direction);
// The shortest-arc rotation taking direction a onto direction b. Opposite
// directions turn half a turn about the fallback axis, or, when that is zero,
// about (-a.y, a.x, 0) when |a.x| > |a.y|, else about (0, -a.z, a.y).
glm::mat4 rotationBetweenDirections(const glm::vec3& a, const glm::vec3& b, const glm::vec3& fallbackAxis);

// --- sizes --------------------------------------------------------------------------------------------

// Neither side is 0 (NaN counts as known: it is not 0).
bool isNonZeroSize(const glm::vec2& size);
// Every component within 1e-9 of the identity's.
bool isIdentityMatrix(const glm::mat4& matrix);
bool isInUnitSquare(const glm::vec2& point);
// The transform placing content of one size inside a frame of another, in
// coordinates where the frame is the unit square; fitMode is a FitMode value.
glm::mat4 computeFitMatrix(const glm::vec2& contentSize, const glm::vec2& frameSize, int64_t fitMode,
                           const glm::vec2& anchor);
// The size scaled down to the maximum sides and the maximum pixel count, a
// zero limit meaning none, rounded to the nearest integers.
glm::ivec2 limitSize(const glm::ivec2& size, const glm::ivec2& maximum, int64_t maximumPixelCount);

// --- ranges -------------------------------------------------------------------------------------------

// x mapped linearly from the range [inBegin, inEnd] onto [outBegin, outEnd]
// (either may run downwards). An input range of no width divides by 0:
// callers test for it.
double remapLinear(double x, double inBegin, double inEnd, double outBegin, double outEnd);

// --- history ------------------------------------------------------------------------------------------

// Copies the history into the buffer, notifying once when anything changed.
void copyDequeToBuffer(const std::deque<double>& history, qix::Float32Buffer& buffer);
} // namespace kavel
