#pragma once
// The keys of a Tandem index: every record of a table (deleted records too,
// as an index holds them) evaluated on the key expression by the Xbase DBMS
// library's expression evaluator, ready for the NDX bulk writer. The records
// are read here in large blocks and handed to the library's record buffer,
// not fetched by one library call each.
//
// Key lengths and types are the library's: a character expression gives
// its width (the first record's, for an expression whose width varies;
// blank-padded to a multiple of 4, the one layout both the library and
// dBASE readers step through alike) and a numeric one 8-byte doubles. A date expression gives julian day numbers
// as doubles, the form dBASE indexes keep dates in (a blank date sorts
// last), where the library would keep the YYYYMMDD text: so the index
// serves a date link field.
#include <string>

#include "model/tandem.h"
#include "xbase/index/ndx_bulk_writer.h"

namespace kz {

enum class TandemKeyError {
    Ok,
    CannotOpenTable,  // missing, unreadable or not a table the library opens
    BadExpression,    // the library cannot evaluate it (or its key is too long)
    DamagedTable,     // header and file disagree: shorter than its records
    ReadFailed,
    Cancelled,
    NoWorkFolder,  // the private work folder the library's parse needs
};

struct TandemKeySet {
    NdxLayout layout;
    NdxKeys keys;
};

// Every record's key, unsorted, in record order; the progress hears of
// each record before it is read and may cancel. The reason of a failure
// in *reason.
TandemKeyError CollectTandemKeys(const std::string& tablePath, const std::string& expression, TandemProgress& progress,
                                 TandemKeySet& out, std::string* reason = nullptr);

}  // namespace kz
