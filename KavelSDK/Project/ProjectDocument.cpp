#include <KavelSDK/Project/ProjectDocument.h>

#include <KavelSDK/Project/Project.h>

namespace kavel
{
namespace
{
void makeProjectDocumentClassIts(ProjectDocument& document)
{
    if (qix::Class* c = ProjectDocument::getStaticClass())
        document.setClass(c);
}
} // namespace

ProjectDocument::ProjectDocument()
{
    makeProjectDocumentClassIts(*this);
}

ProjectDocument::ProjectDocument(const juce::File& file) : Document(file, Project::getStaticClass())
{
    makeProjectDocumentClassIts(*this);
}
} // namespace kavel
