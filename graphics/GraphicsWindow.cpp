#include <graphics/GraphicsWindow.h>

#include <qix/MemoryBlockDescription.h>

namespace graphics
{
std::pair<int32_t, int32_t> GraphicsWindow::getSize() const
{
    return {static_cast<int32_t>(configuration.bounds.size.width.getValue()),
            static_cast<int32_t>(configuration.bounds.size.height.getValue())};
}

void GraphicsWindow::renderFrame(GraphicsContext& context)
{
    if (GraphicsOutputCallback* target = callback.get())
        target->render(context, *this);
}

qix::MemoryBlockDescription* describeBufferMemory(const juce::String& name, int64_t width, int64_t height,
                                                  int64_t samples, int64_t componentSize)
{
    const int64_t size = width * std::max<int64_t>(samples, 1) * height * componentSize;
    auto* block = new qix::MemoryBlockDescription(name, static_cast<uint64_t>(std::max<int64_t>(size, 0)));
    block->addProperty("Width", juce::String(width));
    block->addProperty("Height", juce::String(height));
    block->addProperty("Component size", juce::String(componentSize));
    block->addProperty("Multi sampling", juce::String(samples));
    return block;
}

void GraphicsWindow::describeMemory(qix::MemoryBlockDescription& description) const
{
    const int64_t width = static_cast<int64_t>(configuration.bounds.size.width.getValue());
    const int64_t height = static_cast<int64_t>(configuration.bounds.size.height.getValue());
    const int64_t samples = configuration.graphicsDeviceParameters.multiSampling.getValue();
    const int64_t depthBits = configuration.graphicsDeviceParameters.depthBufferBits.getValue();
    description.identifier.setValue(configuration.getName());
    description.addProperty("Width", juce::String(width));
    description.addProperty("Height", juce::String(height));
    description.addProperty("Multi sampling", juce::String(samples));
    description.addChild(describeBufferMemory("Front Buffer", width, height, 0, 4));
    description.addChild(describeBufferMemory("Back Buffer", width, height, 0, 4));
    if (samples != 0)
        description.addChild(describeBufferMemory("Multisample Buffer", width, height, samples, 4));
    if (depthBits != 0)
        description.addChild(describeBufferMemory("Depth Buffer", width, height, samples, 3));
    for (int i = 1; i <= 4; ++i)
        description.addChild(describeBufferMemory("Aux. Buffer " + juce::String(i), width, height, 0, 4));
}

platform::glx::FramebufferRequest makePixelFormatRequest(const GraphicsDeviceParameters& parameters)
{
    platform::glx::FramebufferRequest request;
    request.redBits = request.greenBits = request.blueBits = static_cast<int>(parameters.colorDepthBits.getValue());
    request.alphaBits = static_cast<int>(parameters.alphaDepthBits.getValue());
    request.depthBits = static_cast<int>(parameters.depthBufferBits.getValue());
    request.stencilBits = 0;
    request.multiSamplingLevel = static_cast<int>(static_cast<uint8_t>(parameters.multiSampling.getValue()));
    request.doubleBuffer = true;
    request.swapExchange = parameters.swapExchange.getValue();
    return request;
}
} // namespace graphics
