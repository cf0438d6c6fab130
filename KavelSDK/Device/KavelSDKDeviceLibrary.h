#pragma once

#include <qix/core/Library.h>
#include <qix/values/Enumeration.h>

#include <type_traits>

namespace kavel
{
// The class object of every class of the device module. Asked for a
// variable past the class's last one, it answers the instance itself, where
// the class objects of other modules answer none.
template <class T, class DeclaredBase>
class DeviceModuleClass : public DeclaredBase
{
public:
    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        if (index >= this->getNumVariables())
            return instance;
        return DeclaredBase::getVariable(instance, index);
    }
};

// The registry of the device module: devices, device factories, device and
// controller identifiers and the value classes devices expose. Right after
// the factory classes it hands the process-wide factory registry to the class
// registry, so that every concrete factory class declared afterwards, by any
// module or plug-in, gets its one instance.
class KavelSDKDeviceLibrary : public qix::Library
{
public:
    KavelSDKDeviceLibrary();
    // Takes the factory registry back at the mirrored place: after the rows
    // declared after it, before the factory classes.
    ~KavelSDKDeviceLibrary() override;

    juce::String getName() const override { return "Device"; }

    // Declares T with the module's class object.
    template <class T>
    void declare()
    {
        if constexpr (std::is_base_of_v<qix::Enumeration, T>)
            declareClass(T::getClassExpression(), new DeviceModuleClass<T, qix::DeclaredEnumerationClass<T>>());
        else
            declareClass(T::getClassExpression(), new DeviceModuleClass<T, qix::DeclaredClass<T>>());
    }
};

qix::Library* createKavelSDKDeviceLibrary();
} // namespace kavel
