#include <KavelSDK/Project/Project.h>

namespace kavel
{
void Project::update(const FrameInformation& frame)
{
    masterScene.executePrePass(glm::mat4(1.0f));
    AnnotatedElement::update(frame);
}
} // namespace kavel
