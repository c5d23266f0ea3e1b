#pragma once
// What a document command did: the one answer of the document's commands
// (open, save, new report, the File menu, building a report).

namespace kz {

enum class Outcome {
    Done,      // it was done
    Declined,  // the user said no or cancelled: nothing was changed
    Failed,    // it could not be done; a command that reports its own errors has said why
};

}  // namespace kz
