// Decorators and groups of geometries on the CPU: every question forwarded to
// the decorated geometry or answered as by an empty one, ownership of the
// decorated geometry, the vertex modifier and its property, the homogeneous
// transform of volumes, hits, paths and draws, the group answers, and the
// answers of decorators and groups whose chain leads back to themselves.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"

#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <qix/core/Class.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using geometrytest::DrawRecordingRenderer;
using geometrytest::GeometryErrorRecorder;
using kavel::BoundingBox;
using kavel::BoundingSphere;
using kavel::GeometryProperty;

// The draw calls and group brackets, with the vertex modifiers, front-face
// flips and window matrices around them.
class DecoratorRecordingRenderer : public DrawRecordingRenderer
{
public:
    void pushVertexModifier(kavel::VertexModifier& modifier) override
    {
        calls.add("pushVertexModifier " + modifier.getClassName());
        pushedModifiers.push_back(&modifier);
    }
    void popVertexModifier() override { calls.add("popVertexModifier"); }
    void flipFrontFace() override { calls.add("flipFrontFace"); }
    void pushWindowMatrix(const glm::mat4& matrix) override
    {
        calls.add("pushWindowMatrix");
        windowMatrix = matrix;
    }
    void popWindowMatrix() override { calls.add("popWindowMatrix"); }
    void drawLine(const glm::vec3& from, const glm::vec3& to) override
    {
        const glm::vec4 a = windowMatrix * glm::vec4(from, 1.0f), b = windowMatrix * glm::vec4(to, 1.0f);
        lines.emplace_back(glm::vec3(a), glm::vec3(b));
    }

    std::vector<kavel::VertexModifier*> pushedModifiers;
    glm::mat4 windowMatrix{1.0f};
    // Each line as it lands under the window matrix pushed last.
    std::vector<std::pair<glm::vec3, glm::vec3>> lines;
};

// A geometry with an answer of its own to every question; its draws are
// written down by name.
class DecoratedStub : public kavel::Geometry
{
public:
    explicit DecoratedStub(const juce::String& stubName = "stub", bool* deletedFlag = nullptr)
        : name(stubName), deleted(deletedFlag)
    {
    }
    ~DecoratedStub() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    bool hasProperty(int32_t property) override { return property == GeometryProperty::triangles; }
    bool prepareRender(kavel::GraphicsRenderer&, int32_t, bool, juce::String& message) override
    {
        message = "prepared " + name;
        return prepared;
    }
    bool render(kavel::GraphicsRenderer& renderer, int32_t, int) override
    {
        if (auto* recorder = dynamic_cast<DrawRecordingRenderer*>(&renderer))
            recorder->calls.add("render " + name);
        return draws;
    }
    uint64_t getNumPoints() override { return points; }
    uint64_t getNumLines() override { return 6; }
    uint64_t getNumTriangles() override { return 7; }
    bool isComputed(int32_t) override { return false; }
    BoundingBox getBoundingBox() override { return box; }
    BoundingSphere getBoundingSphere() override { return {glm::vec3(1.0f, 2.0f, 3.0f), 4.0f}; }
    bool rayHitTest(const kavel::Ray&, glm::vec3& hitPosition) override
    {
        if (hits)
            hitPosition = hit;
        return hits;
    }
    glm::mat4 getPathMatrix(double t) override
    {
        return glm::translate(glm::mat4(1.0f), glm::vec3(static_cast<float>(t), pathMark, 0.0f));
    }
    double getPathLength() override { return pathLength; }
    qix::UInt32Buffer* getVertexToPositionIndices(uint64_t& numPositions) override
    {
        numPositions = 3;
        return &positionIndices;
    }

    juce::String name;
    bool* deleted = nullptr;
    bool prepared = false;
    bool draws = true;
    bool hits = true;
    glm::vec3 hit{7.0f, 8.0f, 9.0f};
    uint64_t points = 5;
    float pathMark = 0.0f;
    double pathLength = 2.5;
    BoundingBox box{glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(4.0f, 5.0f, 6.0f)};
    qix::UInt32Buffer positionIndices;

    QIX_CLASS(DecoratedStub, Geometry)
};

// Holds a stub as a member, as elements embed their geometries.
class DecoratedStubHolder : public qix::Object
{
public:
    DecoratedStub part;

    QIX_CLASS(DecoratedStubHolder, Object, .members = {{QIX_MEMBER(part)}})
};

// A modifier that gives texture coordinates to what it modifies.
class TexCoordsVertexModifier : public kavel::VertexModifier
{
    QIX_CLASS(TexCoordsVertexModifier, VertexModifier, .attributes = {{"geometryProperty", "\"texCoords\""}})
};

