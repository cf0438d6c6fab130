#pragma once

#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectOwnedVector.h>

namespace kavel
{
// The document kind of ".project" files: its content is one project. It is
// stored as a directory, beside the files it lists as edited.
class ProjectDocument : public Document
{
public:
    ProjectDocument();
    explicit ProjectDocument(const juce::File& file);

    qix::OwnedVector<FileReference> editedFiles;

    // The class object's base is the document class generated for projects,
    // "Document(Project)", which has no C++ class of its own: the
    // declaration is spelled out rather than made by QIX_CLASS.
    struct DeclaredBase
    {
        static juce::String getClassExpression() { return "Document(Project)"; }
    };
    using QixThisClass = ProjectDocument;
    using QixBaseClass = DeclaredBase;
    static const qix::ClassDeclaration<ProjectDocument>& getClassDeclaration()
    {
        static const qix::ClassDeclaration<ProjectDocument> declaration = qix::detail::named(
            qix::ClassDeclaration<ProjectDocument>{.abstract = false, .members = {{QIX_MEMBER(editedFiles)}}},
            "ProjectDocument");
        return declaration;
    }
    static qix::Class* createClassObject() { return new qix::DeclaredClass<ProjectDocument>(); }
    QIX_DETAIL_CLASS_SLOT_ACCESSORS()
    qix::Class* computeClass() const override { return findClassFromTypeInfo(staticClassSlot()); }

private:
    [[no_unique_address]] qix::detail::MemberOwners<ProjectDocument> qixMemberOwners{this};
};
} // namespace kavel
