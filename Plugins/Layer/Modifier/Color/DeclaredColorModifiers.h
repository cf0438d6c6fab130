#pragma once

#include <Plugins/Layer/Modifier/ColorModifier.h>

#include <KavelSDK/File/DataFile.h>

#include <qix/containers/ObjectConverter.h>

// The colour blocks still to join the colour module, with their layer and
// fragment modifiers: registered in their places, they resolve and can be
// made and stored, and have no members or shading of their own yet. The
// modifier classes are declared on their block's generated class.

namespace kavel
{
#define KAVEL_DECLARED_COLOR_CLASS(Name, Base)                                                                         \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, Base)                                                                                          \
    };

KAVEL_DECLARED_COLOR_CLASS(FunctionColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(ColorFunctionLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_COLOR_CLASS(ColorFunctionFragmentModifier, ColorFragmentModifier)
KAVEL_DECLARED_COLOR_CLASS(LutColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(ColorizeColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(ColorizeLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_COLOR_CLASS(ColorizeFragmentModifier, ColorFragmentModifier)
KAVEL_DECLARED_COLOR_CLASS(TritoneColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(TritoneLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_COLOR_CLASS(HueSaturationLuminanceColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(HueSaturationLuminanceLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_COLOR_CLASS(HueSaturationLuminanceFragmentModifier, ColorFragmentModifier)
KAVEL_DECLARED_COLOR_CLASS(VibranceColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(VibranceLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_COLOR_CLASS(VibranceFragmentModifier, ColorFragmentModifier)
KAVEL_DECLARED_COLOR_CLASS(TemperatureColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(TemperatureLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_COLOR_CLASS(TemperatureFragmentModifier, ColorFragmentModifier)
KAVEL_DECLARED_COLOR_CLASS(BalanceColorModifier, ColorModifier)
KAVEL_DECLARED_COLOR_CLASS(ColorBalanceLayerModifier, ColorLayerModifier)
KAVEL_DECLARED_COLOR_CLASS(ColorBalanceFragmentModifier, ColorFragmentModifier)

#undef KAVEL_DECLARED_COLOR_CLASS

// The layer modifier of a look-up-table file.
class ReferencedLutFileLayerModifier : public ColorLayerModifier
{
public:
    QIX_CLASS(ReferencedLutFileLayerModifier, ColorLayerModifier, .attributes = {{"friendlyName", "\"Lookup Table\""}})
};

// Turns a look-up-table file into a new modifier of it; until that
// conversion joins the module it converts nothing.
class FileToReferencedLutFileLayerModifier : public qix::ObjectConverter
{
public:
    bool canConvert(const qix::Object& /*source*/) const override { return false; }
    bool convert(qix::ExecutionContext& /*context*/, const qix::Object& /*source*/,
                 qix::Object& /*target*/) const override
    {
        return false;
    }

    QIX_CLASS(FileToReferencedLutFileLayerModifier, ObjectConverter)
};
} // namespace kavel
