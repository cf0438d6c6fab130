#include <Plugins/Layer/Generator/CustomShaderGenerators.h>

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Layer/DeclaredDefault.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsEnumerations.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavel
{
namespace
{
// A value holder sets nothing equal to what it holds, and -0 equals 0: a
// zero of the other sign replaces a placeholder set without notification.
void setWithSign(qix::Real& real, double value)
{
    if (value == real.getValue() && std::signbit(value) != std::signbit(real.getValue()))
        real.setValue(std::numeric_limits<double>::quiet_NaN(), false);
    real.setValue(value, true);
}
} // namespace

graphics::Sampler2d& ShaderToyTexture::getChannel(int index)
{
    graphics::Sampler2d* const channels[numChannels] = {&iChannel0, &iChannel1, &iChannel2, &iChannel3};
    return *channels[index];
}

graphics::Vector3d& ShaderToyTexture::getChannelResolution(int index)
{
    graphics::Vector3d* const resolutions[numChannels] = {&iChannelResolution0, &iChannelResolution1,
                                                          &iChannelResolution2, &iChannelResolution3};
    return *resolutions[index];
}

// The channels take their default generators as the class's default object
// does, so that a generator made with `new` is the one the registry makes.
ShaderToyLayerGenerator::ShaderToyLayerGenerator()
{
    texture.sourceCode.setValue(defaultSource, false);
    transport.length.setValue(CueTransport::endless, false);
    for (int i = 0; i < numChannels; ++i)
        loadDeclaredDefault(getStaticClass(), "channel" + juce::String(i), getChannel(i));
}

qix::OwnedPointer<LayerGenerator>& ShaderToyLayerGenerator::getChannel(int index)
{
    qix::OwnedPointer<LayerGenerator>* const channels[numChannels] = {&channel0, &channel1, &channel2, &channel3};
    return *channels[index];
}

qix::Object* ShaderToyLayerGenerator::getVariable(int index) const
{
    if (qix::Object* variable = ShaderElement::getVariable(index))
        return variable;
    return index >= 0 && index == findVariableIndex("image")
               ? const_cast<graphics::ShaderSourceCode*>(&texture.sourceCode)
               : nullptr;
}

// The frame buffers are made at the first render, at the size of their
// channel's picture.
bool ShaderToyLayerGenerator::onPreload()
{
    if (!ShaderElement::onPreload())
        return false;
    for (int i = 0; i < numChannels; ++i)
    {
        FrameBufferRenderer& renderer = channelRenderers[i];
        renderer.initialize(getGraphicsContext(), this, "ShaderToy Channel " + juce::String(i), false);
        graphics::FrameBufferParameters& parameters = renderer.parameters;
        if (parameters.renderTargets.isEmpty())
            parameters.addColorRenderTarget(
                graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::colorWithAlpha,
                graphics::PixelType::clamped8Bits, true, true, graphics::CubeFace::positiveX);
        parameters.enableMipMapping.setValue(true, true);
    }
    return true;
}

// The samplers let go of the pictures given back with the frame buffers.
void ShaderToyLayerGenerator::onUnload()
{
    for (int i = 0; i < numChannels; ++i)
    {
        channelRenderers[i].release();
        texture.getChannel(i).setPixelBuffer(nullptr, true);
    }
    ShaderElement::onUnload();
}

Texture* ShaderToyLayerGenerator::getTexture()
{
    const glm::ivec2 size = resolution.getResolution();
    const double w = size.x;
    const double h = size.y;
    texture.iResolution.setValues(w, h, 1.0);

    const FrameInformation* frame = getFrameInformation();
    // Not a number counts as 0 too.
    texture.iTime.setValue(std::max(0.0, transport.position.getValue()), true);
    texture.iTimeDelta.setValue(std::max(0.0, frame != nullptr ? frame->deltaTime.getValue() : 0.0), true);
    texture.iFrame.setValue(getCurrentFrameNumber(), true);

    // ShaderToy's mouse counts pixels from the bottom left; a released
    // button is told by the sign of the last two, -0 included.
    const glm::vec2 point = mousePosition.getPoint();
    const double x = w * point.x;
    const double y = h * (1.0 - point.y);
    const bool down = mouseDown.getValue();
    graphics::Vector4d& mouse = texture.iMouse;
    setWithSign(mouse.x, x);
    setWithSign(mouse.y, y);
    setWithSign(mouse.z, down ? x : -x);
    setWithSign(mouse.w, down ? y : -y);

    for (int i = 0; i < numChannels; ++i)
    {
        LayerGenerator* generator = getChannel(i).get();
        FrameBufferRenderer& renderer = channelRenderers[i];
        if (generator == nullptr || renderer.context == nullptr || renderer.renderer.get() == nullptr)
            return nullptr;
        Texture* picture = generator->updateTexture();
        if (picture == nullptr)
            return nullptr;
        const glm::vec2 channelSize = generator->getResolution();
        renderer.setResolution(truncatedPixels(channelSize.x), truncatedPixels(channelSize.y));
        Sampler2dTexture* rendered = renderer.renderTexture(picture);
        if (rendered == nullptr)
            return nullptr;

        graphics::Sampler2d& channel = texture.getChannel(i);
        channel.setPixelBuffer(rendered->sampler.getPixelBuffer(), true);
        graphics::SamplingParameters& sampling = channel.samplingParameters;
        sampling.setFilters(true, true);
        sampling.horizontalWrapMode.setValue(graphics::TextureWrapMode::repeat);
        sampling.verticalWrapMode.setValue(graphics::TextureWrapMode::repeat);
        texture.getChannelResolution(i).setValues(channelSize.x, channelSize.y, 1.0);
    }
    return &texture;
}
} // namespace kavel
