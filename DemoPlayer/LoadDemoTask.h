#pragma once

#include <KavelSDK/Type/Task.h>

#include <qix/containers/NativeFile.h>

namespace kavel
{
// Preloads the demo's media before the demo plays: the player creates it by
// class so that the data service, which rebuilds it there by class name,
// runs its own copy.
class LoadDemoTask : public Task
{
public:
    LoadDemoTask() = default;

    qix::NativeFile loadingCompoFile;
    qix::NativeFile demoCompoFile;
    qix::NativeFile mediaDirectory;

    // The loading work comes with the player's run step; until then the
    // task has nothing left to do.
    bool step(double& progressionValue, juce::String& text) override;

    QIX_CLASS(LoadDemoTask, Task,
              .members = {{QIX_MEMBER(loadingCompoFile)}, {QIX_MEMBER(demoCompoFile)}, {QIX_MEMBER(mediaDirectory)}})
};
} // namespace kavel
