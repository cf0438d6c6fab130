#pragma once

// Element presets under a "userinterface" service of the test's own: a plain
// service on its own thread whose variable is the preset libraries, with an
// execution context that answers its questions from a script. The element
// whose presets are chosen is a child of the root of a space of that service,
// with a history, so that choices are undone as users undo them.

#include "ElementTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <KavelSDK/Element/ElementPresetLibraries.h>
#include <KavelSDK/Element/ElementPresets.h>

#include <qix/state/History.h>
#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Service.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <deque>
#include <optional>

namespace presettest
{
// An annotated element with preset variables of three kinds and three
// variables that presets leave alone.
class PresetTestElement : public kavel::AnnotatedElement
{
public:
    qix::Integer amount;
    qix::StringObject title;
    qix::Real gain;
    qix::Integer fixedValue;
    qix::Integer kept;

    QIX_CLASS(PresetTestElement, AnnotatedElement,
              .members = {{QIX_MEMBER(amount), .attributes = {{"default", "3"}}},
                          {QIX_MEMBER(title)},
                          {QIX_MEMBER(gain), .attributes = {{"default", "1.5"}}},
                          {QIX_MEMBER(fixedValue), .readOnly = true},
                          {QIX_MEMBER(kept), .attributes = {{"excludeFromPresets", "True"}}}})
};

// Elements whose transport plays by itself: a preset variable like any
// other, or left out of presets.
class PresetTestDeck : public kavel::AnnotatedElement
{
public:
    qix::Integer amount;
    elementtest::TestPlayableCueTransport transport;

    QIX_CLASS(PresetTestDeck, AnnotatedElement, .members = {{QIX_MEMBER(amount)}, {QIX_MEMBER(transport)}})
};

class PresetTestApartDeck : public kavel::AnnotatedElement
{
public:
    qix::Integer amount;
    elementtest::TestPlayableCueTransport transport;

    QIX_CLASS(PresetTestApartDeck, AnnotatedElement,
              .members = {{QIX_MEMBER(amount)},
                          {QIX_MEMBER(transport), .attributes = {{"excludeFromPresets", "True"}}}})
};

class NoPresetsElement : public kavel::Element
{
public:
    qix::Integer amount;

    QIX_CLASS(NoPresetsElement, Element, .attributes = {{"canHavePresets", "False"}}, .members = {{QIX_MEMBER(amount)}})
};

class ParticleEmitter : public kavel::Element
{
public:
    QIX_CLASS(ParticleEmitter, Element, .attributes = {{"friendlyName", "\"Emitter\""}})
};

// Answers questions from a script: texts in order (none: refused), one
// choice for every choice question.
class ScriptedContext : public qix::ExecutionContext
{
public:
    std::deque<std::optional<juce::String>> texts;
    int choice = 0;
    juce::StringArray questions;
    juce::StringArray proposals;
    juce::StringArray choices;
    std::vector<juce::String> lines;

    bool askText(const juce::String& question, juce::String& answer) override
    {
        questions.add(question);
        proposals.add(answer);
        if (texts.empty() || !texts.front().has_value())
        {
            if (!texts.empty())
                texts.pop_front();
            return false;
        }
        answer = *texts.front();
        texts.pop_front();
        return true;
    }
    int askChoice(const juce::String& title, const juce::String& question, const juce::StringArray& offered) override
    {
        questions.add(title + ": " + question);
        choices = offered;
        return choice;
    }
    void warning(const juce::String& text) override { lines.push_back("warning " + text); }
    void error(const juce::String& text) override { lines.push_back("error " + text); }
};

class PresetUserInterface : public qix::Service
{
public:
    PresetUserInterface() : qix::Service("userinterface") {}

    kavel::ElementPresetLibraries presetLibraries;
    ScriptedContext scripted;

    qix::ExecutionContext& getExecutionContext() override { return scripted; }

