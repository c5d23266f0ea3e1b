#pragma once
// The text data file and word merge writer: comma separated (texts quoted,
// quotes doubled), tab or character separated (a value is quoted only when
// it holds the separator, a quote or a line end), or fixed width (every
// value padded or cut to its column). Lines end with CR LF; the DOS
// character set writes the OEM code page.
#include <string>
#include <string_view>
#include <vector>

#include "drivers/writers/output_sink.h"

namespace kz::exportw {

enum class DelimitedKind { Comma = 1, Tab = 2, FixedWidth = 3, CharacterSeparated = 4 };

struct DelimitedColumn {
    std::string name;
    int width = 0;       // characters, for fixed width
    bool quoted = true;  // comma separated: a text column (numbers, dates and logicals are bare)
};

struct DelimitedFormat {
    DelimitedKind kind = DelimitedKind::Comma;
    std::string separator = ",";  // character separated: the user's text
    bool fieldNames = true;
    bool dosCharset = false;
};

class DelimitedWriter {
public:
    DelimitedWriter(OutputSink& out, DelimitedFormat format, std::vector<DelimitedColumn> columns);
    // The names line, when the format asks for it.
    void begin();
    // One value of the current line, in column order (texts are 8-bit ANSI).
    void field(std::string_view value);
    void endLine();
    const std::vector<DelimitedColumn>& columns() const { return columns_; }

private:
    void value(std::string_view text, const DelimitedColumn& column);
    OutputSink& out_;
    DelimitedFormat format_;
    std::vector<DelimitedColumn> columns_;
    std::size_t next_ = 0;
    int oemPage_ = 0;
    std::string scratch_;
};

}  // namespace kz::exportw
