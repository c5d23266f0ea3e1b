#pragma once
// The seam to the run-time API libraries: one object per edition with the
// calls the launcher makes. The programs bind it to the shared libraries
// of runapi/kzrpt.h (loaded by name); the tests record the calls. Every
// text in is NUL-padded to the buffer size its caller chose; every text
// out comes back as the library wrote it (up to its NUL). The defaults do
// nothing and answer "not available" and handle 0.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kz::launcher {

// The buffer sizes the launcher hands texts in.
inline constexpr std::size_t kNameSize = 255;
inline constexpr std::size_t kSqlNameSize = 50;
inline constexpr std::size_t kFilterSize = 2000;
inline constexpr std::size_t kScopeSize = 250;
inline constexpr std::size_t kTagSize = 10;
inline constexpr std::size_t kPrinterSize = 100;
inline constexpr std::size_t kParamNameSize = 20;
inline constexpr std::size_t kParamValueSize = 100;
inline constexpr std::size_t kErrorSize = 200;
inline constexpr std::size_t kFieldNameSize = 80;

class RuntimeApi {
public:
    virtual ~RuntimeApi() = default;

    virtual std::int16_t initRuntimeInstance() { return 0; }
    virtual std::int16_t endRuntimeInstance() { return 0; }

    virtual void resetErrorInfo(std::int32_t handle) {}
    // Nonzero when an error is pending; its text (up to size bytes) and
    // class letter.
    virtual std::int16_t getErrorInfo(std::int32_t handle, std::string& text, char& errorClass) {
        text.clear();
        errorClass = 0;
        return 0;
    }

    // The SQL edition also takes user and password and gives the data
    // source; the Xbase edition ignores them.
    virtual std::int32_t chooseReport(const std::string& caller, std::string& library, std::string& report,
                                      const std::string& user, const std::string& password, std::string& dataSource) {
        return 0;
    }
    virtual std::int32_t endReport(std::int32_t handle) { return 0; }
    // Nonzero when the report ran; outcome gets the run's status letter and
    // message the text of a failure.
    virtual std::int32_t execRuntime(std::int32_t handle, char& outcome, std::string& message) { return 0; }

    virtual void setDisplayStatus(std::int32_t handle, std::int16_t flag) {}
    virtual void setDisplayErrors(std::int32_t handle, std::int16_t flag) {}
    virtual void setFilterUsage(std::int32_t handle, std::int16_t letter) {}
    virtual void setScopeUsage(std::int32_t handle, std::int16_t letter) {}
    virtual void setOutputDest(std::int32_t handle, const std::string& destination) {}
    virtual void setFilter(std::int32_t handle, const std::string& filter) {}
    virtual void setMasterTableName(std::int32_t handle, const std::string& table) {}
    virtual void setPrinter(std::int32_t handle, const std::string& printer) {}
    virtual void setOutputFile(std::int32_t handle, const std::string& path) {}
    virtual void setLowScope(std::int32_t handle, const std::string& bound) {}
    virtual void setHighScope(std::int32_t handle, const std::string& bound) {}
    virtual void setBeginPage(std::int32_t handle, std::int32_t page) {}
    virtual void setEndPage(std::int32_t handle, std::int32_t page) {}
    virtual void setCopies(std::int32_t handle, std::int32_t copies) {}
    virtual void setUserParam(std::int32_t handle, const std::string& name, const std::string& value) {}
    virtual void setMasterIndexInfo(std::int32_t handle, const std::string& indexFile, std::int16_t keyType,
                                    const std::string& tag) {}
    virtual void setRelationInfo(std::int32_t handle, const std::string& relatedFile, const std::string& relatedIndex,
                                 const std::string& tag, const std::string& alias, std::int32_t number) {}
    virtual void setJoinInfo(std::int32_t handle, const std::string& relatedTable, const std::string& alias,
                             std::int32_t number) {}

    // The report's saved settings, each into a buffer of the size given;
    // nonzero on success.
    virtual std::int16_t getMasterTableName(std::int32_t handle, std::string& table, int size) { return 0; }
    virtual std::int16_t getFilter(std::int32_t handle, std::string& filter, int size) { return 0; }
    virtual std::int16_t getMasterIndexInfo(std::int32_t handle, std::string& indexFile, char& keyType,
                                            std::string& tag) {
        return 0;
    }
    virtual std::int16_t getLowScope(std::int32_t handle, std::string& bound) { return 0; }
    virtual std::int16_t getHighScope(std::int32_t handle, std::string& bound) { return 0; }
    // next false: the first relation; true: the next one.
    virtual std::int16_t getRelationInfo(std::int32_t handle, bool next, std::string& relatedFile,
                                         std::string& relatedIndex, std::string& tag, std::string& alias) {
        return 0;
    }
    virtual std::int16_t getDataSource(std::int32_t handle, std::string& dataSource) { return 0; }
    virtual std::int16_t getJoinInfo(std::int32_t handle, bool next, std::string& relatedTable, std::string& alias) {
        return 0;
    }
    virtual std::int16_t getFieldName(std::int32_t handle, bool next, std::string& name) { return 0; }
    virtual std::int16_t chooseDataSource(std::int32_t handle, std::string& dataSource) { return 0; }
    virtual std::int16_t chooseTable(std::int32_t handle, std::string& table, std::string& dataSource,
                                     std::string& database) {
        return 0;
    }
};

// A shared instance that does nothing (no library).
RuntimeApi& noRuntimeApi();

}  // namespace kz::launcher
