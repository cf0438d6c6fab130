#include <qix/StandardLibrary.h>

#include <qix/Accessor.h>
#include <qix/AttributedString.h>
#include <qix/Buffer.h>
#include <qix/Color.h>
#include <qix/DynamicVariable.h>
#include <qix/EnumerationTypes.h>
#include <qix/GammaCorrection.h>
#include <qix/History.h>
#include <qix/Issue.h>
#include <qix/MemoryBlockDescription.h>
#include <qix/MemorySize.h>
#include <qix/Message.h>
#include <qix/NativeFile.h>
#include <qix/NetworkAddress.h>
#include <qix/ObjectSpaceMirrorer.h>
#include <qix/PixelGeometry.h>
#include <qix/Preset.h>
#include <qix/Program.h>
#include <qix/Service.h>
#include <qix/SuccessStatus.h>
#include <qix/Transaction.h>
#include <qix/Rational.h>
#include <qix/Seed.h>
#include <qix/StateObject.h>
#include <qix/Time.h>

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
