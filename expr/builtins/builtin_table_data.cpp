// Generated from the function list; keep rows in code order.
// clang-format off
#include "expr/builtins/builtin_table.h"
#include "expr/builtins/builtins_routines.h"

namespace kz::expr {
namespace {

// Expands to two initialisers, so one use fills both evaluate and size of a row: KZ_ROUTINES(Min)
// becomes &evalMin, &sizeMin. The token has to match the routine names, not the row's name string:
// row 123 has an empty name and uses DteaddDateTime. Reserved rows write nullptr twice instead.
// The macro is undefined again after the tables.
#define KZ_ROUTINES(n) &eval##n, &size##n

// A count byte of 0 selects the CASE rules instead of a fixed list. No kind byte follows, so a
// reader must not touch list[1]. formatPrototype tests for 0 first and prints the general value
// type with three dots.
const std::uint8_t kArgs_00[] = {0x00};
// The first byte counts the kinds after it, and the array's name spells its bytes, so a changed
// byte calls for a new array. Rows share these lists by pointer: an edit here would alter EXP,
// INT, LOG, SQRT, SPACE, CHR, ABS and SPELLNUM at once, in both tables.
const std::uint8_t kArgs_01_01[] = {0x01, 0x01};
// One character argument, shared by rows with different results: LEN answers a number (0x01),
// UPPER characters (0x04), CTOD a date (0x07) and ISALPHA a logical (0x41). The result type
// belongs to the row and not to the list.
const std::uint8_t kArgs_01_04[] = {0x01, 0x04};
// Kind 0x05 is kArgFieldName and has a type name of its own in prototypes. PREVIOUS uses the list
// in both tables, ISNULL in the SQL table alone.
const std::uint8_t kArgs_01_05[] = {0x01, 0x05};
// A function without arguments still has a count of 1, with kArgNothing as its kind, because a
// count of 0 would mean the CASE rules. argumentTypeName answers an empty text for 0x06, so row 18
// prints as DATE().
const std::uint8_t kArgs_01_06[] = {0x01, 0x06};
// kArgDate has the same value as kResultDate, which lets argumentTypeName serve argument and
// result bytes with one case.
const std::uint8_t kArgs_01_07[] = {0x01, 0x07};
// The table alias is mandatory here. DELETED, RECCOUNT and SCANNING use the list in the Xbase
// table; the SQL table holds reserved rows at their codes 74, 80 and 81.
const std::uint8_t kArgs_01_08[] = {0x01, 0x08};
// argumentTypeName has no case for kArgNoMemoNoAlias, so the prototype of ERROR shows the general
// value type and does not reveal the restriction.
const std::uint8_t kArgs_01_10[] = {0x01, 0x10};
// kArgNoAlias, one bit away from the kind above but without the memo restriction. PERCOMP uses it
// in both tables, ISBLANK in the Xbase one and KZ in the SQL one.
const std::uint8_t kArgs_01_11[] = {0x01, 0x11};
// In a list 0x16 is kArgDateOrTime, while the same value in a row's result type is
// kResultDateTime. Which constant applies depends on where the byte stands. TODATE, TOTIME and
// DTTOC take this list.
const std::uint8_t kArgs_01_16[] = {0x01, 0x16};
// kArgDateTimeOrTime shares a case with 0x16 in argumentTypeName, so TTOC and DTTOC print the same
// argument type although their kinds differ.
const std::uint8_t kArgs_01_17[] = {0x01, 0x17};
// 0x81 is kArgOptional | kArgNumber. The count is still 1: it gives the number of kinds listed,
// not how many arguments a call must pass, so REPNAME may be called with none.
const std::uint8_t kArgs_01_81[] = {0x01, 0x81};
// 0x88 is an optional table alias, used by RECNO, DBF and LUPDATE in the Xbase table. RECNO of the
// SQL table takes the list with kArgNothing instead.
const std::uint8_t kArgs_01_88[] = {0x01, 0x88};
// Exactly two numbers, for MIN, MAX, ROUND and MOD. A longer row of values would need a repeating
// group, as INLIST has.
const std::uint8_t kArgs_02_01_01[] = {0x02, 0x01, 0x01};
// 0x9B is kArgOptional | kArgTimePicture: 0x9B & 0x1F gives 0x1B. That kind has no case in
// argumentTypeName, so STOC shows the general value type with the optional marker.
const std::uint8_t kArgs_02_01_9B[] = {0x02, 0x01, 0x9B};
// Kinds stand in the order the arguments are written. The last argument lies on top of the stack,
// so the routines of LEFT, RIGHT and REPLICATE pop the number before the characters.
const std::uint8_t kArgs_02_04_01[] = {0x02, 0x04, 0x01};
// Both arguments of FLIP are mandatory. Setting 0x80 in the second byte would give the list of
// CAPFIRST.
const std::uint8_t kArgs_02_04_04[] = {0x02, 0x04, 0x04};
// Kind 0x14 is kArgSqlAny and occurs in this list alone. Its one user is LIKE at code 83 of the
// SQL table; the Xbase table has a reserved row there.
const std::uint8_t kArgs_02_04_14[] = {0x02, 0x04, 0x14};
// 0x84 is kArgOptional | kArgCharacter, for CAPFIRST, SOUNDEX and WDCOUNT. The marker goes before
// or after the second type name, as the string table decides, and the first name stays bare.
const std::uint8_t kArgs_02_04_84[] = {0x02, 0x04, 0x84};
// The same optional time picture as in the list of STOC, but after characters instead of a number.
// CTOS answers a number, STOC characters.
const std::uint8_t kArgs_02_04_9B[] = {0x02, 0x04, 0x9B};
// Rows 41 to 48 share this list, the adding functions as well as the subtracting ones, so the
// direction lies in the routine and not in the kinds. OVER, NDOW and PDOW use it too.
const std::uint8_t kArgs_02_07_01[] = {0x02, 0x07, 0x01};
// Two mandatory dates for rows 49 to 52. The result type of those rows is a number, so it cannot
// be derived from the argument kinds.
const std::uint8_t kArgs_02_07_07[] = {0x02, 0x07, 0x07};
// The number may be left out, so DTOC, PAST and FUTURE accept one or two arguments. Without the
// 0x80 bit the form with the date alone would no longer fit the list.
const std::uint8_t kArgs_02_07_81[] = {0x02, 0x07, 0x81};
// TRANSFORM takes a value of kind kArgNoMemoNoAlias first and characters second. Its result is
// characters whatever the type of the first argument.
const std::uint8_t kArgs_02_10_04[] = {0x02, 0x10, 0x04};
// kArgInterval comes first and has its own type name in prototypes. DTEPART uses the list in both
// tables.
const std::uint8_t kArgs_02_1A_16[] = {0x02, 0x1A, 0x16};
// STR accepts one, two or three numbers. In this and the other lists the optional kinds stand at
// the end, so when arguments are left out from the right it stays clear which ones are missing.
const std::uint8_t kArgs_03_01_81_81[] = {0x03, 0x01, 0x81, 0x81};
// Two mandatory arguments and an optional number: SUBSTR may be called with two or three
// arguments.
const std::uint8_t kArgs_03_04_01_81[] = {0x03, 0x04, 0x01, 0x81};
// Differs from the list of SUBSTR in the type of the optional argument, characters (0x84) instead
// of a number (0x81), so WORD cannot share that list.
const std::uint8_t kArgs_03_04_01_84[] = {0x03, 0x04, 0x01, 0x84};
// Three mandatory character arguments for CDLL, which stands at code 104 in both tables.
const std::uint8_t kArgs_03_04_04_04[] = {0x03, 0x04, 0x04, 0x04};
// AT and STRCOUNT share the list but not the index flag, 1 for AT and 0 for STRCOUNT. Whether a
// function may stand in an index key is decided by the row.
const std::uint8_t kArgs_03_04_04_81[] = {0x03, 0x04, 0x04, 0x81};
// A date and two mandatory numbers. AGED answers a logical, so its row has 0x41 as the result
// type.
const std::uint8_t kArgs_03_07_01_01[] = {0x03, 0x07, 0x01, 0x01};
// 0x12 is kArgSameAsPrevious: the third argument follows the second and the second follows the
// first, so the type of the first settles all three for INRANGE.
const std::uint8_t kArgs_03_10_12_12[] = {0x03, 0x10, 0x12, 0x12};
// In IIF the third argument must have the type of the second, and the row's result type 0x12 is
// kResultAsLastArgument, so both branches and the result agree. The first kind, 0x11, does not
// itself demand a logical.
const std::uint8_t kArgs_03_11_11_12[] = {0x03, 0x11, 0x11, 0x12};
// Interval, number, then a date or time. Rows 119, 123 and 124 share it and differ in their
// result: 0x07, 0x16 and 0x17. A change here therefore has to suit three pairs of routines.
const std::uint8_t kArgs_03_1A_01_16[] = {0x03, 0x1A, 0x01, 0x16};
// DTEDIFF compares two values of kind kArgDateOrTime, so a second 0x16 stands where DTEADD has its
// number.
const std::uint8_t kArgs_03_1A_16_16[] = {0x03, 0x1A, 0x16, 0x16};
// The four arguments of STUFF are mandatory. Its routine pops them in reverse: characters, number,
// number, characters.
const std::uint8_t kArgs_04_04_01_01_04[] = {0x04, 0x04, 0x01, 0x01, 0x04};
// STRSEARCH takes three arguments and an optional fourth. Both of the last two are numbers, and
// only the 0x80 bit tells the optional one apart.
const std::uint8_t kArgs_04_04_04_01_81[] = {0x04, 0x04, 0x04, 0x01, 0x81};
// As long as the list of STRSEARCH, but the third kind is characters, so STRREP needs its own. The
// optional number again closes the list.
const std::uint8_t kArgs_04_04_04_04_81[] = {0x04, 0x04, 0x04, 0x04, 0x81};
// The longest list: five kinds after the count, the last one optional. CLOOKUP, DLOOKUP, LLOOKUP,
// NLOOKUP and DTLOOKUP share it in the Xbase table and differ in result type, 0x04, 0x07, 0x41,
// 0x01 and 0x16.
const std::uint8_t kArgs_05_10_04_04_04_84[] = {0x05, 0x10, 0x04, 0x04, 0x04, 0x84};
// Counts from 0x80 up mark a repeating group of 256 - count kinds. Here 256 - 255 = 1, so kind
// 0x10 repeats for as many values as the call to INLIST passes.
const std::uint8_t kArgs_FF_10[] = {0xFF, 0x10};

// A row's position is its function code, and the number in the trailing comment only repeats it.
// Dropping a row still compiles, since the end of the array is then zero-filled, but it moves the
// codes behind it down by one, and compiled code would call the wrong function. Reserved rows hold
// their places with an empty, non-null name, which does not stop the searches as nullptr would.
// Rows 123 and 124 are nameless for another reason: they have routines, but no name search can
// find them.
const BuiltinFuncEntry kXbaseTable[kBuiltinRowCount + 1] = {
    {"MIN", 2346, 2265, 0x01, kArgs_02_01_01, KZ_ROUTINES(Min), 1},  // 0
    {"MAX", 2345, 2260, 0x01, kArgs_02_01_01, KZ_ROUTINES(Max), 1},  // 1
    {"EXP", 2326, 2140, 0x01, kArgs_01_01, KZ_ROUTINES(Exp), 1},  // 2
    {"INT", 2332, 2180, 0x01, kArgs_01_01, KZ_ROUTINES(Int), 1},  // 3
    {"LOG", 2340, 2235, 0x01, kArgs_01_01, KZ_ROUTINES(Log), 1},  // 4
    {"ROUND", 2360, 2365, 0x01, kArgs_02_01_01, KZ_ROUTINES(Round), 0},  // 5
    {"SQRT", 2367, 2410, 0x01, kArgs_01_01, KZ_ROUTINES(Sqrt), 1},  // 6
    {"AT", 2306, 2035, 0x01, kArgs_03_04_04_81, KZ_ROUTINES(At), 1},  // 7
    {"LEN", 2338, 2215, 0x01, kArgs_01_04, KZ_ROUTINES(Len), 1},  // 8
    {"LOWER", 2342, 2245, 0x04, kArgs_01_04, KZ_ROUTINES(Lower), 1},  // 9
    {"UPPER", 2381, 2485, 0x04, kArgs_01_04, KZ_ROUTINES(Upper), 1},  // 10
    {"SPACE", 2365, 2395, 0x04, kArgs_01_01, KZ_ROUTINES(Space), 1},  // 11
    {"SUBSTR", 2375, 2450, 0x04, kArgs_03_04_01_81, KZ_ROUTINES(Substr), 1},  // 12
    {"TRIM", 2380, 2475, 0x04, kArgs_01_04, KZ_ROUTINES(Trim), 1},  // 13
    {"ASC", 2305, 2030, 0x01, kArgs_01_04, KZ_ROUTINES(Asc), 1},  // 14
    {"CHR", 2311, 2065, 0x04, kArgs_01_01, KZ_ROUTINES(Chr), 1},  // 15
    {"STR", 2368, 2415, 0x04, kArgs_03_01_81_81, KZ_ROUTINES(Str), 1},  // 16
    {"VAL", 2382, 2490, 0x01, kArgs_01_04, KZ_ROUTINES(Val), 1},  // 17
    {"DATE", 2316, 2090, 0x07, kArgs_01_06, KZ_ROUTINES(Date), 1},  // 18
    {"CDOW", 2310, 2060, 0x04, kArgs_01_07, KZ_ROUTINES(Cdow), 1},  // 19
    {"CMONTH", 2313, 2075, 0x04, kArgs_01_07, KZ_ROUTINES(Cmonth), 1},  // 20
    {"CTOD", 2315, 2085, 0x07, kArgs_01_04, KZ_ROUTINES(Ctod), 0},  // 21
    {"DAY", 2317, 2095, 0x01, kArgs_01_07, KZ_ROUTINES(Day), 1},  // 22
    {"DOW", 2322, 2120, 0x01, kArgs_01_07, KZ_ROUTINES(Dow), 0},  // 23
    {"DTOC", 2324, 2130, 0x04, kArgs_02_07_81, KZ_ROUTINES(Dtoc), 1},  // 24
    {"MONTH", 2349, 2285, 0x01, kArgs_01_07, KZ_ROUTINES(Month), 1},  // 25
    {"YEAR", 2387, 2515, 0x01, kArgs_01_07, KZ_ROUTINES(Year), 1},  // 26
    {"TIME", 2378, 2465, 0x04, kArgs_01_06, KZ_ROUTINES(Time), 0},  // 27
    {"PAGENO", 2351, 2305, 0x01, kArgs_01_06, KZ_ROUTINES(Pageno), 0},  // 28
    {"RECNO", 2356, 2340, 0x01, kArgs_01_88, KZ_ROUTINES(Recno), 0},  // 29
    {"ISALPHA", 2333, 2185, 0x41, kArgs_01_04, KZ_ROUTINES(Isalpha), 1},  // 30
    {"ISLOWER", 2335, 2195, 0x41, kArgs_01_04, KZ_ROUTINES(Islower), 1},  // 31
    {"ISUPPER", 2336, 2205, 0x41, kArgs_01_04, KZ_ROUTINES(Isupper), 1},  // 32
    {"LTRIM", 2343, 2250, 0x04, kArgs_01_04, KZ_ROUTINES(Ltrim), 1},  // 33
    {"RTRIM", 2362, 2380, 0x04, kArgs_01_04, KZ_ROUTINES(Rtrim), 1},  // 34
    {"LEFT", 2337, 2210, 0x04, kArgs_02_04_01, KZ_ROUTINES(Left), 1},  // 35
    {"RIGHT", 2358, 2355, 0x04, kArgs_02_04_01, KZ_ROUTINES(Right), 1},  // 36
    {"REPLICATE", 2357, 2345, 0x04, kArgs_02_04_01, KZ_ROUTINES(Replicate), 1},  // 37
    {"STUFF", 2372, 2435, 0x04, kArgs_04_04_01_01_04, KZ_ROUTINES(Stuff), 0},  // 38
    {"ABS", 2300, 2000, 0x01, kArgs_01_01, KZ_ROUTINES(Abs), 1},  // 39
    {"MOD", 2347, 2270, 0x01, kArgs_02_01_01, KZ_ROUTINES(Mod), 0},  // 40
    {"ADDDAYS", 2301, 2005, 0x07, kArgs_02_07_01, KZ_ROUTINES(Adddays), 0},  // 41
    {"ADDWKS", 2303, 2015, 0x07, kArgs_02_07_01, KZ_ROUTINES(Addwks), 0},  // 42
    {"ADDMONS", 2302, 2010, 0x07, kArgs_02_07_01, KZ_ROUTINES(Addmons), 0},  // 43
    {"ADDYRS", 2304, 2020, 0x07, kArgs_02_07_01, KZ_ROUTINES(Addyrs), 0},  // 44
    {"SUBDAYS", 2373, 2440, 0x07, kArgs_02_07_01, KZ_ROUTINES(Subdays), 0},  // 45
    {"SUBWKS", 2376, 2455, 0x07, kArgs_02_07_01, KZ_ROUTINES(Subwks), 0},  // 46
    {"SUBMONS", 2374, 2445, 0x07, kArgs_02_07_01, KZ_ROUTINES(Submons), 0},  // 47
    {"SUBYRS", 2377, 2460, 0x07, kArgs_02_07_01, KZ_ROUTINES(Subyrs), 0},  // 48
    {"DAYSBTWN", 2318, 2100, 0x01, kArgs_02_07_07, KZ_ROUTINES(Daysbtwn), 0},  // 49
    {"WKSBTWN", 2385, 2505, 0x01, kArgs_02_07_07, KZ_ROUTINES(Wksbtwn), 0},  // 50
    {"MONSBTWN", 2348, 2280, 0x01, kArgs_02_07_07, KZ_ROUTINES(Monsbtwn), 0},  // 51
    {"YRSBTWN", 2388, 2520, 0x01, kArgs_02_07_07, KZ_ROUTINES(Yrsbtwn), 0},  // 52
    {"WEEK", 2384, 2500, 0x01, kArgs_01_07, KZ_ROUTINES(Week), 0},  // 53
    {"DQTR", 2323, 2125, 0x07, kArgs_01_07, KZ_ROUTINES(Dqtr), 0},  // 54
    {"QTR", 2353, 2325, 0x01, kArgs_01_07, KZ_ROUTINES(Qtr), 0},  // 55
    {"IIF", 2329, 2165, 0x12, kArgs_03_11_11_12, KZ_ROUTINES(Iif), 0},  // 56
    {"INRANGE", 2331, 2175, 0x41, kArgs_03_10_12_12, KZ_ROUTINES(Inrange), 0},  // 57
    {"INLIST", 2330, 2170, 0x01, kArgs_FF_10, KZ_ROUTINES(Inlist), 0},  // 58
    {"FLIP", 2327, 2145, 0x04, kArgs_02_04_04, KZ_ROUTINES(Flip), 0},  // 59
    {"TRANSFORM", 2379, 2470, 0x04, kArgs_02_10_04, KZ_ROUTINES(Transform), 0},  // 60
    {"CAPFIRST", 2308, 2045, 0x04, kArgs_02_04_84, KZ_ROUTINES(Capfirst), 0},  // 61
    {"CASE", 2309, 2050, 0x12, kArgs_00, KZ_ROUTINES(Case), 0},  // 62
    {"ERROR", 2325, 2135, 0x41, kArgs_01_10, KZ_ROUTINES(Error), 0},  // 63
    {"SOUNDEX", 2364, 2390, 0x04, kArgs_02_04_84, KZ_ROUTINES(Soundex), 0},  // 64
    {"WDCOUNT", 2383, 2495, 0x01, kArgs_02_04_84, KZ_ROUTINES(Wdcount), 0},  // 65
    {"WORD", 2386, 2510, 0x04, kArgs_03_04_01_84, KZ_ROUTINES(Word), 0},  // 66
    {"SPELLNUM", 2366, 2400, 0x04, kArgs_01_01, KZ_ROUTINES(Spellnum), 0},  // 67
    {"PREVIOUS", 2352, 2320, 0x12, kArgs_01_05, KZ_ROUTINES(Previous), 0},  // 68
    {"COPY", 2314, 2080, 0x01, kArgs_01_06, KZ_ROUTINES(Copy), 0},  // 69
    {"QUERY", 2354, 2330, 0x15, kArgs_01_06, KZ_ROUTINES(Query), 0},  // 70
    {"STRSEARCH", 2371, 2430, 0x01, kArgs_04_04_04_01_81, KZ_ROUTINES(Strsearch), 0},  // 71
    {"STRCOUNT", 2369, 2420, 0x01, kArgs_03_04_04_81, KZ_ROUTINES(Strcount), 0},  // 72
    {"STRREP", 2370, 2425, 0x04, kArgs_04_04_04_04_81, KZ_ROUTINES(Strrep), 0},  // 73
    {"DELETED", 2320, 2110, 0x41, kArgs_01_08, KZ_ROUTINES(Deleted), 0},  // 74
    {"BLANKNUM", 2307, 2040, 0x01, kArgs_01_06, KZ_ROUTINES(Blanknum), 0},  // 75
    {"ISBLANK", 2334, 2190, 0x41, kArgs_01_11, KZ_ROUTINES(Isblank), 0},  // 76
    {"HISCOPE", 2328, 2160, 0x04, kArgs_01_06, KZ_ROUTINES(Hiscope), 0},  // 77
    {"LOSCOPE", 2341, 2240, 0x04, kArgs_01_06, KZ_ROUTINES(Loscope), 0},  // 78
    {"DBF", 2319, 2105, 0x04, kArgs_01_88, KZ_ROUTINES(Dbf), 0},  // 79
    {"RECCOUNT", 2355, 2335, 0x01, kArgs_01_08, KZ_ROUTINES(Reccount), 0},  // 80
    {"SCANNING", 2363, 2385, 0x41, kArgs_01_08, KZ_ROUTINES(Scanning), 0},  // 81
    {"LUPDATE", 2344, 2255, 0x07, kArgs_01_88, KZ_ROUTINES(Lupdate), 0},  // 82
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 83 reserved
    {"KZUNIN", 2361, 2375, 0x01, kArgs_01_06, KZ_ROUTINES(Kzunin), 0},  // 84
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 85 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 86 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 87 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 88 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 89 reserved
    {"RIPARAM", 2359, 2360, 0x04, kArgs_01_04, KZ_ROUTINES(Riparam), 0},  // 90
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 91 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 92 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 93 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 94 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 95 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 96 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 97 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 98 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 99 reserved
    {"CLOOKUP", 2312, 2070, 0x04, kArgs_05_10_04_04_04_84, KZ_ROUTINES(Clookup), 0},  // 100
    {"DLOOKUP", 2321, 2115, 0x07, kArgs_05_10_04_04_04_84, KZ_ROUTINES(Dlookup), 0},  // 101
    {"LLOOKUP", 2339, 2230, 0x41, kArgs_05_10_04_04_04_84, KZ_ROUTINES(Llookup), 0},  // 102
    {"NLOOKUP", 2350, 2295, 0x01, kArgs_05_10_04_04_04_84, KZ_ROUTINES(Nlookup), 0},  // 103
    {"CDLL", 2403, 2055, 0x04, kArgs_03_04_04_04, KZ_ROUTINES(Cdll), 0},  // 104
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 105 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 106 reserved
    {"LIBNAME", 2400, 2220, 0x04, kArgs_01_06, KZ_ROUTINES(Libname), 0},  // 107
    {"REPNAME", 2399, 2350, 0x04, kArgs_01_81, KZ_ROUTINES(Repname), 0},  // 108
    {"UDFNAME", 2404, 2480, 0x04, kArgs_01_06, KZ_ROUTINES(Udfname), 0},  // 109
    {"HALF", 2406, 2155, 0x01, kArgs_01_07, KZ_ROUTINES(Half), 0},  // 110
    {"MONLEN", 2408, 2275, 0x01, kArgs_01_07, KZ_ROUTINES(Monlen), 0},  // 111
    {"AGED", 2405, 2025, 0x41, kArgs_03_07_01_01, KZ_ROUTINES(Aged), 0},  // 112
    {"PAST", 2409, 2310, 0x41, kArgs_02_07_81, KZ_ROUTINES(Past), 0},  // 113
    {"FUTURE", 2410, 2150, 0x41, kArgs_02_07_81, KZ_ROUTINES(Future), 0},  // 114
    {"OVER", 2411, 2300, 0x41, kArgs_02_07_01, KZ_ROUTINES(Over), 0},  // 115
    {"NDOW", 2412, 2290, 0x07, kArgs_02_07_01, KZ_ROUTINES(Ndow), 0},  // 116
    {"PDOW", 2413, 2315, 0x07, kArgs_02_07_01, KZ_ROUTINES(Pdow), 0},  // 117
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 118 reserved
    {"DTEADD", 2414, 2126, 0x07, kArgs_03_1A_01_16, KZ_ROUTINES(Dteadd), 0},  // 119
    {"DTEDIFF", 2415, 2127, 0x01, kArgs_03_1A_16_16, KZ_ROUTINES(Dtediff), 0},  // 120
    {"TODATE", 2417, 2466, 0x07, kArgs_01_16, KZ_ROUTINES(Todate), 0},  // 121
    {"DTEPART", 2416, 2128, 0x01, kArgs_02_1A_16, KZ_ROUTINES(Dtepart), 0},  // 122
    {"", 2414, 2126, 0x16, kArgs_03_1A_01_16, KZ_ROUTINES(DteaddDateTime), 0},  // 123
    {"", 2414, 2126, 0x17, kArgs_03_1A_01_16, KZ_ROUTINES(DteaddTime), 0},  // 124
    {"TOTIME", 2418, 2467, 0x17, kArgs_01_16, KZ_ROUTINES(Totime), 0},  // 125
    {"DTTOC", 2419, 2131, 0x04, kArgs_01_16, KZ_ROUTINES(Dttoc), 0},  // 126
    {"TTOC", 2420, 2476, 0x04, kArgs_01_17, KZ_ROUTINES(Ttoc), 0},  // 127
    {"DTLOOKUP", 2421, 2129, 0x16, kArgs_05_10_04_04_04_84, KZ_ROUTINES(Dtlookup), 0},  // 128
    {"TTOS", 2422, 2478, 0x01, kArgs_01_17, KZ_ROUTINES(Ttos), 0},  // 129
    {"CTDT", 2423, 2082, 0x16, kArgs_01_04, KZ_ROUTINES(Ctdt), 0},  // 130
    {"CTOS", 2424, 2087, 0x01, kArgs_02_04_9B, KZ_ROUTINES(Ctos), 0},  // 131
    {"CTOT", 2425, 2088, 0x17, kArgs_01_04, KZ_ROUTINES(Ctot), 0},  // 132
    {"STOC", 2426, 2412, 0x04, kArgs_02_01_9B, KZ_ROUTINES(Stoc), 0},  // 133
    {"PERCOMP", 2427, 2413, 0x12, kArgs_01_11, KZ_ROUTINES(Percomp), 0},  // 134
    {"NOW", 2428, 2525, 0x16, kArgs_01_06, KZ_ROUTINES(Now), 0},  // 135
    {"LASTPAGE", 2429, 2530, 0x01, kArgs_01_06, KZ_ROUTINES(Lastpage), 0},  // 136
    {"REPORTPAGE", 2430, 2535, 0x01, kArgs_01_06, KZ_ROUTINES(Reportpage), 0},  // 137
    {nullptr, -1, 0, 0, nullptr, nullptr, nullptr, 0},
};

// The codes are the same as in the Xbase table, so a function found in both has one number. The
// rows differ at 29, where RECNO takes no alias, at 74 to 82, 100 to 103 and 128, which are
// reserved here, and at 83, 105, 106 and 118, where LIKE, SQLEXP, KZ and ISNULL stand in place of
// reserved rows. A change to a shared function has to be made in both tables, as nothing ties the
// two copies together.
const BuiltinFuncEntry kSqlTable[kBuiltinRowCount + 1] = {
    {"MIN", 2346, 2265, 0x01, kArgs_02_01_01, KZ_ROUTINES(Min), 1},  // 0
    {"MAX", 2345, 2260, 0x01, kArgs_02_01_01, KZ_ROUTINES(Max), 1},  // 1
    {"EXP", 2326, 2140, 0x01, kArgs_01_01, KZ_ROUTINES(Exp), 1},  // 2
    {"INT", 2332, 2180, 0x01, kArgs_01_01, KZ_ROUTINES(Int), 1},  // 3
    {"LOG", 2340, 2235, 0x01, kArgs_01_01, KZ_ROUTINES(Log), 1},  // 4
    {"ROUND", 2360, 2365, 0x01, kArgs_02_01_01, KZ_ROUTINES(Round), 0},  // 5
    {"SQRT", 2367, 2410, 0x01, kArgs_01_01, KZ_ROUTINES(Sqrt), 1},  // 6
    {"AT", 2306, 2035, 0x01, kArgs_03_04_04_81, KZ_ROUTINES(At), 1},  // 7
    {"LEN", 2338, 2215, 0x01, kArgs_01_04, KZ_ROUTINES(Len), 1},  // 8
    {"LOWER", 2342, 2245, 0x04, kArgs_01_04, KZ_ROUTINES(Lower), 1},  // 9
    {"UPPER", 2381, 2485, 0x04, kArgs_01_04, KZ_ROUTINES(Upper), 1},  // 10
    {"SPACE", 2365, 2395, 0x04, kArgs_01_01, KZ_ROUTINES(Space), 1},  // 11
    {"SUBSTR", 2375, 2450, 0x04, kArgs_03_04_01_81, KZ_ROUTINES(Substr), 1},  // 12
    {"TRIM", 2380, 2475, 0x04, kArgs_01_04, KZ_ROUTINES(Trim), 1},  // 13
    {"ASC", 2305, 2030, 0x01, kArgs_01_04, KZ_ROUTINES(Asc), 1},  // 14
    {"CHR", 2311, 2065, 0x04, kArgs_01_01, KZ_ROUTINES(Chr), 1},  // 15
    {"STR", 2368, 2415, 0x04, kArgs_03_01_81_81, KZ_ROUTINES(Str), 1},  // 16
    {"VAL", 2382, 2490, 0x01, kArgs_01_04, KZ_ROUTINES(Val), 1},  // 17
    {"DATE", 2316, 2090, 0x07, kArgs_01_06, KZ_ROUTINES(Date), 1},  // 18
    {"CDOW", 2310, 2060, 0x04, kArgs_01_07, KZ_ROUTINES(Cdow), 1},  // 19
    {"CMONTH", 2313, 2075, 0x04, kArgs_01_07, KZ_ROUTINES(Cmonth), 1},  // 20
    {"CTOD", 2315, 2085, 0x07, kArgs_01_04, KZ_ROUTINES(Ctod), 0},  // 21
    {"DAY", 2317, 2095, 0x01, kArgs_01_07, KZ_ROUTINES(Day), 1},  // 22
    {"DOW", 2322, 2120, 0x01, kArgs_01_07, KZ_ROUTINES(Dow), 0},  // 23
    {"DTOC", 2324, 2130, 0x04, kArgs_02_07_81, KZ_ROUTINES(Dtoc), 1},  // 24
    {"MONTH", 2349, 2285, 0x01, kArgs_01_07, KZ_ROUTINES(Month), 1},  // 25
    {"YEAR", 2387, 2515, 0x01, kArgs_01_07, KZ_ROUTINES(Year), 1},  // 26
    {"TIME", 2378, 2465, 0x04, kArgs_01_06, KZ_ROUTINES(Time), 0},  // 27
    {"PAGENO", 2351, 2305, 0x01, kArgs_01_06, KZ_ROUTINES(Pageno), 0},  // 28
    {"RECNO", 2356, 2340, 0x01, kArgs_01_06, KZ_ROUTINES(Recno), 0},  // 29
    {"ISALPHA", 2333, 2185, 0x41, kArgs_01_04, KZ_ROUTINES(Isalpha), 1},  // 30
    {"ISLOWER", 2335, 2195, 0x41, kArgs_01_04, KZ_ROUTINES(Islower), 1},  // 31
    {"ISUPPER", 2336, 2205, 0x41, kArgs_01_04, KZ_ROUTINES(Isupper), 1},  // 32
    {"LTRIM", 2343, 2250, 0x04, kArgs_01_04, KZ_ROUTINES(Ltrim), 1},  // 33
    {"RTRIM", 2362, 2380, 0x04, kArgs_01_04, KZ_ROUTINES(Rtrim), 1},  // 34
    {"LEFT", 2337, 2210, 0x04, kArgs_02_04_01, KZ_ROUTINES(Left), 1},  // 35
    {"RIGHT", 2358, 2355, 0x04, kArgs_02_04_01, KZ_ROUTINES(Right), 1},  // 36
    {"REPLICATE", 2357, 2345, 0x04, kArgs_02_04_01, KZ_ROUTINES(Replicate), 1},  // 37
    {"STUFF", 2372, 2435, 0x04, kArgs_04_04_01_01_04, KZ_ROUTINES(Stuff), 0},  // 38
    {"ABS", 2300, 2000, 0x01, kArgs_01_01, KZ_ROUTINES(Abs), 1},  // 39
    {"MOD", 2347, 2270, 0x01, kArgs_02_01_01, KZ_ROUTINES(Mod), 0},  // 40
    {"ADDDAYS", 2301, 2005, 0x07, kArgs_02_07_01, KZ_ROUTINES(Adddays), 0},  // 41
    {"ADDWKS", 2303, 2015, 0x07, kArgs_02_07_01, KZ_ROUTINES(Addwks), 0},  // 42
    {"ADDMONS", 2302, 2010, 0x07, kArgs_02_07_01, KZ_ROUTINES(Addmons), 0},  // 43
    {"ADDYRS", 2304, 2020, 0x07, kArgs_02_07_01, KZ_ROUTINES(Addyrs), 0},  // 44
    {"SUBDAYS", 2373, 2440, 0x07, kArgs_02_07_01, KZ_ROUTINES(Subdays), 0},  // 45
    {"SUBWKS", 2376, 2455, 0x07, kArgs_02_07_01, KZ_ROUTINES(Subwks), 0},  // 46
    {"SUBMONS", 2374, 2445, 0x07, kArgs_02_07_01, KZ_ROUTINES(Submons), 0},  // 47
    {"SUBYRS", 2377, 2460, 0x07, kArgs_02_07_01, KZ_ROUTINES(Subyrs), 0},  // 48
    {"DAYSBTWN", 2318, 2100, 0x01, kArgs_02_07_07, KZ_ROUTINES(Daysbtwn), 0},  // 49
    {"WKSBTWN", 2385, 2505, 0x01, kArgs_02_07_07, KZ_ROUTINES(Wksbtwn), 0},  // 50
    {"MONSBTWN", 2348, 2280, 0x01, kArgs_02_07_07, KZ_ROUTINES(Monsbtwn), 0},  // 51
    {"YRSBTWN", 2388, 2520, 0x01, kArgs_02_07_07, KZ_ROUTINES(Yrsbtwn), 0},  // 52
    {"WEEK", 2384, 2500, 0x01, kArgs_01_07, KZ_ROUTINES(Week), 0},  // 53
    {"DQTR", 2323, 2125, 0x07, kArgs_01_07, KZ_ROUTINES(Dqtr), 0},  // 54
    {"QTR", 2353, 2325, 0x01, kArgs_01_07, KZ_ROUTINES(Qtr), 0},  // 55
    {"IIF", 2329, 2165, 0x12, kArgs_03_11_11_12, KZ_ROUTINES(Iif), 0},  // 56
    {"INRANGE", 2331, 2175, 0x41, kArgs_03_10_12_12, KZ_ROUTINES(Inrange), 0},  // 57
    {"INLIST", 2330, 2170, 0x01, kArgs_FF_10, KZ_ROUTINES(Inlist), 0},  // 58
    {"FLIP", 2327, 2145, 0x04, kArgs_02_04_04, KZ_ROUTINES(Flip), 0},  // 59
    {"TRANSFORM", 2379, 2470, 0x04, kArgs_02_10_04, KZ_ROUTINES(Transform), 0},  // 60
    {"CAPFIRST", 2308, 2045, 0x04, kArgs_02_04_84, KZ_ROUTINES(Capfirst), 0},  // 61
    {"CASE", 2309, 2050, 0x12, kArgs_00, KZ_ROUTINES(Case), 0},  // 62
    {"ERROR", 2325, 2135, 0x41, kArgs_01_10, KZ_ROUTINES(Error), 0},  // 63
    {"SOUNDEX", 2364, 2390, 0x04, kArgs_02_04_84, KZ_ROUTINES(Soundex), 0},  // 64
    {"WDCOUNT", 2383, 2495, 0x01, kArgs_02_04_84, KZ_ROUTINES(Wdcount), 0},  // 65
    {"WORD", 2386, 2510, 0x04, kArgs_03_04_01_84, KZ_ROUTINES(Word), 0},  // 66
    {"SPELLNUM", 2366, 2400, 0x04, kArgs_01_01, KZ_ROUTINES(Spellnum), 0},  // 67
    {"PREVIOUS", 2352, 2320, 0x12, kArgs_01_05, KZ_ROUTINES(Previous), 0},  // 68
    {"COPY", 2314, 2080, 0x01, kArgs_01_06, KZ_ROUTINES(Copy), 0},  // 69
    {"QUERY", 2354, 2330, 0x15, kArgs_01_06, KZ_ROUTINES(Query), 0},  // 70
    {"STRSEARCH", 2371, 2430, 0x01, kArgs_04_04_04_01_81, KZ_ROUTINES(Strsearch), 0},  // 71
    {"STRCOUNT", 2369, 2420, 0x01, kArgs_03_04_04_81, KZ_ROUTINES(Strcount), 0},  // 72
    {"STRREP", 2370, 2425, 0x04, kArgs_04_04_04_04_81, KZ_ROUTINES(Strrep), 0},  // 73
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 74 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 75 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 76 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 77 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 78 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 79 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 80 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 81 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 82 reserved
    {"LIKE", 2401, 2225, 0x41, kArgs_02_04_14, KZ_ROUTINES(Like), 0},  // 83
    {"KZUNIN", 2361, 2375, 0x01, kArgs_01_06, KZ_ROUTINES(Kzunin), 0},  // 84
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 85 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 86 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 87 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 88 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 89 reserved
    {"RIPARAM", 2359, 2360, 0x04, kArgs_01_04, KZ_ROUTINES(Riparam), 0},  // 90
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 91 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 92 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 93 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 94 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 95 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 96 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 97 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 98 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 99 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 100 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 101 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 102 reserved
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 103 reserved
    {"CDLL", 2403, 2055, 0x04, kArgs_03_04_04_04, KZ_ROUTINES(Cdll), 0},  // 104
    {"SQLEXP", 1158, 2405, 0x01, kArgs_01_04, KZ_ROUTINES(Sqlexp), 0},  // 105
    {"KZ", 2402, 2370, 0x12, kArgs_01_11, KZ_ROUTINES(Kz), 0},  // 106
    {"LIBNAME", 2400, 2220, 0x04, kArgs_01_06, KZ_ROUTINES(Libname), 0},  // 107
    {"REPNAME", 2399, 2350, 0x04, kArgs_01_81, KZ_ROUTINES(Repname), 0},  // 108
    {"UDFNAME", 2404, 2480, 0x04, kArgs_01_06, KZ_ROUTINES(Udfname), 0},  // 109
    {"HALF", 2406, 2155, 0x01, kArgs_01_07, KZ_ROUTINES(Half), 0},  // 110
    {"MONLEN", 2408, 2275, 0x01, kArgs_01_07, KZ_ROUTINES(Monlen), 0},  // 111
    {"AGED", 2405, 2025, 0x41, kArgs_03_07_01_01, KZ_ROUTINES(Aged), 0},  // 112
    {"PAST", 2409, 2310, 0x41, kArgs_02_07_81, KZ_ROUTINES(Past), 0},  // 113
    {"FUTURE", 2410, 2150, 0x41, kArgs_02_07_81, KZ_ROUTINES(Future), 0},  // 114
    {"OVER", 2411, 2300, 0x41, kArgs_02_07_01, KZ_ROUTINES(Over), 0},  // 115
    {"NDOW", 2412, 2290, 0x07, kArgs_02_07_01, KZ_ROUTINES(Ndow), 0},  // 116
    {"PDOW", 2413, 2315, 0x07, kArgs_02_07_01, KZ_ROUTINES(Pdow), 0},  // 117
    {"ISNULL", 2407, 2200, 0x41, kArgs_01_05, KZ_ROUTINES(Isnull), 0},  // 118
    {"DTEADD", 2414, 2126, 0x07, kArgs_03_1A_01_16, KZ_ROUTINES(Dteadd), 0},  // 119
    {"DTEDIFF", 2415, 2127, 0x01, kArgs_03_1A_16_16, KZ_ROUTINES(Dtediff), 0},  // 120
    {"TODATE", 2417, 2466, 0x07, kArgs_01_16, KZ_ROUTINES(Todate), 0},  // 121
    {"DTEPART", 2416, 2128, 0x01, kArgs_02_1A_16, KZ_ROUTINES(Dtepart), 0},  // 122
    {"", 2414, 2126, 0x16, kArgs_03_1A_01_16, KZ_ROUTINES(DteaddDateTime), 0},  // 123
    {"", 2414, 2126, 0x17, kArgs_03_1A_01_16, KZ_ROUTINES(DteaddTime), 0},  // 124
    {"TOTIME", 2418, 2467, 0x17, kArgs_01_16, KZ_ROUTINES(Totime), 0},  // 125
    {"DTTOC", 2419, 2131, 0x04, kArgs_01_16, KZ_ROUTINES(Dttoc), 0},  // 126
    {"TTOC", 2420, 2476, 0x04, kArgs_01_17, KZ_ROUTINES(Ttoc), 0},  // 127
    {"", -1, 0, 0, nullptr, nullptr, nullptr, 0},  // 128 reserved
    {"TTOS", 2422, 2478, 0x01, kArgs_01_17, KZ_ROUTINES(Ttos), 0},  // 129
    {"CTDT", 2423, 2082, 0x16, kArgs_01_04, KZ_ROUTINES(Ctdt), 0},  // 130
    {"CTOS", 2424, 2087, 0x01, kArgs_02_04_9B, KZ_ROUTINES(Ctos), 0},  // 131
    {"CTOT", 2425, 2088, 0x17, kArgs_01_04, KZ_ROUTINES(Ctot), 0},  // 132
    {"STOC", 2426, 2412, 0x04, kArgs_02_01_9B, KZ_ROUTINES(Stoc), 0},  // 133
    {"PERCOMP", 2427, 2413, 0x12, kArgs_01_11, KZ_ROUTINES(Percomp), 0},  // 134
    {"NOW", 2428, 2525, 0x16, kArgs_01_06, KZ_ROUTINES(Now), 0},  // 135
    {"LASTPAGE", 2429, 2530, 0x01, kArgs_01_06, KZ_ROUTINES(Lastpage), 0},  // 136
    {"REPORTPAGE", 2430, 2535, 0x01, kArgs_01_06, KZ_ROUTINES(Reportpage), 0},  // 137
    {nullptr, -1, 0, 0, nullptr, nullptr, nullptr, 0},
};

#undef KZ_ROUTINES

}  // namespace

// Hands out a pointer to the first row of a constant array, so callers own nothing and may keep
// it. The length is not passed along: index 0 to 137, as builtinEntry checks, or walk until the
// name is nullptr, as the name searches do. A reserved row can come back through either way, so
// test its routines for null before a call.
const BuiltinFuncEntry* builtinTable(Edition edition) {
    // Any edition other than Sql gets the Xbase table, so a new edition value would work with the
    // Xbase functions until it has a table and a branch here.
    return edition == Edition::Sql ? kSqlTable : kXbaseTable;
}

}  // namespace kz::expr
