// kqd: the report designer, SQL edition.
#include "app/kz_app.h"

int main(int argc, char** argv) { return kz::kzRunProgram(argc, argv, {kz::Edition::Sql, kz::Role::Designer}); }
