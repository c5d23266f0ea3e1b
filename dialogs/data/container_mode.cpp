// Container mode of the Database menu's dialogs.
#include "dialogs/data/container_mode.h"

#include <filesystem>

#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"

namespace kz::data {

namespace {

// Case is ignored, so ORDERS.DBC and orders.dbc are alike.
bool hasExtension(const std::string& path, const char* extension) {
    return codepage::equalNoCase(std::filesystem::path(path).extension().string(), extension);
}

// Counts the master table in slot 0 too, so a count of 2 means at least one related table.
int openTables(const CKzComposite& model) {
    int n = 0;
    for (int s = 0; s < kMaxTables; ++s)
        if (model.Slot(s)) ++n;
    return n;
}

}  // namespace

// Both must hold: an active list that the model does not point at does not count.
bool inContainerMode(const CKzComposite& model) {
    const DatabaseContainer& list = programContainer();
    return list.active && model.container == &list;
}

std::string containerTableName(const CKzComposite& model, const std::string& path) {
    return inContainerMode(model) ? programContainer().tableNameOfPath(path) : std::string();
}

// Only related tables block a choice. In container mode with two tables open a .dbf is refused,
// while with the master alone it is taken. A container is refused when the master is a .dbf with
// related tables.
MasterFileChoice masterFileChoice(const CKzComposite& model, const std::string& path) {
    const int tables = openTables(model);
    if (!hasExtension(path, ".dbc"))
        return !inContainerMode(model) || tables < 2 ? MasterFileChoice::Take : MasterFileChoice::NeedDbcTable;
    const TableSlot* master = model.Slot(0);
    if (master && hasExtension(master->path, ".dbf") && tables > 1) return MasterFileChoice::NeedDbf;
    return MasterFileChoice::OpenContainer;
}

// Keeps a full copy of the list but only the pointer of the seam, as the list is later overwritten
// in place.
ContainerModeSession::ContainerModeSession(CKzComposite& model)
    : model_(model), list_(programContainer()), seam_(model.container) {}

ContainerResult ContainerModeSession::open(const std::string& path) {
    // Read into a local first, so a failed read leaves the program's list and the seam untouched.
    DatabaseContainer read;
    const ContainerResult result = read.read(path);
    if (result.status != ContainerStatus::Ok) return result;
    read.active = true;
    programContainer() = read;
    model_.container = &programContainer();
    return result;
}

void ContainerModeSession::end() {
    DatabaseContainer& list = programContainer();
    list.active = false;
    // A seam that points at some other service is left alone.
    if (model_.container == &list) model_.container = &noDatabaseContainer();
}

void ContainerModeSession::whileAsFound(const std::function<void()>& step) {
    // The chosen state must be saved before restore(), which overwrites both list and seam.
    // Whatever the step does to them is replaced afterwards.
    DatabaseContainer chosen = programContainer();
    DatabaseContainerService* seam = model_.container;
    const bool chosenIsProgramList = seam == &programContainer();
    restore();
    step();
    programContainer() = std::move(chosen);
    model_.container = chosenIsProgramList ? &programContainer() : seam;
}

// Copies rather than moves the saved list, so it can run more than once, as whileAsFound needs.
void ContainerModeSession::restore() {
    programContainer() = list_;
    model_.container = seam_;
}

}  // namespace kz::data
