// Writes arbitrary bytes as the reference picture of a screenshot and
// compares a fixed current picture with it, as the screenshot task does
// after each shot: reference files come from anywhere. Whatever the bytes,
// the comparison reports and returns, and counts the comparison once; a
// reference that decodes to the current picture's size and format is
// compared pixel by pixel, and a differing one leaves its two pictures in
// the failure folder.
//
//   cp -r fuzz/corpus/KavelSDK_ScreenshotCompareFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_ScreenshotCompareFuzzer -max_len=65536 /some/work/corpus
#include "FuzzFolder.h"

#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/File/TextureImageFile.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct ScreenshotCompareFuzzSetup
{
    ScreenshotCompareFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        // The 16 × 9 picture of a shot with alpha: a ramp, half transparent
        // on its right.
        for (int y = 0; y < current.getHeight(); ++y)
            for (int x = 0; x < current.getWidth(); ++x)
                current.setPixelAt(x, y,
                                   juce::Colour(static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 28), 90,
                                                static_cast<uint8_t>(x < 8 ? 255 : 128)));
    }
    fuzzsupport::FuzzFolder run{"kavel-screenshot-fuzz-"};
    juce::Image current{juce::Image::ARGB, 16, 9, true};
};

ScreenshotCompareFuzzSetup& setup()
{
    static ScreenshotCompareFuzzSetup s;
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScreenshotCompareFuzzSetup& s = setup();
    const juce::File reference = s.run.folder.getChildFile("refs/Shot.png");
    reference.getParentDirectory().createDirectory();
    if (!reference.replaceWithData(data, size))
        std::abort();
    const juce::File failures = s.run.folder.getChildFile("failures");

    qix::ExecutionContext silent;
    const qix::Ref<kavel::MakeContentScreenshotsTask> task(new kavel::MakeContentScreenshotsTask());
    task->outputFailureFile.setValue(failures, false);
    const bool compared = task->compareWithReference(silent, s.current, reference);
    if (task->getComparisonCount() != 1)
        std::abort();
    const juce::Image decoded = kavel::loadImageFile(reference);
    const bool comparable = decoded.isValid() && decoded.getWidth() == s.current.getWidth()
                            && decoded.getHeight() == s.current.getHeight()
                            && decoded.getFormat() == s.current.getFormat();
    if (compared != comparable)
        std::abort();
    if (comparable)
    {
        const bool agreed = task->getSuccessCount() == 1;
        if (agreed == (task->getErrorCount() == 1))
            std::abort();
        if (!agreed && !failures.getChildFile("FailedScreenshot_Shot_Current.png").existsAsFile())
            std::abort();
    }
    failures.deleteRecursively();
    return 0;
}
