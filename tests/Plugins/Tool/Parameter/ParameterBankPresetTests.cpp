// The presets of a parameter bank: storing and applying values, following
// the parameter list, naming new presets through the user's answers, the
// modified mark, and presets saved with their bank.
#include "KavelSDK/Element/PresetTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <qix/core/State.h>
#include <qix/state/History.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ParameterBank;
using kavel::ParameterBankPreset;
using kavel::ParameterBankPresets;
using kavel::ParameterTool;

// On a service of the test's own, whose execution context answers from a
// script, a bank of three ParameterTool(Real) valued 1, 2 and 3 is the root
// of a space whose edits go to one history.
class BankPresets : public toolplugintest::ToolPluginTest
{
protected:
    void SetUp() override
    {
        ToolPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new presettest::PresetTestLibrary());
        ui = std::make_unique<presettest::PresetUserInterface>();
        program->addService(ui.get());
        ASSERT_TRUE(ui->start(&configuration));
        onUi([this] {
            space = std::make_unique<presettest::HistorySpace>("bank");
            ui->addObjectSpace(space.get());
            bank = new ParameterBank();
            for (int i = 0; i < 3; ++i)
                addParameter(1.0 + i, true);
            space->setRootObject(bank, true);
            history = qix::Ref<qix::History>(static_cast<qix::History*>(qix::findClass("History")->createObject()));
            history->attach(space.get(), nullptr, nullptr);
            history->clear("Open");
            space->history = history.get();
            space->enableTransactions(&sink);
        });
    }

    void TearDown() override
    {
        if (ui != nullptr)
        {
            onUi([this] {
                closeSpace();
                closeLoadedSpace();
            });
            ui->stop(10000);
            program->removeService(ui.get());
            ui.reset();
        }
        qix::TopLevelLibrary::getInstance().removeSubLibrary("PresetTest");
        ToolPluginTest::TearDown();
    }

    void onUi(const std::function<void()>& call) { ui->runOnServiceThread(call); }
    presettest::ScriptedContext& scripted() const { return ui->scripted; }

    static ParameterTool* makeParameter(double value)
    {
        qix::Class* c = qix::findClass("ParameterTool(Real)");
        auto* parameter = c != nullptr ? dynamic_cast<ParameterTool*>(c->createObject()) : nullptr;
        if (parameter != nullptr)
            realOf(*parameter).setValue(value, false);
        return parameter;
    }

    ParameterTool* addParameter(double value, bool notify)
    {
        ParameterTool* parameter = makeParameter(value);
        bank->parameters.append(parameter, notify);
        return parameter;
    }

    static qix::Real& realOf(const ParameterTool& parameter) { return *dynamic_cast<qix::Real*>(parameter.getValue()); }
    qix::Real& value(int index) const { return realOf(*bank->parameters[index]); }

    std::vector<double> values() const
    {
        std::vector<double> out;
        for (int i = 0; i < bank->parameters.size(); ++i)
            out.push_back(value(i).getValue());
        return out;
    }

    void setValues(const std::vector<double>& wanted)
    {
        for (size_t i = 0; i < wanted.size(); ++i)
            value(static_cast<int>(i)).setValue(wanted[i], true);
    }

    ParameterBankPreset* presetAt(int index) const
    {
        return dynamic_cast<ParameterBankPreset*>(bank->presets.presets.getElement(index));
    }

    // The value stored for the parameter at the index, or none.
    static std::optional<double> storedFor(const ParameterBankPreset& preset, const ParameterTool* parameter)
    {
        const auto* stored = dynamic_cast<const qix::Real*>(preset.variables.find(parameter));
        return stored != nullptr ? std::optional<double>(stored->getValue()) : std::nullopt;
    }

    // The bank's space goes, with the bank.
    void closeSpace()
    {
        if (space == nullptr)
            return;
        space->history = nullptr;
        history = {};
        ui->removeObjectSpace(space.get());
        space.reset();
        bank = nullptr;
    }

    void closeLoadedSpace()
    {
        if (loadedSpace == nullptr)
            return;
        ui->removeObjectSpace(loadedSpace.get());
        loadedSpace.reset();
    }

    // A bank made from the state as the root of a new space of the bank's
    // space's name, as a document opened again; the previous one goes first.
    ParameterBank* reopen(const qix::State& state)
    {
        closeLoadedSpace();
        loadedSpace = std::make_unique<presettest::HistorySpace>("bank");
        ui->addObjectSpace(loadedSpace.get());
        auto* copy = dynamic_cast<ParameterBank*>(qix::Object::createObjectFromState(
            qix::getCurrentExecutionContext(), state, loadedSpace.get(), 0, nullptr));
        if (copy != nullptr)
            loadedSpace->setRootObject(copy, true);
        return copy;
    }

    int numSteps() const { return history->getNumTransactions() - 1; }
    juce::String lastStepName() const
    {
        const int n = history->getNumTransactions();
        return n > 1 ? history->getTransaction(n - 1)->toString() : juce::String();
    }

    std::unique_ptr<presettest::PresetUserInterface> ui;
    std::unique_ptr<presettest::HistorySpace> space;
    std::unique_ptr<presettest::HistorySpace> loadedSpace;
    qix::Ref<qix::History> history;
    presettest::DiscardingProcessor sink;
    qix::Integer configuration{0};
    ParameterBank* bank = nullptr;
};

