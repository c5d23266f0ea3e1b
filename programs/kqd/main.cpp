// kqd: the report designer, SQL edition.
#include "app/kz_app.h"

int main(int argc, char** argv) { return kzRunProgram(argc, argv, {kz::Edition::Sql, kz::Role::Designer}); }
