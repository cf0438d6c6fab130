// The names of the reference elements the node plug-in and the SDK offer
// (modifier, vertex mask, generator, renderable) when references lead round
// to each other, and when they only follow one another.

#include "Plugins/Node/NodePluginTestSupport.h"

#include <KavelSDK/Element/ElementReferencer.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ReferenceNaming : public nodeplugintest::NodePluginTest
{
};

kavel::ElementReferencer* referencerOf(kavel::Element& reference)
{
    return dynamic_cast<kavel::ElementReferencer*>(reference.getVariableByName("referencer"));
}

// References of one class, each held by a pointer of its own; `link` points
// one at the pointer of another.
struct References
{
    std::vector<std::unique_ptr<qix::OwnedPointer<kavel::Element>>> holders;
    std::vector<kavel::Element*> elements;

    References(const char* className, int count, bool shared)
    {
        for (int i = 0; i < count; ++i)
        {
            qix::Class* c = qix::findClass(className);
            auto* element = c != nullptr ? qix::Object::castTo<kavel::Element>(c->createObject()) : nullptr;
            if (element == nullptr)
                return;
            holders.push_back(std::make_unique<qix::OwnedPointer<kavel::Element>>());
            holders.back()->set(element, false);
            elements.push_back(element);
            if (kavel::ElementReferencer* referencer = referencerOf(*element))
                referencer->shared.setValue(shared, false);
        }
    }
    ~References()
    {
        // The addresses let go of the pointers before the pointers let go of the references.
        for (kavel::Element* element : elements)
            if (kavel::ElementReferencer* referencer = referencerOf(*element))
                referencer->address.setInternalElement(nullptr);
        holders.clear();
    }
    bool link(int from, int to)
    {
        kavel::ElementReferencer* referencer = referencerOf(*elements[from]);
        if (referencer == nullptr)
            return false;
        referencer->address.setInternalElement(holders[to].get());
        referencer->address.refresh();
        return referencer->address.getTarget() == elements[to];
    }
};

juce::String bracketed(const juce::String& text, int depth, bool shared)
{
    juce::String result = text;
    for (int i = 0; i < depth; ++i)
        result = (shared ? "[[" : "[") + result + (shared ? "]]" : "]");
    return result;
}

struct ReferenceClass
{
    const char* name;
    bool canShare;
};

const ReferenceClass referenceClasses[] = {{"ReferenceNodeModifier", false},
                                           {"ReferenceVertexMask", true},
                                           {"ReferenceNodeGenerator", false},
                                           {"ReferenceRenderable", true}};
} // namespace

// Each reference of a ring shows the others once and then itself by its
// class, in the brackets of its mode; before, the names went round for ever.
TEST_F(ReferenceNaming, ReferencesInATwoOrThreeRingAreNamedRoundItOnceAndTheOneMetAgainByItsClass)
{
    for (const ReferenceClass& referenceClass : referenceClasses)
        for (const bool shared : {false, true})
            for (const int length : {1, 2, 3})
            {
                if (shared && !referenceClass.canShare)
                    continue;
                SCOPED_TRACE(juce::String(referenceClass.name) + " " + juce::String(length)
                             + (shared ? " shared" : " private"));
                References ring(referenceClass.name, length, shared);
                ASSERT_EQ(static_cast<int>(ring.elements.size()), length);
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE(ring.link(i, (i + 1) % length)) << i;
                const juce::String expected = bracketed(ring.elements[0]->getClassFriendlyName(), length, shared);
                for (int i = 0; i < length; ++i)
                {
                    kavel::Element& reference = *ring.elements[i];
                    EXPECT_EQ(reference.getFriendlyName(), expected) << i;
                    EXPECT_EQ(referencerOf(reference)->address.toString(), expected) << i;
                    EXPECT_EQ(referencerOf(reference)->toString(), bracketed(expected, 1, shared)) << i;
                }
            }
}

// A reference to a labelled one that points nowhere: the texts of before.
TEST_F(ReferenceNaming, AReferenceFollowingAnotherWithoutARingIsNamedAfterIt)
{
    for (const ReferenceClass& referenceClass : referenceClasses)
    {
        SCOPED_TRACE(referenceClass.name);
        References chain(referenceClass.name, 2, false);
        ASSERT_EQ(chain.elements.size(), 2u);
        chain.elements[1]->label.setValue("Lamp", false);
        ASSERT_TRUE(chain.link(0, 1));
        EXPECT_EQ(chain.elements[0]->getFriendlyName(), "[Lamp]");
        EXPECT_EQ(chain.elements[0]->getDefaultFriendlyName(), "[Lamp]");
        EXPECT_EQ(referencerOf(*chain.elements[0])->address.toString(), "Lamp");
        EXPECT_EQ(chain.elements[1]->getFriendlyName(), "Lamp");
        EXPECT_EQ(chain.elements[1]->getDefaultFriendlyName(), "[<detached>]");
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
