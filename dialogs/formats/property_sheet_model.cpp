/*
 * Turns a selection into the pages of one sheet and hands loading, change checks and write-back to
 * the page models. The constructor settles the sheet's kind first, because the page list follows
 * from it and the later loops run over that list. The selection moved in there is the one apply()
 * writes through, page by page in tab order.
 */
#include "dialogs/formats/property_sheet_model.h"

#include <utility>

namespace kz::formats {

std::vector<PageKind> pagesOf(SheetKind kind) {
    switch (kind) {
    case SheetKind::Text: return {PageKind::Text, PageKind::Alignment, PageKind::Export};
    case SheetKind::Numeric: return {PageKind::Numeric, PageKind::Alignment, PageKind::Comment};
    case SheetKind::Date: return {PageKind::Date, PageKind::Alignment, PageKind::Comment};
    case SheetKind::DateTime: return {PageKind::DateTime, PageKind::Alignment, PageKind::Comment};
    case SheetKind::Time: return {PageKind::Time, PageKind::Alignment, PageKind::Comment};
    case SheetKind::Character: return {PageKind::Width, PageKind::Alignment, PageKind::Comment, PageKind::Export};
    }
    return {};
}

PropertySheetModel::PropertySheetModel(PropertySelection selection) : selection_(std::move(selection)) {
    // With nothing selected the page list stays empty, so changed() is false and apply() just
    // clears the deletion list.
    if (!sheetKindOf(selection_, kind_)) return;
    name_ = selectionFieldName(selection_);
    pages_ = pagesOf(kind_);
    for (PageKind p : pages_) modelOf(p).load(selection_);
}

// The third page of a text sheet is Export, not Comment, so a remembered 2 opens page 0 there.
int PropertySheetModel::firstPage(int remembered) const {
    return remembered >= 0 && remembered < static_cast<int>(pages_.size()) &&
                   (kind_ != SheetKind::Text || remembered <= 1)
               ? remembered
               : 0;
}

const PageModel& PropertySheetModel::modelOf(PageKind kind) const {
    switch (kind) {
    case PageKind::Width: return width;
    case PageKind::Comment: return comment;
    case PageKind::Numeric: return numeric;
    case PageKind::Date: return date;
    case PageKind::DateTime: return dateTime;
    case PageKind::Time: return time;
    case PageKind::Alignment: return alignment;
    case PageKind::Text: return text;
    case PageKind::Export: return exportPage;
    }
    return alignment;
}

PageModel& PropertySheetModel::modelOf(PageKind kind) {
    // Casting const away is sound because this overload runs on a non-const object.
    return const_cast<PageModel&>(std::as_const(*this).modelOf(kind));
}

bool PropertySheetModel::changed() const {
    for (PageKind p : pages_)
        if (modelOf(p).changed()) return true;
    return false;
}

void PropertySheetModel::apply() {
    // Emptied first, so that OK after Apply does not list the same text object twice.
    selection_.textsToDelete.clear();
    for (PageKind p : pages_) modelOf(p).apply(selection_);
}

}  // namespace kz::formats
