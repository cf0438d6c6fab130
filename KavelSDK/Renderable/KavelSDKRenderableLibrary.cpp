#include <KavelSDK/Renderable/KavelSDKRenderableLibrary.h>

#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/ModifiableRenderable.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>
#include <KavelSDK/Renderable/RayTracedTexture.h>
#include <KavelSDK/Renderable/ReferenceRenderable.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Renderable/RenderableVectorScene.h>
#include <KavelSDK/Renderable/Scene.h>

namespace kavel
{
// The module's classes in declaration order; torn down in reverse. A class
// may come before its base: bases are resolved when the classes initialise.
KavelSDKRenderableLibrary::KavelSDKRenderableLibrary()
{
    declare<Renderable>();
    declare<RayTracedTexture>();
    declare<RayTracedRenderable>();
    declare<ReferenceRenderable>();
    declare<RenderableVectorScene>();
    declare<ModifiableRenderable>();
    declareClass("RenderableModifiableRenderable",
                 RenderableModifiableRenderable::createRenderableModifiableRenderableClass());
    declare<GroupRenderable>();
    declare<SceneBaker>();
    declare<Scene>();
    declare<SceneImportMapping>();
    declare<SceneDocumentImportOptions>();
    declare<SceneTargetInformation>();
    declareClass("SceneDocument", SceneDocument::createSceneDocumentClass());
    declare<Group3d>();
}

qix::Library* createKavelSDKRenderableLibrary()
{
    return new KavelSDKRenderableLibrary();
}
} // namespace kavel
