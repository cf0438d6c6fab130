#pragma once

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>

#include <vector>

namespace kavel
{
// The numbers of a ".mat" file, one per line, in file order.
class MatFileContent : public qix::Object
{
public:
    std::vector<float> values;

    // Splits the text at line feeds, carriage returns and CR LF pairs (text
    // after the last separator is the last line, so a final line break
    // gives a last 0) and reads the leading number of each line.
    void parse(const juce::String& text);

    QIX_CLASS(MatFileContent, Object)
};

// A ".mat" file of the data tree: text, one number a line.
class MatFile : public DataFile
{
public:
    using DataFile::DataFile;

    QIX_CLASS(MatFile, DataFile, .attributes = {{"fileContent", "MatFileContent"}, {"extension", "\"mat\""}})
};

// Reads a ".mat" file: the whole text (UTF-16 by its byte-order mark, UTF-8
// with or without one, else 8-bit), refused when empty.
class MatFileFormat : public FileFormatOf<MatFileContent>
{
public:
    juce::StringArray getExtensions() const override { return {"mat"}; }
    bool canRead(FileFormatInput& input) const override;
    qix::Object* read(FileFormatInput& input) const override;

private:
    using Base = FileFormatOf<MatFileContent>;
    QIX_CLASS(MatFileFormat, Base)
};

using MatFileLoaderElement = FileLoaderElement<Tool, MatFileContent>;

// Plays a ".mat" file as a step curve along its own transport: value i holds
// from i / rate to (i + 1) / rate seconds, rate being the transport's time
// base, and 0 after the last one. The value goes through the modifiers into
// the targets when the content arrives, when the position moves and when a
// modifier asks its host for an update.
class ReferencedMatFileParameter : public MatFileLoaderElement, public LinkHost
{
public:
    StandalonePlayableCueTransport transport;
    qix::OwnedVector<LinkModifier> modifiers;
    qix::OwnedVector<LinkTarget> targets;

    // The value the curve holds at a position; 0 without content.
    float getValueAt(double position) const;
    // The samples per second of the transport's time base.
    double getRate() const;

    qix::Object* findTransport() const override { return const_cast<StandalonePlayableCueTransport*>(&transport); }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void update(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    void onContentChanged() override;

    QIX_CLASS(ReferencedMatFileParameter, Tool,
              .members = {{QIX_MEMBER(transport)},
                          {QIX_MEMBER(modifiers)},
                          {QIX_MEMBER(targets)},
                          {.name = "file",
                           .member = static_cast<ContentFileReference<MatFileContent> ReferencedMatFileParameter::*>(
                               &MatFileLoaderElement::file),
                           .type = "FileReference(MatFileContent)"}})
};

// Offered for the files the ".mat" format reads: a parameter playing the file.
class MatFileToReferencedMatFileParameter
    : public qix::Converter<MatFile, qix::OwnedPointer<ReferencedMatFileParameter>>
{
public:
    bool canConvertTyped(const MatFile& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const MatFile& source,
                      qix::OwnedPointer<ReferencedMatFileParameter>& target) const override;
    juce::String toString() const override { return "Reference Matlab Curve"; }

private:
    using Base = qix::Converter<MatFile, qix::OwnedPointer<ReferencedMatFileParameter>>;
    QIX_CLASS(MatFileToReferencedMatFileParameter, Base)
};
} // namespace kavel
