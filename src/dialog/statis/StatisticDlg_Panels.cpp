// The result screen's extra panels: the family-shop marks, the activity balloon and the avatar
// heads of the rows; the drop-item awards and the partner challenge's outcome of the own row;
// the win and certification effects; the boss logo.

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "world/EffectMgr.h"

namespace {

constexpr int32_t  DROP_BOX_KIND    = 10;
constexpr int32_t  QUESTION_BOX_KIND = 6;
constexpr int32_t  OUTCOME_BOX_KIND   = 0;
// FillOwnAwards shows this code for dropItem 2 and DROP_AWARD_OTHER for every other value.
constexpr uint32_t DROP_AWARD_SECOND = 101218;  // item 2
constexpr uint32_t DROP_AWARD_OTHER  = 101219;
// A pair that starts and ends at this level counts as having won, although its level did not rise.
constexpr int32_t  PARTNER_TOP_LEVEL = 1000;
// In the partner channel a place of 3 means a draw; FillRow then shows it as rank 1.
constexpr int32_t  PARTNER_DRAW      = 3;
// Counted from m_autoStart, which FillRow stamps when the first row arrives.
constexpr uint32_t PARTNER_END_MS   = 8000;

// Family-shop item ids and the marks they light.
constexpr int32_t EXP_KEYS[]   = {603, 608, 611};  // key-mode byte 0
constexpr int32_t EXP_KEYS_5[] = {604, 609, 612};  // key-mode byte 5
constexpr int32_t HONOUR[]     = {602, 607};
constexpr int32_t BADGE        = 614;

// True if at least one of the ids is in the list; an empty item list gives false.
bool Owns(const std::vector<int32_t>& items, std::initializer_list<int32_t> ids) {
    return std::any_of(ids.begin(), ids.end(), [&items](int32_t id) {
        return std::find(items.begin(), items.end(), id) != items.end();
    });
}

// The UI view of the result screen's 3D effects.
Matrix UiView() {
    return MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
}

// StartEffect passes this together with UiView, and only for effects started with uiView set.
Matrix UiProjection() {
    return Ctl2D::AvtShowProjection(800, 600, 800, 1200);
}

}  // namespace

// --- tables --------------------------------------------------------------------------------------

const char* CStatisticDlg::BalloonColour(int32_t count) {
    // The result is the front part of a picture name in FillRowExtras. Each limit belongs to the
    // next colour: 9 is Pink, 10 is Red, 100 is Violet and 1000 is Gold.
    if (count < 10) {
        return "Pink";
    }
    if (count < 100) {
        return "Red";
    }
    return count < 1000 ? "Violet" : "Gold";
}

// Returns a bit set that FillRowExtras turns into labels: 1 for LB_Exp, 2 for LB_Honor, 4 for
// LB_Bedge. A family game with items 607 and 614 gives 2 + 4 = 6, and owning 609 in key mode 5 as
// well makes it 7.
uint32_t CStatisticDlg::FamilyMarks(const StatisRoom& room) {
    const std::vector<int32_t>& items = room.familyShopItems;
    if (items.empty() || room.channelKind == CHANNEL_KIND_MATCH ||
        room.channelKind == CHANNEL_KIND_STAGE_MATCH) {
        return 0;
    }
    uint32_t marks = 0;
    // A key item counts only in its own key mode, so item 603 does nothing in mode 5, and modes
    // other than 0 and 5 never set this bit.
    if ((room.keyMode == 5 && Owns(items, {EXP_KEYS_5[0], EXP_KEYS_5[1], EXP_KEYS_5[2]})) ||
        (room.keyMode == 0 && Owns(items, {EXP_KEYS[0], EXP_KEYS[1], EXP_KEYS[2]}))) {
        marks |= 1;
    }
    const bool honour = Owns(items, {HONOUR[0], HONOUR[1]});
    // The badge counts only in a family game, while the honour items count there and also in a
    // family battle of another kind.
    if (room.gameKind == STATIS_KIND_FAMILY) {
        marks |= Owns(items, {BADGE}) ? 4 : 0;
        marks |= honour ? 2 : 0;
    }
    if (room.familyBattle != 0 && honour) {
        marks |= 2;
    }
    return marks;
}

// Gives the value FillHead last stored for the row, or -1 for an index outside the rows.
int32_t CStatisticDlg::GetHeadShown(int32_t index) const {
    return index >= 0 && index < STATIS_ROWS ? m_headShown[index] : -1;
}

bool CStatisticDlg::LocalSeated() const {
    return m_notSeated == 0;
}

// --- effects -------------------------------------------------------------------------------------

void CStatisticDlg::StartEffect(CEffectEmitter& emitter, int32_t number, const Vec3& position,
                                float scale, bool uiView) {
    // The order of these tests matters: the manager and the number's range are checked before
    // GetDefinition is called. An effect without root nodes is skipped too, and the emitter is
    // then left as it was.
    if (g_pEffectMgr == nullptr || number < 0 || number >= EFFECT_DEFINITIONS ||
        g_pEffectMgr->GetDefinition(number).tree.rootCount == 0) {
        MRV_LOG_INFO("the result screen's effect %d is not in the data; skipped", number);
        return;
    }
    const Vec3 none{0, 0, 0};
    const Vec3 scales{scale, scale, scale};
    if (uiView) {
        const Matrix view = UiView(), projection = UiProjection();
        emitter.CreateAt(number, &position, &none, &scales, 2, 2, 1, &view, &projection);
    } else {
        emitter.CreateAt(number, &position, &none, &scales, 2, 0, 0, nullptr, nullptr);
    }
}

