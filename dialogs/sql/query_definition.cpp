#include "dialogs/sql/query_definition.h"

#include <string>

#include "dialogs/sql/sql_dialog_strings.h"
#include "document/connection_block.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

Outcome openQueryDefinition(CKzDoc& doc, const std::filesystem::path& file) {
    CKzComposite* model = doc.RecordModel();
    sql::SqlTables* tables = model ? sql::SqlTables::of(*model) : nullptr;
    if (!tables) return Outcome::Failed;
    doc::ConnectionBlock block;
    switch (doc::loadConnectionBlockFile(file, block)) {
    case doc::BlockFileResult::Read: break;
    case doc::BlockFileResult::NotOpened:
        showMessage(kMsgError, messageText(kStrQueryDefinitionError) + "\n" + file.string());
        return Outcome::Failed;
    case doc::BlockFileResult::NotPrivate:
        // It holds a connect string: taken only when no one else may read it.
        showMessage(kMsgError, messageText(kStrQueryDefinitionError) + "\n" + file.string() + "\n" +
                                   messageText(kStrQueryDefinitionNotPrivate));
        return Outcome::Failed;
    case doc::BlockFileResult::Invalid:
        showMessage(kMsgError, messageText(kStrQueryDefinitionError));
        return Outcome::Failed;
    }
    // The data source by its name: the block's connect string came from
    // outside and could name any driver library, so it is not used.
    sql::SqlSession& session = tables->session();
    if (session.ConnectDataSource(block.dataSource, true) != 1) {
        showMessage(kMsgError, messageText(kStrQueryDataSourceError));
        return Outcome::Failed;
    }
    session.SetCurrentDataSource(block.dataSource);
    std::string error;
    if (!tables->SetUserStatement(block.query, true, &error)) {
        showMessage(kMsgError, error);
        return Outcome::Failed;
    }
    const Outcome made = doc.NewReport(doc::NewReportMode::Instant, block.name);
    if (made != Outcome::Done) tables->SetUserStatement(std::string(), false, &error);
    return made;
}

}  // namespace kz::sqldlg
