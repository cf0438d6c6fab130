#pragma once

#include <Plugins/Node/FileFormat/PC2FileContent.kglsl.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileFormat.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Number.h>

#include <cstdint>

namespace kavel
{
// A point cache: the positions of one mesh's points for a run of samples,
// sample after sample, point after point, x, y and z. The graphics card reads
// it through its dialect view; the members are its uniforms.
class PC2FileContent : public qix::Object
{
public:
    qix::Float32Buffer positions;
    qix::PositiveInteger numSamples;
    qix::PositiveInteger numVertices;

    // The largest number of points, and of samples, a cache may declare.
    static constexpr int32_t maximumCount = 1000000;
    // The largest number of floats the positions may hold.
    static constexpr int64_t maximumFloats = 2147483647;

    // Reads the ".pc2" file into this content: false with the reason in
    // message when it is no cache this reader takes (the content stays as it
    // was). A file a little short of its data (at most one sample) loads
    // with the missing floats at 0 and a warning in message.
    bool loadFromFile(const juce::File& file, juce::String& message);

    QIX_CLASS(PC2FileContent, Object,
              .attributes = {{"shaderSourceCode", shadersource::NodeFileFormat_PC2FileContent},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/FileFormat/PC2FileContent.kglsl\""}},
              // The counts reach the shaders as uniforms: a program is not
              // made again for each cache size.
              .members = {{QIX_MEMBER(positions)},
                          {QIX_MEMBER(numSamples), .attributes = {{"dynamic", "True"}}},
                          {QIX_MEMBER(numVertices), .attributes = {{"dynamic", "True"}}}})
};

// A ".pc2" file of the data tree. Its counts are kept with the file's cached
// information, written when an animation receives the content.
class PC2File : public DataFile
{
public:
    qix::PositiveInteger numVertices;
    qix::PositiveInteger numSamples;

    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;

    QIX_CLASS(PC2File, DataFile, .attributes = {{"fileContent", "PC2FileContent"}, {"extension", "\"pc2\""}},
              .members = {{QIX_MEMBER(numVertices)}, {QIX_MEMBER(numSamples)}})
};

class PC2FileFormat : public FileFormatOf<PC2FileContent>
{
public:
    juce::StringArray getExtensions() const override { return {"pc2"}; }
    // Whether the native file exists; its bytes are looked at by read.
    bool canRead(FileFormatInput& input) const override;
    // The content, or none after an error report; a short file loads with a
    // warning.
    qix::Object* read(FileFormatInput& input) const override;

private:
    using Base = FileFormatOf<PC2FileContent>;
    QIX_CLASS(PC2FileFormat, Base)
};
} // namespace kavel
