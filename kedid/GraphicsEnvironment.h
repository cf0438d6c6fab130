#pragma once

#include <kedid/Arrangement.h>
#include <kedid/ConcreteGraphicsEnvironment.h>
#include <kedid/OutputConfiguration.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace kedid
{
// Chooses, initializes and owns one display environment: the display vendor's
// one when the caller allows it and it works, else the platform's own one. It
// forwards the card list, finds cards by name, and keeps the output
// arrangement that applying output configurations last recorded.
//
// The environments it makes come from two factories. By default they make the
// AMD display-library environment and the XRandR environment; a caller (a
// test, a tool reading another machine) can give its own, per holder or for
// every holder made afterwards, so code that opens its own holders can run
// over any set of cards.
class GraphicsEnvironment
{
public:
    using EnvironmentFactory = std::function<std::unique_ptr<ConcreteGraphicsEnvironment>()>;
    struct EnvironmentFactories
    {
        // The display vendor's environment, tried first unless win32Only is set.
        EnvironmentFactory vendor;
        // The platform's own environment (DXGI's place on this platform: XRandR).
        EnvironmentFactory platform;
    };

    // Uses the factories set for every holder (the real environments unless replaced).
    GraphicsEnvironment();
    explicit GraphicsEnvironment(EnvironmentFactories factories);
    ~GraphicsEnvironment();
    GraphicsEnvironment(const GraphicsEnvironment&) = delete;
    GraphicsEnvironment& operator=(const GraphicsEnvironment&) = delete;

    // The factories of holders made with the default constructor; answers
    // the previous ones. Safe to call from any thread.
    static EnvironmentFactories setDefaultFactories(EnvironmentFactories factories);
    static EnvironmentFactories getDefaultFactories();
    static EnvironmentFactories getRealFactories();

    // win32Only asks for the platform's own environment only (the name keeps
    // the callers' word for it).
    bool initialize(juce::String& error, bool win32Only);
    bool deinitialize();
    bool isInitialized() const { return environment != nullptr; }

    size_t getNumGraphicsCards();
    GraphicsCard* getGraphicsCard(size_t index);
    GraphicsCard* findGraphicsCard(const juce::String& name, bool fallbackToFirst);
    int findGraphicsCardIndex(const juce::String& name);
    bool printDisplayInformation();

    // Output configurations: forces or releases EDIDs, sets modes, arranges
    // the active outputs of the cards included in the arrangement, moves the
    // others away and reads every configuration back. sortBounds = 1 sorts
    // the outputs by size before the arrangement search.
    bool applyOutputConfigurations(std::vector<OutputConfiguration>& configurations, juce::String& error,
                                   int sortBounds);
    const Arrangement& getCurrentArrangement() const { return currentArrangement; }
    // Whether the arrangement holds outputs of the same sizes as the current one.
    bool hasSameOutputSizes(const Arrangement& arrangement) const;

private:
    DeviceOutput* findOutput(const OutputConfiguration& configuration);
    bool applyEdidAndConnection(DeviceOutput& output, const OutputConfiguration& configuration, juce::String& error);
    bool applyOutputMode(DeviceOutput& output, const OutputConfiguration& configuration, juce::String& error);
    void collectBound(OutputConfiguration& configuration, std::vector<Bound>& bounds);
    void setArrangementFromBounds(const std::vector<Bound>& bounds);
    bool applyArrangement(std::vector<Bound>& bounds, int sortBounds, juce::String& error);
    bool setArrangement(Arrangement& arrangement, juce::String& error);
    void placeOutputs(Arrangement& arrangement, juce::String& error);
    void moveExcludedOutputsAway(juce::String& error);
    bool applyDisplaySettings(juce::String& error);
    bool finishArrangement(juce::String& error);
    bool isCurrentArrangement(const Arrangement& arrangement) const;

    EnvironmentFactories factories;
    std::unique_ptr<ConcreteGraphicsEnvironment> environment;
    Arrangement currentArrangement;
};

// Replaces the default factories for its lifetime (tests of code that opens
// its own holders).
class ScopedEnvironmentFactories
{
public:
    explicit ScopedEnvironmentFactories(GraphicsEnvironment::EnvironmentFactories factories);
    ~ScopedEnvironmentFactories();
    ScopedEnvironmentFactories(const ScopedEnvironmentFactories&) = delete;
    ScopedEnvironmentFactories& operator=(const ScopedEnvironmentFactories&) = delete;

private:
    GraphicsEnvironment::EnvironmentFactories previous;
};
} // namespace kedid
