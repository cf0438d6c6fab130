#include "ElementTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Element/ToolLookup.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Tool/LinkBank.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A renderable with renderables of its own, as any level of a tree.
class LookupNode : public kavel::Renderable
{
public:
    qix::OwnedVector<kavel::Renderable> children;

    QIX_CLASS(LookupNode, Renderable, .members = {{QIX_MEMBER(children)}})
};

// A tool that counts its instances.
class LookupCountedTool : public kavel::Tool
{
public:
    LookupCountedTool() { ++alive; }
    ~LookupCountedTool() override { --alive; }
    bool isCreatedAtContentRoot() const override { return true; }
    static inline int alive = 0;

    QIX_CLASS(LookupCountedTool, Tool)
};

class LookupTestLibrary : public qix::Library
{
public:
    LookupTestLibrary()
    {
        declare<LookupNode>();
        declare<LookupCountedTool>();
    }
    juce::String getName() const override { return "LookupTest"; }
};

template <class T>
T* named(T* element, const char* label)
{
    element->label.setValue(label, false);
    return element;
}

qix::ObjectOwnedVector& renderablesOf(kavel::Element& holder)
{
    if (auto* node = qix::Object::castTo<LookupNode>(&holder))
        return node->children;
    return *dynamic_cast<qix::ObjectOwnedVector*>(holder.getVariableByName("renderables"));
}

// root (the content root) > place > mid > leaf, with banks on root, place and mid.
struct LookupTree
{
    qix::Ref<LookupNode> root{named(new LookupNode(), "root")};
    kavel::AnnotatedElement* place = nullptr;
    LookupNode* mid = named(new LookupNode(), "mid");
    LookupNode* leaf = named(new LookupNode(), "leaf");
    kavel::LinkBank* rootLinks = named(new kavel::LinkBank(), "rootLinks");
    elementtest::ParameterBank* rootParameters = named(new elementtest::ParameterBank(), "rootParameters");
    kavel::AnimationBank* placeAnimations = named(new kavel::AnimationBank(), "placeAnimations");
    elementtest::ParameterBank* midParameters = named(new elementtest::ParameterBank(), "midParameters");

    explicit LookupTree(kavel::AnnotatedElement* placeElement) : place(named(placeElement, "place"))
    {
        root->tools.append(rootLinks, false);
        root->tools.append(rootParameters, false);
        root->children.append(castTo<kavel::Renderable>(place), false);
        place->tools.append(placeAnimations, false);
        renderablesOf(*place).append(mid, false);
        mid->tools.append(sdktest::makeParameterTool(), false);
        mid->tools.append(midParameters, false);
        mid->children.append(leaf, false);
    }

    template <class T>
    static T* castTo(qix::Object* o)
    {
        return qix::Object::castTo<T>(o);
    }
};

juce::String labelsOf(const std::vector<kavel::Tool*>& tools)
{
    juce::StringArray labels;
    for (const kavel::Tool* t : tools)
        labels.add(t != nullptr ? t->label.getValue() : "none");
    return labels.joinIntoString(" ");
}

class ToolLookups : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new LookupTestLibrary()); }
};

struct FindCase
{
    const char* what;
    std::function<void(LookupTree&)> arrange;
    std::function<const qix::Object*(LookupTree&)> from;
    const char* toolClass;
    bool localOnly;
    bool enabledOnly;
    // The labels findTool and collectTools answer.
    const char* found;
    const char* collected;
};

TEST_F(ToolLookups, FindingAndCollectingWalkUpToTheContentRoot)
{
    const auto none = [](LookupTree&) {};
    const auto leaf = [](LookupTree& t) -> const qix::Object* { return t.leaf; };
    const auto mid = [](LookupTree& t) -> const qix::Object* { return t.mid; };
    const auto leafLabel = [](LookupTree& t) -> const qix::Object* { return &t.leaf->label; };
    const auto editionOff = [](LookupTree& t) { t.midParameters->editionMode.setValue(false, false); };
    const auto inactive = [](LookupTree& t) { t.midParameters->editable.setValue(qix::ActivationState::inactive); };
    const FindCase cases[] = {
        {"the nearest above", none, leaf, "ParameterBank", false, false, "midParameters",
         "midParameters rootParameters"},
        {"local only, at an element without one", none, leaf, "ParameterBank", true, false, "none", ""},
        {"local only, at the element with one", none, mid, "ParameterBank", true, false, "midParameters",
         "midParameters"},
        {"from a member: its element first", none, leafLabel, "LinkBank", false, false, "rootLinks", "rootLinks"},
        {"every bank in walk order", none, leaf, "Bank", false, false, "midParameters",
         "midParameters placeAnimations rootLinks rootParameters"},
        {"edition off, enabled only: skipped", editionOff, leaf, "ParameterBank", false, true, "rootParameters",
         "rootParameters"},
        {"edition off, any: found", editionOff, leaf, "ParameterBank", false, false, "midParameters",
         "midParameters rootParameters"},
        {"not editable, enabled only: skipped", inactive, leaf, "ParameterBank", false, true, "rootParameters",
         "rootParameters"},
        {"enabled only, local: nothing left", editionOff, mid, "ParameterBank", true, true, "none", ""},
        {"no class", none, leaf, "NoSuchTool", false, false, "none", ""},
        {"no object", none, [](LookupTree&) -> const qix::Object* { return nullptr; }, "Bank", false, false, "none",
         ""},
    };
    for (const FindCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        LookupTree tree(new LookupNode());
        c.arrange(tree);
        const qix::Class* toolClass = qix::findClass(c.toolClass);
        const qix::Object* from = c.from(tree);
        EXPECT_EQ(labelsOf({kavel::findTool(from, toolClass, c.localOnly, c.enabledOnly)}), c.found);
        EXPECT_EQ(labelsOf(kavel::collectTools(from, toolClass, c.localOnly, c.enabledOnly)), c.collected);
    }
}

