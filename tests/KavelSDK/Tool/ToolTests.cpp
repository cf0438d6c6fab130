#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Tool/Bank.h>
#include <KavelSDK/Tool/CountAndRate.h>
#include <KavelSDK/Tool/FramePerSecond.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>
#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Tool/LinkBank.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Tool/SharedElement.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::FramePerSecond;
using kavel::SampledRealFunction;

using ToolModule = sdktest::SdkTest;

TEST_F(ToolModule, TheRowsResolveInOrderWithTheSharedElementGeneratorAndTheFunctionModule)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    qix::Library* library = top.findLibraryByPath("KavelSDKTest/Tool");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "Tool");
    const sdktest::CatalogueRow rows[] = {
        {"Bank", "Tool", true},
        {"NoiseFunction", "Element", true},
        {"ProcessedNoiseFunction", "NoiseFunction"},
        {"LinkModifier", "Element", true},
        {"LinkSource", "Element", true},
        {"DeviceLinkSource", "LinkSource", true},
        {"LinkTarget", "Element", true},
        {"DeviceLinkTarget", "LinkTarget", true},
        {"Link", "Element"},
        {"LinkBank", "Bank"},
        {"SharedElement", "ExposableTool"},
        {"ElementToSharedElement", "OwnedPointerConverter({sourcePointed = Element, targetPointed = SharedElement})"},
        {"DocumentToReferenceElement", "Converter({source = Document, target = OwnedPointer(Element)})"},
        {"FramePerSecond", "PositiveReal"},
        {"CountAndRate", "Object"},
    };
    sdktest::expectCatalogueRows(*library, rows);
    EXPECT_EQ(library->getClassGeneratorNames(), juce::StringArray("SharedElement"));
    for (const sdktest::CatalogueRow& row : rows)
        EXPECT_EQ(qix::findClass(row.name)->getVersion(), 0) << row.name;
    ASSERT_EQ(library->getNumSubLibraries(), 1);
    EXPECT_EQ(library->getSubLibrary(0), top.findLibraryByPath("KavelSDKTest/Tool/Function"));
    EXPECT_EQ(top.findLibraryByPath("KavelSDKTest/Tool/Function")->getName(), "Function");
    EXPECT_EQ(qix::findClass("SampledRealFunction")->getBaseClassIfKnown()->getName(),
              "ScalarFunction({input = PositiveInteger, output = Real})");

    struct AttributeRow
    {
        const char* className;
        const char* attribute;
        const char* text;
    };
    const AttributeRow attributes[] = {
        {"Bank", "mainValue", "editionMode"}, {"LinkBank", "friendlyName", "Links"}, {"FramePerSecond", "unit", "fps"}};
    for (const AttributeRow& row : attributes)
        EXPECT_EQ(qix::findClass(row.className)->getTextAttribute(row.attribute), row.text) << row.className;
    EXPECT_FALSE(qix::findClass("Bank")->getBooleanAttribute("canHavePresets", true));
    EXPECT_FALSE(qix::findClass("ProcessedNoiseFunction")->getBooleanAttribute("creatableInteractively", true));
    // The link classes and the shared element declare no class attribute of their own.
    EXPECT_TRUE(kavel::Link::getClassDeclaration().attributes.empty());
    EXPECT_TRUE(kavel::LinkSource::getClassDeclaration().attributes.empty());
    EXPECT_TRUE(kavel::LinkTarget::getClassDeclaration().attributes.empty());
    EXPECT_TRUE(kavel::LinkModifier::getClassDeclaration().attributes.empty());
    EXPECT_TRUE(kavel::DeviceLinkSource::getClassDeclaration().attributes.empty());
    EXPECT_TRUE(kavel::DeviceLinkTarget::getClassDeclaration().attributes.empty());
    EXPECT_TRUE(kavel::SharedElement::getClassDeclaration().attributes.empty());

    const int element = kavel::Element::numElementVariables;
    const int tool = qix::findClass("Tool")->getNumVariables();
    sdktest::expectMemberRows(qix::findClass("Bank"), std::vector<sdktest::MemberRow>{{"editionMode", "Boolean"}},
                              tool);
    sdktest::expectMemberRows(qix::findClass("LinkBank"),
                              std::vector<sdktest::MemberRow>{{"links", "OwnedVector(Link)"}}, tool + 1);
    sdktest::expectMemberRows(
        qix::findClass("Link"),
        std::vector<sdktest::MemberRow>{{"source", "OwnedPointer(LinkSource)"}, {"targets", "OwnedVector(LinkTarget)"}},
        element);
    for (const char* side : {"LinkSource", "LinkTarget"})
        sdktest::expectMemberRows(qix::findClass(side),
                                  std::vector<sdktest::MemberRow>{{"modifiers", "OwnedVector(LinkModifier)"}}, element);
    sdktest::expectMemberRows(qix::findClass("SharedElement"), std::vector<sdktest::MemberRow>{},
                              qix::findClass("ExposableTool")->getNumVariables());
    const auto* edition = qix::findClass("Bank")->findVariableDeclaration("editionMode");
    EXPECT_FALSE(edition->attributes.getBoolean("animatable", true));
    EXPECT_EQ(edition->attributes.getString("defaultValueWidget", ""), "BankEditionModeDefaultWidget");
    sdktest::expectMemberRows(qix::findClass("CountAndRate"),
                              std::vector<sdktest::MemberRow>{{"count", "PositiveInteger"},
                                                              {"rate", "FramePerSecond"},
                                                              {"variance", "Real"},
                                                              {"values", "SampledRealFunction"}});
    declarationtest::expectEveryClassMatchesItsDeclaration(*library, {"Link", "LinkBank"});
}

