/* The independent plain C decoder's entry (peer/independent_decode.c). */
#ifndef KZ_BENCH_INDEPENDENT_DECODE_H
#define KZ_BENCH_INDEPENDENT_DECODE_H

#ifdef __cplusplus
extern "C" {
#endif

struct independent_sums {
    double numbers;
    long long days, trues, text_bytes, high_bytes;
};

/* Decodes every field of every record of the table at path; 0, or -1 when
 * the table cannot be read. */
int independent_decode_scan(const char* path, struct independent_sums* sums, unsigned* records);

#ifdef __cplusplus
}
#endif

#endif
