#pragma once

#include <KavelSDK/Element/ElementPreset.h>
#include <KavelSDK/Type/BuiltinHelpersRenderer.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>
#include <qix/values/Number.h>
#include <qix/state/Preset.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>
#include <qix/values/SuccessStatus.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace graphics
{
class GraphicsContext;
class GraphicsTimer;
} // namespace graphics

namespace kavel
{
class ElementVisitor;
class Engine;
class FrameInformation;
class RenderingContext;

class ElementPresets;

// The preset selector every element holds: which preset the element was last
// given (by library and name), the names it can be given, choosing one by
// name, and saving the element's values as a new user preset. Everything that
// needs the preset libraries works only on the "userinterface" service's
// thread; elsewhere it leaves everything as it is.
class ElementPresetSelector : public qix::PresetSelector
{
public:
    ElementPresetSelector();
    ~ElementPresetSelector() override;

    qix::StringObject libraryName;
    qix::StringObject presetName;
    ElementDefaultPreset defaultPreset;

    // The element the selector belongs to; none, after an error, outside one.
    Element* getElement() const;
    // The user library's presets for the element's class, made when missing;
    // none without libraries.
    ElementPresets* getUserPresets() const;

    void getPresetNames(juce::StringArray& names) const override;
    void selectPreset(const juce::String& name, bool apply) override;
    void createPreset() override;
    void declarePresetDependencies(qix::VariableDependenciesDeclarator& declarator) override;
    qix::Preset* getCurrentPreset() const override;
    juce::String getCurrentPresetName() const override;
    qix::Object* getTarget() const override;
    void declareModifyingVariables(qix::VariableDependenciesDeclarator& declarator) override;
    bool canOverrideCurrentPreset() const override;
    bool isTransactionUnit() const override { return true; }
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    // Runtime only, never saved: the preset last chosen, which may go with
    // the libraries, and whether the selector itself writes its names.
    qix::WeakPointer<qix::Preset> currentPreset;
    bool applying = false;

    void setCurrentPreset(qix::Preset* preset);

    QIX_CLASS(ElementPresetSelector, PresetSelector,
              .members = {{QIX_MEMBER(libraryName)}, {QIX_MEMBER(presetName)}, {QIX_MEMBER(defaultPreset)}})
};

// Passes on what a preset selector declares to the declarator of an
// element's friendly-name dependencies.
class AddPresetDependencyToVariableDependencies : public qix::VariableDependenciesDeclarator
{
public:
    explicit AddPresetDependencyToVariableDependencies(qix::VariableDependenciesDeclarator& target) : wrapped(target) {}
    void declare(qix::Object* object) override { wrapped.declare(object); }

private:
    qix::VariableDependenciesDeclarator& wrapped;
};

// The base of everything a composition document holds: the wanted loading,
// activation and editing states, the user-facing label, colour and status,
// and a life cycle of preload, activation, per-frame update, deactivation and
// unload that reaches every child element without code in the subclasses.
class alignas(64) Element : public qix::Object, public BuiltinHelpersRenderer
{
public:
    // How elements hang from one variable of their parent.
    enum class ChildKind
    {
        embedded,
        ownedPointer,
        ownedVector,
        map,
        dynamicVariables
    };

    struct ChildSlot
    {
        qix::Object* holder = nullptr;
        ChildKind kind = ChildKind::embedded;
    };

    // A state variable of the element that copies whether its value is
    // "active" into a field of its element at every change of the value:
    // the value is only ever written through `setValue`, whose change
    // notification runs `onChanged` first (on anything but an object being
    // destroyed, whose element then stops trusting its copies).
    class CopiedState : public qix::ActivationState
    {
    public:
        explicit CopiedState(uint8_t& copyOfActive) : copy(copyOfActive) { copy = isOn(); }
        void onChanged() override
        {
            copy = isOn();
            qix::ActivationState::onChanged();
        }