struct CreateCase
{
    const char* what;
    std::function<kavel::AnnotatedElement*()> makePlace;
    const char* toolClass;
    bool localOnly;
    // Where the new tool goes: "root", "place", "mid" or "leaf".
    const char* home;
};

// A new animation bank goes to the nearest composition, group, 3D group or
// scene; a link or parameter bank to the content root; with localOnly, to
// the start element.
TEST_F(ToolLookups, CreatingPlacesEachBankWhereItsKindGoes)
{
    const auto scene = [] { return static_cast<kavel::AnnotatedElement*>(new kavel::Scene()); };
    const CreateCase cases[] = {
        {"animations in a scene", scene, "AnimationBank", false, "place"},
        {"animations in a group", [] { return static_cast<kavel::AnnotatedElement*>(new kavel::GroupRenderable()); },
         "AnimationBank", false, "place"},
        {"animations in a 3D group", [] { return static_cast<kavel::AnnotatedElement*>(new kavel::Group3d()); },
         "AnimationBank", false, "place"},
        {"animations under a plain element", [] { return static_cast<kavel::AnnotatedElement*>(new LookupNode()); },
         "AnimationBank", false, "root"},
        {"links", scene, "LinkBank", false, "root"},
        {"parameters", scene, "ParameterBank", false, "root"},
        {"links, local only", scene, "LinkBank", true, "leaf"},
        {"animations, local only", scene, "AnimationBank", true, "leaf"},
    };
    for (const CreateCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        LookupTree tree(c.makePlace());
        const std::pair<const char*, kavel::AnnotatedElement*> homes[] = {
            {"root", tree.root.get()}, {"place", tree.place}, {"mid", tree.mid}, {"leaf", tree.leaf}};
        std::vector<int> before;
        for (const auto& [name, element] : homes)
            before.push_back(element->tools.size());
        reported.clear();
        kavel::Tool* made = kavel::createTool(&tree.leaf->label, qix::findClass(c.toolClass), c.localOnly);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getClassName(), c.toolClass);
        for (size_t i = 0; i < std::size(homes); ++i)
        {
            const bool isHome = juce::String(homes[i].first) == c.home;
            EXPECT_EQ(homes[i].second->tools.size(), before[i] + (isHome ? 1 : 0)) << homes[i].first;
            if (isHome)
            {
                EXPECT_EQ(homes[i].second->tools.getElement(before[i]), made);
            }
        }
        const juce::String transaction = "Transaction Create " + qix::findClass(c.toolClass)->getFriendlyName();
        EXPECT_NE(std::find_if(reported.begin(), reported.end(),
                               [&](const juce::String& line) { return line.contains(transaction); }),
                  reported.end())
            << transaction;
    }
}

// A composition and a document's top element are places of new animation
// banks too; findOrCreate finds before it creates.
TEST_F(ToolLookups, CompositionsAndDocumentTopsTakeNewAnimationBanks)
{
    qix::Ref<kavel::Compo> compo(new kavel::Compo());
    auto* inner = new LookupNode();
    compo->renderables.append(inner, false);
    kavel::Tool* bank = kavel::createTool(inner, kavel::AnimationBank::getStaticClass(), false);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->getOwner(), &compo->tools);
    EXPECT_EQ(kavel::findOrCreateTool(inner, kavel::AnimationBank::getStaticClass(), false, true), bank);
    EXPECT_EQ(compo->tools.size(), 1);

    qix::Ref<kavel::Document> document(new kavel::Document(juce::File(), LookupNode::getStaticClass()));
    auto* top = new LookupNode();
    document->content.set(top, false);
    auto* below = new LookupNode();
    top->children.append(below, false);
    auto* deeper = new LookupNode();
    below->children.append(deeper, false);
    kavel::Tool* topBank = kavel::findOrCreateTool(deeper, kavel::AnimationBank::getStaticClass(), false, true);
    ASSERT_NE(topBank, nullptr);
    EXPECT_EQ(topBank->getOwner(), &top->tools);
}

// Nothing is created without an annotated element to hold it, or for a
// class that makes no tool; the instance made is deleted.
TEST_F(ToolLookups, CreatingWhereNoToolsVectorTakesItCreatesNothing)
{
    qix::Ref<qix::Real> loose(new qix::Real());
    // The class's prototype, made at the first creation, stays.
    ASSERT_NE(LookupCountedTool::getStaticClass()->getPrototype(), nullptr);
    const int alive = LookupCountedTool::alive;
    EXPECT_EQ(kavel::createTool(loose.get(), LookupCountedTool::getStaticClass(), false), nullptr);
    EXPECT_EQ(LookupCountedTool::alive, alive) << "the instance made went";
    EXPECT_EQ(kavel::findToolsVector(loose.get(), false, true), nullptr);
    EXPECT_EQ(kavel::createTool(nullptr, LookupCountedTool::getStaticClass(), false), nullptr);
    LookupTree tree(new LookupNode());
    EXPECT_EQ(kavel::createTool(tree.leaf, qix::findClass("Bank"), false), nullptr) << "abstract";
    EXPECT_EQ(kavel::createTool(tree.leaf, nullptr, false), nullptr);
    EXPECT_EQ(kavel::findOrCreateTool(tree.leaf, nullptr, false, false), nullptr);
    EXPECT_EQ(kavel::findToolsVector(tree.leaf, true, false), &tree.leaf->tools);
    EXPECT_EQ(kavel::findToolsVector(tree.leaf, false, true), &tree.root->tools);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
