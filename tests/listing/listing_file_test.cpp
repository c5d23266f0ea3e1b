// rptspec.txt: written whole in the user's own folder, private, replacing
// a link rather than writing through it, and a failure reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "listing/listing_file.h"
#include "tests/support/test_support.h"

namespace kz::listing {
namespace {

TEST(ListingFile, IsWrittenPrivatelyWithALineFeedAfterEachLine) {
    kz::test::TempDir dir;
    // The test does not create this folder: the first write has to.
    const auto folder = dir / "user";
    std::string error;
    ASSERT_TRUE(writeListingFile(folder, {"first", "", "third"}, &error)) << error;
    EXPECT_EQ(kz::test::readFile(folder / "rptspec.txt"), "first\n\nthird\n");
    struct stat st {};
    ASSERT_EQ(::stat((folder / "rptspec.txt").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Written again: replaced whole, no temporary file left beside it.
    ASSERT_TRUE(writeListingFile(folder, {"again"}, &error)) << error;
    EXPECT_EQ(kz::test::readFile(folder / "rptspec.txt"), "again\n");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1);
}

TEST(ListingFile, ALinkAtItsNameIsReplacedNotFollowed) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "victim.txt", "keep me");
    std::filesystem::create_directories(dir / "user");
    std::filesystem::create_symlink(dir / "victim.txt", dir / "user" / "rptspec.txt");
    ASSERT_TRUE(writeListingFile(dir / "user", {"listing"}));
    EXPECT_EQ(kz::test::readFile(dir / "victim.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "user" / "rptspec.txt"));
    EXPECT_EQ(kz::test::readFile(dir / "user" / "rptspec.txt"), "listing\n");
}

TEST(ListingFile, AFolderThatCannotBeWrittenIsReportedAndLeavesTheOldFile) {
    // Permission bits do not stop root, so the failure could not be provoked.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes any folder";
    kz::test::TempDir dir;
    const auto folder = dir / "user";
    ASSERT_TRUE(writeListingFile(folder, {"old"}));
    ::chmod(folder.c_str(), 0500);
    // Mode 0500 lets the owner read and enter the folder but not create or rename entries in it.
    // The mode is put back afterwards so that the temporary folder can be removed.
    std::string error;
    EXPECT_FALSE(writeListingFile(folder, {"new"}, &error));
    EXPECT_FALSE(error.empty());
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(kz::test::readFile(folder / "rptspec.txt"), "old\n");
}

TEST(ListingFile, OnlyAFolderOfTheUsersOwnIsWrittenInto) {
    kz::test::TempDir dir;
    ASSERT_TRUE(writeListingFile(dir / "user", {"old"}));
    // The link leads to a folder that was just written successfully, so a refusal can only come
    // from the link itself.
    std::filesystem::create_directory_symlink(dir / "user", dir / "link");
    kz::test::writeFile(dir / "plain", "a file");
    // The second name is an ordinary file standing where the folder should be.
    for (const char* name : {"link", "plain"}) {
        std::string error;
        EXPECT_FALSE(writeListingFile(dir / name, {"new"}, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // The listing behind the link must also be untouched.
    EXPECT_EQ(kz::test::readFile(dir / "user" / "rptspec.txt"), "old\n");
}

}  // namespace
}  // namespace kz::listing
