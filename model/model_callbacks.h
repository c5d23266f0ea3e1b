#pragma once
// The routines a record model calls while they are installed: the
// field-deletion handler and the record callback. Whoever installs one puts
// it in the model's pointer and takes it out again; clearing the model's
// tables puts back the do-nothing instances.
#include <string>

namespace kz {

// The document's field-deletion handler (the report reader installs its own
// while it reads): told the index of every deleted field entry after the
// record model renumbered its own references, so that it renumbers the
// field references it keeps. The entry is still in the list when it is told.
class FieldDeletionHandler {
public:
    virtual ~FieldDeletionHandler() = default;
    virtual void fieldDeleted(int /*index*/) {}
};

// The record callback of a scan (installed by the record read for the
// run's progress and cancel check): called after each table's record is
// decoded; true stops the scan (the model's cancel flag is set).
class RecordCallback {
public:
    virtual ~RecordCallback() = default;
    virtual bool stopAfterRecord() { return false; }
};

// The instances that do nothing, installed when none is.
FieldDeletionHandler& noFieldDeletionHandler();
RecordCallback& noRecordCallback();

}  // namespace kz
