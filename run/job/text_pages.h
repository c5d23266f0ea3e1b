#pragma once
// Lines of plain text onto the page output (the report specification
// listing): each line one output line in a fixed-pitch face at 10 points,
// a new page when less than 1/6 inch is left above the bottom margin.
#include <string>
#include <vector>

#include "run/output/page_output.h"
#include "run/pass/report_run.h"

namespace kz::run {

// The face the text lines print in ("Courier New"): its number in the
// faces, appended when it is not among them.
int textFaceNumber(std::vector<KzFontFace>& faces);

// PrintTextLines: the lines on pages, starting and ending every page; the
// host is asked for a cancel before each line. Answers the run state:
// kRunning when all went out, kCancelled, or kFailed when the output
// failed (the host told why).
int PrintTextLines(const std::vector<std::string>& lines, PageOutput& out, int font, RunHost& host = noRunHost());

}  // namespace kz::run
