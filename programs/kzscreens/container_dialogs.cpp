// kzscreens entries: the database container's table lists (DBCTABLE from
// Master Table's "Tab&le...", DBCRELTABLE from the Relate dialog's table
// button) over a small container of our own, and the Tandem build's
// progress dialog (BuildIndex) part way through a build.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "dialogs/data/container_mode.h"
#include "dialogs/data/tandem_progress_dialog.h"
#include "document/kz_doc.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/ui/template_dialog.h"

#include "programs/kzscreens/modal_steps.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// ---- A small Visual FoxPro container: SALES.DBC with its memo file and
// three tables, written into a folder.

struct Column {
    const char* name;
    char type;
    std::uint8_t width;
    std::uint8_t decimals;
};

void put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::string padded(const std::string& text, std::size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}
std::string number(long value, std::size_t width) {
    std::string s = std::to_string(value);
    return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

// A Visual FoxPro table: header, descriptors, the container back-link and
// the records (each already laid out, without its deletion flag).
std::string foxTable(const std::vector<Column>& columns, const std::vector<std::string>& records, bool memo) {
    std::size_t recordLength = 1;
    for (const Column& c : columns) recordLength += c.width;
    const std::size_t headerLength = 32 + 32 * columns.size() + 1 + 263;
    std::string s(headerLength, '\0');
    s[0] = '\x30';
    s[1] = 126, s[2] = 12, s[3] = 16;
    put32(s, 4, static_cast<std::uint32_t>(records.size()));
    put16(s, 8, static_cast<std::uint32_t>(headerLength));
    put16(s, 10, static_cast<std::uint32_t>(recordLength));
    s[28] = static_cast<char>(memo ? 0x06 : 0x00);  // memo file; a container
    std::size_t offset = 1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t at = 32 + 32 * i;
        std::memcpy(&s[at], columns[i].name, std::strlen(columns[i].name));
        s[at + 11] = columns[i].type;
        put32(s, at + 12, static_cast<std::uint32_t>(offset));
        s[at + 16] = static_cast<char>(columns[i].width);
        s[at + 17] = static_cast<char>(columns[i].decimals);
        offset += columns[i].width;
    }
    s[32 + 32 * columns.size()] = '\x0D';
    for (const std::string& r : records) s += ' ' + padded(r, recordLength - 1);
    s += '\x1A';
    return s;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct SampleTable {
    const char* name;  // the container's name; the file is <name>.dbf
    std::vector<Column> columns;
    std::vector<const char*> longNames;
    std::vector<std::string> records;
};

// Writes the container and its tables; its path, or empty when a file
// could not be written.
std::string writeSampleContainer(const std::string& folder) {
    const std::vector<SampleTable> tables = {
        {"customer",
         {{"CUST_ID", 'N', 6, 0}, {"CUST_NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}},
         {"customer_id", "customer_name", "city"},
         {number(1, 6) + padded("Harbour Supplies", 30) + padded("Leeds", 20),
          number(2, 6) + padded("North Mill Traders", 30) + padded("York", 20)}},
        {"invoice",
         {{"INVOICE_NO", 'N', 6, 0}, {"CUST_ID", 'N', 6, 0}, {"AMOUNT", 'N', 10, 2}},
         {"invoice_number", "customer_id", "invoice_amount"},
         {number(1001, 6) + number(1, 6) + "    412.50", number(1002, 6) + number(2, 6) + "     98.00"}},
        {"product",
         {{"PROD_ID", 'N', 6, 0}, {"PROD_NAME", 'C', 30, 0}},
         {"product_id", "product_name"},
         {number(7, 6) + padded("Copper fittings", 30)}},
    };
    // The memo file: 64-byte blocks after a 512-byte header; each table's
    // property block holds its file's path.
    constexpr std::uint32_t kBlock = 64;
    std::string dct(512, '\0');
    std::vector<std::string> rows;
    const auto row = [&rows](std::int32_t id, std::int32_t parent, const char* type, const std::string& name,
                             std::uint32_t block) {
        std::string r(4 + 4 + 10 + 128 + 4, ' ');
        put32(r, 0, static_cast<std::uint32_t>(id));
        put32(r, 4, static_cast<std::uint32_t>(parent));
        r.replace(8, 10, padded(type, 10));
        r.replace(18, 128, padded(name, 128));
        put32(r, 146, block);
        rows.push_back(r);
    };
    row(1, 1, "Database", "Database", 0);
    std::int32_t id = 10;
    for (const SampleTable& t : tables) {
        const std::string file = std::string(t.name) + ".dbf";
        std::string block(kBlock, '\0');
        block[3] = 1;  // text
        put32(block, 4, 0);
        const std::uint32_t length = static_cast<std::uint32_t>(15 + file.size() + 1);
        for (int i = 0; i < 4; ++i)
            block[4 + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * (3 - i))) & 0xFF);
        block.replace(23, file.size(), file);
        const std::uint32_t number = static_cast<std::uint32_t>(dct.size() / kBlock);
        dct += block;
        const std::int32_t tableId = id;
        row(tableId, 1, "Table", t.name, number);
        for (const char* field : t.longNames) row(++id, tableId, "Field", field, 0);
        id += 10;
        if (!writeFile(folder + "/" + file, foxTable(t.columns, t.records, false))) return {};
    }
    const std::uint32_t next = static_cast<std::uint32_t>(dct.size() / kBlock);
    for (int i = 0; i < 4; ++i) dct[static_cast<std::size_t>(i)] = static_cast<char>((next >> (8 * (3 - i))) & 0xFF);
    dct[6] = 0, dct[7] = static_cast<char>(kBlock);
    const std::vector<Column> columns = {{"OBJECTID", 'I', 4, 0},
                                         {"PARENTID", 'I', 4, 0},
                                         {"OBJECTTYPE", 'C', 10, 0},
                                         {"OBJECTNAME", 'C', 128, 0},
                                         {"PROPERTY", 'M', 4, 0}};
    const std::string dbc = folder + "/SALES.DBC";
    if (!writeFile(folder + "/SALES.DCT", dct) || !writeFile(dbc, foxTable(columns, rows, true))) return {};
    return dbc;
}

// ---- The entries.

// Answers every file dialog with one path.
struct OnePath : kz::FileDialogs {
    std::string path;
    kz::FileDialogAnswer ask(const kz::FileDialogRequest&) override { return {true, path, false}; }
};

// Pictures the dialog of the template once it is up over the others (after
// act, when given, did its part on the dialog that is up), then cancels
// every dialog up.
void whenUp(kz::ScreenContext& c, const char* name, std::function<bool(QDialog*)> act = {}) {
    QTimer::singleShot(0, [&c, name, act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && act && act(d)) return;
        if (!d || d->objectName() != name) {
            whenUp(c, name, std::move(act));
            return;
        }
        c.grabModal();
        kz::cancelEveryDialog();
    });
}

