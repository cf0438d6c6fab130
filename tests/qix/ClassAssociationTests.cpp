// The classes associated with a class under a role ("Helper", "PointHelper"):
// the class's own candidate first, then its bases' in order, candidates whose
// "target" the class does not inherit from passed over, and answers that
// follow the classes declared and undeclared since they were first given.

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class Shape : public qix::Object
{
    QIX_CLASS(Shape, Object, .name = "AssociationShape")
};
class Square : public Shape
{
    QIX_CLASS(Square, Shape, .name = "AssociationSquare")
};
class Circle : public Shape
{
    QIX_CLASS(Circle, Shape, .name = "AssociationCircle")
};
class ShapeHelper : public qix::Object
{
    QIX_CLASS(ShapeHelper, Object, .name = "AssociationShapeHelper")
};
// Meant for squares only: a circle passes it over.
class CircleHelper : public qix::Object
{
    QIX_CLASS(CircleHelper, Object, .name = "AssociationCircleHelper", .attributes = {{"target", "AssociationSquare"}})
};
class SquareHelper : public qix::Object
{
    QIX_CLASS(SquareHelper, Object, .name = "AssociationSquareHelper", .attributes = {{"target", "AssociationShape"}})
};
class SquareMarker : public qix::Object
{
    QIX_CLASS(SquareMarker, Object, .name = "AssociationSquareMarker")
};

class AssociationLibrary : public qix::Library
{
public:
    AssociationLibrary()
    {
        declare<Shape>();
        declare<Square>();
        declare<Circle>();
        declare<ShapeHelper>();
        declare<CircleHelper>();
        declare<SquareHelper>();
    }
    juce::String getName() const override { return "Association"; }
};

// Declared after the first lookups.
class LateAssociationLibrary : public qix::Library
{
public:
    LateAssociationLibrary() { declare<SquareMarker>(); }
    juce::String getName() const override { return "LateAssociation"; }
};

class AssociatedClasses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new AssociationLibrary());
    }
    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        if (top.findSubLibrary("LateAssociation") != nullptr)
            top.removeSubLibrary("LateAssociation");
        top.removeSubLibrary("Association");
        qix::shutdownCoreLibraries();
    }

    static juce::String associated(const char* className, const char* role)
    {
        qix::Class* c = qix::findClass(className);
        if (c == nullptr)
            return "<no class>";
        const qix::Class* found = c->findAssociatedClass(role);
        return found != nullptr ? found->getName() : juce::String("none");
    }
};

TEST_F(AssociatedClasses, TheClassComesBeforeItsBasesAndForeignTargetsArePassedOver)
{
    struct Case
    {
        const char* className;
        const char* role;
        const char* expected;
    };
    const Case cases[] = {
        {"AssociationSquare", "Helper", "AssociationSquareHelper"},
        {"AssociationCircle", "Helper", "AssociationShapeHelper"},
        {"AssociationShape", "Helper", "AssociationShapeHelper"},
        {"AssociationSquare", "Marker", "none"},
        {"Object", "Helper", "none"},
    };
    // Twice: the second round is answered from what the first found.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(associated(c.className, c.role), c.expected) << c.className << " " << c.role << " " << round;
}

TEST_F(AssociatedClasses, AnswersFollowClassesDeclaredAndUndeclaredSince)
{
    EXPECT_EQ(associated("AssociationSquare", "Marker"), "none");
    auto& top = qix::TopLevelLibrary::getInstance();
    top.addSubLibrary(new LateAssociationLibrary());
    EXPECT_EQ(associated("AssociationSquare", "Marker"), "AssociationSquareMarker");
    // The class object found goes with its library: nothing may still point at it.
    top.releasePrototypes();
    top.removeSubLibrary("LateAssociation");
    EXPECT_EQ(associated("AssociationSquare", "Marker"), "none");
    EXPECT_EQ(associated("AssociationSquare", "Helper"), "AssociationSquareHelper");
}

TEST_F(AssociatedClasses, LookupsFromTwoThreadsAtOnceAgree)
{
    qix::Class* square = qix::findClass("AssociationSquare");
    qix::Class* circle = qix::findClass("AssociationCircle");
    ASSERT_NE(square, nullptr);
    ASSERT_NE(circle, nullptr);
    const qix::Class* squareHelper = qix::findClass("AssociationSquareHelper");
    const qix::Class* shapeHelper = qix::findClass("AssociationShapeHelper");
    std::atomic<int> wrong{0};
    auto look = [&] {
        for (int i = 0; i < 2000; ++i)
        {
            if (square->findAssociatedClass("Helper") != squareHelper)
                ++wrong;
            if (circle->findAssociatedClass("Helper") != shapeHelper)
                ++wrong;
            if (square->findAssociatedClass("Role" + juce::String(i % 7)) != nullptr)
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(look);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
