#include "DeclarationTestSupport.h"

#include <qix/CoreLibrary.h>

#include <gtest/gtest.h>

TEST(EveryDeclaredClass, NewAndTheClassMakeTheSameObjectWithItsMembers)
{
    qix::initializeCoreLibraries();
    const qix::Library& top = qix::TopLevelLibrary::getInstance();
    ASSERT_GT(top.getNumSubLibraries(), 0);
    declarationtest::expectEveryClassMatchesItsDeclaration(top);
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    qix::shutdownCoreLibraries();
}
