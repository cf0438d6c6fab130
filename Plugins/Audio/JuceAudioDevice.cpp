#include <Plugins/Audio/JuceAudioDevice.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/ObjectSpace.h>

#include <algorithm>
#include <cstdio>

namespace kavel
{
namespace
{
std::mutex juceAudioProviderLock;
JuceAudioDeviceTypeProvider juceAudioProvider;

// Rates in general notation with up to six significant digits.
juce::String juceAudioRateText(double rate)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", rate);
    return juce::String(text);
}

juce::String juceAudioChannelSummary(int count, const char* side)
{
    return juce::String(count) + " " + side + " channel" + (count == 1 ? "" : "s");
}

juce::BigInteger juceAudioBitsOf(const std::vector<int>& indices)
{
    juce::BigInteger bits;
    for (const int index : indices)
        if (index >= 0)
            bits.setBit(index);
    return bits;
}

// Made through its class, so that references count it.
qix::Ref<JuceAudioDeviceIdentifier> makeJuceAudioIdentifier(const juce::String& type, const juce::String& inputName,
                                                            const juce::String& outputName)
{
    qix::Class* c = JuceAudioDeviceIdentifier::getStaticClass();
    qix::Ref<qix::Object> made(c != nullptr ? c->createObject(nullptr) : nullptr);
    qix::Ref<JuceAudioDeviceIdentifier> id(dynamic_cast<JuceAudioDeviceIdentifier*>(made.get()));
    if (id)
    {
        id->deviceType.setValue(type, false);
        id->inputDeviceName.setValue(inputName, false);
        id->outputDeviceName.setValue(outputName, false);
    }
    return id;
}

qix::Ref<AudioDeviceInformation> makeJuceAudioInformation()
{
    qix::Class* c = AudioDeviceInformation::getStaticClass();
    qix::Ref<qix::Object> made(c != nullptr ? c->createObject(nullptr) : nullptr);
    return qix::Ref<AudioDeviceInformation>(dynamic_cast<AudioDeviceInformation*>(made.get()));
}

void juceAudioSetChannels(qix::OwnedVector<AudioDeviceChannel>& channels, const juce::StringArray& names)
{
    channels.clear(false);
    for (const juce::String& name : names)
        channels.append(new AudioDeviceChannel(name), false);
    channels.changed();
}
} // namespace

JuceAudioDeviceTypeProvider setJuceAudioDeviceTypeProvider(JuceAudioDeviceTypeProvider provider)
{
    const std::lock_guard<std::mutex> guard(juceAudioProviderLock);
    std::swap(provider, juceAudioProvider);
    return provider;
}

void createJuceAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    JuceAudioDeviceTypeProvider provider;
    {
        const std::lock_guard<std::mutex> guard(juceAudioProviderLock);
        provider = juceAudioProvider;
    }
    if (provider)
    {
        provider(types);
        return;
    }
    // The manager only lists the types; they outlive it.
    juce::AudioDeviceManager manager;
    manager.createAudioDeviceTypes(types);
}

// --- identifier --------------------------------------------------------------------------------

juce::String JuceAudioDeviceIdentifier::toString() const
{
    const juce::String& in = inputDeviceName.getValue();
    const juce::String& out = outputDeviceName.getValue();
    juce::String name;
    if (in.isNotEmpty() && out.isNotEmpty())
    {
        const int shorter = std::min(in.length(), out.length());
        int common = 0;
        while (common < shorter && in[common] == out[common])
            ++common;
        name = common > 0 ? in.substring(0, common) : in + ", " + out;
    }
    else if (in.isNotEmpty())
        name = in;
    else
        name = out;
    return deviceType.getValue() + "/" + name.replace("/", "-");
}

// --- re-blocking -------------------------------------------------------------------------------

FixedSizeAudioDeviceCallback::FixedSizeAudioDeviceCallback() = default;

