/* Compiled as C99 only: the driver header must stay plain C. */
#include "platform/drivers/kz_driver_abi.h"

static int32_t openLine(KzPageContext* ctx, int32_t height, int32_t visible) {
    (void)ctx;
    return height > 0 && visible;
}

const KzDriverTable* kzAbiCCheckTable(void);
const KzDriverTable* kzAbiCCheckTable(void) {
    static KzDriverTable table;
    table.magic = kKzDriverMagic;
    table.abiVersion = kKzDriverAbiVersion;
    table.size = sizeof table;
    table.kind = kKzPageDriver;
    table.ord[kKzOrdOpenLine].openLine = openLine;
    return &table;
}