TEST_F(BankPresets, ACreatedPresetHoldsACopyOfEachParametersValue)
{
    onUi([this] {
        qix::Preset* made = bank->presets.createPreset(*bank, "First", nullptr);
        auto* preset = dynamic_cast<ParameterBankPreset*>(made);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->getName(), "First");
        ASSERT_EQ(preset->variables.getNumElements(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            const ParameterTool* parameter = bank->parameters[i];
            EXPECT_EQ(storedFor(*preset, parameter), 1.0 + i);
            EXPECT_NE(preset->variables.find(parameter), parameter->getValue()) << "a copy, not the value";
        }
        EXPECT_TRUE(bank->presets.canApply(*bank, *preset));
        qix::Real notABank;
        EXPECT_FALSE(bank->presets.canApply(notABank, *preset));
        EXPECT_EQ(bank->presets.createPreset(notABank, "Other", nullptr), nullptr);
        EXPECT_EQ(bank->presets.presets.size(), 1);
    });
}

TEST_F(BankPresets, ApplyingTable)
{
    // Entries by parameter index; -1 keys a parameter outside the bank. A
    // text entry stands for a stored value of another class.
    struct Entry
    {
        int parameter;
        double value;
        bool asText = false;
    };
    const struct
    {
        const char* what;
        std::vector<Entry> entries;
        std::vector<double> expected;
    } rows[] = {
        {"every parameter stored", {{0, 10}, {1, 20}, {2, 30}}, {10, 20, 30}},
        {"a parameter missing keeps its value", {{0, 10}, {2, 30}}, {10, 0, 30}},
        {"an entry of a parameter gone is ignored", {{-1, 99}, {1, 20}}, {0, 20, 0}},
        {"nothing stored", {}, {0, 0, 0}},
        {"a value of another class is left out", {{0, 10, true}, {1, 20}}, {0, 20, 0}},
    };
    onUi([&] {
        const qix::Ref<ParameterTool> outside(makeParameter(5.0));
        for (const auto& row : rows)
        {
            ParameterBankPreset preset;
            for (const Entry& e : row.entries)
            {
                qix::Object* stored = e.asText ? static_cast<qix::Object*>(new qix::StringObject(juce::String(e.value)))
                                               : new qix::Real(e.value);
                preset.variables.set(e.parameter < 0 ? outside.get() : bank->parameters[e.parameter], stored, false);
            }
            setValues({0, 0, 0});
            preset.applyTo(*bank, nullptr);
            EXPECT_EQ(values(), row.expected) << row.what;
            EXPECT_EQ(realOf(*outside).getValue(), 5.0) << row.what;
        }
    });
}

