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

#include <qix/core/ClassDeclaration.h>
#include <qix/core/Object.h>

namespace kavel
{
// The pool of drawing resources shared by the renderers of one rendering
// service (shaders, geometries, blending techniques), reached through a
// renderer. Its class carries the standard shader include files, which the
// shader library offers to every program as "<Name>.kglsl".
class GraphicsStandardResources : public qix::Object
{
public:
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
};
} // namespace kavel
