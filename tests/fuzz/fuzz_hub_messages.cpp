// Any body as the activity hub's and the event inquiry's replies, read whole as the dialogs
// read them: a count below zero or past what the body holds, or a missing field, is refused
// without reading past the body; a list never keeps more than 128 entries nor a text more than
// 127 bytes; a level index from the wire never reads past the threshold table.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "FuzzMessage.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "net/MsgIds.h"

namespace fuzz_hub_messages {

void CheckText(const std::string& text) {
    if (text.size() > eventinq::TEXT_MAX) {
        __builtin_trap();
    }
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const uint16_t IDS[] = {
        MSG_ACTIVE_DEGREE_INFO,    MSG_REFINE_INFO,       MSG_FLASH_SALE_INFO,
        MSG_FLASH_SALE_STATE,      MSG_EVENT_SIGN_UP_ACK, MSG_EVENT_CONTEST_LIST,
        MSG_EVENT_GIVE_FLOWER_ACK, MSG_EVENT_FLOWER_RANK, MSG_EVENT_MY_BETS};
    const uint16_t id  = IDS[data[0] % std::size(IDS)];
    CMsg           msg = FuzzMessage(id, data + 1, size - 1);
    switch (id) {
        case MSG_ACTIVE_DEGREE_INFO:
            if (const auto summary = hub::ReadSummary(msg)) {
                const int32_t level = hub::WalkLevel(summary->level, summary->experience);
                if (level < 0 || level > hub::LEVEL_TOP || summary->match.size() > 127) {
                    __builtin_trap();
                }
                hub::LevelText(level);
                hub::ExperienceToGo(level, summary->experience);
                hub::MatchRows(*summary);
            }
            break;
        case MSG_REFINE_INFO:
            if (const auto reply = refine::ReadInfoReply(msg)) {
                if (hub::CountSynthesis(refine::HeldFromInfo(*reply)) > refine::RECIPE_COUNT) {
                    __builtin_trap();
                }
            }
            break;
        case MSG_FLASH_SALE_INFO:
            if (const auto offer = hub::ReadOffer(msg)) {
                hub::DiscountText(offer->specialPrice, offer->remaining);
            }
            break;
        case MSG_FLASH_SALE_STATE:
            hub::ReadOfferState(msg);
            break;
        case MSG_EVENT_CONTEST_LIST:
            if (const auto list = eventinq::ReadContestList(msg)) {
                if (list->contests.size() > eventinq::LIST_MAX) {
                    __builtin_trap();
                }
                for (const eventinq::Contest& c : list->contests) {
                    CheckText(c.red);
                    CheckText(c.blue);
                    CheckText(c.third);
                    CheckText(c.winner);
                    eventinq::TimeText(c.time);
                }
            }
            break;
        case MSG_EVENT_FLOWER_RANK:
            if (const auto rank = eventinq::ReadFlowerRank(msg)) {
                if (rank->entries.size() > eventinq::LIST_MAX) {
                    __builtin_trap();
                }
                for (const eventinq::RankEntry& e : rank->entries) {
                    CheckText(e.supported);
                    CheckText(e.giver);
                }
            }
            break;
        case MSG_EVENT_MY_BETS:
            if (const auto bets = eventinq::ReadBetList(msg)) {
                if (bets->bets.size() > eventinq::LIST_MAX) {
                    __builtin_trap();
                }
                for (const eventinq::Bet& b : bets->bets) {
                    CheckText(b.description);
                    CheckText(b.winner);
                    CheckText(b.chosen);
                }
            }
            break;
        default: {
            int32_t result = 0;
            msg.ReadData(&result, 4);
            eventinq::SignUpText(result);
            eventinq::GiveFlowerText(result);
            break;
        }
    }
    // The hub itself applies any of its replies, without a screen.
    static CActiveDegreeDlg s_hub;
    msg.Clear();
    s_hub.OnMsg(&msg);
    s_hub.Update();
    return 0;
}

}  // namespace fuzz_hub_messages
