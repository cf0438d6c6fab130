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
    declareClass("State", new DeclaredClass<StateObject>({"Object"}));
    declareClass("Accessor", new DeclaredClass<Accessor>({"Object"}));
    declareClass("SelectionAccessor", new DeclaredClass<SelectionAccessor>({"Accessor"}));
    declareClass("MemorySize", new DeclaredClass<MemorySize>(
                                   {"Number", false, {{"minimum", "0"}, {"keepNameInFriendlyNames", "True"}}}));
    declareClass("BoundedMemorySize",
                 new DeclaredClass<BoundedMemorySize>(
                     {"MemorySize", false, {{"interpolationKey", "MemorySize"}, {"unit", "\"bytes\""}}}));
    declareClass("Rational",
                 new DeclaredClass<Rational>({"Object",
                                              false,
                                              {},
                                              {{"PositiveInteger", "p", &memberAccess<&Rational::p>},
                                               {"StrictlyPositiveInteger", "q", &memberAccess<&Rational::q>}}}));
    declareClass("Seed", new DeclaredClass<Seed>(
                             {"Object",
                              false,
                              {},
                              {{"PositiveInteger", "value", &memberAccess<&Seed::value>},
                               {"Boolean", "incrementAtActivation", &memberAccess<&Seed::incrementAtActivation>}}}));
    declareClass("Color",
                 new DeclaredClass<Color>(
                     {"Object",
                      false,
                      {{"learnable", "True"}, {"friendlyName", "\"RGB Color\""}, {"presets", colorPresets(false)}},
                      {{"Percentage", "red", &memberAccess<&Color::red>},
                       {"Percentage", "green", &memberAccess<&Color::green>},
                       {"Percentage", "blue", &memberAccess<&Color::blue>}}}));
    declareClass("ColorWithAlpha",
                 new DeclaredClass<ColorWithAlpha>(
                     {"Color",
                      false,
                      {{"friendlyName", "\"RGBA Color\""}, {"learnable", "True"}, {"presets", colorPresets(true)}},
                      {{"Percentage", "alpha", &memberAccess<&ColorWithAlpha::alpha>}}}));
    declareClass("ColorShift", new DeclaredClass<ColorShift>(
                                   {"Object",
                                    false,
                                    {},
                                    {{"SignedPercentage", "cyanRed", &memberAccess<&ColorShift::cyanRed>},
                                     {"SignedPercentage", "magentaGreen", &memberAccess<&ColorShift::magentaGreen>},
                                     {"SignedPercentage", "yellowBlue", &memberAccess<&ColorShift::yellowBlue>}}}));
    declareClass(
        "GammaCorrection",
        new DeclaredClass<GammaCorrection>(
            {"Object",
             false,
             {},
             {{"PositiveReal", "red", &memberAccess<&GammaCorrection::red>, false, {{"default", "2.2"}}},
              {"PositiveReal", "green", &memberAccess<&GammaCorrection::green>, false, {{"default", "2.2"}}},
              {"PositiveReal", "blue", &memberAccess<&GammaCorrection::blue>, false, {{"default", "2.2"}}},
              {"Boolean", "uniform", &memberAccess<&GammaCorrection::uniform>, false, {{"default", "True"}}}}}));
    declareClass("PixelPoint", new DeclaredClass<PixelPoint>({"Object",
                                                              false,
                                                              {},
                                                              {{"Integer", "x", &memberAccess<&PixelPoint::x>},
                                                               {"Integer", "y", &memberAccess<&PixelPoint::y>}}}));
    declareClass("PixelSize",
                 new DeclaredClass<PixelSize>({"Object",
                                               false,
                                               {},
                                               {{"PositiveInteger", "width", &memberAccess<&PixelSize::width>},
                                                {"PositiveInteger", "height", &memberAccess<&PixelSize::height>}}}));
    declareClass("PixelRectangle", new DeclaredClass<PixelRectangle>(
                                       {"Object",
                                        false,
                                        {},
                                        {{"PixelPoint", "position", &memberAccess<&PixelRectangle::position>},
                                         {"PixelSize", "size", &memberAccess<&PixelRectangle::size>}}}));
    declareClass("Justification", new DeclaredEnumerationClass<Justification>({{"centred", 0, {}},
                                                                               {"centredLeft", 1, {}},
                                                                               {"centredRight", 2, {}},
                                                                               {"topLeft", 3, {}},
                                                                               {"centredTop", 4, {}},
                                                                               {"topRight", 5, {}},
                                                                               {"bottomLeft", 6, {}},
                                                                               {"centredBottom", 7, {}},
                                                                               {"bottomRight", 8, {}}}));
    declareClass("FrameSidesLink", new DeclaredEnumerationClass<FrameSidesLink>({{"none", 0, {}},
                                                                                 {"leftRight", 1, {}},
                                                                                 {"topBottom", 2, {}},
                                                                                 {"leftRightAndTopBottom", 3, {}},
                                                                                 {"all", 4, {}}}));
    declareClass("Time", new DeclaredClass<Time>({"Object"}));
    declareClass("NativeFile", new DeclaredClass<NativeFile>({"Object"}));
    declareClass("NativeDirectory", new DeclaredClass<NativeDirectory>({"NativeFile"}));
    declareClass("NativeDirectoryVector", new DeclaredClass<NativeDirectoryVector>({"OwnedVector(NativeDirectory)"}));
    declareClass("BufferComponentType", new DeclaredEnumerationClass<BufferComponentType>({{"int8", 0, {}},
                                                                                           {"uint8", 1, {}},
                                                                                           {"int16", 2, {}},
                                                                                           {"uint16", 3, {}},
                                                                                           {"int32", 4, {}},
                                                                                           {"uint32", 5, {}},
                                                                                           {"int2_10_10_10", 6, {}},
                                                                                           {"uint2_10_10_10", 7, {}},
                                                                                           {"float16", 8, {}},
                                                                                           {"float32", 9, {}},
                                                                                           {"float64", 10, {}},
                                                                                           {"int24", 11, {}}}));
    declareClass(
        "BufferLayout",
        new DeclaredClass<BufferLayout>(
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
    declareClass("Buffer", new DeclaredClass<Buffer>({"Object", true}));
    declareClass("ResizableBuffer", new DeclaredClass<ResizableBuffer>({"Buffer", true}));
    declareClass("UInt8Buffer", new DeclaredClass<UInt8Buffer>({"ResizableBuffer"}));
    declareClass("Int32Buffer", new DeclaredClass<Int32Buffer>({"ResizableBuffer"}));
    declareClass("UInt32Buffer", new DeclaredClass<UInt32Buffer>({"ResizableBuffer"}));
    declareClass("Float32Buffer", new DeclaredClass<Float32Buffer>({"ResizableBuffer"}));
    declareClass("Float64Buffer", new DeclaredClass<Float64Buffer>({"ResizableBuffer"}));
    declareClass("BufferWithLayout",
                 new DeclaredClass<BufferWithLayout>(
                     {"Object",
                      false,
                      {},
                      {{"SharedPointer(Buffer)", "buffer", &memberAccess<&BufferWithLayout::buffer>},
                       {"BufferLayout", "layout", &memberAccess<&BufferWithLayout::layout>}}}));
    declareClass("BufferArray", new DeclaredClass<BufferArray>({"OwnedVector(BufferWithLayout)"}));
    declareClass("SuccessState", new DeclaredEnumerationClass<SuccessState>(
                                     {{"success", 0, {}}, {"warning", 1, {}}, {"error", 2, {}}}));
    declareClass("SuccessStatus",
                 new DeclaredClass<SuccessStatus>({"Object",
                                                   false,
                                                   {},
                                                   {{"SuccessState", "state", &memberAccess<&SuccessStatus::state>},
                                                    {"String", "message", &memberAccess<&SuccessStatus::message>}}}));
    declareClass("Issue", new DeclaredClass<Issue>({"Object", true}));
    declareClass("LeafIssue",
                 new DeclaredClass<LeafIssue>(
                     {"Issue",
                      false,
                      {},
                      {{"SuccessStatus", "status", &memberAccess<&LeafIssue::status>},
                       {"ObjectSelection", "relatedObjects", &memberAccess<&LeafIssue::relatedObjects>}}}));
    declareClass("GroupIssue", new DeclaredClass<GroupIssue>(
                                   {"Issue",
                                    false,
                                    {},
                                    {{"String", "name", &memberAccess<&GroupIssue::name>},
                                     {"String", "status", &memberAccess<&GroupIssue::status>},
                                     {"OwnedVector(Issue)", "issues", &memberAccess<&GroupIssue::issues>}}}));
    declareClass("ActivationState", new DeclaredEnumerationClass<ActivationState>(
                                        {{"active", 0, {}}, {"activationRequested", 1, {}}, {"inactive", 2, {}}},
                                        {{"interpolationKey", "Boolean"}, {"learnable", "True"}}));
    declareClass("Orientation",
                 new DeclaredEnumerationClass<Orientation>({{"vertical", 0, {}}, {"horizontal", 1, {}}}));
    declareClass("SoftwareVersion",
                 new DeclaredClass<SoftwareVersion>(
                     {"Object",
                      false,
                      {},
                      {{"PositiveInteger", "majorVersion", &memberAccess<&SoftwareVersion::majorVersion>},
                       {"PositiveInteger", "minorVersion", &memberAccess<&SoftwareVersion::minorVersion>},
                       {"PositiveInteger", "buildRevision", &memberAccess<&SoftwareVersion::buildRevision>},
                       {"String", "revisionString", &memberAccess<&SoftwareVersion::revisionString>}}}));
    declareClass("ExecutionContext", new DeclaredClass<ExecutionContext>({"Object", true}));
    declareClass("ToStringExecutionContext", new DeclaredClass<ToStringExecutionContext>({"ExecutionContext"}));
    declareClass("ToSuccessStatusExecutionContext",
                 new DeclaredClass<ToSuccessStatusExecutionContext>({"ExecutionContext", true}));
    declareClass("Message", new DeclaredClass<Message>({"Object", true}));
    declareClass("MessageProcessor", new DeclaredClass<MessageProcessor>({"NameableObject", true}));
    declareClass("StoreMessageProcessor", new DeclaredClass<StoreMessageProcessor>({"MessageProcessor"}));
    declareClass("MessageSender", new DeclaredClass<MessageSender>({"MessageProcessor",
                                                                    false,
                                                                    {},
                                                                    {{"Selection(MessageProcessor)", "targets",
                                                                      &memberAccess<&MessageSender::targets>}}}));
    declareClass("DiffObjectSpaceMessage", new DeclaredClass<DiffObjectSpaceMessage>({"Message"}));
    declareClass("MirroringMessage", new DeclaredClass<MirroringMessage>(
                                         {"Message",
                                          false,
                                          {},
                                          {{"ObjectWeakPointer", "pointer", &memberAccess<&MirroringMessage::pointer>},
                                           {"State", "state", &memberAccess<&MirroringMessage::state>}}}));
    declareClass("ClearObjectSpaceMessage",
                 new DeclaredClass<ClearObjectSpaceMessage>(
                     {"Message",
                      false,
                      {},
                      {{"String", "objectSpaceName", &memberAccess<&ClearObjectSpaceMessage::objectSpaceName>}}}));
    declareClass(
        "Transaction",
        new DeclaredClass<Transaction>(
            {"NameableObject", true, {}, {{"Time", "performTime", &memberAccess<&Transaction::performTime>}}}));
    declareClass("DummyTransaction", new DeclaredClass<DummyTransaction>({"Transaction"}));
    declareClass("CompositeTransaction",
                 new DeclaredClass<CompositeTransaction>({"Transaction",
                                                          false,
                                                          {},
                                                          {{"OwnedVector(Transaction)", "transactions",
                                                            &memberAccess<&CompositeTransaction::transactions>}}}));
    declareClass("MirroredTransaction", new DeclaredClass<MirroredTransaction>({"Transaction", true}));
    declareClass("CreateObjectMirroredTransaction",
                 new DeclaredClass<CreateObjectMirroredTransaction>({"MirroredTransaction"}));
    declareClass("UpdateObjectMirroredTransaction",
                 new DeclaredClass<UpdateObjectMirroredTransaction>({"MirroredTransaction"}));
    declareClass("DestroyObjectMirroredTransaction",
                 new DeclaredClass<DestroyObjectMirroredTransaction>({"MirroredTransaction"}));
    declareClass("History",
                 new DeclaredClass<History>(
                     {"Object",
                      false,
                      {},
                      {{"WeakPointer(MessageProcessor)", "messageProcessor", &memberAccess<&History::messageProcessor>},
                       {"OwnedVector(Transaction)", "transactions", &memberAccess<&History::transactions>},
                       {"PositiveInteger", "position", &memberAccess<&History::position>}}}));
    declareClass("HostIdentifier", new DeclaredClass<HostIdentifier>({"String"}));
    declareClass("NetworkAddress",
                 new DeclaredClass<NetworkAddress>({"Object",
                                                    false,
                                                    {},
                                                    {{"HostIdentifier", "host", &memberAccess<&NetworkAddress::host>},
                                                     {"StrictlyPositiveInteger",
                                                      "port",
                                                      &memberAccess<&NetworkAddress::port>,
                                                      false,
                                                      {{"maximum", "65535"}}}}}));
    declareClass("LocalIp", new DeclaredClass<LocalIp>({"ConfigurableString"}));
    declareClass("LocalNetworkAddress", new DeclaredClass<LocalNetworkAddress>(
                                            {"Object",
                                             false,
                                             {},
                                             {{"LocalIp", "localIp", &memberAccess<&LocalNetworkAddress::localIp>},
                                              {"StrictlyPositiveInteger",
                                               "localPort",
                                               &memberAccess<&LocalNetworkAddress::localPort>,
                                               false,
                                               {{"maximum", "65535"}}}}}));
    declareClass("Service", new DeclaredClass<Service>(
                                {"MessageProcessor",
                                 true,
                                 {},
                                 {{"Boolean", "insideModalLoop", &memberAccess<&Service::insideModalLoop>}}}));
    declareClass("Program",
                 new DeclaredClass<Program>(
                     {"NameableObject",
                      true,
                      {},
                      {{"Time", "startTime", &memberAccess<&Program::startTime>, true},
                       {"SoftwareVersion", "softwareVersion", &memberAccess<&Program::softwareVersion>, true}}}));
    declareClass(
        "DynamicVariable",
        new DeclaredClass<DynamicVariable>(
            {"Object",
             true,
             {},
             {{"String", "friendlyName", &memberAccess<&DynamicVariable::friendlyName>},
              {"ObjectOwnedPointer", "defaultValue", &memberAccess<&DynamicVariable::defaultValue>, true},
              {"Map({key=String,value=State})", "parameters", &memberAccess<&DynamicVariable::parameters>, true}}}));
    declareClassGenerator("DynamicVariable", new DynamicVariableClassGenerator());
    declareClass("DynamicVariableVector",
                 new DeclaredClass<DynamicVariableVector>({"OwnedVector(DynamicVariable)", true}));
    declareClass("NetworkMachine",
                 new DeclaredClass<NetworkMachine>(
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
    declareClass("Property", new DeclaredClass<Property>({"Object",
                                                          false,
                                                          {},
                                                          {{"String", "name", &memberAccess<&Property::name>},
                                                           {"String", "value", &memberAccess<&Property::value>}}}));
    declareClass("MemoryBlockDescription",
                 new DeclaredClass<MemoryBlockDescription>(
                     {"Object",
                      false,
                      {},
                      {{"String", "identifier", &memberAccess<&MemoryBlockDescription::identifier>},
                       {"MemorySize", "sizeInBytes", &memberAccess<&MemoryBlockDescription::sizeInBytes>},
                       {"OwnedVector(Property)", "properties", &memberAccess<&MemoryBlockDescription::properties>},
                       {"OwnedVector(MemoryBlockDescription)", "subBlocks",
                        &memberAccess<&MemoryBlockDescription::subBlocks>}}}));
    declareClass("AttributedString", new DeclaredClass<AttributedString>({"Object"}));
    declareClass("Preset",
                 new DeclaredClass<Preset>({"Object", true, {}, {{"String", "name", &memberAccess<&Preset::name>}}}));
    declareClass("DefaultPreset", new DeclaredClass<DefaultPreset>({"Preset"}));
    declareClass(
        "ObjectPresets",
        new DeclaredClass<ObjectPresets>(
            {"Object", true, {}, {{"OwnedVector(Preset)", "presets", &memberAccess<&ObjectPresets::presets>}}}));
    declareClass("PresetSelector",
                 new DeclaredClass<PresetSelector>(
                     {"Object", true, {}, {{"Boolean", "modified", &memberAccess<&PresetSelector::modified>, true}}}));
    declareClass(
        "MirrorablePresetSelector",
        new DeclaredClass<MirrorablePresetSelector>(
            {"PresetSelector",
             true,
             {},
             {{"WeakPointer(Preset)", "currentPreset", &memberAccess<&MirrorablePresetSelector::currentPreset>}}}));
}

QixStandardLibrary::~QixStandardLibrary()
{
    // Exactly the reverse order of declaration, while the class objects can
    // still be reached: the classes declared after the generator, the
    // generator, then the rest.
    while (!getClasses().empty() && getClasses().back() != DynamicVariable::getStaticClass())
        undeclareClass(getClasses().back());
    undeclareClassGenerator("DynamicVariable");
    removeEverything();
}

Library* createQixStandardLibrary()
{
    return new QixStandardLibrary();
}
} // namespace qix
