// Presets and preset selectors: choosing a preset by name, applying it as one
// undo step, resetting to the class defaults, and the modified flag.

#include "EditingTestSupport.h"

#include <qix/state/Preset.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using editing::Value;

// The object whose presets are chosen; "b" defaults to 5.
class Params : public qix::Object
{
public:
    Value a;
    Value b;

    QIX_CLASS(Params, Object, .members = {{QIX_MEMBER(a)}, {QIX_MEMBER(b), .attributes = {{"default", "5"}}}})
};

// Remembers the two values of a Params.
class StoredPreset : public qix::Preset
{
public:
    Value a;
    Value b;

    void store(qix::Object& target) override
    {
        auto& params = static_cast<Params&>(target);
        params.a.copyTo(a);
        params.b.copyTo(b);
    }
    void apply(qix::Object& target, qix::ScopedTransaction* transaction) override
    {
        auto& params = static_cast<Params&>(target);
        for (auto* variable : {&params.a, &params.b})
            if (transaction != nullptr)
                transaction->recordObject(variable, false);
        a.copyTo(params.a);
        b.copyTo(params.b);
    }

    QIX_CLASS(StoredPreset, Preset, .members = {{QIX_MEMBER(a)}, {QIX_MEMBER(b)}})
};

class TestPresets : public qix::ObjectPresets
{
public:
    qix::Preset* createPreset(qix::Object& target, const juce::String& presetName, qix::ScopedTransaction*) override
    {
        auto* preset = static_cast<StoredPreset*>(qix::findClass("StoredPreset")->createObject());
        preset->name.setValue(presetName, false);
        preset->store(target);
        presets.append(preset, true);
        return preset;
    }
    bool canApply(qix::Object& target, qix::Preset& preset) override
    {
        preset.apply(target, nullptr);
        return true;
    }

    QIX_CLASS(TestPresets, ObjectPresets)
};

class Patch;

class TestPresetSelector : public qix::MirrorablePresetSelector
{
public:
    void collectPresets(std::vector<qix::Preset*>& out) const override;
    qix::Object* getTarget() const override;
    void declareModifyingVariables(qix::VariableDependenciesDeclarator& declarator) override;
    void createPreset() override;

    QIX_CLASS(TestPresetSelector, MirrorablePresetSelector)
};

class Patch : public qix::Object
{
public:
    Params params;
    TestPresets presets;
    TestPresetSelector selector;

    QIX_CLASS(Patch, Object, .members = {{QIX_MEMBER(params)}, {QIX_MEMBER(presets)}, {QIX_MEMBER(selector)}})
};

Patch& patchOf(const TestPresetSelector& selector)
{
    return *static_cast<Patch*>(selector.getOwner());
}

void TestPresetSelector::collectPresets(std::vector<qix::Preset*>& out) const
{
    patchOf(*this).presets.collectPresets(out);
}

qix::Object* TestPresetSelector::getTarget() const
{
    return &patchOf(*this).params;
}

void TestPresetSelector::declareModifyingVariables(qix::VariableDependenciesDeclarator& declarator)
{
    declarator.declare(&patchOf(*this).params.a);
    declarator.declare(&patchOf(*this).params.b);
}

void TestPresetSelector::createPreset()
{
    patchOf(*this).presets.createPreset(*getTarget(), "New", nullptr);
}

class PresetsLibrary : public qix::Library
{
public:
    PresetsLibrary()
    {
        declare<Params>();
        declare<StoredPreset>();
        declare<TestPresets>();
        declare<TestPresetSelector>();
        declare<Patch>();
    }
    juce::String getName() const override { return "Presets"; }
};

class Presets : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override { return new PresetsLibrary(); }
    qix::Object* createRootObject() override { return patch = make<Patch>("Patch"); }

    void SetUp() override
    {
        EditingFixture::SetUp();
        addPreset("Warm", 1, 2);
        addPreset("Cold", 3, 4);
        addPreset("Warm", 7, 7);
        addPreset("Default", 0, 0, true);
        history->clear("Open patch");
    }

    void addPreset(const juce::String& presetName, int64_t a, int64_t b, bool defaults = false)
    {
        if (defaults)
        {
            patch->presets.presets.append(make<qix::DefaultPreset>("DefaultPreset"), true);
            return;
        }
        patch->params.a.set(a, false);
        patch->params.b.set(b, false);
        patch->presets.createPreset(patch->params, presetName, nullptr);
        patch->params.a.set(0, false);
        patch->params.b.set(5, false);
    }

    qix::Preset* preset(int index) const { return patch->presets.presets.getElement(index); }
    TestPresetSelector& selector() const { return patch->selector; }

    Patch* patch = nullptr;
};

