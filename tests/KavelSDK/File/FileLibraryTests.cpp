#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/File/FileTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/File/KavelSDKFileLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;
using FileLibrary = FileTest;

qix::Library* fileLibrary()
{
    return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/File");
}

const sdktest::CatalogueRow fileRows[] = {
    {"File", "Object", true},
    {"FileVector", "OwnedVector(File)", false},
    {"FileSelection", "Selection(File)", false},
    {"DataFile", "File", false},
    {"ImageFile", "DataFile", false},
    {"PsdImageFile", "ImageFile", false},
    {"ColorLutFile", "DataFile", false},
    {"SvgFile", "DataFile", false},
    {"Scene3dGraph", "Object", true},
    {"Scene3dGraphHierarchy", "Enumeration", false},
    {"Scene3dFileFormatOptions", "Object", true},
    {"Scene3dGraphImportOptions", "Object", false},
    {"Scene3dFile", "DataFile", false},
    {"AudioStreamInformations", "Object", false},
    {"VideoStreamInformations", "Object", false},
    {"StreamFile", "DataFile", false},
    {"VideoFile", "StreamFile", false},
    {"AudioFile", "StreamFile", false},
    {"TextFile", "DataFile", false},
    {"CubeMapFile", "DataFile", false},
    {"XmlFile", "DataFile", false},
    {"KiwiFile", "DataFile", false},
    {"CompositeFileCache", "Object", false},
    {"CompositeFile", "File", true},
    {"Directory", "CompositeFile", false},
    {"MediaDirectory", "Directory", false},
    {"Document", "CompositeFile", true},
    {"DocumentVector", "OwnedVector(Document)", false},
    {"DocumentSelection", "Selection(Document)", false},
    {"DocumentImportOptions", "Object", false},
    {"ClassFile", "File", false},
    {"LibraryFile", "File", false},
    {"ComputeCacheTask", "Task", false},
    {"FileReference", "Object", false},
    {"FileReferenceSelection", "Selection(FileReference)", false},
    {"ExternalFilesDirectory", "CompositeFile", false},
    {"MediaDirectoryConfiguration", "NameableObject", false},
    {"MediaDirectories", "CompositeFile", false},
    {"MediaDirectoriesConfiguration", "Object", false},
    {"DataAutoSaveConfiguration", "Object", false},
    {"DataServiceConfiguration", "Object", false},
    {"DataRootDirectory", "Object", false},
    {"FileFormat", "Converter({source = File, target = ObjectOwnedPointer})", true},
    {"PixelFileFormat", "FileFormat(Color2dBuffer)", true},
    {"DataObjectSpace", "ObjectSpace", false},
    {"DataService", "Service", false}};

const sdktest::CatalogueRow messageRows[] = {{"FileMessage", "Message", true},
                                             {"EnsureIsUpToDateFileMessage", "FileMessage", false},
                                             {"RenameFileMessage", "FileMessage", false},
                                             {"ReloadFileMessage", "FileMessage", false},
                                             {"CloneFileMessage", "FileMessage", false},
                                             {"MoveFileMessage", "FileMessage", false},
                                             {"DeleteFileMessage", "FileMessage", false},
                                             {"CreateDirectoryMessage", "FileMessage", false},
                                             {"ClearCacheFileMessage", "FileMessage", false},
                                             {"AddUserFileMessage", "FileMessage", false},
                                             {"RemoveUserFileMessage", "FileMessage", false},
                                             {"CacheMediaDirectoryMessage", "Message", false},
                                             {"DocumentMessage", "Message", true},
                                             {"SaveDocumentMessage", "DocumentMessage", false},
                                             {"LoadVersionDocumentMessage", "DocumentMessage", false},
                                             {"SaveVersionDocumentMessage", "DocumentMessage", false},
                                             {"AddGraphicsUserDocumentMessage", "DocumentMessage", false},
                                             {"RemoveGraphicsUserDocumentMessage", "DocumentMessage", false},
                                             {"ImportDocumentMessage", "Message", false},
                                             {"EnsureIsUpToDatePathMessage", "Message", false}};

