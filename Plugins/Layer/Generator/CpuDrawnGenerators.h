#pragma once

#include <Plugins/Layer/Generator/TestPatternTexture.kglsl.h>

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Font.h>

#include <graphics/ColorBuffer.h>
#include <graphics/PixelBuffer.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>
#include <qix/values/EnumerationTypes.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <juce_graphics/juce_graphics.h>

namespace kavel
{
// The largest side of a drawn image: sides a document asks beyond it are
// held there, as the engine's other image sizes are.
constexpr int largestDrawnImageSide = 16384;

// A picture drawn on the processor with JUCE's 2D drawing, uploaded to a
// pixel buffer and shown through a sampler texture. The image is drawn
// again only when its size, the derived class's drawing change count or one
// of the derived class's declared members changed. Rendering-service thread.
class JuceBasedLayerGenerator : public ConfigurableResolutionLayerGenerator
{
public:
    JuceBasedLayerGenerator();
    ~JuceBasedLayerGenerator() override;

    // Changes whenever the drawing must be done again for reasons other
    // than the declared members, which variableChanged catches.
    virtual int64_t getDrawingChangeCount() const = 0;
    // Whether each new image starts fully transparent.
    virtual bool clearImageBeforeDrawing() const { return true; }
    // Draws the whole picture into the new image of that size (pixels).
    virtual void drawImage(juce::Graphics& graphics, const glm::vec2& size) = 0;

    // The sampler texture, drawn and uploaded first when out of date.
    Texture* getTexture() override;
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The image size the resolution asks for: a side of 0 counts as 1, a
    // side beyond the largest as the largest.
    glm::vec2 getDrawingSize() const;
    // The image of the last drawing; none when nothing is drawn.
    const graphics::Color2dBuffer* getColorBuffer() const { return colorBuffer.get(); }
    glm::vec2 getLastDrawnSize() const { return lastDrawnSize; }
    Sampler2dTexture& getSamplerTexture() { return texture; }

protected:
    // The context the image is uploaded with: the element's.
    virtual graphics::GraphicsContext* getUploadContext() const { return getGraphicsContext(); }
    // Redraws and uploads when out of date.
    void ensureDrawn();
    // Forgets the drawing: the next evaluation draws again.
    void forgetDrawing();

private:
    // Made with the first drawing after a preload, dropped at unload.
    qix::Ref<graphics::Pixel2dBuffer> pixelBuffer;
    bool preparedForDrawing = false;
    // Not owned by the generator: a new image is not a change of the element.
    qix::OwnedPointer<graphics::Color2dBuffer> colorBuffer;
    Sampler2dTexture texture;
    glm::vec2 lastDrawnSize{0.0f};
    int64_t lastDrawingChangeCount = -1;

public:
    QIX_CLASS(JuceBasedLayerGenerator, ConfigurableResolutionLayerGenerator, .abstract = true)
};

// A text of one or more lines in a font, a colour and a justification over
// a background colour; `completion` shows its first characters only.
class TextLayerGenerator : public JuceBasedLayerGenerator
{
public:
    TextLayerGenerator();

    qix::MultiLineString text;
    qix::ColorWithAlpha backgroundColor{0.0, 0.0, 0.0, 0.0};
    qix::ColorWithAlpha textColor{1.0, 1.0, 1.0, 1.0};
    Font font;
    qix::Justification justification;
    qix::Percentage completion{1.0};

    // The first characters of the text that `completion` shows.
    juce::String getShownText() const;

    int64_t getDrawingChangeCount() const override { return static_cast<int64_t>(getChangeCount()); }
    void drawImage(juce::Graphics& graphics, const glm::vec2& size) override;

    QIX_CLASS(TextLayerGenerator, JuceBasedLayerGenerator,
              .members = {
                  {QIX_MEMBER(text), .attributes = {{"default", "\"KAVEL\""}}},
                  {QIX_MEMBER(backgroundColor), .attributes = {{"default", "{red=0.0,green=0.0,blue=0.0,alpha=0.0}"}}},
                  {QIX_MEMBER(textColor), .attributes = {{"default", "{red=1.0,green=1.0,blue=1.0,alpha=1.0}"}}},
                  {QIX_MEMBER(font)},
                  {QIX_MEMBER(justification)},
                  {QIX_MEMBER(completion), .attributes = {{"default", "1.0"}}}})
};

// The step of a test pattern's grid.
class TestPatternGridSize : public qix::Enumeration
{
public:
    enum : int32_t
    {
        twoPx = 0,
        fourPx = 1,
        eightPx = 2,
        sixteenPx = 3,
        thirtyTwoPx = 4,
        sixtyFourPx = 5,
        tenPx = 6,
        fiftyPx = 7,
        hundredPx = 8,
        hundredTwentyHeightPx = 9,
        twoHundredFiftySixPx = 10,
        fiveHundredTwelvePx = 11,
        automatic = 12
    };

