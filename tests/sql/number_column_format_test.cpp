// The display format a numeric result column starts with: decimals take
// their precision and scale, a floating column its declared scale or the
// general form that prints a value as stored, integers the width of their
// type's widest value.
#include <gtest/gtest.h>

#include <sqlext.h>

#include "services/number_format.h"
#include "sql/number_column_format.h"

namespace kz::sql {
namespace {

qe::ColumnInfo column(int sqlType, std::uint64_t size, int decimals, const char* typeName) {
    qe::ColumnInfo c;
    c.sqlType = sqlType;
    c.size = size;
    c.decimals = decimals;
    c.typeName = typeName;
    return c;
}

TEST(NumberColumnFormat, ByKindAndDeclaration) {
    constexpr std::uint32_t kGeneral = 0x3000 | kNumGeneral;
    const struct {
        qe::ColumnInfo column;
        const char* declared;
        int width, decimals;
        std::uint32_t picture;
    } cases[] = {
        // Decimals and money as before: precision and scale, at most 19
        // digits (a wider column gives up decimals) and 15 decimals.
        {column(SQL_NUMERIC, 19, 4, "numeric"), "", 19, 4, 12293},
        {column(SQL_NUMERIC, 30, 20, "numeric"), "", 19, 9, 12293},
        {column(SQL_DECIMAL, 18, 17, "decimal"), "", 16, 15, 12293},
        {column(SQL_NUMERIC, 5, 0, "numeric"), "", 5, 0, 12293},
        // Integers take their type's widest value with its sign.
        {column(SQL_INTEGER, 10, 0, "int4"), "", 11, 0, 12293},
        {column(SQL_BIGINT, 19, 0, "int8"), "", 20, 0, 12293},
        {column(SQL_SMALLINT, 5, 0, "int2"), "numeric(9,2)", 6, 0, 12293},
        {column(SQL_TINYINT, 3, 0, "tinyint"), "", 6, 0, 12293},
        // Floating columns: the declared scale (from the catalogue, or the
        // result's own type name), else the general form; the driver's
        // decimal digits of a floating column are no scale.
        {column(SQL_DOUBLE, 19, 0, "numeric"), "numeric(19,4)", 19, 4, 12293},
        {column(SQL_DOUBLE, 10, 0, "double(10, 2)"), "", 10, 2, 12293},
        {column(SQL_DOUBLE, 54, 0, "double precision"), "double precision", 20, 0, kGeneral},
        {column(SQL_DOUBLE, 17, 6, "numeric"), "", 20, 0, kGeneral},
        {column(SQL_FLOAT, 17, 0, "float8"), "", 20, 0, kGeneral},
        {column(SQL_REAL, 9, 0, "float4"), "", 20, 0, kGeneral},
        {column(SQL_DOUBLE, 54, 0, "REAL"), "float(8)", 20, 0, kGeneral},
        // A declaration that does not read as a scale is none.
        {column(SQL_DOUBLE, 54, 0, "x"), "numeric(4,5)", 20, 0, kGeneral},
        {column(SQL_DOUBLE, 54, 0, "x"), "numeric(a,2)", 20, 0, kGeneral},
        {column(SQL_DOUBLE, 54, 0, "x"), "numeric(9,2) array", 20, 0, kGeneral},
    };
    for (const auto& c : cases) {
        const NumberColumnFormat f = numberColumnFormat(qe::kindOfSqlType(c.column.sqlType), c.column, c.declared);
        EXPECT_EQ(f.width, c.width) << c.column.typeName << " " << c.declared;
        EXPECT_EQ(f.decimals, c.decimals) << c.column.typeName << " " << c.declared;
        EXPECT_EQ(f.picture, c.picture) << c.column.typeName << " " << c.declared;
    }
}

}  // namespace
}  // namespace kz::sql
