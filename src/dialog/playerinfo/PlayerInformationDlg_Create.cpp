// The panel's layout: every page's controls found by name, given their first state and bound.

#include <cstdarg>
#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTab.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/AngelBadgeMgr.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr int32_t HALL_STATE = 16;

const char* const MEDAL_NAMES[16] = {
    "白羊座", "金牛座", "双子座", "巨蟹座", "狮子座",   "处女座",   "天秤座",   "天蝎座",
    "射手座", "摩羯座", "水瓶座", "双鱼座", "舞蹈达人", "人气之星", "时尚先锋", "社交明星"};

bool InHall() {
    return g_pStateMgr != nullptr && g_pStateMgr->GetCurrentId() == HALL_STATE;
}

}  // namespace

Ctl2D::CCtlEventSink* CPlayerInformationDlg::Find(const std::string& name) {
    m_lookedUp.insert(name);
    Ctl2D::CCtlEventSink* const control =
        g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControl(name) : nullptr;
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

Ctl2D::CCtlEventSink* CPlayerInformationDlg::Findf(const char* format, ...) {
    char    name[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    return Find(name);
}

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
    if (g_pMrvUIMgr == nullptr) {
        MarkClosed();
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        if (g_pUIPicMgr != nullptr) {
            for (int32_t i = 0; i < 5; ++i) {
                g_pUIPicMgr->GetAnimF(&m_levelEmblems[static_cast<size_t>(i)],
                                      "PlayerInformationDlg\\level_pic%d.an", 191 + i);
            }
        }
        g_pMrvUIMgr->LoadDialogLayout(LAYOUT, false);
        g_pMrvUIMgr->CreatePopMenu(POP_MENU);
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the player panel has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    m_closed = 0;
    CreateFrame();
    Send(CMsg(MSG_BAG_BULLETIN_REQUEST), 1);
    CreatePromoter();
    CreateExchange();
    CreateStatistics();
    CreateAchievements();
    SendName(MSG_ACHIEVEMENT_REQUEST, m_nickname, 1);
    CreateMedals();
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
}

void CPlayerInformationDlg::CreateFrame() {
    Find("DailogBg");
    Find("playerxunzhang");
    Show("playerxunzhang", false);
    Find("playerfamilly");
    if (Ctl2D::CCtlEventSink* const close = Find("close")) {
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
    Bind("checkme", &CPlayerInformationDlg::OnMeViewClick);
    Bind("checkcouple", &CPlayerInformationDlg::OnCoupleViewClick);
    Enable("checkcouple", false);
    Find("AvatarShow");
    Find("PetShow");
    for (const char* name : {"PetTipShow", "CouplePetTipShow"}) {
        Find(name);
        Enable(name, false);
    }
    Find("CouplePetShow");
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

void CPlayerInformationDlg::CreatePromoter() {
    Find("Pop_Menu");
    Show("Pop_Menu", false);
    Bind("PopBtn_AccepterInfo", &CPlayerInformationDlg::OnAccepterInfoMenu);
    Bind("PopBtn_FireAccepter", &CPlayerInformationDlg::OnFireAccepterMenu);
    Bind("PopBtn_SpInfo", &CPlayerInformationDlg::OnSpInfoMenu);
    Bind("Spreader", &CPlayerInformationDlg::OnSpreaderClick);
    Bind("Accepter", &CPlayerInformationDlg::OnAccepterClick);
    Bind("SpreaderApply", &CPlayerInformationDlg::OnSpreaderApplyClick);
    Bind("AccepterApply", &CPlayerInformationDlg::OnAccepterApplyClick);
    Bind("PointChange", &CPlayerInformationDlg::OnPointChangeClick);
    for (const char* name : {"SpreaderApplyWindow", "AccepterApplyWindow", "SpreaderWindow",
                             "AccepterWindow", "PointChangeWindow"}) {
        Find(name);
    }
    Bind("SpreaderApplyWindow_OK", &CPlayerInformationDlg::OnSpreaderApplyOkClick);
    Bind("SpreaderApplyWindow_Cancel", &CPlayerInformationDlg::OnSpreaderApplyCancelClick);
    for (const char* name : {"SAColse", "AAClose", "AClose", "SClose", "PCClose"}) {
        Bind(name, &CPlayerInformationDlg::OnPromoterWindowClose);
    }
    Find("SpreaderName");
    Bind("AccepterApplyWindow_OK", &CPlayerInformationDlg::OnAccepterApplyOkClick);
    Bind("AccepterApplyWindow_Cancel", &CPlayerInformationDlg::OnAccepterApplyCancelClick);
    Bind("A_MyAccepter", &CPlayerInformationDlg::OnMyAccepterTab);
    Show("A_MyAccepter", false);
    Bind("A_SpreaderDetail", &CPlayerInformationDlg::OnSpreaderDetailTab);
    Bind("A_ShowEnlist", &CPlayerInformationDlg::OnShowEnlistClick);
    Bind("E_Enlist", &CPlayerInformationDlg::OnEnlistClick);
    Bind("E_Cancel", &CPlayerInformationDlg::OnEnlistCancelClick);
    Bind("A_quit", &CPlayerInformationDlg::OnQuitSpreaderClick);
    if (auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Find("AccepterList"))) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink* sender, int32_t row) {
                OnAccepterListSelect(row, sender, 0);
            }));
    }
    for (const char* name :
         {"MyAccepterWindow", "EnlistWindow", "SpreaderDetailWindow", "A_MyAccepterBG",
          "A_SpreaderDetailBG", "E_AccepterName", "AccepterCount", "MCount", "AccepterDetailWindow",
          "MySpreaderWindow"}) {
        Find(name);
    }
    Show("EnlistWindow", false);
    Show("SpreaderDetailWindow", false);
    Show("A_MyAccepterBG", true);
    Show("A_SpreaderDetailBG", false);
    Show("AccepterDetailWindow", false);
    Bind("S_MySpreader", &CPlayerInformationDlg::OnMySpreaderTab);
    Show("S_MySpreader", false);
    Bind("S_AccepterDetail", &CPlayerInformationDlg::OnAccepterDetailTab);
    Bind("S_Quit", &CPlayerInformationDlg::OnQuitAccepterClick);
    for (const char* name :
         {"S_TotalPoint", "S_YesterdayPoint", "S_YesterdayHours", "S_SpreaderName",
          "S_AccepterPoint", "MS_OnlineTime", "S_MySpreaderBG", "S_AccepterDetailBG"}) {
        Find(name);
    }
    RefreshPromoterButtons();
    RefreshPromoterLabels();
    HidePromoterWindows();
}

