#include <platform/Trash.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Trash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory = fs::temp_directory_path() / ("kavel-trash-test-" + std::to_string(std::random_device()()));
        fs::create_directories(directory / "docs");
        home = (directory / "data" / "Trash").string();
    }
    void TearDown() override { fs::remove_all(directory); }

    std::string write(const std::string& name, const std::string& bytes = "bytes") const
    {
        const fs::path path = directory / "docs" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path directory;
    std::string home;
};
} // namespace

TEST_F(Trash, TheHomeTrashFollowsXdgDataHome)
{
    // The test program's own data folder is its XDG_DATA_HOME.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(platform::getHomeTrashDirectory(), std::string(data) + "/Trash");
}

TEST_F(Trash, AFileGoesIntoFilesWithAnInfoNamingItsPathWrittenFirst)
{
    const std::string path = write("a b%.png", "picture");
    std::string error;
    platform::TrashedFile trashed;
    ASSERT_TRUE(platform::moveToTrash(path, home, error, &trashed)) << error;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(trashed.file, home + "/files/a b%.png");
    EXPECT_EQ(trashed.info, home + "/info/a b%.png.trashinfo");
    EXPECT_EQ(readAll(trashed.file), "picture");

    const std::string info = readAll(trashed.info);
    const std::string encoded = platform::percentEncodeTrashPath((directory / "docs").string()) + "/a%20b%25.png";
    EXPECT_EQ(info.substr(0, info.find("DeletionDate=")), "[Trash Info]\nPath=" + encoded + "\n");
    // Local time, to the second: YYYY-MM-DDThh:mm:ss.
    const std::string date = info.substr(info.find("DeletionDate=") + 13);
    ASSERT_EQ(date.size(), 20U) << date;
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[7], '-');
    EXPECT_EQ(date[10], 'T');
    EXPECT_EQ(date[13], ':');
    EXPECT_EQ(date[16], ':');
    EXPECT_EQ(date.back(), '\n');
    // The trash folders are the user's own.
    struct stat folder
    {
    };
    ASSERT_EQ(stat(home.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700U);
}

