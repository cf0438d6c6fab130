// Render-to-files formats and encoders: the formats' attributes, output
// names and lookups; frames read back on the SDK's rendering service (Mesa)
// and written as numbered PNG files one frame behind; frame files written
// by processes killed at random instants.

#include "KavelSDK/Graphics/PixelEncoder/PixelEncoderTestSupport.h"
#include "KavelSDK/KillTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/RenderToFiles.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsOutput.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/state/StateFile.h>
#include <qix/values/Integer.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The parameters of the movie-like test format.
class TestMovieParameters : public qix::Object
{
public:
    qix::Integer quality{5};

    QIX_CLASS(TestMovieParameters, Object, .members = {{QIX_MEMBER(quality)}})
};

// A CPU encoder that keeps, for every frame it is asked to write, the
// number of buffers and the first buffer's first pixel.
class TestMovieEncoder : public kavel::CPURenderToFilesEncoder
{
public:
    struct Written
    {
        size_t numBuffers = 0;
        std::vector<uint8_t> firstPixel;
    };

    bool writeFrame(const std::vector<graphics::Color2dBuffer*>& buffers, juce::String& /*errorText*/) override
    {
        Written written;
        written.numBuffers = buffers.size();
        if (!buffers.empty() && buffers.front() != nullptr)
        {
            const std::vector<uint8_t> bytes = pixelencodertest::bytesOf(*buffers.front());
            written.firstPixel.assign(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size()));
        }
        writes.push_back(written);
        return true;
    }

    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override
    {
        formatAsked.add(juce::String(width) + "x" + juce::String(height) + "@" + juce::String(frameRate, 2));
        return pixelencodertest::makeFormat(graphics::PixelColorSpace::rgba);
    }

    std::vector<Written> writes;
    juce::StringArray formatAsked;

    QIX_CLASS(TestMovieEncoder, RenderToFilesEncoder)
};

// An image-sequence encoder writing PNG through JUCE; its read-backs can be
// made to fail, and an empty frame encodes to nothing.
class TestPngSequenceEncoder : public kavel::ImageSequenceRenderToFilesEncoder
{
public:
    bool encodeImage(const std::vector<graphics::Color2dBuffer*>& buffers, juce::OutputStream& stream,
                     juce::String& errorText) override
    {
        if (buffers.empty())
            return true;
        const juce::Image image = graphics::Color2dBuffer::copyToJuceImage(*buffers.front());
        if (!image.isValid() || !juce::PNGImageFormat().writeImageToStream(image, stream))
        {
            errorText += "Could not encode the image";
            return false;
        }
        return true;
    }

    graphics::PixelFormat getPixelFormat(int /*width*/, int /*height*/, double /*frameRate*/) override
    {
        return pixelencodertest::makeFormat(graphics::PixelColorSpace::rgba);
    }

    // The next read-backs to fail.
    int failingReadBacks = 0;

protected:
    std::vector<graphics::Color2dBuffer*> readBack(kavel::TexturePixelEncoder& encoder,
                                                   kavel::Texture& texture) override
    {
        if (failingReadBacks > 0)
        {
            --failingReadBacks;
            return {};
        }
        return CPURenderToFilesEncoder::readBack(encoder, texture);
    }

    QIX_CLASS(TestPngSequenceEncoder, ImageSequenceRenderToFilesEncoder)
};

// An image-sequence encoder whose files are the first buffer's bytes as
// they are: cheap to encode, so that writing the file is most of the work.
class TestRawSequenceEncoder : public kavel::ImageSequenceRenderToFilesEncoder
{
public:
    bool encodeImage(const std::vector<graphics::Color2dBuffer*>& buffers, juce::OutputStream& stream,
                     juce::String& /*errorText*/) override
    {
        if (buffers.empty() || buffers.front() == nullptr)
            return true;
        const graphics::Color2dBuffer& buffer = *buffers.front();
        const uint8_t* bytes = buffer.beginRead();
        const bool written = bytes != nullptr && stream.write(bytes, static_cast<size_t>(buffer.getDataSize()));
        buffer.endRead(bytes);
        return written;
    }

