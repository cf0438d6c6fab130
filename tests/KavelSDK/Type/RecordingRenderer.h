#pragma once

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Node/Light.h>

#include <juce_core/juce_core.h>

#include <glm/mat4x4.hpp>

#include <vector>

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

    // What a render pass pushes, pops, enters and begins, on a list of its
    // own: the lines above stay those of the drawing helpers.
    void pushModelMatrix(const glm::mat4& m) override
    {
        passCalls.add("pushModel " + point(glm::vec3(m[3])));
        modelMatrix = m;
    }
    void popModelMatrix() override
    {
        passCalls.add("popModel");
        modelMatrix = glm::mat4(1.0f);
    }
    void pushLightShaders(const std::vector<kavel::LightShader*>& lights) override
    {
        juce::String line = "pushLights";
        for (kavel::LightShader* light : lights)
            line += " " + (light != nullptr ? light->getFriendlyName() : juce::String("none"));
        passCalls.add(line);
    }
    void popLightShaders(int count) override { passCalls.add("popLights " + juce::String(count)); }
    void enterCamera() override
    {
        passCalls.add("enterCamera");
        insideCamera = true;
    }
    void leaveCamera() override
    {
        passCalls.add("leaveCamera");
        insideCamera = false;
    }
    bool isInsideCamera() const override { return insideCamera; }
    bool beginDraw(kavel::FragmentColorShader& /*colorShader*/, graphics::GeometryShader* geometryShader) override
    {
        passCalls.add(geometryShader != nullptr ? "beginDraw with geometry stage" : "beginDraw");
        return canBeginDraw;
    }
    void endDraw() override { passCalls.add("endDraw"); }
    // The helpers added, by class, with the model translation they were added under.
    void addHelper(kavel::Element& element) override
    {
        helpers.add(element.getClass()->getName() + " at " + point(glm::vec3(modelMatrix[3])));
    }

    static juce::String text(float v) { return juce::String(v, 3).trimCharactersAtEnd("0").trimCharactersAtEnd("."); }
    static juce::String point(const glm::vec3& p) { return "(" + text(p.x) + "," + text(p.y) + "," + text(p.z) + ")"; }

    bool canBegin = true;
    juce::StringArray calls;
    glm::mat4 pushed{1.0f};

    bool canBeginDraw = true;
    // As the dummy: inside a camera until left.
    bool insideCamera = true;
    juce::StringArray passCalls;
    juce::StringArray helpers;
    // The last model matrix pushed, until it is popped (one level).
    glm::mat4 modelMatrix{1.0f};
};
} // namespace typetest