// A bar's effect plays at its fill head, in the bar's own view of the screen.
void CStatisticDlg::PlayBarEffect(Ctl2D::CCtlProgressBar& bar, int32_t number) {
    bar.PlayHeadEffect(number, 2, 2, 1, {0, 0, 0}, {1, 1, 1});
}

// Starts nine emitters, each effect at three x positions. The slots run effect by effect, so
// EFFECT_WIN_B at x = 50 takes slot 1 * 3 + 2 = 5, and m_winEffects needs room for all nine.
void CStatisticDlg::StartWinEffects() {
    static constexpr struct {
        int32_t number;
        float   scale;
    } kWins[] = {{EFFECT_WIN_A, 2.5f}, {EFFECT_WIN_B, 3.0f}, {EFFECT_WIN_C, 2.0f}};
    static constexpr float kXs[] = {-50, 0, 50};
    size_t slot = 0;
    for (const auto& win : kWins) {
        for (const float x : kXs) {
            StartEffect(m_winEffects[slot++], win.number, {x, 80, 0}, win.scale, false);
        }
    }
}

// The certification's second effect, 2200 ms after the first, once.
void CStatisticDlg::StepCertifiedEffect(uint32_t now) {
    // This stands before the early return below, so the first effect is also ended on frames where
    // the second is not due or has already been handled.
    if (m_certifiedEmitter.IsCreated() && UI() != nullptr &&
        UI()->GetMessageBox() == nullptr) {
        m_certifiedEmitter.Reset();  // the first effect lasts while its box is open
    }
    if (m_room.subKind != STATIS_SUB_BADGE || m_certifiedEffect == 0 || m_certifiedLate != 0 ||
        ClockElapsed(m_certifiedTime, now) < CERTIFIED_EFFECT_MS) {
        return;
    }
    // Set before the player record is looked at, so a missing record or a failed certification
    // settles the matter at once instead of being tested again on each frame.
    m_certifiedLate = 1;
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && local->certificationPassed != 0) {
        StartEffect(m_certifiedLater, EFFECT_CERTIFIED_B, {30, -15, 0}, 100, true);
    }
}

// Update calls this every frame, so the logo follows m_bossNotice while the dialog is open;
// without a player manager it is hidden.
void CStatisticDlg::ShowBossLogo() {
    layerctl::Show("LogoOfBoss",
                   g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->m_bossNotice != 0);
}

// --- rows ----------------------------------------------------------------------------------------

void CStatisticDlg::FillRowExtras(const StatisRow& row, int32_t index) {
    // The marks depend on the room and not on the row, so each row lights the same labels. Nothing
    // is switched off here.
    const uint32_t marks = FamilyMarks(m_room);
    if ((marks & 1) != 0) {
        layerctl::Show("LB_Exp", true);
    }
    if ((marks & 2) != 0) {
        layerctl::Show("LB_Honor", true);
    }
    if ((marks & 4) != 0) {
        layerctl::Show("LB_Bedge", true);
    }
    if (!InChannelBelowMatch()) {
        return;
    }
    // The phase is 0 here, so the loop looks for the prize with key 0. The first match decides:
    // the loop stops there even if its value is 0, and the balloon then keeps its picture.
    if (LocalSeated() && m_room.gamePhase == 0) {
        for (const ActPendingAward& prize : m_room.activityPrizes) {
            if (prize.key != m_room.gamePhase) {
                continue;
            }
            if (prize.value != 0) {
                // A value of 42, for example, loads RedBalloon.an. A layout without the control or
                // its background is passed over.
                if (auto* const balloon = layerctl::Find<Ctl2D::CCtlStatic>("cishu");
                    balloon != nullptr && balloon->GetBackground() != nullptr) {
                    const CPicFolderScope folder("Statis\\Public\\");
                    balloon->GetBackground()->SetAnimation(std::string(BalloonColour(prize.value)) +
                                                           "Balloon.an");
                }
            }
            break;
        }
    }
    // Gifts need a seated local player, but the heads are filled for a watcher as well.
    if (LocalSeated()) {
        FillRowGifts(row, index);
    }
    FillHead(row, index);
}

// The index must lie within the rows, which FillRow checks before it gets here. A negative result
// leaves the previously stored head in place.
void CStatisticDlg::FillHead(const StatisRow& row, int32_t index) {
    const int32_t shown = StatisFillHead(m_room.seatPlayers, row, index, m_folder);
    if (shown >= 0) {
        m_headShown[index] = shown;
    }
}

// --- the own row ---------------------------------------------------------------------------------

