#pragma once

#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimation.h>
#include <Plugins/Node/Generator/Animation/PC2VertexModifier.kglsl.h>

#include <Plugins/Node/FileFormat/PC2File.h>
#include <Plugins/Node/Modifier/Utility/NormalsModifiers.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

namespace kavel
{
// Moves the vertices to the positions a point cache holds for the
// transport's time (seconds), fileFrameRate samples a second, interpolating
// between two samples; past the last sample it holds the last. Vertices
// whose distinct position the cache lacks stay as they are.
class PC2VertexModifier : public VertexModifier
{
public:
    qix::WeakPointer<PC2FileContent> data;
    qix::WeakPointer<Geometry> geometry;
    StandalonePlayableCueTransport transport;
    qix::Frequency fileFrameRate{50.0};

    // The number of samples the content holds: 0 without points.
    static int32_t getSampleCount(const PC2FileContent& content);

    // The transport lasts as long as the cache at the frame rate.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(PC2VertexModifier, VertexModifier,
              .attributes = {{"mainValue", "\"transport\""},
                             {"shaderSourceCode", shadersource::NodeGenerator_Animation_PC2VertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Generator/Animation/PC2VertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(data)},
                          {QIX_MEMBER(geometry)},
                          {QIX_MEMBER(transport)},
                          {QIX_MEMBER(fileFrameRate), .attributes = {{"default", "50"}}}})
};

using PC2FileLoaderElement = FileLoaderElement<NodeGeneratorAnimation, PC2FileContent>;

// Plays a ".pc2" point cache over the geometry of the generator that owns it
// on the graphics card, and rebuilds smooth normals of the moved mesh once a
// frame. The mesh must tell which distinct position each vertex comes from
// (OBJ meshes do), and hold as many positions as the cache has points. Its
// members after `file` are those of its vertex modifier, the same objects.
class ReferencedPC2FileNodeGeneratorAnimation : public PC2FileLoaderElement
{
public:
    ReferencedPC2FileNodeGeneratorAnimation();
    ~ReferencedPC2FileNodeGeneratorAnimation() override;

    static constexpr const char* noTopologyMessage =
        "The input geometry has no information on topology (please use .obj format and put this modifier first)";
    static constexpr const char* normalsNoTopologyMessage =
        "The input gometry has no topology informations (please use .obj format and place the modifier first)";

    // The side of the square texture that holds three texels per position.
    static int getNormalsTextureSide(uint64_t numPositions);

    qix::Object* findTransport() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void onContentChanged() override;
    Geometry* animateGeometry(BufferArrayGeometry& geometry) override;

    PC2VertexModifier& getVertexModifier() noexcept { return vertexModifier; }
    ApplyNormalsVertexModifier& getApplyNormals() noexcept { return applyNormals; }
    const juce::String& getMessage() const noexcept { return message; }
    // How many normals passes ran.
    int getNormalsPassCount() const noexcept { return normalsPasses; }

    QIX_CLASS(
        ReferencedPC2FileNodeGeneratorAnimation, NodeGeneratorAnimation,
        .members = {
            {.name = "file",
             .member = static_cast<ContentFileReference<PC2FileContent> ReferencedPC2FileNodeGeneratorAnimation::*>(
                 &PC2FileLoaderElement::file),
             .type = "FileReference(PC2FileContent)"}})

private:
    PC2VertexModifier vertexModifier;
    ApplyNormalsVertexModifier applyNormals;
    VertexModifiedGeometry positionsStage;
    VertexModifiedGeometry normalsStage;
    RecomputeNormalsGeometryShader normalsShader;
    ColorAttributesFragmentColorShader vertexColour;
    FrameBufferRenderer normalsRenderer;
    int64_t lastNormalsFrame = -1;
    int normalsPasses = 0;
    juce::String message;

    void prepareNormalsFrameBuffer();
    Sampler2dTexture* renderNormalsTexture(Geometry& positions, juce::String& error);
};

// The class object of the animation: its members after `file` are those of
// PC2VertexModifier from its third on, read in the animation's modifier.
class ReferencedPC2FileNodeGeneratorAnimationClass : public qix::DeclaredClass<ReferencedPC2FileNodeGeneratorAnimation>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("NodeGeneratorAnimation"); }
    void declareVariables(qix::ExecutionContext& context) override;
    qix::Object* getVariable(qix::Object* instance, int index) const override;
    bool isVariableAtFixedPlace(int index) const override;

    static constexpr int firstCopied = 2;

private:
    int copiedStart = 0;
};

using PC2FileToReferencedNodeGeneratorBase =
    qix::Converter<PC2File, qix::OwnedPointer<ReferencedPC2FileNodeGeneratorAnimation>>;

// Makes an animation that plays the point cache.
class PC2FileToReferencedNodeGenerator : public PC2FileToReferencedNodeGeneratorBase
{
public:
    bool canConvertTyped(const PC2File& /*source*/) const override { return true; }
    bool convertTyped(qix::ExecutionContext& context, const PC2File& source,
                      qix::OwnedPointer<ReferencedPC2FileNodeGeneratorAnimation>& target) const override;
    juce::String toString() const override { return "Reference as animation"; }

    QIX_CLASS(PC2FileToReferencedNodeGenerator, PC2FileToReferencedNodeGeneratorBase)
};
} // namespace kavel
