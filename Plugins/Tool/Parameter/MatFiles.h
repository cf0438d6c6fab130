#pragma once

#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// ".mat" files, text files of one number a line, with the tool that plays
// one as a curve through links. The classes are declared so that documents
// holding them load; reading the files and playing them join them with
// their module: the format reads nothing yet and the conversion is offered
// for no file.
class MatFileContent : public qix::Object
{
public:
    QIX_CLASS(MatFileContent, Object)
};

class MatFile : public DataFile
{
public:
    QIX_CLASS(MatFile, DataFile, .attributes = {{"fileContent", "MatFileContent"}, {"extension", "\"mat\""}})
};

class MatFileFormat : public FileFormatOf<MatFileContent>
{
public:
    juce::StringArray getExtensions() const override { return {"mat"}; }
    qix::Object* read(FileFormatInput& /*input*/) const override { return nullptr; }

private:
    using Base = FileFormatOf<MatFileContent>;
    QIX_CLASS(MatFileFormat, Base)
};

class ReferencedMatFileParameter : public Tool, public LinkHost
{
public:
    qix::OwnedVector<LinkModifier> modifiers;
    qix::OwnedVector<LinkTarget> targets;

    QIX_CLASS(ReferencedMatFileParameter, Tool, .members = {{QIX_MEMBER(modifiers)}, {QIX_MEMBER(targets)}})
};

class MatFileToReferencedMatFileParameter
    : public qix::Converter<MatFile, qix::OwnedPointer<ReferencedMatFileParameter>>
{
public:
    bool canConvertTyped(const MatFile& /*source*/) const override { return false; }
    bool convertTyped(qix::ExecutionContext& /*context*/, const MatFile& /*source*/,
                      qix::OwnedPointer<ReferencedMatFileParameter>& /*target*/) const override
    {
        return false;
    }
    juce::String toString() const override { return "Reference Matlab Curve"; }

private:
    using Base = qix::Converter<MatFile, qix::OwnedPointer<ReferencedMatFileParameter>>;
    QIX_CLASS(MatFileToReferencedMatFileParameter, Base)
};
} // namespace kavel