TEST_F(Trash, PathsArePercentEncodedByteByByte)
{
    const struct
    {
        std::string path;
        std::string encoded;
    } cases[] = {
        {"/plain/a-b_c.d~e", "/plain/a-b_c.d~e"}, {"/with space", "/with%20space"}, {"/p%q", "/p%25q"},
        {"/\xc3\xa9t\xc3\xa9", "/%C3%A9t%C3%A9"}, {"/\xff\n", "/%FF%0A"},           {"/a=b&c#d?", "/a%3Db%26c%23d%3F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::percentEncodeTrashPath(c.path), c.encoded) << c.path;
}

TEST_F(Trash, ASecondFileOfTheSameNameGetsAFreeName)
{
    std::string error;
    std::vector<std::string> files;
    for (const char* bytes : {"first", "second", "third"})
    {
        platform::TrashedFile trashed;
        ASSERT_TRUE(platform::moveToTrash(write("clip.mov", bytes), home, error, &trashed)) << error;
        files.push_back(trashed.file);
        EXPECT_TRUE(fs::exists(trashed.info));
    }
    EXPECT_EQ(files, (std::vector<std::string>{home + "/files/clip.mov", home + "/files/clip 2.mov",
                                               home + "/files/clip 3.mov"}));
    // The number goes before every extension, so that a side file named after
    // its document keeps the pair.
    for (const char* name : {"show.compo", "show.compo.bin"})
    {
        platform::TrashedFile first;
        platform::TrashedFile second;
        ASSERT_TRUE(platform::moveToTrash(write(name), home, error, &first)) << error;
        ASSERT_TRUE(platform::moveToTrash(write(name), home, error, &second)) << error;
        EXPECT_EQ(second.file, home + "/files/show 2" + std::string(name).substr(4));
    }
    EXPECT_EQ(readAll(files[1]), "second");
    // A name whose info is left without its file is taken all the same.
    std::ofstream(home + "/info/.hidden.trashinfo") << "[Trash Info]\n";
    platform::TrashedFile trashed;
    ASSERT_TRUE(platform::moveToTrash(write(".hidden"), home, error, &trashed)) << error;
    EXPECT_EQ(trashed.file, home + "/files/.hidden 2");
}

TEST_F(Trash, FoldersAndLinksAreTrashedAsThemselves)
{
    write("folder/inner/x.txt", "x");
    const std::string outside = write("outside.txt", "kept");
    const fs::path link = directory / "docs" / "link";
    fs::create_symlink(outside, link);
    std::string error;
    platform::TrashedFile folder;
    ASSERT_TRUE(platform::moveToTrash((directory / "docs" / "folder").string() + "/", home, error, &folder)) << error;
    EXPECT_EQ(readAll(folder.file + "/inner/x.txt"), "x");
    platform::TrashedFile trashedLink;
    ASSERT_TRUE(platform::moveToTrash(link.string(), home, error, &trashedLink)) << error;
    EXPECT_TRUE(fs::is_symlink(trashedLink.file));
    EXPECT_EQ(readAll(outside), "kept");
}

TEST_F(Trash, WhatCannotBeTrashedIsReportedAndStays)
{
    const std::string path = write("kept.txt", "kept");
    std::string error;
    // A trash folder that cannot be made: a file stands where it would be.
    fs::create_directories(directory / "data");
    std::ofstream(home) << "in the way";
    EXPECT_FALSE(platform::moveToTrash(path, home, error));
    EXPECT_NE(error, "");
    EXPECT_EQ(readAll(path), "kept");
    fs::remove(home);

    error.clear();
    EXPECT_FALSE(platform::moveToTrash((directory / "docs" / "missing").string(), home, error));
    EXPECT_NE(error, "");
    // The trash itself is not trashed into itself.
    ASSERT_TRUE(platform::moveToTrash(write("one.txt"), home, error)) << error;
    EXPECT_FALSE(platform::moveToTrash(home + "/files", home, error));
    EXPECT_TRUE(fs::is_directory(home + "/files"));
}

TEST_F(Trash, ALinkedFileStaysInPlaceWithItsSecondNameTrashed)
{
    const std::string path = write("show.compo.bin", "side");
    std::string error;
    platform::TrashedFile trashed;
    ASSERT_TRUE(platform::linkIntoTrash(path, home, error, &trashed)) << error;
    EXPECT_EQ(readAll(path), "side");
    EXPECT_EQ(readAll(trashed.file), "side");
    EXPECT_TRUE(fs::exists(trashed.info));
    EXPECT_FALSE(platform::linkIntoTrash((directory / "docs").string(), home, error));
}

TEST_F(Trash, AFileOfAnotherFileSystemGoesToTheTrashAtTheTopOfItsMount)
{
    // /dev/shm is a file system of its own where it is mounted apart.
    struct stat shm
    {
    };
    struct stat here
    {
    };
    if (stat("/dev/shm", &shm) != 0 || stat(directory.c_str(), &here) != 0 || shm.st_dev == here.st_dev
        || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable file system of its own at /dev/shm";
    struct stat parent
    {
    };
    if (stat("/dev", &parent) != 0 || parent.st_dev == shm.st_dev)
        GTEST_SKIP() << "/dev/shm is not the top of its mount";
    const fs::path trash = "/dev/shm/.Trash-" + std::to_string(getuid());
    std::error_code ignored;
    const bool existed = fs::exists(trash, ignored);
    const fs::path folder = "/dev/shm/kavel-trash-test-" + std::to_string(std::random_device()());
    fs::create_directories(folder);
    const std::string path = (folder / "far.txt").string();
    std::ofstream(path) << "far";

    std::string error;
    platform::TrashedFile trashed;
    const bool moved = platform::moveToTrash(path, home, error, &trashed);
    EXPECT_TRUE(moved) << error;
    if (moved)
    {
        EXPECT_EQ(fs::path(trashed.file).parent_path(), trash / "files");
        EXPECT_EQ(readAll(trashed.file), "far");
        EXPECT_NE(readAll(trashed.info).find("Path=" + platform::percentEncodeTrashPath(path) + "\n"),
                  std::string::npos);
        fs::remove(trashed.file, ignored);
        fs::remove(trashed.info, ignored);
    }
    EXPECT_FALSE(fs::exists(home));
    if (!existed)
    {
        fs::remove_all(trash, ignored);
        // A trash there that cannot be made: nothing moves.
        std::ofstream(path) << "far";
        std::ofstream(trash) << "in the way";
        EXPECT_FALSE(platform::moveToTrash(path, home, error));
        EXPECT_EQ(readAll(path), "far");
        fs::remove(trash, ignored);
    }
    fs::remove_all(folder, ignored);
}

TEST_F(Trash, ThreadsTrashingFilesOfOneNameEachGetTheirOwn)
{
    constexpr int numThreads = 8;
    std::vector<std::string> paths;
    for (int i = 0; i < numThreads; ++i)
        paths.push_back(write("t" + std::to_string(i) + "/same.txt", std::to_string(i)));
    std::vector<platform::TrashedFile> trashed(numThreads);
    std::vector<int> moved(numThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back([&, i] {
            std::string error;
            moved[static_cast<size_t>(i)] =
                platform::moveToTrash(paths[static_cast<size_t>(i)], home, error, &trashed[static_cast<size_t>(i)]);
        });
    for (auto& thread : threads)
        thread.join();
    std::vector<std::string> contents;
    for (int i = 0; i < numThreads; ++i)
    {
        EXPECT_TRUE(moved[static_cast<size_t>(i)]);
        EXPECT_EQ(readAll(trashed[static_cast<size_t>(i)].file), std::to_string(i));
        EXPECT_NE(readAll(trashed[static_cast<size_t>(i)].info).find("/t" + std::to_string(i) + "/same.txt"),
                  std::string::npos);
    }
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home + "/files"))
        ++count;
    EXPECT_EQ(count, numThreads);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