    private:
        uint8_t& copy;
        uint8_t isOn() const noexcept { return getValue() == active ? uint8_t{1} : uint8_t{0}; }
    };

private:
    // What the per-frame update reads of every element lies right after the
    // object header, on the line after the header's first (elements are
    // aligned on cache lines): the load time, the last updated frame, copies
    // of whether `loading` and `activation` are "active", the class's
    // deprecation and the first child slot. A pass over many elements then
    // reads two neighbouring lines of most, plus what their update reads.
    double loadTime = -1.0;
    int lastUpdatedFrame = -1;
    // 1 when the value is "active", 0 when not, `copyUnknown` once the
    // element is being destroyed (its variables then change without telling).
    uint8_t loadingIsActive = 0;
    uint8_t activationIsActive = 0;
    // Whether the class is deprecated, looked up once per class: the check
    // runs at every update of every element.
    bool classIsDeprecated = false;
    // `childSlotsUnbuilt` until the child list is built; then the number of
    // slots held inline (up to two, most elements), or 0 when they are all
    // in `moreChildSlots`.
    mutable uint8_t childSlotsLayout = childSlotsUnbuilt;
    const qix::Class* deprecationCheckedClass = nullptr;
    static constexpr size_t inlineChildSlotCapacity = 2;
    mutable ChildSlot inlineChildSlots[inlineChildSlotCapacity];

    static constexpr uint8_t copyUnknown = 2;
    static constexpr uint8_t childSlotsUnbuilt = 0xFF;

public:
    Element();
    ~Element() override;

    CopiedState loading;
    CopiedState activation;
    // Declared here, apart from its place among the variables, for the
    // reason given above.
    qix::SuccessStatus status;
    qix::StringObject label;
    qix::Color colorLabel;
    qix::Boolean solo;
    qix::ActivationState editable;
    ElementPresetSelector preset;
    qix::PositiveReal frameProfileTime;
    qix::Boolean frameProfileRendered;

    // The variables every element declares; the child list starts after them.
    static constexpr int numElementVariables = 10;

    // --- virtual operations ---------------------------------------------------
    // 32-bit ARGB.
    virtual uint32_t getTypeColour() const;
    virtual bool isLoadedFor(const qix::Object* requester) const;
    virtual bool hasIndependentActivation() const;
    virtual bool isActiveFor(const qix::Object* requester) const;
    virtual bool canEditVariables(qix::VariableDependenciesDeclarator& declarator) const;
    virtual qix::Percentage* getIntensityVariable() const;
    // The cue transport that drives the element, or none.
    virtual qix::Object* findTransport() const;
    virtual Element* getContentElement() const { return const_cast<Element*>(this); }
    virtual void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const;
    // Calls the visitor's operation of the element's category; elements without
    // a category of their own are plain elements.
    virtual void accept(ElementVisitor& visitor);
    virtual bool isProfiled() const { return false; }
    virtual uint64_t getChangeCount() const;
    virtual void preUpdate(const FrameInformation& frame);
    virtual void update(const FrameInformation& frame);
    virtual bool checkValidity(qix::SuccessStatus& result);
    virtual juce::String getDefaultFriendlyName() const;
    virtual bool onPreload() { return true; }
    virtual void onUnload() {}
    virtual bool onActivate() { return true; }
    virtual void onDeactivate() {}

    void renderBuiltinHelpers(GraphicsRenderer& /*renderer*/, bool /*selected*/) override {}

    // --- life cycle (rendering-service thread) ----------------------------------
    void preloadAndActivate(Engine* engine, bool registerForUpdates);
    void applyLoadingState(Engine* engine);
    void preload(Engine* engine);
    void unload(bool withChildren);
    bool activate();
    void deactivate(bool refresh, bool withChildren);
    void updateActivation();
    bool shouldBeActive() const;
    void refreshActivationState(bool isActive);
    bool isLoadAllowedByParent() const;
    void callUpdate(const FrameInformation& frame);
    void deactivateAndUnload();
    void setActive(bool on);
    void beginTiming();
    void endTiming();
    void deferChildrenLoading();
    void resumeChildrenLoading();
    void propagateEditable();

    bool isLoaded() const noexcept { return loadTime != -1.0; }
    bool isActive() const noexcept { return activationTime != -1.0; }
    double getLoadTime() const noexcept { return loadTime; }
    double getActivationTime() const noexcept { return activationTime; }
    int getLastUpdatedFrame() const noexcept { return lastUpdatedFrame; }
    // How many beginTiming calls wait for their endTiming (counted while profiling).
    int getTimingDepth() const noexcept { return timingDepth; }

