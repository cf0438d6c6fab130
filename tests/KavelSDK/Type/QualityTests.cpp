#include "TypeTestSupport.h"

#include <KavelSDK/Type/Font.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/core/VariableDependencies.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using typetest::TypeTest;

TEST_F(TypeTest, FontsResolveThroughTheInstalledTypefaces)
{
    kavel::Font font;
    EXPECT_EQ(font.size.getValue(), 12) << "a font built in code";
    const qix::Ref<kavel::Font> declared = make<kavel::Font>("Font");
    ASSERT_NE(declared.get(), nullptr);
    EXPECT_EQ(declared->size.getValue(), 100) << "a font the class makes";

    const juce::Font made = font.createFont();
    EXPECT_EQ(made.getTypefaceName(), "Arial");
    EXPECT_FLOAT_EQ(made.getHeight(), 12.0f);
    EXPECT_EQ(made.getStyleFlags(), 0);
    // "Arial" is only a name: the font still draws with an installed typeface.
    EXPECT_GT(made.getStringWidthFloat("Kavel"), 0.0f);

    font.options.bold.setValue(true, true);
    font.options.underlined.setValue(true, true);
    font.extraKerning.setValue(0.25, true);
    EXPECT_EQ(font.getStyleFlags(), 5);
    const juce::Font styled = font.createFont();
    EXPECT_EQ(styled.getStyleFlags(), 5);
    EXPECT_FLOAT_EQ(styled.getExtraKerningFactor(), 0.25f);

    juce::StringArray choices;
    kavel::FontName().getChoices(choices);
    EXPECT_TRUE(choices.contains("Liberation Sans")) << choices.joinIntoString(", ");
    kavel::Font liberation;
    liberation.name.setValue("Liberation Serif", true);
    EXPECT_EQ(liberation.createFont().getTypefacePtr()->getName(), "Liberation Serif");
}

TEST_F(TypeTest, DownSamplingRatiosAndLinkedFactors)
{
    const double ratios[] = {1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(kavel::getDownSamplingRatio(i), ratios[i]);

    kavel::DownSamplingFactors factors;
    EXPECT_TRUE(factors.isTransactionUnit());
    factors.link.setValue(false, true);
    factors.width.setValue(kavel::DownSamplingFactor::oneOverTwo);
    factors.height.setValue(kavel::DownSamplingFactor::oneOverEight);
    EXPECT_EQ(factors.width.getValue(), kavel::DownSamplingFactor::oneOverTwo) << "unlinked sides stay apart";
    factors.link.setValue(true, true);
    EXPECT_EQ(factors.width.getValue(), kavel::DownSamplingFactor::oneOverEight);
    EXPECT_EQ(factors.height.getValue(), kavel::DownSamplingFactor::oneOverEight);
    factors.width.setValue(kavel::DownSamplingFactor::oneOverFour);
    EXPECT_EQ(factors.height.getValue(), kavel::DownSamplingFactor::oneOverFour);
    factors.height.setValue(kavel::DownSamplingFactor::one);
    EXPECT_EQ(factors.width.getValue(), kavel::DownSamplingFactor::one);

    kavel::DownSamplingFactor display;
    display.setValue(kavel::DownSamplingFactor::oneOverThiryTwo);
    EXPECT_EQ(display.getDisplayText(), "1 / 32");
}

namespace
{
// A canvas with a rendering quality of its own.
class QualityCanvasHolder : public typetest::CanvasHolder
{
public:
    QualityCanvasHolder()
    {
        canvas.quality = &quality;
        canvas.object = this;
    }

    class QualityCanvas : public typetest::FakeCanvas
    {
    public:
        kavel::RenderingQuality* getRenderingQuality() const override { return quality; }
        kavel::RenderingQuality* quality = nullptr;
    };

    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    QualityCanvas canvas;
    kavel::RenderingQuality quality;
};

class AutomaticHolder : public qix::Object
{
public:
    kavel::RenderingQuality automaticQuality;
    kavel::RenderingQuality fixedQuality;

    QIX_CLASS(AutomaticHolder, Object,
              .members = {{QIX_MEMBER(automaticQuality)},
                          {QIX_MEMBER(fixedQuality), .attributes = {{"canBeAutomatic", "False"}}}})
};

bool isEditable(const qix::Object& owner, const qix::Object& variable)
{
    qix::IgnoreVariableDependenciesDeclarator ignore;
    return owner.declareVariableDependencies(&variable, ignore);
}
} // namespace

TEST_F(TypeTest, AnAutomaticQualityFollowsItsCanvas)
{
    declareTestClass("AutomaticHolder", AutomaticHolder::createClassObject());
    {
        QualityCanvasHolder canvasHolder;
        canvasHolder.quality.multiSampling.setValue(4, true);
        canvasHolder.quality.pixelType.setValue(graphics::PixelType::hdr16Bits);
        canvasHolder.quality.enableMipMapping.setValue(true, true);
        canvasHolder.quality.downSampling.width.setValue(kavel::DownSamplingFactor::oneOverTwo);
        canvasHolder.quality.samplingParameters.anisotropy.setValue(4, true);

        auto* holder = new AutomaticHolder();
        const qix::Ref<AutomaticHolder> keep(holder);
        canvasHolder.hold(*holder);
        EXPECT_TRUE(holder->automaticQuality.canBeAutomatic());
        EXPECT_FALSE(holder->fixedQuality.canBeAutomatic());
        EXPECT_FALSE(kavel::RenderingQuality().canBeAutomatic()) << "a quality no object holds";

        holder->automaticQuality.updateFromCanvas();
        holder->fixedQuality.updateFromCanvas();
        EXPECT_EQ(holder->automaticQuality.multiSampling.getValue(), 4);
        EXPECT_EQ(holder->automaticQuality.pixelType.getValue(), graphics::PixelType::hdr16Bits);
        EXPECT_TRUE(holder->automaticQuality.enableMipMapping.getValue());
        EXPECT_EQ(holder->automaticQuality.downSampling.height.getValue(), kavel::DownSamplingFactor::oneOverTwo);
        EXPECT_EQ(holder->automaticQuality.samplingParameters.anisotropy.getValue(), 4);
        EXPECT_EQ(holder->fixedQuality.multiSampling.getValue(), 1) << "it keeps its own settings";

        holder->automaticQuality.automatic.setValue(false, true);
        canvasHolder.quality.multiSampling.setValue(8, true);
        holder->automaticQuality.updateFromCanvas();
        EXPECT_EQ(holder->automaticQuality.multiSampling.getValue(), 4) << "no longer automatic";

        // Visibility and editability follow the switch and the declaration.
        const kavel::RenderingQuality& fixed = holder->fixedQuality;
        EXPECT_FALSE(fixed.isVariableVisible(&fixed.automatic));
        EXPECT_TRUE(isEditable(fixed, fixed.multiSampling));
        EXPECT_FALSE(isEditable(fixed, fixed.automatic));
        kavel::RenderingQuality& automatic = holder->automaticQuality;
        EXPECT_TRUE(automatic.isVariableVisible(&automatic.automatic));
        EXPECT_TRUE(isEditable(automatic, automatic.multiSampling));
        automatic.automatic.setValue(true, true);
        EXPECT_FALSE(isEditable(automatic, automatic.multiSampling));
        EXPECT_TRUE(isEditable(automatic, automatic.automatic));
        holder->setOwner(nullptr);
    }
    undeclareTestClass(AutomaticHolder::getStaticClass());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
