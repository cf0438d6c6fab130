#include <KavelSDK/Node/Light.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>

#include <qix/core/ObjectImporter.h>

#include <glm/matrix.hpp>

#include <cmath>

namespace kavel
{
namespace
{
// The lowest shininess a shader is given: a lower exponent would make the
// highlight cover the whole lit side.
constexpr double minimumShaderShininess = 0.01;
} // namespace

Light::Light()
{
    placement.set(new PositionOrientation3dPlacement(), false);
}

void Light::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    if (!interpreter.draws3dRenderers() || interpreter.isDepthOnly())
        return;
    renderer.enterCamera();
    renderer.addHelper(*this);
    renderer.leaveCamera();
}

glm::vec3 LightComponentParameters::getComponentColor(double intensity) const
{
    if (!enable.getValue())
        return glm::vec3(0.0f);
    const double k = intensity * level.getValue();
    return glm::vec3(static_cast<float>(k * color.red.getValue()), static_cast<float>(k * color.green.getValue()),
                     static_cast<float>(k * color.blue.getValue()));
}

void StandardLight::updateStandardLightShader(StandardLightShader& shader, const glm::mat4& matrix) const
{
    const glm::mat4 world = worldMatrix.getMatrix() * matrix;
    shader.lightWorldMatrix.setMatrix(world);
    shader.inverseLightWorldMatrix.setMatrix(glm::inverse(world));
    const double i = intensity.getValue();
    shader.diffuseColor.setVector(diffuse.getComponentColor(i), true);
    shader.specularColor.setVector(specular.getComponentColor(i), true);
    shader.volumetricColor.setVector(volumetric.getComponentColor(i), true);
    // fmax: a shininess that is not a number gives the lowest one too.
    shader.specularShininess.setValue(std::fmax(specular.shininess.getValue(), minimumShaderShininess), true);
}

bool StandardLight::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "color")
        return importer.importVariable(name, diffuse.color);
    if (name == "volumetricLevel")
        return importer.importVariable(name, volumetric.level);
    return Light::loadVariable(importer, name);
}
} // namespace kavel
