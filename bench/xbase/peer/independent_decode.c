/* An independent plain C decoder of a dBASE table, the peer of the
 * engine's decode scan: it shares no code with the engine or the bench.
 * The table is read by 64 KiB read calls; every field of every record is
 * decoded and summed: text trimmed of its trailing blanks and put through
 * a code page table (IBM437 to Windows-1252, built once with iconv), numbers
 * parsed digit by digit, dates turned into day numbers (Julian day less
 * 2305508), logicals by their letter. Compiled -O3. */
#include "bench/xbase/peer/independent_decode.h"

#include <fcntl.h>
#include <iconv.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 65536, kMaxFields = 255 };

struct field {
    char type;
    unsigned offset, width;
};

static unsigned char oem_table[256];

static void build_oem_table(void) {
    static int built;
    if (built) return;
    built = 1;
    iconv_t cd = iconv_open("CP1252", "IBM437");
    const int usable = cd != (iconv_t)-1; /* iconv_open's failure value. NOLINT(performance-no-int-to-ptr) */
    for (int c = 0; c < 256; ++c) {
        char in = (char)c, out[8];
        char* ip = &in;
        char* op = out;
        size_t il = 1, ol = sizeof out;
        if (c < 128 || !usable || iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || op - out != 1)
            oem_table[c] = (unsigned char)(c < 128 ? c : '?');
        else
            oem_table[c] = (unsigned char)out[0];
        if (usable) iconv(cd, NULL, NULL, NULL, NULL);
    }
    if (usable) iconv_close(cd);
}

static const double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* A number field: blanks around, an optional sign, digits and a point.
 * Exact digits over an exact power of ten: the double nearest the text. */
static int parse_number(const unsigned char* p, unsigned n, double* value) {
    const unsigned char* end = p + n;
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    if (p == end) return 0;
    int negative = 0;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    unsigned long long digits = 0;
    int decimals = -1;
    for (; p < end; ++p) {
        if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + (unsigned)(*p - '0');
            if (decimals >= 0) ++decimals;
        } else {
            break;
        }
    }
    double v = (double)digits;
    if (decimals > 0) v /= kTens[decimals];
    *value = negative ? -v : v;
    return 1;
}

static long long day_number(int y, int m, int d) {
    const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    const long long jdn = d + (153 * mm + 2) / 5 + 365LL * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return jdn - 2305508;
}

static void decode_record(const unsigned char* rec, const struct field* fields, int count, struct independent_sums* s) {
    unsigned char text[256];
    for (int f = 0; f < count; ++f) {
        const unsigned char* b = rec + fields[f].offset;
        unsigned n = fields[f].width;
        switch (fields[f].type) {
        case 'C':
            while (n > 0 && b[n - 1] == ' ') --n;
            for (unsigned i = 0; i < n; ++i) {
                text[i] = oem_table[b[i]];
                s->high_bytes += text[i] >> 7;
            }
            s->text_bytes += n;
            break;
        case 'N':
        case 'F': {
            double v;
            if (parse_number(b, n, &v)) s->numbers += v;
            break;
        }
        case 'D':
            if (b[0] != ' ')
                s->days += day_number((b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0'),
                                      (b[4] - '0') * 10 + (b[5] - '0'), (b[6] - '0') * 10 + (b[7] - '0'));
            break;
        case 'L': s->trues += b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y'; break;
        default: break;
        }
    }
}

static int read_fully(int fd, unsigned char* to, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, to + got, n - got);
        if (r <= 0) break;
        got += (size_t)r;
    }
    return (int)got;
}

int independent_decode_scan(const char* path, struct independent_sums* s, unsigned* records) {
    static unsigned char block[kBlock];
    memset(s, 0, sizeof *s);
    *records = 0;
    build_oem_table();
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    unsigned char head[32];
    if (read_fully(fd, head, 32) != 32) {
        close(fd);
        return -1;
    }
    const unsigned count = head[4] | head[5] << 8 | head[6] << 16 | (unsigned)head[7] << 24;
    const unsigned header_length = head[8] | head[9] << 8, record_length = head[10] | head[11] << 8;
    struct field fields[kMaxFields];
    int nfields = 0;
    unsigned offset = 1;
    for (unsigned at = 32; at + 32 < header_length && nfields < kMaxFields; at += 32) {
        unsigned char d[32];
        if (read_fully(fd, d, 32) != 32 || d[0] == 0x0D) break;
        fields[nfields].type = (char)d[11];
        fields[nfields].offset = offset;
        fields[nfields].width = d[16];
        offset += d[16];
        ++nfields;
    }
    if (record_length == 0 || record_length > kBlock || lseek(fd, header_length, SEEK_SET) < 0) {
        close(fd);
        return -1;
    }
    /* Whole 64 KiB reads; a record cut by a block's end is completed at the
     * start of the buffer before the next read. */
    size_t held = 0;
    unsigned done = 0;
    while (done < count) {
        const ssize_t got = read(fd, block + held, kBlock - held);
        if (got <= 0) break;
        held += (size_t)got;
        size_t at = 0;
        while (held - at >= record_length && done < count) {
            decode_record(block + at, fields, nfields, s);
            at += record_length;
            ++done;
        }
        memmove(block, block + at, held - at);
        held -= at;
    }
    close(fd);
    *records = done;
    return 0;
}
