#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Layer/Layer.h>

#include <graphics/GraphicsContext.h>
#include <graphics/JuceImageColor2dBuffer.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
int drawnSide(int side)
{
    return side <= 0 ? 1 : std::min(side, largestDrawnImageSide);
}

juce::Justification toFrameworkJustification(int64_t justification)
{
    switch (justification)
    {
        case qix::Justification::centredLeft: return juce::Justification::centredLeft;
        case qix::Justification::centredRight: return juce::Justification::centredRight;
        case qix::Justification::topLeft: return juce::Justification::topLeft;
        case qix::Justification::centredTop: return juce::Justification::centredTop;
        case qix::Justification::topRight: return juce::Justification::topRight;
        case qix::Justification::bottomLeft: return juce::Justification::bottomLeft;
        case qix::Justification::centredBottom: return juce::Justification::centredBottom;
        case qix::Justification::bottomRight: return juce::Justification::bottomRight;
        default: return juce::Justification::centred;
    }
}

constexpr int maximumTextLines = 10;

float thicknessOf(const qix::PositiveReal& thickness)
{
    return static_cast<float>(thickness.getValue());
}
} // namespace

// --- JuceBasedLayerGenerator -----------------------------------------------------------------------------

JuceBasedLayerGenerator::JuceBasedLayerGenerator() = default;

JuceBasedLayerGenerator::~JuceBasedLayerGenerator()
{
    texture.setPixelBuffer(nullptr);
    pixelBuffer = nullptr;
}

glm::vec2 JuceBasedLayerGenerator::getDrawingSize() const
{
    const glm::ivec2 size = resolution.getResolution();
    return {static_cast<float>(drawnSide(size.x)), static_cast<float>(drawnSide(size.y))};
}

void JuceBasedLayerGenerator::forgetDrawing()
{
    colorBuffer.set(nullptr, true);
    lastDrawnSize = glm::vec2(0.0f);
    lastDrawingChangeCount = -1;
}

void JuceBasedLayerGenerator::ensureDrawn()
{
    const glm::vec2 size = getDrawingSize();
    const int64_t count = getDrawingChangeCount();
    if (colorBuffer.isSet() && lastDrawnSize == size && count == lastDrawingChangeCount)
        return;

    juce::Image image(juce::Image::ARGB, static_cast<int>(size.x), static_cast<int>(size.y), clearImageBeforeDrawing());
    {
        juce::Graphics graphics(image);
        drawImage(graphics, size);
    }
    colorBuffer.set(graphics::JuceImageColor2dBuffer::create(image), true);
    if (graphics::Color2dBuffer* drawn = colorBuffer.get())
        drawn->setName(getFriendlyName(), true);
    graphics::GraphicsContext* context = getUploadContext();
    graphics::Color2dBuffer* drawn = colorBuffer.get();
    if (context != nullptr && drawn != nullptr)
    {
        // Made with the first image; later images reuse it.
        if (pixelBuffer.get() == nullptr)
            pixelBuffer = context->createColorPixel2dBuffer(drawn, false);
        else
            context->updateColorPixel2dBuffer(pixelBuffer.get(), {drawn});
        // The texture takes the new size and the premultiplied alpha of the image.
        texture.setPixelBuffer(pixelBuffer.get());
    }
    lastDrawnSize = size;
    lastDrawingChangeCount = count;
}

Texture* JuceBasedLayerGenerator::getTexture()
{
    // Before preload, or without a graphics context, there is nowhere to
    // upload to: nothing is drawn and nothing shown.
    if (!preparedForDrawing || getUploadContext() == nullptr)
        return nullptr;
    ensureDrawn();
    return pixelBuffer.get() != nullptr ? &texture : nullptr;
}

bool JuceBasedLayerGenerator::onPreload()
{
    forgetDrawing();
    preparedForDrawing = true;
    return ConfigurableResolutionLayerGenerator::onPreload();
}

