// The panel's layout: every page's controls found by name, given their first state and bound.

#include <cstdarg>
#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTab.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

// Compared with the id of the current dialog state; CreateAngel allows the certification button
// only there.
constexpr int32_t HALL_STATE         = 16;
constexpr float   PANEL_VIEW_SCALE   = 2.7f;
constexpr float   PANEL_FIGURE_SHARE = 0.7f;  // of the box's height: whole, raised arms too

bool InHall() {
    // Without a state host the answer is no, so what depends on the hall stays disabled.
    return CDialogBase::States() != nullptr && CDialogBase::States()->GetCurrentId() == HALL_STATE;
}

}  // namespace

// Looks a control up and keeps it in m_controls for later access by name. The result can be null,
// so callers test it or pass it through a dynamic_cast, which accepts null.
Ctl2D::CCtlEventSink* CPlayerInformationDlg::Find(const std::string& name) {
    m_lookedUp.insert(name);
    Ctl2D::CCtlEventSink* const control =
        UI() != nullptr ? UI()->FindControl(name) : nullptr;
    if (control == nullptr) {
        // Once a name: the page goes on without the control.
        if (m_missing.insert(name).second) {
            MRV_LOG_WARNING("the player panel's layout has no %s; skipped", name.c_str());
        }
        return nullptr;
    }
    m_controls[name] = control;
    return control;
}

// Builds a numbered name and hands it to Find, so "lucky%d" with 3 looks up "lucky3". Names are
// cut at 127 characters, and a cut one would not be found.
Ctl2D::CCtlEventSink* CPlayerInformationDlg::Findf(const char* format, ...) {
    char    name[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    return Find(name);
}

// Returns the control, or null when the layout has none, so that a caller can add a tip or a cast
// to the same call. The handler is attached only when there is a control.
Ctl2D::CCtlEventSink* CPlayerInformationDlg::Bind(
    const std::string& name,
    void (CPlayerInformationDlg::*handler)(int32_t, Ctl2D::CCtlEventSink*, uint32_t)) {
    Ctl2D::CCtlEventSink* const control = Find(name);
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegate(this, handler));
    }
    return control;
}

