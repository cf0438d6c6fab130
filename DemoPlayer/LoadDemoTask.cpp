#include <DemoPlayer/LoadDemoTask.h>

namespace kavel
{
bool LoadDemoTask::step(double& /*progressionValue*/, juce::String& /*text*/)
{
    return false;
}
} // namespace kavel
