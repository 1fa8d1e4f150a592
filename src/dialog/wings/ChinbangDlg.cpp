/*
 * Drives the dialog in which a player's wings grow by levels through regular and extra tasks.
 * Control runs as a chain of requests: Create asks for the wings list, its reply asks for the
 * state of the shown wings, and that reply asks for the task list of the current view, which
 * DrawRows puts on screen. The state has to come before the regular tasks, because the level it
 * brings fixes how many task states are read. Stepping to other wings and the replies to
 * completing or levelling up enter the chain again at the state request, while a purchase reloads
 * only the extra tasks. Paid actions go through Ask, which sends nothing until the player
 * confirms.
 */
#include "dialog/wings/ChinbangDlg.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

// Task texts by wings group (0: wings 1 and 4, 1: wings 2, 2: wings 3 and 5) and level 1..4:
// ten regular slots, then the two extra tasks; unused slots are empty.
constexpr const char* CHINBANG_TASK_TEXTS[3][4][12] = {
    {
        {"顺利完成2局自由模式歌曲", "顺利完成2局普通模式歌曲",
         "顺利完成2局男女PK模式歌曲取得第一名", "顺利完成2首8级歌曲，使用4倍速，并且P达到400以上",
         "顺利完成2首10级歌曲，使用4倍速，并且P达到600以上", "", "", "", "", "",
         "顺利完成1局情侣模式", "顺利完成2局PK模式，并且获胜"},
        {"顺利完成2局6级以上情侣模式歌曲", "顺利完成2局6级以上反键模式歌曲",
         "顺利完成2局7级以上男女PK模式歌曲取得第二名",
         "顺利完成2首10级歌曲，使用6倍速，并且P达到600以上",
         "顺利完成2首12级歌曲，使用6倍速，并且P达到800以上", "", "", "", "", "",
         "顺利完成2局反键模式歌曲", "顺利完成2局自由模式歌曲"},
        {"4人顺利完成2局8级以上自由模式歌曲，并且COOL到300个",
         "4人顺利完成2局8级以上普通模式歌曲，并且COOL到500个", "顺利完成歌曲P到366个",
         "顺利完成歌曲P到666个", "顺利完成任意模式2首歌曲，并没有PREFECT",
         "顺利完成任意模式2首歌曲，并没有COOL", "任意模式3场，歌曲达到12级以上，并获得第一名",
         "任意模式3场，歌曲达到15级以上，并获得第一名", "", "",
         "顺利完成一首8级歌曲，使用5倍速，并且notes全连",
         "顺利完成一首10级歌曲，使用5倍速，并且notes全连"},
        {"连续在线2小时", "在游戏中使用5次大喇叭",
         "6人顺利完成2局12级以上自由模式歌曲，并且BAD达到300个",
         "6人顺利完成2局12级以上普通模式歌曲，并且BAD达到500个",
         "4人顺利完成1首情侣模式歌曲，并且P到达888个", "4人顺利完成1首反键模式歌曲，并且P到达888个",
         "顺利完成歌曲，分数到58888", "顺利完成歌曲，分数到88122",
         "任意模式5场，歌曲达到18级以上，并获得第一名",
         "任意模式5场，歌曲达到20级以上，并获得第一名", "顺利完成一首12级歌曲，PRIFECT达到700个",
         "顺利完成一首15级歌曲，PRIFECT达到700个"},
    },
    {
        {"顺利完成2局六键模式歌曲", "顺利完成2局魅舞模式歌曲", "顺利完成2局反键模式歌曲",
         "顺利完成2首8级歌曲，使用5倍速，并且C达到400以上",
         "顺利完成2首10级歌曲，使用5倍速，并且C达到400以上", "", "", "", "", "",
         "顺利完成1局情侣模式", "顺利完成2局PK模式，并且获胜"},
        {"顺利完成2局6级以上歌曲", "顺利完成2局7级以上歌曲",
         "顺利完成2局8级以上男女PK模式歌曲并取得第二名",
         "顺利完成2首10级歌曲，使用8倍速，并且P达到600以上",
         "顺利完成2首12级歌曲，使用8倍速，并且P达到700以上", "", "", "", "", "",
         "顺利完成2局反键模式歌曲", "顺利完成2局自由模式歌曲"},
        {"2人顺利完成2局8级以上自由模式歌曲，并且BAD到300个",
         "2人顺利完成2局10级以上普通模式歌曲，并且BAD到500个", "顺利完成歌曲P到488个",
         "顺利完成歌曲P到766个", "顺利完成任意模式2首歌曲，并没有BAD",
         "顺利完成反键模式2首歌曲，并没有MISS", "任意模式4场，歌曲达到13级以上，并获得第一名",
         "任意模式4场，歌曲达到16级以上，并获得第一名", "", "",
         "顺利完成一首8级歌曲，使用5倍速，并且notes全连",
         "顺利完成一首10级歌曲，使用5倍速，并且notes全连"},
        {"在游戏中使用6次大喇叭", "在游戏中使用2次横幅",
         "4人顺利完成4局10级以上自由模式歌曲，并且BAD达到300个",
         "4人顺利完成4局14级以上普通模式歌曲，并且BAD达到500个",
         "4人顺利完成2首自由模式歌曲，并且C到达688个", "4人顺利完成2首反键模式歌曲，并且P到达688个",
         "顺利完成歌曲，分数到68888", "顺利完成歌曲，分数到76999",
         "2人顺利完成2局六键模式，歌曲达到5级以上，并获得第一名",
         "任意模式6场，歌曲达到18级以上，并获得第一名", "顺利完成一首12级歌曲，PRIFECT达到700个",
         "顺利完成一首15级歌曲，PRIFECT达到700个"},
    },
    {
        {"顺利完成2局自由模式歌曲", "顺利完成2局魅舞模式歌曲",
         "顺利完成2局男女PK模式歌曲取得第一名", "顺利完成2首6级自由模式歌曲，使用5倍速",
         "顺利完成2首8级歌曲，使用5倍速", "", "", "", "", "", "顺利完成1局情侣模式",
         "顺利完成2局PK模式，并且获胜"},
        {"顺利完成2局7级以上男女PK模式歌曲取得第二名", "顺利完成任意模式2首歌曲，并没有BAD",
         "顺利完成反键模式2首歌曲，并没有MISS", "顺利完成4首8级普通模式歌曲，使用5倍速",
         "顺利完成2首10级男女PK模式歌曲，使用5倍速", "", "", "", "", "", "顺利完成2局反键模式歌曲",
         "顺利完成2局自由模式歌曲"},
        {"顺利完成歌曲并且COOL为266个", "顺利完成歌曲并且P为566个",
         "顺利完成任意模式2首歌曲，并没有PREFECT", "顺利完成任意模式2首歌曲，并没有COOL",
         "任意模式3场，歌曲达到12级以上，并获得第一名",
         "任意模式3场，歌曲达到15级以上，并获得第一名", "在游戏中使用4次大喇叭",
         "顺利完成2首8级搭档模式歌曲，并获得第一名", "", "",
         "顺利完成一首8级歌曲，使用5倍速，并且notes全连",
         "顺利完成一首10级歌曲，使用5倍速，并且notes全连"},
        {"在游戏中使用2次横幅", "6人顺利完成4局10级以上自由模式歌曲，并且BAD为300个",
         "6人顺利完成4局14级以上普通模式歌曲，并且BAD为500个", "顺利完成歌曲，分数到68888",
         "顺利完成歌曲，分数到76999", "4人顺利完成2局六键模式歌曲并获得得第一名",
         "任意模式歌曲4场，歌曲达到16级以上并获得第一名", "顺利完成6首18级自由模式歌曲",
         "任意模式5场，歌曲达到18级以上，并获得第一名",
         "任意模式5场，歌曲达到20级以上，并获得第一名", "顺利完成一首12级歌曲，PRIFECT达到700个",
         "顺利完成一首15级歌曲，PRIFECT达到700个"},
    },
};

