/*
 * kzrpt.h: the run-time API of the report viewers, in C.
 *
 * Two shared libraries answer it: libkzrpt32.so runs reports of the Xbase
 * edition (through the viewer kzdrun), libkqrpt32.so those of the SQL
 * edition (through kqdrun). A program chooses a report, reads the settings
 * saved in it, sets what this run shall do differently and runs it; the
 * library starts the viewer from the program folder beside its own and
 * follows the run through the viewer's conversation.
 *
 * Texts are NUL-terminated 8-bit strings. A text passed in that is
 * well-formed UTF-8 is read as UTF-8, as a Linux program writes it, any
 * other as Windows-1252; texts handed back are Windows-1252, as the report
 * files hold them. A buffer is passed with its size in bytes; the library
 * fills it with a NUL-terminated text cut to fit. Integers are 32-bit,
 * flags and letter codes 16-bit. Apart from initRuntimeInstance,
 * endRuntimeInstance, and chooseReport every call takes the handle that
 * chooseReport gave. The calls are not meant for several threads at once.
 *
 * Both libraries export every name below. The names that only one edition
 * uses (scope, master index and relations for the Xbase edition; data
 * source, tables and joins for the SQL edition) answer an error in the
 * other. chooseReport has two forms: a program that links one library
 * directly declares the SQL form by defining KZRPT_SQL_EDITION before it
 * includes this header; a program that binds the names at run time uses
 * the two function-pointer types.
 *
 * Error classes (getErrorInfo): 'C' cancelled by the user, 'S' no choice
 * could be shown (nothing to tell the user), 'J' an invalid report
 * parameter, 'R' the report could not complete, 'I' the end of a relation,
 * join or field list, 'L' the report or its library cannot be read.
 */
#ifndef KZRPT_H
#define KZRPT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KZRPT_API __attribute__((visibility("default")))
#else
#define KZRPT_API
#endif

/* Buffer sizes the callers of both editions use. */
#define KZRPT_NAME_SIZE 255    /* library, report, table and index file names */
#define KZRPT_ERROR_SIZE 200   /* error texts */
#define KZRPT_FILTER_SIZE 2000 /* filters */
#define KZRPT_SCOPE_SIZE 250   /* scope bounds */
#define KZRPT_TAG_SIZE 10      /* index tags and aliases */
#define KZRPT_FIELD_SIZE 80    /* field names */
#define KZRPT_SQL_NAME_SIZE 50 /* data sources, SQL tables, user names and passwords */

/* ---- the instance */

/* Once before anything else: nonzero when the library is ready (the
 * viewer of its edition is found). */
KZRPT_API int16_t initRuntimeInstance(void);
/* At the end: every report still open is released. Nonzero on success. */
KZRPT_API int16_t endRuntimeInstance(void);

/* ---- errors */

/* Forgets the pending error of the report (0: the one without a report). */
KZRPT_API void resetErrorInfo(int32_t handle);
/* Nonzero when an error is pending: its text goes into the buffer and its
 * class letter into *errorClass (0 when none is pending). */
KZRPT_API int16_t getErrorInfo(int32_t handle, char* text, int32_t textSize, char* errorClass);

/* ---- choosing a report */

/* Opens a report and answers its handle, 0 when none was opened. With a
 * report name in the report buffer that report opens: a report file (the
 * library buffer empty) or the entry of the report library named in the
 * library buffer. With an empty report buffer the user chooses a report
 * file or a library entry in a dialog, when the calling program shows
 * windows (else class 'S'); the chosen names are written back. The SQL
 * form adds the user name and password for the data source (passed to
 * the viewer through the conversation, never on its command line) and a
 * data-source buffer: a name in it on entry is the data source the runs
 * read in place of the report's; it receives the data source the runs
 * read. */
typedef int32_t (*kzrpt_chooseReport_fn)(const char* caller, char* library, int32_t librarySize, char* report,
                                         int32_t reportSize);
typedef int32_t (*kqrpt_chooseReport_fn)(const char* caller, char* library, int32_t librarySize, char* report,
                                         int32_t reportSize, const char* user, const char* password, char* dataSource,
                                         int32_t dataSourceSize);
#ifdef KZRPT_SQL_EDITION
KZRPT_API int32_t chooseReport(const char* caller, char* library, int32_t librarySize, char* report, int32_t reportSize,
                               const char* user, const char* password, char* dataSource, int32_t dataSourceSize);
#else
KZRPT_API int32_t chooseReport(const char* caller, char* library, int32_t librarySize, char* report,
                               int32_t reportSize);
#endif
/* Releases a report. Nonzero on success. */
KZRPT_API int32_t endReport(int32_t handle);

/* ---- running it */

/* Runs the report in the viewer and waits for its end. Nonzero when the
 * report ran; *outcome gets the status letter of the run ('N' normal, 'C'
 * cancelled, 'J' or 'R' failed...). wait and reserved are not read (pass
 * 1 and 0). *pages gets the pages of the report; the message of a run that
 * failed goes into the buffer. */
KZRPT_API int32_t execRuntime(int32_t handle, int16_t wait, int16_t reserved, char* outcome, int32_t* pages,
                              char* message, int32_t messageSize);
/* The run status of the last run: reports run, pages, control record
 * number; nonzero when the report has run. */
KZRPT_API int16_t getRunStatus(int32_t handle, int32_t* reports, int32_t* pages, int32_t* recordNumber, char* letter);

/* ---- what this run does differently (nothing is written into the report) */