    graphics::PixelFormat getPixelFormat(int /*width*/, int /*height*/, double /*frameRate*/) override
    {
        return pixelencodertest::makeFormat(graphics::PixelColorSpace::rgba);
    }

    QIX_CLASS(TestRawSequenceEncoder, ImageSequenceRenderToFilesEncoder)
};

class TestMovieFormat : public kavel::RenderToFilesFormat
{
    QIX_CLASS(TestMovieFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Test Movie\""},
                             {"encoder", "TestMovieEncoder"},
                             {"encoderParameters", "TestMovieParameters"},
                             {"fileExtension", "\".mov\""}})
};

class TestPngSequenceFormat : public kavel::RenderToFilesFormat
{
    QIX_CLASS(TestPngSequenceFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Test PNG Sequence\""},
                             {"encoder", "TestPngSequenceEncoder"},
                             {"fileExtension", "\".png\""},
                             {"outputsMultipleFiles", "True"}})
};

// A format that describes nothing: the attributes' defaults.
class TestBareFormat : public kavel::RenderToFilesFormat
{
    QIX_CLASS(TestBareFormat, RenderToFilesFormat, .abstract = false, .attributes = {{"friendlyName", "\"Test Bare\""}})
};

class RenderToFilesTestLibrary : public qix::Library
{
public:
    RenderToFilesTestLibrary()
    {
        declare<TestMovieParameters>();
        declare<TestMovieEncoder>();
        declare<TestPngSequenceEncoder>();
        declare<TestRawSequenceEncoder>();
        declare<TestMovieFormat>();
        declare<TestPngSequenceFormat>();
        declare<TestBareFormat>();
    }
    ~RenderToFilesTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "RenderToFilesTest"; }
};

// A new empty folder, deleted with everything in it.
struct TemporaryFolder
{
    TemporaryFolder()
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-render-to-files-" + juce::String::toHexString(juce::Random().nextInt64()));
        folder.createDirectory();
    }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

// The names in the folder, sorted.
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(file.getFileName());
    names.sort(false);
    return names;
}

template <class T>
T* formatOf()
{
    kavel::RenderToFilesFormats& formats = kavel::RenderToFilesFormats::getInstance();
    for (int i = 0; i < formats.getNumInstances(); ++i)
        if (auto* format = dynamic_cast<T*>(formats.get(i)))
            return format;
    return nullptr;
}

// Errors reported to an execution context while it is watched (the context
// deletes the view it is given when the view is removed).
struct ReportedErrors
{
    struct View : qix::ExecutionContextView
    {
        explicit View(juce::StringArray& l) : lines(l) {}
        void error(const juce::String& text) override { lines.add(text); }
        juce::StringArray& lines;
    };

    explicit ReportedErrors(qix::ExecutionContext& watched) : context(watched), view(new View(errors))
    {
        context.addView(view);
    }
    ~ReportedErrors() { context.removeView(view); }
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;

    qix::ExecutionContext& context;
    juce::StringArray errors;
    View* view;
};

// --- formats -------------------------------------------------------------------------------------------------------

class OutputFormats : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new RenderToFilesTestLibrary());
        movie = formatOf<TestMovieFormat>();
        sequence = formatOf<TestPngSequenceFormat>();
        bare = formatOf<TestBareFormat>();
        ASSERT_NE(movie, nullptr);
        ASSERT_NE(sequence, nullptr);
        ASSERT_NE(bare, nullptr);
    }

    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("RenderToFilesTest");
        SdkTest::TearDown();
    }

    TestMovieFormat* movie = nullptr;
    TestPngSequenceFormat* sequence = nullptr;
    TestBareFormat* bare = nullptr;
    TemporaryFolder temporary;
};

