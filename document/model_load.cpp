#include "document/model_load.h"

#include <cctype>
#include <filesystem>

#include "app/services/message_sink.h"
#include "app/services/message_text.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/repio.h"
#include "expr/compile.h"
#include "expr/field_definition.h"
#include "model/composite.h"
#include "xbase/field_entry.h"
#include "xbase/table_slot.h"
#include "app/services/units.h"
#include <algorithm>

namespace kz::doc {

namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string typeName(std::uint32_t type) {
    if (type & kz::kFfNumeric) return "Numeric";
    if (type & kz::kFfDate) return "Date";
    if (type & kz::kFfDateTime) return "DateTime";
    if (type & kz::kFfTime) return "Time";
    if (type & kz::kFfLogical) return "Logical";
    if (type & kz::kFfMemo) return "Memo";
    return "Character";
}

// The stored file name of a Windows path ("C:\DATA\ORDERS.DBF" -> "ORDERS.DBF").
std::string storedFileName(const std::string& path) {
    const auto slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool usedByLayout(const FieldBlock& f) { return (f.flags & 0x8000u) == 0; }   // stored inverted

class Loader {
public:
    Loader(CKzDoc& d, kz::CKzComposite& m) : doc(d), model(m) {}
    CKzDoc& doc;
    kz::CKzComposite& model;
    ModelLoadResult res;
    std::vector<std::pair<int, std::int32_t>> pendingSources;   // entry, stored source
    std::vector<std::pair<int, ParameterData>> parameters;

    // A warning that the user may answer with Cancel to abandon the load.
    bool warn(const std::string& text) {
        return doc.MessageDialog(kz::kMsgOkCancel, text) != kz::kIdCancel;
    }

    void remember(std::uint32_t stored, int current) {
        if (stored >= 0x10000000u) return;
        if (res.storedToCurrent.size() <= stored) res.storedToCurrent.resize(stored + 1, -1);
        res.storedToCurrent[stored] = current;
    }

    int current(std::int32_t stored) const {
        if (stored < 0 || static_cast<std::size_t>(stored) >= res.storedToCurrent.size()) return -1;
        return res.storedToCurrent[static_cast<std::size_t>(stored)];
    }

    bool openMaster() {
        const auto& c = doc.content;
        if (c.masterPath.empty()) return true;   // a report without master table
        std::vector<std::string> candidates;
        const std::string reportPath(doc.paths.get(kz::kPathReportFile));
        if (c.masterInReportDir && !reportPath.empty())
            candidates.push_back((std::filesystem::path(reportPath).parent_path() / storedFileName(c.masterPath)).string());
        candidates.push_back(c.masterPath);
        if (!doc.dataDirectory.empty())
            candidates.push_back((std::filesystem::path(doc.dataDirectory) / storedFileName(c.masterPath)).string());
        int code = 0;
        for (auto path : candidates) {
            int slot = -1;
            code = model.mfopen(path, slot, true, c.alias.empty() ? nullptr : c.alias.c_str());
            if (code == 0) return true;
            if (!kz::CKzComposite::IsUnrecoverableOpenError(code)) continue;
            break;
        }
        doc.MessageDialog(kz::kMsgError, kz::formatMessage("%s: %s", {std::string_view(storedFileName(c.masterPath)),
                                                                      std::string_view(model.GetEngineErrorText(code))}));
        return false;
    }

    kz::FieldEntry* newEntry(const PlacedEntry& p, const std::string& name) {
        kz::FieldEntry* e = model.AddFieldEntry();
        if (!e) return nullptr;
        doc.entryLayouts.emplace_back(e, p);
        e->name = name;
        e->fieldFlags = fieldFlagsFromStored(p.field.flags);
        e->kindFlags = static_cast<std::uint8_t>(p.field.flagByte & ~1u);
        e->picture = fixCharacterPicture(e->fieldFlags, p.field.pic);
        e->format2 = p.field.pic2;
        // The second and third flag words; bit 0x80 of the second is only a
        // mark while the file is read.
        e->useFlags = p.field.flags2 & ~0x80u;
        e->optionFlags = p.field.flags3;
        e->displayWidth = static_cast<std::int32_t>(p.field.length);
        e->decimals = p.field.decimals;
        e->fontNumber = p.layout.font;
        e->pointSize = static_cast<std::int32_t>(p.layout.hpoints);
        return e;
    }

    bool dataField(const DataFieldItem& f) {
        const std::uint32_t type = fieldFlagsFromStored(f.entry.field.flags) & kz::kFfTypeMask;
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            auto& e = *model.fields[i];
            if (e.isDuplicate() || e.tableSlot != 0 || (e.fieldFlags & kz::kFfTypeMask) != type || !equalNoCase(e.name, f.name)) continue;
            e.name = f.name;   // the stored letter case
            e.picture = fixCharacterPicture(e.fieldFlags, f.entry.field.pic);
            e.displayWidth = static_cast<std::int32_t>(f.entry.field.length);
            e.decimals = f.entry.field.decimals;
            e.optionFlags = f.entry.field.flags3;
            doc.entryLayouts.emplace_back(&e, f.entry);
            remember(f.entry.field.number, static_cast<int>(i));
            return true;
        }
        if (!usedByLayout(f.entry.field)) return true;
        const std::string table = storedFileName(doc.content.masterPath);
        return warn(kz::messageText(kStrFieldMissing, {std::string_view(typeName(type)), std::string_view(f.name), std::string_view(table)}));
    }

    bool calculation(const CalculationItem& c) {
        kz::FieldEntry* e = newEntry(c.entry, c.name);
        if (!e) return false;
        e->fieldFlags |= kz::kFfCalculation | kz::kFfUserDefined;
        e->tableSlot = c.table == 253 ? static_cast<std::uint8_t>(kz::kClassReport) : c.table;
        e->exprText = c.expression;
        e->description = c.comment;
        const int index = model.GetFieldIndex(e);
        remember(c.entry.field.number, index);
        if (c.parameter) {
            doc.entryParameters.emplace_back(e, *c.parameter);
            if (c.parameter->validation) parameters.emplace_back(index, *c.parameter);
        }
        return true;
    }

    bool total(const TotalItem& t) {
        kz::FieldEntry* e = newEntry(t.entry, t.name);
        if (!e) return false;
        e->kindFlags |= kz::kKfTotal;
        e->totalKind = t.kind;
        e->totalLevel = t.level;
        e->evalLevel = t.freq;
        e->totalCondText = t.condition;
        e->description = t.comment;
        e->tableSlot = kz::kClassReport;
        const int index = model.GetFieldIndex(e);
        remember(t.entry.field.number, index);
        pendingSources.emplace_back(index, t.source);
        return true;
    }

    bool duplicate(const DuplicateItem& d) {
        const int source = current(d.source);
        kz::FieldEntry* src = source >= 0 ? model.GetFieldEntry(source) : nullptr;
        if (!src) return true;   // a duplicate of a field that was not read is dropped
        kz::FieldEntry* e = model.DuplicateFieldEntry(*src);
        if (!e) return false;
        doc.entryLayouts.emplace_back(e, d.entry);
        remember(d.entry.field.number, model.GetFieldIndex(e));
        return true;
    }

    bool compileAll() {
        // Totals take their sources by stored number first.
        for (auto& [index, stored] : pendingSources) {
            kz::FieldEntry* e = model.GetFieldEntry(index);
            const int source = current(stored);
            if (source < 0) {
                if (!warn(kz::messageText(kStrTotalCannotEvaluate, {std::string_view(e->name)}))) return false;
                continue;
            }
            e->sourceIndex = source;
            if (const kz::FieldEntry* s = model.GetFieldEntry(source)) {
                e->tableSlot = s->tableSlot;
                if (!e->fieldFlags) e->fieldFlags = s->fieldFlags & kz::kFfTypeMask;
            }
        }
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            kz::FieldEntry& e = *model.fields[i];
            const bool used = (e.fieldFlags & kz::kFfUsed) != 0;
            if (e.isTotal()) {
                if (!e.totalCondText.empty() && kz::expr::recompileField(model, e, true) != 0) {
                    if (!warn(kz::messageText(kStrTotalConditionEdit, {std::string_view(e.name)}))) return false;
                }
            } else if ((e.fieldFlags & kz::kFfCalculation) && !e.isDuplicate() && e.code.empty()) {
                if (kz::expr::recompileField(model, e, true) != 0) {
                    res.uncompiled.push_back(static_cast<int>(i));
                    if (used && !warn(kz::messageText(kStrCalculationEdit, {std::string_view(e.name)}))) return false;
                }
            }
        }
        for (const auto& [index, p] : parameters) {
            kz::expr::CompileOutput out;
            if (kz::expr::compileExpression(model, *p.validation, out, nullptr) != 0) {
                const kz::FieldEntry* e = model.GetFieldEntry(index);
                if (!warn(kz::messageText(kStrParameterEdit, {std::string_view(e ? e->name : std::string())}))) return false;
            }
        }
        return true;
    }

