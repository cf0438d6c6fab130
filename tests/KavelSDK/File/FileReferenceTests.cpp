#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/File/DataTreePaths.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::TestDocument;
using filetest::TestFile;
using filetest::TestFolder;

// The media directory "Media" of the data tree, on disk and in the tree:
//   Media/other.png
//   Media/Show.compo/            a document
//   Media/Show.compo/sub/file.png
//   Media/Copy.compo/sub/file.png  a second document with the same layout
class FileReferences : public filetest::FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        tree.write("Media/other.png");
        tree.write("Media/Show.compo/sub/file.png");
        tree.write("Media/Copy.compo/sub/file.png");
        startDataService();
        onDataThread([&] { buildTree(); });
    }

    void TearDown() override
    {
        // The tree goes on the data thread, where its files are used.
        onDataThread([&] { root().mediaDirectories.files.clear(false); });
        FileTest::TearDown();
    }

    juce::File native(const juce::String& path) const { return tree.directory.getChildFile(path); }

    void buildTree()
    {
        media = filetest::makeHeldMediaDirectory(native("Media"), "Media");
        root().mediaDirectories.files.insertSorted(media);
        other = new TestFile(native("Media/other.png"));
        media->files.insertSorted(other);
        show = addDocument("Show.compo", showFile);
        copy = addDocument("Copy.compo", copyFile);
    }

    TestDocument* addDocument(const juce::String& name, TestFile*& fileInSub)
    {
        auto* document = new TestDocument(native("Media/" + name));
        media->files.insertSorted(document);
        auto* sub = new TestFolder(native("Media/" + name + "/sub"));
        document->files.insertSorted(sub);
        fileInSub = new TestFile(native("Media/" + name + "/sub/file.png"));
        sub->files.insertSorted(fileInSub);
        return document;
    }

    // Data-thread objects, set by buildTree.
    kavel::MediaDirectory* media = nullptr;
    TestFile* other = nullptr;
    TestDocument* show = nullptr;
    TestDocument* copy = nullptr;
    TestFile* showFile = nullptr;
    TestFile* copyFile = nullptr;
};

TEST_F(FileReferences, AFileBelowTheDocumentIsStoredRelativeToItAndResolvedBackFromWhereverTheDocumentIs)
{
    juce::String stored, storedOther, storedWithoutDocument;
    kavel::File *resolved = nullptr, *resolvedInCopy = nullptr, *resolvedOther = nullptr, *resolvedData = nullptr;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setOwner(show);
        reference.setFile(showFile);
        stored = reference.path.getValue();
        reference.clear();
        reference.setPath(stored);
        resolved = reference.getTarget(false);

        // The same text held by another document names that document's file.
        kavel::FileReference inCopy;
        inCopy.setOwner(copy);
        inCopy.setPath(stored);
        resolvedInCopy = inCopy.getTarget(false);

        // A file elsewhere in the media directory: relative to the folder
        // that holds both, found from the document by going up.
        reference.setFile(other);
        storedOther = reference.path.getValue();
        reference.setPath(storedOther);
        resolvedOther = reference.getTarget(false);

        // Without a document: the data path, found from the media directories.
        kavel::FileReference loose;
        loose.setFile(showFile);
        storedWithoutDocument = loose.path.getValue();
        loose.clear();
        loose.setPath(storedWithoutDocument);
        resolvedData = loose.getTarget(false);
    });
    EXPECT_EQ(stored, "sub/file.png");
    EXPECT_EQ(resolved, showFile);
    EXPECT_EQ(resolvedInCopy, copyFile);
    EXPECT_EQ(storedOther, "other.png");
    EXPECT_EQ(resolvedOther, other);
    EXPECT_EQ(storedWithoutDocument, "Media/Show.compo/sub/file.png");
    EXPECT_EQ(resolvedData, showFile);
}

TEST_F(FileReferences, NativeFilesAreStoredRelativeToTheDocumentAndForeignPathsNeverResolve)
{
    juce::String inside, insideUnnormalised, outside;
    kavel::File *foreign = nullptr, *relativeLooking = nullptr;
    juce::File foreignNative;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setOwner(show);
        reference.setNativeFile(native("Media/Show.compo/sub/file.png"));
        inside = reference.path.getValue();
        reference.setNativeFile(
            juce::File(native("Media/Show.compo").getFullPathName() + "/../Show.compo/sub/file.png"));
        insideUnnormalised = reference.path.getValue();
        // Outside every directory of the tree: the native path as it is.
        reference.setNativeFile(juce::File("/nowhere/at/all.png"));
        outside = reference.path.getValue();

        // Paths of another system name nothing here, not even a file
        // relative to the working directory.
        reference.setPath("C:\\Media\\other.png");
        foreign = reference.getTarget(false);
        foreignNative = reference.getNativeFile();
        reference.setPath("\\\\server\\Media\\other.png");
        relativeLooking = reference.getTarget(false);
    });
    EXPECT_EQ(inside, "sub/file.png");
    EXPECT_EQ(insideUnnormalised, "sub/file.png");
    EXPECT_EQ(outside, "/nowhere/at/all.png");
    EXPECT_EQ(foreign, nullptr);
    EXPECT_EQ(foreignNative.getFullPathName(), "");
    EXPECT_EQ(relativeLooking, nullptr);
}

