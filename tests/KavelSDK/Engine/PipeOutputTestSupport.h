#pragma once

// What the pipe output tests share: a picture check and a reader on a
// thread of its own that draws an output's read slot while frames are
// published, as the user interface does.
#include <KavelSDK/Graphics/PipeGraphicsOutput.h>

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace pipeoutputtest
{
// Whether every pixel of the image has the colour.
inline bool isFilledWith(const juce::Image& image, juce::Colour colour)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour(x, y) != colour)
                return false;
    return true;
}

// Draws the output's read slot into a 64 × 32 picture over and over until
// stopped. A picture not filled with the colour of the serial number it came
// with was seen half written; serial numbers never go back.
class SharedImageReader
{
public:
    SharedImageReader(kavel::PipeGraphicsOutput& output, std::function<juce::Colour(int32_t)> colourOfSerial)
        : colourOf(std::move(colourOfSerial)), thread([this, &output] { read(output); })
    {
    }
    ~SharedImageReader() { stop(); }

    void stop()
    {
        reading = false;
        if (thread.joinable())
            thread.join();
    }

    // How many pictures a writer waits for the reader to have read before it
    // stops publishing.
    static constexpr int enoughSeen = 3;

    std::atomic<int> torn{0};
    std::atomic<int> seen{0};

private:
    void read(kavel::PipeGraphicsOutput& output)
    {
        juce::Image target(juce::Image::ARGB, 64, 32, true);
        int32_t last = 0;
        while (reading)
        {
            int32_t serial = 0;
            {
                juce::Graphics g(target);
                serial = output.drawSharedImage(g, 0, 0);
            }
            if (serial > 0 && !isFilledWith(target, colourOf(serial)))
                ++torn;
            if (serial < last)
                ++torn;
            if (serial != last)
                ++seen;
            last = serial;
        }
    }

    std::function<juce::Colour(int32_t)> colourOf;
    std::atomic<bool> reading{true};
    std::thread thread;
};
} // namespace pipeoutputtest