void FixedSizeAudioDeviceCallback::processAudioBlock(const float* const* inputChannelData, int numInputChannels,
                                                     int /*inputLatencyInSamples*/, float* const* outputChannelData,
                                                     int numOutputChannels, int /*outputLatencyInSamples*/,
                                                     int numSamples, double /*sampleRate*/)
{
    const int size = getBlockSize();
    numInputChannels = inputChannelData != nullptr ? std::max(numInputChannels, 0) : 0;
    numOutputChannels = outputChannelData != nullptr ? std::max(numOutputChannels, 0) : 0;
    if (size != currentBlockSize || numInputChannels != inputBlock.getNumChannels()
        || numOutputChannels != outputBlock.getNumChannels())
    {
        if (numInputChannels != inputBlock.getNumChannels() || size != inputBlock.getNumSamples())
            inputBlock.setSize(numInputChannels, size, false, false, true);
        if (numOutputChannels != outputBlock.getNumChannels() || size != outputBlock.getNumSamples())
            outputBlock.setSize(numOutputChannels, size, false, false, true);
        inputBlock.clear();
        outputBlock.clear();
        currentBlockSize = size;
        fillPosition = 0;
    }
    int done = 0;
    while (done < numSamples)
    {
        const int chunk = std::min(size - fillPosition, numSamples - done);
        for (int c = 0; c < numInputChannels; ++c)
            if (inputChannelData[c] != nullptr)
                inputBlock.copyFrom(c, fillPosition, inputChannelData[c] + done, chunk);
        for (int c = 0; c < numOutputChannels; ++c)
            if (outputChannelData[c] != nullptr)
                outputBlock.copyFrom(c, fillPosition, outputChannelData[c] + done, chunk);
        fillPosition += chunk;
        done += chunk;
        if (fillPosition == size)
        {
            processFixedSizeBlock(inputBlock, outputBlock);
            fillPosition = 0;
        }
    }
}

void JuceAudioSnapshot::store(const juce::AudioBuffer<float>& block)
{
    const int count = block.getNumChannels();
    const auto samples = static_cast<size_t>(block.getNumSamples());
    const std::lock_guard<std::mutex> guard(lock);
    if (channels.size() < static_cast<size_t>(count))
        channels.resize(static_cast<size_t>(count));
    numChannels = count;
    for (int c = 0; c < count; ++c)
    {
        auto& list = channels[static_cast<size_t>(c)];
        list.resize(samples);
        std::copy_n(block.getReadPointer(c), samples, list.data());
    }
}

void JuceAudioSnapshot::copyTo(std::vector<std::vector<float>>& target, int& count)
{
    const std::lock_guard<std::mutex> guard(lock);
    count = numChannels;
    if (target.size() < static_cast<size_t>(count))
        target.resize(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        target[static_cast<size_t>(c)].assign(channels[static_cast<size_t>(c)].begin(),
                                              channels[static_cast<size_t>(c)].end());
}

void InternalJuceAudioDeviceCallback::processFixedSizeBlock(const juce::AudioBuffer<float>& inputBlock,
                                                            const juce::AudioBuffer<float>& outputBlock)
{
    inputSnapshot.store(inputBlock);
    outputSnapshot.store(outputBlock);
}

// --- audio thread ------------------------------------------------------------------------------

void JuceAudioDevice::AudioIOCallback::audioDeviceIOCallbackWithContext(
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData, int numOutputChannels,
    int numSamples, const juce::AudioIODeviceCallbackContext& /*context*/)
{
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear(outputChannelData[c], numSamples);
    JuceAudioDevice* device = owner.load(std::memory_order_acquire);
    if (device == nullptr || device->muted.load(std::memory_order_relaxed))
        return;
    const int inLatency = inputLatency.load(std::memory_order_relaxed);
    const int outLatency = outputLatency.load(std::memory_order_relaxed);
    const double rate = sampleRate.load(std::memory_order_relaxed);
    {
        const juce::ScopedLock sl(device->callbackLock);
        for (AudioDeviceCallback* callback : device->callbacks)
            callback->processAudioBlock(inputChannelData, numInputChannels, inLatency, outputChannelData,
                                        numOutputChannels, outLatency, numSamples, rate);
    }
    internal.processAudioBlock(inputChannelData, numInputChannels, inLatency, outputChannelData, numOutputChannels,
                               outLatency, numSamples, rate);
}

void JuceAudioDevice::AudioIOCallback::audioDeviceAboutToStart(juce::AudioIODevice* started)
{
    device.store(started);
    if (started == nullptr)
        return;
    sampleRate.store(started->getCurrentSampleRate());
    inputLatency.store(started->getInputLatencyInSamples());
    outputLatency.store(started->getOutputLatencyInSamples());
}

void JuceAudioDevice::AudioIOCallback::audioDeviceStopped()
{
    device.store(nullptr);
}

// --- device ------------------------------------------------------------------------------------

JuceAudioDevice::JuceAudioDevice() = default;

JuceAudioDevice::~JuceAudioDevice()
{
    if (nativeDevice != nullptr)
    {
        nativeDevice->stop();
        ioCallback.owner.store(nullptr);
        nativeDevice->close();
        nativeDevice.reset();
    }
}

void JuceAudioDevice::setUpFromIdentifier(const JuceAudioDeviceIdentifier& deviceIdentifier)
{
    identifier.set(dynamic_cast<DeviceIdentifier*>(deviceIdentifier.clone()), false);
    createNativeDevice(deviceIdentifier);
}

void JuceAudioDevice::createNativeDevice(const JuceAudioDeviceIdentifier& deviceIdentifier)
{
    {
        juce::OwnedArray<juce::AudioIODeviceType> types;
        createJuceAudioDeviceTypes(types);
        for (juce::AudioIODeviceType* type : types)
            if (type->getTypeName() == deviceIdentifier.deviceType.getValue())
            {
                type->scanForDevices();
                nativeDevice.reset(type->createDevice(deviceIdentifier.outputDeviceName.getValue(),
                                                      deviceIdentifier.inputDeviceName.getValue()));
                break;
            }
    }
    if (nativeDevice == nullptr)
        return;
    juceAudioSetChannels(inputChannels, nativeDevice->getInputChannelNames());
    juceAudioSetChannels(outputChannels, nativeDevice->getOutputChannelNames());
    availableBufferSizes.clear(false);
    for (const int size : nativeDevice->getAvailableBufferSizes())
        availableBufferSizes.append(new qix::PositiveInteger(size), false);
    availableBufferSizes.changed();
    availableSampleRates.clear(false);
    const juce::Array<double> rates = nativeDevice->getAvailableSampleRates();
    for (const double rate : rates)
        availableSampleRates.append(new qix::Frequency(rate), false);
    availableSampleRates.changed();
    bufferSize.setNumber(nativeDevice->getDefaultBufferSize(), false);
    sampleRate.setNumber(rates.isEmpty() ? 0.0 : rates.getFirst(), false);
}

void JuceAudioDevice::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &bufferSize)
    {
        if (bufferSize.getNumber() == 0 && nativeDevice != nullptr)
            bufferSize.setNumber(nativeDevice->getDefaultBufferSize(), true);
        restartRequested = true;
    }
    else if (variable == &sampleRate)
    {
        if (sampleRate.getNumber() == 0.0 && nativeDevice != nullptr)
        {
            const juce::Array<double> rates = nativeDevice->getAvailableSampleRates();
            sampleRate.setNumber(rates.isEmpty() ? 0.0 : rates.getFirst(), true);
        }
        restartRequested = true;
    }
    else if (variable == &controlPanel)
    {
        // ALSA's devices have none: nothing to show there.
        if (nativeDevice != nullptr && nativeDevice->hasControlPanel())
            nativeDevice->showControlPanel();
    }
    else if (variable == &mute)
        muted.store(mute.getValue());
    AudioDevice::variableChanged(variable, origin);
}