void CPlayerInformationDlg::Create() {
    // Everything below needs the UI host, so without one the panel is marked closed and nothing is
    // built.
    if (UI() == nullptr) {
        MarkClosed();
        return;
    }
    try {
        // Set before the pictures and the layout are read. It has to be reset on both ways out: in
        // the catch block, and after the tab set-up below.
        SetCurrentPack("Datas\\UI.bin");
        if (g_pUIPicMgr != nullptr) {
            for (int32_t i = 0; i < 5; ++i) {
                // The five slots take the pictures numbered 191 to 195; slot 0 gets level_pic191.
                g_pUIPicMgr->GetAnimF(&m_levelEmblems[static_cast<size_t>(i)],
                                      "PlayerInformationDlg\\level_pic%d.an", 191 + i);
            }
        }
        UI()->LoadOwnDialogLayout(*this, LAYOUT, false);
        UI()->CreatePopMenu(POP_MENU);
    } catch (const CMrvException& e) {
        // This path returns early and does not reach the reset further down, so the pack is put
        // back here.
        ResetCurrentPack();
        MRV_LOG_ERROR("the player panel has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    // Cleared only once the layout is in place, so a failed load leaves the panel marked closed.
    m_closed = 0;
    CreateFrame();
    // --- outfit ---
    CreateOutfit();
    Send(CMsg(MSG_BAG_BULLETIN_REQUEST), 1);
    CreatePromoter();
    CreateExchange();
    CreateStatistics();
    CreateAchievements();
    SendName(MSG_ACHIEVEMENT_REQUEST, m_nickname, 1);
    CreateMedals();
    // CreateStatistics is what looks this control up, so the tab set-up has to come after it.
    if (auto* const tab = dynamic_cast<Ctl2D::CCtlTab*>(C("playerTab"))) {
        tab->Initialize();
        tab->SelectTab(0);
    }
    ResetCurrentPack();
    m_whisperRequested = m_mailRequested = 0;
    CreatePuzzles();
    CreateAngel();
    CreateConstellation();
    CreateNobles();
    CreateHonourPage();
    // --- record and avatar views ---
    CreateRecordViews();
    // The nobles page can be opened only after CreateNobles has set it up, which is why this
    // request waits until the end.
    if (m_noblesOnCreate != 0) {
        OpenNoblesPage();
    }
}

void CPlayerInformationDlg::CreateFrame() {
    Find("DailogBg");
    Find("playerxunzhang");
    Show("playerxunzhang", false);
    Find("playerfamilly");
    if (Ctl2D::CCtlEventSink* const close = Find("close")) {
        // The handler belongs to the base class, so the delegate is built on the base pointer to
        // make object and method types agree.
        close->m_onCommand.Add(
            NewDelegate(static_cast<CDialogBase*>(this), &CDialogBase::OnCloseClick));
        SetCancelControl(close);
    }
    Bind("Radar", &CPlayerInformationDlg::OnRadarClick);
    Enable("Radar", false);
    Show("Radar", false);
    Find("tequan");
    Show("tequan", false);
    for (const char* name :
         {"chenghao", "couplechenghao", "name", "level", "couplename", "couplelevel"}) {
        Find(name);
        // Clears whatever sample text the layout brings, so nothing shows as a player's data
        // before it arrives.
        SetText(name, "");
    }
    Find("jiehundata");
    Show("jiehundata", false);
    Find("levelEmblem");
    Find("SendNum");
    Show("SendNum", true);
    SetText("SendNum", "");
    Find("couplePicSendNum");
    Show("couplePicSendNum", false);
    Find("coupleSendNum");
    Show("coupleSendNum", false);
    SetText("coupleSendNum", "");
    Find("couplelevelEmblem");
    // The pair starts on the shown player: every action has a record to work on.
    if (auto* const me = dynamic_cast<Ctl2D::CCtl3StateButton*>(
            Bind("checkme", &CPlayerInformationDlg::OnMeViewClick))) {
        me->SetChecked(true);
    }
    Bind("checkcouple", &CPlayerInformationDlg::OnCoupleViewClick);
    Enable("checkcouple", false);
    for (const char* name : {"AvatarShow", "PetShow"}) {
        if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find(name))) {
            show->SetModelOffset(0, -4, 50);
            show->rootScale = PANEL_VIEW_SCALE;
        }
    }
    // Only the avatar gets a share of the box's height; the pet view set up in the same loop above
    // keeps its own.
    if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(C("AvatarShow"))) {
        show->standingShare = PANEL_FIGURE_SHARE;
    }
    for (const char* name : {"PetTipShow", "CouplePetTipShow"}) {
        Find(name);
        Enable(name, false);
    }
    if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find("CouplePetShow"))) {
        // The couple's pet has its own offset and so is set up apart from the loop above, though
        // it shares the scale.
        show->SetModelOffset(0, -50, -50);
        show->rootScale = PANEL_VIEW_SCALE;
    }
    Show("CouplePetShow", false);
    for (const char* name : {"PlayerTWT", "CoupleTWT"}) {
        Find(name);
        Show(name, false);
    }
    Bind("OpenBill", &CPlayerInformationDlg::OnOpenBillClick);
    Bind("OpenInvite", &CPlayerInformationDlg::OnOpenInviteClick);
    Bind("OpenInfo", &CPlayerInformationDlg::OnOpenInfoClick);
    for (const char* name : {"OpenBill", "OpenInvite", "OpenInfo"}) {
        Enable(name, false);
    }
    SetTip(Find("Showpet"), "显示伙伴");
    SetTip(Find("NoShowpet"), "隐藏伙伴");
    Bind("Dialog", &CPlayerInformationDlg::OnWhisperClick);
    Bind("AddFriend", &CPlayerInformationDlg::OnAddFriendClick);
    Bind("DelFriend", &CPlayerInformationDlg::OnDelFriendClick);
    Bind("SendMail", &CPlayerInformationDlg::OnSendMailClick);
    Bind("AddEnemy", &CPlayerInformationDlg::OnAddEnemyClick);
    Bind("DelEnemy", &CPlayerInformationDlg::OnDelEnemyClick);
    for (const char* name :
         {"Dialog", "AddFriend", "DelFriend", "SendMail", "AddEnemy", "DelEnemy"}) {
        // These buttons depend on how the viewer stands to the shown player, so all start both
        // hidden and disabled.
        Enable(name, false);
        Show(name, false);
    }
    Bind("Confirm", &CPlayerInformationDlg::OnConfirmClick);
    Enable("Confirm", false);
    Find("WinPlayerInfo");
    Show("WinPlayerInfo", true);
    Enable("WinPlayerInfo", true);
    Find("BuyOtherEquipedButton");
    Enable("BuyOtherEquipedButton", false);
    Show("BuyOtherEquipedButton", false);
    Find("bulletin");
}

