#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Layer/BakableElement.h>
#include <KavelSDK/Renderable/ModifiableRenderable.h>
#include <KavelSDK/Renderable/RenderableVectorScene.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/containers/StringVector.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/StringObject.h>

namespace kavel
{
class Scene;
class SceneTarget;

// Bakes a scene; nothing of the system starts a bake.
class SceneBaker : public ElementBaker
{
public:
    // The baked scene.
    Scene* getScene() const;
    // The root element of the proxy's space, none while no proxy is loaded.
    Element* getProxyRoot() const;

    QIX_CLASS(SceneBaker, ElementBaker, .abstract = true)
};

// A 3D scene: the renderables it shows, the lights among them and its main
// animation. It draws as a renderable that holds others, and can show a
// baked proxy; its baker is never saved.
class Scene : public BakableElementWithMainAnimation<SceneBaker, RenderableModifiableRenderable>
{
public:
    Scene();

    qix::OwnedVector<Renderable> renderables;
    // Draws `renderables` with the scene's lights.
    RenderableVectorScene renderableScene;
    // Filled by each pre-pass that enters the scene.
    LightShaderList lightShaders;

    // A scene of its own (in an object space or the content of a document)
    // runs the pre-pass of its tree each frame; one inside a composition or
    // another scene is covered by theirs.
    void update(const FrameInformation& frame) override;
    void accept(ElementVisitor& visitor) override { visitor.visitScene(*this); }
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool load(qix::ObjectImporter& importer) override;

    // Stands in a space of its own or is the content of a document.
    bool isTopLevel() const;

    QIX_CLASS(Scene, RenderableModifiableRenderable,
              .attributes = {{"extension", "\"scene\""},
                             {"secondValue", "\"blendingMode\""},
                             {"creatableInteractively", "False"},
                             {"requiresAncestorOfClass", "Scene"}},
              .members = {{.name = "mainAnimation",
                           .member = static_cast<MainAnimationOwnedPointer Scene::*>(&Scene::mainAnimation)},
                          {QIX_MEMBER(renderables)}})
};

// One target of a scene document: an element, its label and its resolution.
class SceneTargetInformation : public qix::Object
{
public:
    qix::WeakPointer<Element> target;
    qix::StringObject label;
    qix::PixelSize resolution;

    // The target, its label and its resolution in whole pixels (truncated).
    void setFromTarget(SceneTarget& sceneTarget);
    // Older states named the target "area" and kept "videoTarget" and
    // "processor" beside it.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(SceneTargetInformation, Object,
              .members = {{QIX_MEMBER(target)}, {QIX_MEMBER(label)}, {QIX_MEMBER(resolution)}})
};

// The document kind of ".scene" files: its content is one scene.
class SceneDocument : public Document
{
public:
    SceneDocument();

    // Recomputed at each save from the scene targets the content draws into.
    qix::OwnedVector<SceneTargetInformation> targets;

    // One entry per distinct scene target of the content, inactive
    // renderables included, in no particular order.
    void updateTargets();
    // "targets", beside the standard entries.
    void saveOtherEntries(qix::ObjectExporter& exporter) const override;
    // "targets" is skipped: it is recomputed at each save.
    bool loadOtherEntry(qix::ObjectImporter& importer, const juce::String& entryName) override;

    // Its class answers the document class generated for scenes,
    // "Document(Scene)", as its base.
    class SceneDocumentClass;
    static qix::Class* createSceneDocumentClass();

    QIX_CLASS(SceneDocument, Document, .members = {{QIX_MEMBER(targets)}})
};

// One mapping of an imported scene: an element of the imported scene to an
// element of the importing document, with what went wrong with it.
class SceneImportMapping : public qix::Object
{
public:
    qix::WeakPointer<Element> sourceTarget;
    qix::StringObject label;
    qix::WeakPointer<Element> localTarget;
    qix::StringObject error;
    qix::StringVector warnings;

    QIX_CLASS(SceneImportMapping, Object,
              .members = {{QIX_MEMBER(sourceTarget)},
                          {QIX_MEMBER(label)},
                          {QIX_MEMBER(localTarget)},
                          {QIX_MEMBER(error), .readOnly = true},
                          {QIX_MEMBER(warnings), .readOnly = true}})
};

// The options of a scene document's import: its mappings.
class SceneDocumentImportOptions : public DocumentImportOptions
{
public:
    qix::OwnedVector<SceneImportMapping> mappings;

    QIX_CLASS(SceneDocumentImportOptions, DocumentImportOptions, .members = {{QIX_MEMBER(mappings)}})
};

// The composition or scene that encloses the element, the element itself
// first: true with the scene when a scene comes first, false with the
// composition when a composition does, false with none when neither does.
bool findEnclosingCompoOrScene(const Element* element, Element*& container);
// The same from any object: from it when it is an element, else from the
// nearest element that encloses it.
bool findEnclosingCompoOrScene(const qix::Object* object, Element*& container);
} // namespace kavel
