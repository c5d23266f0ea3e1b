#pragma once
// Text that comes from outside the programs: a command line, a control or
// set file another program wrote, a caller of the run-time library. Inside,
// names are ANSI text (report files, control keys and the viewer's page
// hold them so); a Linux program writes UTF-8, a Windows program ANSI.
#include <string>
#include <string_view>

namespace kz::codepage {

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates,
// nothing above U+10FFFF). Plain ASCII is.
bool isUtf8(std::string_view text);
// The text as ANSI: well-formed UTF-8 is taken as UTF-8 (a character the
// page lacks becomes '?'); any other text is ANSI already and stays.
std::string ansiFromOutside(std::string_view text);

}  // namespace kz::codepage
