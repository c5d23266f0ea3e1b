#pragma once
// The one C++ binding of the run-time API libraries (runapi/kzrpt.h):
// libkzrpt32.so or libkqrpt32.so, loaded by name from the program's
// library folder, each entry called by its name with the header's types.
// It is the launcher's seam (launcher::RuntimeApi) as the launcher and
// the shortcut maker both call it. Texts in are handed over as NUL-padded
// buffers of the size the caller gave; texts out come back as the whole
// buffer the library filled (up to its size, NULs and all).
#include <string>

#include "launcher/runtime_api.h"
#include "platform/dynlib/dynlib.h"
#include "runapi/kzrpt.h"

namespace kz::runapi {

class RuntimeLibrary : public launcher::RuntimeApi {
public:
    explicit RuntimeLibrary(bool xbase) : xbase_(xbase) {}

    // "libkzrpt32.so" or "libkqrpt32.so".
    std::string fileName() const { return xbase_ ? "libkzrpt32.so" : "libkqrpt32.so"; }
    // Loads the library and checks that it has every entry of the header;
    // false with the reason in error() when it or an entry cannot be found.
    bool load();
    bool loaded() const { return lib_.isOpen() && error_.empty(); }
    const std::string& error() const { return error_; }

    std::int16_t initRuntimeInstance() override;
    std::int16_t endRuntimeInstance() override;
    void resetErrorInfo(std::int32_t handle) override;
    std::int16_t getErrorInfo(std::int32_t handle, std::string& text, char& errorClass) override;
    std::int32_t chooseReport(const std::string& caller, std::string& library, std::string& report,
                              const std::string& user, const std::string& password, std::string& dataSource) override;
    std::int32_t endReport(std::int32_t handle) override;
    std::int32_t execRuntime(std::int32_t handle, char& outcome, std::string& message) override;

    void setDisplayStatus(std::int32_t handle, std::int16_t flag) override;
    void setDisplayErrors(std::int32_t handle, std::int16_t flag) override;
    void setFilterUsage(std::int32_t handle, std::int16_t letter) override;
    void setScopeUsage(std::int32_t handle, std::int16_t letter) override;
    void setOutputDest(std::int32_t handle, const std::string& destination) override;
    // The viewer window's title (the shortcut maker's).
    void setWinTitle(std::int32_t handle, const std::string& title);
    void setFilter(std::int32_t handle, const std::string& filter) override;
    void setMasterTableName(std::int32_t handle, const std::string& table) override;
    void setPrinter(std::int32_t handle, const std::string& printer) override;
    void setOutputFile(std::int32_t handle, const std::string& path) override;
    void setLowScope(std::int32_t handle, const std::string& bound) override;
    void setHighScope(std::int32_t handle, const std::string& bound) override;
    void setBeginPage(std::int32_t handle, std::int32_t page) override;
    void setEndPage(std::int32_t handle, std::int32_t page) override;
    void setCopies(std::int32_t handle, std::int32_t copies) override;
    void setUserParam(std::int32_t handle, const std::string& name, const std::string& value) override;
    void setMasterIndexInfo(std::int32_t handle, const std::string& indexFile, std::int16_t keyType,
                            const std::string& tag) override;
    void setRelationInfo(std::int32_t handle, const std::string& relatedFile, const std::string& relatedIndex,
                         const std::string& tag, const std::string& alias, std::int32_t number) override;
    void setJoinInfo(std::int32_t handle, const std::string& relatedTable, const std::string& alias,
                     std::int32_t number) override;

    std::int16_t getMasterTableName(std::int32_t handle, std::string& table, int size) override;
    std::int16_t getFilter(std::int32_t handle, std::string& filter, int size) override;
    std::int16_t getMasterIndexInfo(std::int32_t handle, std::string& indexFile, char& keyType,
                                    std::string& tag) override;
    std::int16_t getLowScope(std::int32_t handle, std::string& bound) override;
    std::int16_t getHighScope(std::int32_t handle, std::string& bound) override;
    std::int16_t getRelationInfo(std::int32_t handle, bool next, std::string& relatedFile, std::string& relatedIndex,
                                 std::string& tag, std::string& alias) override;
    std::int16_t getDataSource(std::int32_t handle, std::string& dataSource) override;
    std::int16_t getJoinInfo(std::int32_t handle, bool next, std::string& relatedTable, std::string& alias) override;
    std::int16_t getFieldName(std::int32_t handle, bool next, std::string& name) override;
    std::int16_t chooseDataSource(std::int32_t handle, std::string& dataSource) override;
    std::int16_t chooseTable(std::int32_t handle, std::string& table, std::string& dataSource,
                             std::string& database) override;

private:
    // The named entry of the library, null when it is not loaded.
    template <typename F>
    F entry(const char* name);

    bool xbase_;
    dynlib::Library lib_;
    std::string error_;
};

}  // namespace kz::runapi