// A new link bank edits and holds no link; a new link has neither source nor
// targets; past its members a class answers the instance itself.
TEST_F(ToolModule, NewBanksAndLinksAreEmptyAndAnIndexPastTheMembersAnswersTheInstance)
{
    qix::Ref<qix::Object> bank(qix::findClass("LinkBank")->createObject());
    auto* links = dynamic_cast<kavel::LinkBank*>(bank.get());
    ASSERT_NE(links, nullptr);
    EXPECT_TRUE(links->editionMode.getValue());
    EXPECT_TRUE(links->links.isEmpty());
    EXPECT_EQ(&links->getBankElements(), &links->links);
    EXPECT_TRUE(links->isCreatedAtContentRoot());

    qix::Ref<qix::Object> made(qix::findClass("Link")->createObject());
    auto* link = dynamic_cast<kavel::Link*>(made.get());
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->source.isSet());
    EXPECT_TRUE(link->targets.isEmpty());
    EXPECT_FALSE(link->pending);

    for (qix::Object* instance : {bank.get(), made.get()})
    {
        const qix::Class* c = instance->getClass();
        const int count = c->getNumVariables();
        EXPECT_EQ(c->getVariable(instance, count - 1), instance->getVariable(count - 1)) << c->getName();
        EXPECT_NE(c->getVariable(instance, count - 1), instance) << c->getName();
        EXPECT_EQ(c->getVariable(instance, count), instance) << c->getName();
        EXPECT_EQ(c->getVariable(instance, count + 5), instance) << c->getName();
    }
    EXPECT_EQ(link->getClass()->getVariable(link, 0), &link->loading) << "the element's own first";
    EXPECT_EQ(link->getClass()->getVariable(link, kavel::Element::numElementVariables), &link->source);
}

// Taking the module down removes everything it declared, in the reverse
// order, and empties every accessor.
TEST_F(ToolModule, TakingTheModuleDownLeavesNothing)
{
    const char* names[] = {"Bank",
                           "NoiseFunction",
                           "ProcessedNoiseFunction",
                           "LinkModifier",
                           "LinkSource",
                           "DeviceLinkSource",
                           "LinkTarget",
                           "DeviceLinkTarget",
                           "Link",
                           "LinkBank",
                           "SharedElement",
                           "ElementToSharedElement",
                           "DocumentToReferenceElement",
                           "FramePerSecond",
                           "CountAndRate",
                           "SampledRealFunction"};
    ASSERT_NE(qix::findClass("SharedElement({content=Layer})"), nullptr);
    auto& top = qix::TopLevelLibrary::getInstance();
    endProgram();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    for (const char* name : names)
        EXPECT_EQ(qix::findClass(name), nullptr) << name;
    EXPECT_EQ(qix::findClass("SharedElement({content=Layer})"), nullptr);
    const qix::Class* accessors[] = {kavel::Bank::getStaticClass(),
                                     kavel::NoiseFunction::getStaticClass(),
                                     kavel::ProcessedNoiseFunction::getStaticClass(),
                                     kavel::LinkModifier::getStaticClass(),
                                     kavel::LinkSource::getStaticClass(),
                                     kavel::DeviceLinkSource::getStaticClass(),
                                     kavel::LinkTarget::getStaticClass(),
                                     kavel::DeviceLinkTarget::getStaticClass(),
                                     kavel::Link::getStaticClass(),
                                     kavel::LinkBank::getStaticClass(),
                                     kavel::SharedElement::getStaticClass(),
                                     kavel::ElementToSharedElement::getStaticClass(),
                                     kavel::DocumentToReferenceElement::getStaticClass(),
                                     FramePerSecond::getStaticClass(),
                                     kavel::CountAndRate::getStaticClass(),
                                     SampledRealFunction::getStaticClass()};
    for (const qix::Class* c : accessors)
        EXPECT_EQ(c, nullptr);
}

