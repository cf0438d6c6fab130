#pragma once

#include <Plugins/Layer/Isf/IsfFileContent.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileFormat.h>

namespace kavel
{
// An interactive shader file of the data tree; what it says of itself is
// kept by the directory cache once its content was read.
class IsfFile : public DataFile
{
public:
    qix::MultiLineString description;
    qix::StringObject credit;
    qix::StringVector categories;
    IsfShaderType type;

    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;

    QIX_CLASS(IsfFile, DataFile, .attributes = {{"fileContent", "IsfFileContent"}, {"extension", "\"fs\""}},
              .members = {{QIX_MEMBER(description), .readOnly = true},
                          {QIX_MEMBER(credit), .readOnly = true},
                          {QIX_MEMBER(categories), .readOnly = true},
                          {QIX_MEMBER(type), .readOnly = true}})
};

// Reads an interactive shader file, and the vertex shader beside it, into a
// parsed content.
class IsfFileFormat : public FileFormatOf<IsfFileContent>
{
public:
    juce::StringArray getExtensions() const override { return {"fs"}; }
    bool canRead(FileFormatInput& input) const override;
    qix::Object* read(FileFormatInput& input) const override;

    QIX_CLASS(IsfFileFormat, FileFormatOf<IsfFileContent>)
};
} // namespace kavel
