#pragma once
// Whole memo texts of the record model's current record for the record
// exports: read a window at a time past the run's own buffer, which holds
// only a memo's start.
#include "export/record_export_pass.h"

namespace kz {

class CKzComposite;

class ModelMemoTextSource : public MemoTextSource {
public:
    explicit ModelMemoTextSource(CKzComposite& model) : model_(model) {}
    bool hasMemos() const override { return true; }
    // The memo of the run field (the model's field of the same number).
    std::optional<std::string> memoText(int field, std::size_t limit) override;

private:
    CKzComposite& model_;
};

}  // namespace kz
