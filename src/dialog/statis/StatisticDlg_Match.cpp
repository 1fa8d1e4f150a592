// The result screen of the match channels: the awards the match play state hands over (the body
// of its 2507), shown one after another every four seconds, and the stage match's ten-second
// choice between the next stage and stopping (4056).

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t  MATCH_ITEM_BASE   = 1000000;
constexpr int32_t  MATCH_PIECE_BASE  = 1000100;
constexpr int32_t  MATCH_GIFT_PACK   = 100400;
constexpr int32_t  NO_GIFT_PACK      = 2147483647;
constexpr int32_t  SOUND_MATCH_ITEM  = 23;
constexpr uint32_t DECISION_MS       = 10000;

// The award's picture, from the dress table, under the match items' folder.
void ShowAwardPicture(const char* control, int32_t code) {
    auto* const picture = layerctl::Find<Ctl2D::CCtlStatic>(control);
    if (picture == nullptr || picture->GetBackground() == nullptr) {
        return;
    }
    const std::string& name = FindDressInfo(code).pictureName;
    if (name.empty()) {
        MRV_LOG_WARNING("award %d has no picture in the dress table", code);
        return;
    }
    // Keep this a named object: an unnamed temporary would be destroyed before SetAnimation
    // resolves the name.
    const CPicFolderScope folder("MatchItems\\");
    picture->GetBackground()->SetAnimation(name);
}

// Groups 0 to 6 hold six pieces each and group 7 holds twelve. With the code built as group * 6 +
// index, the first seven groups fill offsets 0 to 41 and group 7 fills 42 to 53, so no two pieces
// share a code.
bool ValidPiece(uint8_t group, uint8_t index) {
    return (group <= 6 && index <= 5) || (group == 7 && index <= 11);
}

}  // namespace

void CStatisticDlg::CreateMatchPanels() {
    if (m_room.channelKind == CHANNEL_KIND_MATCH) {
        for (const char* name : {"GetItem", "GetItemPiece", "GetLibao"}) {
            layerctl::Show(name, false);
        }
    }
    if (m_room.channelKind == CHANNEL_KIND_STAGE_MATCH) {
        layerctl::Show("stage_win", false);
        layerctl::Show("NPCRank", false);
        // The prize text is copied into the label here, so m_room must be filled before the panels
        // are created.
        layerctl::SetLabelText("stage_title", Gbk("恭喜您闯关本关,奖品是: ") + m_room.stagePrize);
        if (Ctl2D::CCtlEventSink* const go = layerctl::Find("stage_continute")) {
            go->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnStageContinue));
        }
        if (Ctl2D::CCtlEventSink* const stop = layerctl::Find("stage_over")) {
            stop->m_onCommand.Add(NewDelegate(this, &CStatisticDlg::OnStageOver));
        }
    }
}

// Reads the whole body before touching any state, so a short message returns false with nothing
// changed. A non-zero result carries no award fields to read. At most one panel is shown here, in
// the order item, piece, pack; StepMatchAwards brings up the rest.
bool CStatisticDlg::ShowMatchAwards(CMsg& msg) {
    msg.Clear();
    uint32_t result = 0;
    MsgReadDword(msg, result);
    uint8_t  item = 0, group = 0, index = 0;
    uint32_t pack = 0;
    if (result == 0) {
        MsgReadByte(msg, item);
        MsgReadByte(msg, group);
        MsgReadByte(msg, index);
        MsgReadDword(msg, pack);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("match awards: a body of %zu bytes is short of its fields; nothing changes",
                        msg.GetBodySize());
        return false;
    }
    if (result == 0) {
        if (item >= 1 && item <= 14) {
            ShowAwardPicture("matchitem", MATCH_ITEM_BASE + item);
            if (m_noResult == 0) {
                layerctl::Show("GetItem", true);
            }
            m_awardItem = 1;
            PlaySound(SOUND_MATCH_ITEM);
        }
        if (ValidPiece(group, index)) {
            m_awardPiece = 1;
            if (m_awardItem == 0) {
                layerctl::Show("GetItemPiece", true);
            }
            // The picture is set even while the panel stays hidden behind the item, because
            // StepMatchAwards later only switches visibility. Group 2, index 3 gives 1000100 + 2 *
            // 6 + 3 = 1000115.
            ShowAwardPicture("itempiece", MATCH_PIECE_BASE + group * 6 + index);
        }
        const int32_t packValue = static_cast<int32_t>(pack);
        // Both 0 and NO_GIFT_PACK mean no pack. Every other value shows the same pack picture.
        if (packValue != 0 && packValue != NO_GIFT_PACK) {
            m_awardPack = 1;
            if (m_awardItem == 0 && m_awardPiece == 0) {
                layerctl::Show("GetLibao", true);
            }
            ShowAwardPicture("libao", MATCH_GIFT_PACK);
        }
    }
    m_awardTime = Now();
    // With no award there is no panel for StepMatchAwards to close, so OK has to be enabled here.
    if (m_awardItem == 0 && m_awardPiece == 0 && m_awardPack == 0) {
        layerctl::Enable(m_ok, true);
    }
    return true;
}