    // The GPU timers of the last frames, made while profiling: two lists
    // reused frame after frame, swapped when the graphics context moves to
    // another frame; the list swapped in was filled two frames earlier, so
    // its results are there to read.
    struct TimingHistory
    {
        std::vector<std::unique_ptr<graphics::GraphicsTimer>> lists[2];
        int currentList = 0;
        // The next timer of the current list to begin.
        size_t nextTimer = 0;
        bool measuring = false;
        uint64_t recordedFrame = ~uint64_t{0};
        // Milliseconds: the GPU time of the frame read last plus the CPU
        // time of the updates since the roll-over before.
        double lastMeasuredTime = 0.0;
        double cpuTime = 0.0;

        TimingHistory();
        ~TimingHistory();
        size_t getNumTimers(int list) const noexcept { return lists[list].size(); }
    };
    // None until the first measurement.
    const TimingHistory* getTimingHistory() const noexcept { return timingHistory.get(); }

    // --- accessors ----------------------------------------------------------------
    Element* getParentElement() const;
    Engine* getEngine() const;
    graphics::GraphicsContext* getGraphicsContext() const;
    RenderingContext* getRenderingContext() const;
    const FrameInformation* getFrameInformation() const;
    int getCurrentFrameNumber() const;
    double getTimeSinceActivation() const;
    void setActivation(int64_t state);
    std::span<const ChildSlot> getChildSlots() const;
    // Every child element, in child-list order.
    void forEachChild(const std::function<void(Element&)>& visit) const;

    // Hints for a pass over many elements (the rendering context's per-frame
    // update): ask the processor for what `callUpdate` will read of this
    // element, once that is near of its child list, and once that is near of
    // the holders of its children. They change nothing.
    // Each line asked for is one the update reads; asking for more would only
    // crowd out the requests that matter (a core keeps few in flight).
    void prefetchForUpdate() const noexcept
    {
        // The header's first line (the class pointers) and the runtime
        // fields with the first child slot; the values (after their object
        // headers) of the status that the base update reads.
        __builtin_prefetch(this);
        __builtin_prefetch(&loadTime);
        __builtin_prefetch(lastByteOf(status.state));
        __builtin_prefetch(lastByteOf(status.message));
    }
    void prefetchChildListForUpdate() const noexcept
    {
        // Only a list held apart is worth asking for; the inline slots lie
        // on a line asked for already, the vector's fields do not.
        if (childSlotsLayout == 0 && !moreChildSlots.empty())
            __builtin_prefetch(moreChildSlots.data());
    }
    void prefetchChildrenForUpdate() const noexcept
    {
        if (childSlotsLayout == childSlotsUnbuilt)
            return;
        // A holder (a vector, a pointer) keeps what the walk reads right
        // after its object header.
        for (const ChildSlot& slot : getBuiltChildSlots())
            if (slot.holder != nullptr)
                __builtin_prefetch(reinterpret_cast<const char*>(slot.holder) + sizeof(qix::Object));
    }
    // Whether `loading` is "active", from the element's copy while it holds.
    bool isLoadingOn() const noexcept
    {
        return loadingIsActive == copyUnknown ? loading.getValue() == qix::ActivationState::active
                                              : loadingIsActive != 0;
    }
    bool isActivationOn() const noexcept
    {
        return activationIsActive == copyUnknown ? activation.getValue() == qix::ActivationState::active
                                                 : activationIsActive != 0;
    }