void CPlayerInformationDlg::CreateExchange() {
    const char* const KINDS[4]    = {"经验", "魅力", "MVP", "幸运"};
    const char* const COSTS[4]    = {"500", "1000", "1500", "2000"};
    const char* const GAINS[4][4] = {{"500", "1000", "1500", "2000"},
                                     {"5", "10", "15", "20"},
                                     {"2", "4", "6", "8"},
                                     {"2", "4", "6", "8"}};
    for (size_t i = 0; i < 4; ++i) {
        m_kinds[i] = {static_cast<uint8_t>(i + 1), KINDS[i]};
        m_costs[i] = {static_cast<uint8_t>(i + 1), COSTS[i]};
        for (size_t j = 0; j < 4; ++j) {
            m_gains[i][j] = {static_cast<uint8_t>(j + 1), GAINS[i][j]};
        }
    }
    m_pointKind = m_pointStep = 0;
    Bind("PC_TypeNext", &CPlayerInformationDlg::OnPointKindNext);
    Bind("PC_TypePrevious", &CPlayerInformationDlg::OnPointKindPrevious);
    Bind("PC_CountNext", &CPlayerInformationDlg::OnPointStepNext);
    Bind("PC_CountPrevious", &CPlayerInformationDlg::OnPointStepPrevious);
    Bind("PC_Change", &CPlayerInformationDlg::OnPointChangeConfirm);
    for (int32_t i = 0; i < 4; ++i) {
        Findf("PC_Label_%d", i);
    }
    for (const char* name : {"PC_Label", "PC_PointLabel", "PC_CntPoint", "PC_NeedPoint"}) {
        Find(name);
    }
    RefreshPointLabels();
}

