#pragma once
// Database containers: a container (.DBC, a Visual FoxPro table with its
// .DCT memo file) names a set of tables, records where each table file is
// and gives their fields long names. A report may take its tables from
// one by name; the table open then asks the container for the file and the
// long field names (DatabaseContainerService).
#include <cstdint>
#include <string>
#include <vector>

#include "model/data_services.h"

namespace kz {

// How reading a container ended; the message is text 620 or 783 with `name`.
enum class ContainerStatus { Ok, CannotOpen, ReadError };

struct ContainerField {
    std::string name;       // the container's long name
    std::string tableName;  // the name in the table file's descriptors (same position)
};

struct ContainerTable {
    std::int32_t objectId = 0;
    std::string name;
    std::string path;  // absolute
    std::vector<ContainerField> fields;
};

struct ContainerResult {
    ContainerStatus status = ContainerStatus::Ok;
    std::string name;  // the file (or quoted table) the message names
    // The message to show: "Cannot open file: %s" or "Error reading file %s".
    std::string message() const;
};

class DatabaseContainer final : public DatabaseContainerService {
public:
    // Reads the container at path: its tables in container order with the
    // paths made absolute against the container's folder, their fields'
    // long names, and every table checked to be a Visual FoxPro table (the
    // first that is not ends the read). What was read before a failure
    // stays in the list.
    ContainerResult read(const std::string& path);
    // Forgets every table.
    void clear();
    const std::vector<ContainerTable>& tables() const { return tables_; }
    const std::string& folder() const { return folder_; }

    // A stored table path made absolute: kept with a drive or a leading
    // separator; each leading "..\" one folder up, ".\" this folder; any
    // other path inside the container's folder.
    static std::string ResolveContainerPath(const std::string& folder, const std::string& stored);

    // Opening tables by name or by path (the document sets these).
    bool active = false;
    bool byName = false;
    std::string currentName;

    // ---- DatabaseContainerService
    bool inUse() const override { return active; }
    bool opensByTableName() const override { return byName; }
    std::string currentTableName() const override { return currentName; }
    std::optional<std::string> pathOfTable(const std::string& tableName) const override;
    std::string tableNameOfPath(const std::string& path) const override;
    std::optional<std::string> fieldName(const std::string& tableName, int fieldNumber) const override;
    // GetContainerFieldName: the long name of a table's field by the table
    // file's path and the field's name there; empty when either is unknown.
    std::string GetContainerFieldName(const std::string& tablePath, const std::string& tableFieldName) const;

private:
    std::vector<ContainerTable> tables_;
    std::string folder_;
};

// The program's one container list (a program has one report open): the
// record model's container seam points at it while the report takes its
// tables from a container (container mode: `active`).
DatabaseContainer& programContainer();

}  // namespace kz