void JuceBasedLayerGenerator::onUnload()
{
    forgetDrawing();
    preparedForDrawing = false;
    texture.setPixelBuffer(nullptr);
    if (pixelBuffer.get() != nullptr)
    {
        if (graphics::GraphicsContext* context = getUploadContext())
            context->releasePixel2dBuffer(pixelBuffer.get());
        pixelBuffer = nullptr;
    }
    ConfigurableResolutionLayerGenerator::onUnload();
}

void JuceBasedLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    const int index = getVariableIndex(variable);
    if (index >= ConfigurableResolutionLayerGenerator::getStaticClass()->getNumVariables() && index < getNumVariables())
    {
        forgetDrawing();
        return;
    }
    ConfigurableResolutionLayerGenerator::variableChanged(variable, origin);
}

// --- TextLayerGenerator ----------------------------------------------------------------------------------

TextLayerGenerator::TextLayerGenerator() : text("KAVEL")
{
    font.size.setValue(100, false);
}

juce::String TextLayerGenerator::getShownText() const
{
    const juce::String& whole = text.getValue();
    const double wanted = static_cast<double>(whole.length()) * completion.getValue() + 0.25;
    // Also a NaN or a completion far outside [0, 1] from a document.
    const double held = std::clamp(std::isnan(wanted) ? 0.0 : wanted, 0.0, static_cast<double>(whole.length()));
    return whole.substring(0, static_cast<int>(held));
}

void TextLayerGenerator::drawImage(juce::Graphics& graphics, const glm::vec2& size)
{
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    graphics.fillAll(backgroundColor.toFrameworkColour());
    graphics.setColour(textColor.toFrameworkColour());
    graphics.setFont(font.createFont());
    // JUCE lays out every line of a text with line breaks, whatever the
    // line limit: the lines past the tenth are left out here.
    juce::StringArray lines = juce::StringArray::fromLines(getShownText());
    if (lines.size() > maximumTextLines)
        lines.removeRange(maximumTextLines, lines.size() - maximumTextLines);
    graphics.drawFittedText(lines.joinIntoString("\n"), 0, 0, width, height,
                            toFrameworkJustification(justification.getValue()), maximumTextLines, 0.0f);
}

// --- TestPatternGridSize ---------------------------------------------------------------------------------

int TestPatternGridSize::getStep(int64_t value, int width, int height)
{
    static constexpr int steps[] = {2, 4, 8, 16, 32, 64, 10, 50, 100, 128, 256, 512};
    if (value >= 0 && value < static_cast<int64_t>(std::size(steps)))
        return steps[value];
    int step = 8;
    while (std::max(width / step, height / step) > 100)
        step *= 2;
    return step;
}

// --- TestPatternLayerGenerator ---------------------------------------------------------------------------

TestPatternLayerGenerator::TestPatternLayerGenerator()
{
    // The components' defaults lie over those of their own classes.
    for (const char* name : {"gridSize", "grid", "cornerCircles", "centeredCircles", "diagonals", "edges", "corners",
                             "labelText", "resolutionText", "horizontalBar", "verticalBar"})
        if (qix::Object* member = getVariableByName(name))
            loadDeclaredDefault(getStaticClass(), name, *member);
}

int TestPatternLayerGenerator::getGridStep(int width, int height) const
{
    return TestPatternGridSize::getStep(gridSize.getValue(), width, height);
}

juce::String TestPatternLayerGenerator::findLabel() const
{
    const Element* labelled = getParentElement();
    if (labelled != nullptr)
    {
        // A projector's processor composition, or the one a layer lies in,
        // is labelled with the projector's name.
        const Element* compo = labelled;
        if (!isOfClassNamed(compo, "ProcessorCompo") && castTo<Layer>(compo) != nullptr)
            compo = compo->getParentElement();
        if (compo != nullptr && isOfClassNamed(compo, "ProcessorCompo")
            && isOfClassNamed(compo->getOwner(), "VideoProjector"))
            labelled = compo->getParentElement();
    }
    if (labelled == nullptr)
    {
        for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
            if (const auto* device = castTo<Device>(o))
            {
                const Engine* engine = getEngine();
                return engine != nullptr ? engine->configuration.getDeviceConfigurationName(device) : juce::String();
            }
        labelled = this;
    }
    return labelled->getFriendlyName();
}