TEST_F(BankPresets, ABankWithoutParametersIsLeftAlone)
{
    onUi([this] {
        ParameterBankPreset preset;
        preset.variables.set(bank->parameters[0], new qix::Real(7.0), false);
        qix::Ref<ParameterBank> empty(new ParameterBank());
        preset.applyTo(*empty, nullptr);
        EXPECT_EQ(preset.variables.getNumElements(), 1u);
        preset.storeFrom(*empty, nullptr);
        EXPECT_EQ(preset.variables.getNumElements(), 0u);
    });
}

TEST_F(BankPresets, ApplyingAfterEditsRestoresTheValues)
{
    onUi([this] {
        qix::Preset* preset = bank->presets.createPreset(*bank, "Start", nullptr);
        setValues({7, 8, 9});
        preset->apply(*bank, nullptr);
        EXPECT_EQ(values(), (std::vector<double>{1, 2, 3}));
        setValues({4, 5, 6});
        preset->store(*bank);
        setValues({0, 0, 0});
        preset->apply(*bank, nullptr);
        EXPECT_EQ(values(), (std::vector<double>{4, 5, 6}));
    });
}

TEST_F(BankPresets, AParameterAddedUpdatesEveryPresetInOneUndoableStep)
{
    onUi([this] {
        setValues({10, 20, 30});
        bank->presets.createPreset(*bank, "High", nullptr);
        setValues({1, 2, 3});
        bank->presets.createPreset(*bank, "Low", nullptr);
        history->clear("Open");

        ParameterTool* fourth = makeParameter(44.0);
        bank->parameters.append(fourth, true);
        EXPECT_EQ(bank->bankPreset.getLastKnownParameterCount(), 4);
        EXPECT_EQ(values(), (std::vector<double>{1, 2, 3, 44})) << "the bank's values are as before";
        EXPECT_EQ(numSteps(), 1);
        EXPECT_EQ(lastStepName(), "Update presets");
        const struct
        {
            int preset;
            std::vector<double> stored;
        } rows[] = {{0, {10, 20, 30, 44}}, {1, {1, 2, 3, 44}}};
        for (const auto& row : rows)
        {
            ParameterBankPreset* preset = presetAt(row.preset);
            ASSERT_NE(preset, nullptr);
            EXPECT_EQ(preset->variables.getNumElements(), 4u) << preset->getName();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(storedFor(*preset, bank->parameters[i]), row.stored[static_cast<size_t>(i)])
                    << preset->getName() << " " << i;
            EXPECT_TRUE(ParameterBankPresets::isPresetCompatible(*bank, *preset));
        }

        history->undo();
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(presetAt(p)->variables.getNumElements(), 3u) << "undo gives back the three-entry presets";
        EXPECT_EQ(storedFor(*presetAt(0), bank->parameters[0]), 10.0);
    });
}

TEST_F(BankPresets, AParameterRemovedLeavesEveryPreset)
{
    onUi([this] {
        bank->presets.createPreset(*bank, "One", nullptr);
        bank->presets.createPreset(*bank, "Two", nullptr);
        history->clear("Open");
        bank->parameters.removeAt(1, true);
        ASSERT_EQ(bank->parameters.size(), 2);
        for (int p = 0; p < 2; ++p)
        {
            EXPECT_EQ(presetAt(p)->variables.getNumElements(), 2u);
            EXPECT_TRUE(ParameterBankPresets::isPresetCompatible(*bank, *presetAt(p)));
        }
        bank->parameters.append(makeParameter(0.0), true);
        EXPECT_EQ(presetAt(0)->variables.getNumElements(), 3u);
        auto* taken = makeParameter(0.0);
        const qix::Ref<ParameterTool> keep(taken);
        bank->parameters.append(taken, false);
        EXPECT_FALSE(ParameterBankPresets::isPresetCompatible(*bank, *presetAt(0))) << "compared with the new count";
    });
}

