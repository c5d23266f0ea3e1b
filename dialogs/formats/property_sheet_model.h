#pragma once
// The property sheet's model: the pages a selection's sheet holds (by its
// first object), each read from the selection when the sheet is built,
// and OK, which writes every page back. Applying twice gives what applying
// once gives.
#include <memory>
#include <string>
#include <vector>

#include "dialogs/formats/alignment_page_model.h"
#include "dialogs/formats/date_time_models.h"
#include "dialogs/formats/numeric_page_model.h"
#include "dialogs/formats/text_export_models.h"
#include "dialogs/formats/width_page_model.h"

namespace kz::formats {

enum class PageKind { Width, Comment, Numeric, Date, DateTime, Time, Alignment, Text, Export };

// The pages of a sheet, in order.
std::vector<PageKind> pagesOf(SheetKind kind);

class PropertySheetModel {
public:
    // Reads the selection; an empty selection gives a sheet of no pages.
    explicit PropertySheetModel(PropertySelection selection);

    SheetKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    const std::vector<PageKind>& pages() const { return pages_; }
    const PropertySelection& selection() const { return selection_; }
    // The page opened first: the remembered page (0 a format page, 1 the
    // alignment page, 2 the comment page) when the sheet has it.
    int firstPage(int remembered) const;

    NumericPageModel numeric;
    WidthPageModel width;
    CommentPageModel comment;
    DatePageModel date;
    DateTimePageModel dateTime;
    TimePageModel time;
    AlignmentPageModel alignment;
    TextPageModel text;
    ExportPageModel exportPage;

    // Whether the user changed anything on any page.
    bool changed() const;
    // OK: every page writes what the user changed into the selection. The
    // text objects an emptied text removes are in selection().textsToDelete.
    void apply();

private:
    const PageModel& modelOf(PageKind kind) const;
    PageModel& modelOf(PageKind kind);
    PropertySelection selection_;
    SheetKind kind_ = SheetKind::Text;
    std::string name_;
    std::vector<PageKind> pages_;
};

}  // namespace kz::formats
