#include "GoldenFileSupport.h"
#include "RegistryDumpSupport.h"

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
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
} // namespace KAVEL_TEST_UNIT
} // namespace
