#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/core/ObjectImporter.h>

namespace kavel
{
juce::String VideoRasterizer::getFriendlyName() const
{
    if (const auto* owner = castTo<Element>(getOwner()))
        return owner->getFriendlyName();
    return Element::getFriendlyName();
}

bool VideoRasterizer::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents stored tools on rasterizers; they have no place here.
    if (name == "tools")
        return true;
    return Element::loadVariable(importer, name);
}

void VideoRasterizer::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // What is drawn depends on the resolution and on the members of the
    // concrete rasterizers; the quality and the alpha layer reach the render
    // target through its parameters, the element's own members not at all.
    if (variable == &resolution || getVariableIndex(variable) >= getStaticClass()->getNumVariables())
        ++changeCounter;
    Element::variableChanged(variable, origin);
}

void VideoRasterizer::preUpdate(const FrameInformation& frame)
{
    if (quality.automatic.getValue())
        quality.updateFromCanvas(*this);
    Element::preUpdate(frame);
}
} // namespace kavel
