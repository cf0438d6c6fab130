#include <KavelSDK/Node/NodeGenerator.h>

namespace kavel
{
// A plane generator is the parametric generator of a plane geometry.
class PlaneNodeGenerator::PlaneNodeGeneratorClass : public qix::DeclaredClass<PlaneNodeGenerator>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("ParametricNodeGenerator(PlaneGeometry)"); }

    juce::String getDescription(const juce::String& language) const override
    {
        return language == "us-en" ? juce::String("Generates a simple mesh plane.") : juce::String();
    }
};

qix::Class* PlaneNodeGenerator::createPlaneNodeGeneratorClass()
{
    return new PlaneNodeGeneratorClass();
}
} // namespace kavel