TEST_F(OutputFormats, TheAttributesNameTheEncoderItsParametersTheExtensionAndTheFileCount)
{
    EXPECT_EQ(movie->getFileExtension(), ".mov");
    EXPECT_FALSE(movie->outputsMultipleFiles());
    EXPECT_EQ(movie->getEncoderParametersClass(), qix::findClass("TestMovieParameters"));
    EXPECT_EQ(sequence->getFileExtension(), ".png");
    EXPECT_TRUE(sequence->outputsMultipleFiles());
    EXPECT_EQ(sequence->getEncoderParametersClass(), nullptr);
    EXPECT_EQ(bare->getFileExtension(), "");
    EXPECT_FALSE(bare->outputsMultipleFiles());
    EXPECT_EQ(bare->getEncoderParametersClass(), nullptr);

    // A copy of the output file and a clone of the parameters, owned.
    const qix::NativeFile output(temporary.folder.getChildFile("show.mov"));
    TestMovieParameters parameters;
    parameters.quality.setValue(9);
    const qix::Ref<kavel::RenderToFilesEncoder> encoder = movie->createEncoder(output, &parameters);
    ASSERT_NE(dynamic_cast<TestMovieEncoder*>(encoder.get()), nullptr);
    EXPECT_EQ(encoder->getOwner(), nullptr);
    EXPECT_EQ(encoder->outputFile.getValue(), output.getValue());
    EXPECT_NE(&encoder->outputFile, &output);
    auto* cloned = dynamic_cast<TestMovieParameters*>(encoder->parameters.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, &parameters);
    EXPECT_EQ(cloned->quality.getValue(), 9);
    parameters.quality.setValue(2);
    EXPECT_EQ(cloned->quality.getValue(), 9);
    EXPECT_EQ(encoder->getOutputDirectory(), temporary.folder);

    // Its own output file is kept; no parameters leaves none.
    const qix::Ref<kavel::RenderToFilesEncoder> again = movie->createEncoder(encoder->outputFile, nullptr);
    ASSERT_NE(again.get(), nullptr);
    EXPECT_EQ(again->outputFile.getValue(), output.getValue());
    EXPECT_FALSE(again->parameters.isSet());

    EXPECT_NE(dynamic_cast<TestPngSequenceEncoder*>(sequence->createEncoder(output, nullptr).get()), nullptr);
    EXPECT_EQ(bare->createEncoder(output, nullptr).get(), nullptr) << "no encoder class";
}

TEST_F(OutputFormats, OutputNamesAreMadeLegalAndStayInsideTheFolder)
{
    const juce::File folder = temporary.folder;
    const juce::String long196 = juce::String::repeatedString("a", 196);
    struct Case
    {
        juce::String name;
        bool multiple;
        juce::String expected; // relative to the folder; empty for no file
    };
    const Case cases[] = {
        {"My Show: part 1", false, "My_Show_part_1.mov"},
        {"My Show: part 1", true, "My_Show_part_1/IMG_######.png"},
        // Cut to 128 characters, keeping the name's own extension.
        {long196 + ".abc", false, juce::String::repeatedString("a", 124) + ".abc.mov"},
        {long196 + "bcde", true, juce::String::repeatedString("a", 128) + "/IMG_######.png"},
        {"a\"#@,;:<>*^|?\\/b", false, "ab.mov"},
        {"a/../b", false, "a..b.mov"},
        {"~", false, "~.mov"},
        {"~root", true, "~root/IMG_######.png"},
        {"...", false, "....mov"},
        // Names that would be the folder itself or the one above it.
        {"..", false, ""},
        {"..", true, ""},
        {".", false, ""},
        {"", false, ""},
        {"", true, ""},
        {"/", false, ""},
        {"/..", true, ""},
        {"\\..", false, ""},
        {":.:.:", false, ""},
        {"#", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + (c.multiple ? " (multiple)" : ""));
        const kavel::RenderToFilesFormat& format = c.multiple ? static_cast<kavel::RenderToFilesFormat&>(*sequence)
                                                              : static_cast<kavel::RenderToFilesFormat&>(*movie);
        const juce::File made = format.makeOutputFile(folder, c.name);
        if (c.expected.isEmpty())
        {
            EXPECT_EQ(made, juce::File());
            EXPECT_FALSE(format.outputExists(folder, c.name));
            continue;
        }
        EXPECT_EQ(made.getFullPathName(), folder.getFullPathName() + "/" + c.expected);
        EXPECT_TRUE(made.isAChildOf(folder));
        if (c.multiple)
            EXPECT_EQ(made.getParentDirectory().getParentDirectory(), folder);
        else
            EXPECT_EQ(made.getParentDirectory(), folder);
    }
    EXPECT_EQ(kavel::RenderToFilesFormat::makeLegalOutputName(long196 + ".abc").length(), 128);
    EXPECT_EQ(movie->makeOutputFile(juce::File(), "show"), juce::File()) << "no folder";
}

