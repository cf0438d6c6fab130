#pragma once

#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/View.h>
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

    bool load(qix::ObjectImporter& importer) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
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
