#pragma once

#include <Plugins/Layer/Generator/DeclaredLayerGenerators.h>

#include <KavelSDK/Graphics/Texture/Texture.h>

#include <qix/values/EnumerationTypes.h>

namespace kavel
{
// A picture drawn on the processor.
class JuceBasedLayerGenerator : public DeclaredConfigurableResolutionLayerGenerator
{
public:
    QIX_CLASS(JuceBasedLayerGenerator, ConfigurableResolutionLayerGenerator, .abstract = true)
};

// A text.
class TextLayerGenerator : public JuceBasedLayerGenerator
{
public:
    QIX_CLASS(TextLayerGenerator, JuceBasedLayerGenerator)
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

// One layer of what a test pattern draws.
class TestPatternComponent : public qix::Object
{
public:
    QIX_CLASS(TestPatternComponent, Object)
};

class LineTestPatternComponent : public TestPatternComponent
{
public:
    QIX_CLASS(LineTestPatternComponent, TestPatternComponent)
};

class TextTestPatternComponent : public TestPatternComponent
{
public:
    QIX_CLASS(TextTestPatternComponent, TestPatternComponent)
};

class MovingBarTestPatternComponent : public TestPatternComponent
{
public:
    QIX_CLASS(MovingBarTestPatternComponent, TestPatternComponent)
};

// The texture of a test pattern.
class TestPatternTexture : public LeafTexture
{
public:
    QIX_CLASS(TestPatternTexture, LeafTexture, .attributes = {{"baseLookupCost", "0.9"}})
};

// A test pattern: grids, circles, labels and moving bars.
class TestPatternLayerGenerator : public JuceBasedLayerGenerator
{
public:
    QIX_CLASS(TestPatternLayerGenerator, JuceBasedLayerGenerator)
};
} // namespace kavel
