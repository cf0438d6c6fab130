#pragma once

#include <KavelSDK/Graphics/Common.kglsl.h>
#include <KavelSDK/Graphics/CreateReferential.kglsl.h>
#include <KavelSDK/Graphics/HSL.kglsl.h>
#include <KavelSDK/Graphics/HSLBlending.kglsl.h>
#include <KavelSDK/Graphics/MathematicsUtilities.kglsl.h>
#include <KavelSDK/Graphics/MatrixUtilities.kglsl.h>
#include <KavelSDK/Graphics/NoiseCommon.kglsl.h>
#include <KavelSDK/Graphics/QuaternionUtilities.kglsl.h>
#include <KavelSDK/Graphics/Random.kglsl.h>

#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/core/Class.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/core/Object.h>

#include <glm/vec4.hpp>

#include <map>
#include <memory>
#include <vector>

namespace graphics
{
class GraphicsContext;
} // namespace graphics

namespace kavel
{
class Geometry;
class OwnedNodeGenerator;
class Transform2d;

// The pool of drawing resources shared by the renderers of one rendering
// service, reached through a renderer: small geometries built on the CPU, a
// sphere, the shared colour shaders and vertex modifiers, default textures
// and masks, and the blending techniques and helper models made on first
// use. Its class carries the standard shader include files, which the shader
// library offers to every program as "<Name>.kglsl".
//
// Rendering-service thread only; nothing is locked. The getters reconfigure
// one shared object each: a result is drawn before the same getter is asked
// again. Nothing here touches the graphics card: geometries upload their
// buffers when first drawn.
class GraphicsStandardResources : public qix::Object
{
public:
    GraphicsStandardResources();
    ~GraphicsStandardResources() override;

    // The resources of the calling thread's service (its member
    // "standardResources"); none on a thread without a service or whose
    // service holds none.
    static GraphicsStandardResources* getInstance();

    // The technique of a BlendingMode value, made on first use and kept;
    // none for passThrough, a value past the modes or a technique class that
    // is not registered (asked again next time).
    BlendingModeTechnique* getBlendingModeTechnique(int mode);
    // The helper model of the class or of its nearest base that has one,
    // read from "Velmora/Helper/<class>.fbx" once and kept; none while no
    // importer of 3D files is registered. A model that cannot be read is
    // reported as an error and read again at the next call.
    Geometry* getHelperGeometry(const qix::Class* classObject);
    // Keeps the generator as the class's helper model from now on, owned by
    // the resources (a generator stored before for the class goes). False,
    // with nothing kept, without a class or a generator.
    bool storeHelperGeometry(const qix::Class* classObject, OwnedNodeGenerator* generator);
    // The class of the 3D file support, by name: while it is not registered,
    // no helper model is read.
    juce::String sceneFileGeneratorClass{"ReferencedScene3dGraphNodeGenerator"};
    // `textureShader` showing the texture at the opacity (a negative one is 0).
    TextureFragmentColorShader* getTextureShader(Texture* texture, float opacity);
    // `uniformColorShader` in the colour, its alpha clamped to 0..1.
    UniformFragmentColorShader* getUniformColorShader(const glm::vec4& color);
    // `textureWithOpacity` over the texture seen through the transform (none
    // or the identity: the texture itself) with the wrap modes, at the
    // opacity clamped to 0..1.
    Texture* getTransformedTexture(Texture* texture, Transform2d* transform, const FrameWrapModes& wrapModes,
                                   double opacity);
    // Has every stored technique free its objects of the context, in mode order.
    void releaseTechniques(graphics::GraphicsContext& context);