// Moves on by one panel per AWARD_STEP_MS, taking the visible panel as its position in the
// sequence. The stage match is left out because Decide enables OK there.
void CStatisticDlg::StepMatchAwards(uint32_t now) {
    if (m_decisionSet || m_room.channelKind == CHANNEL_KIND_STAGE_MATCH ||
        ClockElapsed(m_awardTime, now) < AWARD_STEP_MS) {
        return;
    }
    m_awardTime = now;
    // This must come before the steps below: if it ran after them, a pack panel they had just
    // shown would be hidden in the same call.
    if (m_awardPack != 0 && layerctl::IsVisible("GetLibao")) {
        layerctl::Show("GetLibao", false);
        layerctl::Enable(m_ok, true);
    }
    // Each panel makes way for the next; the last one lets the player leave.
    const auto next = [this](const char* shown) {
        layerctl::Show(shown, false);
        if (m_awardPack != 0) {
            layerctl::Show("GetLibao", true);
        } else {
            layerctl::Enable(m_ok, true);
        }
    };
    if (m_awardItem != 0 && m_awardPiece != 0) {
        if (layerctl::IsVisible("GetItem")) {
            layerctl::Show("GetItem", false);
            layerctl::Show("GetItemPiece", true);
        } else if (layerctl::IsVisible("GetItemPiece")) {
            next("GetItemPiece");
        }
    } else if (m_awardItem != 0 && layerctl::IsVisible("GetItem")) {
        next("GetItem");
    } else if (m_awardPiece != 0 && layerctl::IsVisible("GetItemPiece")) {
        next("GetItemPiece");
    }
}

void CStatisticDlg::StepStageDecision(uint32_t now) {
    if (m_room.channelKind != CHANNEL_KIND_STAGE_MATCH || m_decisionMade != 0) {
        return;
    }
    if (!layerctl::IsVisible("stage_win")) {
        // Restarted on each call while the choice is hidden.
        m_decisionStart = now;  // the ten seconds count from the moment the choice shows
        m_decisionSet   = true;
        return;
    }
    const uint32_t spent = ClockElapsed(m_decisionStart, now);
    if (spent < DECISION_MS) {
        layerctl::SetLabelText(
            "stage_time", Gbk("剩余决定时间: ") + std::to_string(10 - spent / 1000) + Gbk("秒"));
        return;
    }
    // Running out of time counts as choosing to stop.
    OnStageOver(0, nullptr, 0);
}

// Both buttons and the timeout end here, and m_decisionMade lets only the first one send an
// answer. It also stops StepStageDecision, so hiding the panel below doesn't restart the
// countdown.
void CStatisticDlg::Decide(uint8_t goOn) {
    if (m_room.channelKind != CHANNEL_KIND_STAGE_MATCH || m_decisionMade != 0) {
        return;
    }
    CMsg msg(MSG_STAGE_DECISION);
    MsgWriteByte(msg, goOn);
    GameSend(msg, 1);
    m_decision     = goOn;
    m_decisionMade = 1;
    layerctl::Show("stage_win", false);
    layerctl::Enable(m_ok, true);
}

void CStatisticDlg::OnStageContinue(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Decide(1);
}

void CStatisticDlg::OnStageOver(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Decide(0);
}