KZRPT_API void setDisplayStatus(int32_t handle, int16_t flag); /* the status window */
KZRPT_API void setDisplayErrors(int32_t handle, int16_t flag); /* error messages shown */
/* 'S' the saved query, 'E' every record, 'O' the filter of setFilter only,
 * 'C' the saved query and the filter both (refused with class 'J' at the
 * run when the saved query cannot be written as a filter), 'I' or '?' the
 * query shown; a blank keeps the report's own. */
KZRPT_API void setFilterUsage(int32_t handle, int16_t letter);
/* 'S' the saved scope, 'E' every record, 'O' the bounds of setLowScope and
 * setHighScope, '?' asked, a blank the report's own (Xbase edition). */
KZRPT_API void setScopeUsage(int32_t handle, int16_t letter);
/* The destination: "D" preview, "" or "0" the printer, "?" asked, "F" a
 * file, or the name of an export. */
KZRPT_API void setOutputDest(int32_t handle, const char* destination);
KZRPT_API void setWinTitle(int32_t handle, const char* title);
KZRPT_API void setFilter(int32_t handle, const char* filter);
KZRPT_API void setMasterTableName(int32_t handle, const char* table);
KZRPT_API void setPrinter(int32_t handle, const char* printer); /* a printer name, or "?" */
KZRPT_API void setOutputFile(int32_t handle, const char* path);
KZRPT_API void setLowScope(int32_t handle, const char* bound);
KZRPT_API void setHighScope(int32_t handle, const char* bound);
KZRPT_API void setBeginPage(int32_t handle, int32_t page);
KZRPT_API void setEndPage(int32_t handle, int32_t page);
KZRPT_API void setCopies(int32_t handle, int32_t copies);
/* A value for one of the report's parameters, by name. */
KZRPT_API void setUserParam(int32_t handle, const char* name, const char* value);
/* The master index: its file, the key type ('C' character, 'N' number, 'D'
 * date, 0 as saved) and the tag. */
KZRPT_API void setMasterIndexInfo(int32_t handle, const char* indexFile, int16_t keyType, const char* tag);
/* Relation number (from 1) of the report: another table, index and tag for
 * the related table of the alias. */
KZRPT_API void setRelationInfo(int32_t handle, const char* relatedFile, const char* relatedIndex, const char* tag,
                               const char* alias, int32_t number);
/* Join number (from 1), SQL edition: another table for the alias. */
KZRPT_API void setJoinInfo(int32_t handle, const char* relatedTable, const char* alias, int32_t number);

/* ---- the settings saved in the report; each answers nonzero on success */

KZRPT_API int16_t getMasterTableName(int32_t handle, char* table, int32_t tableSize);
/* The saved query written as a filter expression of the viewer's
 * language ("" for a report without a query). 0 with class 'R' and the
 * reason when the query cannot be written as a filter, or does not fit the
 * buffer whole. */
KZRPT_API int16_t getFilter(int32_t handle, char* filter, int32_t filterSize);
/* The master index file, its key type ('C', 'N', 'D'; 0 without an index)
 * and tag (Xbase edition). */
KZRPT_API int16_t getMasterIndexInfo(int32_t handle, char* indexFile, int32_t indexFileSize, char* keyType, char* tag,
                                     int32_t tagSize);
KZRPT_API int16_t getLowScope(int32_t handle, char* bound, int32_t boundSize);
KZRPT_API int16_t getHighScope(int32_t handle, char* bound, int32_t boundSize);
/* The related tables in order (Xbase edition); 0 with class 'I' after the
 * last. */
KZRPT_API int16_t getFirstRelationInfo(int32_t handle, char* relatedFile, int32_t relatedFileSize, char* relatedIndex,
                                       int32_t relatedIndexSize, char* tag, int32_t tagSize, char* alias,
                                       int32_t aliasSize);
KZRPT_API int16_t getNextRelationInfo(int32_t handle, char* relatedFile, int32_t relatedFileSize, char* relatedIndex,
                                      int32_t relatedIndexSize, char* tag, int32_t tagSize, char* alias,
                                      int32_t aliasSize);
/* SQL edition: the data source, and the joined tables in order. */
KZRPT_API int16_t getDataSource(int32_t handle, char* dataSource, int32_t dataSourceSize);
KZRPT_API int16_t getFirstJoinInfo(int32_t handle, char* relatedTable, int32_t relatedTableSize, char* alias,
                                   int32_t aliasSize);
KZRPT_API int16_t getNextJoinInfo(int32_t handle, char* relatedTable, int32_t relatedTableSize, char* alias,
                                  int32_t aliasSize);
/* SQL edition, in a program that shows windows (else class 'S'): the user
 * chooses one of the ODBC data sources; or a table of the data source in
 * the buffer (empty: the report's), connected with the report's logon; the
 * data source and its database are written back. Nonzero when chosen,
 * 0 with class 'C' when cancelled, 'L' when there is nothing to list. */
KZRPT_API int16_t chooseDataSource(int32_t handle, char* dataSource, int32_t dataSourceSize);
KZRPT_API int16_t chooseTable(int32_t handle, char* table, int32_t tableSize, char* dataSource, int32_t dataSourceSize,
                              char* database, int32_t databaseSize);
/* The report's database fields in order; 0 with class 'I' after the last. */
KZRPT_API int16_t getFirstFieldName(int32_t handle, char* name, int32_t nameSize);
KZRPT_API int16_t getNextFieldName(int32_t handle, char* name, int32_t nameSize);

#ifdef __cplusplus
}
#endif

#endif /* KZRPT_H */