bool JuceAudioDevice::initialize()
{
    muted.store(mute.getValue());
    if (nativeDevice == nullptr)
    {
        // Said, so that a player without sound hardware tells why it is silent.
        const DeviceIdentifier* id = getIdentifier();
        setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::error},
                                     "No audio device for " + (id != nullptr ? id->toString() : juce::String())));
        return false;
    }
    if (!nativeDevice->isOpen())
    {
        const juce::String error = nativeDevice->open(requestedInputChannels, requestedOutputChannels,
                                                      sampleRate.getEffectiveValue(), bufferSize.getEffectiveValue());
        if (error.isNotEmpty())
        {
            setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::error}, error));
            nativeDevice.reset();
            return false;
        }
        juce::String summary;
        const auto* id = dynamic_cast<const JuceAudioDeviceIdentifier*>(getIdentifier());
        if (id != nullptr && id->inputDeviceName.getValue().isNotEmpty())
            summary = juceAudioChannelSummary(nativeDevice->getActiveInputChannels().countNumberOfSetBits(), "input");
        if (id != nullptr && id->outputDeviceName.getValue().isNotEmpty())
        {
            if (summary.isNotEmpty())
                summary << " / ";
            summary << juceAudioChannelSummary(nativeDevice->getActiveOutputChannels().countNumberOfSetBits(),
                                               "output");
        }
        setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::success}, summary));
    }
    inputLatencyInSamples.setValue(nativeDevice->getInputLatencyInSamples(), true);
    outputLatencyInSamples.setValue(nativeDevice->getOutputLatencyInSamples(), true);
    // A fresh open uses the settings as they are now.
    restartRequested = false;
    ioCallback.owner.store(this, std::memory_order_release);
    nativeDevice->start(&ioCallback);
    return true;
}

void JuceAudioDevice::deinitialize()
{
    if (nativeDevice == nullptr)
        return;
    for (int i = 0; i < inputChannels.size(); ++i)
        if (AudioDeviceChannel* channel = inputChannels.getElement(i))
            channel->vuMeter.clipping.setValue(false, true);
    nativeDevice->stop();
    ioCallback.owner.store(nullptr, std::memory_order_release);
    nativeDevice->close();
    AudioDevice::deinitialize();
}