void TestPatternLayerGenerator::update(const FrameInformation& frame)
{
    JuceBasedLayerGenerator::update(frame);
    const glm::vec2 canvasSize = getSize();
    canvasWidth.setValue(canvasSize.x, true);
    canvasHeight.setValue(canvasSize.y, true);
    labelTextValue.setValue(findLabel(), true);
}

int64_t TestPatternLayerGenerator::getDrawingChangeCount() const
{
    return static_cast<int64_t>(canvasWidth.getNumChanges() + canvasHeight.getNumChanges()
                                + labelTextValue.getNumChanges());
}

void TestPatternLayerGenerator::drawImage(juce::Graphics& g, const glm::vec2& size)
{
    const int W = std::max(1, static_cast<int>(size.x));
    const int H = std::max(1, static_cast<int>(size.y));
    const auto w = static_cast<float>(W);
    const auto h = static_cast<float>(H);
    const auto m = static_cast<float>(std::min(W, H));
    const int s = getGridStep(W, H);
    const auto step = static_cast<float>(s);

    g.fillAll(background.toFrameworkColour());

    if (grid.enable.getValue())
    {
        g.setColour(grid.color.toFrameworkColour());
        const float t = thicknessOf(grid.thickness);
        for (int i = 0; i <= W / s; ++i)
            g.drawLine(static_cast<float>(i * s) + 0.5f, 0.0f, static_cast<float>(i * s) + 0.5f, h, t);
        for (int j = 0; j <= H / s; ++j)
            g.drawLine(0.0f, static_cast<float>(j * s) + 0.5f, w, static_cast<float>(j * s) + 0.5f, t);
    }

    // Circles of radius step, 2 steps, 4 steps, …; the series stops where a
    // circle's outline lies wholly beyond the image, so that a count a
    // document makes huge draws what shows and no more.
    const auto drawCircles = [&](const LineTestPatternComponent& component, int count, float x, float y) {
        const float t = thicknessOf(component.thickness);
        float r = step;
        for (int k = 0; k < count && r - t * 0.5f <= w + h; ++k)
        {
            g.setColour(component.color.toFrameworkColour());
            g.drawEllipse(x - r, y - r, 2.0f * r, 2.0f * r, t);
            r *= 2.0f;
        }
    };
    if (cornerCircles.enable.getValue())
    {
        const int count = cornerCirclesCount.getValue();
        drawCircles(cornerCircles, count, 0.0f, 0.0f);
        drawCircles(cornerCircles, count, w - 1.0f, 0.0f);
        drawCircles(cornerCircles, count, w - 1.0f, h - 1.0f);
        drawCircles(cornerCircles, count, 0.0f, h - 1.0f);
    }
    if (centeredCircles.enable.getValue())
        drawCircles(centeredCircles, centeredCirclesCount.getValue(), w / 2.0f, h / 2.0f);

    if (diagonals.enable.getValue())
    {
        g.setColour(diagonals.color.toFrameworkColour());
        const float t = thicknessOf(diagonals.thickness);
        g.drawLine(0.0f, 0.0f, w, h, t);
        g.drawLine(0.0f, h, w, 0.0f, t);
    }

    if (edges.enable.getValue())
    {
        g.setColour(edges.color.toFrameworkColour());
        g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, w, h), thicknessOf(edges.thickness));
    }

    if (corners.enable.getValue())
    {
        g.setColour(corners.color.toFrameworkColour());
        const float t = thicknessOf(corners.thickness);
        const float a = t / 2.0f;
        g.drawLine(a, 0.0f, a, step, t);
        g.drawLine(0.0f, a, step, a, t);
        g.drawLine(w - a, 0.0f, w - a, step, t);
        g.drawLine(w, a, w - step, a, t);
        g.drawLine(w - a, h, w - a, h - step, t);
        g.drawLine(w, h - a, w - step, h - a, t);
        g.drawLine(a, h, a, h - step, t);
        g.drawLine(0.0f, h - a, step, h - a, t);
    }

    if (labelText.enable.getValue())
    {
        g.setColour(labelText.color.toFrameworkColour());
        g.setFont(juce::Font("Arial", static_cast<float>(labelText.size.getValue()) * m, juce::Font::bold));
        g.drawText(getLabel(), 0, H / 4, W, H / 2, juce::Justification::centred, false);
    }

    if (resolutionText.enable.getValue())
    {
        const float f = static_cast<float>(resolutionText.size.getValue()) * m;
        int y = (3 * H) / 4;
        const int L = static_cast<int>(f);
        g.setColour(resolutionText.color.toFrameworkColour());
        g.setFont(juce::Font("Arial", f, juce::Font::plain));
        g.drawText(juce::String(W) + "x" + juce::String(H) + " px", 0, y, W, L, juce::Justification::centredTop, false);
        y += L;
        const auto canvasW = static_cast<float>(canvasWidth.getValue());
        const auto canvasH = static_cast<float>(canvasHeight.getValue());
        if (canvasW != 0.0f && canvasH != 0.0f)
            g.drawText(juce::String(canvasW) + "x" + juce::String(canvasH) + " m", 0, y, W, L,
                       juce::Justification::centredTop);
    }
}