class DecoratorTestLibrary : public qix::Library
{
public:
    DecoratorTestLibrary()
    {
        declare<DecoratedStub>();
        declare<DecoratedStubHolder>();
        declare<TexCoordsVertexModifier>();
    }
    juce::String getName() const override { return "DecoratorGeometryTests"; }
};

class DecoratorGeometryTest : public geometrytest::GeometryTest
{
protected:
    void SetUp() override
    {
        geometrytest::GeometryTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new DecoratorTestLibrary());
    }
    void TearDown() override
    {
        qix::TopLevelLibrary::getInstance().removeSubLibrary("DecoratorGeometryTests");
        geometrytest::GeometryTest::TearDown();
    }
};

juce::String text(const glm::vec3& v)
{
    return juce::String(v.x) + "," + juce::String(v.y) + "," + juce::String(v.z);
}

juce::String text(const glm::mat4& m)
{
    juce::String s;
    for (int c = 0; c < 4; ++c)
        s << text(glm::vec3(m[c])) << "," << m[c][3] << (c < 3 ? ";" : "");
    return s;
}

// Every question of the geometry interface that needs no graphics context,
// each answer as text.
struct Question
{
    const char* name;
    std::function<juce::String(kavel::Geometry&, DrawRecordingRenderer&)> ask;
};

const std::vector<Question>& questions()
{
    static const std::vector<Question> list = {
        {"hasProperty",
         [](kavel::Geometry& g, DrawRecordingRenderer&) {
             return juce::String(int(g.hasProperty(GeometryProperty::triangles)));
         }},
        {"prepareRender",
         [](kavel::Geometry& g, DrawRecordingRenderer& r) {
             juce::String message;
             const bool prepared = g.prepareRender(r, graphics::GeometryType::triangles, false, message);
             return juce::String(int(prepared)) + " " + message;
         }},
        {"render",
         [](kavel::Geometry& g, DrawRecordingRenderer& r) {
             return juce::String(int(g.render(r, graphics::GeometryType::triangles, 1)));
         }},
        {"points", [](kavel::Geometry& g, DrawRecordingRenderer&) { return juce::String(g.getNumPoints()); }},
        {"lines", [](kavel::Geometry& g, DrawRecordingRenderer&) { return juce::String(g.getNumLines()); }},
        {"triangles", [](kavel::Geometry& g, DrawRecordingRenderer&) { return juce::String(g.getNumTriangles()); }},
        {"isComputed",
         [](kavel::Geometry& g, DrawRecordingRenderer&) {
             return juce::String(int(g.isComputed(GeometryProperty::points)));
         }},
        {"box",
         [](kavel::Geometry& g, DrawRecordingRenderer&) {
             const BoundingBox b = g.getBoundingBox();
             return text(b.min) + " " + text(b.max);
         }},
        {"sphere",
         [](kavel::Geometry& g, DrawRecordingRenderer&) {
             const BoundingSphere s = g.getBoundingSphere();
             return text(s.centre) + " " + juce::String(s.radius);
         }},
        {"rayHitTest",
         [](kavel::Geometry& g, DrawRecordingRenderer&) {
             glm::vec3 hit(-1.0f);
             const bool hitIt = g.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit);
             return juce::String(int(hitIt)) + " " + text(hit);
         }},
        {"pathMatrix", [](kavel::Geometry& g, DrawRecordingRenderer&) { return text(g.getPathMatrix(0.5)); }},
        {"pathLength", [](kavel::Geometry& g, DrawRecordingRenderer&) { return juce::String(g.getPathLength()); }},
        {"vertexToPositionIndices",
         [](kavel::Geometry& g, DrawRecordingRenderer&) {
             uint64_t n = 99;
             const qix::UInt32Buffer* indices = g.getVertexToPositionIndices(n);
             return juce::String(int(indices != nullptr)) + " " + juce::String(n);
         }},
    };
    return list;
}

juce::String answer(const char* question, kavel::Geometry& g)
{
    DrawRecordingRenderer renderer;
    for (const Question& q : questions())
        if (juce::String(q.name) == question)
            return q.ask(g, renderer);
    return "<no such question>";
}

const juce::String identity = text(glm::mat4(1.0f));

// The answers of a decorator without geometry, as the questions give them.
const std::map<juce::String, juce::String>& emptyAnswers()
{
    static const std::map<juce::String, juce::String> answers = {
        {"hasProperty", "0"},
        {"prepareRender", "1 "},
        {"render", "0"},
        {"points", "0"},
        {"lines", "0"},
        {"triangles", "0"},
        {"isComputed", "1"},
        {"box", "0,0,0 0,0,0"},
        {"sphere", "0,0,0 0"},
        {"rayHitTest", "0 -1,-1,-1"},
        {"pathMatrix", identity},
        {"pathLength", "0"},
        {"vertexToPositionIndices", "0 0"},
    };
    return answers;
}

