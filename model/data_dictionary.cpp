// Data-dictionary transfer files and the outside dictionary programs.
#include "model/data_dictionary.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/process/process.h"

namespace kz {

namespace {

constexpr std::size_t kExpressionPiece = 254;

std::string upper(std::string s) {
    codepage::upperInPlace(s.data(), s.size());
    return s;
}

// A table's file name after its folder (a stored path may use '\' or 'C:').
std::string fileNameOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void line(std::string& out, std::string_view text) {
    out += text;
    out += "\r\n";
}

bool hasIndexFile(const TableSlot& slot) {
    return !slot.indexPath.empty() && static_cast<unsigned char>(slot.indexPath[0]) != 0xFF;
}

bool isTableField(const FieldEntry& e, int slotIndex) {
    return e.tableSlot == slotIndex && !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate));
}

// A slot of the model holding a table with a path.
const TableSlot* tableWithPath(const CKzComposite& model, int slotIndex) {
    const TableSlot* slot = model.Slot(slotIndex);
    return slot && !slot->path.empty() ? slot : nullptr;
}

}  // namespace

char DictionaryTypeLetter(const FieldEntry& e) {
    const std::uint32_t f = e.fieldFlags;
    if (f & kFfNumeric) return 'N';
    if (f & kFfLogical) return 'L';
    if (f & kFfMemo) return 'M';
    if (f & kFfDate) return 'D';
    if (f & kFfTime) return 'T';
    if (f & kFfDateTime) return 'X';
    return 'C';
}

