#pragma once

#include <KavelSDK/Engine/RenderToFiles.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>

#include <graphics/PixelFormat.h>

#include <cstdint>
#include <vector>

namespace kavel
{
// The quality of a JPEG image sequence's pictures.
class JpegQuality : public qix::Enumeration
{
public:
    enum : int32_t
    {
        qualitySuperb = 0,
        qualityGood = 1,
        qualityNormal = 2,
        qualityAverage = 3,
        qualityBad = 4
    };

    QIX_ENUMERATION(JpegQuality, .elements = {{"qualitySuperb", qualitySuperb, "Superb 100%"},
                                              {"qualityGood", qualityGood, "Good 75%"},
                                              {"qualityNormal", qualityNormal, "Normal 50%"},
                                              {"qualityAverage", qualityAverage, "Average 25%"},
                                              {"qualityBad", qualityBad, "Bad 10%"}})
};

// How much of a JPEG picture's colour is kept beside its brightness.
class JpegSubSampling : public qix::Enumeration
{
public:
    enum : int32_t
    {
        subSampling411 = 0,
        subSampling420 = 1,
        subSampling422 = 2,
        subSampling444 = 3
    };

    QIX_ENUMERATION(JpegSubSampling, .elements = {{"subSampling411", subSampling411},
                                                  {"subSampling420", subSampling420},
                                                  {"subSampling422", subSampling422},
                                                  {"subSampling444", subSampling444}})
};

// How hard a PNG image sequence's pictures are compressed.
class PngCompression : public qix::Enumeration
{
public:
    enum : int32_t
    {
        compressionBestSpeed = 0,
        compressionNormal = 1,
        compressionBestSize = 2,
        compressionNone = 3
    };

    QIX_ENUMERATION(PngCompression, .elements = {{"compressionBestSpeed", compressionBestSpeed},
                                                 {"compressionNormal", compressionNormal},
                                                 {"compressionBestSize", compressionBestSize},
                                                 {"compressionNone", compressionNone}})
};

class JpegFreeImageEncoderParameters : public qix::Object
{
public:
    JpegQuality quality;
    JpegSubSampling subSampling{JpegSubSampling::subSampling444};
    qix::Boolean progressive;
    qix::Boolean optimize;
    qix::Boolean baseLine{true};

    QIX_CLASS(JpegFreeImageEncoderParameters, Object,
              .members = {{QIX_MEMBER(quality)},
                          {QIX_MEMBER(subSampling), .attributes = {{"default", "\"subSampling444\""}}},
                          {QIX_MEMBER(progressive)},
                          {QIX_MEMBER(optimize)},
                          {QIX_MEMBER(baseLine), .attributes = {{"default", "True"}}}})
};

class PngFreeImageEncoderParameters : public qix::Object
{
public:
    PngCompression compression;
    qix::Boolean exportAlpha{true};
    qix::Boolean interlaced;

    QIX_CLASS(PngFreeImageEncoderParameters, Object,
              .members = {{QIX_MEMBER(compression)},
                          {QIX_MEMBER(exportAlpha), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(interlaced)}})
};

class TargaFreeImageEncoderParameters : public qix::Object
{
public:
    qix::Boolean exportAlpha;
    qix::Boolean compressed;

    QIX_CLASS(TargaFreeImageEncoderParameters, Object, .members = {{QIX_MEMBER(exportAlpha)}, {QIX_MEMBER(compressed)}})
};

// Writes each picture as one image file through FreeImage. The pictures are
// read back in FreeImage's own layout (blue, green, red and, with alpha,
// alpha; 8 bits each; the bottom row first), so that encoding one is a copy
// into a bitmap and a save into memory; the base puts the bytes in place.
class FreeImageImageSequenceRenderToFilesEncoder : public ImageSequenceRenderToFilesEncoder
{
public:
    // bgra when the file keeps alpha, else bgr; bottom to top, 8-bit.
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    // Encodes the first buffer as one file of the format. Refused, reading
    // nothing, without a buffer or for a compressed buffer or one of other
    // than 8, 24 or 32 bits per pixel ("unsupported image format", added to
    // the error text); a buffer whose pixels cannot be read gives "Could not
    // access to image pixels", a save that fails "Could not save image
    // pixels" (each in place of the error text). Rows stored top to bottom
    // are turned over while they are copied, so the file looks the same
    // either way.
    bool encodeImage(const std::vector<graphics::Color2dBuffer*>& buffers, juce::OutputStream& stream,
                     juce::String& errorText) override;

    // FreeImage's number of the file format.
    virtual int getFreeImageFormat() const = 0;
    // Whether the pictures are read back and saved with their alpha.
    virtual bool exportsAlpha() const = 0;
    // FreeImage's save flags, from the parameters as they are now.
    virtual int getSaveFlags() const = 0;

    QIX_CLASS(FreeImageImageSequenceRenderToFilesEncoder, ImageSequenceRenderToFilesEncoder, .abstract = true)
};

// JPEG keeps no alpha. Without parameters of its own class, the declared
// defaults apply.
class JpegFreeImageImageSequenceRenderToFilesEncoder : public FreeImageImageSequenceRenderToFilesEncoder
{
public:
    int getFreeImageFormat() const override;
    bool exportsAlpha() const override { return false; }
    int getSaveFlags() const override;

    // The flags of these values: the quality and sub-sampling elements'
    // flags and a bit for each option.
    static int computeSaveFlags(int64_t quality, int64_t subSampling, bool progressive, bool optimize, bool baseLine);

    QIX_CLASS(JpegFreeImageImageSequenceRenderToFilesEncoder, FreeImageImageSequenceRenderToFilesEncoder)
};

class PngFreeImageImageSequenceRenderToFilesEncoder : public FreeImageImageSequenceRenderToFilesEncoder
{
public:
    int getFreeImageFormat() const override;
    bool exportsAlpha() const override;
    int getSaveFlags() const override;

    static int computeSaveFlags(int64_t compression, bool interlaced);

    QIX_CLASS(PngFreeImageImageSequenceRenderToFilesEncoder, FreeImageImageSequenceRenderToFilesEncoder)
};

class TargaFreeImageImageSequenceRenderToFilesEncoder : public FreeImageImageSequenceRenderToFilesEncoder
{
public:
    int getFreeImageFormat() const override;
    bool exportsAlpha() const override;
    int getSaveFlags() const override;

    QIX_CLASS(TargaFreeImageImageSequenceRenderToFilesEncoder, FreeImageImageSequenceRenderToFilesEncoder)
};

class JpegFreeImageRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(JpegFreeImageRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Jpeg Image Sequence\""},
                             {"fileExtension", "\".jpg\""},
                             {"outputsMultipleFiles", "True"},
                             {"encoderParameters", "JpegFreeImageEncoderParameters"},
                             {"encoder", "JpegFreeImageImageSequenceRenderToFilesEncoder"}})
};

class PngFreeImageRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(PngFreeImageRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Png Image Sequence\""},
                             {"fileExtension", "\".png\""},
                             {"outputsMultipleFiles", "True"},
                             {"encoderParameters", "PngFreeImageEncoderParameters"},
                             {"encoder", "PngFreeImageImageSequenceRenderToFilesEncoder"}})
};

class TargaFreeImageRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(TargaFreeImageRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Targa Image Sequence\""},
                             {"fileExtension", "\".tga\""},
                             {"outputsMultipleFiles", "True"},
                             {"encoderParameters", "TargaFreeImageEncoderParameters"},
                             {"encoder", "TargaFreeImageImageSequenceRenderToFilesEncoder"}})
};
} // namespace kavel
