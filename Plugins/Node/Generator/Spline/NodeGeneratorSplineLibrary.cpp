#include <Plugins/Node/Generator/Spline/NodeGeneratorSplineLibrary.h>

#include <Plugins/Node/Generator/Spline/CircleSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/FunctionSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/HelixSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/JucePathSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/KnotSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/RectangleSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SegmentSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SplineNodeGenerators.h>
#include <Plugins/Node/Generator/Spline/StarSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SvgSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/TextSplineGeometry.h>

namespace kavel
{
NodeGeneratorSplineLibrary::NodeGeneratorSplineLibrary()
{
    declare<RectangleSplineGeometry>(new SplineGeometryClass<RectangleSplineGeometry>());
    declare<RectangleNodeGenerator>(new ParametricMeshGeneratorClass<RectangleNodeGenerator>());
    declare<HelixSplineGeometry>(new SplineGeometryClass<HelixSplineGeometry>());
    declare<HelixNodeGenerator>(new ParametricMeshGeneratorClass<HelixNodeGenerator>());
    declare<StarSplineGeometry>(new SplineGeometryClass<StarSplineGeometry>());
    declare<StarNodeGenerator>(new ParametricMeshGeneratorClass<StarNodeGenerator>());
    declare<JucePathSplineGeometry>(new SplineGeometryClass<JucePathSplineGeometry>());
    declare<TextSplineGeometry>(new SplineGeometryClass<TextSplineGeometry>());
    declare<TextNodeGenerator>(new ParametricMeshGeneratorClass<TextNodeGenerator>());
    declare<SvgSplineGeometry>(new SplineGeometryClass<SvgSplineGeometry>());
    declare<ReferencedSvgSplineNodeGenerator>(new ReferencedSvgSplineNodeGeneratorClass());
    declare<FileToReferencedSvgSplineNodeGenerator>();
    declare<KnotType>();
    declare<KnotSplineGeometry>(new SplineGeometryClass<KnotSplineGeometry>());
    declare<KnotNodeGenerator>(new ParametricMeshGeneratorClass<KnotNodeGenerator>());
    declare<FunctionSplineGeometry>(new SplineGeometryClass<FunctionSplineGeometry>());
    declare<FunctionSplineNodeGenerator>(new ParametricMeshGeneratorClass<FunctionSplineNodeGenerator>());
    declare<SegmentSplineGeometry>(new SplineGeometryClass<SegmentSplineGeometry>());
    declare<SegmentNodeGenerator>(new ParametricMeshGeneratorClass<SegmentNodeGenerator>());
    declare<CircleSplineGeometry>(new SplineGeometryClass<CircleSplineGeometry>());
    declare<CircleNodeGenerator>(new ParametricMeshGeneratorClass<CircleNodeGenerator>());
}

NodeGeneratorSplineLibrary::~NodeGeneratorSplineLibrary()
{
    removeEverything();
}

qix::Library* createNodeGeneratorSplineLibrary()
{
    return new NodeGeneratorSplineLibrary();
}
} // namespace kavel
