#pragma once
// Seams to two services a report may use for its tables: database
// containers and the report dictionary. The table opener calls them at the
// places where they act; the default implementations do nothing, so a table
// opens as if neither were in use.
#include <cstdint>
#include <optional>
#include <string>

namespace kz {

class CKzComposite;
struct FieldEntry;

// The document's database-container state as the table opener needs it.
class DatabaseContainerService {
public:
    virtual ~DatabaseContainerService() = default;
    // Whether the report takes its tables from a database container.
    virtual bool inUse() const { return false; }
    // Whether the table being opened is named by its container table name.
    virtual bool opensByTableName() const { return false; }
    // The name of the table being opened (opening by name).
    virtual std::string currentTableName() const { return {}; }
    // The file of a container table; nothing for an unknown name.
    virtual std::optional<std::string> pathOfTable(const std::string& /*tableName*/) const { return std::nullopt; }
    // The container's name for the table at this path (opening by path).
    virtual std::string tableNameOfPath(const std::string& /*path*/) const { return {}; }
    // The container's name of a table's field (0-based field number of the
    // table); nothing when the container does not know the field.
    virtual std::optional<std::string> fieldName(const std::string& /*tableName*/, int /*fieldNumber*/) const {
        return std::nullopt;
    }
};

// The report dictionary, as far as opening a table needs it.
class ReportDictionaryService {
public:
    virtual ~ReportDictionaryService() = default;
    // The alias the dictionary gives a table file (file name only).
    virtual std::optional<std::string> lookupTableAlias(const std::string& /*fileName*/) const { return std::nullopt; }
    // Applies the dictionary's entries for a table just opened: may move
    // firstNewField past hidden fields or set it to null. Answers 0, or
    // nonzero when a dictionary file could not be used (the open goes on).
    virtual int loadTableDictionary(CKzComposite& /*model*/, FieldEntry*& /*firstNewField*/,
                                    const std::string& /*alias*/, int /*slotIndex*/) {
        return 0;
    }
    // Loads the report-wide calculations alone (a report without a master table).
    virtual void reload(CKzComposite& /*model*/) {}
    // The viewers read the dictionary only for a run that shows the user
    // the query dialog; they say so before the report's tables open.
    virtual void enableForRun(bool /*on*/) {}
};

// The shared do-nothing instances.
DatabaseContainerService& noDatabaseContainer();
ReportDictionaryService& noReportDictionary();

}  // namespace kz
