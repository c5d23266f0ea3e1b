// Memo text reading over real memo files: line ends turned into word-wrap
// text, format codes, field references, the styled form, windows of any
// step, damaged memos, and the report's text file as a source of blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/xbase_model.h"

namespace kz {
namespace {

using test::DbfBuilder;

std::string be(std::uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Fonts the report knows for the F code.
struct Fonts : RunHooks {
    std::vector<std::pair<int, unsigned>> notices;
    int findFontEntry(std::string_view face) override { return face == "Courier" ? 3 : -1; }
    void formatCodeApplied(int font, unsigned bits) override { notices.emplace_back(font, bits); }
};

// A table M (NAME C10, NOTE M10) whose memos are written as dBASE III
// (.DBT, text up to 0x1A) or FoxPro (.FPT, blocks with a length) memos.
struct Memo : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    Fonts fonts;
    FieldEntry* note = nullptr;

    void write(const std::vector<std::string>& memos, bool fox = false, const std::string& name = "Alpha") {
        DbfBuilder b;
        b.version = fox ? 0xF5 : 0x83;
        b.fields = {{"NAME", 'C', 10}, {"NOTE", 'M', 10}};
        std::string memo;
        if (fox) {
            const int block = 64;
            memo = be(0, 4) + std::string(2, '\0') + be(block, 2);
            memo.resize(512, '\0');
            for (const auto& m : memos) {
                const std::size_t at = memo.size() / block;
                b.records.push_back(b.record({name, m.empty() ? "" : std::to_string(at)}));
                if (m.empty()) continue;
                memo += be(1, 4) + be(static_cast<std::uint32_t>(m.size()), 4) + m;
                memo.resize((memo.size() + block - 1) / block * block, '\0');
            }
        } else {
            memo.assign(512, '\0');
            for (const auto& m : memos) {
                const std::size_t at = memo.size() / 512;
                std::string pointer = m.empty() ? "" : std::to_string(at);
                pointer.insert(0, 10 - pointer.size(), ' ');
                b.records.push_back(b.record({name, pointer}));
                if (m.empty()) continue;
                memo += m + "\x1A\x1A";
                memo.resize((memo.size() + 511) / 512 * 512, '\0');
            }
        }
        test::writeFile(dir / "M.DBF", b.bytes());
        test::writeFile(dir / (fox ? "M.FPT" : "M.DBT"), memo);
        std::string path = (dir / "M.DBF").string();
        int slot = -1;
        ASSERT_EQ(test::xbase(model).mfopen(path, slot, true, "M"), EngineError::Ok);
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        note = model.FindFieldByName("NOTE");
        ASSERT_NE(note, nullptr);
        model.runHooks = &fonts;
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        ASSERT_EQ(model.RewindToScopeStart(), 0);
    }
    void next() { ASSERT_EQ(model.ReadUntilAccepted(nullptr), EngineError::Ok); }
    // The whole memo, consuming `step` characters at a time.
    std::string text(int step, int* result = nullptr) {
        int r = model.mfgetmch(*note, note->value, 255, false);
        std::string out;
        for (int guard = 0; r == 0 && guard < 100000; ++guard) {
            const std::size_t length = std::strlen(note->textValue());
            if (length == 0) break;
            const std::size_t take = std::min<std::size_t>({static_cast<std::size_t>(step), length, 254});
            out.append(note->textValue(), take);
            if (take == length && length < 255) break;
            r = model.mfgetmch(*note, note->value, static_cast<int>(take), false);
        }
        if (result) *result = r;
        return out;
    }
    void TearDown() override { model.EndRecordAccess(); }
};

TEST_F(Memo, LineEndsCodesAndFieldReferences) {
    struct Case {
        const char* memo;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"one\ntwo", "one two"},           // a line feed joins
        {"one\n\ntwo", "one\n\ntwo"},      // two make a paragraph
        {"one\n\n\ntwo", "one\n\n\ntwo"},  // three give three line ends
        {"one\r\ntwo", "one\ntwo"},        // a hard return with MemoEd
        {"one\x8D\ntwo", "one two"},       // a soft return joins
        {"one \x8D\ntwo", "one two"},      // a blank before it is kept once
        {"a\rb\tc\x01"
         "d",
         "ab cd"},                               // a lone CR and controls dropped, a tab a blank
        {"a<<b", "a<b"},                         // two less-than signs
        {"<B>bold", "bold"},                     // a code prints nothing
        {"a<BN>b", "a<BN>b"},                    // an invalid code prints as written
        {"a<>b", "a<>b"},                        // so does an empty one
        {"<P1234>x", "<P1234>x"},                // too many digits
        {"<FCourier>x<FTimes>y", "x<FTimes>y"},  // an unknown font
        {"a<R>\nb\nc", "a\nb c"},           // hard line breaks
        {"x \\NAME y", "x Alpha y"},             // a reference ended by a blank
        {"x\\NAME\\y", "xAlphay"},               // ended by a backslash, which goes
        {"x\\M->NAME\ny", "xAlpha y"},           // a qualified name; the line feed joins after it
        {"x \\NOPE y", "x \\NOPE y"},            // no such field
        {"x \\NOTE y", "x \\NOTE y"},            // a memo cannot be inserted
        {"end\\NAME", "endAlpha"},               // a reference at the end
        {"end<B", "end"},                        // an open code at the end is applied
        {"ab\x1A"
         "cd",
         "ab"},                      // the end mark
        {"\x82t\x82", "\xE9t\xE9"},  // OEM text as ANSI
    };
    std::vector<std::string> memos;
    for (const auto& c : cases) memos.push_back(c.memo);
    for (bool fox : {false, true}) {
        SCOPED_TRACE(fox ? "FPT" : "DBT");
        write(memos, fox);
        for (const auto& c : cases) {
            next();
            EXPECT_EQ(text(255), c.text) << c.memo;
        }
        model.EndRecordAccess();
        model.ResetModel();
    }
}

TEST_F(Memo, WindowByWindowEqualsOnePass) {
    std::string big;
    for (int i = 0; i < 300; ++i) big += "word" + std::to_string(i) + (i % 7 == 0 ? "\r\n" : i % 5 == 0 ? "\n\n" : " ");
    big += "\\NAME <B>done";
    write({big, "", "short"});
    next();
    const std::string once = text(254);
    EXPECT_GT(once.size(), 1500u);
    EXPECT_EQ(once.substr(once.size() - 10), "Alpha done");
    for (int step : {1, 7, 100, 253}) EXPECT_EQ(text(step), once) << step;
    // Count-only reads it all and stores nothing.
    note->value[0] = 'Z';
    EXPECT_EQ(model.mfgetmch(*note, note->value, -1, false), 0);
    EXPECT_EQ(note->value[0], 'Z');
    // An empty memo, then a short one.
    next();
    EXPECT_EQ(text(255), "");
    next();
    EXPECT_EQ(text(255), "short");
}

TEST_F(Memo, TheStyledFormCarriesStyleAndSize) {
    write({"a<B>b<P10.5>c<D>d<IFCourier>e"});
    note->picture = 0x40;
    note->pointSize = 100;
    next();
    ASSERT_EQ(model.mfgetmch(*note, note->value, 255, true), 0);
    const std::uint8_t* t = note->value;
    const std::uint32_t* attrs = CKzComposite::GetMemoAttributeArray(note->value);
    ASSERT_NE(attrs, nullptr);
    const char chars[] = "abcde";
    const std::uint8_t styles[] = {0, 1, 1, 0, 2};
    const std::uint32_t sizes[] = {100, 100, 105, 100, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t[2 * i], chars[i]) << i;
        EXPECT_EQ(t[2 * i + 1], styles[i]) << i;
        EXPECT_EQ(attrs[i] >> 16, sizes[i]) << i;
    }
    EXPECT_EQ(attrs[4] & 0xFFFF, 3u);  // Courier
    EXPECT_EQ(t[10], 0);
    ASSERT_EQ(fonts.notices.size(), 4u);
    EXPECT_EQ(fonts.notices[0].second, unsigned(kFormatBold));
    EXPECT_EQ(fonts.notices[3], (std::pair<int, unsigned>{3, kFormatFont | kFormatItalic}));
}

