#pragma once
// Container mode of the Database menu's dialogs: a report may take its
// tables from a database container (.DBC), which then names them and gives
// their fields long names. The mode is the program's container list being
// active and the record model's container seam pointing at it. A dialog
// that may switch it keeps what it found, so that its Cancel puts the list,
// the mode and the seam back as they were.
#include <functional>
#include <string>

#include "model/containers.h"

namespace kz {
class CKzComposite;
}

namespace kz::data {

// Whether the record model's tables come from the program's container.
bool inContainerMode(const CKzComposite& model);
// The container's name of the table at this path ("" outside container mode).
std::string containerTableName(const CKzComposite& model, const std::string& path);

// What the Master Table dialog does with the file chosen for the master
// table.
enum class MasterFileChoice {
    Take,           // a table file: taken (container mode ends)
    NeedDbcTable,   // 1183: related tables came from the container
    NeedDbf,        // 1182: related tables are plain table files
    OpenContainer,  // a container: its tables are offered
};
MasterFileChoice masterFileChoice(const CKzComposite& model, const std::string& path);

// The container state a dialog found, put back by restore().
class ContainerModeSession {
public:
    explicit ContainerModeSession(CKzComposite& model);
    // Reads the container into the program's list and turns the mode on;
    // the result says why it could not be read (the mode is then as found).
    ContainerResult open(const std::string& path);
    // Ends container mode (a plain table file was chosen).
    void end();
    void restore();
    // Runs `step` with the list, the mode and the seam as found (an old
    // table reopened takes its long field names from its own container),
    // then puts back what the dialog has chosen since.
    void whileAsFound(const std::function<void()>& step);
    bool active() const { return inContainerMode(model_); }

private:
    CKzComposite& model_;
    DatabaseContainer list_;
    DatabaseContainerService* seam_;
};

}  // namespace kz::data
