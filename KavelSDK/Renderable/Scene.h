#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/File/Document.h>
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
// A 3D scene: the renderables it shows, the lights among them and its main
// animation.
class Scene : public RenderableModifiableRenderable
{
public:
    Scene();

    MainAnimationOwnedPointer mainAnimation;
    qix::OwnedVector<Renderable> renderables;
    // Draws `renderables` with the scene's lights.
    RenderableVectorScene renderableScene;
    // Filled by each pre-pass that enters the scene.
    LightShaderList lightShaders;

    void accept(ElementVisitor& visitor) override { visitor.visitScene(*this); }

    QIX_CLASS(Scene, RenderableModifiableRenderable,
              .attributes = {{"extension", "\"scene\""},
                             {"secondValue", "\"blendingMode\""},
                             {"creatableInteractively", "False"},
                             {"requiresAncestorOfClass", "Scene"}},
              .members = {{QIX_MEMBER(mainAnimation)}, {QIX_MEMBER(renderables)}})
};

// Bakes a scene; nothing of the system starts a bake.
class SceneBaker : public ElementBaker
{
public:
    QIX_CLASS(SceneBaker, ElementBaker, .abstract = true)
};

// One target of a scene document: an element, its label and its resolution.
class SceneTargetInformation : public qix::Object
{
public:
    qix::WeakPointer<Element> target;
    qix::StringObject label;
    qix::PixelSize resolution;

    QIX_CLASS(SceneTargetInformation, Object,
              .members = {{QIX_MEMBER(target)}, {QIX_MEMBER(label)}, {QIX_MEMBER(resolution)}})
};

// The document kind of ".scene" files: its content is one scene.
class SceneDocument : public Document
{
public:
    SceneDocument();

    qix::OwnedVector<SceneTargetInformation> targets;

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
} // namespace kavel