// The drop item's outcome, for the row of the local player's name.
void CStatisticDlg::FillOwnAwards() {
    if (UI() == nullptr) {
        return;
    }
    // A later-item result of 1 opens the award box first and then gives it the item code.
    if (m_room.laterItemResult == 1) {
        UI()->OpenMessageBox(DROP_BOX_KIND, 0, 0, 0);
        UI()->ShowMessageItemCode(m_room.dropItem == 2 ? DROP_AWARD_SECOND : DROP_AWARD_OTHER);
        TakeDropPrice(false);
    }
    // Item 1 is judged by the first result and items 2 and 3 by the later one; 0 means missed.
    // TakeDropPrice is not called on this path, in line with the message, which says a miss costs
    // nothing.
    const bool missed =
        m_room.dropMode == 1 &&
        ((m_room.dropItem == 1 && m_room.firstItemResult == 0) ||
         ((m_room.dropItem == 2 || m_room.dropItem == 3) && m_room.laterItemResult == 0));
    if (missed) {
        UI()->OpenMessageBox(OUTCOME_BOX_KIND, 0, 0, 0);
        UI()->SetMessageString(
            Gbk("很遗憾，您未能击中掉落的道具，请继续努力。(未击中不扣除道具费用)"));
    }
}

// The cases are tested in a fixed order: a draw, then nobody placed, then the change of level.
// Only the last compares levels, so the first two must return before it.
void CStatisticDlg::FillPartnerOutcome(const StatisRow& row) {
    if (m_partnerChannel == 0 || UI() == nullptr) {
        return;
    }
    if (row.place == PARTNER_DRAW) {
        UI()->OpenMessageBox(OUTCOME_BOX_KIND, 0, 0, 0);
        UI()->SetMessageString(Gbk("平局，您的队伍等级不变。"));
        return;
    }
    // FillRow clears this flag at the first row with a place, before it fills the own panels, so
    // here no row up to and including this one is placed.
    if (m_allUnplaced != 0) {
        // Only the deciding player is asked. The test for an empty name keeps an unset decider
        // from matching an unset local name.
        if (!m_room.partnerDecider.empty() && m_room.partnerDecider == m_room.localName) {
            UI()->OpenMessageBox(QUESTION_BOX_KIND, 0, 0, 0);
            UI()->SetMessageString(Gbk("要继续挑战吗？"));
            if (CNoticeDlg* const box = UI()->GetMessageBox()) {
                // The callback holds this dialog's pointer, so the dialog has to exist when the
                // box is answered.
                box->m_onAnswer.Add(NewDelegateFn<int32_t>(
                    [this](int32_t button) { OnContinueChallengeAnswer(button); }));
            }
        }
        // Only the client in the master seat reports the undecided result; the other clients stay
        // silent.
        if (m_room.masterSeat == m_room.ownSeat) {
            GameSend(CMsg(MSG_PARTNER_UNDECIDED), 1);
        }
        return;
    }
    const int32_t before = m_room.partnerLevel;
    const int32_t after  = row.partnerLevel;
    // A rise from 998 to 1000 is a win shown as 2, a fall from 5 to 3 is a loss shown as 2, and
    // staying at 1000 is a win shown as 0. The subtraction below is turned round for a loss so
    // that the number is not negative.
    const bool    won    = after > before || (after == before && after == PARTNER_TOP_LEVEL);
    UI()->OpenMessageBox(OUTCOME_BOX_KIND, 0, 0, 0);
    UI()->SetMessageString(FormatText(
        "%s%d",
        Gbk(won ? "挑战成功，您的搭档队伍等级增加了" : "挑战失败，您的搭档队伍等级减少了").c_str(),
        won ? after - before : before - after));
}

// Other button values are ignored and leave m_declinePending set, so StepPartner can still decline
// for the player.
void CStatisticDlg::OnContinueChallengeAnswer(int32_t button) {
    if (button != NOTICE_YES && button != NOTICE_NO) {
        return;
    }
    m_declinePending = 0;  // answered: no auto-decline
    CMsg msg(MSG_PARTNER_CONTINUE);
    StatisWriteDword(msg, button == NOTICE_YES ? 1u : 0u);
    GameSend(msg, 1);
}

// The partner channel ends eight seconds after the first row; nobody placed, an unanswered
// decider declines.
void CStatisticDlg::StepPartner(uint32_t now) {
    if (m_partnerChannel == 0 || m_rowsStarted == 0 ||
        ClockElapsed(m_autoStart, now) < PARTNER_END_MS) {
        return;
    }
    // Once someone is placed no answer is awaited, so the dialog closes; Update checks for this
    // right after the call.
    if (m_allUnplaced == 0) {
        MarkClosed();  // the owner opens the partner game dialog
        return;
    }
    // The flag is cleared before sending so that later frames do not decline again. The message is
    // the same as for a No answer, with 0 as its value.
    if (m_declinePending != 0 && !m_room.partnerDecider.empty() &&
        m_room.partnerDecider == m_room.localName) {
        m_declinePending = 0;
        CMsg msg(MSG_PARTNER_CONTINUE);
        StatisWriteDword(msg, 0);
        GameSend(msg, 1);
    }
}