    // Sort, group, band-line conditions and the record-copies field take
    // current positions; sort and group lists end at the first missing field.
    void resolveReferences() {
        bool cut = false;
        for (int i = 0; i < 8; ++i) {
            const int f = cut ? -1 : current(doc.content.sorts[i].field);
            if (f < 0) cut = true;
            doc.sortFields[i] = f;
        }
        cut = false;
        for (int i = 0; i < 8; ++i) {
            const int f = cut ? -1 : current(doc.content.groups[i].field);
            if (f < 0) cut = true;
            doc.groups[i].field = f;
        }
        for (int i = 0; i <= doc.lastBandLine && i < kMaxBandLinesInUse; ++i)
            if (doc.bandLines[i].band != kBandFree && doc.bandLines[i].conditionField >= 0)
                doc.bandLines[i].conditionField = current(doc.bandLines[i].conditionField);
    }

    void run() {
        clearRecordModel(model);
        doc.entryLayouts.clear();
        doc.entryParameters.clear();
        doc.fieldPlacements.clear();
        if (!openMaster()) {
            res.code = -1;
            return;
        }
        bool ok = true;
        for (const auto& s : doc.content.items) {
            ok = std::visit(
                [&](const auto& v) -> bool {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, DataFieldItem>) return dataField(v);
                    else if constexpr (std::is_same_v<T, CalculationItem>) return calculation(v);
                    else if constexpr (std::is_same_v<T, TotalItem>) return total(v);
                    else if constexpr (std::is_same_v<T, DuplicateItem>) return duplicate(v);
                    else return true;   // related tables: the data engine's relation reader
                },
                s.item);
            if (!ok) break;
        }
        if (!ok || !compileAll()) {
            res.code = -1;
            return;
        }
        resolveReferences();
    }
};

}  // namespace

