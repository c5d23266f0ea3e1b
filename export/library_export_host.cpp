/*
 * Serves an export run with what it needs from outside: message boxes, the driver's shared
 * library, memo texts, mail and a work folder. One driver module is held at a time, and loading
 * another or destroying the host frees it. Messages shown and failed loads leave their id in
 * lastMessage, which stays until the next one.
 */
#include "export/library_export_host.h"

#include "document/kz_doc.h"
#include "export/export_mail.h"
#include "export/export_strings.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/strings/message_text.h"
#include "run/pass/run_strings.h"
#include "services/settings_file.h"

namespace kz {

LibraryExportHost::LibraryExportHost(CKzDoc& doc, const CExplicitLibraryManager& libraries, bool viewer,
                                     const KzImageFuncs* images)
    : images_(images), doc_(doc), libraries_(libraries), viewer_(viewer) {}

LibraryExportHost::~LibraryExportHost() { freeDriver(); }

void LibraryExportHost::message(unsigned id, const std::string& text) {
    lastMessage = id;
    // An export that found no record says so in a notice, not an error box.
    showMessage(id == run::kStrNoRecords ? kMsgInformation : kMsgError, text);
}

bool LibraryExportHost::buildTandemIndexes() {
    CKzComposite* model = doc_.RecordModel();
    // A document without a record model has nothing to build, which counts as success.
    return !model || BuildTandemIndexes(*model, noTandemProgress(), tandem);
}

bool LibraryExportHost::askYesNo(const std::string& text, const std::string& caption) {
    return showMessageCaptioned(kMsgQuestionNo, text, caption) == kIdYes;
}

std::optional<drivers::DriverModule> LibraryExportHost::loadDriver(std::string_view name, int requiredVersion,
                                                                   KzDriverKind kind) {
    // The held module goes first, even if the new load then fails. A DriverModule from an earlier
    // call has its entries in that module's code and must not be called after this.
    freeDriver();
    const std::string path = libraries_.FindLibrary(std::string(name) + ".so");
    module_ = loadVersionedLibrary(libraries_, path, requiredVersion);
    if (!module_) {
        // The loader showed why: that is the run's one message.
        lastMessage = kStrCannotLoadDriver;
        return std::nullopt;
    }
    auto table = drivers::DriverModule::fromExport(
        reinterpret_cast<KzDriverTableFn>(moduleSymbol(module_, "kzDriverTable")), kind);
    if (!table) {
        // Loaded, but its table is not one this program can use.
        freeDriver();
        message(kStrCannotLoadDriver, messageText(kStrCannotLoadDriver));
        // Empty here, so the caller gets nullopt as after a failed load.
        return table;
    }
    // A driver that draws pictures takes the image routines (the HTML one).
    if (auto take = reinterpret_cast<KzImageFuncsFn>(moduleSymbol(module_, "pwImgFuncs")); take && images_)
        take(images_);
    return table;
}

void LibraryExportHost::freeDriver() {
    if (module_) freeModule(module_);
    // Cleared so that a repeated call, as from loadDriver and then the destructor, does not free
    // the module twice.
    module_ = nullptr;
}

MemoTextSource& LibraryExportHost::memos() {
    CKzComposite* model = doc_.RecordModel();
    if (!model) return noMemoTextSource();
    // Made at the first call and then kept with its reference to that model, which must outlive
    // its use.
    if (!memos_) memos_ = std::make_unique<ModelMemoTextSource>(*model);
    return *memos_;
}

bool LibraryExportHost::sendMail(const mail::Message& message, std::string* error) {
    const mail::TransportSettings transport = mailTransportSettings(SettingsFile(libraries_.settingsFile()));
    mail::Message m = message;
    // The settings' sender only fills a gap: a message that names its own keeps it.
    if (m.from.empty()) m.from = transport.from;
    return mail::sendMessage(transport, m, error);
}

std::string LibraryExportHost::workFolder() {
    auto folder = files::privateWorkFolder();
    // An empty string tells the caller that no folder could be had.
    return folder ? folder->string() : std::string();
}

}  // namespace kz
