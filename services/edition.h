#pragma once
// Which program is running: the edition (Xbase or SQL) and the role
// (designer or viewer) are fixed by each program's main().

namespace kz {

enum class Edition { Xbase, Sql };
enum class Role { Designer, Viewer };

struct ProgramKind {
    Edition edition = Edition::Xbase;
    Role role = Role::Designer;
    bool sql() const { return edition == Edition::Sql; }
    bool viewer() const { return role == Role::Viewer; }
};

}  // namespace kz