// One wings item and the item code shown for it at levels 1 to 5; levels[0] repeats base.
struct ChinbangLookRow {
    int32_t base;
    int32_t levels[5];
};
// The codes follow no common step (7288 goes to 7260, 28317 to 28318), so they are listed instead
// of computed.
constexpr ChinbangLookRow CHINBANG_LOOKS[] = {
    {7288, {7288, 7260, 7261, 7262, 7263}},       {7289, {7289, 7264, 7265, 7266, 7267}},
    {7292, {7292, 7294, 7296, 7298, 7300}},       {7293, {7293, 7295, 7297, 7299, 7231}},
    {28317, {28317, 28318, 28319, 28320, 28321}}, {28322, {28322, 28323, 28324, 28325, 28326}},
    {28327, {28327, 28328, 28329, 28330, 28331}}, {28332, {28332, 28333, 28334, 28335, 28336}},
    {28914, {28914, 28916, 28918, 28920, 28922}}, {28915, {28915, 28917, 28919, 28921, 28923}},
};

// These four tables are indexed by level - 1. The two price tables stop at level 4, so they need a
// tighter bound than the first two.
constexpr int32_t CHINBANG_TASKS[5]    = {5, 5, 8, 10, 10};
constexpr int32_t CHINBANG_NEEDED[5]   = {75, 325, 1165, 3665, 3665};
constexpr int32_t CHINBANG_COMPLETE[4] = {500, 600, 700, 800};
constexpr int32_t CHINBANG_BUY[4]      = {500, 1000, 1500, 2000};

