/* run_report: a C program that knows the run-time API only by its header.
 * It opens a report file, reads its master table, runs it to a PDF through
 * the viewer and prints what the run status says:
 *
 *   run_report <report file> <pdf file>
 *
 * Output lines: "master=<table>", "report=<the report's name handed back>",
 * then "ran=<0|1> letter=<c> reports=<n>
 * pages=<n> records=<n>" and "message=<text>". Exit status 0 when the
 * report ran, 1 when it did not, 2 on a wrong command line. */
#include <stdio.h>
#include <string.h>

#include "kzrpt.h"

int main(int argc, char** argv) {
    char library[KZRPT_NAME_SIZE] = "";
    char report[KZRPT_NAME_SIZE];
    char master[KZRPT_NAME_SIZE];
    char message[KZRPT_ERROR_SIZE] = "";
    char outcome = 0, letter = 0;
    int32_t pages = 0, reports = 0, records = 0, handle;
    int ran;
    if (argc != 3 || strlen(argv[1]) >= sizeof report) {
        fprintf(stderr, "usage: run_report <report file> <pdf file>\n");
        return 2;
    }
    if (!initRuntimeInstance()) {
        getErrorInfo(0, message, sizeof message, &outcome);
        printf("init failed: %s\n", message);
        return 1;
    }
    strcpy(report, argv[1]);
    handle = chooseReport("run_report", library, sizeof library, report, sizeof report);
    if (handle == 0) {
        getErrorInfo(0, message, sizeof message, &outcome);
        printf("open failed (%c): %s\n", outcome, message);
        return 1;
    }
    getMasterTableName(handle, master, sizeof master);
    printf("master=%s\n", master);
    printf("report=%s\n", report);
    resetErrorInfo(handle);
    setOutputDest(handle, "0");
    setPrinter(handle, "K&Z PDF Export");
    setOutputFile(handle, argv[2]);
    setDisplayErrors(handle, 0);
    ran = execRuntime(handle, 1, 0, &outcome, &pages, message, sizeof message) != 0;
    getRunStatus(handle, &reports, &pages, &records, &letter);
    printf("ran=%d letter=%c reports=%d pages=%d records=%d\n", ran, letter, (int)reports, (int)pages, (int)records);
    printf("message=%s\n", message);
    endReport(handle);
    endRuntimeInstance();
    return ran ? 0 : 1;
}