    QIX_CLASS(PresetUserInterface, Service, .members = {{QIX_MEMBER(presetLibraries)}})
};

using historytest::DiscardingProcessor;
using historytest::HistorySpace;

class PresetTestLibrary : public qix::Library
{
public:
    PresetTestLibrary()
    {
        declare<PresetTestElement>();
        declare<PresetTestDeck>();
        declare<PresetTestApartDeck>();
        declare<NoPresetsElement>();
        declare<ParticleEmitter>();
        declare<PresetUserInterface>();
    }
    juce::String getName() const override { return "PresetTest"; }
};

template <class T>
T* make()
{
    qix::Class* c = T::getStaticClass();
    return c != nullptr ? static_cast<T*>(c->createObject()) : nullptr;
}

class PresetTest : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new PresetTestLibrary()); }

    void SetUp() override
    {
        ElementTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        userPresets().deleteRecursively();
        ui = std::make_unique<PresetUserInterface>();
        program->addService(ui.get());
        ASSERT_TRUE(ui->start(&configuration));
        onUi([this] {
            space = std::make_unique<HistorySpace>("presets");
            ui->addObjectSpace(space.get());
            root = new elementtest::TestElement();
            space->setRootObject(root, true);
            history = qix::Ref<qix::History>(static_cast<qix::History*>(qix::findClass("History")->createObject()));
            history->attach(space.get(), nullptr, nullptr);
            history->clear("Open");
            space->history = history.get();
            space->enableTransactions(&sink);
            libraries().refreshLibraries();
        });
    }

    void TearDown() override
    {
        if (ui != nullptr)
        {
            onUi([this] {
                space->history = nullptr;
                history = {};
                ui->removeObjectSpace(space.get());
                space.reset();
                libraries().libraryFiles.clear(false);
                libraries().libraries.clear(false);
                libraries().userLibrary.presets.clear(false);
            });
            ui->stop(10000);
            program->removeService(ui.get());
            ui.reset();
        }
        userPresets().deleteRecursively();
        ElementTest::TearDown();
    }

    void onUi(const std::function<void()>& call) { ui->runOnServiceThread(call); }

    kavel::ElementPresetLibraries& libraries() const { return ui->presetLibraries; }
    ScriptedContext& scripted() const { return ui->scripted; }
    juce::File userPresets() const { return program->getUserDataDirectory().getChildFile("user-presets"); }

    // A new element in the space (on the service's thread).
    PresetTestElement* addElement()
    {
        auto* element = make<PresetTestElement>();
        root->children.append(element, true);
        return element;
    }

    // A library of a folder "<name>.presets" in the test's folder, appended
    // to the libraries (on the service's thread).
    kavel::ElementPresetLibrary* addLibrary(const juce::String& name)
    {
        const juce::File folder = folders.getFile().getChildFile(name + ".presets");
        folder.createDirectory();
        auto* library = new kavel::ElementPresetLibrary(folder);
        library->enableReferenceCounting();
        libraries().libraries.append(library, true);
        return library;
    }

    // Stores a preset of the name with the amount in the library and puts
    // the element's amount back (on the service's thread).
    qix::Preset* addPreset(kavel::ElementPresetLibrary& library, PresetTestElement& element, const juce::String& name,
                           int64_t amount)
    {
        const int64_t before = element.amount.getValue();
        element.amount.setValue(amount, false);
        qix::Preset* made = library.getOrCreatePresets(element.getClass())->createPreset(element, name, nullptr);
        element.amount.setValue(before, false);
        return made;
    }

    int numSteps() const { return history->getNumTransactions() - 1; }
    juce::String lastStepName() const
    {
        const int n = history->getNumTransactions();
        return n > 1 ? history->getTransaction(n - 1)->toString() : juce::String();
    }

    std::unique_ptr<PresetUserInterface> ui;
    std::unique_ptr<HistorySpace> space;
    qix::Ref<qix::History> history;
    DiscardingProcessor sink;
    elementtest::TestElement* root = nullptr;
    qix::Integer configuration{0};

    // The folders of the test's libraries, gone with everything in them.
    struct Folders
    {
        Folders() { folder.createDirectory(); }
        ~Folders() { folder.deleteRecursively(); }
        const juce::File& getFile() const noexcept { return folder; }
        juce::File folder =
            juce::File::getSpecialLocation(juce::File::tempDirectory)
                .getChildFile("kavel-preset-test-" + juce::String::toHexString(juce::Random().nextInt64()));
    };
    Folders folders;
};
} // namespace presettest
