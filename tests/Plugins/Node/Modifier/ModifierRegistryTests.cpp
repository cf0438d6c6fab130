// The utility registry of the node modifiers and the first rows of the
// operator registry: their rows, in order, on their bases, the members and
// class attributes the documents and the shaders rely on, and every class
// matching its declaration.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <Plugins/Node/Modifier/Utility/NormalsModifiers.h>

#include <KavelSDK/Node/NodeModifier.h>

#include <gtest/gtest.h>

#include <array>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using nodeplugintest::nodeModule;

const sdktest::CatalogueRow utilityRows[] = {
    {"IdentityPointsRenderedGeometryShader", "GeometryShader"},
    {"IdentityPointsRenderedGeometry", "PointsRenderedGeometry"},
    {"IdentityLinesRenderedGeometryShader", "GeometryShader"},
    {"IdentityLinesRenderedGeometry", "LinesRenderedGeometry"},
    {"IdentityTrianglesRenderedGeometryShader", "GeometryShader"},
    {"IdentityTrianglesRenderedGeometry", "TrianglesRenderedGeometry"},
    {"ComputedGeometry", "DecoratorGeometry"},
    {"ComputeIfInstancedGeometry", "ComputedGeometry"},
    {"ComputeNodeModifier", "NodeModifier"},
    {"ReferenceNodeModifier", "NodeModifier"},
    {"GroupNodeModifier", "NodeModifier"},
    {"InvertNormalsVertexModifier", "VertexModifier"},
    {"InvertNormalsNodeModifier", "ShaderVertexNodeModifier(InvertNormalsVertexModifier)"},
    {"RecomputeNormalsGeometryShader", "GeometryShader"},
    {"ApplyNormalsVertexModifier", "VertexModifier"},
};

const sdktest::CatalogueRow operatorRows[] = {
    {"GeometryOperatorMode", "Enumeration"},
    {"OperatorGeometry", "DecoratorGeometry", true},
    {"OperatorNodeModifier", "NodeModifier", true},
    {"DownloadablePointAttributes", "Object"},
    {"DownloadablePointsGeometryShader", "GeometryShader"},
    {"DownloadablePointsRenderedGeometry", "PointsRenderedGeometry"},
    {"TrianglesRenderedGeometry", "RenderedGeometry", true},
};

class NodeModifierRegistry : public nodeplugintest::NodePluginTest
{
};

TEST_F(NodeModifierRegistry, TheUtilityAndOperatorRowsAreDeclaredInOrder)
{
    ASSERT_NE(nodeModule("Modifier/Utility"), nullptr);
    ASSERT_NE(nodeModule("Modifier/Operator"), nullptr);
    sdktest::expectCatalogueRows(*nodeModule("Modifier/Utility"), utilityRows);
    sdktest::expectCatalogueRows(*nodeModule("Modifier/Operator"), operatorRows);
}