void CPlayerInformationDlg::CreateStatistics() {
    if (Ctl2D::CCtlEventSink* const tab = Find("playerTab")) {
        (void)tab;
        // The five tab checks share one handler and are bound only if the tab control itself
        // exists.
        for (int32_t i = 0; i < 5; ++i) {
            Bind("playerTabCheck" + std::to_string(i), &CPlayerInformationDlg::OnPlayerTabClick);
        }
    }
    // Looks the control up before hiding it, so its name is registered by the time Show uses it.
    const auto hide = [this](const char* name) {
        Find(name);
        Show(name, false);
    };
    hide("exp");
    Find("explabel");
    for (const char* name : {"pro_exp", "pro_weight"}) {
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Find(name))) {
            // The range is set before the position, which then stands at its end: both bars start
            // full.
            bar->SetRange(0, 99);
            bar->SetPos(99);
        }
    }
    Show("pro_weight", false);
    hide("costenergy_key");
    hide("costenergy_twt");
    // These picture names count from 1, as do the charm and fame ones below, so the loops include
    // their upper bound.
    for (int32_t i = 1; i <= 24; ++i) {
        Findf("lucky%d", i);
        Show("lucky" + std::to_string(i), false);
    }
    Find("luckylabel");
    for (int32_t i = 1; i <= 96; ++i) {
        Findf("Charm%d", i);
        Show("Charm" + std::to_string(i), false);
    }
    for (int32_t i = 1; i <= 10; ++i) {
        Findf("zhimingdu%d", i);
    }
    for (const char* name :
         {"zhimingdulabel", "zmdlabel", "charmlabel", "mvp", "familyname", "offer", "intimate",
          "performance", "performanceau", "rank", "pro_winrate", "pro_hitrate", "pro_perfectrate",
          "pro_goodrate", "pro_badrate", "pro_missrate", "pro_duanwei"}) {
        Find(name);
    }
    for (const char* name :
         {"nextawardtime", "onlinetime",  "minidancertime", "address",     "zaixiantime",
          "luckvalue",     "CharBack",    "CoupleBack",     "CoupleBack1", "CoupleBack2",
          "CoupleBack3",   "CoupleFore",  "CoupleForeBF",   "winrate",     "hitrate",
          "perfectrate",   "goodrate",    "badrate",        "missrate",    "familyoffer",
          "privity",       "duanweidian", "duanwei",        "weeklyscore", "weeklywin",
          "bestscore"}) {
        hide(name);
    }
    for (int32_t i = 1; i <= 4; ++i) {
        // The temporary string lives until the call is over. That is enough as long as hide does
        // not keep the pointer.
        hide(("CoupleBackBF" + std::to_string(i)).c_str());
    }
    for (int32_t i = 1; i <= 6; ++i) {
        hide(("CoupleBackBFStar" + std::to_string(i)).c_str());
    }
    // Pairs each edit box with the member that holds its text, so a further field needs only
    // another row.
    const std::pair<const char*, std::string CPlayerInformationDlg::*> EDITS[] = {
        {"age_edit", &CPlayerInformationDlg::m_age},
        {"city_edit", &CPlayerInformationDlg::m_city},
        {"IM_edit", &CPlayerInformationDlg::m_im},
        {"constellation_edit", &CPlayerInformationDlg::m_constellation}};
    for (const auto& [name, field] : EDITS) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find(name))) {
            edit->Enable(false);
            // Copies each change of the text into the paired member. The lambda holds plain
            // pointers to the panel and the edit box, so both have to outlive the delegate. The
            // field is captured with an initializer because C++17 does not let a lambda capture a
            // structured binding directly.
            edit->m_onChange.Add(NewDelegateFn<Ctl2D::CCtlEventSink*>(
                [this, edit, field = field](Ctl2D::CCtlEventSink*) {
                    this->*field = edit->GetTextEngine()->GetText();
                }));
        }
    }
}

// The badge of the viewed player's angel level and the title picture for his gender; a level
// past the end of either list shows nothing rather than another frame.
void CPlayerInformationDlg::ShowAngelPictures() {
    const auto show = [this](const char* name, const std::vector<TexFrame>& frames, size_t index) {
        auto* const control = dynamic_cast<Ctl2D::CCtlStatic*>(Find(name));
        // The index is tested against the list as loaded, so an empty or short list leaves the
        // picture as it was.
        if (control == nullptr || index >= frames.size()) {
            return;
        }
        const TexFrame& frame = frames[index];
        const DevRect   rect{frame.left, frame.top, frame.right, frame.bottom};
        control->SetPicture(frame.texture, &rect, frame.flag != 0);
    };
    const uint8_t level = m_shownPlayer->angelLevel;
    // Badges exist for levels 1 to 10, and level 0 has none. Both lists must hold the full number
    // of frames before one is used.
    if (g_pAngelBadgeMgr != nullptr && level >= 1 && level <= 10 &&
        g_pAngelBadgeMgr->GetSmallFrames().size() == CAngelBadgeMgr::BADGE_COUNT &&
        g_pAngelBadgeMgr->GetBigFrames().size() == CAngelBadgeMgr::BADGE_COUNT) {
        // Badge frames count from 0 and levels from 1: level 1 takes frame 0, level 10 takes frame
        // 9.
        show("LBAngelBadge", g_pAngelBadgeMgr->GetSmallFrames(), level - 1u);
    }
    // The title uses the level itself as the index, so unlike the badge it has a frame for level
    // 0. Gender 1 picks the second list and any other value the first.
    show("LBAngelName", m_angelNames[m_shownPlayer->gender == 1 ? 1 : 0], level);
}

