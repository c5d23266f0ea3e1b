// Compiled into every test program: the folders the tests read, put into
// the environment before main() unless the caller set them already, so that
// a test program behaves the same under ctest and when run by hand.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("KZ_FIXTURES", KZ_DEFAULT_FIXTURES, 0);
        setenv("KZ_SOURCE_DIR", KZ_DEFAULT_SOURCE_DIR, 0);
        setenv("KZ_BUILD_DIR", KZ_DEFAULT_BUILD_DIR, 0);
        setenv("KZ_MODULE_DIR", KZ_DEFAULT_MODULE_DIR, 0);
    }
} const testEnvironment;
}  // namespace

#ifdef __SANITIZE_ADDRESS__
// The leak checker's own hook for its default suppressions. The print
// system's library keeps a printer's PPD cache strings for the life of the
// program; those are its leaks, not ours.
extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libcups.so\n";
}
#endif