TEST_F(Presets, NamesComeInCollectionOrderAndTheFirstOfEqualNamesIsChosen)
{
    juce::StringArray names;
    selector().getPresetNames(names);
    EXPECT_EQ(names, juce::StringArray({"Warm", "Cold", "Warm", "Default"}));
    EXPECT_EQ(selector().getCurrentPresetName(), "");

    selector().selectPreset("Lukewarm", false);
    EXPECT_EQ(selector().getCurrentPreset(), nullptr);
    selector().selectPreset("warm", false);
    EXPECT_EQ(selector().getCurrentPreset(), nullptr) << "names match exactly";

    selector().selectPreset("Warm", false);
    EXPECT_EQ(selector().getCurrentPreset(), preset(0));
    EXPECT_EQ(selector().getCurrentPresetName(), "Warm");
    EXPECT_EQ(patch->params.a.get(), 0) << "chosen without applying";
}

TEST_F(Presets, ApplyingIsOneUndoStepForTargetChoiceAndFlag)
{
    selector().updateModifiedDependencies();
    selector().selectPreset("Cold", false);
    patch->params.a.set(9);
    ASSERT_TRUE(selector().modified.getValue());
    const int steps = numSteps();
    const juce::String targetText = patch->params.toString();

    selector().selectPreset("Warm", true);
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Set preset 'Warm' on " + targetText);
    EXPECT_EQ(selector().getCurrentPreset(), preset(0));
    EXPECT_EQ(patch->params.a.get(), 1);
    EXPECT_EQ(patch->params.b.get(), 2);
    EXPECT_FALSE(selector().modified.getValue());

    history->undo();
    EXPECT_EQ(selector().getCurrentPreset(), preset(1));
    EXPECT_EQ(patch->params.a.get(), 9);
    EXPECT_EQ(patch->params.b.get(), 5);
    EXPECT_TRUE(selector().modified.getValue());
}

TEST_F(Presets, TheDefaultPresetResetsEveryVariableToItsDeclaredDefault)
{
    patch->params.a.set(8);
    patch->params.b.set(9);
    selector().selectPreset("Default", true);
    EXPECT_EQ(patch->params.a.get(), 0);
    EXPECT_EQ(patch->params.b.get(), 5);
    EXPECT_EQ(preset(3)->getName(), "Default");
    history->undo();
    EXPECT_EQ(patch->params.a.get(), 8);
    EXPECT_EQ(patch->params.b.get(), 9);
}

TEST_F(Presets, DeclaredVariablesMarkTheTargetModified)
{
    selector().updateModifiedDependencies();
    selector().selectPreset("Cold", true);
    EXPECT_FALSE(selector().modified.getValue());

    patch->presets.presets.getElement(0)->name.setValue("Hot");
    EXPECT_FALSE(selector().modified.getValue()) << "not a declared variable";
    patch->params.b.set(6);
    EXPECT_TRUE(selector().modified.getValue());

    selector().setCurrentPreset(preset(1), false);
    EXPECT_TRUE(selector().modified.getValue()) << "the same choice is no change";
    selector().setCurrentPreset(preset(2), false);
    EXPECT_FALSE(selector().modified.getValue());
}

TEST_F(Presets, CollectionsFindPresetsAndMakeUniqueNames)
{
    EXPECT_EQ(patch->presets.findPresetByName("Warm"), preset(0));
    EXPECT_EQ(patch->presets.findPresetByName("Hot"), nullptr);
    juce::String taken = "Cold";
    EXPECT_TRUE(patch->presets.makeUniquePresetName(taken));
    EXPECT_EQ(taken, "Cold 2");
    juce::String free = "Hot";
    EXPECT_TRUE(patch->presets.makeUniquePresetName(free));
    EXPECT_EQ(free, "Hot");
    EXPECT_TRUE(patch->presets.isEditable());

    selector().createPreset();
    EXPECT_EQ(patch->presets.findPresetByName("New"), preset(4));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
