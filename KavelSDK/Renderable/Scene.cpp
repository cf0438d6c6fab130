#include <KavelSDK/Renderable/Scene.h>

namespace kavel
{
Scene::Scene()
{
    renderableScene.setOwner(this);
}

class SceneDocument::SceneDocumentClass : public qix::DeclaredClass<SceneDocument>
{
public:
    Class* getBaseClass() override { return resolveClassExpression("Document(Scene)"); }
};

qix::Class* SceneDocument::createSceneDocumentClass()
{
    return new SceneDocumentClass();
}

SceneDocument::SceneDocument()
{
    // A document takes the class it is made under; a new one is a scene
    // document, whose class declares the interface state as its own member.
    uiState.setOwner(this);
    if (qix::Class* c = getStaticClass())
        setClass(c);
}
} // namespace kavel
