// The festive gift phase of the result screen: while a festive activity runs the local player
// may give red envelopes, chocolates or roses to the other players of the song, one button per
// row, for eight ticks of the counter after the rows are revealed; then the phase-over message
// goes once. The server answers the gifts; the dialog keeps the local stock.

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The dark and white ids go out as the first value of the chocolate message. OnGiftChocolate picks
// white when the stock's gender byte is not 0 and dark when it is 0.
constexpr uint32_t CHOCOLATE_DARK   = 101250;
constexpr uint32_t CHOCOLATE_WHITE  = 101251;
constexpr int32_t  REFUSAL_BOX_KIND = 1;

// Price of the drop item by its index 1..3, in each currency.
constexpr int32_t DROP_PRICES[3][3] = {{20000, 150, 2}, {20000, 150, 2}, {150000, 1000, 12}};

}  // namespace

// All five conditions must hold. Here the answer decides only what is seen: the counter digits and
// the timer of the gift phase show in such a room or in the lover kind, while the ticks themselves
// run on without them.
bool CStatisticDlg::IsPlainRoom() const {
    return m_room.keyMode == 0 &&
           (m_gameKind == STATIS_KIND_NORMAL || m_gameKind == STATIS_KIND_ITEM_REWARD) &&
           m_room.showTime == 0 && m_room.subKind == STATIS_SUB_NONE && m_room.familyBattle == 0;
}

// Opens the phase on the first run. The counter is the phase's state: 0 or more while gifts may
// still go, negative when there is no phase or it has run out. m_counterTime is taken here, before
// the rows are revealed, and StepGifts measures its first tick from it.
void CStatisticDlg::CreateGifts() {
    m_notSeated   = StatisSeatedPlayer(m_room.seatPlayers, m_room.localName) == nullptr ? 1 : 0;
    m_counterTime = Now();
    m_counter     = StatisOpenGiftCounters(m_room.festiveKind, m_stock);
    if (m_room.festiveKind == STATIS_FESTIVE_ROSES) {
        // The roses' countdown shows once the server says the phase has begun.
        m_counter = STATIS_COUNTERS - 1;
        if (IsPlainRoom() || m_room.gameKind == STATIS_KIND_LOVER) {
            layerctl::Show("timer", false);
            layerctl::Show("timerWord", false);
        }
    }
    for (int32_t i = 1; i <= STATIS_ROWS; ++i) {
        layerctl::Show(layerctl::FindNumbered("PlayerHead", i), false);
    }
    // The count chooser keeps the player's own chocolate, though the results never open it.
    if (auto* const chooser = layerctl::Find<Ctl2D::CCtlStatic>("WinSendDlg");
        chooser != nullptr && chooser->GetBackground() != nullptr) {
        const CPicFolderScope folder("Statis\\ValentineSendDlg\\");
        chooser->GetBackground()->SetAnimation(m_stock.gender != 0 ? "WhiteChocolate.an"
                                                                   : "DarkChocolate.an");
    }
    layerctl::Show("WinSendDlg", false);
}

// Every activity keeps the flag, but only roses have controls to switch. Flag 0 puts the counter
// at 0 and not at -1, so that the next tick in StepGifts takes it below zero and ends the phase
// through EndGiftPhase, which sends the over message and may unlock OK.
void CStatisticDlg::ShowGiftCountdown(uint8_t flag) {
    m_giftCountdown = flag;
    if (m_room.festiveKind != STATIS_FESTIVE_ROSES) {
        return;
    }
    if (flag != 0) {
        layerctl::Show(layerctl::FindNumbered("counter", STATIS_COUNTERS - 1), true);
        layerctl::Show("timer", true);
        layerctl::Show("timerWord", true);
        return;
    }
    m_counter = 0;
    for (int32_t k = 0; k < STATIS_COUNTERS; ++k) {
        layerctl::Show(layerctl::FindNumbered("counter", k), false);
    }
    layerctl::Show("timer", false);
    layerctl::Show("timerWord", false);
}

