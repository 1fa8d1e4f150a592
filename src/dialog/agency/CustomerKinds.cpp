/*
 * Reads a nonzero result as a reply with no list; otherwise a counted run of 12-byte entries
 * follows, each a key, a value and a kind, and Done gives the final verdict.
 */
#include "dialog/agency/CustomerKinds.h"

#include "dialog/agency/AgencyReader.h"

namespace agency {

bool ReadCustomerKinds(CMsg& msg, CustomerKindsReply& out) {
    CAgencyReader in(msg);
    out.result = in.I32();
    if (out.result != 0) {
        return in.Done("customer kinds");
    }
    int32_t n = 0;
    if (!in.Count(n, 12, "customer kinds")) {
        return false;
    }
    out.entries.resize(static_cast<size_t>(n));
    for (CustomerKindEntry& e : out.entries) {
        e.key   = in.I32();
        e.value = in.I32();
        e.kind  = in.I32();
    }
    return in.Done("customer kinds");
}

}  // namespace agency
