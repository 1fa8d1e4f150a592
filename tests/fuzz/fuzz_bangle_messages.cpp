// Any body under every id the bangle dialogs read, handed to each reader and to the gift rows
// (without their controls): a count the body cannot hold, a text without its end or a missing
// field must be refused without reading past the body.
#include <cstddef>
#include <cstdint>

#include "FuzzMessage.h"
#include "dialog/bangle/BangleRules.h"
#include "dialog/bangle/Bangle_local.h"
#include "net/MsgIds.h"

namespace fuzz_bangle_messages {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static bangle::CGiftRows rows;
    const uint8_t            pick = data[0];
    CMsg msg = FuzzMessage(static_cast<uint16_t>(MSG_BANGLE_BUY_ACK + 2 * (pick % 19)), data + 1,
                           size - 1);
    switch (pick % 8) {
        case 0:
            bangle::ReadCode(msg);
            break;
        case 1:
            rows.OnGifts(msg);
            rows.ShowFrom(pick % 7);
            break;
        case 2:
            bangle::ReadWorkshopBangle(msg);
            break;
        case 3:
            bangle::ReadBoxPage(msg);
            break;
        case 4:
            bangle::ReadShownBangle(msg);
            break;
        case 5:
            bangle::ReadCounts(msg);
            break;
        case 6:
            bangle::ReadCatalogue(msg);
            break;
        default:
            bangle::ReadForgeResult(msg);
            break;
    }
    return 0;
}

}  // namespace fuzz_bangle_messages