    // The step in pixels of a value for an image of that size: the smallest
    // of 8, 16, 32, … that leaves at most 100 whole cells along the longer
    // side for `automatic`.
    static int getStep(int64_t value, int width, int height);

    QIX_ENUMERATION(TestPatternGridSize, .elements = {{"twoPx", twoPx, "2 px"},
                                                      {"fourPx", fourPx, "4 px"},
                                                      {"eightPx", eightPx, "8 px"},
                                                      {"sixteenPx", sixteenPx, "16 px"},
                                                      {"thirtyTwoPx", thirtyTwoPx, "32 px"},
                                                      {"sixtyFourPx", sixtyFourPx, "64 px"},
                                                      {"tenPx", tenPx, "10 px"},
                                                      {"fiftyPx", fiftyPx, "50 px"},
                                                      {"hundredPx", hundredPx, "100 px"},
                                                      {"hundredTwentyHeightPx", hundredTwentyHeightPx, "128 px"},
                                                      {"twoHundredFiftySixPx", twoHundredFiftySixPx, "256 px"},
                                                      {"fiveHundredTwelvePx", fiveHundredTwelvePx, "512 px"},
                                                      {"auto", automatic}})
};

// One part of what a test pattern draws, switched on or off, in a colour.
class TestPatternComponent : public qix::Object
{
public:
    qix::Boolean enable;
    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};

    QIX_CLASS(TestPatternComponent, Object,
              .members = {{QIX_MEMBER(enable)},
                          {QIX_MEMBER(color), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}}}})
};

// Lines of a width in pixels.
class LineTestPatternComponent : public TestPatternComponent
{
public:
    qix::PositiveReal thickness{1.0};

    QIX_CLASS(LineTestPatternComponent, TestPatternComponent,
              .members = {{QIX_MEMBER(thickness), .attributes = {{"default", "1"}}}})
};

// A text whose height is a fraction of the image's smaller side.
class TextTestPatternComponent : public TestPatternComponent
{
public:
    qix::Percentage size{0.1};

    QIX_CLASS(TextTestPatternComponent, TestPatternComponent,
              .members = {{QIX_MEMBER(size), .attributes = {{"default", "0.1"}}}})
};

// A bar sweeping across the picture, of a width in pixels.
class MovingBarTestPatternComponent : public TestPatternComponent
{
public:
    qix::PositiveReal thickness{4.0};

    QIX_CLASS(MovingBarTestPatternComponent, TestPatternComponent,
              .members = {{QIX_MEMBER(thickness), .attributes = {{"default", "4"}}}})
};

// The drawn picture of a test pattern, read pixel by pixel, with its two
// moving bars over it and its opacity.
class TestPatternTexture : public LeafTexture
{
public:
    qix::WeakPointer<Texture> texture;
    qix::Percentage opacity;
    qix::PositiveReal horizontalBarThickness;
    qix::ColorWithAlpha horizontalBarColor;
    qix::PositiveReal verticalBarThickness;
    qix::ColorWithAlpha verticalBarColor;
    qix::Percentage currentBarPosition;

    QIX_CLASS(TestPatternTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_TestPatternTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/TestPatternTexture.kglsl\""},
                             {"baseLookupCost", "0.9"}},
              .members = {{QIX_MEMBER(texture)},
                          {QIX_MEMBER(opacity)},
                          {QIX_MEMBER(horizontalBarThickness)},
                          {QIX_MEMBER(horizontalBarColor)},
                          {QIX_MEMBER(verticalBarThickness)},
                          {QIX_MEMBER(verticalBarColor)},
                          {QIX_MEMBER(currentBarPosition)}})
};

