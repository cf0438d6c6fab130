#include "DeclarationTestSupport.h"

#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
TEST(EveryDeclaredClass, NewAndTheClassMakeTheSameObjectWithItsMembers)
{
    qix::initializeCoreLibraries();
    const qix::Library& top = qix::TopLevelLibrary::getInstance();
    ASSERT_GT(top.getNumSubLibraries(), 0);
    declarationtest::expectEveryClassMatchesItsDeclaration(top);
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    qix::shutdownCoreLibraries();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