TEST_F(NodeModifierRegistry, MembersAndAttributesAreTheOnesDocumentsAndShadersRead)
{
    sdktest::expectMemberRows(qix::findClass("GroupNodeModifier"),
                              std::array{sdktest::MemberRow{"modifiers", "OwnedVector(NodeModifier)"}},
                              qix::findClass("NodeModifier")->getNumVariables());
    sdktest::expectMemberRows(qix::findClass("ReferenceNodeModifier"),
                              std::array{sdktest::MemberRow{"referencer", "Referencer(NodeModifier)"}},
                              qix::findClass("NodeModifier")->getNumVariables());
    sdktest::expectMemberRows(qix::findClass("ComputedGeometry"),
                              std::array{sdktest::MemberRow{"geometryBuffer", "WeakPointer(Buffer)"},
                                         sdktest::MemberRow{"geometryBufferNumVertices", "PositiveInteger"}},
                              qix::findClass("DecoratorGeometry")->getNumVariables());
    sdktest::expectMemberRows(qix::findClass("RecomputeNormalsGeometryShader"),
                              std::array{sdktest::MemberRow{"outputResolution", "PixelSize"},
                                         sdktest::MemberRow{"geometry", "WeakPointer(Geometry)"}});
    sdktest::expectMemberRows(qix::findClass("ApplyNormalsVertexModifier"),
                              std::array{sdktest::MemberRow{"geometry", "WeakPointer(Geometry)"},
                                         sdktest::MemberRow{"normals", "WeakPointer(Sampler2d)"}});
    sdktest::expectMemberRows(qix::findClass("DownloadablePointsGeometryShader"),
                              std::array{sdktest::MemberRow{"mask", "WeakPointer(VertexMask)"}});
    sdktest::expectMemberRows(qix::findClass("DownloadablePointsRenderedGeometry"), {},
                              qix::findClass("PointsRenderedGeometry")->getNumVariables());
    sdktest::expectMemberRows(qix::findClass("DownloadablePointAttributes"), {});
    // The hosted block's three switches are the node modifier's own
    // variables, after the node modifier's, with the block's defaults.
    const qix::Class* invert = qix::findClass("InvertNormalsNodeModifier");
    ASSERT_NE(invert, nullptr);
    const int own = qix::findClass("ShaderVertexNodeModifier")->getNumVariables();
    sdktest::expectMemberRows(invert,
                              std::array{sdktest::MemberRow{"invertNormals", "Boolean"},
                                         sdktest::MemberRow{"invertTangents", "Boolean"},
                                         sdktest::MemberRow{"invertBitangents", "Boolean"}},
                              own);
    const auto modifier = plugintest::makeByName<kavel::InvertNormalsNodeModifier>("InvertNormalsNodeModifier");
    ASSERT_NE(modifier.get(), nullptr);
    const bool defaults[] = {true, false, false};
    for (int i = 0; i < 3; ++i)
    {
        auto* flag = dynamic_cast<qix::Boolean*>(modifier->getVariable(own + i));
        ASSERT_NE(flag, nullptr) << i;
        EXPECT_EQ(flag->getValue(), defaults[i]) << i;
    }
    const sdktest::ClassAttributeRow attributes[] = {
        {"GroupNodeModifier", "creatableInteractively", "False"},
        {"ReferenceNodeModifier", "creatableInteractively", "False"},
        {"ReferenceNodeModifier", "canShareReferences", "False"},
        {"IdentityPointsRenderedGeometryShader", "inputGeometryType", "\"points\""},
        {"IdentityLinesRenderedGeometryShader", "outputGeometryType", "\"lines\""},
        {"IdentityTrianglesRenderedGeometryShader", "inputGeometryType", "\"triangles\""},
        {"RecomputeNormalsGeometryShader", "inputGeometryType", "\"triangles\""},
        {"RecomputeNormalsGeometryShader", "outputGeometryType", "\"points\""},
        {"ComputedGeometry", "shaderSourceCodeOrigin", "\"Plugins/Node/Modifier/Utility/ComputedGeometry.kglsl\""},
        {"DownloadablePointAttributes", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Operator/DownloadablePointAttributes.kglsl\""},
        {"DownloadablePointsGeometryShader", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Operator/DownloadablePointsGeometryShader.kglsl\""},
        {"DownloadablePointsGeometryShader", "inputGeometryType", "\"points\""},
        {"DownloadablePointsGeometryShader", "outputGeometryType", "\"points\""},
    };
    sdktest::expectClassAttributes(attributes);
}

TEST_F(NodeModifierRegistry, EveryClassMatchesItsDeclaration)
{
    for (const char* path : {"Modifier/Utility", "Modifier/Operator"})
    {
        SCOPED_TRACE(path);
        // A referencer's address is declared by its class: a plain new
        // reference has none.
        declarationtest::expectEveryClassMatchesItsDeclaration(*nodeModule(path), {}, {}, {"ReferenceNodeModifier"});
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
