#pragma once
// The Relations and Joins dialogs' texts: the cells of a row, the line
// that tells the selected alias as the report saved it, and the warnings
// for overrides of aliases the report no longer has.
#include <string>

#include "dialogs/launcher/launcher_context.h"
#include "dialogs/launcher/override_list.h"
#include "launcher/report_item.h"

namespace kz::launcher {

// The file cell: the related file's name; the index cell: the index's
// name, with " / " and the tag for CDX and MDX files.
std::string relationFileCell(const RelationEntry& entry);
std::string relationIndexCell(const RelationEntry& entry);
std::string savedRelationLine(const RelationEntry& saved);
std::string droppedRelationWarning(const std::string& alias);

std::string savedJoinLine(const JoinEntry& saved);
std::string droppedJoinWarning(const std::string& alias);

// Where the related table's and index's file dialogs start.
struct RelationFileStart {
    std::string folder, name;
};
RelationFileStart relationTableStart(const std::string& tableBox, const RelationEntry& saved,
                                     const std::string& savedMasterTable, const std::string& dataPath);
RelationFileStart relationIndexStart(const std::string& indexBox, const std::string& tableBox,
                                     const std::string& savedMasterTable, const std::string& dataPath);

}  // namespace kz::launcher
