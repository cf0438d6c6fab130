#pragma once

#include <KavelSDK/Element/Tool.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/State.h>

#include <vector>

namespace kavel
{
// The element base of most document classes: an element with a list of
// tools, among which it also looks for the transport that drives it.
class AnnotatedElement : public Element
{
public:
    AnnotatedElement() = default;
    ~AnnotatedElement() override;

    qix::OwnedVector<Tool> tools;

    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    qix::Object* findTransport() const override;

    Tool* findTool(const qix::Class* toolClass) const;
    Tool* findToolByName(const juce::String& name) const;
    std::vector<Tool*> findTools(const qix::Class* toolClass) const;

    // The nearest annotated element above the object whose tools are shown.
    static AnnotatedElement* findAnnotatedElementWithTools(const qix::Object* object);
    // Where the tool lookups of the bank family stop climbing.
    static Element* findToolSearchRoot(const qix::Object* object);

    // Older documents kept parameter tools loose in the tools: they move into
    // a parameter bank, which goes first.
    void groupLegacyParameterTools();

    // What became of a standalone player that an older document stored among
    // the tools or the animations.
    enum class StoredPlayer
    {
        adopted,
        transportHasOne,
        noTransport
    };
    // Makes the stored player (the entry holding `pointed`, of the resolved
    // class `playerClass`) the player of the element's transport, loaded
    // from the entry, when that transport has none.
    StoredPlayer adoptStoredPlayer(qix::ObjectImporter& importer, const qix::StatePtr& entry,
                                   const qix::StatePtr& pointed, const qix::Class* playerClass);

    QIX_CLASS(AnnotatedElement, Element, .abstract = true,
              .members = {{QIX_MEMBER(tools), .attributes = {{"excludeFromPresets", "True"}}}})
};
} // namespace kavel
