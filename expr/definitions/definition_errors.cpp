#include "expr/definitions/definition_errors.h"

#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

// Text ids of the codes 0 to 68; 0 marks a code without a text of its own.
constexpr unsigned kTextIds[kDefinitionErrorCount] = {
    660, 660,  661,  0,   662, 663, 664, 0,   0,   665,  // 0-9
    666, 667,  668,  669, 0,   670, 0,   671, 672, 609,  // 10-19
    673, 699,  923,  924, 619, 678, 679, 680, 681, 682,  // 20-29
    683, 684,  685,  922, 687, 921, 689, 690, 691, 692,  // 30-39
    693, 694,  695,  696, 655, 656, 711, 712, 713, 714,  // 40-49
    715, 716,  717,  718, 720, 906, 755, 756, 757, 758,  // 50-59
    759, 1426, 2550, 0,   0,   779, 780, 0,   784,       // 60-68
};

}  // namespace

unsigned definitionErrorTextId(int code) {
    if (code < 0 || code >= kDefinitionErrorCount || kTextIds[code] == 0) return kTextIds[0];
    return kTextIds[code];
}

unsigned definitionErrorTextId(int code, Edition edition) {
    if (edition == Edition::Sql) {
        switch (code) {
        case kErrFieldGone: return 2541;
        case kErrSqlJoinUntranslatable: return 2542;
        case kErrSqlExpUserSql: return 2543;
        case kErrSqlExpInUdf: return 2544;
        default: break;
        }
    }
    return definitionErrorTextId(code);
}

std::string definitionErrorText(int code, Edition edition) {
    unsigned id = definitionErrorTextId(code, edition);
    if (auto text = stringTableText(id)) return std::string(*text);
    // 619 belongs to the shell's table; until it is there the message is
    // still readable.
    if (id == 619) return "Insufficient memory";
    return messageText(id);
}

std::string definitionErrorText(int code) { return definitionErrorText(code, Edition::Xbase); }

std::string definitionErrorMessage(int code, std::string_view nameInError) {
    return formatMessage(definitionErrorText(code), {nameInError});
}

std::string definitionErrorMessage(int code, std::string_view nameInError, Edition edition) {
    return formatMessage(definitionErrorText(code, edition), {nameInError});
}

}  // namespace kz
