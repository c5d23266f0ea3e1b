#include "expr/run/callbacks.h"

#include <unistd.h>

#include <optional>
#include <system_error>

#include "expr/expr_strings.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/strings/message_text.h"
#include "platform/process/process.h"

namespace kz::expr {

namespace {

ExportHost* gHost = nullptr;
std::vector<std::filesystem::path> gAllowed;
bool gEnumerationStarted = false;

bool goodIndex(std::int32_t index) {
    return index >= 0 && index < kExportEntryCount && gHost && gHost->entryExists(index);
}

// hostSetExportEntryFlags: sets the flag word of an export entry.
std::int32_t hostSetExportEntryFlags(std::int32_t index, std::uint32_t flags) {
    if (!goodIndex(index)) return ExportBadIndex;
    return gHost->setEntryFlags(index, flags);
}

// hostSetExportRunOptions: sets the run options of an export entry.
std::int32_t hostSetExportRunOptions(std::int32_t index, std::uint32_t options) {
    if (!goodIndex(index)) return ExportBadIndex;
    return gHost->setRunOptions(index, options);
}

// Steps through the report's exportable fields (first: from the start).
std::int32_t enumerate(bool first, char* alias, char* name, char* description, std::uint32_t* key) {
    if (!alias || !name) return ExportMissingPointer;
    if (!gHost) return ExportNothing;
    if (!first && !gEnumerationStarted) return ExportNothing;
    char spareDescription[kExportDescriptionSize];
    std::uint32_t spareKey = 0;
    std::int32_t rc =
        gHost->nextField(first, alias, name, description ? description : spareDescription, key ? key : &spareKey);
    if (first) gEnumerationStarted = rc == ExportOk || rc == ExportEndOfList;
    return rc;
}

// hostGetFirstExportField: starts the list of exportable fields and gives the first.
std::int32_t hostGetFirstExportField(char* alias, char* name, char* description, std::uint32_t* key) {
    return enumerate(true, alias, name, description, key);
}

// hostGetNextExportField: gives the next exportable field of the list.
std::int32_t hostGetNextExportField(char* alias, char* name, char* description, std::uint32_t* key) {
    return enumerate(false, alias, name, description, key);
}

// Selects a field for an export entry, replacing the selection or adding to it.
std::int32_t select(std::int32_t index, const char* alias, const char* name, std::int32_t value, bool add) {
    if (!goodIndex(index)) return ExportBadIndex;
    if (!alias || !name) return ExportUnknownField;
    return gHost->selectField(index, alias, name, value, add);
}

// hostSetExportSelectionField: makes a field the export entry's selected one.
std::int32_t hostSetExportSelectionField(std::int32_t index, const char* alias, const char* name, const void*,
                                         const void*, std::int32_t value) {
    return select(index, alias, name, value, false);
}

// hostAddExportSelectionField: adds a field to the export entry's selection.
std::int32_t hostAddExportSelectionField(std::int32_t index, const char* alias, const char* name, const void*,
                                         const void*, std::int32_t value) {
    return select(index, alias, name, value, true);
}

// hostSetExportOutputFile: sets the file an export entry writes.
std::int32_t hostSetExportOutputFile(std::int32_t index, const char* file) {
    if (!goodIndex(index)) return ExportBadIndex;
    return gHost->setOutputFile(index, file ? file : "");
}

// hostSetExportCommand: sets the command run after an export entry's export.
std::int32_t hostSetExportCommand(std::int32_t index, const char* command, std::int32_t show) {
    if (!goodIndex(index)) return ExportBadIndex;
    return gHost->setCommand(index, command ? command : "", show);
}

// hostSetExportSpec: stores the library's own settings block in the export entry.
std::int32_t hostSetExportSpec(std::int32_t index, std::uint16_t length, const void* data) {
    if (!goodIndex(index)) return ExportBadIndex;
    if (!data) length = 0;
    return gHost->setSpec(index, length, length ? data : nullptr);
}

// hostGetExportSpec: gives back the settings block stored in the export entry.
std::int32_t hostGetExportSpec(std::int32_t index, std::uint16_t* length, const void** data) {
    if (!length || !data) return ExportMissingPointer;
    if (!goodIndex(index)) return ExportBadIndex;
    return gHost->getSpec(index, length, data);
}

// hostSetExportEntryValue: sets a value (with its flag) of an export entry.
std::int32_t hostSetExportEntryValue(std::int32_t index, std::int32_t value, std::int32_t flag) {
    if (!goodIndex(index)) return ExportBadIndex;
    return gHost->setEntryValue(index, value, flag);
}

// hostRunExport: runs the export of an entry, then its command when it has one.
std::int32_t hostRunExport(std::int32_t index) {
    if (!goodIndex(index)) return ExportBadIndex;
    std::int32_t rc = gHost->runExport(index);
    if (rc != ExportOk) return rc;
    std::string command = gHost->command(index);
    if (command.find_first_not_of(' ') == std::string::npos) return ExportOk;
    return runExportCommand(command);
}

// hostGetExportFieldValue: copies the current value of a field into dest.
std::int32_t hostGetExportFieldValue(const char* alias, const char* name, const void*, std::uint32_t key, char* dest,
                                     std::int32_t size) {
    if (!dest || size <= 0) return ExportMissingPointer;
    dest[0] = 0;
    if (!gHost || !alias || !name) return ExportUnknownField;
    return gHost->fieldValue(alias, name, key, dest, size);
}

const ExportCallbackTable kTable = {
    hostSetExportEntryFlags,     hostSetExportRunOptions,     hostGetFirstExportField, hostGetNextExportField,
    hostSetExportSelectionField, hostAddExportSelectionField, hostSetExportOutputFile, hostSetExportCommand,
    hostSetExportSpec,           hostGetExportSpec,           hostSetExportEntryValue, hostRunExport,
    hostGetExportFieldValue,
};

std::filesystem::path resolvedPath(const std::filesystem::path& p) {
    std::error_code ec;
    auto c = std::filesystem::weakly_canonical(p, ec);
    return ec ? p : c;
}

bool isAutomationProgram(const std::filesystem::path& program) {
    return resolvedPath(program) == resolvedPath(kz::process::programFolder() / "kzauto");
}

bool allowedProgram(const std::filesystem::path& program) {
    if (isAutomationProgram(program)) return true;
    const std::filesystem::path p = resolvedPath(program);
    for (const auto& a : gAllowed)
        if (a.is_absolute() && resolvedPath(a) == p) return true;
    return false;
}

}  // namespace

void setActiveExportHost(ExportHost* host) {
    gHost = host;
    gEnumerationStarted = false;
}

const ExportCallbackTable& exportCallbackTable() { return kTable; }

void setAllowedExportPrograms(std::vector<std::filesystem::path> programs) { gAllowed = std::move(programs); }

std::vector<std::string> splitCommandLine(std::string_view command) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < command.size() && command[i + 1] == '"') {
                    current.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else if (c == ' ' || c == '\t') {
            if (inArg) args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current.push_back(c);
            inArg = true;
        }
    }
    if (quoted) return {};
    if (inArg) args.push_back(std::move(current));
    return args;
}