void CPlayerInformationDlg::CreateStatistics() {
    if (Ctl2D::CCtlEventSink* const tab = Find("playerTab")) {
        (void)tab;
        for (int32_t i = 0; i < 5; ++i) {
            Bind("playerTabCheck" + std::to_string(i), &CPlayerInformationDlg::OnPlayerTabClick);
        }
    }
    const auto hide = [this](const char* name) {
        Find(name);
        Show(name, false);
    };
    hide("exp");
    Find("explabel");
    for (const char* name : {"pro_exp", "pro_weight"}) {
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(Find(name))) {
            bar->SetRange(0, 99);
            bar->SetPos(99);
        }
    }
    Show("pro_weight", false);
    hide("costenergy_key");
    hide("costenergy_twt");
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
        hide(("CoupleBackBF" + std::to_string(i)).c_str());
    }
    for (int32_t i = 1; i <= 6; ++i) {
        hide(("CoupleBackBFStar" + std::to_string(i)).c_str());
    }
    const std::pair<const char*, std::string CPlayerInformationDlg::*> EDITS[] = {
        {"age_edit", &CPlayerInformationDlg::m_age},
        {"city_edit", &CPlayerInformationDlg::m_city},
        {"IM_edit", &CPlayerInformationDlg::m_im},
        {"constellation_edit", &CPlayerInformationDlg::m_constellation}};
    for (const auto& [name, field] : EDITS) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find(name))) {
            edit->Enable(false);
            edit->m_onChange.Add(NewDelegateFn<Ctl2D::CCtlEventSink*>(
                [this, edit, field = field](Ctl2D::CCtlEventSink*) {
                    this->*field = edit->GetTextEngine()->GetText();
                }));
        }
    }
}

void CPlayerInformationDlg::CreateAchievements() {
    Find("EffortStat");
    Find("SkillStat");
    Show("SkillStat", false);
    Enable("SkillStat", false);
    Bind("SkillBtn", &CPlayerInformationDlg::OnSkillTabClick);
    Bind("EffortBtn", &CPlayerInformationDlg::OnEffortTabClick);
    Bind("EffortOk", &CPlayerInformationDlg::OnEffortEquipClick);
    Enable("EffortOk", false);
    Bind("EffortUninstall", &CPlayerInformationDlg::OnEffortUnequipClick);
    Enable("EffortUninstall", false);
    Find("Effort_scroll");
    for (int32_t i = 0; i < 6; ++i) {
        Findf("PosEqipEffort%d", i);
        Findf("AvtEqipEffort%d", i);
        if (Findf("BtnEqipEffort%d", i) != nullptr) {
            Enable("BtnEqipEffort" + std::to_string(i), false);
        }
    }
    for (int32_t i = 0; i < 12; ++i) {
        Findf("AvtEffort%d", i);
        Findf("AvtEffortTip%d", i);
        if (Findf("BtnEffort%d", i) != nullptr) {
            Enable("BtnEffort" + std::to_string(i), false);
        }
    }
}

void CPlayerInformationDlg::CreateMedals() {
    for (int32_t i = 1; i <= 16; ++i) {
        Findf("AvtXunzhang%d", i);
        if (Ctl2D::CCtlEventSink* const button = Findf("BtnXunzhang%d", i)) {
            button->Enable(false);
            SetTip(button, MEDAL_NAMES[i - 1]);
        }
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("emblem_scroll"))) {
        bar->SetPageSize(EMBLEM_SLOTS);
        bar->SetLineStep(5);
        bar->m_onPosition.Add(NewDelegate(this, &CPlayerInformationDlg::OnEmblemScroll));
    }
    for (int32_t i = 1; i <= 10; ++i) {
        Findf("Avtfamilly%d", i);
        Findf("emblemnum%d", i);
    }
    Bind("familly", &CPlayerInformationDlg::OnFamilyEmblemTab);
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("familly"))) {
        box->SetChecked(true);
    }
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
    for (int32_t i = 1; i <= 24; ++i) {
        Findf("duanwei%d", i);
        Show("duanwei" + std::to_string(i), false);
    }
    Find("duanweitip");
}

void CPlayerInformationDlg::CreatePuzzles() {
    if (auto* const tab = dynamic_cast<Ctl2D::CCtlTab*>(Find("PinTuTab"))) {
        tab->Initialize();
    }
    for (int32_t i = 0; i < PUZZLES; ++i) {
        Findf("PinTuTabCheck%d", i);
        Findf("PinTuTabWindow%d", i);
        const std::string n = std::to_string(i);
        for (const std::string& name : {"PinTuComplete" + n, "PinTuNotComplete" + n, "PinTu" + n}) {
            if (Ctl2D::CCtlEventSink* const control = Find(name)) {
                control->Show(false);
            }
        }
        Findf("PinTuNone%d", i);
        if (Ctl2D::CCtlEventSink* const merge = C("PinTu" + std::to_string(i))) {
            merge->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnPuzzleMergeClick));
        }
        Findf("Complete%d", i);
        Findf("All%d", i);
        SetText("Complete" + std::to_string(i), "0");
        SetText("All" + std::to_string(i), "0");
        const int32_t pieces = i == PUZZLES - 1 ? 12 : 6;
        for (int32_t piece = 0; piece < pieces; ++piece) {
            if (Ctl2D::CCtlEventSink* const control = Findf("PinTu%d_%d", i, piece)) {
                control->Show(false);
            }
        }
        Find("BtnDuiHuanGray");
    }
}

