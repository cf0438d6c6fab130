#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kavel
{
// What elements and value objects draw their on-screen helpers through.
// Points are in the renderer's current window space.
class GraphicsRenderer
{
public:
    virtual ~GraphicsRenderer() = default;

    // Pushes the normal blending mode and begins a draw in the colour; false
    // when the draw cannot begin.
    virtual bool beginUniformColorDraw(const glm::vec4& color) = 0;
    // Ends that draw and pops the blending mode.
    virtual void endColorDraw() = 0;
    virtual void drawLine(const glm::vec3& from, const glm::vec3& to) = 0;
    virtual void drawPoint(const glm::vec3& point, float size) = 0;
    // The arc of the ellipse with that centre and those two axes between the
    // two angles (radians); nothing for two zero axes or a start after the end.
    virtual void drawArc(const glm::vec3& center, const glm::vec3& firstAxis, const glm::vec3& secondAxis,
                         float startAngle, float endAngle) = 0;
    virtual void pushWindowMatrix(const glm::mat4& matrix) = 0;
    virtual void popWindowMatrix() = 0;
};
} // namespace kavel
