#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Project/Setup.h>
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
    Setup setup;
    // The scene target that renderers inside the project's scenes take when
    // they name none. Not saved.
    qix::WeakPointer<Element> designatedSceneTarget;

    // Converts the entries of older projects: their main animation, their
    // rendering stack and the names of their setup.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void accept(ElementVisitor& visitor) override { visitor.visitProject(*this); }
    // Writes the world matrices and lights of the master scene's tree for
    // the frame, then updates as any element.
    void update(const FrameInformation& frame) override;

private:
    bool loadMainAnimation(qix::ObjectImporter& importer);
    void loadRenderingStack(qix::ObjectImporter& importer);

public:
    QIX_CLASS(Project, AnnotatedElement, .abstract = false, .attributes = {{"extension", "\"project\""}},
              .members = {{QIX_MEMBER(masterScene), .attributes = {{"displayInElementTree", "True"}}},
                          {QIX_MEMBER(setup), .attributes = {{"displayInElementTree", "True"}}}})
};

// The project the object belongs to: its owner or nearest ancestor project,
// the content of its owner or nearest ancestor project document, the project
// its rendering context gives it (an object that is no element renders where
// its nearest element does), and, when asked, the data root's current
// project; none otherwise.
Project* findProject(const qix::Object* object, bool useCurrentProject = false);
} // namespace kavel