namespace {

// Runs the automation program to its end. Its failure message comes back
// through a private work file; without one (it could not be made, or the
// program ended without writing it) the command itself is named.
ExportCommandResult runAutomation(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  std::string_view command) {
    process::SpawnOptions options;
    std::string error;
    std::optional<files::TempFile> messageFile = files::createWorkFile("kzauto", "msg", &error);
    if (messageFile) {
        ::close(messageFile->fd);
        options.environment.push_back(std::string(kAutomationMessageVariable) + "=" + messageFile->path.string());
    }
    const std::optional<process::ExitStatus> status = process::run(program, args, options, &error);
    std::string message;
    if (messageFile) {
        message = files::readWholeFile(messageFile->path).value_or(std::string());
        files::removeFile(messageFile->path);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (status && status->exitCode == 0) return ExportCommandStarted;
    showMessage(kMsgError, message.empty() ? messageText(kStrExportCommandFailed, {command}) : message);
    return status ? ExportCommandFailed : ExportCommandNotStarted;
}

}  // namespace

ExportCommandResult runExportCommand(std::string_view command) {
    std::vector<std::string> args = splitCommandLine(command);
    ExportCommandResult rc = ExportCommandStarted;
    if (args.empty()) {
        rc = ExportCommandNotStarted;
    } else {
        std::filesystem::path program = args[0];
        if (!program.is_absolute()) program = kz::process::programFolder() / program;
        if (!allowedProgram(program)) {
            rc = ExportCommandNotAllowed;
        } else if (isAutomationProgram(program)) {
            args.erase(args.begin());
            return runAutomation(program, args, command);
        } else {
            // spawn puts the program's own path first.
            args.erase(args.begin());
            std::string error;
            auto pid = kz::process::spawn(program, args, {}, &error);
            if (!pid)
                rc = ExportCommandNotStarted;
            else
                kz::process::detach(*pid);
        }
    }
    if (rc != ExportCommandStarted) showMessage(kMsgError, messageText(kStrExportCommandFailed, {command}));
    return rc;
}

}  // namespace kz::expr