TEST_F(FileReferences, AnAbsolutePathIsAnsweredByTheFirstMediaDirectoryHoldingItEvenWithNone)
{
    kavel::File *found = nullptr, *shadowed = nullptr;
    onDataThread([&] {
        // "Nested" lies inside the folder of "Media" and holds a file that
        // "Media" does not list: "Media" comes first and answers none.
        auto* nested = filetest::makeHeldMediaDirectory(native("Media/Show.compo/sub"), "Nested");
        root().mediaDirectories.files.append(nested, false);
        kavel::FileReference reference;
        reference.setPath(native("Media/other.png").getFullPathName());
        found = reference.getTarget(false);
        auto* unlisted = new TestFile(native("Media/Show.compo/sub/unlisted.png"));
        nested->files.insertSorted(unlisted);
        reference.setPath(native("Media/Show.compo/sub/unlisted.png").getFullPathName());
        shadowed = reference.getTarget(false);
    });
    EXPECT_EQ(found, other);
    EXPECT_EQ(shadowed, nullptr);
}

TEST_F(FileReferences, APlainStringStateLoadsIntoThePathWhichResolvesOnceAsked)
{
    juce::String path, report;
    bool resolvedWhileLoading = true;
    kavel::File* resolved = nullptr;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setOwner(show);
        qix::ToStringExecutionContext context(&report);
        EXPECT_TRUE(reference.loadFromState(context, qix::State("sub/file.png")));
        path = reference.path.getValue();
        resolvedWhileLoading = reference.getTarget(false) != nullptr;
        resolved = reference.getTarget(true);
    });
    EXPECT_EQ(path, "sub/file.png");
    EXPECT_FALSE(resolvedWhileLoading);
    EXPECT_EQ(resolved, showFile);
    EXPECT_EQ(report, "");
}

TEST_F(FileReferences, TheFileIsLeftOutOfStatesWithoutDefaultsAndThePathIsWrittenRelative)
{
    juce::String withDefaults, withoutDefaults;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setOwner(show);
        reference.setFile(showFile);
        // A path edited behind the reference's back is written as the file's place.
        reference.path.setValue("stale", false);
        withoutDefaults = reference.exportToState(true)->toString();
        withDefaults = reference.exportToState(false)->toString();
    });
    EXPECT_TRUE(withoutDefaults.contains("sub/file.png")) << withoutDefaults;
    EXPECT_FALSE(withoutDefaults.contains("file =")) << withoutDefaults;
    EXPECT_TRUE(withDefaults.contains("file =")) << withDefaults;
}

TEST_F(FileReferences, RegistrationsMoveWithTheFileAndTheDestructorDropsBothCounts)
{
    int usersAfterTwice = -1, movedFrom = -1, movedTo = -1, listed = -1;
    int usersAfterDelete = -1, listedAfterDelete = -1, graphicsBefore = -1, graphicsAfterDelete = -1;
    onDataThread([&] {
        auto* reference = new kavel::FileReference();
        reference->setFile(showFile);
        reference->updateFileUser();
        reference->updateFileUser();
        usersAfterTwice = static_cast<int>(showFile->numUsers.getValue());
        listed = showFile->users.size();

        reference->setFile(show);
        reference->updateFileUser();
        movedFrom = static_cast<int>(showFile->numUsers.getValue());
        movedTo = static_cast<int>(show->numUsers.getValue());
        reference->updateGraphicsUser();
        reference->updateGraphicsUser();
        graphicsBefore = show->graphicsUsers;

        delete reference;
        usersAfterDelete = static_cast<int>(show->numUsers.getValue());
        listedAfterDelete = show->users.size();
        graphicsAfterDelete = show->graphicsUsers;
    });
    EXPECT_EQ(usersAfterTwice, 1);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(movedFrom, 0);
    EXPECT_EQ(movedTo, 1);
    EXPECT_EQ(graphicsBefore, 1);
    EXPECT_EQ(usersAfterDelete, 0);
    EXPECT_EQ(listedAfterDelete, 0);
    EXPECT_EQ(graphicsAfterDelete, 0);
}

