#pragma once

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>

#include <juce_core/juce_core.h>

#include <glm/mat4x4.hpp>

namespace typetest
{
// A renderer that writes down what it is asked to draw, one line per call;
// the slots it does not record are the dummy's.
class RecordingRenderer : public kavel::DummyGraphicsRenderer
{
public:
    bool beginUniformColorDraw(const glm::vec4& color) override
    {
        calls.add("begin " + text(color.r) + " " + text(color.g) + " " + text(color.b) + " " + text(color.a));
        return canBegin;
    }
    void endColorDraw() override { calls.add("end"); }
    void drawLine(const glm::vec3& from, const glm::vec3& to) override
    {
        calls.add("line " + point(from) + " " + point(to));
    }
    void drawPoint(const glm::vec3& p, float size) override { calls.add("point " + point(p) + " " + text(size)); }
    void drawArc(const glm::vec3& center, const glm::vec3& firstAxis, const glm::vec3& secondAxis, float start,
                 float end) override
    {
        calls.add("arc " + point(center) + " " + point(firstAxis) + " " + point(secondAxis) + " " + text(start) + " "
                  + text(end));
    }
    void pushWindowMatrix(const glm::mat4& m) override
    {
        pushed = m;
        calls.add("push");
    }
    void popWindowMatrix() override { calls.add("pop"); }

    static juce::String text(float v) { return juce::String(v, 3).trimCharactersAtEnd("0").trimCharactersAtEnd("."); }
    static juce::String point(const glm::vec3& p) { return "(" + text(p.x) + "," + text(p.y) + "," + text(p.z) + ")"; }

    bool canBegin = true;
    juce::StringArray calls;
    glm::mat4 pushed{1.0f};
};
} // namespace typetest
