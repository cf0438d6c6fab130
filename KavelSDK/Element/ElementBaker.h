#pragma once

#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Type/Task.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/View.h>
#include <qix/runtime/Service.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
class Element;
class FrameInformation;
class Task;

// Renders an element into a file and can show that file in the element's
// place through a substitute element, the proxy, held as the root of a local
// element space of its own. Compositions and scenes hold theirs under
// "baker" and call it from their life cycle. The proxy is loaded, unloaded
// and driven on the rendering-service thread.
// The file reference resolves to a file.
class FileReferenceIsSet : public qix::ObjectPredicate
{
public:
    bool test(qix::Object* object) const override;
};

class ElementBaker : public qix::Object, public qix::View
{
public:
    ElementBaker();
    ~ElementBaker() override;

    qix::Boolean useProxy;
    FileReference lastBakedFile;
    qix::Boolean expired;

    // The last bake and proxy state; a baked element reports an error here
    // as its own.
    qix::SuccessStatus bakeStatus;

    // The element that holds the baker, through its owned pointer.
    Element* getBakedElement() const;
    // `lastBakedFile` names a file that resolves.
    bool hasBakedFile();
    bool isProxyLoaded() const noexcept { return proxySpace.hasRootElement(); }
    bool isProxyActive() const noexcept { return proxyActive; }
    // The proxy, none while it is not loaded.
    Element* getProxyElement() const;
    LocalElementObjectSpace& getProxySpace() noexcept { return proxySpace; }

    // Loads the proxy when it is wanted and there is a file to show.
    void loadProxyIfNeeded();
    void loadProxy();
    void unloadProxy();
    bool activateProxy();
    void deactivateProxy();

    virtual void updateProxy(const FrameInformation& frame);
    virtual bool checkProxy(qix::SuccessStatus& status);
    // The extension of the baked file, without the dot.
    virtual juce::String getBakedFileExtension() const = 0;
    // The task that writes the baked result.
    virtual Task* createBakeTask(juce::String& errorText) = 0;
    // The element that shows the baked file.
    virtual Element* createProxyElement() = 0;
    virtual void onProxyActivated() {}
    virtual void onProxyDeactivated() {}

    // --- baking (on the thread of the service that runs the task) -----------------------------------------
    // Stops a running bake and makes a new one: a temporary file in the
    // system's temporary folder that the task writes, and the task, which
    // the caller runs. None when the baker makes no task (errorText says why).
    Task* startBaking(juce::String& errorText);
    // Cancels the running bake and deletes its temporary file; the last
    // baked file stays.
    void stopBaking();
    // The end of the bake task: a successful one moves the temporary file
    // to the baked file and points `lastBakedFile` at it.
    void onBakeFinished(const qix::SuccessStatus& status, bool canceled);
    // Where a bake of the element goes: its name (and its holder's) in the
    // configured baked-files folder, the document's folder or the document
    // stored as a folder; with `unique`, the first free numbered sibling.
    juce::File computeBakedFile(bool unique);
    // Lets the task name the baked file, lists that file in its folder and
    // forgets the task.
    void releaseTask();
    const juce::File& getTemporaryFile() const noexcept { return temporaryFile; }
    Task* getBakeTask() const;

    void objectChanged(qix::Object* observed, qix::Object* origin) override;
    void detachVariables() override;
    bool load(qix::ObjectImporter& importer) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    // The file the running bake writes; none between bakes.
    juce::File temporaryFile;
    qix::WeakPointer<Task> bakeTask;
    // Pointed at a new baked file to wait until the data tree lists it.
    FileReference bakedFileProbe;
    LocalElementObjectSpace proxySpace;
    bool proxyActive = false;
    // The document that counts the proxy as one of its graphics users.
    qix::WeakPointer<File> graphicsUserDocument;

public:
    QIX_CLASS(ElementBaker, Object, .abstract = true, .attributes = {{"animatable", "False"}},
              .members = {{QIX_MEMBER(useProxy)}, {QIX_MEMBER(lastBakedFile)}, {QIX_MEMBER(expired)}})
};

// The object's variable "baker" when it is an owned pointer to a baker;
// none otherwise.
qix::ObjectOwnedPointer* findBaker(const qix::Object* object);
} // namespace kavel
