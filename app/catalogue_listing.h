#pragma once
// The report catalogue's step after a save: the specification listing
// written to rptspec.txt in the user's settings folder, then the catalogue
// program started when the dictionary folder holds one. The listing is
// made at once; a file that cannot be written is tried again on a timer,
// up to four times two seconds apart, so the window goes on working
// meanwhile; after the last failure the user is told why.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/catalogue_step.h"

namespace kz {

class CKzApp;

struct CatalogueSettings {
    bool librarian = true;                // [Defaults] Librarian is not "off"
    std::filesystem::path listingFolder;  // where rptspec.txt goes
    std::filesystem::path program;        // the catalogue program (dictionary folder + "zbcat")
    std::string userId;                   // its one argument
};

// Starts the catalogue program in the listing folder with the user id as
// its argument, by its absolute path and never through a shell. A program
// that is not there (or not an absolute path to an executable file) is
// not configured: false with nothing in *error. A program that is there
// but cannot be started: false with the reason.
bool startCatalogueProgram(const CatalogueSettings& settings, std::string* error = nullptr);

// One listing on its way to rptspec.txt.
class CatalogueWrite {
public:
    static constexpr int kAttempts = 4;
    static constexpr int kRetryMilliseconds = 2000;
    enum class Step { Written, Retry, Failed };

    CatalogueWrite(CatalogueSettings settings, std::vector<std::string> lines)
        : settings_(std::move(settings)), lines_(std::move(lines)) {}
    // One attempt: Written (and the catalogue program started), Retry when
    // another attempt is left, Failed after the last (error() says why).
    Step attempt();
    int attempts() const { return attempts_; }
    const std::string& error() const { return error_; }

private:
    CatalogueSettings settings_;
    std::vector<std::string> lines_;
    int attempts_ = 0;
    std::string error_;
};

// The step the designers install: the listing of the saved report, the
// retries on the event loop's timer, message type 4 after the last.
class ListingCatalogueStep : public doc::CatalogueStep {
public:
    explicit ListingCatalogueStep(CKzApp& app) : app_(app) {}
    void reportSaved(CKzDoc& doc) override;
    // What the step works with now: the application's settings.
    CatalogueSettings settings() const;

private:
    CKzApp& app_;
};

}  // namespace kz