TEST_F(ToolModule, AFrameRateReadsAsTheFrameTimeAndTheRoundedRate)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.0, "0.00 ms / 0"},
                          {60.0, "16.67 ms / 60"},
                          {59.6, "16.78 ms / 60"},
                          {0.5, "2000.00 ms / 1"},
                          {2.5, "400.00 ms / 3"},
                          {1000.0, "1.00 ms / 1000"},
                          {24.49, "40.83 ms / 24"},
                          {std::numeric_limits<double>::quiet_NaN(), "0.00 ms / 0"},
                          {std::numeric_limits<double>::infinity(), "0.00 ms / +oo"}};
    for (const Case& c : cases)
        EXPECT_EQ(FramePerSecond(c.value).toString(), c.text) << c.value;
}

TEST_F(ToolModule, AFrameRateIsAPositiveRealCreatedAtZeroThatSavesAndLoads)
{
    qix::Ref<qix::Object> made = qix::findClass("FramePerSecond")->createObject();
    auto* rate = dynamic_cast<FramePerSecond*>(made.get());
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->getValue(), 0.0);
    EXPECT_TRUE(qix::Object::isInstanceOf<qix::PositiveReal>(rate));
    // Negative values become 0, as for every positive real.
    rate->setNumericValue(-3.0);
    EXPECT_EQ(rate->getValue(), 0.0);

    rate->setValue(59.94);
    qix::StatePtr state = qix::exportObjectToState(*rate, 0);
    FramePerSecond loaded;
    qix::ExecutionContext context;
    ASSERT_TRUE(loaded.loadFromState(context, *state));
    EXPECT_EQ(loaded.getValue(), 59.94);
}

// Counts the changes an object tells.
struct ChangeCounter : qix::View
{
    void objectChanged(qix::Object*, qix::Object*) override { ++changes; }
    int changes = 0;
};

TEST_F(ToolModule, SampledValuesAreAddedAndClearedWithTheChangesAskedFor)
{
    qix::Ref<qix::Object> made = qix::findClass("SampledRealFunction")->createObject();
    auto* function = dynamic_cast<SampledRealFunction*>(made.get());
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->values.getNumElements(), 0u);
    ChangeCounter counter;
    counter.observe(&function->values);

    function->addValue(1.5f, false);
    function->addValue(2.5f, false);
    EXPECT_EQ(counter.changes, 0);
    function->addValue(3.5f, true);
    EXPECT_EQ(counter.changes, 1);
    ASSERT_EQ(function->values.getNumElements(), 3u);
    EXPECT_EQ(function->values[0], 1.5f);
    EXPECT_EQ(function->values[2], 3.5f);

    function->clearValues();
    EXPECT_EQ(function->values.getNumElements(), 0u);
    EXPECT_EQ(counter.changes, 2);
    counter.unobserve(&function->values);
}