    // --- naming, status, validity -------------------------------------------------
    juce::String getFriendlyName() const override;
    // maxLength < 0: no limit.
    juce::String getPath(int maxLength = -1) const;
    static juce::String getObjectPath(const qix::Object* object, int maxLength = -1);
    static juce::String getVariablePath(const Element* element, const qix::Object* object);
    static juce::String getVariableDisplayName(const qix::Object* object);
    static bool isShownInElementTree(const qix::Object* object);
    static Element* findElementTreeAncestor(const qix::Object* object);
    static Element* findRootElement(const qix::Object* object);
    // Drops whole leading segments of a path until it fits, never cutting the last.
    static juce::String shortenPath(juce::String path, int maxLength);
    // A deep copy whose uids, and the references between them, are all moved
    // by one random value of the calling thread's service.
    Element* duplicate(qix::Object* owner) const;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void renderVariablesBuiltinHelpers(GraphicsRenderer& renderer, bool selected);
    // Whether a variable of the element may be driven by animations.
    bool isAnimatable(const qix::Object* variable) const;
    // The timeline cues that point at this element, in the order of their pointers.
    std::vector<Element*> findTimelineCueUsers() const;

    // --- object overrides ---------------------------------------------------------
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void markDestroying() override;
    void destroy() override;
    void detachVariables() override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    // The four flag bits that mark a state variable written by its own element
    // from inside the life cycle.
    static constexpr uint32_t guardFlags = 0xF000u;
    static bool isGuarded(const qix::Object& variable) noexcept { return (variable.getFlags() & guardFlags) != 0; }

private:
    double activationTime = -1.0;
    int timingDepth = 0;
    std::unique_ptr<TimingHistory> timingHistory;
    mutable Engine* engine = nullptr;
    mutable graphics::GraphicsContext* graphicsContext = nullptr;
    mutable RenderingContext* renderingContext = nullptr;
    // The child list when it has more slots than are held inline (then it
    // holds them all).
    mutable std::vector<ChildSlot> moreChildSlots;

    std::span<const ChildSlot> getBuiltChildSlots() const noexcept
    {
        if (childSlotsLayout != 0)
            return {inlineChildSlots, childSlotsLayout};
        return moreChildSlots;
    }

    template <class Variable>
    static const char* lastByteOf(const Variable& variable) noexcept
    {
        return reinterpret_cast<const char*>(&variable) + sizeof(Variable) - 1;
    }

    double getFrameTime() const;
    bool isProfilingOn() const;
    void rollTimingOver(uint64_t frameIndex);
    void reactToVariableChange(qix::Object* variable, qix::Object* origin);
    void loadNewChildren(qix::Object* variable);

    QIX_CLASS(Element, Object, .abstract = true, .attributes = {{"heightWhenUsedInParameterRow", "22"}},
              .members = {
                  {QIX_MEMBER(loading), .type = "ActivationState", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(activation), .type = "ActivationState", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(label)},
                  {QIX_MEMBER(colorLabel)},
                  {QIX_MEMBER(solo)},
                  {QIX_MEMBER(editable)},
                  {QIX_MEMBER(preset), .attributes = {{"defaultValueWidget", "\"GizmoPresetSelectorDefaultWidget\""}}},
                  {QIX_MEMBER(status), .readOnly = true},
                  {QIX_MEMBER(frameProfileTime), .readOnly = true},
                  {QIX_MEMBER(frameProfileRendered), .readOnly = true}})
};

// Measures the element's GPU time for as long as it lives, whatever way
// the measured code leaves.
class ScopedElementTiming
{
public:
    explicit ScopedElementTiming(Element& measured) : element(measured) { element.beginTiming(); }
    ~ScopedElementTiming() { element.endTiming(); }
    ScopedElementTiming(const ScopedElementTiming&) = delete;
    ScopedElementTiming& operator=(const ScopedElementTiming&) = delete;

private:
    Element& element;
};

// Writes a state variable inside a volatile transaction, so that the write
// reaches the other side but never becomes an undo step; with `guarded`, the
// variable carries the element's guard while the write runs.
void setQuietly(qix::ActivationState& variable, int64_t value, bool guarded);

// Whether the object's class is, or derives from, the class registered under
// the name; false while no such class is registered.
bool isOfClassNamed(const qix::Object* object, const juce::String& className);
// The object or its nearest owner of the class registered under the name.
qix::Object* findSelfOrAncestorOfClassNamed(const qix::Object* object, const juce::String& className);
// The document the object lies in (it or an owner is a "Document").
qix::Object* findEnclosingDocument(const qix::Object* object);
// Whether the element is a document's content: its owner's owner is a "Document".
bool isDocumentContent(const qix::Object* element);
} // namespace kavel