TEST_F(FileReferences, AReferenceInsideAClassDeclarationNeverResolves)
{
    bool underClass = true, fiveBelowClass = true, sixBelowClass = false;
    onDataThread([&] {
        qix::Class* classObject = qix::findClass("TestFile");
        std::vector<std::unique_ptr<qix::Object>> chain;
        // owners[i] lies i levels below the class object.
        qix::Object* owner = classObject;
        std::vector<qix::Object*> owners{owner};
        for (int i = 0; i < 6; ++i)
        {
            chain.push_back(std::make_unique<qix::Object>());
            chain.back()->setOwner(owner);
            owner = chain.back().get();
            owners.push_back(owner);
        }
        const auto resolvesUnder = [&](qix::Object* o) {
            kavel::FileReference reference;
            reference.setOwner(o);
            reference.setPath("Media/other.png");
            return reference.getTarget(false) != nullptr;
        };
        underClass = resolvesUnder(owners[0]);
        fiveBelowClass = resolvesUnder(owners[5]);
        sixBelowClass = resolvesUnder(owners[6]);
    });
    EXPECT_FALSE(underClass);
    EXPECT_FALSE(fiveBelowClass);
    EXPECT_TRUE(sixBelowClass);
}

TEST_F(FileReferences, WithoutAServiceOrWithAnEmptyPathNothingResolves)
{
    // This thread runs no service.
    kavel::FileReference reference;
    reference.setPath("Media/other.png");
    EXPECT_EQ(reference.getTarget(true), nullptr);
    kavel::File* empty = other;
    onDataThread([&] {
        kavel::FileReference onData;
        onData.setPath("");
        empty = onData.getTarget(true);
    });
    EXPECT_EQ(empty, nullptr);
}

TEST_F(FileReferences, AReloadFiredOnTheDataThreadReloadsTheFile)
{
    juce::StringArray events;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setPath("Media/other.png");
        other->events.clear();
        reference.reload.trigger();
        events = other->events;
    });
    EXPECT_TRUE(events.contains("check")) << events.joinIntoString(",");
}

TEST(FileReferenceNames, TheFileNameFollowsTheLastSeparatorOfEitherKind)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {{"a/b\\c.png", "c.png"}, {"a\\b/c.png", "c.png"}, {"plain.png", "plain.png"}, {"", ""}, {"dir/", ""}};
    for (const auto& c : cases)
    {
        kavel::FileReference reference;
        reference.path.setValue(c.path, false);
        EXPECT_EQ(reference.getFileName(), c.name) << c.path;
    }
}

TEST(DataTreePaths, NativePathsAndInsideTestsFollowTheNormalisedPath)
{
    EXPECT_TRUE(kavel::isNativePath("/a/b"));
    EXPECT_TRUE(kavel::isNativePath("\\a"));
    EXPECT_TRUE(kavel::isNativePath("C:\\a"));
    EXPECT_FALSE(kavel::isNativePath("Media/a"));
    EXPECT_FALSE(kavel::isNativePath(""));
    EXPECT_EQ(kavel::toNativeFile("C:\\a\\b").getFullPathName(), "");
    EXPECT_EQ(kavel::toNativeFile("/a/./b/../c").getFullPathName(), "/a/c");
    EXPECT_TRUE(kavel::isStrictlyInside(juce::File("/a/b/c"), juce::File("/a/b")));
    EXPECT_FALSE(kavel::isStrictlyInside(juce::File("/a/b"), juce::File("/a/b")));
    EXPECT_FALSE(kavel::isStrictlyInside(juce::File("/a/b/../x"), juce::File("/a/b")));
    EXPECT_FALSE(kavel::isStrictlyInside(juce::File("/a/bc"), juce::File("/a/b")));
}

TEST_F(FileReferences, AnElementWithoutFileOfItsOwnAnswersItsBakersLastBakedFile)
{
    const qix::Ref<filetest::TestBakedElement> baked(new filetest::TestBakedElement());
    EXPECT_EQ(kavel::findFileReference(baked.get()), nullptr) << "no baker";
    auto* baker = new filetest::TestFileBaker();
    baked->baker.set(baker, false);
    EXPECT_EQ(kavel::findFileReference(baked.get()), &baker->lastBakedFile);

    // A file of its own comes first.
    const qix::Ref<filetest::TestBakedElementWithFile> withFile(new filetest::TestBakedElementWithFile());
    withFile->baker.set(new filetest::TestFileBaker(), false);
    EXPECT_EQ(kavel::findFileReference(withFile.get()), &withFile->file);
}

TEST_F(FileReferences, TypedReferencesNameTheirContentAndMakePlainReferences)
{
    qix::Class* typed = qix::findClass("FileReference(Directory)");
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(typed->getBaseClass(), nullptr);
    EXPECT_EQ(typed->getBaseClass()->getName(), "FileReference");
    const qix::State* content = typed->getAttributes().getState("fileContent");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getClassValue(), qix::findClass("Directory"));
    const qix::Ref<qix::Object> made = typed->createObject();
    ASSERT_NE(dynamic_cast<kavel::FileReference*>(made.get()), nullptr);
    EXPECT_EQ(made->getClass(), typed);
    EXPECT_TRUE(dynamic_cast<kavel::FileReference*>(made.get())->isTransactionUnit());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