void JuceAudioDevice::restart()
{
    if (!isInitialized())
        return;
    deinitialize();
    // A failed open leaves no native device: the device is no longer
    // initialised, so that its error stays and it is not updated.
    if (!initialize())
        initialized.setValue(false, true);
}

void JuceAudioDevice::setActiveChannels(const std::vector<int>& inputIndices, const std::vector<int>& outputIndices)
{
    const juce::BigInteger in = juceAudioBitsOf(inputIndices);
    const juce::BigInteger out = juceAudioBitsOf(outputIndices);
    if (in == requestedInputChannels && out == requestedOutputChannels)
        return;
    requestedInputChannels = in;
    requestedOutputChannels = out;
    restart();
}

void JuceAudioDevice::addCallback(AudioDeviceCallback* callback)
{
    addToCallbackList(callback);
}

void JuceAudioDevice::removeCallback(AudioDeviceCallback* callback)
{
    removeFromCallbackList(callback);
}

void JuceAudioDevice::analyse(JuceAudioSnapshot& snapshot, qix::OwnedVector<AudioDeviceChannel>& channels)
{
    int captured = 0;
    snapshot.copyTo(analysedLists, captured);
    const bool withCurves = computeWaveformAndSpectrum.getValue();
    const auto window = static_cast<int>(spectrumWindowing.getValue());
    for (int i = 0; i < channels.size(); ++i)
    {
        AudioDeviceChannel* channel = channels.getElement(i);
        if (channel == nullptr)
            continue;
        if (i >= captured)
        {
            channel->vuMeter.intensity.setValue(1.0, true);
            channel->spectrum.values.clear(true);
            channel->waveform.values.clear(true);
            continue;
        }
        const std::vector<float>& samples = analysedLists[static_cast<size_t>(i)];
        if (samples.empty())
            channel->vuMeter.intensity.setValue(0.0, true);
        else
        {
            const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
            const double range = static_cast<double>(*high) - static_cast<double>(*low);
            channel->vuMeter.intensity.setValue(range, true);
            if (range >= 1.0)
                channel->vuMeter.clipping.setValue(true, true);
        }
        if (withCurves && !samples.empty())
        {
            AudioSpectrum& spectrum = ioCallback.internal.spectrum;
            spectrum.compute(samples.data(), static_cast<int>(samples.size()), window);
            spectrum.copySpectrumTo(channel->spectrum.values);
            qix::Float32Buffer& waveform = channel->waveform.values;
            waveform.resize(samples.size(), false);
            std::copy(samples.begin(), samples.end(), waveform.getData());
            waveform.changed();
        }
        else
        {
            channel->spectrum.values.clear(true);
            channel->waveform.values.clear(true);
        }
    }
}

void JuceAudioDevice::checkSettings()
{
    qix::SuccessStatus checked(int64_t{qix::SuccessState::success}, juce::String());
    const double requestedRate = sampleRate.getNumber();
    const double effectiveRate = sampleRate.getEffectiveValue();
    const int requestedSize = bufferSize.getNumber();
    const int effectiveSize = bufferSize.getEffectiveValue();
    const int blockSize = samplesBlockSize.getValue();
    if (effectiveRate != requestedRate)
        checked.setWarning("Sample Rate " + juceAudioRateText(requestedRate) + " Hz is not available, using "
                           + juceAudioRateText(effectiveRate) + " Hz instead");
    else if (effectiveSize != requestedSize)
        checked.setWarning("Buffer Size " + juce::String(requestedSize) + " is not available, using "
                           + juce::String(effectiveSize) + " instead");
    else if (!juce::isPowerOfTwo(blockSize))
        checked.setWarning("Samples block size should be a power of two");
    setStatus(checked);
}

void JuceAudioDevice::update(const FrameInformation& frame)
{
    if (restartRequested)
    {
        restartRequested = false;
        const bool wasInitialized = isInitialized();
        restart();
        if (wasInitialized && !isInitialized())
        {
            AudioDevice::update(frame);
            return;
        }
    }
    if (isInitialized())
    {
        ioCallback.internal.setBlockSize(samplesBlockSize.getValue());
        analyse(ioCallback.internal.inputSnapshot, inputChannels);
        analyse(ioCallback.internal.outputSnapshot, outputChannels);
    }
    checkSettings();
    AudioDevice::update(frame);
}

// --- factory -----------------------------------------------------------------------------------

