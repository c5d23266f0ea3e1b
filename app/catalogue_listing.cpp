#include "app/catalogue_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "app/app_strings.h"
#include "app/kz_app.h"
#include "app/specification_listing.h"
#include "document/kz_doc.h"
#include "listing/listing_file.h"
#include "platform/dialogs/message_sink.h"
#include "platform/process/process.h"
#include "platform/profile/profile.h"
#include "platform/strings/message_text.h"
#include "services/doc_settings.h"
#include "services/work_blocks.h"

namespace fs = std::filesystem;

namespace kz {

bool startCatalogueProgram(const CatalogueSettings& settings, std::string* error) {
    const fs::path& program = settings.program;
    struct stat st {};
    // Only a program named by its absolute path, an executable file: never
    // one looked up in PATH or the current folder.
    if (!program.is_absolute() || ::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(program.c_str(), X_OK) != 0)
        return false;
    process::SpawnOptions options;
    options.workingDirectory = settings.listingFolder;
    const auto pid = process::spawn(program, {settings.userId}, options, error);
    if (!pid) return false;
    process::detach(*pid);
    return true;
}

CatalogueWrite::Step CatalogueWrite::attempt() {
    ++attempts_;
    error_.clear();
    if (listing::writeListingFile(settings_.listingFolder, lines_, &error_)) {
        std::string why;
        // The listing is there whether or not the program starts; a program
        // that is there and fails to start is reported on standard error.
        if (!startCatalogueProgram(settings_, &why) && !why.empty())
            std::fprintf(stderr, "%s: %s\n", settings_.program.c_str(), why.c_str());
        return Step::Written;
    }
    return attempts_ < kAttempts ? Step::Retry : Step::Failed;
}

CatalogueSettings ListingCatalogueStep::settings() const {
    CatalogueSettings s;
    s.librarian = app_.librarian != 0;
    s.listingFolder = profile::profileFolder();
    DocSettings& ds = app_.settings();
    if (ds.programPaths) s.program = fs::path(std::string(ds.programPaths->get(kProgDictFolder))) / "zbcat";
    if (const CKzDoc* doc = app_.document()) s.userId = doc->userId;
    return s;
}

namespace {

// Runs the attempts of one write, the later ones on the timer.
void runAttempt(const std::shared_ptr<CatalogueWrite>& write) {
    switch (write->attempt()) {
    case CatalogueWrite::Step::Written: return;
    case CatalogueWrite::Step::Retry:
        QTimer::singleShot(CatalogueWrite::kRetryMilliseconds, QCoreApplication::instance(),
                           [write] { runAttempt(write); });
        return;
    case CatalogueWrite::Step::Failed:
        showMessage(kMsgInformation, messageText(kStrCatalogueListingFailed, {std::string_view(write->error())}));
        return;
    }
}

}  // namespace

void ListingCatalogueStep::reportSaved(CKzDoc& doc) {
    CatalogueSettings s = settings();
    if (!s.librarian) return;
    // The listing of the report as saved, made now: the retries write the
    // same lines whatever the user changes meanwhile.
    auto write = std::make_shared<CatalogueWrite>(std::move(s), documentSpecification().lines(doc));
    runAttempt(write);
}

}  // namespace kz