TEST_F(FileLibrary, DeclaresItsRowsInOrderWithTheMessagesAsItsSubLibrary)
{
    qix::Library* library = fileLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getName(), "File");
    sdktest::expectCatalogueRows(*library, fileRows);

    ASSERT_EQ(library->getNumSubLibraries(), 1);
    qix::Library* messages = library->getSubLibrary(0);
    EXPECT_EQ(messages->getName(), "Message");
    sdktest::expectCatalogueRows(*messages, messageRows);

    EXPECT_EQ(kavel::File::getStaticClass(), qix::findClass("File"));
    EXPECT_EQ(kavel::DataService::getStaticClass(), qix::findClass("DataService"));
    EXPECT_FALSE(qix::findClass("FileVector")->getAttributes().getBoolean("enableDragAndDrop", true));

    // FileFormat(T): abstract converters to owned pointers of T, carrying T.
    const qix::Class* pixels = qix::findClass("FileFormat(Color2dBuffer)");
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(pixels->isAbstract());
    EXPECT_EQ(pixels->getClassAttribute("fileContent"), qix::findClass("Color2dBuffer"));
    EXPECT_EQ(pixels->getClassAttribute("source"), qix::findClass("File"));
    EXPECT_EQ(pixels->getClassAttribute("target"), qix::findClass("OwnedPointer(Color2dBuffer)"));
}

TEST_F(FileLibrary, EveryClassMatchesItsDeclaration)
{
    declarationtest::expectEveryClassMatchesItsDeclaration(*fileLibrary());
}

TEST_F(FileLibrary, FilesDeclareTheirMembersInOrderWithTheirFlags)
{
    const sdktest::MemberRow members[] = {
        {"nativeFile", "NativeFile", false},      {"lastModificationTime", "Time", true},
        {"editable", "ActivationState", false},   {"autoReload", "Boolean", false},
        {"preview", "OwnedColor2dBuffer", false}, {"colorLabel", "Color", false},
        {"modified", "Boolean", false},           {"users", "Selection(FileReference)", true},
        {"numUsers", "PositiveInteger", true},    {"lastCachedTime", "Time", true}};
    const qix::Class* c = qix::findClass("File");
    sdktest::expectMemberRows(c, members);
    // Only the colour label declares its default.
    for (int i = 0; i < c->getNumVariables(); ++i)
        EXPECT_EQ(c->getVariableDeclaration(i)->attributes.getState("default") != nullptr, i == 5) << members[i].name;

    const qix::Class* service = qix::findClass("DataService");
    const qix::Class* base = qix::findClass("Service");
    ASSERT_EQ(service->getNumVariables(), base->getNumVariables() + 2);
    EXPECT_EQ(service->getVariableDeclaration(base->getNumVariables())->name, "dataSpace");
    EXPECT_EQ(service->getVariableDeclaration(base->getNumVariables())->declaredClass->getName(), "DataObjectSpace");
    EXPECT_EQ(service->getVariableDeclaration(base->getNumVariables() + 1)->name, "documentsWithUnsavedChanges");
    EXPECT_EQ(service->getVariableDeclaration(base->getNumVariables() + 1)->declaredClass->getName(),
              "DocumentSelection");
}

TEST_F(FileLibrary, MessagesDeclareTheirOwnMembersAfterThoseOfTheirBase)
{
    const struct
    {
        const char* className;
        std::vector<std::pair<const char*, const char*>> own;
    } cases[] = {
        {"FileMessage", {{"file", "WeakPointer(File)"}}},
        {"EnsureIsUpToDateFileMessage", {}},
        {"RenameFileMessage", {{"name", "String"}}},
        {"ReloadFileMessage", {{"recursively", "Boolean"}}},
        {"CloneFileMessage", {{"name", "String"}}},
        {"MoveFileMessage", {{"path", "String"}, {"name", "String"}}},
        {"AddUserFileMessage", {{"fileReference", "WeakPointer(FileReference)"}, {"numFailures", "PositiveInteger"}}},
        {"RemoveUserFileMessage", {{"fileReference", "WeakPointer(FileReference)"}}},
        {"CacheMediaDirectoryMessage", {{"mediaDirectoryName", "String"}}},
        {"DocumentMessage", {{"document", "WeakPointer(Document)"}}},
        {"SaveDocumentMessage", {{"path", "String"}}},
        {"LoadVersionDocumentMessage", {{"name", "String"}}},
        {"SaveVersionDocumentMessage", {{"name", "String"}}},
        {"AddGraphicsUserDocumentMessage", {{"numFailures", "PositiveInteger"}}},
        {"RemoveGraphicsUserDocumentMessage", {}},
        {"ImportDocumentMessage",
         {{"rootDirectory", "WeakPointer(DataRootDirectory)"},
          {"documentNativeFile", "NativeFile"},
          {"importOptions", "OwnedPointer(DocumentImportOptions)"},
          {"targetVector", "WeakPointer(ObjectOwnedVector)"},
          {"targetPosition", "Integer"}}},
        // The data root it holds is no declared member: it never crosses.
        {"EnsureIsUpToDatePathMessage", {{"path", "String"}}},
    };
    for (const auto& c : cases)
    {
        qix::Class* classObject = qix::findClass(c.className);
        ASSERT_NE(classObject, nullptr) << c.className;
        const int first = classObject->getBaseClass()->getNumVariables();
        ASSERT_EQ(classObject->getNumVariables(), first + static_cast<int>(c.own.size())) << c.className;
        for (size_t i = 0; i < c.own.size(); ++i)
        {
            const auto* d = classObject->getVariableDeclaration(first + static_cast<int>(i));
            EXPECT_EQ(d->name, c.own[i].first) << c.className;
            ASSERT_NE(d->declaredClass, nullptr) << c.className << "::" << c.own[i].first;
            EXPECT_EQ(d->declaredClass->getName(), c.own[i].second) << c.className;
            EXPECT_FALSE(d->readOnly) << c.className;
            EXPECT_EQ(d->attributes.getState("default"), nullptr) << c.className;
        }
    }
}