TEST_F(BankPresets, NamingTable)
{
    const struct
    {
        const char* what;
        std::vector<juce::String> existing;
        const char* current;
        std::optional<juce::String> entered;
        const char* proposed;
        const char* created;
    } rows[] = {
        {"an existing name gets a number", {"Scene"}, nullptr, juce::String("Scene"), "", "Scene 2"},
        {"a trailing number counts up in its digits", {"Take 09"}, nullptr, juce::String("Take 09"), "", "Take 10"},
        {"a free name is kept", {"Scene"}, nullptr, juce::String("Warm"), "", "Warm"},
        {"the current preset's name is proposed, made unique",
         {"Warm"},
         "Warm",
         juce::String("Warm 2"),
         "Warm 2",
         "Warm 2"},
        {"a cancelled question creates nothing", {"Scene"}, nullptr, std::nullopt, "", nullptr},
    };
    double edited = 70.0;
    for (const auto& row : rows)
    {
        edited += 1.0;
        onUi([&] {
            bank->presets.presets.clear(true);
            for (const juce::String& name : row.existing)
                bank->presets.createPreset(*bank, name, nullptr);
            bank->bankPreset.currentPreset.set(
                row.current != nullptr ? bank->presets.findPresetByName(row.current) : nullptr, true);
            history->clear("Open");
            scripted().texts = {row.entered};
            scripted().proposals.clear();
            scripted().questions.clear();
            scripted().lines.clear();
            value(0).setValue(edited, true);
            ASSERT_TRUE(bank->bankPreset.modified.getValue()) << row.what;

            bank->bankPreset.createPreset();
            ASSERT_EQ(scripted().questions.size(), 1) << row.what;
            EXPECT_EQ(scripted().questions[0], "Enter the name of your preset:") << row.what;
            EXPECT_EQ(scripted().proposals[0], row.proposed) << row.what;
            EXPECT_TRUE(scripted().lines.empty()) << row.what;
            const int expectedCount = static_cast<int>(row.existing.size()) + (row.created != nullptr ? 1 : 0);
            EXPECT_EQ(bank->presets.presets.size(), expectedCount) << row.what;
            if (row.created == nullptr)
            {
                EXPECT_EQ(numSteps(), 0) << row.what;
                EXPECT_TRUE(bank->bankPreset.modified.getValue()) << row.what;
                return;
            }
            qix::Preset* made = bank->presets.findPresetByName(row.created);
            ASSERT_NE(made, nullptr) << row.what;
            EXPECT_EQ(bank->bankPreset.getCurrentPreset(), made) << row.what;
            EXPECT_FALSE(bank->bankPreset.modified.getValue()) << row.what;
            EXPECT_EQ(storedFor(*dynamic_cast<ParameterBankPreset*>(made), bank->parameters[0]), edited) << row.what;
            EXPECT_EQ(numSteps(), 1) << row.what;
            EXPECT_EQ(lastStepName(), juce::String("Created preset '") + row.created + "'") << row.what;
            history->undo();
            EXPECT_EQ(bank->presets.presets.size(), expectedCount - 1) << row.what << ": undone";
            EXPECT_TRUE(bank->bankPreset.modified.getValue()) << row.what << ": undone";
        });
    }
}

TEST_F(BankPresets, WithEveryNameTakenNothingIsCreated)
{
    onUi([this] {
        auto* first = new ParameterBankPreset();
        first->name.setValue("X", false);
        bank->presets.presets.append(first, false);
        for (int n = 2; n <= 9999; ++n)
        {
            auto* preset = new ParameterBankPreset();
            preset->name.setValue("X " + juce::String(n), false);
            bank->presets.presets.append(preset, false);
        }
        history->clear("Open");
        scripted().texts = {juce::String("X")};
        bank->bankPreset.createPreset();
        EXPECT_EQ(scripted().lines,
                  (std::vector<juce::String>{"warning Preset name 'X' already exists. Preset creation failed."}));
        EXPECT_EQ(bank->presets.presets.size(), 9999);
        EXPECT_EQ(numSteps(), 0);
    });
}

