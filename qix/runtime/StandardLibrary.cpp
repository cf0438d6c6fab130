#include <qix/runtime/StandardLibrary.h>

#include <qix/state/Accessor.h>
#include <qix/values/AttributedString.h>
#include <qix/containers/Buffer.h>
#include <qix/values/Color.h>
#include <qix/state/DynamicVariable.h>
#include <qix/values/EnumerationTypes.h>
#include <qix/values/GammaCorrection.h>
#include <qix/state/History.h>
#include <qix/containers/Issue.h>
#include <qix/containers/MemoryBlockDescription.h>
#include <qix/values/MemorySize.h>
#include <qix/state/Message.h>
#include <qix/containers/NativeFile.h>
#include <qix/values/NetworkAddress.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/values/PixelGeometry.h>
#include <qix/state/Preset.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/values/SuccessStatus.h>
#include <qix/state/Transaction.h>
#include <qix/values/Rational.h>
#include <qix/values/Seed.h>
#include <qix/core/StateObject.h>
#include <qix/values/Time.h>

namespace qix
{
QixStandardLibrary::QixStandardLibrary()
{
    declare<StateObject>();
    declare<Accessor>();
    declare<SelectionAccessor>();
    declare<MemorySize>();
    declare<BoundedMemorySize>();
    declare<Rational>();
    declare<Seed>();
    declare<Color>();
    declare<ColorWithAlpha>();
    declare<ColorShift>();
    declare<GammaCorrection>();
    declare<PixelPoint>();
    declare<PixelSize>();
    declare<PixelRectangle>();
    declare<Justification>();
    declare<FrameSidesLink>();
    declare<Time>();
    declare<NativeFile>();
    declare<NativeDirectory>();
    declare<NativeDirectoryVector>();
    declare<BufferComponentType>();
    declare<BufferLayout>();
    declare<Buffer>();
    declare<ResizableBuffer>();
    declare<UInt8Buffer>();
    declare<Int32Buffer>();
    declare<UInt32Buffer>();
    declare<Float32Buffer>();
    declare<Float64Buffer>();
    declare<BufferWithLayout>();
    declare<BufferArray>();
    declare<SuccessState>();
    declare<SuccessStatus>();
    declare<Issue>();
    declare<LeafIssue>();
    declare<GroupIssue>();
    declare<ActivationState>();
    declare<Orientation>();
    declare<SoftwareVersion>();
    declare<ExecutionContext>();
    declare<ToStringExecutionContext>();
    declare<ToSuccessStatusExecutionContext>();
    declare<Message>();
    declare<MessageProcessor>();
    declare<StoreMessageProcessor>();
    declare<MessageSender>();
    declare<DiffObjectSpaceMessage>();
    declare<MirroringMessage>();
    declare<ClearObjectSpaceMessage>();
    declare<Transaction>();
    declare<DummyTransaction>();
    declare<CompositeTransaction>();
    declare<MirroredTransaction>();
    declare<CreateObjectMirroredTransaction>();
    declare<UpdateObjectMirroredTransaction>();
    declare<DestroyObjectMirroredTransaction>();
    declare<History>();
    declare<HostIdentifier>();
    declare<NetworkAddress>();
    declare<LocalIp>();
    declare<LocalNetworkAddress>();
    declare<Service>();
    declare<Program>();
    declare<DynamicVariable>();
    declare<DynamicVariableVector>();
    declare<NetworkMachine>();
    declare<Property>();
    declare<MemoryBlockDescription>();
    declare<AttributedString>();
    declare<Preset>();
    declare<DefaultPreset>();
    declare<ObjectPresets>();
    declare<PresetSelector>();
    declare<MirrorablePresetSelector>();
}

Library* createQixStandardLibrary()
{
    return new QixStandardLibrary();
}
} // namespace qix