TEST_F(ToolModule, IntervalStatisticsGiveTheCountRateVarianceAndRecentIntervals)
{
    struct Case
    {
        const char* what;
        uint64_t window;
        std::vector<double> times;
        int count;
        double rate;
        double variance;
        std::vector<float> intervals;
    };
    const Case cases[] = {
        {"nothing yet", 100, {}, 0, 0.0, 0.0, {}},
        {"one event: an interval of 0", 100, {3.0}, 1, 0.0, 0.0, {0.0f}},
        {"two events half a second apart", 100, {10.0, 10.5}, 2, 4.0, 0.0625, {0.0f, 0.5f}},
        {"a clock going back counts 0", 100, {10.0, 9.0, 9.5}, 3, 6.0, 1.0 / 12.0 - 1.0 / 36.0, {0.0f, 0.0f, 0.5f}},
        {"a window of 2 keeps the latest two", 2, {1.0, 1.5, 1.75}, 3, 1.0 / 0.375, 0.15625 - 0.140625, {0.5f, 0.25f}},
        {"a window of 0 keeps nothing", 0, {1.0, 2.0, 4.0}, 3, 0.0, 0.0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::IntervalStatistics statistics = kavel::IntervalStatistics::create();
        EXPECT_EQ(statistics.intervals.maximum, 100u);
        EXPECT_EQ(statistics.squares.maximum, 100u);
        statistics.setWindowSize(c.window);
        for (const double t : c.times)
            statistics.addEvent(t);
        EXPECT_EQ(statistics.totalCount, c.times.size());

        kavel::CountAndRate shown;
        ChangeCounter counter;
        counter.observe(&shown.values.values);
        shown.updateFrom(statistics);
        EXPECT_EQ(shown.count.getValue(), c.count);
        EXPECT_NEAR(shown.rate.getValue(), c.rate, 1e-12);
        EXPECT_NEAR(shown.variance.getValue(), c.variance, 1e-12);
        ASSERT_EQ(shown.values.values.getNumElements(), c.intervals.size());
        for (size_t i = 0; i < c.intervals.size(); ++i)
            EXPECT_EQ(shown.values.values[i], c.intervals[i]) << i;
        const int changesOnce = counter.changes;
        shown.updateFrom(statistics);
        EXPECT_EQ(counter.changes, changesOnce) << "the same intervals again tell nothing";
        counter.unobserve(&shown.values.values);
    }
}

TEST_F(ToolModule, ASampleWindowKeepsItsLatestValuesAndTheirSum)
{
    struct Case
    {
        uint64_t maximum;
        std::vector<double> added;
        std::vector<double> kept;
        double mean;
    };
    const Case cases[] = {{0, {1.0, 2.0, 3.0}, {}, 0.0},
                          {1, {1.0, 2.0, 3.0}, {3.0}, 3.0},
                          {3, {1.0, 2.0}, {1.0, 2.0}, 1.5},
                          {3, {1.0, 2.0, 3.0, 4.0, 5.0}, {3.0, 4.0, 5.0}, 4.0},
                          {5, {}, {}, 0.0}};
    for (const Case& c : cases)
    {
        kavel::SampleWindow window;
        window.maximum = c.maximum;
        for (const double x : c.added)
            window.add(x);
        EXPECT_EQ(std::vector<double>(window.values.begin(), window.values.end()), c.kept) << c.maximum;
        EXPECT_DOUBLE_EQ(window.mean(), c.mean) << c.maximum;
    }

    // A window made smaller drops its oldest values as the next ones come.
    kavel::SampleWindow shrinking;
    shrinking.maximum = 4;
    for (const double x : {1.0, 2.0, 3.0, 4.0})
        shrinking.add(x);
    shrinking.maximum = 2;
    shrinking.add(5.0);
    EXPECT_EQ(std::vector<double>(shrinking.values.begin(), shrinking.values.end()), (std::vector<double>{4.0, 5.0}));
    EXPECT_DOUBLE_EQ(shrinking.sum, 9.0);
}

TEST_F(ToolModule, SettingTheSamplesTellsAChangeOnlyWhenOneDiffers)
{
    SampledRealFunction function;
    ChangeCounter counter;
    counter.observe(&function.values);
    const std::vector<double> samples = {0.0, 10.0, 20.0};
    function.setValues(samples);
    EXPECT_EQ(counter.changes, 1);
    function.setValues(samples);
    EXPECT_EQ(counter.changes, 1);
    function.setValues(std::vector<double>{0.0, 10.0, 21.0});
    EXPECT_EQ(counter.changes, 2);
    function.setValues(std::vector<double>{0.0, 10.0});
    EXPECT_EQ(counter.changes, 3);
    ASSERT_EQ(function.values.getNumElements(), 2u);
    EXPECT_EQ(function.values[1], 10.0f);
    counter.unobserve(&function.values);
}
} // namespace

TEST_F(ToolModule, EveryClassMatchesItsDeclaration)
{
    const qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Tool");
    ASSERT_NE(library, nullptr);
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
