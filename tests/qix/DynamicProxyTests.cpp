// Dynamic proxies: an object of a base class that reports a derived class and
// holds the derived class's further members itself, answers every member by
// index, and lets them go with itself.

#include <qix/core/DynamicProxy.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A value that counts its living instances.
class CountedText : public qix::StringObject
{
public:
    CountedText() { ++living(); }
    ~CountedText() override { --living(); }
    static int& living()
    {
        static int count = 0;
        return count;
    }

    QIX_CLASS(CountedText, StringObject)
};

class ProxiedBase : public qix::Object
{
public:
    qix::Integer first;
    qix::StringObject second;

    QIX_CLASS(ProxiedBase, Object, .members = {{QIX_MEMBER(first)}, {QIX_MEMBER(second)}})
};

class ProxiedMiddle : public ProxiedBase
{
public:
    qix::Integer third{7};
    CountedText fourth;

    QIX_CLASS(ProxiedMiddle, ProxiedBase,
              .members = {{QIX_MEMBER(third), .attributes = {{"default", "7"}}},
                          {QIX_MEMBER(fourth), .attributes = {{"default", "\"four\""}}}})
};

class ProxiedLeaf : public ProxiedMiddle
{
public:
    qix::Real fifth{2.5};

    QIX_CLASS(ProxiedLeaf, ProxiedMiddle, .members = {{QIX_MEMBER(fifth), .attributes = {{"default", "2.5"}}}})
};

// A proxy that hears of the changes of its members.
class RecordingProxy : public qix::DynamicProxy<ProxiedBase>
{
public:
    void variableChanged(qix::Object* variable, qix::Object* /*origin*/) override { changed.push_back(variable); }
    std::vector<qix::Object*> changed;
};

class ProxyTestLibrary : public qix::Library
{
public:
    ProxyTestLibrary()
    {
        declare<CountedText>();
        declare<ProxiedBase>();
        declare<ProxiedMiddle>();
        declare<ProxiedLeaf>();
    }
    juce::String getName() const override { return "DynamicProxyTest"; }
};

class DynamicProxies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ProxyTestLibrary());
    }

    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("DynamicProxyTest");
        qix::shutdownCoreLibraries();
    }
};

TEST_F(DynamicProxies, FurtherMembersFollowTheBasesInDeclarationOrderWithTheirDefaults)
{
    struct Case
    {
        const char* reported;
        juce::StringArray further;
        juce::StringArray texts;
    };
    const Case cases[] = {
        {"ProxiedBase", {}, {}},
        {"ProxiedMiddle", {"third", "fourth"}, {"7", "four"}},
        {"ProxiedLeaf", {"third", "fourth", "fifth"}, {"7", "four", "2.5"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reported);
        RecordingProxy proxy;
        qix::Class* reported = qix::findClass(c.reported);
        proxy.createExtraVariables(*reported);
        EXPECT_EQ(proxy.getClass(), reported);
        EXPECT_EQ(proxy.getClassName(), c.reported);
        EXPECT_TRUE(qix::isDynamicProxy(proxy));
        EXPECT_EQ(proxy.getNumVariables(), 2 + c.further.size());
        EXPECT_EQ(proxy.getVariable(0), &proxy.first);
        EXPECT_EQ(proxy.getVariable(1), &proxy.second);
        EXPECT_EQ(proxy.getNumExtraVariables(), static_cast<size_t>(c.further.size()));
        for (int i = 0; i < c.further.size(); ++i)
        {
            qix::Object* member = proxy.getVariable(2 + i);
            ASSERT_NE(member, nullptr) << i;
            EXPECT_EQ(proxy.getVariableByName(c.further[i]), member);
            EXPECT_EQ(member->getClass(), reported->getVariableDeclaration(2 + i)->declaredClass);
            EXPECT_EQ(member->toString(), c.texts[i]);
            EXPECT_TRUE(member->isNotReferenceCounted());
            EXPECT_EQ(member->getOwner(), &proxy);
            EXPECT_EQ(member->getDeclaration(), reported->getVariableDeclaration(2 + i));
        }
        EXPECT_EQ(proxy.getVariable(2 + c.further.size()), nullptr);
        EXPECT_EQ(proxy.getVariable(-1), nullptr);
    }
}

TEST_F(DynamicProxies, AProxySavesLoadsAndComparesAsAnInstanceOfItsReportedClass)
{
    RecordingProxy proxy;
    proxy.createExtraVariables(*qix::findClass("ProxiedLeaf"));
    const qix::Ref<qix::Object> real(qix::findClass("ProxiedLeaf")->createObject());
    EXPECT_EQ(proxy.exportToState(false)->toText(), real->exportToState(false)->toText());
    EXPECT_TRUE(proxy.equals(*real));

    auto* leaf = static_cast<ProxiedLeaf*>(real.get());
    leaf->first.setValue(3, false);
    leaf->fourth.setValue("edited", false);
    leaf->fifth.setValue(-1.0, false);
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    ASSERT_TRUE(proxy.loadFromState(context, *real->exportToState(false)));
    EXPECT_TRUE(report.isEmpty()) << report;
    EXPECT_EQ(proxy.exportToState(false)->toText(), real->exportToState(false)->toText());
    EXPECT_EQ(proxy.first.getValue(), 3);
    EXPECT_EQ(proxy.getVariableByName("fourth")->toString(), "edited");
}

TEST_F(DynamicProxies, AnEditOfAFurtherMemberReachesTheProxy)
{
    RecordingProxy proxy;
    proxy.createExtraVariables(*qix::findClass("ProxiedLeaf"));
    auto* fourth = qix::Object::castTo<qix::StringObject>(proxy.getVariableByName("fourth"));
    ASSERT_NE(fourth, nullptr);
    fourth->setValue("changed", true);
    proxy.second.setValue("own", true);
    EXPECT_EQ(proxy.changed, (std::vector<qix::Object*>{fourth, &proxy.second}));
}

TEST_F(DynamicProxies, TheFurtherMembersGoWithTheProxy)
{
    qix::findClass("ProxiedLeaf")->getPrototype();
    qix::findClass("CountedText")->getPrototype();
    const int before = CountedText::living();
    {
        RecordingProxy proxy;
        proxy.createExtraVariables(*qix::findClass("ProxiedLeaf"));
        EXPECT_EQ(CountedText::living(), before + 1);
    }
    EXPECT_EQ(CountedText::living(), before);
    // Reference counted and attached to nothing, as a space's objects are made.
    auto* counted = new RecordingProxy();
    counted->createExtraVariables(*qix::findClass("ProxiedMiddle"));
    counted->enableReferenceCounting();
    {
        const qix::Ref<qix::Object> held(counted);
    }
    EXPECT_EQ(CountedText::living(), before);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
