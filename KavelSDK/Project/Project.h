#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// What a show needs beside its compositions, held by a ".project" document:
// its master scene and the setup of the installation.
class Project : public AnnotatedElement
{
public:
    Scene masterScene;
    // The scene target that renderers inside the project's scenes take when
    // they name none. Not saved.
    qix::WeakPointer<Element> designatedSceneTarget;

    void accept(ElementVisitor& visitor) override { visitor.visitProject(*this); }
    // Writes the world matrices and lights of the master scene's tree for
    // the frame, then updates as any element.
    void update(const FrameInformation& frame) override;

    QIX_CLASS(Project, AnnotatedElement, .abstract = false, .attributes = {{"extension", "\"project\""}},
              .members = {{QIX_MEMBER(masterScene), .attributes = {{"displayInElementTree", "True"}}}})
};
} // namespace kavel
