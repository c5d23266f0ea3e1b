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
