#pragma once

#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Stage/SurfaceShaders.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/values/Number.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
class ContentMap;
class Surface;
class Texture;

// Lays the picture of a content map onto chosen surfaces of the stage
// through a 3D mapping, as a projection-mapping preview shows content on the
// venue model. It acts in the stage's preview only.
class MappingStageElement : public StageElementWithSource
{
public:
    MappingStageElement();
    ~MappingStageElement() override;

    qix::OwnedPointer<Mapping3d> mapping;
    qix::Selection<StageElement> elements;
    // True: every surface but the selected ones; false: only those.
    qix::Boolean exclude{true};

    // Whether the mapping projects onto the surface.
    bool isTargetedSurface(const Surface& surface) const;
    // Draws the texture through the mapping onto every targeted active
    // surface of the stage, each under its world matrix times the given
    // one. False without a mapping or a stage.
    bool projectOnSurfaces(GraphicsRenderer& renderer, Texture* texture, const glm::mat4& modelMatrix);
    // The content map whose area is the source; none without one.
    ContentMap* findSourceContentMap() const;

    // In preview, the content map's picture over the targeted surfaces;
    // then the mapping as a helper under the world matrix.
    void render(GraphicsRenderer& renderer, StageRenderArguments& arguments) override;
    // Selected only: the mapping's outline under the placement.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    void accept(ElementVisitor& visitor) override { visitor.visitMappingStageElement(*this); }
    // The stage element's name and, with a mapping, the mapping's.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    const Surface3dMappingFragmentColorShader& getMappingShader() const noexcept { return shader; }

    QIX_CLASS(MappingStageElement, StageElementWithSource,
              .members = {{QIX_MEMBER(mapping)},
                          {QIX_MEMBER(elements), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(exclude), .attributes = {{"default", "True"}}}})

private:
    Surface3dMappingFragmentColorShader shader;
};
} // namespace kavel