TEST_F(FileLibrary, NothingResolvesOnceTheRegistryIsGone)
{
    qix::Library* sdk = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest");
    ASSERT_NE(sdk, nullptr);
    qix::TopLevelLibrary::getInstance().releasePrototypes();
    sdk->removeSubLibrary("File");
    for (const sdktest::CatalogueRow& row : fileRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    for (const sdktest::CatalogueRow& row : messageRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    EXPECT_EQ(kavel::File::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::AddUserFileMessage::getStaticClass(), nullptr);
    EXPECT_EQ(qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/File/Message"), nullptr);
}

// --- messages as state ----------------------------------------------------------------------------------

TEST_F(FileLibrary, AMessageCrossesAsStateWithItsFileByUidAndItsFailureCount)
{
    startDataService();
    juce::String text;
    uint64_t uid = 0;
    onDataThread([&] {
        filetest::TestFile* file = addMediaFile("a.txt");
        uid = file->getUid();
        kavel::AddUserFileMessage message;
        kavel::pointAt(message.file, file);
        message.numFailures.setValue(7, false);
        const qix::StatePtr state = qix::exportObjectToState(message, 0);
        text = state->toText();
        // Re-created on the data thread, it finds the file again by its uid.
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        qix::Ref<qix::Object> made(qix::Object::createObjectFromState(context, *state, nullptr, 1, nullptr));
        auto* again = dynamic_cast<kavel::AddUserFileMessage*>(made.get());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->numFailures.getValue(), 7);
        EXPECT_EQ(again->getFile(), file);
    });
    EXPECT_NE(uid, 0u);
    EXPECT_TRUE(text.contains("\"data\", -> @" + juce::String::toHexString(static_cast<juce::int64>(uid)))) << text;
}

TEST_F(FileLibrary, AnObjectOutsideAnySpaceIsNoTargetAMessageCanCarry)
{
    filetest::TestFile loose(tree.write("loose.txt"));
    kavel::RemoveUserFileMessage message;
    kavel::pointAt(message.file, &loose);
    EXPECT_TRUE(message.file.isEmpty());
    EXPECT_EQ(message.getFile(), nullptr);
}

// Applications with 0 to 10000 failures re-post; the one after reports.
TEST_F(FileLibrary, AnAddUserMessageWithoutItsFileRetriesUpToItsLimitThenReports)
{
    const struct
    {
        int failuresBefore;
        int failuresAfter;
        bool reports;
    } cases[] = {{0, 1, false}, {9999, 10000, false}, {10000, 10001, false}, {10001, 10001, true}};
    for (const auto& c : cases)
    {
        kavel::AddUserFileMessage message;
        message.file.setAddress(qix::VariableAddress("data", 987654, {}), false);
        message.numFailures.setValue(c.failuresBefore, false);
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        message.apply(context);
        EXPECT_EQ(message.numFailures.getValue(), c.failuresAfter) << c.failuresBefore;
        EXPECT_EQ(report.contains("Something went wrong while trying to synchronize number of users in data service"),
                  c.reports)
            << c.failuresBefore << ": " << report;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
