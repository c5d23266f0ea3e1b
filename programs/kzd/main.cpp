// kzd: the report designer, Xbase edition.
#include "app/kz_app.h"

int main(int argc, char** argv) { return kz::kzRunProgram(argc, argv, {kz::Edition::Xbase, kz::Role::Designer}); }
