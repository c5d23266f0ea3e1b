// Edit Key of the Relate dialog: the Tandem key edited and its index built.
#include "dialogs/data/tandem_key.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dialogs/data/data_strings.h"
#include "dialogs/data/engine_error_box.h"
#include "dialogs/data/relations.h"
#include "dialogs/fields/key_expression.h"
#include "model/composite.h"
#include "model/relation_change.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/strings/string_table.h"
#include "xbase/tandem_keys.h"

namespace kz::data {

namespace {

constexpr const char* kCannotOpenTable = "Cannot open database file";
constexpr const char* kCannotCreateIndex = "Cannot create database index file";
constexpr std::size_t kMaxKeyExpression = 511;

// Low byte first, whatever the machine's own order: the bytes 0x41 0x01 give 0x0141, which is 321.
unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// dBASE 7 tables keep 48-byte descriptors with 32-character names after a
// 68-byte header.
bool isLevel7(unsigned char version) { return (version & 0x07) == 4; }

// The name is at most 32 characters, so each form fits the 96 bytes; snprintf would cut a longer
// one rather than overrun.
std::string fieldLine(const std::string& name, char type, unsigned width, unsigned decimals) {
    char line[96];
    switch (type) {
    case 'B': std::snprintf(line, sizeof line, "%s (Double/ %u)", name.c_str(), width); break;
    case 'C': std::snprintf(line, sizeof line, "%s (Char/ %u)", name.c_str(), width); break;
    case 'D': std::snprintf(line, sizeof line, "%s (Date/ %u)", name.c_str(), width); break;
    case 'L': std::snprintf(line, sizeof line, "%s (Logical)", name.c_str()); break;
    case 'N': {
        // The stored width counts the decimal point, so width 10 with 2 decimals shows as 7.2. The
        // width > decimals test keeps the unsigned subtraction from wrapping: width 2 with 2
        // decimals stays 2.2.
        const unsigned whole = decimals > 0 && width > decimals ? width - decimals - 1 : width;
        std::snprintf(line, sizeof line, "%s (Numeric/ %u.%u)", name.c_str(), whole, decimals);
        break;
    }
    case 'T': std::snprintf(line, sizeof line, "%s (Datetime/ %u)", name.c_str(), width); break;
    case 'Y': std::snprintf(line, sizeof line, "%s (Currency/ %u.%u)", name.c_str(), width, decimals); break;
    default: std::snprintf(line, sizeof line, "%s (Unknown/ %u)", name.c_str(), width); break;
    }
    return line;
}

// Clears the index path before the message, so the form never keeps an index that goes with an
// earlier table or key.
TandemKeyOutcome refuse(fields::CalcPrompts& prompts, RelateForm& form, std::string_view message, int focus) {
    form.indexPath.clear();
    prompts.error(message);
    return {false, focus};
}

}  // namespace

// One shared host whose editKey is the base version, so an edit through it ends like a cancel.
TandemKeyHost& noTandemKeyHost() {
    static TandemKeyHost none;
    return none;
}

// Reads the header directly: its length is at byte 8 and the record length at byte 10, and the
// descriptors follow the fixed part. A file shorter than 32 bytes gives nothing.
std::optional<std::vector<std::string>> tableFieldLines(const std::string& tablePath) {
    std::ifstream in(tablePath, std::ios::binary);
    unsigned char head[32];
    if (!in || !in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    const bool level7 = isLevel7(head[0]);
    const unsigned start = level7 ? 68 : 32;
    const unsigned size = level7 ? 48 : 32;
    const unsigned headerLength = le16(head + 8);
    // The header needs room for at least one byte after its fixed part. This also keeps
    // headerLength - start below from wrapping to a huge size.
    if (headerLength < start + 1 || le16(head + 10) < 1) return std::nullopt;
    std::string desc(headerLength - start, '\0');
    in.seekg(start);
    in.read(desc.data(), static_cast<std::streamsize>(desc.size()));
    // A file that ends early leaves fewer bytes than the header promised; only those read are
    // kept, and the loop stops at the last whole descriptor.
    desc.resize(static_cast<std::size_t>(in.gcount()));

    std::vector<std::string> lines;
    // Ends at the 0x0D mark or when no whole descriptor is left. Three 32-byte fields make a
    // header of 129 and 97 bytes here: positions 0, 32 and 64 are read, and 96 is past the last.
    for (std::size_t pos = 0; pos + size <= desc.size() && desc[pos] != '\x0D'; pos += size) {
        const auto* d = reinterpret_cast<const unsigned char*>(desc.data() + pos);
        const std::size_t nameWidth = level7 ? 32 : 11;
        std::string name(reinterpret_cast<const char*>(d), nameWidth);
        // A name that fills its whole width has no closing zero, so the width itself is the limit.
        name.resize(name.find('\0') == std::string::npos ? nameWidth : name.find('\0'));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const char type = static_cast<char>(level7 ? d[32] : d[11]);
        const unsigned width = level7 ? d[33] : d[16];
        const unsigned decimals = level7 ? d[34] : d[17];
        if (type == 'M') continue;
        lines.push_back(fieldLine(name, type, width, decimals));
    }
    return lines;
}

TandemKeyOutcome editTandemKey(CKzComposite& model, RelateForm& form, TandemKeyHost& host,
                               fields::CalcPrompts& prompts) {
    if (form.tablePath.empty()) return refuse(prompts, form, stringTableString(kStrSelectRelatedTable), kIdRelTable);
    // The default stays in the form even if a later step refuses: orders.dbf gives the alias
    // orders.
    if (form.alias.empty()) form.alias = std::filesystem::path(form.tablePath).stem().string();

    // The alias names the index file: it must be plain and not another
    // table's.
    RelationRequest request;
    request.tablePath = form.tablePath;
    request.alias = form.alias;
    request.editedSlot = form.edited > 0 ? model.GetRelationSlot(form.edited) : nullptr;
    if (const EngineError code = model.CheckRelationAlias(request); code != EngineError::Ok) {
        form.indexPath.clear();
        showEngineError(model, prompts, code);
        return {false, relationErrorFocus(request.locus)};
    }
    const auto index = TandemIndexPath(form.alias);
    if (!index) return refuse(prompts, form, kCannotCreateIndex, kIdRelEditKey);

    // Read before the editor opens, so a table that cannot be read is refused before the user
    // writes a key.
    const auto lines = tableFieldLines(form.tablePath);
    if (!lines) return refuse(prompts, form, kCannotOpenTable, kIdRelTable);
    // The index there (an earlier build) gives the key to start from.
    std::string expression;
    // A key that cannot be read from the old index is no error: its text is dropped and the editor
    // starts empty.
    if (files::isRegularFile(*index)) {
        std::string ignored;
        expression = fields::indexKeyExpression(model, index->string(), {}, &ignored).value_or(std::string());
    }
    if (!host.editKey(expression, *lines)) {
        form.indexPath.clear();
        return {false, 0};
    }
    // Cut and upper-cased before the keys are collected, so the index and the form hold the same
    // expression.
    if (expression.size() > kMaxKeyExpression) expression.resize(kMaxKeyExpression);
    expression = codepage::upper(expression);

    // Every record's key, then the file written whole over the old one: a
    // cancel or a failure leaves what was there.
    TandemProgress& progress = host.progress();
    TandemKeySet keys;
    TandemKeyError read = TandemKeyError::Ok;
    {
        progress.begin(std::filesystem::path(form.tablePath).filename().string(), form.alias);
        // The destructor ends the progress when the block closes, also on an exception, so its
        // dialog is gone before any message below appears.
        struct End {
            TandemProgress& p;
            ~End() { p.end(); }
        } end{progress};
        read = CollectTandemKeys(form.tablePath, expression, progress, keys);
    }
    // The user's own cancel shows no message and moves no focus; only the index path is cleared.
    if (read == TandemKeyError::Cancelled) {
        form.indexPath.clear();
        return {false, 0};
    }
    if (read == TandemKeyError::CannotOpenTable) return refuse(prompts, form, kCannotOpenTable, kIdRelTable);
    if (read != TandemKeyError::Ok) return refuse(prompts, form, kCannotCreateIndex, kIdRelEditKey);
    // Keys arrive in record order, but an index must hold them in key order; the layout says
    // whether they compare as numbers.
    keys.keys.sort(keys.layout.numeric);
    if (WriteNdxFile(*index, keys.layout, keys.keys) != NdxWriteResult::Ok)
        return refuse(prompts, form, kCannotCreateIndex, kIdRelEditKey);

    // Reached only after the file is written, so the form never names an index that failed to
    // build. An NDX file holds a single index, hence no tag.
    form.indexPath = index->string();
    form.tag.clear();
    form.tandemKey = expression;
    form.keyExpression = expression;
    return {true, 0};
}

}  // namespace kz::data
