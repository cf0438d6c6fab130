#include <kedid/GraphicsEnvironment.h>

#include <kedid/AMDConcreteGraphicsEnvironment.h>
#include <kedid/XRandRConcreteGraphicsEnvironment.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace kedid
{
namespace
{
constexpr float targetRatio = 1.0f;
constexpr Resolution maxDesktopSize{8192, 8192};

std::mutex defaultFactoriesLock;

GraphicsEnvironment::EnvironmentFactories& defaultFactories()
{
    static GraphicsEnvironment::EnvironmentFactories factories = GraphicsEnvironment::getRealFactories();
    return factories;
}

int32_t narrowed(int64_t value)
{
    return static_cast<int32_t>(value);
}
} // namespace

// --- holder --------------------------------------------------------------------

GraphicsEnvironment::GraphicsEnvironment() : GraphicsEnvironment(getDefaultFactories())
{
}

GraphicsEnvironment::GraphicsEnvironment(EnvironmentFactories factories_) : factories(std::move(factories_))
{
}

GraphicsEnvironment::~GraphicsEnvironment()
{
    // Owners deinitialize before they delete; this only keeps a forgotten
    // environment from leaking its cards.
    if (environment)
        environment->deinitialize();
}

GraphicsEnvironment::EnvironmentFactories GraphicsEnvironment::getRealFactories()
{
    return {[] { return std::unique_ptr<ConcreteGraphicsEnvironment>(new AMDConcreteGraphicsEnvironment()); },
            [] { return std::unique_ptr<ConcreteGraphicsEnvironment>(new XRandRConcreteGraphicsEnvironment()); }};
}

GraphicsEnvironment::EnvironmentFactories GraphicsEnvironment::setDefaultFactories(EnvironmentFactories factories)
{
    const std::lock_guard<std::mutex> lock(defaultFactoriesLock);
    std::swap(defaultFactories(), factories);
    return factories;
}

GraphicsEnvironment::EnvironmentFactories GraphicsEnvironment::getDefaultFactories()
{
    const std::lock_guard<std::mutex> lock(defaultFactoriesLock);
    return defaultFactories();
}

ScopedEnvironmentFactories::ScopedEnvironmentFactories(GraphicsEnvironment::EnvironmentFactories factories)
    : previous(GraphicsEnvironment::setDefaultFactories(std::move(factories)))
{
}

ScopedEnvironmentFactories::~ScopedEnvironmentFactories()
{
    GraphicsEnvironment::setDefaultFactories(std::move(previous));
}

bool GraphicsEnvironment::initialize(juce::String& error, bool win32Only)
{
    if (environment)
    {
        error = "already initialized";
        return false;
    }
    if (!win32Only && factories.vendor)
    {
        auto vendor = factories.vendor();
        if (vendor && vendor->initialize(error))
        {
            environment = std::move(vendor);
            return true;
        }
    }
    if (!factories.platform)
        return false;
    auto platform = factories.platform();
    if (!platform || !platform->initialize(error))
        return false;
    environment = std::move(platform);
    error = juce::String();
    return true;
}

bool GraphicsEnvironment::deinitialize()
{
    if (!environment)
        return false;
    const bool released = environment->deinitialize();
    environment.reset();
    return released;
}

size_t GraphicsEnvironment::getNumGraphicsCards()
{
    return environment ? environment->getNumGraphicsCards() : 0;
}

GraphicsCard* GraphicsEnvironment::getGraphicsCard(size_t index)
{
    if (!environment || index >= environment->getNumGraphicsCards())
        return nullptr;
    return environment->getGraphicsCard(index);
}

GraphicsCard* GraphicsEnvironment::findGraphicsCard(const juce::String& name, bool fallbackToFirst)
{
    const int index = findGraphicsCardIndex(name);
    if (index >= 0)
        return getGraphicsCard(static_cast<size_t>(index));
    return fallbackToFirst ? getGraphicsCard(0) : nullptr;
}

int GraphicsEnvironment::findGraphicsCardIndex(const juce::String& name)
{
    const size_t count = getNumGraphicsCards();
    for (size_t i = 0; i < count && i <= static_cast<size_t>(std::numeric_limits<int>::max()); ++i)
    {
        GraphicsCard* card = getGraphicsCard(i);
        juce::String cardName;
        if (card != nullptr && card->getName(cardName) == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool GraphicsEnvironment::printDisplayInformation()
{
    return environment ? environment->printDisplayInformation() : false;
}

// --- output configurations --------------------------------------------------------

DeviceOutput* GraphicsEnvironment::findOutput(const OutputConfiguration& configuration)
{
    if (configuration.adapterIndex < 0 || configuration.outputIndex < 0)
        return nullptr;
    GraphicsCard* card = getGraphicsCard(static_cast<size_t>(configuration.adapterIndex));
    if (card == nullptr || static_cast<size_t>(configuration.outputIndex) >= card->getNumOutputs())
        return nullptr;
    return card->getOutput(static_cast<size_t>(configuration.outputIndex));
}

bool GraphicsEnvironment::applyOutputConfigurations(std::vector<OutputConfiguration>& configurations,
                                                    juce::String& error, int sortBounds)
{
    bool ok = true;
    for (const OutputConfiguration& configuration : configurations)
        if (DeviceOutput* output = findOutput(configuration))
            if (!applyEdidAndConnection(*output, configuration, error))
                ok = false;
    for (const OutputConfiguration& configuration : configurations)
        if (DeviceOutput* output = findOutput(configuration); output != nullptr && output->isActive())
            if (!applyOutputMode(*output, configuration, error))
                ok = false;
    std::vector<Bound> bounds;
    for (OutputConfiguration& configuration : configurations)
        collectBound(configuration, bounds);
    if (currentArrangement.width == 0 && currentArrangement.height == 0 && !bounds.empty())
        setArrangementFromBounds(bounds);
    if (!applyArrangement(bounds, sortBounds, error))
        ok = false;
    return ok;
}

bool GraphicsEnvironment::applyEdidAndConnection(DeviceOutput& output, const OutputConfiguration& configuration,
                                                 juce::String& error)
{
    Edid current;
    output.getEdid(current);
    const Edid wanted = configuration.edid;
    const bool unchanged = configuration.forcedEdid == output.hasForcedEdid() && current == wanted
                           && configuration.connectionType == output.getConnectionType()
                           && configuration.numberOfLanes == output.getNumberOfLanes()
                           && configuration.outputBandwidth == output.getOutputBandwidth()
                           && configuration.bitRate == output.getBitRate()
                           && configuration.colorDepth == output.getColorDepth();
    if (unchanged)
        return true;
    if (configuration.forcedEdid)
    {
        if (!output.setConnectionType(configuration.connectionType, configuration.numberOfLanes, configuration.bitRate,
                                      configuration.outputBandwidth, configuration.colorDepth, error))
            return false;
        return output.forceEdid(wanted, error, EmulationMode::always);
    }
    return output.removeForcedEdid(error);
}

bool GraphicsEnvironment::applyOutputMode(DeviceOutput& output, const OutputConfiguration& configuration,
                                          juce::String& error)
{
    const bool wanted = !(configuration.resolution == Resolution{}) && configuration.refreshRate != 0.0f;
    if (!wanted)
        return true;
    if (output.getResolution() == configuration.resolution && output.getRefreshRate() == configuration.refreshRate)
        return true;
    return output.setResolutionAndRefreshRate(configuration.resolution, configuration.refreshRate, error);
}

void GraphicsEnvironment::collectBound(OutputConfiguration& configuration, std::vector<Bound>& bounds)
{
    DeviceOutput* output = findOutput(configuration);
    if (output == nullptr || !output->isActive())
        return;
    configuration = OutputConfiguration(configuration.adapterIndex, configuration.outputIndex, *output);
    GraphicsCard* card = getGraphicsCard(static_cast<size_t>(configuration.adapterIndex));
    if (card->isIncludedInArrangement() && (configuration.forcedEdid || configuration.plugged))
        bounds.emplace_back(configuration.resolution, configuration.position, configuration.getBoundId(),
                            &configuration);
}

void GraphicsEnvironment::setArrangementFromBounds(const std::vector<Bound>& bounds)
{
    int32_t left = std::numeric_limits<int32_t>::max();
    int32_t top = std::numeric_limits<int32_t>::max();
    int32_t right = std::numeric_limits<int32_t>::min();
    int32_t bottom = std::numeric_limits<int32_t>::min();
    for (const Bound& bound : bounds)
    {
        left = std::min(left, bound.x);
        top = std::min(top, bound.y);
        right = std::max(right, narrowed(int64_t{bound.x} + static_cast<int32_t>(bound.width)));
        bottom = std::max(bottom, narrowed(int64_t{bound.y} + static_cast<int32_t>(bound.height)));
    }
    Arrangement arrangement;
    arrangement.width = static_cast<uint64_t>(std::llabs(int64_t{left} - right));
    arrangement.height = static_cast<uint64_t>(std::llabs(int64_t{top} - bottom));
    arrangement.bounds = bounds;
    arrangement.boundsSorted = 0;
    currentArrangement = std::move(arrangement);
}

bool GraphicsEnvironment::isCurrentArrangement(const Arrangement& arrangement) const
{
    const Arrangement& current = currentArrangement;
    if (current.width != arrangement.width || current.height != arrangement.height
        || current.bounds.size() != arrangement.bounds.size() || current.boundsSorted != arrangement.boundsSorted)
        return false;
    for (size_t i = 0; i < current.bounds.size(); ++i)
    {
        const Bound& a = current.bounds[i];
        const Bound& b = arrangement.bounds[i];
        if (a.width != b.width || a.height != b.height || a.id != b.id)
            return false;
    }
    return true;
}

bool GraphicsEnvironment::applyArrangement(std::vector<Bound>& bounds, int sortBounds, juce::String& error)
{
    Arrangement best;
    if (!findBestArrangement(bounds, best, error, sortBounds, targetRatio, maxDesktopSize))
        return true;
    if (!isCurrentArrangement(best) && !setArrangement(best, error))
        return false;
    for (const Bound& bound : bounds)
    {
        OutputConfiguration* configuration = bound.configuration;
        if (configuration == nullptr)
            continue;
        if (DeviceOutput* output = findOutput(*configuration))
            *configuration = OutputConfiguration(configuration->adapterIndex, configuration->outputIndex, *output);
    }
    return true;
}

bool GraphicsEnvironment::setArrangement(Arrangement& arrangement, juce::String& error)
{
    placeOutputs(arrangement, error);
    moveExcludedOutputsAway(error);
    if (!applyDisplaySettings(error))
        return false;
    currentArrangement = arrangement;
    return finishArrangement(error);
}

void GraphicsEnvironment::placeOutputs(Arrangement& arrangement, juce::String& error)
{
    for (const Bound& bound : arrangement.bounds)
    {
        if (bound.configuration == nullptr)
            continue;
        bound.configuration->position = {bound.x, bound.y};
        DeviceOutput* output = findOutput(*bound.configuration);
        if (output == nullptr)
            continue;
        output->setPosition(bound.x, bound.y, error);
        if (bound.x == 0 && bound.y == 0)
            output->setPrimary(error);
    }
}

void GraphicsEnvironment::moveExcludedOutputsAway(juce::String& error)
{
    for (size_t c = 0; c < getNumGraphicsCards(); ++c)
    {
        GraphicsCard* card = getGraphicsCard(c);
        if (card == nullptr || card->isIncludedInArrangement())
            continue;
        for (size_t o = 0; o < card->getNumOutputs(); ++o)
        {
            DeviceOutput* output = card->getOutput(o);
            if (output == nullptr)
                continue;
            const Position position = output->getPosition();
            const Resolution size = output->getResolution();
            // Up and left of the desktop by at least the output's own size.
            const int64_t x = -(std::llabs(position.x) + static_cast<int32_t>(size.width));
            const int64_t y = -(std::llabs(position.y) + static_cast<int32_t>(size.height));
            output->setPosition(narrowed(x), narrowed(y), error);
        }
    }
}

bool GraphicsEnvironment::applyDisplaySettings(juce::String& error)
{
    for (const bool included : {true, false})
    {
        for (size_t c = 0; c < getNumGraphicsCards(); ++c)
        {
            GraphicsCard* card = getGraphicsCard(c);
            if (card != nullptr && card->isIncludedInArrangement() == included && !card->applyDisplaySettings(error))
                return false;
        }
    }
    return true;
}

bool GraphicsEnvironment::finishArrangement(juce::String& error)
{
    for (size_t c = 0; c < getNumGraphicsCards(); ++c)
    {
        GraphicsCard* card = getGraphicsCard(c);
        if (card == nullptr || card->isIncludedInArrangement())
            continue;
        if (DeviceOutput* output = card->getNumOutputs() > 0 ? card->getOutput(0) : nullptr)
            output->setPrimary(error);
        break;
    }
    for (size_t c = 0; c < getNumGraphicsCards(); ++c)
    {
        GraphicsCard* card = getGraphicsCard(c);
        if (card != nullptr && !card->updateOutputs(error))
            return false;
    }
    return true;
}

bool GraphicsEnvironment::hasSameOutputSizes(const Arrangement& arrangement) const
{
    std::vector<Bound> others = arrangement.bounds;
    for (const Bound& bound : currentArrangement.bounds)
    {
        const auto match = std::find_if(others.begin(), others.end(), [&bound](const Bound& other) {
            return other.width == bound.width && other.height == bound.height;
        });
        if (match != others.end())
            others.erase(match);
    }
    return others.empty();
}
} // namespace kedid
