// A library that offers no export entry point.
extern "C" int kzNothingHere() { return 0; }
