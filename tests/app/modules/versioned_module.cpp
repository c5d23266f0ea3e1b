// A companion library that reports an interface version (KZ_TEST_VERSION).
extern "C" __attribute__((visibility("default"))) int getAPIVersion() { return KZ_TEST_VERSION; }