// A test pattern: background, pixel grid, corner and centred circles,
// diagonals, outline, corner brackets, a label naming what shows it, the
// resolution, and two bars the GPU sweeps across the drawn image.
class TestPatternLayerGenerator : public JuceBasedLayerGenerator
{
public:
    TestPatternLayerGenerator();

    qix::Percentage opacity{1.0};
    qix::ColorWithAlpha background{0.0, 0.0, 0.0, 1.0};
    TestPatternGridSize gridSize;
    LineTestPatternComponent grid;
    LineTestPatternComponent cornerCircles;
    qix::PositiveInteger cornerCirclesCount{1};
    LineTestPatternComponent centeredCircles;
    qix::PositiveInteger centeredCirclesCount{5};
    LineTestPatternComponent diagonals;
    LineTestPatternComponent edges;
    LineTestPatternComponent corners;
    TextTestPatternComponent labelText;
    TextTestPatternComponent resolutionText;
    qix::Seconds movingBarsPeriod{3.0};
    MovingBarTestPatternComponent horizontalBar;
    MovingBarTestPatternComponent verticalBar;

    // The grid step in pixels for an image of that size.
    int getGridStep(int width, int height) const;
    juce::String getLabel() const { return labelTextValue.getValue(); }
    // Where both bars are, a fraction of the period (0.5 without one).
    double getBarPosition() const;
    bool hasMovingBar() const;
    TestPatternTexture& getPatternTexture() { return patternTexture; }

    int64_t getDrawingChangeCount() const override;
    void drawImage(juce::Graphics& graphics, const glm::vec2& size) override;
    void update(const FrameInformation& frame) override;
    Texture* getTexture() override;
    uint64_t getChangeCount() const override;
    // Older documents gave the background as a word.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

private:
    // What the drawing shows besides the members: the canvas size and the
    // label, each counting its own changes.
    qix::Real canvasWidth, canvasHeight;
    qix::StringObject labelTextValue;
    TestPatternTexture patternTexture;

    juce::String findLabel() const;

public:
    QIX_CLASS(
        TestPatternLayerGenerator, JuceBasedLayerGenerator,
        .members = {
            {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}}},
            {QIX_MEMBER(background), .attributes = {{"default", "{red=0.0,green=0.0,blue=0.0,alpha=1.0}"}}},
            {QIX_MEMBER(gridSize), .attributes = {{"default", "\"auto\""}}},
            {QIX_MEMBER(grid), .attributes = {{"default", "{enable=True, color={alpha=0.7}, thickness=1.0}"}}},
            {QIX_MEMBER(cornerCircles), .attributes = {{"default", "{enable=True, color={alpha=0.7}, thickness=2.0}"}}},
            {QIX_MEMBER(cornerCirclesCount), .attributes = {{"default", "1"}}},
            {QIX_MEMBER(centeredCircles),
             .attributes = {{"default", "{enable=True, color={alpha=0.7}, thickness=2.0}"}}},
            {QIX_MEMBER(centeredCirclesCount), .attributes = {{"default", "5"}}},
            {QIX_MEMBER(diagonals), .attributes = {{"default", "{enable=True, color={alpha=0.7}, thickness=1.0}"}}},
            {QIX_MEMBER(edges),
             .attributes = {{"default",
                             "{enable=True, color={red=0.0, green=0.0, blue=1.0, alpha=1.0}, thickness=1.0}"}}},
            {QIX_MEMBER(corners),
             .attributes = {{"default",
                             "{enable=True, color={red=1.0, green=0.0, blue=0.0, alpha=1.0}, thickness=1.0}"}}},
            {QIX_MEMBER(labelText), .attributes = {{"default", "{enable=True, color={alpha=1.0}, size=0.15}"}}},
            {QIX_MEMBER(resolutionText), .attributes = {{"default", "{enable=False, color={alpha=0.7}, size=0.1}"}}},
            {QIX_MEMBER(movingBarsPeriod), .attributes = {{"default", "3"}}},
            {QIX_MEMBER(horizontalBar),
             .attributes = {{"default", "{enable=False, color={red=1.0,green=0.0,blue=0.0}}"}}},
            {QIX_MEMBER(verticalBar),
             .attributes = {{"default", "{enable=False, color={red=1.0,green=0.0,blue=0.0}}"}}}})
};
} // namespace kavel
