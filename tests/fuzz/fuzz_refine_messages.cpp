// Any body as the alchemy dialog's three replies, read and then applied as the dialog applies
// them: a count the body cannot hold or a missing field must be refused without reading past the
// body, a kind past the table must name no record, and the bookkeeping of a result must never
// wrap a count below zero.
#include <cstddef>
#include <cstdint>

#include "FuzzMessage.h"
#include "dialog/refine/RefineRules.h"
#include "net/MsgIds.h"

namespace fuzz_refine_messages {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t pick = data[0];
    switch (pick % 3) {
        case 0: {
            CMsg msg = FuzzMessage(MSG_REFINE_INFO, data + 1, size - 1);
            if (const std::optional<refine::InfoReply> reply = refine::ReadInfoReply(msg)) {
                if (2 + 2 * reply->entries.size() > size - 1 ||
                    refine::HeldFromInfo(*reply).size() != refine::KIND_COUNT) {
                    __builtin_trap();
                }
            }
            break;
        }
        case 1: {
            CMsg msg = FuzzMessage(MSG_REFINE_ACK, data + 1, size - 1);
            if (const std::optional<refine::RefineReply> reply = refine::ReadRefineReply(msg)) {
                if (reply->recipe >= refine::RECIPE_COUNT) {
                    break;
                }
                // Held counts and a choice from the same bytes: the counts never wrap.
                RefineHeld     held = MakeRefineHeld();
                refine::Choice choice;
                for (size_t i = 0; i < held.size() && 8 + i < size; ++i) {
                    held[i].count = static_cast<uint8_t>(data[8 + i] % 8);
                }
                choice.low        = pick % 5;
                choice.high       = (pick >> 3) % 5;
                choice.protection = static_cast<uint8_t>((pick >> 5) % 3);
                choice.k          = static_cast<uint8_t>((pick >> 6) % 3);
                const CRefineRecipe recipe(reply->recipe, (pick & 1) != 0);
                const RefineHeld    before = held;
                refine::ApplyResult(reply->result, choice, recipe, held);
                for (size_t i = 0; i < held.size(); ++i) {
                    if (held[i].count > before[i].count) {
                        __builtin_trap();
                    }
                }
            }
            break;
        }
        default: {
            CMsg msg = FuzzMessage(MSG_SHOP_BOUGHT, data + 1, size - 1);
            if (const std::optional<refine::BuyReply> reply = refine::ReadBuyReply(msg)) {
                const int32_t stone = refine::StoneOfShopItem(reply->item);
                if (stone >= refine::STONE_COUNT) {
                    __builtin_trap();
                }
                refine::BuyResultText(reply->result);
            }
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_refine_messages