// Decides which gift buttons one row offers. A row without a place and the player's own row offer
// no envelope. Envelopes depend on the stock alone; the other gifts also depend on the two
// players' genders, and chocolates on the first drop item having been caught.
void CStatisticDlg::FillRowGifts(const StatisRow& row, int32_t index) {
    if (row.place == STATIS_NO_PLACE || row.nickname == m_room.localName) {
        StatisShowAndEnable("redbaoS", index, false);
        StatisShowAndEnable("redbaoB", index, false);
        return;
    }
    const uint8_t kind = m_room.festiveKind;
    if (kind == STATIS_FESTIVE_ENVELOPES) {
        StatisShowEnvelopeButtons(index, m_stock);
        return;
    }
    if (kind != STATIS_FESTIVE_ROSES && !(kind == STATIS_FESTIVE_CHOCOLATES && m_room.firstItemResult != 0)) {
        return;
    }
    const CPlayerInfo* const seated = StatisSeatedPlayer(m_room.seatPlayers, row.nickname);
    // The gender bytes are compared as zero or not zero, so 1 and 2 would count as the same. A
    // name that nobody is seated under gives false here.
    const bool sameGender = seated != nullptr && (seated->gender != 0) == (m_stock.gender != 0);
    if (kind == STATIS_FESTIVE_ROSES) {
        if (sameGender) {
            StatisShowAndEnable("GiftRose", index, false);
            StatisShowAndEnable("GiftChocolate", index, false);
            return;
        }
        StatisShowAndEnable("GiftRose", index, true);
        if (m_stock.gender == 0) {
            StatisShowAndEnable("GiftChocolate", index, false);
        }
        return;
    }
    if (sameGender) {
        StatisShowAndEnable("GiftRose", index, false);
    } else if (m_room.firstItemResult == 1) {
        StatisShowAndEnable("GiftRose", index, true);
    }
}

// Runs the phase frame by frame, but only in the channels that InChannelBelowMatch admits. Buttons
// whose stock is spent are hidden on each such frame, before the timing is looked at, because the
// stock also changes between ticks through clicks and server answers.
void CStatisticDlg::StepGifts(uint32_t now) {
    if (!InChannelBelowMatch()) {
        return;
    }
    const uint8_t kind = m_room.festiveKind;
    StatisHideSpentGiftButtons(kind, m_stock);
    if (kind == STATIS_FESTIVE_ROSES && m_room.firstItemResult == 0) {
        StatisHideRowButtons("GiftRose");
    }
    // A tick needs the rows revealed and more than 1000 ms since the last one; exactly 1000 ms is
    // not enough. Starting from 7, seven ticks bring the counter to 0 and the eighth to -1, which
    // ends the phase. After that the counter test keeps this block shut.
    if (kind >= STATIS_FESTIVE_ENVELOPES && kind <= STATIS_FESTIVE_ROSES && m_stage > STAGE_ROWS && m_counter >= 0 &&
        ClockElapsed(m_counterTime, now) > GIFT_TICK_MS) {
        layerctl::Show(layerctl::FindNumbered("counter", m_counter), false);
        --m_counter;
        if (m_counter >= 0) {
            layerctl::Show(layerctl::FindNumbered("counter", m_counter),
                           IsPlainRoom() || m_room.gameKind == STATIS_KIND_LOVER);
            m_counterTime = now;
            // OK is locked again on each tick, since EnableOk may have opened it in between.
            // EndGiftPhase is what gives it back.
            layerctl::Enable(m_ok, false);
        } else {
            EndGiftPhase();
        }
    }
    // In the partner challenge OK is held shut on every frame, whatever the gift phase did above.
    // Refused results are the exception, as OK is then the way off the empty screen.
    if (m_partnerChannel != 0 && !m_refused) {
        layerctl::Enable(m_ok, false);
    }
}

void CStatisticDlg::EndGiftPhase() {
    // The flag lets the over message out once, even if the end is reached again.
    if (m_giftOver != 0) {
        return;
    }
    m_giftOver = 1;
    layerctl::Show("timer", false);
    layerctl::Show("timerWord", false);
    const auto disable = [](const char* prefix) {
        for (int32_t i = 1; i <= STATIS_ROWS; ++i) {
            layerctl::Enable(layerctl::FindNumbered(prefix, i), false);
        }
    };
    switch (m_room.festiveKind) {
        case STATIS_FESTIVE_ENVELOPES:
            disable("redbaoS");
            disable("redbaoB");
            GameSend(CMsg(MSG_GIFT_ENVELOPE_OVER), 0);
            break;
        case STATIS_FESTIVE_CHOCOLATES:
            disable("GiftRose");
            disable("GiftChocolate");
            layerctl::Show("WinSendDlg", false);
            GameSend(CMsg(MSG_GIFT_CHOCOLATE_OVER), 0);
            break;
        // StepGifts ticks only for the three festive kinds, so coming from there this case means
        // roses.
        default:
            disable("GiftRose");
            GameSend(CMsg(MSG_GIFT_ROSE_OVER), 0);
            break;
    }
    // A room whose giftPhase is not 0 keeps OK locked here; EnableOk can still open it.
    if (m_room.giftPhase == 0) {
        layerctl::Enable(m_ok, true);
    }
}

