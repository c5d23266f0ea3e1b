// A library without an interface version.
extern "C" __attribute__((visibility("default"))) int someEntry() { return 1; }