// The badge of the viewed player's angel level and the title picture for his gender; a level
// past the end of either list shows nothing rather than another frame.
void CPlayerInformationDlg::ShowAngelPictures() {
    const auto show = [this](const char* name, const std::vector<TexFrame>& frames, size_t index) {
        auto* const control = dynamic_cast<Ctl2D::CCtlStatic*>(Find(name));
        if (control == nullptr || index >= frames.size()) {
            return;
        }
        const TexFrame& frame = frames[index];
        const DevRect   rect{frame.left, frame.top, frame.right, frame.bottom};
        control->SetPicture(frame.texture, &rect, frame.flag != 0);
    };
    const uint8_t level = m_shownPlayer->angelLevel;
    if (g_pAngelBadgeMgr != nullptr && level >= 1 && level <= 10 &&
        g_pAngelBadgeMgr->GetSmallFrames().size() == CAngelBadgeMgr::BADGE_COUNT &&
        g_pAngelBadgeMgr->GetBigFrames().size() == CAngelBadgeMgr::BADGE_COUNT) {
        show("LBAngelBadge", g_pAngelBadgeMgr->GetSmallFrames(), level - 1u);
    }
    show("LBAngelName", m_angelNames[m_shownPlayer->gender == 1 ? 1 : 0], level);
}

void CPlayerInformationDlg::CreateAngel() {
    SetTip(Find("LBAngelName"),
           "    完成天使认证后获得至高无上的天使称号，每完成一级天使认证后还将获得精美天使礼包 ");
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnim("PlayerInformationDlg\\AngelName.an", &m_angelNames[0]);
        g_pUIPicMgr->GetAnim("PlayerInformationDlg\\AngelName_man.an", &m_angelNames[1]);
    }
    Find("LBAngelBadge");
    Bind("Angel", &CPlayerInformationDlg::OnAngelCertifyClick);
    const uint8_t level = m_shownPlayer->angelLevel;
    Enable("Angel", g_pAngelBadgeMgr != nullptr && g_pAngelBadgeMgr->ReachesNextLevel() &&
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
        for (int32_t i = 1; i <= 15; ++i) {
            g_pUIPicMgr->GetAnimF(&m_badgeEffects[static_cast<size_t>(i - 1)],
                                  "AngelBadge\\angel_eft%d.an", i);
        }
        g_pUIPicMgr->GetAnim("AngelBadge\\empty_eft.an", &m_badgeEffects[15]);
    }
    m_tamingPanel->Create();
    Bind("btn_ec", &CPlayerInformationDlg::OnMonsterBookClick);
    Enable("btn_ec", false);
    Bind("hechengshu", &CPlayerInformationDlg::OnAlchemyBookClick);
    Enable("hechengshu", IsLocalPlayerShown());
}