// Name stems of the controls that make up one row; dailyui::Numbered joins each with the row
// number.
constexpr const char* CHINBANG_ROW_CONTROLS[] = {"Assignment", "accomplishM", "accomplish",
                                                 "BuyLable",   "AssignmentT", "ServerState"};

// Result texts of 7024 and 7026.
const char* ChinbangResultText(int32_t result) {
    // Codes without a text return nullptr, which the two callers take as a sign to open no box.
    switch (result) {
        case 0:
            return "成功";
        case 1:
            return "钱不够";
        case 2:
            return "任务已接受或已完成";
        case 4:
            return "是任务刷新中，请稍候再试（0点任务刷新的时候会出现)";
        default:
            return nullptr;
    }
}

// True means the handler must stop. Handlers test it before they store what they read, so a short
// reply leaves the members as they were.
bool ChinbangShort(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("wings reply %u is short; ignored", msg.GetID());
        return true;
    }
    return false;
}

// Shows a picture of the set (its whole name) in a row's picture: sizing the control alone
// would leave it blank.
void ChinbangPicture(const std::string& name, const std::string& picture) {
    // The cast also covers a control the layout lacks: a null from Find stays null and the picture
    // is skipped.
    if (auto* const shown = dynamic_cast<Ctl2D::CCtlStatic*>(dailyui::Find(name))) {
        const CPicFolderScope folder("");
        if (!shown->Create(picture.c_str(), nullptr, nullptr)) {
            MRV_LOG_WARNING("the wings picture %s cannot be shown", picture.c_str());
        }
    }
}

// Changes only the look of the tabs. m_regularView, which decides what rows and clicks mean, is
// set by the task replies.
void ChinbangTabs(bool regular) {
    dailyui::Check("ServerNow", regular);
    dailyui::Check("ServerNow1", !regular);
    dailyui::Show("IcomS", !regular);
}

}  // namespace

int32_t CChinbangDlg::TaskCount(int32_t level) {
    return level >= 1 && level <= 5 ? CHINBANG_TASKS[level - 1] : 0;
}

int32_t CChinbangDlg::GrowthNeeded(int32_t level) {
    return level >= 1 && level <= 5 ? CHINBANG_NEEDED[level - 1] : 0;
}

// Level 5 has no price and yields 0, like any level outside the table.
int32_t CChinbangDlg::CompletePrice(int32_t level) {
    return level >= 1 && level <= 4 ? CHINBANG_COMPLETE[level - 1] : 0;
}

int32_t CChinbangDlg::BuyPrice(int32_t level) {
    return level >= 1 && level <= 4 ? CHINBANG_BUY[level - 1] : 0;
}

// Falls back to the base code for an unknown item or a level outside 1..5. Look(7288, 3) gives
// 7261, while Look(7288, 6) gives 7288.
int32_t CChinbangDlg::Look(int32_t baseCode, int32_t level) {
    if (level < 1 || level > 5) {
        return baseCode;
    }
    for (const ChinbangLookRow& row : CHINBANG_LOOKS) {
        if (row.base == baseCode) {
            return row.levels[level - 1];
        }
    }
    return baseCode;
}

int32_t CChinbangDlg::BarValue(int32_t growth, int32_t needed) {
    if (needed <= 0) {
        return 0;  // a level without a need: no division
    }
    // Widened first, since growth * 100 would overflow 32 bits above 21474836. Growth 200 of 325
    // gives 61; a full 325 of 325 gives 100 and is cut to 99, the end of the bar's range set in
    // Create.
    const int64_t percent = static_cast<int64_t>(growth) * 100 / needed;
    return static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 99));
}

