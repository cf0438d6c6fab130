// The footprints of the stage elements an area feeds, read back on Mesa: a
// surface whose texture coordinates cover the left half of its plane fills
// that part of its area in translucent grey, without the outline; an area
// that feeds nothing shows its outline; only elements whose source is the
// area count. The footprint lies in texture space: neither the plane's size
// nor the surface's placement moves it.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/VideoProcessor/GetStageElementsConnectedToAreaVisitor.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using contentmaptest::placedBy;

constexpr int side = 64;

class AreaFootprints : public contentmaptest::ContentMapTest
{
protected:
    void TearDown() override
    {
        setup = nullptr;
        ContentMapTest::TearDown();
    }

    // A setup holding a 64 x 64 map whose area covers the middle of the map
    // (x and y from 0.25 to 0.75), another area, and a surface on its stage
    // with a plane cut to the left of its texture space: the columns of its
    // grid of ten up to u = 0.4; the plane of that size, the surface placed
    // by that matrix (none: unplaced).
    void makeSetup(double planeSize, const glm::mat4* placedAt)
    {
        setup = new kavel::Setup();
        map = append<kavel::ContentMap>(setup->contentMaps);
        map->processor.resolution.setResolution(side, side);
        map->rootArea.placement.set(nullptr, false);
        area = addArea(map->rootArea, "area", placedBy(0.5f, 0.5f, 0.25f, 0.25f));
        area->colorLabel.setRGB(0.2, 0.4, 0.6);
        other = addArea(map->rootArea, "other", placedBy(0.5f, 0.5f));
        surface = append<kavel::Surface>(setup->stage.elements);
        kavel::PositionOrientationSize3dPlacement* placement = nullptr;
        if (placedAt != nullptr)
        {
            placement = new kavel::PositionOrientationSize3dPlacement();
            placement->setFromMatrix(*placedAt);
        }
        surface->placement.set(placement, false);
        // As the stage's update leaves it.
        surface->worldMatrix.setMatrix(placedAt != nullptr ? *placedAt : glm::mat4(1.0f));
        auto* plane = new kavel::PlaneNodeGenerator();
        plane->size.setSize(planeSize, planeSize, true);
        auto* geometry = dynamic_cast<kavel::PlaneGeometry*>(plane->getGeometryObject(true));
        ASSERT_NE(geometry, nullptr);
        geometry->widthSlice.setBounds(0.0, 0.5);
        surface->geometry.set(plane, false);
    }

    // The area's built-in helpers over opaque black, rows from the top.
    std::vector<glm::vec4> drawHelpers(bool selected)
    {
        const std::vector<glm::vec4> raw = offscreentest::drawFrame(
            gpu(), side, side, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f),
            [this, selected](kavel::GraphicsRenderer& r) { area->renderBuiltinHelpers(r, selected); });
        std::vector<glm::vec4> pixels(raw.size());
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
                pixels[static_cast<size_t>(row * side + column)] =
                    raw[static_cast<size_t>((side - 1 - row) * side + column)];
        return pixels;
    }

    void checkFootprints(double planeSize, const glm::mat4* placedAt);

    static glm::vec4 at(const std::vector<glm::vec4>& pixels, int column, int row)
    {
        return pixels[static_cast<size_t>(row * side + column)];
    }

    qix::Ref<kavel::Setup> setup;
    kavel::ContentMap* map = nullptr;
    kavel::ContentArea* area = nullptr;
    kavel::ContentArea* other = nullptr;
    kavel::Surface* surface = nullptr;
};

TEST_F(AreaFootprints, ConnectedElementsShowAsGreyFootprintsAndAnAreaWithoutThemAsItsOutline)
{
    const glm::mat4 turnedAndMoved = glm::scale(
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 1.0f, -2.0f)), 0.7f, glm::vec3(0.0f, 1.0f, 0.0f)),
        glm::vec3(2.0f));
    struct Shape
    {
        const char* what;
        double planeSize;
        const glm::mat4* placedAt;
    };
    for (const Shape& shape :
         {Shape{"a unit plane", 1.0, nullptr}, Shape{"a 10 m plane", 10.0, nullptr},
          Shape{"a unit plane placed", 1.0, &turnedAndMoved}, Shape{"a 10 m plane placed", 10.0, &turnedAndMoved}})
    {
        SCOPED_TRACE(shape.what);
        checkFootprints(shape.planeSize, shape.placedAt);
        setup = nullptr;
    }
}

void AreaFootprints::checkFootprints(double planeSize, const glm::mat4* placedAt)
{
    makeSetup(planeSize, placedAt);
    ASSERT_FALSE(HasFatalFailure());
    const glm::vec4 black(0.0f, 0.0f, 0.0f, 1.0f);
    // The grey at 0.2 over black, blended normally.
    const glm::vec4 footprint(0.1f, 0.1f, 0.1f, 1.0f);
    struct Case
    {
        const char* what;
        bool connected;
        bool wireframe;
        bool selected;
        // The area's inside left of u = 0.4 and right of it.
        glm::vec4 left;
        glm::vec4 right;
        bool outline;
    };
    const Case cases[] = {
        {"connected", true, true, false, footprint, black, false},
        {"connected, selected without wireframe", true, false, true, footprint, black, false},
        {"connected to another area", false, true, false, black, black, true},
        {"neither selected nor wireframe", true, false, false, black, black, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        surface->source.set(c.connected ? area : other, false);
        area->displayHelperWireframe.setValue(c.wireframe, false);
        std::vector<kavel::StageElementWithSource*> found;
        kavel::GetStageElementsConnectedToAreaVisitor visitor(*area, found);
        setup->accept(visitor);
        EXPECT_EQ(found.size(), c.connected ? 1u : 0u);

        const std::vector<glm::vec4> pixels = drawHelpers(c.selected);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
        // Away from the edges and the diagonals of a selected area.
        for (const auto& [column, expected] :
             {std::pair{20, c.left}, std::pair{26, c.left}, std::pair{36, c.right}, std::pair{44, c.right}})
            for (const int row : {22, 40})
            {
                const glm::vec4 p = at(pixels, column, row);
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(p[k], expected[k], 2.0f / 255.0f) << column << "," << row << " channel " << k;
            }
        // Outside the area nothing is drawn.
        for (const auto& [column, row] : {std::pair{5, 5}, std::pair{60, 32}, std::pair{32, 60}})
            EXPECT_EQ(at(pixels, column, row), black) << column << "," << row;
        // The outline's left edge runs at x = 0.25: column 15 or 16.
        bool outlined = false;
        for (const int column : {15, 16})
            outlined = outlined || at(pixels, column, 32).b > 0.3f;
        EXPECT_EQ(outlined, c.outline);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