JuceAudioDeviceFactory::JuceAudioDeviceFactory() = default;
JuceAudioDeviceFactory::~JuceAudioDeviceFactory() = default;

bool JuceAudioDeviceFactory::initialize(RenderingEngine* engine, juce::String& message)
{
    DeviceFactory::initialize(engine, message);
    std::vector<Entry> found;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    createJuceAudioDeviceTypes(types);
    for (juce::AudioIODeviceType* type : types)
    {
        type->scanForDevices();
        const juce::StringArray inputs = type->getDeviceNames(true);
        const juce::StringArray outputs = type->getDeviceNames(false);
        juce::StringArray paired;
        const auto add = [&](const juce::String& in, const juce::String& out) {
            Entry entry{makeJuceAudioIdentifier(type->getTypeName(), in, out), makeJuceAudioInformation()};
            std::unique_ptr<juce::AudioIODevice> native(type->createDevice(out, in));
            if (native != nullptr && entry.information)
            {
                entry.information->inputChannels.setStrings(native->getInputChannelNames(), false);
                entry.information->outputChannels.setStrings(native->getOutputChannelNames(), false);
            }
            found.push_back(std::move(entry));
        };
        for (const juce::String& in : inputs)
            if (outputs.contains(in))
            {
                add(in, in);
                paired.add(in);
            }
            else
                add(in, {});
        for (const juce::String& out : outputs)
            if (!paired.contains(out))
                add({}, out);
    }
    const std::lock_guard<std::mutex> guard(entriesLock);
    entries = std::move(found);
    return true;
}

void JuceAudioDeviceFactory::deinitialize()
{
    const std::lock_guard<std::mutex> guard(entriesLock);
    entries.clear();
}

qix::Ref<Device> JuceAudioDeviceFactory::createDevice(const DeviceIdentifier& deviceIdentifier)
{
    const auto* id = qix::Object::castTo<JuceAudioDeviceIdentifier>(&deviceIdentifier);
    if (id == nullptr)
        return {};
    qix::Class* deviceClass = qix::findClass("JuceAudioDevice");
    if (deviceClass == nullptr)
        return {};
    qix::ObjectSpace* space = getObjectSpace();
    qix::Ref<qix::Object> made(space != nullptr ? space->createInstance(deviceClass, nullptr)
                                                : deviceClass->createObject(nullptr));
    qix::Ref<JuceAudioDevice> device(dynamic_cast<JuceAudioDevice*>(made.get()));
    if (device)
        device->setUpFromIdentifier(*id);
    return qix::Ref<Device>(device.get());
}

int JuceAudioDeviceFactory::getNumDevices() const
{
    const std::lock_guard<std::mutex> guard(entriesLock);
    return static_cast<int>(entries.size());
}

qix::Object* JuceAudioDeviceFactory::getDeviceInformation(int index)
{
    const std::lock_guard<std::mutex> guard(entriesLock);
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<size_t>(index)].information.get();
}

qix::Ref<DeviceIdentifier> JuceAudioDeviceFactory::getDeviceIdentifier(int index) const
{
    const std::lock_guard<std::mutex> guard(entriesLock);
    if (index < 0 || index >= static_cast<int>(entries.size()) || !entries[static_cast<size_t>(index)].identifier)
        return {};
    return qix::Ref<DeviceIdentifier>(
        dynamic_cast<DeviceIdentifier*>(entries[static_cast<size_t>(index)].identifier->clone()));
}

qix::Ref<DeviceIdentifier> JuceAudioDeviceFactory::createDefaultDeviceIdentifier() const
{
    juce::OwnedArray<juce::AudioIODeviceType> types;
    createJuceAudioDeviceTypes(types);
    qix::Ref<JuceAudioDeviceIdentifier> made = makeJuceAudioIdentifier({}, {}, {});
    if (!made)
        return {};
    // On Linux the first type the framework offers (ALSA) stands where the
    // system's own default type would.
    if (juce::AudioIODeviceType* type = types.isEmpty() ? nullptr : types.getFirst())
    {
        type->scanForDevices();
        const int index = type->getDefaultDeviceIndex(false);
        const juce::StringArray inputs = type->getDeviceNames(true);
        const juce::StringArray outputs = type->getDeviceNames(false);
        const juce::String out = juce::isPositiveAndBelow(index, outputs.size()) ? outputs[index] : juce::String();
        made->deviceType.setValue(type->getTypeName(), false);
        made->outputDeviceName.setValue(out, false);
        made->inputDeviceName.setValue(inputs.contains(out) ? out : juce::String(), false);
    }
    return qix::Ref<DeviceIdentifier>(made.get());
}
} // namespace kavel
