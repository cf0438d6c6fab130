#include <KavelSDK/Engine/RenderingShaderInterface.h>

namespace kavel
{
graphics::ShaderInterface createRenderingShaderInterface()
{
    // The defaults are how the vertex stages recognise a missing attribute: a
    // seed of 1, a zero normal, equal tangent and bitangent, a rotation of
    // (1, 1, 1).
    const std::array<float, 4> ones{1.0f, 1.0f, 1.0f, 1.0f};
    const std::array<float, 4> zeros{0.0f, 0.0f, 0.0f, 0.0f};
    graphics::ShaderInterface interface;
    interface.vertexAttributes = {{"position", 0, ones}, {"normal", 1, zeros},  {"color", 2, ones},
                                  {"texCoord", 3, ones}, {"velocity", 4, ones}, {"seed", 5, ones},
                                  {"life", 6, zeros},    {"tangent", 7, ones},  {"bitangent", 8, ones},
                                  {"mask", 9, ones},     {"scale", 10, ones},   {"rotation", 11, ones},
                                  {"age", 12, ones}};
    for (int location = 0; location < 4; ++location)
        interface.fragmentOutputs.push_back({"color" + juce::String(location), location, ones});
    interface.commonSourceName = "Common.kglsl";
    return interface;
}
} // namespace kavel
