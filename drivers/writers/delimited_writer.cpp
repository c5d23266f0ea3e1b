/*
 * Writes values as lines of separated or fixed-width text. begin() puts out the names line if
 * wanted and comes before the first field(); next_ counts the values of the current line, choosing
 * the column and the separator, until endLine() resets it. Names and values alike pass through
 * value(), which converts, pads or quotes them.
 */
#include "drivers/writers/delimited_writer.h"

#include "platform/codepage/codepage.h"

namespace kz::exportw {

namespace {

// A value holding a quote, a line end or the separator is quoted. One look
// at each character: a value is written a million times in an export.
bool needsQuotes(std::string_view text, std::string_view separator) {
    // With a longer or empty separator the quote stands in, so the loop's last test adds nothing
    // and the search below handles the longer one.
    const char single = separator.size() == 1 ? separator[0] : '"';
    for (const char ch : text)
        if (ch == '"' || ch == '\r' || ch == '\n' || ch == single) return true;
    return separator.size() > 1 && text.find(separator) != std::string_view::npos;
}

}  // namespace

DelimitedWriter::DelimitedWriter(OutputSink& out, DelimitedFormat format, std::vector<DelimitedColumn> columns)
    : out_(out), format_(std::move(format)), columns_(std::move(columns)) {
    if (format_.kind == DelimitedKind::Tab) format_.separator = "\t";
    if (format_.kind == DelimitedKind::Comma) format_.separator = ",";
    if (format_.kind == DelimitedKind::FixedWidth) format_.separator.clear();
    if (format_.dosCharset) oemPage_ = codepage::defaultOemCodePage();
}

void DelimitedWriter::begin() {
    if (!format_.fieldNames) return;
    for (const auto& c : columns_) {
        DelimitedColumn names = c;
        names.quoted = true;  // names are texts
        if (next_ > 0) out_.write(format_.separator);
        value(c.name, names);
        ++next_;
    }
    endLine();
}

void DelimitedWriter::field(std::string_view text) {
    static const DelimitedColumn kLoose{};
    // Values past the last column are still written, with a default column's settings.
    const DelimitedColumn& c = next_ < columns_.size() ? columns_[next_] : kLoose;
    if (next_ > 0) out_.write(format_.separator);
    value(text, c);
    ++next_;
}

void DelimitedWriter::endLine() {
    out_.write("\r\n");
    next_ = 0;
}

void DelimitedWriter::value(std::string_view text, const DelimitedColumn& c) {
    if (oemPage_) {
        // Converted first, so widths and quotes are judged on the bytes written; scratch_ keeps
        // them alive while text points at them.
        scratch_ = codepage::ansiToOem(oemPage_, text);
        text = scratch_;
    }
    switch (format_.kind) {
    case DelimitedKind::FixedWidth: {
        // Width 5 turns abcdefg into abcde and pads abc with two blanks; without a width the text
        // goes out whole.
        const std::size_t w = c.width > 0 ? static_cast<std::size_t>(c.width) : text.size();
        out_.write(text.substr(0, w));
        for (std::size_t i = text.size(); i < w; ++i) out_.put(' ');
        return;
    }
    case DelimitedKind::Comma:
    case DelimitedKind::Tab:
    case DelimitedKind::CharacterSeparated: {
        bool quote = format_.kind == DelimitedKind::Comma && c.quoted;
        if (!quote) quote = needsQuotes(text, format_.separator);
        if (!quote) {
            out_.write(text);
            return;
        }
        // Written in pieces up to each quote, which is written again.
        out_.put('"');
        std::size_t from = 0;
        for (std::size_t q = text.find('"'); q != std::string_view::npos; q = text.find('"', q + 1)) {
            out_.write(text.substr(from, q + 1 - from));
            // The next piece starts at the quote just written, which doubles it: a"b goes out as
            // a" and then "b, inside the outer quotes.
            from = q;
        }
        out_.write(text.substr(from));
        out_.put('"');
        return;
    }
    }
}

}  // namespace kz::exportw