// Slots 0..9 are the regular tasks and 10..11 the extra ones, so callers add 10 to an extra task's
// index.
const char* CChinbangDlg::TaskText(int32_t wings, int32_t level, int32_t slot) {
    int32_t group = -1;
    if (wings == 1 || wings == 4) {
        group = 0;
    } else if (wings == 2) {
        group = 1;
    } else if (wings == 3 || wings == 5) {
        group = 2;
    }
    // One test guards all three array indexes. Level 5 has no texts and ends here as well.
    if (group < 0 || level < 1 || level > 4 || slot < 0 || slot >= 12) {
        return "";
    }
    return CHINBANG_TASK_TEXTS[group][level - 1][slot];
}

CChinbangDlg::~CChinbangDlg() {
    m_levelUpEffect.Reset();
    dailyui::CloseDialogLayout(*this, m_ownBox);
}

// Places the level-up effect on every call and ends it once its time is over. The flag makes the
// timed Reset happen once for each effect started.
void CChinbangDlg::Update() {
    m_levelUpEffect.SetTransform(Vec3{-44, 10, 0}, Vec3{0, 0, 0}, Vec3{-10, 4, 4});
    if (m_effectRunning && ClockElapsed(m_effectStart, ClockNowMs()) > LEVEL_UP_EFFECT_MS) {
        m_levelUpEffect.Reset();
        m_effectRunning = false;
    }
}

// The clamp keeps the index inside the array whatever m_wingsIndex holds.
int32_t CChinbangDlg::ShownWings() const {
    return m_wings[static_cast<size_t>(std::clamp(m_wingsIndex, 0, MAX_WINGS - 1))];
}

// Shared by the requests whose whole body is the code of the shown wings: level up, state, regular
// tasks and extra tasks.
void CChinbangDlg::RequestWings(uint16_t id) {
    CMsg          msg(id);
    const int32_t wings = ShownWings();
    msg.WriteData(&wings, 4);
    GameSend(msg, 1);
}

void CChinbangDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        // Missing pictures are not fatal: the failure is logged and the dialog is still built.
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the wings dialog shows without its pictures: %s", e.what());
        }
    }
    // Without a layout there is nothing to bind, so no handler is set and no request goes out.
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    // Only reports missing controls. The code below still runs, and the places that need a
    // particular control type test their cast for null.
    for (const char* name : {"xButton", "upButton", "NextButton", "BackButton", "immediacyButton",
                             "experienceTxt", "LevelTxt", "experienceMap", "IcomS", "ServerNow",
                             "ServerNow1", "ScrollBar", "Avt_ChiBang"}) {
        if (dailyui::Find(name) == nullptr) {
            MRV_LOG_WARNING("the wings dialog's layout has no %s; skipped", name);
        }
    }
    SetCancelControl(dailyui::Bind("xButton", [this] { Close(); }));
    dailyui::Bind("upButton", [this] { RequestWings(MSG_WINGS_LEVEL_UP); });
    dailyui::Bind("NextButton", [this] { OnStep(1); });
    dailyui::Bind("BackButton", [this] { OnStep(-1); });
    dailyui::Bind("immediacyButton", [this] { OnCompleteAll(); });
    // The tab changes at once, but the rows keep the old view until the reply arrives and sets
    // m_regularView.
    dailyui::Bind("ServerNow", [this] {
        ShowView(true);
        RequestWings(MSG_WINGS_TASKS_REQUEST);
    });
    dailyui::Bind("ServerNow1", [this] {
        ShowView(false);
        RequestWings(MSG_WINGS_EXTRA_REQUEST);
    });
    for (int32_t r = 0; r < ROWS; ++r) {
        // The row number is captured by value, so each button keeps its own after the loop has
        // moved on.
        dailyui::Bind(dailyui::Numbered("ServerState", r), [this, r] { OnOffer(r); });
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(dailyui::Find("ScrollBar"))) {
        // The same 0..5 that DrawRows accepts as the first visible task; widening one without the
        // other would leave positions that draw nothing.
        bar->SetRange(0, 5);
        bar->SetLineStep(1);
        bar->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { DrawRows(position); }));
    }
    if (auto* const map = dynamic_cast<Ctl2D::CCtlProgressBar*>(dailyui::Find("experienceMap"))) {
        // Must agree with BarValue, which never returns more than 99.
        map->SetRange(0, 99);
        map->SetPos(0);
    }
    dailyui::Show("IcomS", false);
    dailyui::Check("ServerNow", true);
    // Starts the chain of requests; level, growth and tasks are filled in as the replies come.
    GameSend(CMsg(MSG_WINGS_LIST_REQUEST), 1);
}

