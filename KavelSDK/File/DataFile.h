#pragma once

#include <KavelSDK/File/File.h>

#include <graphics/PixelFormat.h>
#include <graphics/Vector.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/MemorySize.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <mutex>

namespace kavel
{
class DataRootDirectory;

// A file whose content is one object that a file format makes of it, loaded
// while the file has users and held behind the content lock, since other
// threads read it while the data service's thread may replace it.
class DataFile : public File
{
public:
    DataFile();
    explicit DataFile(const juce::File& file);
    ~DataFile() override;

    qix::MemorySize size;

    // The class attribute "fileContent" of the object's class, as a class.
    static const qix::Class* getContentClass(const qix::Object& object);
    const qix::Class* getContentClass() const { return getContentClass(*this); }

    bool loadContent() override;
    void unloadContent() override;
    void setContent(qix::Object* object);
    bool isContentLoaded() const override;
    // Runs the call with the content (none while unloaded) under the content lock.
    template <class Call>
    void withContent(Call&& call) const
    {
        const std::lock_guard<std::recursive_mutex> guard(contentLock);
        call(content.get());
    }

    void populate(qix::ExecutionContext& context) override;
    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;
    bool moveNativeFileTo(const juce::File& destination, File* destinationDirectory,
                          qix::ExecutionContext& context) override;
    bool cloneNativeFileTo(const juce::File& destination, File* destinationDirectory,
                           qix::ExecutionContext& context) override;

private:
    mutable std::recursive_mutex contentLock;
    qix::ObjectOwnedPointer content;

    // Whether the root holds the visualizer composition of the file's kind.
    bool hasVisualizer(DataRootDirectory& root) const;

    QIX_CLASS(DataFile, File, .abstract = false, .members = {{QIX_MEMBER(size), .readOnly = true}})
};

class ImageFile : public DataFile
{
public:
    qix::PixelSize resolution;
    graphics::PixelFormat pixelFormat;

    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;

    QIX_CLASS(ImageFile, DataFile, .attributes = {{"fileContent", "Color2dBuffer"}},
              .members = {{QIX_MEMBER(resolution), .readOnly = true}, {QIX_MEMBER(pixelFormat), .readOnly = true}})
};

class PsdImageFile : public ImageFile
{
    QIX_CLASS(PsdImageFile, ImageFile)
};

class VideoStreamInformations : public qix::Object
{
public:
    qix::StringObject codec;
    qix::PixelSize resolution;
    qix::PositiveInteger numFrames;
    qix::Rational timeBase{50, 1};
    graphics::PixelFormat pixelFormat;
    qix::PositiveInteger chunkCount;

    QIX_CLASS(VideoStreamInformations, Object,
              .members = {{QIX_MEMBER(codec)},
                          {QIX_MEMBER(resolution)},
                          {QIX_MEMBER(numFrames)},
                          {QIX_MEMBER(timeBase), .attributes = {{"default", "{p=50, q=1}"}}},
                          {QIX_MEMBER(pixelFormat)},
                          {QIX_MEMBER(chunkCount)}})
};

class AudioStreamInformations : public qix::Object
{
public:
    qix::StringObject codec;
    qix::PositiveInteger numChannels;
    qix::PositiveInteger numSamples;
    qix::PositiveInteger numSamplesPerFrame;
    qix::Rational timeBase{44100, 1};

    QIX_CLASS(AudioStreamInformations, Object,
              .members = {{QIX_MEMBER(codec)},
                          {QIX_MEMBER(numChannels)},
                          {QIX_MEMBER(numSamples)},
                          {QIX_MEMBER(numSamplesPerFrame)},
                          {QIX_MEMBER(timeBase), .attributes = {{"default", "{p=44100, q=1}"}}}})
};

class StreamFile : public DataFile
{
public:
    qix::Rational timeBase;
    qix::Seconds length;
    qix::OwnedVector<VideoStreamInformations> videoStreams;
    qix::OwnedVector<AudioStreamInformations> audioStreams;

    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;

    QIX_CLASS(StreamFile, DataFile,
              .members = {{QIX_MEMBER(timeBase), .readOnly = true},
                          {QIX_MEMBER(length), .readOnly = true},
                          {QIX_MEMBER(videoStreams), .readOnly = true},
                          {QIX_MEMBER(audioStreams), .readOnly = true}})
};

class AudioFile : public StreamFile
{
    QIX_CLASS(AudioFile, StreamFile, .attributes = {{"fileContent", "AudioVideoStreamFactory"}})
};

class VideoFile : public StreamFile
{
    QIX_CLASS(VideoFile, StreamFile, .attributes = {{"fileContent", "AudioVideoStreamFactory"}})
};

class Scene3dFile : public DataFile
{
public:
    qix::PositiveInteger lights, cameras, meshes, vertices, triangles;

    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;
    // Older caches kept a variable "information": it is skipped.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(Scene3dFile, DataFile, .attributes = {{"fileContent", "Scene3dGraph"}},
              .members = {{QIX_MEMBER(lights)},
                          {QIX_MEMBER(cameras)},
                          {QIX_MEMBER(meshes)},
                          {QIX_MEMBER(vertices)},
                          {QIX_MEMBER(triangles)}})
};

class SvgFile : public DataFile
{
    QIX_CLASS(SvgFile, DataFile, .attributes = {{"fileContent", "SvgContent"}})
};

class ColorLutFile : public DataFile
{
public:
    graphics::IVector3d resolution;

    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;

    QIX_CLASS(ColorLutFile, DataFile, .attributes = {{"fileContent", "Color3dBuffer"}},
              .members = {{QIX_MEMBER(resolution), .readOnly = true}})
};

class TextFile : public DataFile
{
    QIX_CLASS(TextFile, DataFile, .attributes = {{"fileContent", "String"}})
};

class XmlFile : public DataFile
{
    QIX_CLASS(XmlFile, DataFile, .attributes = {{"fileContent", "Xml"}})
};

class KiwiFile : public DataFile
{
    QIX_CLASS(KiwiFile, DataFile, .attributes = {{"fileContent", "State"}})
};

class CubeMapFile : public DataFile
{
    QIX_CLASS(CubeMapFile, DataFile, .attributes = {{"fileContent", "CubeMapColor2dBuffers"}})
};

// Whether the file is a 3D scene file in one of the formats whose scenes are
// not offered as referenced node generators (3ds, dxf, lwo, stl).
bool hasExcludedScene3dExtension(const File& file);

// One instance of every registered kind of data file, so that kinds the
// extension table does not know claim files by their class attribute
// "extension" (extensions without dot, separated by ";").
class DataFiles : public qix::AutoDeclaredSingletons
{
public:
    static DataFiles& getInstance();
    ~DataFiles() override;

    // A new file of the first kind whose extensions hold the path's
    // lower-cased extension (compared case-sensitively); none without one.
    File* createFileForNativeFile(const juce::File& path) const;

private:
    DataFiles() : AutoDeclaredSingletons("DataFile") {}
};
} // namespace kavel
