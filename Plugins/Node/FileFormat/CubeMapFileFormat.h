#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <graphics/ColorBuffer.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <array>

namespace kavel
{
// The six faces of a cube map as CPU images, in the order +X, -X, +Y, -Y,
// +Z, -Z.
class CubeMapColor2dBuffers : public qix::Object
{
public:
    qix::OwnedPointer<graphics::Color2dBuffer> positiveXFace;
    qix::OwnedPointer<graphics::Color2dBuffer> negativeXFace;
    qix::OwnedPointer<graphics::Color2dBuffer> positiveYFace;
    qix::OwnedPointer<graphics::Color2dBuffer> negativeYFace;
    qix::OwnedPointer<graphics::Color2dBuffer> positiveZFace;
    qix::OwnedPointer<graphics::Color2dBuffer> negativeZFace;

    // The face of that index, 0 to 5.
    qix::OwnedPointer<graphics::Color2dBuffer>& getFace(int index);

    QIX_CLASS(CubeMapColor2dBuffers, Object,
              .members = {{QIX_MEMBER(positiveXFace)},
                          {QIX_MEMBER(negativeXFace)},
                          {QIX_MEMBER(positiveYFace)},
                          {QIX_MEMBER(negativeYFace)},
                          {QIX_MEMBER(positiveZFace)},
                          {QIX_MEMBER(negativeZFace)}})
};

// A ".cubemap" directory of six images named after their faces: "pos" or
// "neg" (negative wins when both are there) and "x.", "y." or "z." (in that
// order of precedence), as posx.jpg or sky_neg_y.png. Each face is read by
// the image format of its extension.
class CubeMapFileFormat : public FileFormatOf<CubeMapColor2dBuffers>
{
public:
    using FacePaths = std::array<juce::File, 6>;

    // The face a file name stands for, 0 to 5; -1 for none.
    static int getFaceIndex(const juce::String& fileName);
    // The face each name gives, empty where none: names are taken in their
    // sorted order, so that of two for one face the later name wins whatever
    // order they come in.
    static std::array<juce::String, 6> chooseFaceNames(juce::StringArray names);
    // The face files among the directory's files (hidden ones included),
    // unset where none matched, chosen by their names as above.
    static FacePaths findFaceFiles(const juce::File& directory);

    juce::String getFormatName() const override { return "Cube Map Directory"; }
    juce::StringArray getExtensions() const override { return {"cubemap"}; }
    // A directory whose six faces are all there.
    bool canRead(FileFormatInput& input) const override;
    qix::Object* read(FileFormatInput& input) const override;

private:
    using Base = FileFormatOf<CubeMapColor2dBuffers>;
    QIX_CLASS(CubeMapFileFormat, Base)
};
} // namespace kavel