// The complete-all button belongs to the regular view, since OnCompleteAll counts and prices
// regular tasks only.
void CChinbangDlg::ShowView(bool regular) {
    ChinbangTabs(regular);
    dailyui::Enable("immediacyButton", regular);
}

// Moves to the neighbouring wings and stops at both ends without a request. With three wings at
// index 1, a step of 1 gives index 2 and disables NextButton.
void CChinbangDlg::OnStep(int32_t step) {
    if (step > 0 && m_wingsIndex < m_wingsCount - 1) {
        ++m_wingsIndex;
        dailyui::Enable("NextButton", m_wingsIndex < m_wingsCount - 1);
        dailyui::Enable("BackButton", true);
    } else if (step < 0 && m_wingsIndex > 0) {
        --m_wingsIndex;
        dailyui::Enable("BackButton", m_wingsIndex > 0);
        dailyui::Enable("NextButton", true);
    } else {
        return;
    }
    // Only a first look: the state reply sets the tabs again from m_regularView, so the extra view
    // comes back if it was open.
    ChinbangTabs(true);
    RequestWings(MSG_WINGS_STATE_REQUEST);
}

// Opens a confirm box and sends the wings code and value only on NOTICE_OK. For MSG_WINGS_COMPLETE
// the value is 0..9 for a regular task, 10..11 for an extra one and 12 for all; for MSG_WINGS_BUY
// it is the extra task's index, 0 or 1. The text must already be in GBK.
void CChinbangDlg::Ask(const std::string& gbk, uint16_t id, int32_t value) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(gbk);
    CNoticeDlg* const box = UI()->GetMessageBox();
    if (box == nullptr) {
        return;
    }
    m_ownBox            = box->GetLife();
    // Taken when the question is asked, so stepping to other wings while the box is open cannot
    // change what is paid for.
    const int32_t wings = ShownWings();
    box->m_onAnswer.Add(
        NewDelegateFn<int32_t>([life = GetLife(), id, wings, value](int32_t answer) {
            if (life.lock() == nullptr || answer != NOTICE_OK) {
                return;
            }
            CMsg msg(id);
            msg.WriteData(&wings, 4).WriteData(&value, 4);
            CSecurityPassword::GetInstance().Send(msg, 1);
        }));
}

void CChinbangDlg::OnOffer(int32_t row) {
    // Makes the row buttons act as a radio group: the clicked one stays checked and the others are
    // cleared.
    for (int32_t r = 0; r < ROWS; ++r) {
        dailyui::Check(dailyui::Numbered("ServerState", r), r == row);
    }
    // From row on screen to task index: with the list scrolled to 3, row 2 is task 5.
    const int32_t k = m_scroll + row;
    m_chosenTask    = k;
    char text[128]  = {};
    if (m_regularView == 0) {
        // State of an extra task: 0 is not bought yet, 1 is bought and open, 2 is finished. An
        // open one goes on to the completion offer below.
        const int32_t state = k >= 0 && k < 2 ? m_extra[static_cast<size_t>(k)] : -1;
        if (state == 0) {
            std::snprintf(text, sizeof text, "%s%d%s", Gbk("是否花费").c_str(), BuyPrice(m_level),
                          Gbk("M币购买任务").c_str());
            // Buying sends the bare index while completing adds 10, so the second extra task goes
            // out as 1 here and as 11 below.
            Ask(text, MSG_WINGS_BUY, k);
            return;
        }
        if (state == 2) {
            m_ownBox = dailyui::Box("你已经完成该任务");
            return;
        }
        std::snprintf(text, sizeof text, "%s%d%s", Gbk("是否花费").c_str(), CompletePrice(m_level),
                      Gbk("M币完成此任务").c_str());
        Ask(text, MSG_WINGS_COMPLETE, k + 10);
        return;
    }
    const int32_t state = k >= 0 && k < 10 ? m_regular[static_cast<size_t>(k)] : 0;
    if (state == 2) {
        m_ownBox = dailyui::Box("你已经完成该任务");
        return;
    }
    std::snprintf(text, sizeof text, "%s%d%s", Gbk("是否花费").c_str(), CompletePrice(m_level),
                  Gbk("M币完成此任务").c_str());
    Ask(text, MSG_WINGS_COMPLETE, k);
}

