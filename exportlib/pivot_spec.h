#pragma once
// The pivot specification dialog's logic: the Rows, Columns and Values
// lists the user fills from the Fields list, the value type of each value
// field, which buttons are enabled, and Close and Export, which hand the
// chosen fields to the host, write them into the specification, reserve
// the data file and build the pivot program's command line. The window
// (pivot_spec_dialog) only shows this state and forwards the user's acts.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "exportlib/export_spec.h"
#include "exportlib/grouped_field_list.h"

namespace kz::xtab {

// The dialog's messages: boxes over the dialog when a user is there, the
// host's run status when the export runs unattended.
class SpecMessages {
public:
    virtual ~SpecMessages() = default;
    // An information box with the caption.
    virtual void information(const std::string& text, const std::string& caption) {}
    // A plain box (no icon) with the caption.
    virtual void plain(const std::string& text, const std::string& caption) {}
};
SpecMessages& noSpecMessages();

// Control ids of the lists and buttons.
enum PivotControl : int {
    kIdClose = 1,
    kIdCancel = 2,
    kIdHelp = 1000,
    kIdAddRows = 1001,
    kIdAddColumns = 1002,
    kIdAddValues = 1003,
    kIdColumns = 1004,
    kIdFields = 1005,
    kIdRows = 1006,
    kIdRemoveRows = 1007,
    kIdRemoveColumns = 1008,
    kIdValueType = 1009,
    kIdValues = 1010,
    kIdRemoveValues = 1011,
    kIdExport = 1016,
    kIdFieldInfo = 1019,
    kIdReset = 1021,
    kIdRestore = 1022,
    kIdSummary = 1023,
};

struct SpecEntry {
    std::string alias, name;
    std::string text() const { return alias + "." + name; }
};

// One of the three target lists with its selected entries.
struct SpecList {
    std::vector<SpecEntry> entries;
    std::set<int> selected;
    int caret = -1;
};

struct DialogEdges {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class PivotSpecModel {
public:
    PivotSpecModel(ExportSpec& spec, const SpecCall& call, SpecMessages& messages);

    // The dialog's start: the Fields list from the host, the value types,
    // the three lists restored from the specification, the buttons.
    void init();

    // The Fields list and its selected row.
    const CGroupedFieldList& fields() const { return fields_; }
    std::vector<std::string> fieldRows() const { return fields_.rows(); }
    int fieldSelection = -1;
    // Field information of the selected row.
    std::string fieldInfo;

    SpecList rows, columns, values;
    SpecList& list(int id);
    int valueTypeSelection = -1;
    bool summary = true;

    // Enabled controls (add and remove buttons, Export, Value Type).
    bool enabled(int id) const;

    // Commands by control id: the add and remove buttons, Reset, Restore,
    // the summary box. Close, Export and Cancel are finish() and cancel().
    void command(int id);
    // AddSelectedField: the selected field into a target list (also the
    // end of a drag from the Fields list).
    void AddSelectedField(int target);
    // A list took the focus.
    void focus(int id);
    // The Fields list's selection changed: the field's description.
    void fieldSelected(int row);
    // The entry with the caret in Values changed.
    void valueCaret(int index);
    // The Value Type list's choice for the entry with the caret.
    void valueTypeChosen(int type);
    // Type-ahead and heading clicks of the Fields list.
    void typeAhead(char letter);
    bool toggleGroup(int row);

    // Close (exportToo false) or Export: true when the dialog ends.
    // dialog: where the window stood on the screen.
    void finish(bool exportToo, const DialogEdges& dialog);
    void cancel() { spec_.setChanged(false); }

    // The pivot program's command line as the last finish left it.
    std::string commandLine() const { return spec_.text(kSpecCommand, 2050); }
    // The window's caption: the entry's name and " Specification".
    std::string caption() const { return spec_.text(kSpecCaption, 260); }
    bool runTime() const { return spec_.i16(kSpecRunTime) == 1; }

private:
    void enableAll(bool add, bool removeRows, bool removeColumns, bool removeValues);
    void updateExportButton();
    void restoreLists();
    bool hostOffers(const std::string& alias, const std::string& name);
    void removeSelected(SpecList& list, bool withTypes);
    void syncValueType();
    std::string makeDataFileName();
    void buildCommandLine(const DialogEdges& dialog);

    ExportSpec& spec_;
    SpecCall call_;
    SpecMessages& messages_;
    CGroupedFieldList fields_;
    std::set<int> enabled_;
};

}  // namespace kz::xtab
