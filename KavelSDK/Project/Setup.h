#pragma once

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Type/RenderingQuality.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/VirtualScreen.h>

#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Rational.h>

#include <vector>

namespace qix
{
class VariableDependenciesDeclarator;
}

namespace kavel
{
class SceneTarget;
class VideoRasterizer;

// The defaults of a whole setup: where new renderers draw, the rendering
// qualities of content and processor canvases, and the time base of cues.
class SetupParameters : public Element
{
public:
    qix::WeakPointer<Element> defaultTarget;
    RenderingQuality defaultContentQuality;
    RenderingQuality defaultProcessorQuality;
    qix::Rational timeBase{50, 1};

    // Older documents kept parameters that no longer exist, and named the
    // default target after the scenes.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(SetupParameters, Element, .abstract = false,
              .members = {{QIX_MEMBER(defaultTarget),
                           .attributes = {{"defaultValueWidget", "\"SceneTargetWeakPointerDefaultWidget\""}}},
                          {QIX_MEMBER(defaultContentQuality),
                           .attributes = {{"advanced", "True"}, {"canBeAutomatic", "False"}}},
                          {QIX_MEMBER(defaultProcessorQuality),
                           .attributes = {{"advanced", "True"}, {"canBeAutomatic", "False"}}},
                          {QIX_MEMBER(timeBase), .attributes = {{"default", "{p=50,q=1}"}}}})
};

// The output side of a project: the stage, the content maps and processor
// compositions that turn content into output pictures, the virtual screens
// and which element feeds each video output.
class Setup : public AnnotatedElement
{
public:
    using OutputMap = qix::Map<VideoOutputDeviceChoice, qix::WeakPointer<Element>>;

    Setup();

    SetupParameters parameters;
    qix::OwnedVector<VirtualScreen> virtualScreens;
    qix::OwnedVector<ContentMap> contentMaps;
    qix::OwnedVector<ProcessorCompo> compos;
    RootStageNode stage;
    OutputMap outputs;

    // The stored entries in order, the stage last: what the stage holds may
    // name the maps and compositions.
    bool load(qix::ObjectImporter& importer) override;
    // Loads the lists of older documents under their present names.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void accept(ElementVisitor& visitor) override { visitor.visitSetup(*this); }
    // Places the stage for the frame, then updates as any element.
    void update(const FrameInformation& frame) override;
    bool onPreload() override { return true; }

    // Appends the scene target of every content area, each map's root area
    // first and its areas depth first, then those of the virtual screens.
    void collectSceneTargets(std::vector<SceneTarget*>& targets) const;

    QIX_CLASS(Setup, AnnotatedElement, .abstract = false, .attributes = {{"enableCopyPaste", "False"}},
              .members = {{QIX_MEMBER(parameters), .attributes = {{"displayInElementTree", "True"}}},
                          {QIX_MEMBER(virtualScreens)},
                          {QIX_MEMBER(contentMaps)},
                          {QIX_MEMBER(compos)},
                          {QIX_MEMBER(stage), .attributes = {{"displayInElementTree", "True"}}},
                          {QIX_MEMBER(outputs)}})
};

using ProcessorCompoSelection = qix::Selection<ProcessorCompo>;

// The object itself when it is a setup, else its nearest setup ancestor.
Setup* findEnclosingSetup(const qix::Object* object);

// The setup that serves the object: itself, its owner or nearest ancestor
// that is a setup, else the setup of the project found for it (the data
// root's current project only when asked); none otherwise.
Setup* findSetup(const qix::Object* object, bool useCurrentProject = false);

// Adds to the selection, each once where first met, the processors of the
// video projectors of the stage (inactive ones too) and the compositions of
// `compos`. The declarator, when given, receives each stage node's children
// and the list of compositions.
void getVideoProjectorProcessors(Setup& setup, ProcessorCompoSelection& selection, bool fromStage, bool fromCompos,
                                 qix::VariableDependenciesDeclarator* declarator);

// Whether a processor of the setup holds an active renderable of the class
// named exactly "MasterScene3dRenderable" (not of one derived from it).
bool hasMasterScene3dRenderable(Setup& setup);

// The active video rasterizers below the element, not entering them.
void collectActiveVideoRasterizers(Element& element, std::vector<VideoRasterizer*>& rasterizers);
} // namespace kavel
