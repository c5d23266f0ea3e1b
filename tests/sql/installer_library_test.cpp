// The installer library's copy: the one loaded, else the newer, the driver
// manager's own when they are equal or cannot be compared.
#include <gtest/gtest.h>

#include "platform/qelib/installer_library.h"
#include "platform/qelib/odbc_installer.h"
#include "tests/support/test_support.h"

namespace kz::qe {
namespace {

TEST(InstallerLibrary, WhichCopyIsUsed) {
    const LibraryVersion v2{2, 0, 0, 0}, v3{2, 3, 11, 0};
    const struct {
        bool beside, system, same;
        std::optional<LibraryVersion> besideVersion, systemVersion;
        InstallerCopy want;
    } cases[] = {
        {false, false, false, std::nullopt, std::nullopt, InstallerCopy::None},
        {false, true, false, std::nullopt, v2, InstallerCopy::System},  // no comparison
        {true, false, false, v2, std::nullopt, InstallerCopy::Beside},
        {true, true, true, v2, v3, InstallerCopy::Beside},  // one file
        {true, true, false, v2, v2, InstallerCopy::Beside},
        {true, true, false, v2, v3, InstallerCopy::System},
        {true, true, false, v3, v2, InstallerCopy::Beside},
        {true, true, false, std::nullopt, v3, InstallerCopy::Beside},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseInstallerCopy(c.beside, c.system, c.same, c.besideVersion, c.systemVersion), c.want)
            << c.beside << c.system << c.same;
}

TEST(InstallerLibrary, VersionFromTheFileName) {
    test::TempDir dir;
    test::writeFile(dir / "libx.so.2.3.11", "");
    std::filesystem::create_symlink(dir / "libx.so.2.3.11", dir / "libx.so.2");
    EXPECT_EQ(libraryVersionOf(dir / "libx.so.2"), (LibraryVersion{2, 3, 11, 0}));
    EXPECT_EQ(libraryVersionOf(dir / "libx.so"), std::nullopt);
    EXPECT_EQ(libraryVersionOf(dir / "libx.so.2a"), std::nullopt);
}

TEST(InstallerLibrary, CallsReachTheInstaller) {
    // The driver manager's profile files as the tests set them up.
    EXPECT_FALSE(getPrivateProfileString("SQLite3", "Driver", {}, 512, kOdbcInstIni).empty());
    EXPECT_EQ(getPrivateProfileString("NoSuchDriver", "Driver", "none", 512, kOdbcInstIni), "none");
}

}  // namespace
}  // namespace kz::qe
