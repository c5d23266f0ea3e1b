#pragma once
// One report item of a report set: the report it names and the run-time
// settings the launcher hands to the run-time API library when it runs it.
// The field names are the keys of the set file.
#include <array>
#include <cstdint>
#include <string>

namespace kz::launcher {

// A related-table override of an Xbase item; a free slot has an empty Alias.
struct RelationEntry {
    std::string Alias;
    std::string RelatedFile;
    std::string RelatedIndex;
    std::string Tag;
    bool operator==(const RelationEntry&) const = default;
};

// A related-table override of an SQL item; a free slot has an empty Alias.
struct JoinEntry {
    std::string Alias;
    std::string RelatedTable;
    bool operator==(const JoinEntry&) const = default;
};

// A user parameter; a free slot has an empty Name.
struct ParameterEntry {
    std::string Name;
    std::string Value;
    bool operator==(const ParameterEntry&) const = default;
};

inline constexpr int kRelationSlots = 8;
inline constexpr int kJoinSlots = 8;
inline constexpr int kParameterSlots = 10;

// "Xbase" or "SQL": which run-time API library serves an item.
inline constexpr const char* kTypeXbase = "Xbase";
inline constexpr const char* kTypeSql = "SQL";

// A new item is a blank record: every text empty, every number 0, every
// letter unset (0). The defaults an item takes when it is first shown come
// from applyShownDefaults (report_set.h).
struct ReportItem {
    std::string ReportType;
    std::string RI_REPORT;  // empty: a blank item
    std::string RI_LIBRARY;
    std::string Description;
    std::string DataSource;
    std::string UserName;
    std::string Password;  // in clear in memory; stored only when the set says so
    std::string DataBaseName;
    std::string RI_MASTER;
    std::string Printer;  // empty: the default printer
    std::string RI_OUTFILE;
    char RI_PRINTER = 0;          // destination letter; '+' consolidates the output
    std::int32_t RI_BEGPAGE = 0;  // -1: not set
    std::int32_t RI_ENDPAGE = 0;  // -1: not set
    std::int16_t RI_SCOPE = 0;    // scope usage letter code (Xbase)
    std::string RI_LOSCOPE;
    std::string RI_HISCOPE;
    std::int32_t RI_COPIES = 0;  // 0: not set
    std::string RI_FILTER;
    std::int32_t RI_QUERY = 0;  // filter usage letter code: S C O E ?
    std::int16_t AdvancedFilter = 0;
    bool RI_DISPERR = false;
    bool RI_STATUS = false;  // carried from the file and back
    std::string MasterIndex;
    std::string MasterIndexTag;
    char MasterIndexType = 0;  // 'N', 'C', 'D' or unset
    std::array<RelationEntry, kRelationSlots> Relations{};
    std::array<JoinEntry, kJoinSlots> Joins{};
    std::array<ParameterEntry, kParameterSlots> Parameters{};
    std::string RI_WPTR;  // carried from the file and back
    std::string RI_WPORT;
    std::string RI_WTITLE;

    bool isXbase() const { return ReportType == kTypeXbase; }
    // Shown as a blank item in the report list.
    bool isBlank() const;
    bool operator==(const ReportItem&) const = default;
};

}  // namespace kz::launcher
