// kqdrun: the report viewer, SQL edition.
#include "app/kz_app.h"

int main(int argc, char** argv) { return kzRunProgram(argc, argv, {kz::Edition::Sql, kz::Role::Viewer}); }
