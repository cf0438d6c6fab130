#include <KavelSDK/Element/Tool.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/File/DataService.h>

#include <qix/core/ClassRegistry.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/runtime/Service.h>

namespace kavel
{
bool DescriptionTool::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Old documents kept a preview picture here; it is no longer read.
    if (name == "preview")
        return true;
    return Tool::loadVariable(importer, name);
}

void DescriptionTool::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if ((variable == &author || variable == &description) && isDataServiceThread())
    {
        AnnotatedElement* annotated = nullptr;
        for (qix::Object* o = getOwner(); o != nullptr && annotated == nullptr; o = o->getOwner())
            annotated = castTo<AnnotatedElement>(o);
        if (annotated != nullptr && isDocumentContent(annotated))
        {
            qix::Object* document = annotated->getOwner()->getOwner();
            if (auto* documentAuthor = castTo<qix::StringObject>(document->getVariableByName("author")))
                documentAuthor->setValue(author.getValue(), true);
            if (auto* documentDescription = castTo<qix::StringObject>(document->getVariableByName("description")))
                documentDescription->setValue(description.getValue(), true);
        }
    }
    Tool::variableChanged(variable, origin);
}
} // namespace kavel