TEST_F(DecoratorGeometryTest, EveryQuestionIsForwardedOrAnsweredAsAnEmptyGeometry)
{
    DecoratedStub stub;
    // What the decorator answers with a geometry that resolves: the stub's
    // answers; the vertex-to-position table only from the decorators that
    // keep positions.
    std::map<juce::String, juce::String> forwarded;
    for (const Question& q : questions())
    {
        DrawRecordingRenderer renderer;
        forwarded[q.name] = q.ask(stub, renderer);
    }
    const std::map<juce::String, juce::String>& empty = emptyAnswers();
    kavel::DecoratorGeometry plain;
    kavel::VertexModifiedGeometry modified;
    kavel::HomogeneousTransformGeometry transformed;
    const struct
    {
        const char* name;
        kavel::DecoratorGeometry& decorator;
        bool keepsPositions;
    } decorators[] = {{"plain", plain, false}, {"vertex-modified", modified, true}, {"transformed", transformed, true}};
    for (const auto& d : decorators)
        for (const bool resolves : {true, false})
        {
            d.decorator.geometry.set(resolves ? &stub : nullptr, true);
            for (const Question& q : questions())
            {
                SCOPED_TRACE(std::string(d.name) + (resolves ? " with " : " without ") + q.name);
                juce::String expected = resolves ? forwarded[q.name] : empty.at(q.name);
                if (juce::String(q.name) == "vertexToPositionIndices" && !d.keepsPositions)
                    expected = empty.at(q.name);
                DrawRecordingRenderer renderer;
                EXPECT_EQ(q.ask(d.decorator, renderer), expected);
                EXPECT_EQ(renderer.calls.joinIntoString("|"),
                          resolves && juce::String(q.name) == "render" ? "render stub" : "");
            }
        }
}

TEST_F(DecoratorGeometryTest, AnOwnedGeometryLivesUntilTheDecoratorLetsItGo)
{
    bool firstDeleted = false, secondDeleted = false;
    kavel::DecoratorGeometry decorator;
    {
        qix::Ref<DecoratedStub> first(new DecoratedStub("first", &firstDeleted));
        decorator.geometry.set(first.get(), true);
        decorator.ownGeometry.setValue(true, true);
        EXPECT_EQ(decorator.getOwnedGeometry(), first.get());
    }
    ASSERT_FALSE(firstDeleted) << "kept after its last other reference";
    EXPECT_EQ(decorator.getNumPoints(), 5u);

    // Another geometry while owning: the new one is kept, the old one let go.
    qix::Ref<DecoratedStub> second(new DecoratedStub("second", &secondDeleted));
    decorator.geometry.set(second.get(), true);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(decorator.getOwnedGeometry(), second.get());
    second = {};
    EXPECT_FALSE(secondDeleted);

    decorator.ownGeometry.setValue(false, true);
    EXPECT_TRUE(secondDeleted) << "released when ownership is cleared";
    EXPECT_EQ(decorator.getOwnedGeometry(), nullptr);
    EXPECT_EQ(decorator.getNumPoints(), 0u);

    // Destroyed while owning: the count goes with the decorator.
    bool thirdDeleted = false;
    {
        kavel::DecoratorGeometry owner;
        qix::Ref<DecoratedStub> third(new DecoratedStub("third", &thirdDeleted));
        owner.geometry.set(third.get(), true);
        owner.ownGeometry.setValue(true, true);
    }
    EXPECT_TRUE(thirdDeleted);
}

// A geometry that another object holds as a member lives and dies with that
// object; a count taken on it would delete it under its holder.
TEST_F(DecoratorGeometryTest, AMemberOfAnotherObjectIsNeverOwned)
{
    DecoratedStubHolder holder;
    ASSERT_EQ(holder.part.getOwner(), &holder);
    {
        kavel::DecoratorGeometry decorator;
        decorator.geometry.set(&holder.part, true);
        decorator.ownGeometry.setValue(true, true);
        EXPECT_EQ(decorator.getOwnedGeometry(), nullptr);
        EXPECT_EQ(decorator.getNumPoints(), 5u) << "still decorated";
    }
    EXPECT_TRUE(holder.part.isNotReferenceCounted());
    EXPECT_EQ(holder.part.getNumPoints(), 5u);
}