bool IsSafeDictionaryName(std::string_view name) {
    if (name.empty() || name.front() == '-') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string FieldTransferText(const CKzComposite& model, int slotIndex, std::string_view userName) {
    const TableSlot* slot = tableWithPath(model, slotIndex);
    if (!slot) return {};
    std::string out;
    line(out, userName);
    line(out, upper(fileNameOf(slot->path)));
    line(out, "X");
    char buf[128];
    for (const auto& entry : model.fields) {
        if (!entry || !isTableField(*entry, slotIndex)) continue;
        const char type = DictionaryTypeLetter(*entry);
        std::string l = upper(entry->name);
        l.resize(80, ' ');
        l += type;
        if (type == 'C')
            std::snprintf(buf, sizeof buf, "%10i%10s", static_cast<int>(entry->displayWidth), " ");
        else if (type == 'N')
            std::snprintf(buf, sizeof buf, "%10i%10i", static_cast<int>(entry->displayWidth),
                          static_cast<int>(entry->decimals));
        else
            std::snprintf(buf, sizeof buf, "%20s", " ");
        l += buf;
        line(out, l);
    }
    return out;
}

std::string IndexTransferText(const CKzComposite& model, int slotIndex, std::string_view keyExpression,
                              std::string_view userName) {
    const TableSlot* slot = tableWithPath(model, slotIndex);
    if (!slot || !hasIndexFile(*slot)) return {};
    std::string out;
    line(out, userName);
    line(out, upper(fileNameOf(slot->path)));
    line(out, upper(fileNameOf(slot->indexPath)));
    line(out, keyExpression);
    line(out, slot->tandem ? "F" : (!slot->tagName.empty() ? "M" : "S"));
    // The master table has no linking field (its slot's link number is
    // not one): it gets the letter of a field without a type.
    const FieldEntry* link = slotIndex > 0 ? model.GetFieldEntry(slot->linkField) : nullptr;
    line(out, std::string(1, link ? DictionaryTypeLetter(*link) : 'C'));
    line(out, slot->tagName);
    return out;
}

std::string CalcTransferText(const CKzComposite& model, const FieldEntry& calc, std::string_view userName) {
    const TableSlot* slot = calc.tableSlot < kMaxTables ? tableWithPath(model, calc.tableSlot) : nullptr;
    if (!slot) return {};
    const char type = DictionaryTypeLetter(calc);
    std::string out;
    line(out, userName);
    line(out, upper(fileNameOf(slot->path)));
    line(out, upper(calc.name));
    line(out, "");
    line(out, calc.description);
    line(out, std::string(1, type));
    line(out, std::to_string(calc.displayWidth));
    line(out, type == 'N' ? std::to_string(calc.decimals) : std::string());
    // The stored text keeps blanks after the expression as room for longer
    // names: they are no part of it (and would make lines of blanks).
    std::string_view expression(calc.exprText);
    expression = expression.substr(0, expression.find_last_not_of(' ') + 1);
    for (std::size_t at = 0; at < expression.size(); at += kExpressionPiece)
        line(out, expression.substr(at, kExpressionPiece));
    return out;
}

void DictionaryLauncher::start(const std::filesystem::path& folder, const std::string& program,
                               const std::vector<std::string>& args, const std::filesystem::path& transferFile) {
    process::SpawnOptions options;
    options.workingDirectory = folder;
    const auto pid = process::spawn(folder / program, args, options);
    if (!pid) {
        if (!transferFile.empty()) files::removeFile(transferFile);
        return;
    }
    if (transferFile.empty()) {
        process::detach(*pid);
        return;
    }
    // The transfer file goes once the command has read it and ended; the
    // designer goes on meanwhile.
    std::thread([pid = *pid, transferFile] {
        process::wait(pid);
        files::removeFile(transferFile);
    }).detach();
}

DictionaryLauncher& processDictionaryLauncher() {
    static DictionaryLauncher launcher;
    return launcher;
}

DataDictionaryUpkeep::DataDictionaryUpkeep(CKzComposite& model, DataDictionarySettings settings,
                                           DictionaryLauncher& launcher)
    : model_(model), settings_(std::move(settings)), launcher_(launcher) {}

bool DataDictionaryUpkeep::on() const {
    return settings_.enabled && settings_.dictionaryOption && settings_.folder.is_absolute() &&
           files::isDirectory(settings_.folder);
}

bool DataDictionaryUpkeep::runCommand(const char* command, const std::string& text) {
    if (text.empty()) return false;
    const std::filesystem::path program = settings_.folder / command;
    if (!files::isRegularFile(program) || ::access(program.c_str(), X_OK) != 0) return false;
    // A new private file of its own (made exclusively), whole and closed
    // before the command sees it: a write that fails removes it, so no
    // command ever reads half a transfer file.
    auto file = files::createWorkFile("dict", "tmp");
    if (!file) return false;  // no transfer file: the update is skipped
    const bool written = files::writeAll(file->fd, text.data(), text.size());
    const bool closed = ::close(file->fd) == 0;
    if (!written || !closed) {
        files::removeFile(file->path);
        return false;
    }
    launcher_.start(settings_.folder, command, {file->path.string()}, file->path);
    return true;
}

void DataDictionaryUpkeep::startViewer(const char* program, const std::vector<std::string>& args) {
    if (!on()) return;
    for (const auto& a : args)
        if (!IsSafeDictionaryName(a)) return;
    const std::filesystem::path path = settings_.folder / program;
    if (!files::isRegularFile(path) || ::access(path.c_str(), X_OK) != 0) return;
    launcher_.start(settings_.folder, program, args, {});
}

void DataDictionaryUpkeep::UpdateDataDictionary(int slotIndex, const std::string* keyExpression) {
    if (!on()) return;
    const TableSlot* slot = tableWithPath(model_, slotIndex);
    if (!slot) return;
    // The report dictionary's display attributes for the fields the report
    // does not use.
    for (const auto& entry : model_.fields) {
        if (!entry || !isTableField(*entry, slotIndex) || (entry->fieldFlags & kFfUsed)) continue;
        if (entry->dictDisplayWidth != 0) entry->displayWidth = entry->dictDisplayWidth;
        if (entry->dictPicture != 0) entry->picture = entry->dictPicture;
        if (entry->dictDecimals != 0) entry->decimals = static_cast<std::uint8_t>(entry->dictDecimals - 1);
        const int alignment = entry->dictAlignment == 'L'   ? 0
                              : entry->dictAlignment == 'C' ? 1
                              : entry->dictAlignment == 'R' ? 2
                                                            : -1;
        if (alignment >= 0) model_.host->setObjectAlignment(entry->listIndex, alignment);
    }
    runCommand("parvel", FieldTransferText(model_, slotIndex, settings_.userName));
    if (hasIndexFile(*slot))
        runCommand("parkin", IndexTransferText(model_, slotIndex, keyExpression ? *keyExpression : std::string(),
                                               settings_.userName));
}

void DataDictionaryUpkeep::UpdateDataDictionaryCalc(const FieldEntry& calc) {
    if (!on()) return;
    runCommand("parsum", CalcTransferText(model_, calc, settings_.userName));
}

bool DataDictionaryUpkeep::AddCalcToDictionary(const FieldEntry& calc) {
    return on() && runCommand("parsum", CalcTransferText(model_, calc, settings_.userName));
}

void DataDictionaryUpkeep::StartFieldViewer(const FieldEntry& field) {
    // A calculation of one table's fields belongs to that table and is
    // looked up there as its fields are; one of no table has no viewer.
    const TableSlot* slot = field.tableSlot < kMaxTables ? tableWithPath(model_, field.tableSlot) : nullptr;
    if (!slot) return;
    startViewer("colpeek.exe", {settings_.userName, upper(fileNameOf(slot->path)), upper(field.name)});
}

void DataDictionaryUpkeep::StartTableLinksViewer(const std::string& firstTable, const std::string& secondTable) {
    startViewer("joinscope.exe", {fileNameOf(firstTable), fileNameOf(secondTable)});
}

}  // namespace kz
