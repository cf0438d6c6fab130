#pragma once

#include <KavelSDK/Graphics/GraphicsRenderer.h>

namespace kavel
{
// A renderer that draws nothing and keeps no state, for code that expects a
// renderer where nothing is drawn: inside a camera and drawing, a (0, 0)
// target, identity matrices, every push, pop and draw accepted without effect.
class DummyGraphicsRenderer : public GraphicsRenderer
{
public:
    glm::ivec2 getTargetResolution() const override { return {0, 0}; }
    void setCamera(const glm::mat4&, const glm::mat4&, Camera*) override {}
    Camera* getCamera() const override { return nullptr; }
    bool isInsideCamera() const override { return true; }
    void pushLightShaders(const std::vector<LightShader*>&) override {}
    void popLightShaders(int) override {}
    void getLightShaders(bool, std::vector<LightShader*>&) const override {}
    glm::mat4 getModelToWindowMatrix() const override { return glm::mat4(1.0f); }
    // One instance for the whole process, made on first use.
    GraphicsStandardResources* getStandardResources() override;
    void flipFrontFace() override {}
    bool isFrontFaceClockwise() const override { return false; }
    void beginGroup(int, int) override {}
    void endGroup() override {}
    bool beginUniformColorDraw(const glm::vec4&) override { return true; }
    void endColorDraw() override {}

    void addHelper(Element&) override {}
    void addHelpersFrom(HelpersHost*) override {}
    void clearHelpers() override {}
    // One empty list shared by every dummy.
    const std::vector<HelperRecord>& getHelpers() const override;

    // Deletes the shared standard resources while the classes of their
    // members still exist: the SDK's root registry does it before its
    // modules go (the resources hold Layer and Node objects), and the
    // graphics registry as it goes, as a static destroyed at exit would
    // outlive the class objects it refers to.
    static void releaseSharedStandardResources();

    QIX_CLASS(DummyGraphicsRenderer, GraphicsRenderer)
};
} // namespace kavel
