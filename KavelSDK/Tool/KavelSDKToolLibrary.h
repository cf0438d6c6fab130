#pragma once

#include <KavelSDK/Device/KavelSDKDeviceLibrary.h>

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the tool module: banks, links, shared elements, noise
// functions and small value classes; it carries the tool-function module.
class KavelSDKToolLibrary : public qix::Library
{
public:
    KavelSDKToolLibrary();
    // Removes the "Function" module first, then the classes and the
    // generator in the reverse order of their declaration.
    ~KavelSDKToolLibrary() override;

    juce::String getName() const override { return "Tool"; }

    // Declares T, and the generators declared with it, with the class object
    // that answers the instance for a member index past the last.
    template <class T>
    void declare()
    {
        const juce::String name = T::getClassExpression();
        declareClass(name, new DeviceModuleClass<T, qix::DeclaredClass<T>>());
        for (const auto& t : T::getClassDeclaration().templates)
            if (qix::ClassGenerator* generator = qix::detail::createGenerator<T>(t, name))
                declareClassGenerator(t.name, generator);
    }
};

qix::Library* createKavelSDKToolLibrary();
} // namespace kavel
