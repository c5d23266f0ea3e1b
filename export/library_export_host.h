#pragma once
// The program's export run host: export drivers loaded from the library
// folder with their interface version checked, messages through the program's message box (the
// viewers' handler also writes them to the run status).
#include <memory>
#include <string>

#include "export/export_run.h"
#include "export/model_memo_source.h"
#include "services/library_manager.h"
#include "services/versioned_library.h"
#include "xbase/tandem_build.h"

namespace kz {

class CKzDoc;

class LibraryExportHost : public ExportRunHost {
public:
    // images: the image store's routines a driver reads pictures with
    // (HTML); null: pictures are left out.
    LibraryExportHost(CKzDoc& doc, const CExplicitLibraryManager& libraries, bool viewer,
                      const KzImageFuncs* images = nullptr);
    ~LibraryExportHost() override;
    LibraryExportHost(const LibraryExportHost&) = delete;
    LibraryExportHost& operator=(const LibraryExportHost&) = delete;

    void message(unsigned id, const std::string& text) override;
    bool viewer() const override { return viewer_; }
    // The report's Tandem indexes built again (a designer's export; the
    // viewers build them before every run).
    bool buildTandemIndexes() override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    std::optional<drivers::DriverModule> loadDriver(std::string_view name, int requiredVersion,
                                                    KzDriverKind kind) override;
    void freeDriver() override;
    DelimitedValueSettings delimitedValueSettings() override { return delimited; }
    std::string workFolder() override;
    MemoTextSource& memos() override;
    // The transport of the program's settings file ([Mail]).
    bool sendMail(const mail::Message& message, std::string* error) override;

    // The report's pictures are decoded with it in page-style exports
    // (none: pictures pass their numbers and the drivers draw none).
    imaging::ImageLibrary& imageLibrary() override { return pictures ? *pictures : imaging::noImageLibrary(); }
    imaging::ImageLibrary* pictures = nullptr;
    // The report's embedded documents in page-style exports (none: left out).
    drivers::EmbeddedItems& embeddedItems() override { return embedded ? *embedded : drivers::noEmbeddedItems(); }
    drivers::EmbeddedItems* embedded = nullptr;
    // Hears of the pages of page-style exports (none: nobody counts them).
    run::PageJobEvents& pageEvents() override { return pages ? *pages : run::noPageJobEvents(); }
    run::PageJobEvents* pages = nullptr;

    DelimitedValueSettings delimited;
    TandemBuildOptions tandem;
    // The id of the last message shown, 0 none.
    unsigned lastMessage = 0;

private:
    const KzImageFuncs* images_;
    CKzDoc& doc_;
    const CExplicitLibraryManager& libraries_;
    bool viewer_;
    ModuleHandle module_ = nullptr;
    std::unique_ptr<ModelMemoTextSource> memos_;
};

}  // namespace kz