// Prices all open regular tasks together. At level 3 with four of them in state 1 the sum is 4 *
// 700 = 2800.
void CChinbangDlg::OnCompleteAll() {
    int32_t sum = 0;
    // The limit of 10 protects m_regular whatever m_taskCount holds.
    for (int32_t k = 0; k < m_taskCount && k < 10; ++k) {
        if (m_regular[static_cast<size_t>(k)] == 1) {
            sum += CompletePrice(m_level);
        }
    }
    if (sum <= 0) {
        m_ownBox = dailyui::Box("任务已经全部完成");
        return;
    }
    char text[160] = {};
    std::snprintf(text, sizeof text, "%s%d%s", Gbk("一共需要").c_str(), sum,
                  Gbk("M币,是否全部完成(额外任务除外)").c_str());
    // 12 lies just past the extra tasks' 10 and 11 and stands for all regular tasks at once.
    Ask(text, MSG_WINGS_COMPLETE, 12);
}

// --- rows --------------------------------------------------------------------------------------

void CChinbangDlg::SetRow(int32_t row, bool on) {
    for (const char* control : CHINBANG_ROW_CONTROLS) {
        dailyui::Enable(dailyui::Numbered(control, row), on);
    }
}

// Blanks the rows and also zeroes both state arrays, so a caller must store freshly read states
// after this call, not before it.
void CChinbangDlg::ResetRows() {
    const std::string empty = std::string(PICTURES) + "empty.an";
    for (int32_t r = 0; r < ROWS; ++r) {
        dailyui::Check(dailyui::Numbered("ServerState", r), false);
        dailyui::SetLabelText(dailyui::Numbered("AssignmentT", r), "");
        for (const char* picture : {"Assignment", "accomplishM", "accomplish", "BuyLable"}) {
            ChinbangPicture(dailyui::Numbered(picture, r), empty);
        }
    }
    m_chosenTask = 0;
    m_regular.fill(0);
    m_extra.fill(0);
}

// Draws the tasks from position on, for the scroll bar's event and for the task replies, which
// pass 0. The position is kept in m_scroll because OnOffer needs it to turn a row back into a
// task.
void CChinbangDlg::DrawRows(int32_t position) {
    if (position < 0 || position > 5) {
        return;
    }
    m_scroll                = position;
    const std::string empty = std::string(PICTURES) + "empty.an";
    const int32_t     wings = ShownWings();
    for (int32_t r = 0; r < ROWS; ++r) {
        const int32_t k       = position + r;
        const bool    regular = m_regularView != 0;
        // Also the bounds check for the state arrays read below. At level 1, with five tasks, a
        // row that lands on index 5 is blanked and disabled.
        const bool    shown   = regular ? k < m_taskCount && k < 10 : k < 2;
        dailyui::Check(dailyui::Numbered("ServerState", r), false);
        if (!shown) {
            dailyui::SetLabelText(dailyui::Numbered("AssignmentT", r), "");
            for (const char* picture : {"Assignment", "accomplishM", "accomplish", "BuyLable"}) {
                ChinbangPicture(dailyui::Numbered(picture, r), empty);
            }
            SetRow(r, false);
            continue;
        }
        // Needed because the same row may have been disabled by an earlier position, a shorter
        // list or the top level.
        SetRow(r, true);
        const int32_t state =
            regular ? m_regular[static_cast<size_t>(k)] : m_extra[static_cast<size_t>(k)];
        // Extra task 0 takes its text from slot 10 and task 1 from slot 11.
        dailyui::SetLabelText(dailyui::Numbered("AssignmentT", r),
                              Gbk(TaskText(wings, m_level, regular ? k : 10 + k)));
        char picture[64] = {};
        // Picture numbers start at 1, and the extra tasks share task1.an and task2.an with the
        // first two regular ones.
        std::snprintf(picture, sizeof picture, "ChibangDlg\\task%d.an", k + 1);
        ChinbangPicture(dailyui::Numbered("Assignment", r), picture);
        ChinbangPicture(dailyui::Numbered("accomplish", r),
                        state == 2 ? "ChibangDlg\\accomplish.an" : empty);
        ChinbangPicture(dailyui::Numbered("accomplishM", r),
                        state == 2 ? "ChibangDlg\\Icon1.an" : empty);
        // Only the extra view draws this label. In the regular view it stays blank because
        // OnRegularTasks calls ResetRows before drawing.
        if (!regular) {
            ChinbangPicture(dailyui::Numbered("BuyLable", r),
                            state == 1 ? "ChibangDlg\\Buy.an" : empty);
        }
    }
}