bool TestPatternLayerGenerator::hasMovingBar() const
{
    return movingBarsPeriod.getValue() != 0.0 && (horizontalBar.enable.getValue() || verticalBar.enable.getValue());
}

double TestPatternLayerGenerator::getBarPosition() const
{
    const double period = movingBarsPeriod.getValue();
    if (period == 0.0)
        return 0.5;
    const double t = isActive() ? getTimeSinceActivation() : 0.0;
    const double u = std::fmod(t, period) / period;
    return std::isnan(u) ? 0.0 : std::clamp(u, 0.0, 1.0);
}

Texture* TestPatternLayerGenerator::getTexture()
{
    Texture* drawn = JuceBasedLayerGenerator::getTexture();
    if (drawn == nullptr)
        return nullptr;
    const glm::vec2 drawnSize = getLastDrawnSize();
    patternTexture.resolution.width.setValue(static_cast<int>(drawnSize.x), true);
    patternTexture.resolution.height.setValue(static_cast<int>(drawnSize.y), true);
    patternTexture.texture.set(drawn, true);
    patternTexture.opacity.setValue(std::clamp(opacity.getValue(), 0.0, 1.0), true);
    patternTexture.horizontalBarThickness.setValue(
        horizontalBar.enable.getValue() ? horizontalBar.thickness.getValue() : 0.0, true);
    horizontalBar.color.copyTo(patternTexture.horizontalBarColor);
    patternTexture.verticalBarThickness.setValue(verticalBar.enable.getValue() ? verticalBar.thickness.getValue() : 0.0,
                                                 true);
    verticalBar.color.copyTo(patternTexture.verticalBarColor);
    patternTexture.currentBarPosition.setValue(getBarPosition(), true);
    return &patternTexture;
}

uint64_t TestPatternLayerGenerator::getChangeCount() const
{
    if (hasMovingBar())
        return static_cast<uint64_t>(getCurrentFrameNumber());
    return JuceBasedLayerGenerator::getChangeCount();
}

bool TestPatternLayerGenerator::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "background")
    {
        const qix::StatePtr state = importer.getCurrentState().findVariable(name);
        if (state != nullptr && state->getKind() == qix::State::Kind::String)
        {
            const juce::String& word = state->getString();
            if (word == "input")
                background.setValue(0.0, 0.0, 0.0, 0.0);
            else if (word == "colorLabel")
                background.setValue(colorLabel.red.getValue(), colorLabel.green.getValue(), colorLabel.blue.getValue(),
                                    1.0);
            else if (word == "white")
                background.setValue(1.0, 1.0, 1.0, 1.0);
            else
                background.setValue(0.0, 0.0, 0.0, 1.0);
            return true;
        }
    }
    return JuceBasedLayerGenerator::loadVariable(importer, name);
}
} // namespace kavel