void CPlayerInformationDlg::CreateConstellation() {
    Find("ZoTask");
    Show("ZoTask", false);
    for (const char* name : {"taskinfo", "taskcurstate", "taskTotalState"}) {
        Find(name);
        SetText(name, "");
    }
    Bind("ZoTaskAccept", &CPlayerInformationDlg::OnTrialAcceptClick);
    Bind("ZoTaskOK", &CPlayerInformationDlg::OnTrialAcceptClick);
    Enable("ZoTaskAccept", false);
    Enable("ZoTaskOK", false);
    Bind("ZoTaskClose", &CPlayerInformationDlg::OnConstellationClose);
    Show("ZoTaskClose", true);
    Find("ZoStar");
    Show("ZoStar", false);
    for (const char* name : {"StarCall", "StarHide"}) {
        Bind(name, &CPlayerInformationDlg::OnSummonClick);
        Show(name, false);
    }
    Bind("StarTask", &CPlayerInformationDlg::OnTrialClick);
    Show("StarTask", true);
    Bind("ZoZodiacClose", &CPlayerInformationDlg::OnConstellationClose);
    Enable("ZoZodiacClose", true);
    // The elf counts read 0 until the constellation reply says otherwise.
    Find("starelfNum");
    SetText("starelfNum", "0");
    Show("starelfNum", true);
    Bind("ZoWenhao", &CPlayerInformationDlg::OnElfHelpClick);
    for (const char* name : {"ZoCallAngelD", "ZoCallAngelX"}) {
        SetTip(Bind(name, &CPlayerInformationDlg::OnSummonClick),
               "通过6个星座考验,可以召唤星座小天使;通过全部12个星座考验，可以召唤星座大天使！");
        Show(name, false);
    }
    for (const char* name : {"ZoHideAngelD", "ZoHideAngelX"}) {
        Bind(name, &CPlayerInformationDlg::OnSummonClick);
        Show(name, false);
    }
    Find("elfNum");
    SetText("elfNum", "0");
    Show("elfNum", true);
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        const std::string n = std::to_string(c);
        for (const std::string& name : {"ZoTabCheck" + n, "ZoTabGrayCheck" + n}) {
            if (Ctl2D::CCtlEventSink* const tab = Find(name)) {
                tab->Show(false);
                tab->m_onCommand.Add(
                    NewDelegate(this, &CPlayerInformationDlg::OnConstellationTabClick));
            }
        }
        for (const std::string& name : {"ZoTabWindow" + n, "Detail" + n}) {
            if (Ctl2D::CCtlEventSink* const control = Find(name)) {
                control->Show(false);
            }
        }
        const int32_t elves = STAR_ELVES / STAR_COUNTS[c];
        for (int32_t s = 0; s < STAR_COUNTS[c]; ++s) {
            // Arrows, stars and their backgrounds are each optional.
            const std::string arrow = "Stararrow" + std::to_string(c) + std::to_string(s);
            const std::string star  = "Star" + std::to_string(c) + std::to_string(s);
            const std::string back  = "StarBG" + std::to_string(c) + std::to_string(s);
            for (const std::string& name : {arrow, star, back}) {
                m_lookedUp.insert(name);
                if (Ctl2D::CCtlEventSink* const control = g_pMrvUIMgr->FindControl(name)) {
                    m_controls[name] = control;
                    control->Show(false);
                }
            }
            if (Ctl2D::CCtlEventSink* const button = C(star)) {
                button->Enable(false);
                button->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnStarClick));
                if (auto* const hover = dynamic_cast<Ctl2D::CCtlButton*>(button)) {
                    hover->m_onHover.Add(NewDelegate(this, &CPlayerInformationDlg::OnStarHover));
                }
                const std::string tip = "点亮这颗星星需要" + std::to_string(elves) + "个星座精灵！";
                SetTip(button, tip.c_str());
            }
            // The background's two fades: out from full, and a glow up to half.
            if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(C(back))) {
                const size_t slot         = static_cast<size_t>(c * STAR_SLOTS + s);
                m_starFadeParams[0][slot] = {sprite, 50, 1.0f, 0.0f, 0, 2000, true, -1};
                m_starFadeParams[1][slot] = {sprite, 50, 0.0f, 0.5f, 0, 1000, true, -1};
                for (size_t which = 0; which < 2; ++which) {
                    m_starFades[which][slot] =
                        Ctl2D::Attach<Ctl2D::CEftAlphaBlend>(m_starFadeParams[which][slot]);
                }
            }
        }
    }
}

void CPlayerInformationDlg::CreateHonourPage() {
    if (Ctl2D::CCtlEventSink* const certificate =
            Bind("BtnCertificateDlg", &CPlayerInformationDlg::OnCertificateClick)) {
        SetTip(certificate, "情侣登记证");
    }
    SetTip(Bind("BtnBangleDlg", &CPlayerInformationDlg::OnBangleClick), "双生情缘");
    SetTip(Find("BtnHonourShow"), "徽章系统");
    SetTip(Find("Win_Equip7"), "商城购买扩充卡可以扩充装备栏");
    for (const char* name :
         {"Btn_HonourClose", "playerHonour", "HonourName", "HonourDesc", "Pro_HonourPlan",
          "Btn_HonourEquip", "Btn_HonourUnlade", "Scr_HonourList"}) {
        Find(name);
    }
    // The honour grid and the equip row stay off until a honour list fills them.
    for (int32_t row = 0; row < HONOUR_ROWS; ++row) {
        for (int32_t column = 0; column < HONOUR_COLUMNS; ++column) {
            Findf("Avt_HonourItem_%d_%d", row, column);
            if (Ctl2D::CCtlEventSink* const button = Findf("Btn_HonourItem_%d_%d", row, column)) {
                button->Enable(false);
            }
        }
    }
    for (int32_t i = 0; i < EQUIP_SLOTS; ++i) {
        Findf("Avt_Equip7Item_%d", i);
        if (Ctl2D::CCtlEventSink* const button = Findf("Btn_Equip7Item_%d", i)) {
            button->Enable(false);
        }
    }
}