TEST_F(DecoratorGeometryTest, TheModifierAddsItsPropertyAndActsOnlyOnDraws)
{
    DecoratedStub stub;
    TexCoordsVertexModifier texCoords;
    kavel::HomogeneousVertexModifier plainModifier;
    kavel::ApplyMaskVertexModifier applyMask;
    applyMask.modifier.set(&texCoords, true);
    kavel::ApplyMaskVertexModifier emptyMask;
    const struct
    {
        const char* name;
        kavel::VertexModifier* modifier;
        bool texCoordsProperty;
    } cases[] = {
        {"a modifier declaring texCoords", &texCoords, true},
        {"a modifier declaring nothing", &plainModifier, false},
        {"an apply-mask modifier applying one that declares texCoords", &applyMask, true},
        {"an apply-mask modifier applying none", &emptyMask, false},
        {"no modifier", nullptr, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::VertexModifiedGeometry modified(&stub, c.modifier);
        EXPECT_EQ(modified.hasProperty(GeometryProperty::texCoords), c.texCoordsProperty);
        EXPECT_FALSE(modified.hasProperty(GeometryProperty::points));
        EXPECT_TRUE(modified.hasProperty(GeometryProperty::triangles)) << "the decorated geometry's";
        // Volumes and hits are the decorated geometry's, unmoved.
        EXPECT_EQ(answer("box", modified), answer("box", stub));
        EXPECT_EQ(answer("sphere", modified), answer("sphere", stub));
        EXPECT_EQ(answer("rayHitTest", modified), answer("rayHitTest", stub));

        DecoratorRecordingRenderer renderer;
        EXPECT_TRUE(modified.render(renderer, graphics::GeometryType::triangles, 1));
        if (c.modifier != nullptr)
        {
            EXPECT_EQ(renderer.calls.joinIntoString("|"),
                      "pushVertexModifier " + c.modifier->getClassName() + "|render stub|popVertexModifier");
            ASSERT_EQ(renderer.pushedModifiers.size(), 1u);
            EXPECT_EQ(renderer.pushedModifiers[0], c.modifier);
        }
        else
            EXPECT_EQ(renderer.calls.joinIntoString("|"), "render stub");
    }
    // Without a decorated geometry the modifier still names its property,
    // and the draw is bracketed all the same.
    kavel::VertexModifiedGeometry alone(nullptr, &texCoords);
    EXPECT_TRUE(alone.hasProperty(GeometryProperty::texCoords));
    DecoratorRecordingRenderer renderer;
    EXPECT_FALSE(alone.render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(renderer.calls.joinIntoString("|"), "pushVertexModifier TexCoordsVertexModifier|popVertexModifier");
}

TEST_F(DecoratorGeometryTest, AnIdentityWithinTheToleranceDrawsAsTheDecoratedGeometry)
{
    DecoratedStub stub;
    kavel::HomogeneousTransformGeometry transformed;
    transformed.geometry.set(&stub, true);
    glm::mat4 nearIdentity(1.0f);
    nearIdentity[3][0] = 5e-10f;
    transformed.localMatrix.setMatrix(nearIdentity);
    ASSERT_TRUE(transformed.localMatrix.isIdentity());
    DecoratorRecordingRenderer renderer;
    EXPECT_TRUE(transformed.render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(renderer.calls.joinIntoString("|"), "render stub");
    stub.draws = false;
    EXPECT_FALSE(transformed.render(renderer, graphics::GeometryType::triangles, 1)) << "the decorated answer";
}

TEST_F(DecoratorGeometryTest, AMirroringTransformFlipsTheFrontFaceAroundItsDraw)
{
    DecoratedStub stub;
    const struct
    {
        const char* name;
        glm::mat4 matrix;
        const char* calls;
    } cases[] = {
        {"scale -1 on x", glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f}),
         "flipFrontFace|pushVertexModifier HomogeneousVertexModifier|render stub|popVertexModifier|flipFrontFace"},
        {"a translation", glm::translate(glm::mat4(1.0f), {0.0f, 2.0f, 0.0f}),
         "pushVertexModifier HomogeneousVertexModifier|render stub|popVertexModifier"},
        {"scale -1 on two axes", glm::scale(glm::mat4(1.0f), {-1.0f, -1.0f, 1.0f}),
         "pushVertexModifier HomogeneousVertexModifier|render stub|popVertexModifier"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::HomogeneousTransformGeometry transformed;
        transformed.geometry.set(&stub, true);
        transformed.localMatrix.setMatrix(c.matrix);
        DecoratorRecordingRenderer renderer;
        EXPECT_TRUE(transformed.render(renderer, graphics::GeometryType::triangles, 1));
        EXPECT_EQ(renderer.calls.joinIntoString("|"), c.calls);
        ASSERT_EQ(renderer.pushedModifiers.size(), 1u);
        const auto* modifier = dynamic_cast<kavel::HomogeneousVertexModifier*>(renderer.pushedModifiers[0]);
        ASSERT_NE(modifier, nullptr);
        EXPECT_TRUE(modifier->matrix.getMatrix() == c.matrix) << "the modifier carries the matrix";
    }
}

TEST_F(DecoratorGeometryTest, ATransformMovesVolumesHitsAndPaths)
{
    qix::Ref<kavel::SphereGeometry> sphere(new kavel::SphereGeometry());
    kavel::HomogeneousTransformGeometry transformed;
    transformed.geometry.set(sphere.get(), true);
    const glm::mat4 shift = glm::translate(glm::mat4(1.0f), {10.0f, 0.0f, 0.0f});
    transformed.localMatrix.setMatrix(shift);

    glm::vec3 hit(0.0f);
    ASSERT_TRUE(transformed.rayHitTest({{10.0f, 5.0f, 0.0f}, {10.0f, -5.0f, 0.0f}}, hit));
    EXPECT_NEAR(hit.x, 10.0f, 1e-5f);
    EXPECT_NEAR(hit.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.z, 0.0f, 1e-5f);
    EXPECT_FALSE(transformed.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit)) << "the sphere moved away";

    const BoundingBox box = transformed.getBoundingBox();
    EXPECT_EQ(text(box.min), text({9.0f, -1.0f, -1.0f}));
    EXPECT_EQ(text(box.max), text({11.0f, 1.0f, 1.0f}));
    const BoundingSphere bounds = transformed.getBoundingSphere();
    EXPECT_EQ(text(bounds.centre), text({10.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(bounds.radius, 1.0f);

    // Scaled by 2: the volumes grow, the path matrix is L x the decorated
    // one, the path length stays the decorated one's.
    DecoratedStub stub;
    stub.pathMark = 3.0f;
    transformed.geometry.set(&stub, true);
    const glm::mat4 scaled = shift * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    transformed.localMatrix.setMatrix(scaled);
    EXPECT_EQ(text(transformed.getBoundingBox().min), text({12.0f, 4.0f, 6.0f}));
    EXPECT_EQ(text(transformed.getBoundingBox().max), text({18.0f, 10.0f, 12.0f}));
    EXPECT_FLOAT_EQ(transformed.getBoundingSphere().radius, 8.0f);
    EXPECT_EQ(text(transformed.getPathMatrix(0.25)), text(scaled * stub.getPathMatrix(0.25)));
    EXPECT_EQ(transformed.getPathLength(), 2.5);
    // The stub's hit, carried back out through the matrix.
    EXPECT_TRUE(transformed.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit));
    EXPECT_EQ(text(hit), text({24.0f, 16.0f, 18.0f}));
    // A matrix that flattens everything has no inverse: no hit.
    transformed.localMatrix.setMatrix(glm::scale(glm::mat4(1.0f), {1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(transformed.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit));

    // Without a geometry: the zero volumes, and the matrix itself as path.
    transformed.geometry.set(nullptr, true);
    transformed.localMatrix.setMatrix(shift);
    EXPECT_EQ(answer("box", transformed), "0,0,0 0,0,0");
    EXPECT_EQ(answer("sphere", transformed), "0,0,0 0");
    EXPECT_EQ(text(transformed.getPathMatrix(0.5)), text(shift));
}

TEST_F(DecoratorGeometryTest, TheBoundingBoxIsDrawnUnderTheLocalMatrix)
{
    DecoratedStub stub;
    stub.box = {glm::vec3(0.0f), glm::vec3(1.0f)};
    kavel::HomogeneousTransformGeometry transformed;
    transformed.geometry.set(&stub, true);
    const glm::mat4 shift = glm::translate(glm::mat4(1.0f), {10.0f, 0.0f, 0.0f});
    transformed.localMatrix.setMatrix(shift);
    DecoratorRecordingRenderer renderer;
    transformed.drawBoundingBox(renderer, glm::vec4(1.0f), false);
    EXPECT_EQ(renderer.calls.joinIntoString("|"), "pushWindowMatrix|popWindowMatrix");
    EXPECT_EQ(text(renderer.windowMatrix), text(shift));
    ASSERT_EQ(renderer.lines.size(), 12u) << "the decorated box, its own corners";
    BoundingBox drawn;
    for (const auto& [a, b] : renderer.lines)
    {
        drawn.extend(a);
        drawn.extend(b);
    }
    EXPECT_EQ(text(drawn.min), text({10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(text(drawn.max), text({11.0f, 1.0f, 1.0f}));

    DecoratorRecordingRenderer withoutGeometry;
    transformed.geometry.set(nullptr, true);
    transformed.drawBoundingBox(withoutGeometry, glm::vec4(1.0f), false);
    EXPECT_TRUE(withoutGeometry.calls.isEmpty());
    EXPECT_TRUE(withoutGeometry.lines.empty());
}

// Three parts made by their classes, as documents and generators make them.
struct GroupFixture
{
    GroupFixture()
    {
        for (const char* name : {"a", "b", "c"})
        {
            qix::Ref<DecoratedStub> part(new DecoratedStub(name));
            parts.push_back(part);
        }
    }
    std::vector<qix::Ref<DecoratedStub>> parts;
    std::vector<kavel::Geometry*> list() const
    {
        std::vector<kavel::Geometry*> l;
        for (const auto& p : parts)
            l.push_back(p.get());
        return l;
    }
};

TEST_F(DecoratorGeometryTest, AGroupSumsCountsAndBoundsItsParts)
{
    for (const bool owned : {true, false})
    {
        SCOPED_TRACE(owned ? "owned" : "selection");
        GroupFixture f;
        f.parts[1]->points = 10;
        f.parts[1]->box = {glm::vec3(-2.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 1.0f)};
        qix::Ref<kavel::GroupGeometry> group(owned ? static_cast<kavel::GroupGeometry*>(new kavel::OwnedGroupGeometry())
                                                   : new kavel::SelectionGroupGeometry());

        // Empty: the empty box (not the zero box), true where every part
        // must agree, false where one must.
        EXPECT_TRUE(group->getBoundingBox().isEmpty());
        EXPECT_EQ(answer("sphere", *group), "0,0,0 0");
        EXPECT_EQ(answer("hasProperty", *group), "0");
        EXPECT_EQ(answer("prepareRender", *group), "0 ");
        EXPECT_EQ(answer("isComputed", *group), "1");
        EXPECT_EQ(answer("points", *group), "0");
        EXPECT_EQ(answer("pathMatrix", *group), identity);

        group->setGeometries(f.list());
        ASSERT_EQ(group->getNumGeometries(), 3);
        EXPECT_EQ(group->getNumPoints(), 5u + 10u + 5u);
        EXPECT_EQ(group->getNumLines(), 18u);
        EXPECT_EQ(group->getNumTriangles(), 21u);
        EXPECT_EQ(group->getPathLength(), 7.5);
        EXPECT_TRUE(group->hasProperty(GeometryProperty::triangles));
        EXPECT_FALSE(group->hasProperty(GeometryProperty::lines));
        EXPECT_FALSE(group->isComputed(GeometryProperty::points)) << "no part has it computed";
        const BoundingBox box = group->getBoundingBox();
        EXPECT_EQ(text(box.min), text({-2.0f, 0.0f, 0.0f}));
        EXPECT_EQ(text(box.max), text({4.0f, 5.0f, 6.0f}));
        const BoundingSphere sphere = group->getBoundingSphere();
        const BoundingSphere fromBox = BoundingSphere::fromBox(box);
        EXPECT_EQ(text(sphere.centre), text(fromBox.centre));
        EXPECT_EQ(sphere.radius, fromBox.radius);
        // Every part is asked to prepare; one that agrees is enough.
        EXPECT_EQ(answer("prepareRender", *group), "0 prepared c");
        f.parts[1]->prepared = true;
        EXPECT_EQ(answer("prepareRender", *group), "1 prepared c");
        uint64_t positions = 1;
        EXPECT_EQ(group->getVertexToPositionIndices(positions), nullptr);
        EXPECT_EQ(positions, 0u);
    }
}

TEST_F(DecoratorGeometryTest, AGroupDrawsEveryPartInItsBracketAndTheFirstHitAnswers)
{
    GroupFixture f;
    kavel::OwnedGroupGeometry group;
    group.setGeometries(f.list());
    f.parts[0]->draws = false;
    f.parts[2]->draws = false;
    DecoratorRecordingRenderer renderer;
    EXPECT_TRUE(group.render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(renderer.calls.joinIntoString("|"), "beginGroup 0/3|render a|endGroup|beginGroup 1/3|render b|endGroup|"
                                                  "beginGroup 2/3|render c|endGroup");
    f.parts[1]->draws = false;
    EXPECT_FALSE(group.render(renderer, graphics::GeometryType::triangles, 1)) << "none drew";

    // The first part hit answers, not the nearest one.
    f.parts[0]->hits = false;
    f.parts[1]->hit = {0.0f, 100.0f, 0.0f};
    f.parts[2]->hit = {0.0f, 1.0f, 0.0f};
    glm::vec3 hit(0.0f);
    ASSERT_TRUE(group.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit));
    EXPECT_EQ(text(hit), text({0.0f, 100.0f, 0.0f}));
    for (auto& part : f.parts)
        part->hits = false;
    EXPECT_FALSE(group.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit));
}

TEST_F(DecoratorGeometryTest, TheGroupPathRunsThroughThePartsByLength)
{
    GroupFixture f;
    kavel::OwnedGroupGeometry group;
    f.parts[0]->pathLength = 1.0;
    f.parts[0]->pathMark = 1.0f;
    f.parts[1]->pathLength = 3.0;
    f.parts[1]->pathMark = 2.0f;
    group.setGeometries({f.parts[0].get(), f.parts[1].get()});
    // Lengths 1 and 3: t = 0.5 lies a third into the second part.
    const glm::mat4 m = group.getPathMatrix(0.5);
    EXPECT_NEAR(m[3][0], 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(m[3][1], 2.0f);
    EXPECT_EQ(text(group.getPathMatrix(0.25)), text(f.parts[0]->getPathMatrix(1.0)));
    EXPECT_EQ(text(group.getPathMatrix(1.5)), identity) << "past the end";

    // Parts of no length hold no stretch: skipped, not divided by.
    f.parts[2]->pathLength = 0.0;
    f.parts[2]->pathMark = 3.0f;
    group.setGeometries({f.parts[2].get(), f.parts[0].get(), f.parts[1].get()});
    const glm::mat4 skipped = group.getPathMatrix(0.0);
    EXPECT_EQ(skipped[3][1], 1.0f) << "the first part with a length";
    EXPECT_EQ(skipped[3][0], 0.0f);
    EXPECT_NEAR(group.getPathMatrix(0.5)[3][0], 1.0f / 3.0f, 1e-6f);
    f.parts[0]->pathLength = 0.0;
    f.parts[1]->pathLength = 0.0;
    for (const double t : {0.0, 0.5, 1.0})
        EXPECT_EQ(text(group.getPathMatrix(t)), identity) << t;
}

TEST_F(DecoratorGeometryTest, ASelectionGroupDropsPartsThatAreGone)
{
    GroupFixture f;
    kavel::SelectionGroupGeometry group;
    group.setGeometries(f.list());
    ASSERT_EQ(group.getNumGeometries(), 3);
    f.parts.erase(f.parts.begin() + 1);
    EXPECT_EQ(group.getNumGeometries(), 2);
    EXPECT_EQ(group.getNumPoints(), 10u);
    DecoratorRecordingRenderer renderer;
    group.render(renderer, graphics::GeometryType::triangles, 1);
    EXPECT_EQ(renderer.calls.joinIntoString("|"), "beginGroup 0/2|render a|endGroup|beginGroup 1/2|render c|endGroup");
}

// A chain that leads back to a decorator or group answers as a geometry
// without data at the point where it closes, once reported.
TEST_F(DecoratorGeometryTest, ACycleAnswersAsAnEmptyGeometryAndIsReportedOnce)
{
    const std::map<juce::String, juce::String>& empty = emptyAnswers();
    struct Case
    {
        const char* name;
        std::function<void(kavel::Geometry*&, std::vector<qix::Ref<kavel::Geometry>>&)> build;
    };
    const Case cases[] = {
        {"a decorator of itself",
         [](kavel::Geometry*& asked, std::vector<qix::Ref<kavel::Geometry>>& keep) {
             qix::Ref<kavel::VertexModifiedGeometry> a(new kavel::VertexModifiedGeometry());
             a->geometry.set(a.get(), true);
             keep.push_back(a.get());
             asked = a.get();
         }},
        {"A to B to A",
         [](kavel::Geometry*& asked, std::vector<qix::Ref<kavel::Geometry>>& keep) {
             qix::Ref<kavel::HomogeneousTransformGeometry> a(new kavel::HomogeneousTransformGeometry());
             qix::Ref<kavel::DecoratorGeometry> b(new kavel::DecoratorGeometry());
             a->geometry.set(b.get(), true);
             b->geometry.set(a.get(), true);
             keep.push_back(a.get());
             keep.push_back(b.get());
             asked = a.get();
         }},
        {"a group holding its own decorator",
         [](kavel::Geometry*& asked, std::vector<qix::Ref<kavel::Geometry>>& keep) {
             qix::Ref<kavel::SelectionGroupGeometry> group(new kavel::SelectionGroupGeometry());
             qix::Ref<kavel::DecoratorGeometry> decorator(new kavel::DecoratorGeometry(group.get()));
             group->setGeometries({decorator.get()});
             keep.push_back(group.get());
             keep.push_back(decorator.get());
             asked = group.get();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GeometryErrorRecorder recorder;
        kavel::Geometry* asked = nullptr;
        std::vector<qix::Ref<kavel::Geometry>> keep;
        c.build(asked, keep);
        for (const Question& q : questions())
        {
            EXPECT_EQ(answer(q.name, *asked), empty.at(q.name)) << q.name;
        }
        DecoratorRecordingRenderer renderer;
        asked->drawBoundingBox(renderer, glm::vec4(1.0f), false);
        EXPECT_EQ(recorder.errors.joinIntoString("|"), "Cyclic geometry");
    }
}

// A decorator that would keep itself alive, directly or through the chain,
// would never be freed: it decorates without keeping.
TEST_F(DecoratorGeometryTest, OwnershipThatWouldCloseALoopIsNotTaken)
{
    GeometryErrorRecorder recorder;
    {
        qix::Ref<kavel::DecoratorGeometry> a(new kavel::DecoratorGeometry());
        a->geometry.set(a.get(), true);
        a->ownGeometry.setValue(true, true);
        EXPECT_EQ(a->getOwnedGeometry(), nullptr);

        qix::Ref<kavel::DecoratorGeometry> b(new kavel::DecoratorGeometry());
        qix::Ref<kavel::DecoratorGeometry> c(new kavel::DecoratorGeometry());
        b->geometry.set(c.get(), true);
        b->ownGeometry.setValue(true, true);
        EXPECT_EQ(b->getOwnedGeometry(), c.get());
        c->geometry.set(b.get(), true);
        c->ownGeometry.setValue(true, true);
        EXPECT_EQ(c->getOwnedGeometry(), nullptr) << "b already keeps c alive";
    }
    EXPECT_FALSE(recorder.errors.isEmpty());
}
// The questions that take the graphics context, and a plane drawn through a
// transform on Mesa.
class DecoratorGeometryOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new DecoratorTestLibrary(); }
};

// Counts what the context questions reach.
class ContextQuestionsStub : public DecoratedStub
{
public:
    void update(graphics::GraphicsContext&) override { ++updates; }
    bool isValid(graphics::GraphicsContext&) override { return false; }
    void releaseGraphicsResources(graphics::GraphicsContext&) override { ++releases; }

    int updates = 0;
    int releases = 0;
};

TEST_F(DecoratorGeometryOnMesa, ContextQuestionsReachTheDecoratedGeometryAndEveryPart)
{
    ContextQuestionsStub stub, other;
    kavel::HomogeneousTransformGeometry decorator;
    EXPECT_TRUE(decorator.isValid(*context)) << "without geometry";
    decorator.update(*context);
    decorator.releaseGraphicsResources(*context);
    decorator.geometry.set(&stub, true);
    EXPECT_FALSE(decorator.isValid(*context));
    decorator.update(*context);
    decorator.releaseGraphicsResources(*context);
    EXPECT_EQ(stub.updates, 1);
    EXPECT_EQ(stub.releases, 1);

    kavel::SelectionGroupGeometry group;
    EXPECT_TRUE(group.isValid(*context)) << "empty";
    group.setGeometries({&decorator, &other});
    EXPECT_FALSE(group.isValid(*context));
    group.update(*context);
    group.releaseGraphicsResources(*context);
    EXPECT_EQ(stub.updates, 2);
    EXPECT_EQ(other.updates, 1);
    EXPECT_EQ(other.releases, 1);
}

// The plane lies in XZ: seen from the front it has no area. Turned 90 degrees
// about X into XY, then scaled to half the width and a quarter of the height
// and moved to the target's centre, it covers the rectangle from (0.25, 0.375)
// to (0.75, 0.625) of the target.
TEST_F(DecoratorGeometryOnMesa, ARotatedPlaneCoversWhereTheMatrixPutsIt)
{
    qix::Ref<kavel::PlaneGeometry> plane(new kavel::PlaneGeometry());
    kavel::HomogeneousTransformGeometry transformed;
    transformed.geometry.set(plane.get(), true);
    const glm::mat4 place = glm::scale(glm::translate(glm::mat4(1.0f), {0.5f, 0.5f, 0.0f}), {0.5f, 0.25f, 1.0f});
    for (const bool turned : {false, true})
    {
        SCOPED_TRACE(turned ? "turned" : "flat");
        clear();
        const glm::mat4 matrix =
            turned ? place * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {1.0f, 0.0f, 0.0f}) : place;
        transformed.localMatrix.setMatrix(matrix);
        renderer->drawGeometry(*resources().getUniformColorShader(glm::vec4(1.0f)), transformed,
                               graphics::GeometryType::triangles);
        const auto pixels = readPixels();
        int mismatches = 0, covered = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool inside = turned && x >= 16 && x < 48 && y >= 24 && y < 40;
                const renderertest::Rgba expected =
                    inside ? renderertest::Rgba{255, 255, 255, 255} : renderertest::Rgba{0, 0, 0, 0};
                covered += inside ? 1 : 0;
                if (at(pixels, x, y) != expected && ++mismatches <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(covered, turned ? 32 * 16 : 0);
    }
    plane->releaseGraphicsResources(*context);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    EXPECT_TRUE(serviceReports.isEmpty()) << serviceReports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
