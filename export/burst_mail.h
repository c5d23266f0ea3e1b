#pragma once
// Handing on the parts of a burst export: each part mailed, under the
// export file's name, to the one address its records carried. A part whose
// records carried different addresses, or an address that is not valid, is
// refused rather than sent to one of them; a part without an address is
// not sent.
#include <string>
#include <vector>

#include "export/page_export.h"

namespace kz {

class ExportRunHost;
namespace doc {
struct MailOptions;
}

enum class PartAddress { Good, Empty, Differing, Invalid };

// The check of one part's addresses: each distinct value its records
// carried (a value may name several recipients).
PartAddress checkPartAddresses(const std::vector<std::string>& addresses);

struct BurstDelivery {
    int sent = 0;
    // One line for each part that was not sent: which part, and why.
    std::vector<std::string> notSent;
};

// Mails every part through the host's transport: the report's subject and
// message, the part's file attached under the name of `target`.
BurstDelivery mailBurstParts(const std::vector<ExportPart>& parts, const std::string& target,
                             const doc::MailOptions& options, ExportRunHost& host);

}  // namespace kz