// --- replies -----------------------------------------------------------------------------------

void CChinbangDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_WINGS_LIST:
            OnWingsList(*msg);
            break;
        case MSG_WINGS_STATE:
            OnWingsState(*msg);
            break;
        case MSG_WINGS_TASKS:
            OnRegularTasks(*msg);
            break;
        case MSG_WINGS_EXTRA:
            OnExtraTasks(*msg);
            break;
        case MSG_WINGS_COMPLETE_ACK:
            OnCompleteAck(*msg);
            break;
        case MSG_WINGS_BUY_ACK:
            OnBuyAck(*msg);
            break;
        case MSG_WINGS_LEVEL_UP_ACK:
            OnLevelUpAck(*msg);
            break;
        default:
            break;
    }
}

void CChinbangDlg::OnWingsList(CMsg& msg) {
    int32_t count = 0;
    msg.ReadData(&count, 4);
    // The count has to be checked before use, since it sets the size of the next read.
    if (ChinbangShort(msg)) {
        return;
    }
    if (count <= 0) {
        m_ownBox = dailyui::Box("你还未拥有成长翅膀");
        Close();
        return;
    }
    if (count > MAX_WINGS) {
        MRV_LOG_WARNING("wings list of %d; the first %d kept", count, MAX_WINGS);
    }
    // Limits the read to the array's size; codes beyond MAX_WINGS are left unread in the message.
    const int32_t                  kept = std::min(count, MAX_WINGS);
    std::array<int32_t, MAX_WINGS> wings{};
    msg.ReadData(wings.data(), static_cast<size_t>(kept) * 4);
    if (ChinbangShort(msg)) {
        return;
    }
    // Reached only when both reads succeeded, so list, count and index always change together.
    m_wings      = wings;
    m_wingsCount = kept;
    m_wingsIndex = 0;
    ChinbangTabs(true);
    dailyui::Enable("BackButton", false);
    dailyui::Enable("NextButton", kept > 1);
    RequestWings(MSG_WINGS_STATE_REQUEST);
}

// Takes in level and growth of the shown wings, then asks for the tasks of the view that is open.
void CChinbangDlg::OnWingsState(CMsg& msg) {
    int32_t base = 0, level = 0, growth = 0;
    msg.ReadData(&base, 4).ReadData(&level, 4).ReadData(&growth, 4);
    if (ChinbangShort(msg)) {
        return;
    }
    m_level = level;
    ChinbangTabs(m_regularView != 0);
    dailyui::Enable("immediacyButton", m_regularView != 0);
    if (level >= 1 && level <= 5) {
        m_taskCount = TaskCount(level);
        m_needed    = GrowthNeeded(level);
    } else {
        m_needed = 0;  // no growth need outside the table; the task count stays
    }
    // Has to follow the Enable of immediacyButton above, which would otherwise undo the lock.
    // Below the top only upButton is restored here; the task replies enable the scroll bar again.
    if (level == TOP_LEVEL) {
        for (const char* name : {"immediacyButton", "upButton", "ScrollBar"}) {
            dailyui::Enable(name, false);
        }
    } else {
        dailyui::Enable("upButton", true);
    }
    if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(dailyui::Find("Avt_ChiBang"))) {
        // The avatar pack is current only around ShowItem; leaving it set would send later loads
        // to the wrong pack.
        SetCurrentPack("Datas\\Avatar.bin");
        view->ShowItem(Look(base, level), 1);
        ResetCurrentPack();
    }
    char text[64] = {};
    // Shown as growth over need, for example 200/325 at level 2.
    std::snprintf(text, sizeof text, "%d%s%d", growth, "/", m_needed);
    dailyui::SetLabelText("experienceTxt", text);
    if (auto* const map = dynamic_cast<Ctl2D::CCtlProgressBar*>(dailyui::Find("experienceMap"))) {
        map->SetPos(BarValue(growth, m_needed));
    }
    dailyui::SetLabelText("LevelTxt", std::to_string(level));
    // Sent last, when m_level and m_taskCount already hold the values the task reply is read with.
    RequestWings(m_regularView != 0 ? MSG_WINGS_TASKS_REQUEST : MSG_WINGS_EXTRA_REQUEST);
}

