#include <KavelSDK/Layer/BorderParameters.h>

#include <qix/core/ObjectImporter.h>

namespace kavel
{
bool FeatherParameter::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "top" || name == "bottom" || name == "left" || name == "right")
        return importer.importVariable(name, width);
    if (name == "link")
        return true;
    return Object::loadVariable(importer, name);
}
} // namespace kavel