TEST_F(OutputFormats, AnOutputExistsOnceItsFileOrOneFrameFileIsThere)
{
    const juce::File folder = temporary.folder;
    EXPECT_FALSE(movie->outputExists(folder, "My Show"));
    ASSERT_TRUE(folder.getChildFile("My_Show.mov").replaceWithText("movie"));
    EXPECT_TRUE(movie->outputExists(folder, "My Show"));
    EXPECT_FALSE(movie->outputExists(folder, "Other Show"));

    const juce::File frames = folder.getChildFile("My_Show");
    EXPECT_FALSE(sequence->outputExists(folder, "My Show")) << "no folder";
    ASSERT_TRUE(frames.createDirectory().wasOk());
    EXPECT_FALSE(sequence->outputExists(folder, "My Show")) << "empty folder";
    // Not frame files: another extension, another prefix, what a stopped
    // write leaves, a folder, a file further down.
    ASSERT_TRUE(frames.getChildFile("IMG_000001.jpg").replaceWithText("x"));
    ASSERT_TRUE(frames.getChildFile("take000001.png").replaceWithText("x"));
    ASSERT_TRUE(frames.getChildFile("temp_0a1b.IMG_000001.png").replaceWithText("x"));
    ASSERT_TRUE(frames.getChildFile("IMG_folder.png").createDirectory().wasOk());
    ASSERT_TRUE(frames.getChildFile("deeper/IMG_000001.png").create().wasOk());
    EXPECT_FALSE(sequence->outputExists(folder, "My Show"));
    ASSERT_TRUE(frames.getChildFile("IMG_000042.png").replaceWithText("x"));
    EXPECT_TRUE(sequence->outputExists(folder, "My Show"));

    // The folder's own parent holds frame files: ".." does not reach them.
    ASSERT_TRUE(folder.getChildFile("IMG_000001.png").replaceWithText("x"));
    EXPECT_FALSE(sequence->outputExists(frames, ".."));
    EXPECT_FALSE(sequence->outputExists(folder, "."));
}

TEST_F(OutputFormats, TheChoiceListsTheFormatsInOrderAndResolvesOnlyAFriendlyName)
{
    kavel::RenderToFilesFormatChoice choice;
    juce::StringArray choices;
    choice.getChoices(choices);
    EXPECT_EQ(choices, juce::StringArray({"Test Movie", "Test PNG Sequence", "Test Bare"}));
    struct Case
    {
        const char* text;
        kavel::RenderToFilesFormat* expected;
    };
    const Case cases[] = {{"Test Movie", movie},   {"Test PNG Sequence", sequence}, {"Test Bare", bare},
                          {"test movie", nullptr}, {"TestMovieFormat", nullptr},    {"", nullptr},
                          {"Test Movie ", nullptr}};
    for (const Case& c : cases)
    {
        choice.setValue(c.text, false);
        EXPECT_EQ(choice.getFormat(), c.expected) << c.text;
        EXPECT_EQ(kavel::RenderToFilesFormats::getInstance().findByFriendlyName(c.text), c.expected) << c.text;
    }
}

// --- frame file names ---------------------------------------------------------------------------------------------