void clearRecordModel(kz::CKzComposite& model) {
    model.ResetModel();
    while (!model.fields.empty()) model.DeleteFieldEntry(model.fields.back().get(), 2);
}

void storeModelIntoContent(CKzDoc& doc, kz::CKzComposite& model) {
    auto& c = doc.content;
    c.items.clear();
    if (const kz::TableSlot* master = model.Slot(0)) {
        c.masterPath = master->path;
        c.alias = master->alias;
        const std::string reportPath(doc.paths.get(kz::kPathReportFile));
        c.masterInReportDir = !reportPath.empty() &&
                              std::filesystem::path(reportPath).parent_path() == std::filesystem::path(master->path).parent_path();
    }
    const kz::UnitMetrics metrics = [&] {
        kz::UnitMetrics m;
        m.pixelsPerInchX = doc.screenDpiX;
        m.charsPerInch = doc.CharsPerInch();
        return m;
    }();
    auto placementOf = [&](int index) -> const FieldPlacement* {
        for (const auto& p : doc.fieldPlacements)
            if (p.field == index) return &p;
        return nullptr;
    };
    auto storedLayout = [&](const kz::FieldEntry* e) -> const PlacedEntry* {
        for (const auto& [key, layout] : doc.entryLayouts)
            if (key == e) return &layout;
        return nullptr;
    };
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const kz::FieldEntry& e = *model.fields[i];
        const FieldPlacement* placed = placementOf(static_cast<int>(i));
        const PlacedEntry* old = storedLayout(&e);
        PlacedEntry p = old ? *old : PlacedEntry{};
        bool used = old ? (old->field.flags & 0x8000u) == 0 : false;
        if (placed) {
            used = true;
            p.layout.line = static_cast<std::uint8_t>(placed->line);
            p.layout.left = kz::columnsToPixels(metrics, placed->column);
            p.layout.width = kz::columnsToPixels(metrics, std::max(placed->width, 1));
            p.hrow = static_cast<std::uint8_t>(std::clamp(placed->column, 0, 255));
            p.layout.hatt = placed->style;
        }
        p.field.number = static_cast<std::uint32_t>(i);
        p.field.flags = fieldFlagsToStored((e.fieldFlags & ~kz::kFfUsed) | (used ? static_cast<std::uint32_t>(kz::kFfUsed) : 0u));
        p.field.pic = e.picture;
        p.field.pic2 = e.format2;
        p.field.flags2 = e.useFlags;
        p.field.flags3 = e.optionFlags;
        p.field.length = static_cast<std::uint32_t>(std::max(e.displayWidth, 0));
        p.field.flagByte = e.kindFlags;
        p.field.decimals = e.decimals;
        std::string expression = e.exprText;
        while (!expression.empty() && expression.back() == ' ') expression.pop_back();
        if (e.isDuplicate()) {
            c.items.push_back({DuplicateItem{p, e.sourceIndex}});
        } else if (e.isTotal()) {
            std::string condition = e.totalCondText;
            while (!condition.empty() && condition.back() == ' ') condition.pop_back();
            const std::int32_t condKind = condition.empty() ? 0 : static_cast<std::int32_t>(kz::kFfLogical);
            c.items.push_back({TotalItem{p, e.sourceIndex, e.totalKind, e.totalLevel, e.evalLevel, condKind, condition, e.name, e.description},
                               true});
        } else if (e.fieldFlags & kz::kFfCalculation) {
            const std::uint8_t table = e.tableSlot >= kz::kClassNoTable ? 253 : e.tableSlot;
            std::optional<ParameterData> parameter;
            if (e.optionFlags & 0x10u) {
                parameter = ParameterData{};
                for (const auto& [key, data] : doc.entryParameters)
                    if (key == &e) parameter = data;
            }
            c.items.push_back({CalculationItem{p, table, e.name, e.description, expression, parameter}});
        } else if (used && e.tableSlot == 0) {
            c.items.push_back({DataFieldItem{p, e.name}});   // only placed data fields are stored
        }
    }
    for (int i = 0; i < 8; ++i) {
        c.sorts[i] = SortOrder{doc.sortFields[i], doc.sortDirections[i]};
        c.groups[i].field = doc.groups[i].field;
        c.groups[i].flags = doc.groups[i].flags1;
    }
}

ModelLoadResult loadContentIntoModel(CKzDoc& doc, kz::CKzComposite& model) {
    Loader loader(doc, model);
    loader.run();
    return loader.res;
}

}  // namespace kz::doc
