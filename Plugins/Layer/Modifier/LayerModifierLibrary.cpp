#include <Plugins/Layer/Modifier/LayerModifierLibrary.h>

#include <Plugins/Layer/Modifier/Blur/LayerModifierBlurLibrary.h>
#include <Plugins/Layer/Modifier/Color/LayerModifierColorLibrary.h>
#include <Plugins/Layer/Modifier/ColorModifier.h>
#include <Plugins/Layer/Modifier/Distort/LayerModifierDistortLibrary.h>
#include <Plugins/Layer/Modifier/IsfLayerModifier.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Modifier/PositionModifier.h>
#include <Plugins/Layer/Modifier/Stylize/LayerModifierStylizeLibrary.h>
#include <Plugins/Layer/Modifier/Utility/LayerModifierUtilityLibrary.h>

#include <qix/core/BaseExpressionClass.h>
#include <qix/core/ClassRegistry.h>

#include <new>

namespace kavel
{
// The class, then the generators declared with it, each noted as a step.
template <class T>
void LayerModifierLibrary::declareStep()
{
    const juce::String name = T::getClassExpression();
    qix::Class* classObject = T::createClassObject();
    declareClass(name, classObject);
    steps.push_back({classObject, nullptr, nullptr});
    for (const auto& t : T::getClassDeclaration().templates)
        if (qix::ClassGenerator* generator = qix::detail::createGenerator<T>(t, name))
        {
            declareClassGenerator(t.name, generator);
            steps.push_back({nullptr, generator, nullptr});
        }
}

// A class whose base is a class expression, noted as a step.
template <class T>
void LayerModifierLibrary::declareStepOnBase(const juce::String& baseExpression)
{
    qix::Class* classObject = new qix::BaseExpressionClass<T>(baseExpression);
    declareClass(T::getClassExpression(), classObject);
    steps.push_back({classObject, nullptr, nullptr});
}

void LayerModifierLibrary::addModuleStep(qix::Library* module)
{
    if (module == nullptr)
        return;
    addSubLibrary(module);
    steps.push_back({nullptr, nullptr, module});
}

LayerModifierLibrary::LayerModifierLibrary()
{
    declareStep<MaskMixedTexture>();
    declareStep<ColorModifier>();
    declareStep<ModifyColorTexture>();
    declareStep<ColorLayerModifier>();
    declareStep<ColorFragmentModifier>();
    addModuleStep(createLayerModifierColorLibrary());
    declareStep<PositionLayerModifier>();
    declareStep<ShaderPositionLayerModifier>();
    addModuleStep(createLayerModifierDistortLibrary());
    declareStep<ModifiedTexture>();
    declareStep<PreRasterizableLayerModifier>();
    declareStep<ModifiedTextureLayerModifier>();
    addModuleStep(createLayerModifierStylizeLibrary());
    addModuleStep(createLayerModifierBlurLibrary());
    addModuleStep(createLayerModifierUtilityLibrary());
    declareStep<SimpleModifiedTexture>();
    declareStep<IsfLayerModifier>();
    declareStepOnBase<FileToIsfLayerModifier>("Converter({source=IsfFile, target=OwnedPointer(IsfLayerModifier)})");
}

LayerModifierLibrary::~LayerModifierLibrary()
{
    // Each step is deinitialised as it goes, so that the classes go down in
    // the same order as they are removed.
    qix::ClassRegistry* registry = qix::ClassRegistry::getInstanceIfExists();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    {
        if (it->module != nullptr)
            removeSubLibrary(it->module);
        else if (it->classObject != nullptr)
        {
            it->classObject->deinitialize();
            undeclareClass(it->classObject);
        }
        else
        {
            if (registry != nullptr)
                registry->deinitializeGeneratedClasses(it->generator);
            undeclareClassGenerator(it->generator->name);
        }
    }
    steps.clear();
}

qix::Library* createLayerModifierLibrary()
{
    return new (std::nothrow) LayerModifierLibrary();
}
} // namespace kavel
