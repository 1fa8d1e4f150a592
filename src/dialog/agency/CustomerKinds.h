#pragma once

// The star agency's customer kinds (63055): read by the customer dialog that shows them and by
// the agency state that gives new customers from them.

#include <cstdint>
#include <vector>

class CMsg;

// One customer kind of the shop (63055).
struct CAgencyCustomerKind {
    int32_t value = 0;
    int32_t kind  = 0;  // 1..4
};

namespace agency {

struct CustomerKindEntry {
    int32_t key = 0, value = 0, kind = 0;
};
struct CustomerKindsReply {
    int32_t                        result = 0;
    std::vector<CustomerKindEntry> entries;
};

// The whole reply into `out`; false, logged, when it comes short or its count runs past it.
bool ReadCustomerKinds(CMsg& msg, CustomerKindsReply& out);

}  // namespace agency