// Clicks a button of a dialog.
void click(QDialog* d, int id) {
    if (auto* b = qobject_cast<QAbstractButton*>(kz::ui::dialogItem(d, id))) b->click();
}

// Master Table: "Tab&le..." and the container chosen in the file dialog;
// the container's tables are offered. Cancel everywhere: nothing changes.
const kz::ScreenRegistrar dbcTable("DBCTABLE", [](kz::ScreenContext& c) {
    OnePath files;
    files.path = writeSampleContainer(c.workFolder);
    if (files.path.empty()) return;
    kz::FileDialogs* old = kz::setFileDialogs(&files);
    c.manual = true;
    bool asked = false;
    whenUp(c, "DBCTABLE", [&asked](QDialog* d) {
        if (asked || d->objectName() != "Database") return false;
        asked = true;
        QTimer::singleShot(0, d, [d] { click(d, 214); });
        return false;
    });
    c.command(30600);
    kz::setFileDialogs(old);
});

// A report whose tables come from the container: the Relate dialog's table
// button lists the container's tables. Container mode is put back after.
const kz::ScreenRegistrar dbcRelTable("DBCRELTABLE", [](kz::ScreenContext& c) {
    kz::CKzDoc* doc = c.app.document();
    const std::string dbc = writeSampleContainer(c.workFolder);
    if (!doc || !doc->RecordModel() || dbc.empty()) return;
    kz::data::ContainerModeSession mode(*doc->RecordModel());
    if (mode.open(dbc).status != kz::ContainerStatus::Ok) return;
    c.manual = true;
    bool asked = false;
    whenUp(c, "DBCRELTABLE", [&asked](QDialog* d) {
        if (asked || d->objectName() != "DRelate") return false;
        asked = true;
        QTimer::singleShot(0, d, [d] { click(d, 217); });
        return false;
    });
    c.command(30610);
    mode.restore();
});

// The Tandem build over the master table, a little under half way.
const kz::ScreenRegistrar buildIndex("BuildIndex", [](kz::ScreenContext& c) {
    c.manual = true;
    kz::TandemProgressDialog progress(&c.frame);
    progress.begin("ORDERS.DBF", "orders");
    progress.recordRead(412, 1000);
    QDialog* d = progress.dialog();
    if (!d) return;
    QApplication::processEvents();
    c.grabbed = d->grab().save(QString::fromStdString(c.picturePath), "PNG");
    progress.end();
});

}  // namespace