void CChinbangDlg::OnRegularTasks(CMsg& msg) {
    // At the top level the message body is not read at all; the rows and the complete-all button
    // are just disabled.
    if (m_level == TOP_LEVEL) {
        for (int32_t r = 0; r < ROWS; ++r) {
            SetRow(r, false);
        }
        dailyui::Enable("immediacyButton", false);
        return;
    }
    std::array<int32_t, 10> states{};
    // The reply carries no count of its own, so the level decides its length: level 3 has 8 tasks,
    // so 32 bytes are read. The clamp keeps the read inside the array.
    const int32_t           count = std::clamp(m_taskCount, 0, 10);
    msg.ReadData(states.data(), static_cast<size_t>(count) * 4);
    if (ChinbangShort(msg)) {
        return;
    }
    ResetRows();
    m_regularView = 1;
    // Stored after ResetRows, which has just cleared m_regular, and before DrawRows, which reads
    // it.
    m_regular     = states;
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(dailyui::Find("ScrollBar"))) {
        bar->Enable(true);
        bar->SetPosition(0);
    }
    // Also puts m_scroll back to 0, even when the layout has no scroll bar.
    DrawRows(0);
}

void CChinbangDlg::OnExtraTasks(CMsg& msg) {
    std::array<int32_t, 2> states{};
    // Extra tasks always come as two states, except at the top level, where none are read.
    if (m_level != TOP_LEVEL) {
        msg.ReadData(states.data(), sizeof states);
        if (ChinbangShort(msg)) {
            return;
        }
    }
    ResetRows();
    // Set before the top-level exit, so the view counts as extra there too.
    m_regularView = 0;
    if (m_level == TOP_LEVEL) {
        for (int32_t r = 0; r < ROWS; ++r) {
            SetRow(r, false);
        }
        return;
    }
    m_extra = states;
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(dailyui::Find("ScrollBar"))) {
        bar->Enable(true);
        bar->SetPosition(0);
    }
    DrawRows(0);
}

void CChinbangDlg::OnCompleteAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (ChinbangShort(msg)) {
        return;
    }
    if (const char* text = ChinbangResultText(result)) {
        m_ownBox = dailyui::Box(text);
    }
    // Asked for after a refusal as well as a success, so level, growth and task states on screen
    // are the server's own.
    RequestWings(MSG_WINGS_STATE_REQUEST);
}

void CChinbangDlg::OnBuyAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (ChinbangShort(msg)) {
        return;
    }
    if (const char* text = ChinbangResultText(result)) {
        m_ownBox = dailyui::Box(text);
    }
    // Goes straight to the extra list: the level it is read with is already known from the last
    // state reply.
    RequestWings(MSG_WINGS_EXTRA_REQUEST);
}

void CChinbangDlg::OnLevelUpAck(CMsg& msg) {
    int32_t result = 0, base = 0;
    msg.ReadData(&result, 4);
    // The base code follows only a result of 0. The short check below covers both reads, so a
    // success without its code is dropped too.
    if (!msg.IsBad() && result == 0) {
        msg.ReadData(&base, 4);
    }
    if (ChinbangShort(msg)) {
        return;
    }
    int32_t look = 0;
    if (result == 0) {
        // Clears an effect that may still be playing, so a second level-up starts it afresh, with
        // a new start time for Update.
        m_levelUpEffect.Reset();
        m_levelUpEffect.Create(LEVEL_UP_EFFECT, 2, 2, 0, nullptr, nullptr);
        PlaySound(348);
        m_effectStart   = ClockNowMs();
        m_effectRunning = true;
        // m_level still holds the old level, as the new state has not been asked for yet. Base
        // 7288 at level 1 therefore gives Look(7288, 2), which is 7260.
        look = Look(base, m_level + 1);
    } else if (result == 1) {
        m_ownBox = dailyui::Box("成长值不足");
    } else if (result == 4) {
        m_ownBox = dailyui::Box("是任务刷新中，请稍候再试（0点任务刷新的时候会出现)");
    }
    ChinbangTabs(true);
    // The new look goes into the local player's record, if there is one, and is sent to the server
    // in either case.
    if (result == 0) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->worn[WORN_WINGS] = look;
        }
        CMsg wear(MSG_ITEM_LIST_NEXT);
        wear.WriteData(&look, 4);
        GameSend(wear, 1);
    }
    // Runs for every result; after a success this reply is what raises m_level.
    RequestWings(MSG_WINGS_STATE_REQUEST);
}
