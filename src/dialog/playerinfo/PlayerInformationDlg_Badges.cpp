// The signs of a player's standing beside the profile: the two medal tabs and the family emblem
// tab, the answer to a badge put on or taken off, and the buttons that open the honour window or
// hand the shown player to the certificate and bangle dialogs of the owning state.

#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/DialogTexts.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// Pairs a badge code with its display name, so OnBadgeEquipAck can name the friend badge that has
// to come off before another is put on.
struct FriendBadge {
    int32_t     code;
    const char* name;
};
constexpr FriendBadge FRIEND_BADGES[] = {{100163, "亲密无间"},
                                         {100164, "心心相印"},
                                         {100165, "情有独钟"},
                                         {100166, "至情至真"},
                                         {100167, "相濡以沫"}};

}  // namespace

void CPlayerInformationDlg::CreateMedals() {
    // There may be fewer names than medals; the buttons beyond the last name get no tip. All start
    // disabled until RefreshMedalTab enables those set in m_medalMask.
    const auto names = MedalNames();
    for (int32_t i = 0; i < MEDALS; ++i) {
        Findf("AvtXunzhang%d", i);
        if (Ctl2D::CCtlEventSink* const button = Findf("BtnXunzhang%d", i)) {
            button->Enable(false);
            if (static_cast<size_t>(i) < names.size()) {
                button->SetTipText(names[static_cast<size_t>(i)]);
            }
        }
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("emblem_scroll"))) {
        bar->SetPageSize(EMBLEM_SLOTS);
        bar->SetLineStep(5);
        bar->m_onPosition.Add(NewDelegate(this, &CPlayerInformationDlg::OnEmblemScroll));
    }
    for (int32_t i = 0; i < EMBLEM_SLOTS; ++i) {
        Findf("Avtfamilly%d", i);
        Findf("emblemnum%d", i);
    }
    Bind("familly", &CPlayerInformationDlg::OnFamilyEmblemTab);
    SetChecked("familly", true);
    Find("emblem");
    for (const char* name : {"nownum", "allnum"}) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Find(name))) {
            label->SetTextColour(0xFF5E242A);
            label->SetFontWeight(700);
        }
    }
    for (const char* name : {"xunzhang0", "xunzhang1"}) {
        Bind(name, &CPlayerInformationDlg::OnMedalTab);
    }
    // These names count from 1 to 24, unlike the zero-based controls above, and all start hidden.
    for (int32_t i = 1; i <= 24; ++i) {
        Findf("duanwei%d", i);
        Show("duanwei" + std::to_string(i), false);
    }
    Find("duanweitip");
    Bind("BtnHonourShow", &CPlayerInformationDlg::OnHonourShowClick);
}

void CPlayerInformationDlg::RefreshMedalTab(bool second) {
    SetChecked("xunzhang0", !second);
    SetChecked("xunzhang1", second);
    SetChecked("familly", false);
    Show("playerxunzhang", true);
    Show("playerfamilly", false);
    for (int32_t k = 0; k < MEDALS; ++k) {
        const std::string n = std::to_string(k);
        Show("AvtXunzhang" + n, false);
        // One bit per medal in a 32-bit mask, so MEDALS must not exceed 32.
        if ((m_medalMask & (1u << k)) != 0) {
            Enable("BtnXunzhang" + n, true);
        }
    }
    // Runs second because it overrides the first loop: buttons of the tab not shown are disabled
    // even when their medal is owned. With bits 0 and 12 set, the first tab leaves button 0
    // enabled and turns 12 off; the second tab does the reverse. Pictures appear for the whole
    // open tab, whatever the mask says.
    for (int32_t k = 0; k < MEDALS; ++k) {
        const std::string n     = std::to_string(k);
        const bool        first = k < 12;
        if (first != second) {
            Show("AvtXunzhang" + n, true);
        } else {
            Enable("BtnXunzhang" + n, false);
        }
    }
}

void CPlayerInformationDlg::OnMedalTab(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    // The null test keeps a missing sender from matching a missing control; any sender other than
    // "xunzhang1" opens the first tab.
    RefreshMedalTab(sender != nullptr && sender == C("xunzhang1"));
}

void CPlayerInformationDlg::OnFamilyEmblemTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SetChecked("familly", true);
    SetChecked("xunzhang0", false);
    SetChecked("xunzhang1", false);
    Show("playerxunzhang", false);
    Show("playerfamilly", true);
}

// {i32 result; 0: i32 code, u8 equipped; -6: i32 code}.
void CPlayerInformationDlg::OnBadgeEquipAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (Short(msg)) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (result == 0) {
        int32_t code  = 0;
        uint8_t equip = 0;
        msg.ReadData(&code, 4);
        MsgReadByte(msg, equip);
        if (Short(msg) || local == nullptr) {
            return;
        }
        const std::string name(TextOf(local->nickname));
        // The honour page is redrawn only if the record accepted the change, but fresh player data
        // is requested either way.
        if (g_pPlayerInfoMgr->SetWornBadge(name, code, equip)) {
            ShowHonourPage();
            g_pPlayerInfoMgr->m_badgesChanged = 1;
        }
        g_pPlayerInfoMgr->RequestPlayerInfo(name);
        return;
    }
    if (result == -6) {
        int32_t code = 0;
        msg.ReadData(&code, 4);
        if (Short(msg)) {
            return;
        }
        // The server names the badge by code; a code outside the five friend badges falls through
        // to the plain error box.
        for (const FriendBadge& badge : FRIEND_BADGES) {
            if (badge.code == code) {
                const std::string text =
                    Gbk("请卸下当前的密友徽章(") + Gbk(badge.name) + Gbk(")，再进行替换。");
                // The parts have already been through Gbk, so the joined text goes to BoxGbk,
                // while the plain literals go to Box.
                BoxGbk(text);
                return;
            }
        }
        Box("error");
        return;
    }
    static const char* const TEXTS[] = {"该徽章未获得", "该徽章已装备", "该徽章已卸载",
                                        "徽章信息错误", "栏位已满"};
    if (result >= -5 && result <= -1) {
        // Maps -1 to -5 onto indexes 0 to 4: -3 becomes 3 - 1 = 2, the third text. Other codes
        // show nothing.
        Box(TEXTS[-result - 1]);
    }
}

void CPlayerInformationDlg::OnHonourShowClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("playerHonour", true);
    // The profile window stops taking input while the honour window is open.
    Enable("WinPlayerInfo", false);
    ShowHonourPage();
}

void CPlayerInformationDlg::OnCertificateClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Opens nothing itself: it leaves the shown player's name and gender in the manager and an
    // action number in the request, then closes. Both are written before Close, while the dialog's
    // members are still in use.
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_nickname, static_cast<uint8_t>(m_gender));
    }
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = 11;
    }
    Close();
}

void CPlayerInformationDlg::OnBangleClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_nickname, static_cast<uint8_t>(m_gender));
    }
    if (g_pDialogRequest != nullptr) {
        // The same hand-over as in OnCertificateClick; only the action number tells the two
        // requests apart.
        g_pDialogRequest->action = 12;
    }
    Close();
}
