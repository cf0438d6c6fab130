#include "GoldenFileSupport.h"
#include "RegistryDumpSupport.h"

#include <qix/ClassRegistry.h>
#include <qix/CoreLibrary.h>

#include <gtest/gtest.h>

// Every class of the object library, as declared: the rows, their order and
// every attribute's text must stay as they are when declarations change form.
TEST(RegistryDump, EveryDeclaredClassMatchesTheGoldenListing)
{
    qix::initializeCoreLibraries();
    const juce::String dump = registrydump::dumpRegistry(qix::TopLevelLibrary::getInstance());
    EXPECT_TRUE(dump.contains("class ColorShift : Object")) << dump;
    goldentest::expectEqualsGoldenFile(dump, "registry.txt");
    qix::shutdownCoreLibraries();
}
