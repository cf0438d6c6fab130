#pragma once

#include <KavelSDK/Element/Tool.h>

#include <qix/ObjectOwnedVector.h>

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

    QIX_CLASS(AnnotatedElement, Element, .abstract = true,
              .members = {{QIX_MEMBER(tools), .attributes = {{"excludeFromPresets", "True"}}}})
};
} // namespace kavel