    OwnedBufferArrayGeometry pointGeometry;
    OwnedBufferArrayGeometry lineGeometry;
    OwnedBufferArrayGeometry triangleGeometry;
    OwnedBufferArrayGeometry grid1Geometry;
    OwnedBufferArrayGeometry grid4Geometry;
    OwnedBufferArrayGeometry grid20Geometry;
    OwnedBufferArrayGeometry grid32Geometry;
    OwnedBufferArrayGeometry grid100Geometry;
    OwnedBufferArrayGeometry grid250Geometry;
    SphereGeometry sphereGeometry;
    OwnedBufferArrayGeometry arcGeometry;
    OwnedBufferArrayGeometry axisCirclesGeometry;
    OwnedBufferArrayGeometry discGeometry;
    Transform2dVertexModifier transform2dVertexModifier;
    UniformFragmentColorShader uniformColorShader;
    TextureFragmentColorShader textureShader;
    SphericalToCartesianVertexModifier sphericalToCartesianVertexModifier;
    UniformTexture transparentTexture;
    UniformTexture whiteTexture;
    UniformTexture blackTexture;
    FullMaskTexture fullMaskTexture;
    ModifyPositionTexture modifyPositionTexture;
    HelpersTextureWithOpacity textureWithOpacity;
    EmptyDepthMap emptyDepthMap;
    FullVertexMask fullVertexMask;

    // The technique class of each BlendingMode value, none for passThrough.
    static const char* getTechniqueClassName(int mode);
    static constexpr int numBlendingModes = 30;

    const std::vector<std::unique_ptr<BlendingModeTechnique>>& getBlendingModeTechniques() const noexcept
    {
        return blendingModeTechniques;
    }
    const std::map<const qix::Class*, OwnedNodeGenerator*>& getHelperGeometries() const noexcept
    {
        return helperGeometries;
    }

    QIX_CLASS(GraphicsStandardResources, Object, .abstract = true,
              .attributes = {{"shaderIncludeCommon", shadersource::Graphics_Common},
                             {"shaderIncludeCommonOrigin", "\"Graphics/Common.kglsl\""},
                             {"shaderIncludeRandom", shadersource::Graphics_Random},
                             {"shaderIncludeRandomOrigin", "\"Graphics/Random.kglsl\""},
                             {"shaderIncludeNoiseCommon", shadersource::Graphics_NoiseCommon},
                             {"shaderIncludeNoiseCommonOrigin", "\"Graphics/NoiseCommon.kglsl\""},
                             {"shaderIncludeHSL", shadersource::Graphics_HSL},
                             {"shaderIncludeHSLOrigin", "\"Graphics/HSL.kglsl\""},
                             {"shaderIncludeHSLBlending", shadersource::Graphics_HSLBlending},
                             {"shaderIncludeHSLBlendingOrigin", "\"Graphics/HSLBlending.kglsl\""},
                             {"shaderIncludeCreateReferential", shadersource::Graphics_CreateReferential},
                             {"shaderIncludeCreateReferentialOrigin", "\"Graphics/CreateReferential.kglsl\""},
                             {"shaderIncludeMatrixUtilities", shadersource::Graphics_MatrixUtilities},
                             {"shaderIncludeMatrixUtilitiesOrigin", "\"Graphics/MatrixUtilities.kglsl\""},
                             {"shaderIncludeMathematicsUtilities", shadersource::Graphics_MathematicsUtilities},
                             {"shaderIncludeMathematicsUtilitiesOrigin", "\"Graphics/MathematicsUtilities.kglsl\""},
                             {"shaderIncludeQuaternionUtilities", shadersource::Graphics_QuaternionUtilities},
                             {"shaderIncludeQuaternionUtilitiesOrigin", "\"Graphics/QuaternionUtilities.kglsl\""}})

private:
    // Indexed by BlendingMode value; an empty entry where none was made.
    std::vector<std::unique_ptr<BlendingModeTechnique>> blendingModeTechniques;
    std::map<const qix::Class*, OwnedNodeGenerator*> helperGeometries;

    // The helper generator read from the model of the class or its nearest
    // base, preloaded, activated and kept; none when nothing was read.
    OwnedNodeGenerator* readHelperModel(const qix::Class* classObject);
};
} // namespace kavel