TEST_F(OutputFormats, TheFrameNumberTakesThePlaceOfTheRunOfHashesAndIsNeverCut)
{
    const qix::Ref<kavel::RenderToFilesEncoder> made =
        sequence->createEncoder(qix::NativeFile(juce::File("/out/IMG_######.png")), nullptr);
    auto* encoder = dynamic_cast<TestPngSequenceEncoder*>(made.get());
    ASSERT_NE(encoder, nullptr);
    struct Case
    {
        const char* pattern;
        int64_t frame;
        const char* expected;
    };
    const Case cases[] = {
        {"/out/IMG_######.png", 1, "/out/IMG_000001.png"},
        {"/out/IMG_######.png", 1234567, "/out/IMG_1234567.png"},
        {"/out/take.png", 1, "/out/take1.png"},
        {"/out/take.png", 12, "/out/take12.png"},
        {"/out/a##b##.tga", 7, "/out/a07b##.tga"},
        {"/out/##", 3, "/out/03"},
        {"/out/~x#.png", 5, "/out/~x5.png"},
        {"/out/shot.v2.###.jpg", 45, "/out/shot.v2.045.jpg"},
    };
    for (const Case& c : cases)
    {
        encoder->outputFile.setValue(juce::File(c.pattern));
        EXPECT_EQ(encoder->getFrameFile(c.frame).getFullPathName(), c.expected) << c.pattern;
    }
}

// --- encoding on the rendering service --------------------------------------------------------------------------------

constexpr int frameWidth = 8, frameHeight = 4;

class RenderToFilesEncoding : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new RenderToFilesTestLibrary()); }

    void SetUp() override
    {
        SharedWholeStart::SetUp();
        if (HasFatalFailure())
            return;
        // The encoders read back with the application's context: the
        // rendering service's, on this thread.
        ASSERT_NE(graphics::getGraphicsContext(), nullptr);
        ASSERT_EQ(graphics::getGraphicsContext(), program->rendering()->graphicsContext.get());
        for (const glm::vec4& colour : {glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 1, 1),
                                        glm::vec4(1, 1, 0, 1), glm::vec4(0, 1, 1, 1)})
        {
            frames.push_back(std::make_unique<kavel::UniformTexture>());
            frames.back()->color.setValue(colour.r, colour.g, colour.b, colour.a);
            colours.push_back(juce::Colour::fromFloatRGBA(colour.r, colour.g, colour.b, colour.a));
        }
    }

    void TearDown() override
    {
        frames.clear();
        SharedWholeStart::TearDown();
    }

    // An encoder of the format writing the output of the name in the folder.
    template <class Encoder, class Format>
    qix::Ref<Encoder> makeEncoder(const juce::File& folder, const juce::String& name)
    {
        Format* format = formatOf<Format>();
        if (format == nullptr)
            return {};
        const qix::Ref<kavel::RenderToFilesEncoder> made =
            format->createEncoder(qix::NativeFile(format->makeOutputFile(folder, name)), nullptr);
        return qix::Ref<Encoder>(dynamic_cast<Encoder*>(made.get()));
    }

    // The colour of each pixel of a PNG file, which must be of the frame's size.
    static bool holdsColour(const juce::File& file, const juce::Colour& colour)
    {
        const juce::Image image = juce::ImageFileFormat::loadFrom(file);
        if (!image.isValid() || image.getWidth() != frameWidth || image.getHeight() != frameHeight)
            return false;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                if (image.getPixelAt(x, y).getARGB() != colour.getARGB())
                    return false;
        return true;
    }

    std::vector<std::unique_ptr<kavel::UniformTexture>> frames;
    std::vector<juce::Colour> colours;
    TemporaryFolder temporary;
};