// The name in the row of a gift button: its name ends with the row's digit 1..6.
std::string CStatisticDlg::ReceiverOf(const Ctl2D::CCtlEventSink* sender, int32_t* index) const {
    return StatisReceiverOf(sender, index);
}

void CStatisticDlg::OnRedEnvelope(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    StatisGiveEnvelope(sender, m_stock);
}

void CStatisticDlg::OnGiftChocolate(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    int32_t           index    = -1;
    const std::string receiver = ReceiverOf(sender, &index);
    // The index starts at -1, so a sender that yields no row ends here, before anything is sent or
    // taken from the stock.
    if (index < 0) {
        return;
    }
    m_chocolateRow = index;
    StatisShowAndEnable("GiftChocolate", index, false);
    CMsg msg(MSG_GIFT_CHOCOLATE);
    StatisWriteDword(msg, m_stock.gender != 0 ? CHOCOLATE_WHITE : CHOCOLATE_DARK);
    msg << receiver;
    StatisWriteDword(msg, 1);
    GameSend(msg, 0);
    // Counted down at once, so that StepGifts sees a spent stock before the server answers. A
    // successful MSG_GIFT_COUNT then replaces the number with the server's own count.
    --m_stock.gifts;
}

// Sends the receiver and then a code for the price kind: kind 2 goes as the four-byte value 4,
// kind 3 as the single byte 50, and other kinds as their own number in four bytes. Nothing is
// taken from the stock here; TakeDropPrice does that when the rose answer reports success.
void CStatisticDlg::OnGiftRose(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    int32_t           index    = -1;
    const std::string receiver = ReceiverOf(sender, &index);
    if (index < 0) {
        return;
    }
    CMsg msg(MSG_GIFT_ROSE);
    msg << receiver;
    switch (m_room.dropPriceKind) {
        case 2:
            StatisWriteDword(msg, 4);
            break;
        case 3:
            MsgWriteByte(msg, 50);
            break;
        default:
            StatisWriteDword(msg, static_cast<uint32_t>(m_room.dropPriceKind));
            break;
    }
    // A rose is paid for: it waits for the security password like any spending.
    CSecurityPassword::GetInstance().Send(msg, 0);
    StatisHideRowButtons("GiftRose");  // one rose per result screen
}

void CStatisticDlg::TakeDropPrice(bool freeGift) {
    const int32_t kind = m_room.dropPriceKind;
    if (kind == 3) {
        if (freeGift) {
            --m_stock.freeGifts;
        }
        return;
    }
    // Both values index the price table, so this test must stay ahead of the lookup.
    if (kind < 0 || kind > 2 || m_room.dropItem < 1 || m_room.dropItem > 3) {
        return;  // no price to take
    }
    // Item 3 with price kind 1 reads row 2, column 1, and takes 1000 from currencies[1].
    m_stock.currencies[kind] -= DROP_PRICES[m_room.dropItem - 1][kind];
}

// The answers to the gifts; false when the message is not one of them.
bool CStatisticDlg::OnGiftMsg(CMsg& msg) {
    // Returns true for both answer ids even when the body is short or the gift was refused, so the
    // caller can tell a handled message from a foreign one.
    const uint16_t id = msg.GetID();
    if (id != MSG_GIFT_COUNT && id != MSG_GIFT_ROSE_ANSWER) {
        return false;
    }
    msg.Clear();
    uint32_t result = 0, count = 0;
    MsgReadDword(msg, result);
    // The count is read only after a successful result; a refusal is accepted without one.
    if (id == MSG_GIFT_COUNT && result == 0) {
        MsgReadDword(msg, count);
    }
    // Tested before the stock or a message box is touched, so a short answer changes nothing.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("gift answer %u came short; ignored", id);
        return true;
    }
    const auto refuse = [](const char* text) {
        if (UI() != nullptr) {
            UI()->OpenMessageBox(REFUSAL_BOX_KIND, 0, 0, 0);
            UI()->SetMessageString(Gbk(text));
        }
    };
    if (id == MSG_GIFT_COUNT) {
        if (result == 0) {
            m_stock.gifts = static_cast<int32_t>(count);
        } else if (result == 1) {
            refuse("该玩家当日达到获赠上限20个");
        } else if (result == 2) {
            refuse("没那么多神灯送");
        }
        return true;
    }
    if (result != 0) {
        refuse("数据库错误，赠送错误！");
    } else {
        TakeDropPrice(true);
    }
    return true;
}

// This does not end the gift phase: while the counter still runs, the next tick locks OK again.
void CStatisticDlg::EnableOk() {
    layerctl::Enable(m_ok, true);
}
