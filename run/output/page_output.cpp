/*
 * Holds the one shared do-nothing output, built on first use.
 */
#include "run/output/page_output.h"

namespace kz::run {

PageOutput& noPageOutput() {
    static PageOutput none;
    return none;
}

}  // namespace kz::run