TEST_F(RenderToFilesEncoding, EachFrameIsWrittenWhenTheNextIsAddedAndTheLastAtTheEnd)
{
    // The output folder and the one it lies in do not exist yet.
    const juce::File parent = temporary.folder.getChildFile("renders");
    const qix::Ref<TestPngSequenceEncoder> encoder =
        makeEncoder<TestPngSequenceEncoder, TestPngSequenceFormat>(parent, "Run 1");
    ASSERT_NE(encoder.get(), nullptr);
    const juce::File folder = parent.getChildFile("Run_1");
    juce::String errorText;
    ASSERT_TRUE(encoder->begin(frameWidth, frameHeight, 25.0, errorText)) << errorText;
    EXPECT_TRUE(folder.isDirectory());
    ASSERT_NE(encoder->getPixelEncoder(0), nullptr);
    ASSERT_NE(encoder->getPixelEncoder(1), nullptr);
    EXPECT_NE(encoder->getPixelEncoder(0), encoder->getPixelEncoder(1));
    EXPECT_EQ(encoder->getPixelEncoder(0)->getResolution(), glm::ivec2(frameWidth, frameHeight));

    const juce::StringArray expectedAfter[] = {{}, {"IMG_000001.png"}, {"IMG_000001.png", "IMG_000002.png"}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(encoder->getCurrentEncoderIndex(), i % 2) << "the encoders take the frames in turn";
        ASSERT_TRUE(encoder->addFrame(*frames[static_cast<size_t>(i)], errorText)) << errorText;
        EXPECT_EQ(namesIn(folder), expectedAfter[i]);
        EXPECT_TRUE(encoder->hasPendingFrame());
    }
    encoder->end();
    EXPECT_EQ(namesIn(folder), juce::StringArray({"IMG_000001.png", "IMG_000002.png", "IMG_000003.png"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(holdsColour(folder.getChildFile("IMG_00000" + juce::String(i + 1) + ".png"),
                                colours[static_cast<size_t>(i)]))
            << i;
    EXPECT_EQ(encoder->getPixelEncoder(0), nullptr);
    EXPECT_EQ(encoder->getPixelEncoder(1), nullptr);
    EXPECT_FALSE(encoder->hasPendingFrame());
    EXPECT_TRUE(errorText.isEmpty()) << errorText;

    // A second run goes on numbering, over the same files' folder.
    ASSERT_TRUE(encoder->begin(frameWidth, frameHeight, 25.0, errorText)) << errorText;
    ASSERT_TRUE(encoder->addFrame(*frames[3], errorText)) << errorText;
    encoder->end();
    EXPECT_EQ(encoder->getFrameCount(), 4);
    EXPECT_TRUE(holdsColour(folder.getChildFile("IMG_000004.png"), colours[3]));
    EXPECT_TRUE(holdsColour(folder.getChildFile("IMG_000001.png"), colours[0]));

    // Ended: nothing more is written.
    encoder->end();
    EXPECT_EQ(namesIn(folder).size(), 4);
    EXPECT_EQ(encoder->getFrameCount(), 4);
}

TEST_F(RenderToFilesEncoding, TheSubclassGetsEachFrameOnceOneBehindAndAnEmptyListWhenNothingWasAdded)
{
    const qix::Ref<TestMovieEncoder> encoder = makeEncoder<TestMovieEncoder, TestMovieFormat>(temporary.folder, "m");
    ASSERT_NE(encoder.get(), nullptr);
    juce::String errorText;
    ASSERT_TRUE(encoder->begin(frameWidth, frameHeight, 29.97, errorText)) << errorText;
    EXPECT_EQ(encoder->formatAsked, juce::StringArray("8x4@29.97"));
    encoder->end();
    ASSERT_EQ(encoder->writes.size(), 1u);
    EXPECT_EQ(encoder->writes[0].numBuffers, 0u);

    encoder->writes.clear();
    ASSERT_TRUE(encoder->begin(frameWidth, frameHeight, 60.0, errorText)) << errorText;
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(encoder->addFrame(*frames[static_cast<size_t>(i)], errorText)) << errorText;
        ASSERT_EQ(encoder->writes.size(), static_cast<size_t>(i));
    }
    encoder->end();
    ASSERT_EQ(encoder->writes.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        ASSERT_EQ(encoder->writes[i].numBuffers, 1u) << i;
        const juce::Colour c = colours[i];
        EXPECT_EQ(encoder->writes[i].firstPixel, std::vector<uint8_t>({c.getRed(), c.getGreen(), c.getBlue(), 255}))
            << i;
    }
    // No output file: nothing begins.
    encoder->outputFile.setValue(juce::File());
    errorText.clear();
    EXPECT_FALSE(encoder->begin(frameWidth, frameHeight, 60.0, errorText));
    EXPECT_EQ(errorText, "Invalid output directory : ");
    EXPECT_EQ(encoder->getPixelEncoder(0), nullptr);
}

TEST_F(RenderToFilesEncoding, AFolderThatCannotBeMadeOrAFileThatCannotBeWrittenIsReported)
{
    // A file where the output folder, or the folder above it, would be.
    ASSERT_TRUE(temporary.folder.getChildFile("Blocked").replaceWithText("in the way"));
    ASSERT_TRUE(temporary.folder.getChildFile("Above").replaceWithText("in the way"));
    struct Case
    {
        juce::File folder;
        juce::String name;
    };
    const Case cases[] = {{temporary.folder, "Blocked"}, {temporary.folder.getChildFile("Above"), "Run"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<TestPngSequenceEncoder> encoder =
            makeEncoder<TestPngSequenceEncoder, TestPngSequenceFormat>(c.folder, c.name);
        ASSERT_NE(encoder.get(), nullptr);
        juce::String errorText;
        EXPECT_FALSE(encoder->begin(frameWidth, frameHeight, 25.0, errorText));
        EXPECT_EQ(errorText, "Invalid output directory : " + encoder->getOutputDirectory().getFullPathName());
        ReportedErrors reported(qix::getCurrentExecutionContext());
        encoder->end();
        EXPECT_TRUE(reported.errors.isEmpty()) << "a failed begin leaves nothing to end";
        EXPECT_EQ(encoder->getFrameCount(), 0);
    }
    // A name that names no file gives an encoder that does not begin.
    const qix::Ref<TestPngSequenceEncoder> nameless =
        makeEncoder<TestPngSequenceEncoder, TestPngSequenceFormat>(temporary.folder, "..");
    ASSERT_NE(nameless.get(), nullptr);
    juce::String errorText;
    EXPECT_FALSE(nameless->begin(frameWidth, frameHeight, 25.0, errorText));
    EXPECT_EQ(errorText, "Invalid output directory : ");

    // A folder where a frame file would go: that frame is reported, the
    // numbering goes on, and so do the frames after it.
    const qix::Ref<TestPngSequenceEncoder> encoder =
        makeEncoder<TestPngSequenceEncoder, TestPngSequenceFormat>(temporary.folder, "Frames");
    const juce::File folder = temporary.folder.getChildFile("Frames");
    ASSERT_TRUE(folder.getChildFile("IMG_000001.png").createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("IMG_000003.png").createDirectory().wasOk());
    errorText.clear();
    ASSERT_TRUE(encoder->begin(frameWidth, frameHeight, 25.0, errorText)) << errorText;
    ASSERT_TRUE(encoder->addFrame(*frames[0], errorText));
    EXPECT_FALSE(encoder->addFrame(*frames[1], errorText));
    EXPECT_EQ(errorText,
              "Could not open this file for writing : " + folder.getChildFile("IMG_000001.png").getFullPathName());
    errorText.clear();
    EXPECT_TRUE(encoder->addFrame(*frames[2], errorText)) << errorText;
    EXPECT_TRUE(holdsColour(folder.getChildFile("IMG_000002.png"), colours[1]));

    // The last frame's failure reaches the calling thread's context.
    ReportedErrors reported(qix::getCurrentExecutionContext());
    encoder->end();
    EXPECT_EQ(reported.errors, juce::StringArray("Could not open this file for writing : "
                                                 + folder.getChildFile("IMG_000003.png").getFullPathName()));
    EXPECT_EQ(encoder->getFrameCount(), 3);
    // Nothing that a write leaves behind.
    EXPECT_EQ(namesIn(folder), juce::StringArray({"IMG_000001.png", "IMG_000002.png", "IMG_000003.png"}));
}

TEST_F(RenderToFilesEncoding, AFailedReadBackKeepsThePendingFrameForTheNextOneToWrite)
{
    const qix::Ref<TestPngSequenceEncoder> encoder =
        makeEncoder<TestPngSequenceEncoder, TestPngSequenceFormat>(temporary.folder, "Lossy");
    ASSERT_NE(encoder.get(), nullptr);
    const juce::File folder = temporary.folder.getChildFile("Lossy");
    juce::String errorText;
    ASSERT_TRUE(encoder->begin(frameWidth, frameHeight, 25.0, errorText)) << errorText;

    // The very first frame fails: nothing is pending yet.
    encoder->failingReadBacks = 1;
    EXPECT_FALSE(encoder->addFrame(*frames[4], errorText));
    EXPECT_EQ(errorText, "could not transform texture pixel format");
    EXPECT_FALSE(encoder->hasPendingFrame());
    errorText.clear();
    ASSERT_TRUE(encoder->addFrame(*frames[0], errorText)) << errorText;
    EXPECT_TRUE(namesIn(folder).isEmpty());

    // Two read-backs fail: red stays pending, untouched by the other encoder.
    encoder->failingReadBacks = 2;
    const int usedEncoder = encoder->getCurrentEncoderIndex();
    EXPECT_FALSE(encoder->addFrame(*frames[1], errorText));
    EXPECT_EQ(errorText, "could not transform texture pixel format");
    EXPECT_FALSE(encoder->addFrame(*frames[1], errorText));
    EXPECT_EQ(encoder->getCurrentEncoderIndex(), usedEncoder);
    EXPECT_TRUE(encoder->hasPendingFrame());
    EXPECT_TRUE(namesIn(folder).isEmpty());

    errorText.clear();
    ASSERT_TRUE(encoder->addFrame(*frames[2], errorText)) << errorText;
    EXPECT_TRUE(holdsColour(folder.getChildFile("IMG_000001.png"), colours[0]));

    // The last frame fails: `end` writes the one before it.
    encoder->failingReadBacks = 1;
    EXPECT_FALSE(encoder->addFrame(*frames[3], errorText));
    encoder->end();
    EXPECT_EQ(namesIn(folder), juce::StringArray({"IMG_000001.png", "IMG_000002.png"}));
    EXPECT_TRUE(holdsColour(folder.getChildFile("IMG_000002.png"), colours[2]));
    EXPECT_EQ(encoder->getFrameCount(), 2);
}

// --- frame files killed while they are written -----------------------------------------------------------------------

class FrameFileKills : public OutputFormats
{
protected:
    // 16 MiB a frame: the write is long enough for kills to land in it.
    static constexpr int width = 2048, height = 2048;

    static std::unique_ptr<graphics::OwnedColor2dBuffer> filled(uint8_t value)
    {
        auto buffer = std::make_unique<graphics::OwnedColor2dBuffer>(
            pixelencodertest::makeFormat(graphics::PixelColorSpace::rgba), width, height);
        uint8_t* bytes = buffer->beginWrite();
        std::memset(bytes, value, static_cast<size_t>(buffer->getRowSize()) * height);
        buffer->endWrite(bytes);
        return buffer;
    }
};

TEST_F(FrameFileKills, AFrameFileWriteKilledAnywhereLeavesTheOldFileOrTheNewOneWhole)
{
    const juce::File folder = temporary.folder.getChildFile("Killed");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    TestRawSequenceEncoder encoder;
    encoder.outputFile.setValue(folder.getChildFile("IMG_######.raw"));
    const juce::File file = encoder.getFrameFile(1);

    const std::unique_ptr<graphics::OwnedColor2dBuffer> oldFrame = filled(0x11), newFrame = filled(0x22);
    const auto holds = [&](uint8_t value) {
        juce::MemoryBlock now;
        if (!file.loadFileAsData(now) || now.getSize() != oldFrame->getDataSize())
            return false;
        const auto* bytes = static_cast<const uint8_t*>(now.getData());
        return std::all_of(bytes, bytes + now.getSize(), [value](uint8_t b) { return b == value; });
    };
    const auto reset = [&] {
        qix::removeSaveLeftovers(folder);
        juce::String errorText;
        ASSERT_TRUE(encoder.writeImageFile({oldFrame.get()}, file, errorText)) << errorText;
    };
    reset();
    ASSERT_TRUE(holds(0x11));

    const killtest::KillTally tally = killtest::killRepeatedly(
        "frame file", [](const std::function<void()>& call) { call(); },
        [&] {
            juce::String errorText;
            if (!encoder.writeImageFile({newFrame.get()}, file, errorText))
                std::_Exit(3);
        },
        [&] { return holds(0x11) || holds(0x22); }, reset, {folder}, 40, std::chrono::seconds(40));
    EXPECT_GT(tally.killed, 0);
    EXPECT_EQ(namesIn(folder), juce::StringArray("IMG_000001.raw"));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
