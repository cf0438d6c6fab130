#include <qix/core/ClassRenames.h>

#include <qix/core/Class.h>
#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/RandomGenerator.h>
#include <qix/core/State.h>

#include <map>

namespace qix
{
namespace
{
// Whole texts of old class expressions and the texts of their new classes. A
// row applies only when the registry knows the new class; the result is never
// upgraded again. ("BlurShape1dClassGenerator" is current already: older
// tables mapped it to itself, which changes nothing, so it has no row.)
constexpr ClassRename renameRows[] = {
    // "1D", "2D" and "3D" became "1d", "2d" and "3d".
    {"Scale2DDefaultWidget", "Scale2dDefaultWidget"},
    {"Range2D", "Range2d"},
    {"Range2DZoomTextEditor", "Range2dZoomTextEditor"},
    {"Range2DToolbarWidget", "Range2dToolbarWidget"},
    {"Placement2DEditionHelper", "Placement2dEditionHelper"},
    {"Placement2D", "Placement2d"},
    {"Placement2DOrientation", "Placement2dOrientation"},
    {"Placement2DAnchorHelper", "Placement2dAnchorHelper"},
    {"Placement2DPositionHelper", "Placement2dPositionHelper"},
    {"Placement2DSegmentHelper", "Placement2dSegmentHelper"},
    {"Placement2DMoveQuadrilateralHelper", "Placement2dMoveQuadrilateralHelper"},
    {"Placement2DRotateQuadrilateralHelper", "Placement2dRotateQuadrilateralHelper"},
    {"Placement2DTransformHelper", "Placement2dTransformHelper"},
    {"PresetsPlacement2DMenu", "PresetsPlacement2dMenu"},
    {"Placement2DMenu", "Placement2dMenu"},
    {"PresetPlacement2DCommand", "PresetPlacement2dCommand"},
    {"PercentagePresetPlacement2DCommand", "PercentagePresetPlacement2dCommand"},
    {"FitPresetPlacement2DCommand", "FitPresetPlacement2dCommand"},
    {"PixelPerfectFitPresetPlacement2DCommand", "PixelPerfectFitPresetPlacement2dCommand"},
    {"BorderFitPresetPlacement2DCommand", "BorderFitPresetPlacement2dCommand"},
    {"Placement2DOrientationDefaultWidget", "Placement2dOrientationDefaultWidget"},
    {"FitScreenElement2DGraphicsWidgetCommand", "FitScreenElement2dGraphicsWidgetCommand"},
    {"ZoomPixelElement2DGraphicsWidgetCommand", "ZoomPixelElement2dGraphicsWidgetCommand"},
    {"FitPixelElement2DGraphicsWidgetCommand", "FitPixelElement2dGraphicsWidgetCommand"},
    {"Element2DGraphicsWidgetMenu", "Element2dGraphicsWidgetMenu"},
    {"Manipulation2DTool", "Manipulation2dTool"},
    {"Manipulation3DTool", "Manipulation3dTool"},
    {"Color2DBufferReleaser", "Color2dBufferReleaser"},
    {"GraphicsBufferColor2DBufferLibrary", "GraphicsBufferColor2dBufferLibrary"},
    {"JuceImageColor2DBuffer", "JuceImageColor2dBuffer"},
    {"Color2DBufferRerefenceImage", "Color2dBufferRerefenceImage"},
    {"Color2DBufferToOwnedLayerGenerator", "Color2dBufferToOwnedLayerGenerator"},
    {"FFMPEGMultiplexedColor2DBuffer", "FFMPEGMultiplexedColor2dBuffer"},
    {"FreeImageColor2DBuffer", "FreeImageColor2dBuffer"},
    {"VisionRGBColor2DBuffer", "VisionRGBColor2dBuffer"},
    {"LibTiffColor2DBuffer", "LibTiffColor2dBuffer"},
    {"OwnedColor2DBuffer", "OwnedColor2dBuffer"},
    {"ColorGLPixel2DBuffer", "ColorGLPixel2dBuffer"},
    {"Pixel2DBuffer", "Pixel2dBuffer"},
    {"OwnedGLPixel2DBufferArray", "OwnedGLPixel2dBufferArray"},
    {"Pixel2DBufferArray", "Pixel2dBufferArray"},
    {"OwnedGLPixel2DBuffer", "OwnedGLPixel2dBuffer"},
    {"Mapping3D", "Mapping3d"},
    {"Mapping3DWeakPointerDefaultWidget", "Mapping3dWeakPointerDefaultWidget"},
    {"SetTransform3DModeVisualizerCommand", "SetTransform3dModeVisualizerCommand"},
    {"Switch3DTransformModeCommand", "Switch3dTransformModeCommand"},
    {"Ellipse2DPointHelper", "Ellipse2dPointHelper"},
    {"Flip2DTransform", "Flip2dTransform"},
    {"Kaleidoscope2DTransform", "Kaleidoscope2dTransform"},
    {"Scroll2DTransform", "Scroll2dTransform"},
    {"PolarCoordinates2DTransform", "PolarCoordinates2dTransform"},
    {"Swirl2DTransform", "Swirl2dTransform"},
    {"Droste2DTransform", "Droste2dTransform"},
    {"VectorField2DPoint", "VectorField2dPoint"},
    {"VectorField2DPointHelper", "VectorField2dPointHelper"},
    {"VectorField2DPointSelection", "VectorField2dPointSelection"},
    {"Transform2D", "Transform2d"},
    {"Transform2DVertexModifier", "Transform2dVertexModifier"},
    {"Warp2DPoint", "Warp2dPoint"},
    {"Warp2DPointHelper", "Warp2dPointHelper"},
    {"Bezier2DTransform", "Bezier2dTransform"},
    {"Bezier2DPlacement", "Bezier2dPlacement"},
    {"Fit2DPlacement", "Fit2dPlacement"},
    {"Parametric2DPlacement", "Parametric2dPlacement"},
    {"PerspectiveInterpolation2DPlacement", "PerspectiveInterpolation2dPlacement"},
    {"Quadrilateral2DPlacement", "Quadrilateral2dPlacement"},
    {"Perspective2DPlacement", "Perspective2dPlacement"},
    {"Bilinear2DPlacement", "Bilinear2dPlacement"},
    {"Bezier2DPlacementEditionHelper", "Bezier2dPlacementEditionHelper"},
    {"PerspectiveInterpolation2DPlacementEditionHelper", "PerspectiveInterpolation2dPlacementEditionHelper"},
    {"Position2DCalibrationVariable", "Position2dCalibrationVariable"},
    {"Lyre3DPlacementState", "Lyre3dPlacementState"},
    {"Lyre3DPlacement", "Lyre3dPlacement"},
    {"Lyre3DPlacementCostFunction", "Lyre3dPlacementCostFunction"},
    {"Lyre3DPlacementCalibrationVariable", "Lyre3dPlacementCalibrationVariable"},
    {"Cylindrical3DMapping", "Cylindrical3dMapping"},
    {"Spherical3DMapping", "Spherical3dMapping"},
    {"Decorator3DPlacement", "Decorator3dPlacement"},
    {"Placement3DFunctor", "Placement3dFunctor"},
    {"Placement3D", "Placement3d"},
    {"PreMatrixDecorator3DPlacement", "PreMatrixDecorator3dPlacement"},
    {"FreePositionOrientation3DPlacement", "FreePositionOrientation3dPlacement"},
    {"Position3DPlacement", "Position3dPlacement"},
    {"PositionOrientationSize3DPlacement", "PositionOrientationSize3dPlacement"},
    {"PositionOrientation3DPlacement", "PositionOrientation3dPlacement"},
    {"Rail3DPlacement", "Rail3dPlacement"},
    {"Axis3DPair", "Axis3dPair"},
    {"CheckerBoard3DSurfaceComponent", "CheckerBoard3dSurfaceComponent"},
    {"CheckerBoard3DSurfaceComponentShader", "CheckerBoard3dSurfaceComponentShader"},
    {"PositionOrientation3DPlacementCostFunction", "PositionOrientation3dPlacementCostFunction"},
    {"PositionOrientation3DPlacementCalibrationVariable", "PositionOrientation3dPlacementCalibrationVariable"},
    {"Planar3DToTexture", "Planar3dToTexture"},
    {"Simple2DVertexShader", "Simple2dVertexShader"},
    {"Transform3DMode", "Transform3dMode"},
    {"Point2DHelper", "Point2dHelper"},
    {"Homogeneous2DTransform", "Homogeneous2dTransform"},
    {"Bilerp2DTransform", "Bilerp2dTransform"},
    {"Sampler2DTexture", "Sampler2dTexture"},
    {"Sampler2DDepthMap", "Sampler2dDepthMap"},
    {"Placed3DObject", "Placed3dObject"},
    {"Placed3DElement", "Placed3dElement"},
    {"PositionTargetRoll3DPlacement", "PositionTargetRoll3dPlacement"},
    {"TargetOrientationDistance3DPlacement", "TargetOrientationDistance3dPlacement"},
    {"Surface3DMappingFragmentColorShader", "Surface3dMappingFragmentColorShader"},
    {"LayerGenerator2DGraphicsWidget", "LayerGenerator2dGraphicsWidget"},
    {"Environment3D", "Environment3d"},
    {"Perspective2DPlacementCreationTool", "Perspective2dPlacementCreationTool"},
    {"BlurShape2D", "BlurShape2d"},
    {"NormalBlurShape2D", "NormalBlurShape2d"},
    {"CubeMapColor2DBuffers", "CubeMapColor2dBuffers"},
    {"Sampler2D", "Sampler2d"},
    {"Segment3D", "Segment3d"},
    {"Segment2D", "Segment2d"},
    {"ScopedBindGLPixel2DBuffer", "ScopedBindGLPixel2dBuffer"},
    {"ScopedBindGLPixel2DBufferArray", "ScopedBindGLPixel2dBufferArray"},
    {"AVFrameToColor2DBufferVectorConvertor", "AVFrameToColor2dBufferVectorConvertor"},
    {"Pixel2DBufferVector", "Pixel2dBufferVector"},
    {"MultiPixel2DBufferVector", "MultiPixel2dBufferVector"},
    {"NumberSpace1DNavigationBar", "NumberSpace1dNavigationBar"},
    {"NumberSpace1DToolbar", "NumberSpace1dToolbar"},
    {"Space1DClassGenerator", "Space1dClassGenerator"},
    {"CurveVertical1DSpace", "CurveVertical1dSpace"},
    {"Canvas1DSpace", "Canvas1dSpace"},
    {"Kernel1DStepBlurTexture", "Kernel1dStepBlurTexture"},
    {"ClassBased1DSpace", "ClassBased1dSpace"},
    {"Variation1DSpace", "Variation1dSpace"},
    {"TransportableElement1DSpace", "TransportableElement1dSpace"},
    {"BarsAndLabelsRange1DWidget", "BarsAndLabelsRange1dWidget"},
    {"ZoomRange1DCommand", "ZoomRange1dCommand"},
    {"FitRange1DCommand", "FitRange1dCommand"},
    {"Range1DMenu", "Range1dMenu"},
    {"Range1DCursorWidget", "Range1dCursorWidget"},
    {"Range1DDefaultWidget", "Range1dDefaultWidget"},
    {"Range1DView", "Range1dView"},
    {"RulersRange1DWidget", "RulersRange1dWidget"},
    {"BarRulersRange1DWidget", "BarRulersRange1dWidget"},
    {"LabelRulersRange1DWidget", "LabelRulersRange1dWidget"},
    {"BlurShape1DClassGenerator", "BlurShape1dClassGenerator"},
    {"BlurShape1D", "BlurShape1d"},
    {"NumberSpace1D", "NumberSpace1d"},
    {"Timeline1DSpace", "Timeline1dSpace"},
    {"Space1D", "Space1d"},
    {"Range1D", "Range1d"},
    // Vector, matrix and precision types gained a "d".
    {"PixelSizeToIVector2", "PixelSizeToIVector2d"},
    {"AngleToVector2", "AngleToVector2d"},
    {"ColorToVector3", "ColorToVector3d"},
    {"GammaCorrectionToVector3", "GammaCorrectionToVector3d"},
    {"IVector2", "IVector2d"},
    {"Matrix3", "Matrix3d"},
    {"Vector2", "Vector2d"},
    {"Vector3", "Vector3d"},
    {"Direction3", "Direction3d"},
    {"Position3", "Position3d"},
    {"Precision2", "Precision2d"},
    {"Precision3", "Precision3d"},
    {"Anchor3", "Anchor3d"},
    {"IVector4", "IVector4d"},
    {"Vector4", "Vector4d"},
    {"Matrix4", "Matrix4d"},
    // Rules became links: rule actions link modifiers, rule conditions link conditions.
    {"Rule", "Link"},
    {"RuleBank", "LinkBank"},
    {"RuleTarget", "LinkTarget"},
    {"DeviceRuleTarget", "DeviceLinkTarget"},
    {"SinglePrecisionDeviceRuleTarget", "SinglePrecisionDeviceLinkTarget"},
    {"RuleAction", "LinkModifier"},
    {"NumberBasedRuleAction", "NumberBasedLinkModifier"},
    {"ToggleRuleAction", "ToggleLinkModifier"},
    {"EnableRuleAction", "EnableLinkModifier"},
    {"DisableRuleAction", "DisableLinkModifier"},
    {"SetConstantRuleAction", "SetConstantLinkModifier"},
    {"OffsetRuleAction", "OffsetLinkModifier"},
    {"MultiplyRuleAction", "MultiplyLinkModifier"},
    {"DivideRuleAction", "DivideLinkModifier"},
    {"ModuloRuleAction", "ModuloLinkModifier"},
    {"InvertRuleAction", "InvertLinkModifier"},
    {"FloorRuleAction", "FloorLinkModifier"},
    {"PowerRuleAction", "PowerLinkModifier"},
    {"AbsoluteRuleAction", "AbsoluteLinkModifier"},
    {"MinimumRuleAction", "MinimumLinkModifier"},
    {"MaximumRuleAction", "MaximumLinkModifier"},
    {"ClampRuleAction", "ClampLinkModifier"},
    {"RemapRuleAction", "RemapLinkModifier"},
    {"InertiaRuleAction", "InertiaLinkModifier"},
    {"SmoothRuleAction", "SmoothLinkModifier"},
    {"DerivativeRuleAction", "DerivativeLinkModifier"},
    {"DynamicRuleAction", "DynamicLinkModifier"},
    {"TrigRuleAction", "TrigLinkModifier"},
    {"ToStringRuleAction", "ToStringLinkModifier"},
    {"ToPercentageRuleAction", "ToPercentageLinkModifier"},
    {"RuleCondition", "LinkCondition"},
    {"IfLessThanRuleCondition", "IfLessThanLinkCondition"},
    {"IfGreaterThanRuleCondition", "IfGreaterThanLinkCondition"},
    {"IfCrossedThresholdRuleCondition", "IfCrossedThresholdLinkCondition"},
    {"RuleSource", "LinkSource"},
    {"DeviceRuleSource", "DeviceLinkSource"},
    {"ClockRuleSource", "ClockLinkSource"},
    {"SinglePrecisionDeviceRuleSource", "SinglePrecisionDeviceLinkSource"},
    {"AudioSpectrumRuleSource", "AudioSpectrumLinkSource"},
    {"ValueAndSpeedDeviceRuleSource", "ValueAndSpeedDeviceLinkSource"},
    {"RuleElementParametersRow", "LinkElementParametersRow"},
    {"RuleTargetFunctionEditorTableRow", "LinkTargetFunctionEditorTableRow"},
    {"AudioSpectrumRuleCreateCommand", "AudioSpectrumLinkCreateCommand"},
    {"LearnRuleCommand", "LearnLinkCommand"},
    {"ConnectToExistingRuleCommand", "ConnectToExistingLinkCommand"},
    {"FunctionRuleActionCreateCommand", "FunctionLinkModifierCreateCommand"},
    {"RuleDefaultWidget", "LinkDefaultWidget"},
    {"RuleTableRow", "LinkTableRow"},
    {"RuleActionOwnedVectorMenu", "LinkModifierOwnedVectorMenu"},
    {"RuleMenu", "LinkMenu"},
    // Variable tools became parameter tools.
    {"VariableToolMenu", "ParameterToolMenu"},
    {"ElementVariableVariableToolMenu", "ElementVariableParameterToolMenu"},
    {"VariableToolCreateCommand", "ParameterToolCreateCommand"},
    {"AddTargetVariableToolCommand", "AddTargetParameterToolCommand"},
    {"VariableToolTableRow", "ParameterToolTableRow"},
    {"VariableToolFunctionEditorTableRow", "ParameterToolFunctionEditorTableRow"},
    // Renames, merges and moves one by one.
    {"Position2DDefaultWidget", "Position2DdefaultWidget"},
    {"Position2D", "Canvas2dPosition"},
    {"Absolute2dSizeDefaultWidget", "Canvas2dSizeDefaultWidget"},
    {"Absolute2DSize", "Canvas2dSize"},
    {"DdsGLColor2dBufferBuffer", "GLColor2dBuffer"},
    {"DdsDdsGLColor2dBufferBuffer", "DdsGLColor2dBuffer"},
    {"Position2DPointHelper", "Canvas2dPositionPointHelper"},
    {"AudioStreamProfilerTool", "StreamProfilerTool"},
    {"VideoStreamProfilerTool", "StreamProfilerTool"},
    {"BokehLayerModifier", "SparklesLayerModifier"},
    {"PreviewTool", "DescriptionTool"},
    {"ContentAreaProcessorItem", "ContentArea"},
    {"ContentVideoRasterizer", "ContentMap"},
    {"DefaultLayerRenderer", "SingleLayerRenderer"},
    {"SequenceAnimationTransport", "CueListTransport"},
    {"SequenceAnimation", "CueList"},
    {"SequenceAnimationItem", "CueListItem"},
    {"SequenceAnimationItemVector", "CueListItemVector"},
    {"Position2d", "Canvas2dPosition"},
    {"SpatialCoordinateUnit", "CanvasUnit"},
    {"Absolute2dSize", "Placement2dScaleOwnedPointer"},
    {"Scale2d", "Placement2dScaleOwnedPointer"},
    {"Scale2D", "Placement2dScaleOwnedPointer"},
    {"Canvas2dScale", "Placement2dScaleOwnedPointer"},
    {"LocalRuleTarget", "ParameterLinkTarget"},
    {"LocalLinkTarget", "ParameterLinkTarget"},
    {"IfEqualsRuleCondition", "IfEqualLinkCondition"},
    {"IfNotEqualsRuleCondition", "IfNotEqualLinkCondition"},
    {"IfLessThanOrEqualsRuleCondition", "IfLessThanOrEqualLinkCondition"},
    {"IfGreaterThanOrEqualsRuleCondition", "IfGreaterThanOrEqualLinkCondition"},
    {"LocalRuleSource", "ParameterLinkSource"},
    {"LocalLinkSource", "ParameterLinkSource"},
    {"ColorizeNormalsSurfaceComponent", "VertexInfoColorSurfaceComponent"},
    {"ContentAreaLayerGenerator", "PipelineLayerGenerator"},
    {"VideoRasterizerLayerGenerator", "PipelineLayerGenerator"},
    {"StationVideoOutputDeviceIdentifier", "ConfigurableVideoOutputDeviceIdentifier"},
    {"LoopCue", "RepeatCue"},
    {"Milimeters", "Millimeters"},
    {"PositiveMilimeters", "PositiveMillimeters"},
    {"ReferencedFbxNodeGenerator", "ReferencedScene3dGraphNodeGenerator"},
    {"OmniLight", "PointLight"},
    {"OmniLightShader", "PointLightShader"},
    {"ReframeLayerModifier", "Transform2dLayerModifier"},
    {"UVReframeVertexModifier", "UVTransformVertexModifier"},
    {"UVReframeNodeModifier", "UVTransformNodeModifier"},
    {"PlaceNodeModifier", "Transform3dNodeModifier"},
    {"PlaceReferentialModifier", "Transform3dReferentialModifier"},
    {"PlaceTrianglesGeometryShader", "TransformTrianglesGeometryShader"},
    {"PlaceTrianglesGeometry", "TransformTrianglesGeometry"},
    {"PlaceTrianglesNodeModifier", "TransformTrianglesNodeModifier"},
    {"VariableCurve", "ParameterCurve"},
    {"ExtrudeNodeModifier", "ExtrudeShapeNodeModifier"},
    {"LocalFootageCue", "StandalonePlayer"},
    {"StandalonePlayerCue", "StandalonePlayer"},
    {"FootagePlayMode", "CuePlayMode"},
    {"Transport", "CueTransport"},
    {"ParticleRule", "EventParticleRule"},
    {"CollideParticleCondition", "CollisionParticleCondition"},
    {"SetGenerationParticleAction", "GenerationParticleAction"},
    {"SetAgeParticleAction", "AgeParticleAction"},
    {"FilterGroupIdVertexMask", "GenerationVertexMask"},
    {"GroupIdVertexMask", "GroupSelectorVertexMask"},
    {"GenerationParticleAction", "ChangeGroupParticleAction"},
    {"BlurSizeParameters", "BlurSamplesParameters"},
};

using RenameMap = std::map<juce::String, juce::String>;

// Built on first use, once per process; the initialisation of a function-local
// static is serialised, so threads that import at the same time wait for it.
const RenameMap& getRenameMap()
{
    static const RenameMap renames = [] {
        RenameMap map;
        for (const auto& row : renameRows)
            map.emplace(juce::String(row.oldText), juce::String(row.newText));
        return map;
    }();
    return renames;
}

ClassRegistry& registry()
{
    return ClassRegistry::getInstance();
}

// The expression written as a text, interned without asking whether a class
// exists for it.
const ClassExpression* writtenExpression(const char* text, const ClassExpression* unchanged)
{
    juce::String ignored;
    const ClassExpression* expression = registry().parseClassExpression(text, ignored);
    return expression != nullptr ? expression : unchanged;
}

// The expression of the class the registry gives for a text (generating a
// template instance when needed); the old expression when there is none.
const ClassExpression* expressionOfClassFor(const juce::String& text, const ClassExpression* unchanged)
{
    if (const Class* found = registry().findClass(text))
        return found->getExpression();
    return unchanged;
}

const ClassExpression* templateOf(const char* templateName, const ClassExpression* parameter)
{
    return registry().internTemplateInstance(templateName, new State(parameter));
}

// The parameters of a template instance; none for any other kind of expression.
const State* parametersOf(const ClassExpression* expression)
{
    if (expression->getKind() != ClassExpression::TemplateInstance)
        return nullptr;
    return expression->getParameters().get();
}

const ClassExpression* classParameterOf(const ClassExpression* expression)
{
    const State* parameters = parametersOf(expression);
    if (parameters == nullptr || parameters->getKind() != State::Kind::ClassExpression)
        return nullptr;
    return parameters->getClassExpressionValue();
}

// Rules that look at the parameters of the old expression or at the State.
// They answer none when they do not apply after all, and the search goes on.

// Project items and element bank items became shared elements of the class
// of their first entry.
const ClassExpression* sharedElementOfFirstEntry(State&, const ClassExpression* tag)
{
    // An entry without a class would name no class at all: such items load as
    // shared elements of any element instead.
    if (const State* parameters = parametersOf(tag); parameters != nullptr && parameters->getNumVariables() > 0)
        if (const ClassExpression* first = parameters->getVariableState(0).getClassExpression())
            return templateOf("SharedElement", first);
    return expressionOfClassFor("SharedElement(Element)", tag);
}

const ClassExpression* size2d(State&, const ClassExpression* tag)
{
    if (const ClassExpression* parameter = classParameterOf(tag))
        return templateOf("Size2d", parameter);
    return expressionOfClassFor("Size2d(Real)", tag);
}

const ClassExpression* size3d(State&, const ClassExpression* tag)
{
    if (const ClassExpression* parameter = classParameterOf(tag))
        return templateOf("Size3d", parameter);
    return expressionOfClassFor("Size3d(Real)", tag);
}

// An untyped variable tool takes the class of the value it holds.
const ClassExpression* parameterToolOfValue(State& state, const ClassExpression* tag)
{
    if (state.getKind() != State::Kind::Variables)
        return nullptr;
    const StatePtr value = state.findVariable("value");
    if (value != nullptr && value->getKind() == State::Kind::OwnedPointer && value->getPointedState() != nullptr)
        if (const Class* valueClass = value->getPointedState()->getClass())
            return templateOf("ParameterTool", valueClass->getExpression());
    return tag;
}

const ClassExpression* parameterTool(State&, const ClassExpression* tag)
{
    if (const ClassExpression* parameter = classParameterOf(tag))
        return templateOf("ParameterTool", parameter);
    return expressionOfClassFor("ParameterTool(Percentage)", tag);
}

// The parameters of a function rule action become those of a function link
// modifier under fresh uids. The key is always the same, so that every load of
// a document gives the same expression.
const ClassExpression* functionLinkModifier(State&, const ClassExpression* tag)
{
    if (const State* parameters = parametersOf(tag); parameters != nullptr && parameters->getNumVariables() == 2)
    {
        RandomGenerator generator = RandomGenerator::fromSeed(0);
        return registry().internTemplateInstance("FunctionLinkModifier", parameters->renewUids(generator.nextUint64()));
    }
    return expressionOfClassFor("FunctionLinkModifier(Percentage, Real)", tag);
}

// Group selector masks need the group "id" that generation masks implied.
const ClassExpression* groupSelectorVertexMask(State& state, const ClassExpression*)
{
    if (state.findVariable("id") == nullptr)
        if (StatePtr one = State::parse(getCurrentExecutionContext(), "1", "id"))
            state.addVariable("id", one);
    return registry().internName("GroupSelectorVertexMask");
}

enum class Match
{
    Is,
    EndsWith,
    StartsWith
};

enum class Result
{
    Written,        // the target text read as an expression, without lookup
    ClassFor,       // the expression of the class the registry gives for the target text
    SuffixReplaced, // the whole old text, every matched text replaced by the target, as one plain name
    ByRule          // computed by the rule's function
};

struct UpgradeRule
{
    Match match;
    const char* text;
    Result result;
    const char* target = nullptr;
    const ClassExpression* (*compute)(State&, const ClassExpression*) = nullptr;
};

// Tried in order; the first that matches decides. Texts that no rule matches
// go to the rename table.
constexpr UpgradeRule upgradeRules[] = {
    {Match::Is, "CompositeLayerGenerator", Result::Written, "Compo"},
    {Match::EndsWith, "MeshGenerator", Result::SuffixReplaced, "NodeGenerator"},
    {Match::EndsWith, "SplineGenerator", Result::SuffixReplaced, "NodeGenerator"},
    {Match::EndsWith, "VisualizationView", Result::SuffixReplaced, "VisualizerView"},
    {Match::Is, "Identity2DPlacement", Result::Written, "Fit2dPlacement"},
    {Match::EndsWith, "Material", Result::SuffixReplaced, "NodeRenderer"},
    {Match::Is, "MappingControlProcessor", Result::Written, "Mapping"},
    {Match::Is, "ProjectionSurface", Result::Written, "Surface"},
    {Match::Is, "CompoLayerGenerator", Result::Written, "Compo"},
    {Match::Is, "NormalBlurShape", Result::Written, "GaussianBlurShape"},
    {Match::Is, "EllipseMask", Result::Written, "RadialMask"},
    {Match::Is, "MultiSpritePointsNodeRenderer", Result::Written, "SpritePointsNodeRenderer"},
    {Match::Is, "GravityForceNodeInteractor", Result::Written, "GravityField"},
    {Match::Is, "FrictionForceNodeInteractor", Result::Written, "FrictionField"},
    {Match::Is, "AttractorForceNodeInteractor", Result::Written, "AttractorField"},
    {Match::Is, "TurbulenceNodeInteractor", Result::Written, "TurbulenceField"},
    {Match::Is, "LayerColorizeNodeModifier", Result::Written, "ColorizeLayerNodeModifier"},
    {Match::Is, "FunctionColorLayerModifier", Result::Written, "ColorFunctionLayerModifier"},
    {Match::Is, "GenerateTexCoordsNodeModifier", Result::Written, "GenerateUVNodeModifier"},
    {Match::Is, "ElementProjectItem", Result::Written, "SharedElement(Element)"},
    {Match::Is, "CompoProjectItem", Result::Written, "SharedElement(LayerGenerator)"},
    {Match::Is, "SceneProjectItem", Result::Written, "SharedElement(Scene)"},
    {Match::Is, "SetupProjectItem", Result::Written, "SharedElement(Setup)"},
    {Match::StartsWith, "ContentProjectItem(", Result::ByRule, nullptr, &sharedElementOfFirstEntry},
    {Match::StartsWith, "ElementBankItem(", Result::ByRule, nullptr, &sharedElementOfFirstEntry},
    {Match::Is, "ContentProjectItem", Result::ClassFor, "SharedElement(Element)"},
    {Match::Is, "PathAnimationNodeRenderer", Result::Written, "PathAnimationNodeUser"},
    {Match::Is, "GroupNodeRenderer", Result::Written, "GroupNodeUser"},
    {Match::Is, "DefaultNodeRenderer", Result::Written, "GroupNodeUser"},
    {Match::Is, "RendererNodeUser", Result::Written, "GroupNodeUser"},
    {Match::Is, "ConstantVertexMask", Result::Written, "FullVertexMask"},
    {Match::Is, "Mapping2DVideoTarget", Result::Written, "ContentMap"},
    {Match::Is, "Mapping2DVideoRasterizer", Result::Written, "ContentMap"},
    {Match::Is, "StandardMapperVideoTarget", Result::Written, "ProcessorCompo"},
    {Match::Is, "StandardMapperVideoRasterizer", Result::Written, "ProcessorCompo"},
    {Match::Is, "MapperVideoTarget", Result::Written, "ProcessorCompo"},
    {Match::Is, "MapperVideoRasterizer", Result::Written, "ProcessorCompo"},
    {Match::Is, "DmxMapperVideoTarget", Result::Written, "ProcessorCompo"},
    {Match::Is, "ColorSelectorMask", Result::Written, "ColorMask"},
    {Match::Is, "FalloffFunction", Result::ClassFor, "FalloffFunction(PositiveMeters)"},
    {Match::Is, "MetersFalloffFunction", Result::ClassFor, "FalloffFunction(PositiveMeters)"},
    {Match::Is, "Mapping3DStageElement", Result::Written, "MappingStageElement"},
    {Match::Is, "NodeRendererContent", Result::Written, "SharedElement(NodeUser)"},
    {Match::Is, "ReferenceNodeRenderer", Result::Written, "ReferenceNodeUser"},
    {Match::Is, "SetupContent", Result::ClassFor, "Content(Setup)"},
    {Match::Is, "ProjectContent", Result::ClassFor, "Content(Project)"},
    {Match::Is, "StandardVideoProjector", Result::ClassFor, "VideoProjector"},
    {Match::Is, "DirectProcessorItem", Result::ClassFor, "ContentArea"},
    {Match::Is, "VideoRasterizerInformations", Result::ClassFor, "SceneTargetInformation"},
    {Match::Is, "TileLedScreen", Result::ClassFor, "PlanarLedScreen"},
    {Match::Is, "GenerateUVNodeModifier", Result::ClassFor, "UVCameraMappingNodeModifier"},
    {Match::StartsWith, "Size2(", Result::ByRule, nullptr, &size2d},
    {Match::StartsWith, "Size3(", Result::ByRule, nullptr, &size3d},
    // Answers the old expression itself, without the rename table, when the
    // value's class is unknown; applies only to a State that holds variables.
    {Match::Is, "VariableTool", Result::ByRule, nullptr, &parameterToolOfValue},
    {Match::StartsWith, "VariableTool(", Result::ByRule, nullptr, &parameterTool},
    {Match::StartsWith, "FunctionRuleAction(", Result::ByRule, nullptr, &functionLinkModifier},
    // Never looked up in the rename table.
    {Match::Is, "GenerationVertexMask", Result::ByRule, nullptr, &groupSelectorVertexMask},
};

bool matches(const UpgradeRule& rule, const juce::String& text)
{
    switch (rule.match)
    {
        case Match::Is: return text == rule.text;
        case Match::EndsWith: return text.endsWith(rule.text);
        case Match::StartsWith: return text.startsWith(rule.text);
    }
    return false;
}

// The upgraded expression by the rule, or none when the rule does not apply.
const ClassExpression* apply(const UpgradeRule& rule, State& state, const ClassExpression* tag,
                             const juce::String& text)
{
    switch (rule.result)
    {
        case Result::Written: return writtenExpression(rule.target, tag);
        case Result::ClassFor: return expressionOfClassFor(rule.target, tag);
        case Result::SuffixReplaced: return registry().internName(text.replace(rule.text, rule.target));
        case Result::ByRule: return rule.compute(state, tag);
    }
    return nullptr;
}
} // namespace

std::span<const ClassRename> getClassRenameRows() noexcept
{
    return renameRows;
}

const ClassExpression* State::getUpgradedClassExpression()
{
    const RenameMap& renames = getRenameMap();
    const ClassExpression* const labelled = getClassExpression();
    if (labelled == nullptr)
        return nullptr;
    const juce::String text = labelled->toString();

    for (const auto& rule : upgradeRules)
        if (matches(rule, text))
            if (const ClassExpression* upgraded = apply(rule, *this, labelled, text))
                return upgraded;

    if (const auto renamed = renames.find(text); renamed != renames.end())
        return expressionOfClassFor(renamed->second, labelled);
    return labelled;
}

const Class* State::getUpgradedClass(juce::String* errorText)
{
    if (errorText != nullptr)
        *errorText = juce::String();
    const ClassExpression* upgraded = getUpgradedClassExpression();
    if (upgraded == nullptr)
    {
        if (errorText != nullptr)
            *errorText = "no class expression";
        return nullptr;
    }
    auto& classes = registry();
    return errorText != nullptr ? classes.getClassWithError(upgraded, *errorText) : classes.getClass(upgraded);
}
} // namespace qix