TEST_F(Memo, AMemoCutShortIsAReadError) {
    write({"fine"}, true);
    // The block says 9000 bytes; the file ends long before.
    std::string bytes = test::readFile(dir / "M.FPT");
    bytes.replace(512 + 4, 4, be(9000, 4));
    bytes.resize(512 + 8 + 4);
    test::writeFile(dir / "M.FPT", bytes);
    next();
    int r = 0;
    text(255, &r);
    EXPECT_EQ(r, static_cast<int>(EngineError::MemoReadError));
    EXPECT_EQ(model.engine.errorTable, model.Slot(0));
}

// The report's text file: named blocks become memo fields.
struct TextFile : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    std::string path(const std::string& text) {
        test::writeFile(dir / "T.TXT", text);
        return (dir / "T.TXT").string();
    }
    std::vector<std::string> blocks() {
        std::vector<std::string> out;
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        EXPECT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        for (auto& f : model.fields) {
            if (f->tableSlot != kClassTextFile) continue;
            EXPECT_EQ(model.mfgetmch(*f, f->value, 255, false), 0);
            out.push_back(f->name + "=" + f->textValue());
        }
        model.EndRecordAccess();
        return out;
    }
};

TEST_F(TextFile, BlocksBecomeFields) {
    struct Case {
        std::string file;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {".A\n{x}\n.B\n{yy}\n", {"A=x", "B=yy"}},
        {".A\r\n{x}\r.B\n\r{yy}", {"A=x", "B=yy"}},  // every form of line end
        {"Plain prose\nover two lines", {"T=Plain prose over two lines"}},
        {"Prose first\n.A\n{x}", {"T=Prose first .A {x}"}},  // the error comes before any block
        {".Two words\n{a {b}", {"Two_words=a {b"}},          // a brace inside is text
        {"\f .A\n{}\n", {"T= .A {}"}},                       // a full stop after a blank is no name
        {".A\n{x}\n.B\n{never closed", {"A=x"}},             // an unclosed block is dropped
        {".N" + std::string(40, 'n') + "\n{z}", {"N" + std::string(31, 'n') + "=z"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(model.OpenTextFile(path(c.file), "T"), EngineError::Ok);
        EXPECT_EQ(blocks(), c.fields);
        model.DeleteTextBlockFields();
        model.CloseTextFile();
    }
}

TEST_F(TextFile, AStrayCharacterAfterABlockFailsWithNoFields) {
    EXPECT_EQ(model.OpenTextFile(path(".A\n{x}\nstray\n.B\n{y}"), "T"), EngineError::MemoReadError);
    EXPECT_TRUE(model.fields.empty());
    EXPECT_FALSE(model.textFile.file.isOpen());
    EXPECT_EQ(model.OpenTextFile((dir / "NONE.TXT").string(), "T"), EngineError::CannotOpenText);
}

}  // namespace
}  // namespace kz
