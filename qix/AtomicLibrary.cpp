#include <qix/AtomicLibrary.h>

#include <qix/Enumeration.h>
#include <qix/Integer.h>
#include <qix/Real.h>
#include <qix/StringObject.h>
#include <qix/Trigger.h>

namespace qix
{
QixAtomicLibrary::QixAtomicLibrary()
{
    declare<Void>();
    declare<Trigger>();
    declare<AsyncTrigger>();
    declare<Boolean>();
    declare<Enumeration>();

    declare<Number>();
    declare<Integer>();
    declare<PositiveInteger>();
    declare<PositiveInteger7Bits>();
    declare<PositiveInteger8Bits>();
    declare<PositiveInteger9Bits>();
    declare<PositiveInteger14Bits>();
    declare<StrictlyPositiveInteger>();
    declare<BoundedPositiveInteger>();

    declare<Real>();
    declare<PositiveReal>();
    declare<UnboundedPercentage>();
    declare<Percentage>();
    declare<SignedPercentage>();
    declare<Angle>();
    declare<SignedAngle>();
    declare<SingleTurnAngle>();
    declare<PositiveAngle>();
    declare<Meters>();
    declare<Millimeters>();
    declare<PositiveMeters>();
    declare<PositiveMillimeters>();
    declare<Pixels>();
    declare<PositivePixels>();
    declare<Seconds>();
    declare<LuminousPower>();
    declare<Illuminance>();
    declare<Brightness>();
    declare<Frequency>();
    declare<Decibel>();
    declare<RelativeTime>();

    declare<StringObject>();
    declare<ConfigurableString>();
    declare<StringWithChoices>();
    declare<MultiLineString>();
    declare<SourceCode>();
    declare<NameableObject>();
    declare<ClassObject>();
}

Library* createQixAtomicLibrary()
{
    return new QixAtomicLibrary();
}
} // namespace qix
