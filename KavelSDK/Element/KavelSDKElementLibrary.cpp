#include <KavelSDK/Element/KavelSDKElementLibrary.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Element/ElementPresetLibraries.h>
#include <KavelSDK/Element/ElementPresets.h>
#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ElementSelection.h>
#include <KavelSDK/Element/Tool.h>

namespace kavel
{
// The module's catalogue in declaration order; torn down in reverse.
KavelSDKElementLibrary::KavelSDKElementLibrary()
{
    declare<ElementPreset>();
    declare<ElementDefaultPreset>();
    declare<ElementPresets>();
    declare<ElementPresetSelector>();
    declare<ElementPresetLibraryFile>();
    declare<ElementPresetLibrary>();
    declare<ElementPresetLibraries>();
    declare<ElementBaker>();
    declare<Element>();
    declare<AnnotatedElement>();
    declare<ElementSelection>();
    declare<Tool>();
    declare<ExposableTool>();
    declare<ControlTool>();
    declare<DescriptionTool>();
    declare<ElementReferenceLocation>();
    declare<ElementReferencerDynamicVariableVector>();
    // The class and, right after it, the generator of ElementAddress(T).
    declare<ElementAddress>();
    // The class and, right after it, the generator of Referencer(T).
    declare<ElementReferencer>();
}

qix::Library* createKavelSDKElementLibrary()
{
    return new KavelSDKElementLibrary();
}
} // namespace kavel
