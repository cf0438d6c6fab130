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
namespace
{
// The named colour presets, with alpha 1 for colours with alpha.
juce::String colorPresets(bool withAlpha)
{
    const char* const presets[][4] = {{"black", "0", "0", "0"}, {"gray", "0.5", "0.5", "0.5"}, {"white", "1", "1", "1"},
                                      {"red", "1", "0", "0"},   {"green", "0", "1", "0"},      {"blue", "0", "0", "1"}};
    juce::String text = "{";
    for (const auto& p : presets)
        text << "\n"
             << p[0] << " = {red=" << p[1] << ", green=" << p[2] << ", blue=" << p[3] << (withAlpha ? ", alpha=1" : "")
             << "},";
    return text.dropLastCharacters(1) + "\n}";
}
} // namespace

QixStandardLibrary::QixStandardLibrary()
{
    declareClass("State", new DescribedClass<StateObject>({"Object"}));
    declareClass("Accessor", new DescribedClass<Accessor>({"Object"}));
    declareClass("SelectionAccessor", new DescribedClass<SelectionAccessor>({"Accessor"}));
    declareClass("MemorySize", new DescribedClass<MemorySize>(
                                   {"Number", false, {{"minimum", "0"}, {"keepNameInFriendlyNames", "True"}}}));
    declareClass("BoundedMemorySize",
                 new DescribedClass<BoundedMemorySize>(
                     {"MemorySize", false, {{"interpolationKey", "MemorySize"}, {"unit", "\"bytes\""}}}));
    declareClass("Rational",
                 new DescribedClass<Rational>({"Object",
                                               false,
                                               {},
                                               {{"PositiveInteger", "p", &memberAccess<&Rational::p>},
                                                {"StrictlyPositiveInteger", "q", &memberAccess<&Rational::q>}}}));
    declareClass("Seed", new DescribedClass<Seed>(
                             {"Object",
                              false,
                              {},
                              {{"PositiveInteger", "value", &memberAccess<&Seed::value>},
                               {"Boolean", "incrementAtActivation", &memberAccess<&Seed::incrementAtActivation>}}}));
    declareClass("Color",
                 new DescribedClass<Color>(
                     {"Object",
                      false,
                      {{"learnable", "True"}, {"friendlyName", "\"RGB Color\""}, {"presets", colorPresets(false)}},
                      {{"Percentage", "red", &memberAccess<&Color::red>},
                       {"Percentage", "green", &memberAccess<&Color::green>},
                       {"Percentage", "blue", &memberAccess<&Color::blue>}}}));
    declareClass("ColorWithAlpha",
                 new DescribedClass<ColorWithAlpha>(
                     {"Color",
                      false,
                      {{"friendlyName", "\"RGBA Color\""}, {"learnable", "True"}, {"presets", colorPresets(true)}},
                      {{"Percentage", "alpha", &memberAccess<&ColorWithAlpha::alpha>}}}));
    declare<ColorShift>();
    declareClass(
        "GammaCorrection",
        new DescribedClass<GammaCorrection>(
            {"Object",
             false,
             {},
             {{"PositiveReal", "red", &memberAccess<&GammaCorrection::red>, false, {{"default", "2.2"}}},
              {"PositiveReal", "green", &memberAccess<&GammaCorrection::green>, false, {{"default", "2.2"}}},
              {"PositiveReal", "blue", &memberAccess<&GammaCorrection::blue>, false, {{"default", "2.2"}}},
              {"Boolean", "uniform", &memberAccess<&GammaCorrection::uniform>, false, {{"default", "True"}}}}}));
    declareClass("PixelPoint", new DescribedClass<PixelPoint>({"Object",
                                                               false,
                                                               {},
                                                               {{"Integer", "x", &memberAccess<&PixelPoint::x>},
                                                                {"Integer", "y", &memberAccess<&PixelPoint::y>}}}));
    declareClass("PixelSize",
                 new DescribedClass<PixelSize>({"Object",
                                                false,
                                                {},
                                                {{"PositiveInteger", "width", &memberAccess<&PixelSize::width>},
                                                 {"PositiveInteger", "height", &memberAccess<&PixelSize::height>}}}));
    declareClass("PixelRectangle", new DescribedClass<PixelRectangle>(
                                       {"Object",
                                        false,
                                        {},
                                        {{"PixelPoint", "position", &memberAccess<&PixelRectangle::position>},
                                         {"PixelSize", "size", &memberAccess<&PixelRectangle::size>}}}));
    declare<Justification>();
    declare<FrameSidesLink>();
    declareClass("Time", new DescribedClass<Time>({"Object"}));
    declareClass("NativeFile", new DescribedClass<NativeFile>({"Object"}));
    declareClass("NativeDirectory", new DescribedClass<NativeDirectory>({"NativeFile"}));
    declareClass("NativeDirectoryVector", new DescribedClass<NativeDirectoryVector>({"OwnedVector(NativeDirectory)"}));
    declare<BufferComponentType>();
    declareClass(
        "BufferLayout",
        new DescribedClass<BufferLayout>(
            {"NameableObject",
             false,
             {},
             {{"MemorySize", "numComponents", &memberAccess<&BufferLayout::numComponents>, false, {{"default", "4"}}},
              {"BufferComponentType",
               "componentType",
               &memberAccess<&BufferLayout::componentType>,
               false,
               {{"default", "\"float32\""}}},
              {"MemorySize", "offset", &memberAccess<&BufferLayout::offset>},
              {"MemorySize", "stride", &memberAccess<&BufferLayout::stride>}}}));
    declareClass("Buffer", new DescribedClass<Buffer>({"Object", true}));
    declareClass("ResizableBuffer", new DescribedClass<ResizableBuffer>({"Buffer", true}));
    declareClass("UInt8Buffer", new DescribedClass<UInt8Buffer>({"ResizableBuffer"}));
    declareClass("Int32Buffer", new DescribedClass<Int32Buffer>({"ResizableBuffer"}));
    declareClass("UInt32Buffer", new DescribedClass<UInt32Buffer>({"ResizableBuffer"}));
    declareClass("Float32Buffer", new DescribedClass<Float32Buffer>({"ResizableBuffer"}));
    declareClass("Float64Buffer", new DescribedClass<Float64Buffer>({"ResizableBuffer"}));
    declareClass("BufferWithLayout",
                 new DescribedClass<BufferWithLayout>(
                     {"Object",
                      false,
                      {},
                      {{"SharedPointer(Buffer)", "buffer", &memberAccess<&BufferWithLayout::buffer>},
                       {"BufferLayout", "layout", &memberAccess<&BufferWithLayout::layout>}}}));
    declareClass("BufferArray", new DescribedClass<BufferArray>({"OwnedVector(BufferWithLayout)"}));
    declare<SuccessState>();
    declareClass("SuccessStatus",
                 new DescribedClass<SuccessStatus>({"Object",
                                                    false,
                                                    {},
                                                    {{"SuccessState", "state", &memberAccess<&SuccessStatus::state>},
                                                     {"String", "message", &memberAccess<&SuccessStatus::message>}}}));
    declareClass("Issue", new DescribedClass<Issue>({"Object", true}));
    declareClass("LeafIssue",
                 new DescribedClass<LeafIssue>(
                     {"Issue",
                      false,
                      {},
                      {{"SuccessStatus", "status", &memberAccess<&LeafIssue::status>},
                       {"ObjectSelection", "relatedObjects", &memberAccess<&LeafIssue::relatedObjects>}}}));
    declareClass("GroupIssue", new DescribedClass<GroupIssue>(
                                   {"Issue",
                                    false,
                                    {},
                                    {{"String", "name", &memberAccess<&GroupIssue::name>},
                                     {"String", "status", &memberAccess<&GroupIssue::status>},
                                     {"OwnedVector(Issue)", "issues", &memberAccess<&GroupIssue::issues>}}}));
    declare<ActivationState>();
    declare<Orientation>();
    declareClass("SoftwareVersion",
                 new DescribedClass<SoftwareVersion>(
                     {"Object",
                      false,
                      {},
                      {{"PositiveInteger", "majorVersion", &memberAccess<&SoftwareVersion::majorVersion>},
                       {"PositiveInteger", "minorVersion", &memberAccess<&SoftwareVersion::minorVersion>},
                       {"PositiveInteger", "buildRevision", &memberAccess<&SoftwareVersion::buildRevision>},
                       {"String", "revisionString", &memberAccess<&SoftwareVersion::revisionString>}}}));
    declareClass("ExecutionContext", new DescribedClass<ExecutionContext>({"Object", true}));
    declareClass("ToStringExecutionContext", new DescribedClass<ToStringExecutionContext>({"ExecutionContext"}));
    declareClass("ToSuccessStatusExecutionContext",
                 new DescribedClass<ToSuccessStatusExecutionContext>({"ExecutionContext", true}));
    declareClass("Message", new DescribedClass<Message>({"Object", true}));
    declareClass("MessageProcessor", new DescribedClass<MessageProcessor>({"NameableObject", true}));
    declareClass("StoreMessageProcessor", new DescribedClass<StoreMessageProcessor>({"MessageProcessor"}));
    declareClass("MessageSender", new DescribedClass<MessageSender>({"MessageProcessor",
                                                                     false,
                                                                     {},
                                                                     {{"Selection(MessageProcessor)", "targets",
                                                                       &memberAccess<&MessageSender::targets>}}}));
    declareClass("DiffObjectSpaceMessage", new DescribedClass<DiffObjectSpaceMessage>({"Message"}));
    declareClass("MirroringMessage", new DescribedClass<MirroringMessage>(
                                         {"Message",
                                          false,
                                          {},
                                          {{"ObjectWeakPointer", "pointer", &memberAccess<&MirroringMessage::pointer>},
                                           {"State", "state", &memberAccess<&MirroringMessage::state>}}}));
    declareClass("ClearObjectSpaceMessage",
                 new DescribedClass<ClearObjectSpaceMessage>(
                     {"Message",
                      false,
                      {},
                      {{"String", "objectSpaceName", &memberAccess<&ClearObjectSpaceMessage::objectSpaceName>}}}));
    declareClass(
        "Transaction",
        new DescribedClass<Transaction>(
            {"NameableObject", true, {}, {{"Time", "performTime", &memberAccess<&Transaction::performTime>}}}));
    declareClass("DummyTransaction", new DescribedClass<DummyTransaction>({"Transaction"}));
    declareClass("CompositeTransaction",
                 new DescribedClass<CompositeTransaction>({"Transaction",
                                                           false,
                                                           {},
                                                           {{"OwnedVector(Transaction)", "transactions",
                                                             &memberAccess<&CompositeTransaction::transactions>}}}));
    declareClass("MirroredTransaction", new DescribedClass<MirroredTransaction>({"Transaction", true}));
    declareClass("CreateObjectMirroredTransaction",
                 new DescribedClass<CreateObjectMirroredTransaction>({"MirroredTransaction"}));
    declareClass("UpdateObjectMirroredTransaction",
                 new DescribedClass<UpdateObjectMirroredTransaction>({"MirroredTransaction"}));
    declareClass("DestroyObjectMirroredTransaction",
                 new DescribedClass<DestroyObjectMirroredTransaction>({"MirroredTransaction"}));
    declareClass("History",
                 new DescribedClass<History>(
                     {"Object",
                      false,
                      {},
                      {{"WeakPointer(MessageProcessor)", "messageProcessor", &memberAccess<&History::messageProcessor>},
                       {"OwnedVector(Transaction)", "transactions", &memberAccess<&History::transactions>},
                       {"PositiveInteger", "position", &memberAccess<&History::position>}}}));
    declareClass("HostIdentifier", new DescribedClass<HostIdentifier>({"String"}));
    declareClass("NetworkAddress",
                 new DescribedClass<NetworkAddress>({"Object",
                                                     false,
                                                     {},
                                                     {{"HostIdentifier", "host", &memberAccess<&NetworkAddress::host>},
                                                      {"StrictlyPositiveInteger",
                                                       "port",
                                                       &memberAccess<&NetworkAddress::port>,
                                                       false,
                                                       {{"maximum", "65535"}}}}}));
    declareClass("LocalIp", new DescribedClass<LocalIp>({"ConfigurableString"}));
    declareClass("LocalNetworkAddress", new DescribedClass<LocalNetworkAddress>(
                                            {"Object",
                                             false,
                                             {},
                                             {{"LocalIp", "localIp", &memberAccess<&LocalNetworkAddress::localIp>},
                                              {"StrictlyPositiveInteger",
                                               "localPort",
                                               &memberAccess<&LocalNetworkAddress::localPort>,
                                               false,
                                               {{"maximum", "65535"}}}}}));
    declareClass("Service", new DescribedClass<Service>(
                                {"MessageProcessor",
                                 true,
                                 {},
                                 {{"Boolean", "insideModalLoop", &memberAccess<&Service::insideModalLoop>}}}));
    declareClass("Program",
                 new DescribedClass<Program>(
                     {"NameableObject",
                      true,
                      {},
                      {{"Time", "startTime", &memberAccess<&Program::startTime>, true},
                       {"SoftwareVersion", "softwareVersion", &memberAccess<&Program::softwareVersion>, true}}}));
    declareClass(
        "DynamicVariable",
        new DescribedClass<DynamicVariable>(
            {"Object",
             true,
             {},
             {{"String", "friendlyName", &memberAccess<&DynamicVariable::friendlyName>},
              {"ObjectOwnedPointer", "defaultValue", &memberAccess<&DynamicVariable::defaultValue>, true},
              {"Map({key=String,value=State})", "parameters", &memberAccess<&DynamicVariable::parameters>, true}}}));
    declareClassGenerator("DynamicVariable", new DynamicVariableClassGenerator());
    declareClass("DynamicVariableVector",
                 new DescribedClass<DynamicVariableVector>({"OwnedVector(DynamicVariable)", true}));
    declareClass("NetworkMachine",
                 new DescribedClass<NetworkMachine>(
                     {"Object",
                      false,
                      {},
                      {{"NetworkAddress", "address", &memberAccess<&NetworkMachine::address>},
                       {"ActivationState", "activation", &memberAccess<&NetworkMachine::activation>},
                       {"String", "programName", &memberAccess<&NetworkMachine::programName>, true},
                       {"SoftwareVersion", "programSoftwareVersion",
                        &memberAccess<&NetworkMachine::programSoftwareVersion>, true},
                       {"String", "machineLabel", &memberAccess<&NetworkMachine::machineLabel>, true},
                       {"SuccessStatus", "connectionStatus", &memberAccess<&NetworkMachine::connectionStatus>, true},
                       {"Boolean", "connected", &memberAccess<&NetworkMachine::connected>, true}}}));
    declareClass("Property", new DescribedClass<Property>({"Object",
                                                           false,
                                                           {},
                                                           {{"String", "name", &memberAccess<&Property::name>},
                                                            {"String", "value", &memberAccess<&Property::value>}}}));
    declareClass("MemoryBlockDescription",
                 new DescribedClass<MemoryBlockDescription>(
                     {"Object",
                      false,
                      {},
                      {{"String", "identifier", &memberAccess<&MemoryBlockDescription::identifier>},
                       {"MemorySize", "sizeInBytes", &memberAccess<&MemoryBlockDescription::sizeInBytes>},
                       {"OwnedVector(Property)", "properties", &memberAccess<&MemoryBlockDescription::properties>},
                       {"OwnedVector(MemoryBlockDescription)", "subBlocks",
                        &memberAccess<&MemoryBlockDescription::subBlocks>}}}));
    declareClass("AttributedString", new DescribedClass<AttributedString>({"Object"}));
    declareClass("Preset",
                 new DescribedClass<Preset>({"Object", true, {}, {{"String", "name", &memberAccess<&Preset::name>}}}));
    declareClass("DefaultPreset", new DescribedClass<DefaultPreset>({"Preset"}));
    declareClass(
        "ObjectPresets",
        new DescribedClass<ObjectPresets>(
            {"Object", true, {}, {{"OwnedVector(Preset)", "presets", &memberAccess<&ObjectPresets::presets>}}}));
    declareClass("PresetSelector",
                 new DescribedClass<PresetSelector>(
                     {"Object", true, {}, {{"Boolean", "modified", &memberAccess<&PresetSelector::modified>, true}}}));
    declareClass(
        "MirrorablePresetSelector",
        new DescribedClass<MirrorablePresetSelector>(
            {"PresetSelector",
             true,
             {},
             {{"WeakPointer(Preset)", "currentPreset", &memberAccess<&MirrorablePresetSelector::currentPreset>}}}));
}

Library* createQixStandardLibrary()
{
    return new QixStandardLibrary();
}
} // namespace qix