TEST_F(BankPresets, TheModifiedMarkFollowsTheParametersOfTheMoment)
{
    onUi([this] {
        bank->presets.createPreset(*bank, "Warm", nullptr);
        bank->presets.createPreset(*bank, "Cold", nullptr);
        bank->bankPreset.selectPreset("Cold", false);
        EXPECT_FALSE(bank->bankPreset.modified.getValue()) << "selected";
        value(1).setValue(50.0, true);
        EXPECT_TRUE(bank->bankPreset.modified.getValue()) << "a value changed";

        history->clear("Open");
        bank->bankPreset.selectPreset("Warm", true);
        EXPECT_EQ(lastStepName(), "Set preset 'Warm' on " + bank->toString());
        EXPECT_FALSE(bank->bankPreset.modified.getValue()) << "applied";
        EXPECT_EQ(values(), (std::vector<double>{1, 2, 3}));
        value(2).setValue(9.0, true);
        EXPECT_TRUE(bank->bankPreset.modified.getValue());

        bank->bankPreset.selectPreset("Warm", true);
        ParameterTool* added = addParameter(4.0, true);
        bank->bankPreset.setModified(false);
        realOf(*added).setValue(40.0, true);
        EXPECT_TRUE(bank->bankPreset.modified.getValue()) << "a parameter added is watched";

        const qix::Ref<ParameterTool> removed(bank->parameters[0]);
        bank->parameters.removeAt(0, true);
        bank->bankPreset.setModified(false);
        realOf(*removed).setValue(-1.0, true);
        EXPECT_FALSE(bank->bankPreset.modified.getValue()) << "a parameter removed is no longer watched";
    });
}

TEST_F(BankPresets, ASelectorOutsideABankReportsAndCreatesNothing)
{
    onUi([this] {
        auto* stray = dynamic_cast<kavel::ParameterBankPresetSelector*>(
            qix::findClass("ParameterBankPresetSelector")->createObject());
        const qix::Ref<qix::Object> keep(stray);
        ASSERT_NE(stray, nullptr);
        scripted().lines.clear();
        scripted().texts = {juce::String("Scene")};
        stray->createPreset();
        EXPECT_TRUE(scripted().questions.isEmpty()) << "nothing is asked";
        ASSERT_FALSE(scripted().lines.empty());
        EXPECT_EQ(scripted().lines[0],
                  "error ParameterBankPresetSelector::getBank() do not findParentOfClass ParameterBank: bad karma");
        EXPECT_EQ(stray->getCurrentPreset(), nullptr);
        EXPECT_EQ(bank->presets.presets.size(), 0);
    });
}

TEST_F(BankPresets, SavedPresetsAreKeyedToTheLoadedParameters)
{
    onUi([this] {
        setValues({10, 20, 30});
        bank->presets.createPreset(*bank, "High", nullptr);
        setValues({1, 2, 3});
        bank->presets.createPreset(*bank, "Low", nullptr);
        const qix::StatePtr saved = bank->exportToState(false);
        const qix::StatePtr withoutLast = bank->exportToState(false);
        const qix::StatePtr parameters = withoutLast->findVariable("parameters");
        ASSERT_NE(parameters, nullptr);
        ASSERT_EQ(parameters->getNumVariables(), 3);
        parameters->removeVariableAt(2);
        closeSpace();

        const struct
        {
            const char* what;
            qix::StatePtr state;
            std::vector<double> high, low;
        } rows[] = {{"the whole bank", saved, {10, 20, 30}, {1, 2, 3}},
                    {"a parameter missing", withoutLast, {10, 20}, {1, 2}}};
        for (const auto& row : rows)
        {
            ParameterBank* copy = reopen(*row.state);
            ASSERT_NE(copy, nullptr) << row.what;
            const size_t count = row.high.size();
            ASSERT_EQ(copy->parameters.size(), static_cast<int>(count)) << row.what;
            ASSERT_EQ(copy->presets.presets.size(), 2) << row.what;
            for (int p = 0; p < 2; ++p)
            {
                const auto* preset = dynamic_cast<ParameterBankPreset*>(copy->presets.presets.getElement(p));
                ASSERT_NE(preset, nullptr) << row.what;
                EXPECT_EQ(preset->variables.getNumElements(), count) << row.what << ": the first count purges";
                const std::vector<double>& expected = p == 0 ? row.high : row.low;
                for (size_t i = 0; i < count; ++i)
                    EXPECT_EQ(storedFor(*preset, copy->parameters[static_cast<int>(i)]), expected[i])
                        << row.what << ": " << preset->getName() << " " << i;
                EXPECT_TRUE(ParameterBankPresets::isPresetCompatible(*copy, *preset)) << row.what;
            }
        }
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
