// The grouped PDF as a program using Qt plainly writes it, the peer of
// kzdrun printing grouped.kzd: the orders table's NAME, CITY, QTY, AMOUNT
// and ORDERED, the records stably ordered by CITY, a header line where a
// city begins, 52 lines a page, drawn with QPdfWriter. The table is read
// in order by 64 KiB read calls for the cities, then each record is read
// again in the grouped order.
//     bench_grouped_pdf_peer ORDERS.DBF out.pdf
#include <fcntl.h>
#include <unistd.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kLinesPerPage = 52;

// The place of a field within a record, counted from the record's first byte, which is the
// deletion mark and not part of a field.
struct Field {
    std::uint32_t offset = 0, width = 0;
};

// Strips blanks at both ends, since numbers are padded on the left and texts on the right. An
// all-blank field returns early, because substr from npos would throw.
std::string trimmed(const char* at, std::uint32_t width) {
    std::string s(at, width);
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// 19900101 as 01-Jan-90.
std::string shownDate(const char* at) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A blank date gives -16 * 10 - 16 = -176 here and so comes out as an empty text, and the
    // month index stays within the table.
    const int month = (at[4] - '0') * 10 + (at[5] - '0');
    if (month < 1 || month > 12) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%c%c-%s-%c%c", at[6], at[7], kMonths[month - 1], at[2], at[3]);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    // Qt is shown the program name only, so the two paths are not parsed as its options. It keeps
    // a reference to this count, which must outlive app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const int fd = ::open(argv[1], O_RDONLY);
    unsigned char head[32];
    if (fd < 0 || ::pread(fd, head, 32, 0) != 32) return 1;
    // The header's numbers are little-endian and are copied as they lie, which fits a
    // little-endian host.
    std::uint32_t count = 0;
    std::uint16_t headerLength = 0, recordLength = 0;
    std::memcpy(&count, head + 4, 4);
    std::memcpy(&headerLength, head + 8, 2);
    std::memcpy(&recordLength, head + 10, 2);
    std::vector<char> header(headerLength);
    if (::pread(fd, header.data(), headerLength, 0) != headerLength) return 1;
    std::map<std::string, Field> fields;
    // The descriptors hold no offset that is used here, so it is summed from the widths, starting
    // at 1 behind the deletion mark: after a first field of width 8 the second starts at 9. The
    // cast to unsigned keeps widths above 127 positive.
    for (std::uint32_t at = 32, offset = 1; at + 32 <= headerLength && header[at] != '\r'; at += 32) {
        const auto width = static_cast<std::uint8_t>(header[at + 16]);
        fields[std::string(&header[at], strnlen(&header[at], 11))] = {offset, width};
        offset += width;
    }
    const Field name = fields["NAME"], city = fields["CITY"], qty = fields["QTY"], amount = fields["AMOUNT"],
                ordered = fields["ORDERED"];

    // The cities in file order, then the records stably ordered by them.
    std::map<std::string, std::uint32_t> cityIds;
    std::vector<std::string> cityNames;
    std::vector<std::uint32_t> cityOf(count);
    // Rounded down to whole records, so that none straddles two reads: records of 213 bytes give
    // 307 to a block, 65391 bytes.
    std::vector<char> block(64 * 1024 / recordLength * recordLength);
    for (std::uint32_t first = 0; first < count;) {
        const std::uint32_t n = std::min<std::uint32_t>(count - first, block.size() / recordLength);
        const off_t at = headerLength + static_cast<off_t>(first) * recordLength;
        if (::pread(fd, block.data(), static_cast<std::size_t>(n) * recordLength, at) !=
            static_cast<ssize_t>(n) * recordLength)
            return 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            // The blank-padded bytes serve as the key; trimming waits until the text is drawn.
            const std::string c(&block[i * recordLength + city.offset], city.width);
            auto it = cityIds.find(c);
            if (it == cityIds.end()) {
                it = cityIds.emplace(c, static_cast<std::uint32_t>(cityNames.size())).first;
                cityNames.push_back(c);
            }
            cityOf[first + i] = it->second;
        }
        first += n;
    }
    // Ids follow first appearance while the map runs in byte order, so rank translates one to the
    // other. With Ashby met first and Bergen eighth, Bergen has id 7 but rank 1. The sort then
    // compares integers instead of texts.
    std::vector<std::uint32_t> rank(cityNames.size());
    std::uint32_t r = 0;
    for (const auto& [text, id] : cityIds) rank[id] = r++;
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rank[cityOf[a]] < rank[cityOf[b]]; });

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    // At 1200 dots an inch and without margins, a position is its distance in inches from the
    // paper's edge times 1200. The layout is set before the painter begins, so that it holds for
    // the first page too.
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    p.setFont(font);
    const double columns[] = {0.5, 3.6, 5.1, 6.1, 7.6};  // inches
    int line = 0;
    auto nextLine = [&]() -> double {
        // The page turns only when a further line is asked for, so a last page that is exactly
        // full leaves no blank one behind.
        if (line == kLinesPerPage) {
            writer.newPage();
            line = 0;
        }
        return (0.75 + 0.19 * line++) * 1200;
    };
    std::vector<char> record(recordLength);
    // No city has this id, so the first record gets a header line as well.
    std::uint32_t lastCity = UINT32_MAX;
    for (const std::uint32_t i : order) {
        if (::pread(fd, record.data(), recordLength, headerLength + static_cast<off_t>(i) * recordLength) !=
            recordLength)
            return 1;
        if (cityOf[i] != lastCity) {
            lastCity = cityOf[i];
            p.drawText(QPointF(columns[0] * 1200, nextLine()),
                       QString::fromLatin1(trimmed(&record[city.offset], city.width)));
        }
        // Taken once for the record, because each call moves down a line and the five columns must
        // share one baseline.
        const double y = nextLine();
        const std::string texts[] = {trimmed(&record[name.offset], name.width),
                                     trimmed(&record[city.offset], city.width), trimmed(&record[qty.offset], qty.width),
                                     trimmed(&record[amount.offset], amount.width), shownDate(&record[ordered.offset])};
        for (int c = 0; c < 5; ++c) p.drawText(QPointF(columns[c] * 1200, y), QString::fromLatin1(texts[c]));
    }
    // Finishes the PDF while the writer is still alive.
    p.end();
    ::close(fd);
    return 0;
}
