#pragma once
// The report document's commands as the frame routes them: File's New,
// Open, Close, Save, Save As, Properties, Print, Print Preview and Export. They act on what the
// document already does; while a run or a preview holds the report none of
// them acts.
#include <functional>

#include "platform/dialogs/command_target.h"

namespace kz {

class CKzApp;
class CKzDoc;
enum class Outcome;

// File > Open, and the start-up chooser's Open Existing Report: the SQL
// designer's Open dialog (its data-source box, ".KQD" reports), else the
// report file dialog of the Xbase designer.
Outcome OpenReportCommand(CKzApp& app);

// What a file command may have done to the report the document holds.
enum class FileCommandEffect {
    ReportReplaced,  // New, Open or Close: another report, or none, may be open
    ReportSaved,     // Save or Save As, or a cancelled New, Open or Close: the same report
};

class DocumentCommands : public CommandTarget {
public:
    // afterFileCommand: called with the document after a command that may
    // have opened, saved or closed a report (the recent-file list and the
    // frame's bars follow it). A save keeps the report in the design view
    // as it is: its selection, edit cursor and Undo stay.
    DocumentCommands(CKzApp& app, std::function<void(CKzDoc&, FileCommandEffect)> afterFileCommand)
        : app_(app), afterFileCommand_(std::move(afterFileCommand)) {}
    bool handles(int id) const override;
    bool canAct(int id) const override;
    void act(int id) override;

    // A run or a preview holds the report.
    bool busy() const;

private:
    CKzApp& app_;
    std::function<void(CKzDoc&, FileCommandEffect)> afterFileCommand_;
};

}  // namespace kz
