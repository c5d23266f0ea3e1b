// The SQL viewer's run over a control table of a data source.
#include <algorithm>

#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/files/unreadable_file.h"
#include "platform/storage/compound_file.h"
#include "platform/strings/message_text.h"
#include "viewer/sql_control_table.h"
#include "viewer/viewer_runtime.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

void CKzRuntime::RunSqlControlTable() {
    run_.statusLetter = 'J';
    if (commandLine_.controlTable.empty()) {
        // A file named alone that is neither a report nor a text control
        // file is no control table either: said, with what it is.
        std::string text = messageText(kStrNotSpecified, {std::string_view(messageText(kStrControlTableWord))});
        if (const std::string lone = loneFileName(commandLine_); !lone.empty()) {
            const std::filesystem::path named = files::resolvePath(lone);
            // To be run alone it must be a report file: larger than one is
            // too large, whatever its name.
            if (const auto cause = files::unreadableFileCause(named, storage::kCompoundFileLimit))
                text += ": " + *cause;
            else if (files::fileExists(named))
                text += ": " + named.string() + " is neither a report file nor a text control file (.TXT, .KQS)";
            else
                text += ": " + messageText(kStrFileNotFound, {std::string_view(named.string())});
        }
        messages_.error(text);
        noteFailure();
        return;
    }
    SqlControlSource source;
    source.dataSource = commandLine_.controlSource.value_or(std::string());
    source.database = commandLine_.controlDatabase.value_or(std::string());
    source.userName = commandLine_.controlUserName.value_or(commandLine_.userName.value_or(std::string()));
    // Start-up resolved the control password (/CP, else the reports').
    if (commandLine_.controlPassword) {
        source.password = *commandLine_.controlPassword;
        std::fill(commandLine_.controlPassword->begin(), commandLine_.controlPassword->end(), '\0');
    }
    source.table = commandLine_.controlTable;
    source.numbers = commandLine_.records;
    ControlWorkFile work;
    const std::optional<ControlTableProblem> problem = buildControlWorkFile(source, work);
    std::fill(source.password.begin(), source.password.end(), '\0');
    if (problem) {
        std::string text = problem->argument.empty() && problem->id != kStrCannotConnect
                               ? messageText(problem->id)
                               : messageText(problem->id, {std::string_view(problem->argument)});
        if (!problem->detail.empty()) text += "\n" + problem->detail;
        messages_.error(text);
        noteFailure();
        return;
    }
    for (int number = 1;;) {
        const int r = ReadControlWorkRecord(work, number);
        if (r == -1) {
            if (number == 1) {
                run_.statusLetter = 'J';
                messages_.errorId(kStrNoRecordsInFile);
            }
            break;
        }
        if (r == 0 && !RunReportAndCount()) {
            noteFailure();
            break;
        }
        // A record picked with "?" runs again; a refused one is passed.
        if (r == 0 && run_.pickLetter == '?')
            work.backToLast();
        else
            ++number;
    }
}

int CKzRuntime::ReadControlWorkRecord(ControlWorkFile& work, int number) {
    run_.reset();
    run_.controlRecordNumber = number;
    run_.recordNumberGiven = false;
    reports_.setRunEntries({});
    run_.statusLetter = 'J';
    ControlWorkRecord record;
    const int read = work.read(record);
    if (read == -1) return -1;
    if (read != 0) {
        const int answer = messages_.errorId(kStrBadControlStructure);
        return answer == 0 ? 1 : answer;
    }
    if (record.id) {
        run_.controlRecordNumber = *record.id;
        run_.recordNumberGiven = true;
    }
    KeyContext k = keyContext();
    if (!readTextControlFile(k, record.entries)) return 1;
    reports_.setRunEntries(run_.entries);
    afterSourceRead();
    return 0;
}

}  // namespace kz::viewer
