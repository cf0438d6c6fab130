#pragma once

#include <KavelSDK/Type/Task.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kavel
{
class File;

// Preloads the demo's media before the demo plays, one file per step, and
// shows the fraction done in the loading composition: the first parameter
// with a percentage "value" of the parameter bank that is its first tool.
// The player creates it by class so that the data service, which rebuilds it
// there by class name, runs its own copy.
class LoadDemoTask : public Task
{
public:
    LoadDemoTask() = default;

    qix::NativeFile loadingCompoFile;
    qix::NativeFile demoCompoFile;
    qix::NativeFile mediaDirectory;

    // On the data service's thread: finds the media directory named like the
    // folder of `mediaDirectory`, loads both documents from it and lists the
    // files that the demo composition uses. No (with an empty error text)
    // without that media directory, without a demo document, or when the
    // demo document does not hold a composition.
    bool start(juce::String& errorText) override;
    // Shows the fraction of files loaded so far, then loads the next one; no
    // once all are loaded. A demo that uses no file shows 1 at once.
    bool step(double& progressionValue, juce::String& text) override;

    static constexpr const char* compoClassName = "Compo";
    static constexpr const char* parameterBankClassName = "ParameterBank";

private:
    qix::WeakPointer<qix::Percentage> progressTarget;
    std::vector<std::unique_ptr<qix::WeakPointer<File>>> filesToLoad;
    uint64_t nextIndex = 0;

    void findProgressTarget(qix::Object* loadingContent);

    QIX_CLASS(LoadDemoTask, Task,
              .members = {{QIX_MEMBER(loadingCompoFile)}, {QIX_MEMBER(demoCompoFile)}, {QIX_MEMBER(mediaDirectory)}})
};
} // namespace kavel