void CPlayerInformationDlg::CreateAngel() {
    SetTip(Find("LBAngelName"),
           "    完成天使认证后获得至高无上的天使称号，每完成一级天使认证后还将获得精美天使礼包 ");
    if (g_pUIPicMgr != nullptr) {
        // Both title lists have to be read before ShowAngelPictures is called below. Slot 1 is the
        // one it uses for gender 1.
        g_pUIPicMgr->GetAnim("PlayerInformationDlg\\AngelName.an", &m_angelNames[0]);
        g_pUIPicMgr->GetAnim("PlayerInformationDlg\\AngelName_man.an", &m_angelNames[1]);
    }
    Find("LBAngelBadge");
    Bind("Angel", &CPlayerInformationDlg::OnAngelCertifyClick);
    const uint8_t level = m_shownPlayer->angelLevel;
    // All conditions must hold: a next step is open, the player is in the hall, the panel shows
    // himself, and he is not yet at level 10, the last one.
    Enable("Angel", g_pAngelBadgeMgr != nullptr && g_pAngelBadgeMgr->CanCertifyNextStep() &&
                        InHall() && IsLocalPlayerShown() && level != 10);
    ShowAngelPictures();
    SetTip(Find("pro_angel"),
           "    "
           "即天使点数，在天舞模式中获胜将获得TP值，失败将减少TP值。累计TP值可获得天使认证的资格 ");
    Bind("CohabitInfo", &CPlayerInformationDlg::OnCohabitInfoClick);
    Enable("CohabitInfo", false);
    Bind("PlayerAngelButton", &CPlayerInformationDlg::OnAngelLoveClick);
    Find("PlayerAngelWin");
    Show("PlayerAngelWin", false);
    Find("AngelLove1");
    Find("AngelLove2");
    Bind("PlayerAngelClose", &CPlayerInformationDlg::OnAngelLoveClose);
    Bind("PlayerAngelHelp", &CPlayerInformationDlg::OnAngelHelpClick);
    Find("PlayerAngelInfo");
    Show("PlayerAngelInfo", false);
    Bind("PlayerAngelInfoClose", &CPlayerInformationDlg::OnAngelHelpClose);
    // The server knows whose love it is by the name; an empty one is the asker's own.
    SendName(MSG_EVENT_REQUEST, IsLocalPlayerShown() ? std::string() : m_nickname, 0);
    if (g_pUIPicMgr != nullptr) {
        // The badges' glows are frame lists of the pack, as the room reads them.
        const CScopedPack uiPack("Datas\\UI.bin");
        try {
            // Files count from 1 and slots from 0: angel_eft1 fills slot 0 and angel_eft15 slot
            // 14, which leaves slot 15 for the empty badge's glow.
            for (int32_t i = 1; i <= 15; ++i) {
                g_pUIPicMgr->GetAnimList("AngelBadge\\angel_eft" + std::to_string(i) + ".an",
                                         &m_badgeEffects[static_cast<size_t>(i - 1)]);
            }
            g_pUIPicMgr->GetAnimList("AngelBadge\\empty_eft.an", &m_badgeEffects[15]);
        } catch (const CMrvException& e) {
            // The first failed read ends the whole block, so the slots after it stay unfilled. The
            // glows are decoration, and the page is built without them.
            MRV_LOG_WARNING("the badges' glows cannot be read: %s", e.what());
        }
    }
    m_tamingPanel->Create();
    Bind("btn_ec", &CPlayerInformationDlg::OnMonsterBookClick);
    Enable("btn_ec", false);
    Bind("hechengshu", &CPlayerInformationDlg::OnAlchemyBookClick);
    // Available only when the player looks at his own panel.
    Enable("hechengshu", IsLocalPlayerShown());
}
