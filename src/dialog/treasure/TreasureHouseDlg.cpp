// The treasure house's screen: the layout and its controls, the panels that open over the
// board, the exchange panel with its prize preview, the rules and badges side panels, and the
// hammer cursor. The replies and the reveal are in TreasureHouseDlg_Messages.cpp.

#include "dialog/treasure/TreasureHouseDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/FormatText.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/CursorMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* TREASURE_LAYOUT = "TreasureHouse\\TreasureHouse.xml";
// The trailing backslash is needed because file names are appended directly, as in the path for
// "tip.an".
constexpr const char* TREASURE_FOLDER = "TreasureHouse\\";

// Each entry is one list row, broken by hand, so a rule runs on over several rows. Moving a row
// means adjusting TREASURE_BULLET_ROWS as well.
constexpr const char* TREASURE_RULES[CTreasureHouseDlg::RULE_ROWS] = {
    "  连续上线，会获得更",  "  多的砸罐机会，中断", "  则会重新计算哦。",   "  砸罐机会可以进行购",
    "  买，必须0点前使用完", "  ，超过时间则会清空", "  道具的数量是可以累", "  积。",
    "  集齐兑换券可以进行",  "  道具兑换。",         "  翻牌之后必须刷新才", "  可以继续进行游戏",
    "  9个罐子中有机率会",   "  出现恶魔，必须花费", "  一定数额的M币赶走",  "  才能续游戏哦，否则",
    "  无法继续游戏，剩余",  "  次数次日不累加。",
};
// The rows on which a rule begins: the first rule fills rows 0 to 2, the second rows 3 to 5, so
// the bullets stand at 0 and 3.
constexpr int32_t TREASURE_BULLET_ROWS[] = {0, 3, 6, 8, 10, 12};

// Every control of the layout: missing ones are logged once when the dialog is made.
constexpr const char* TREASURE_CONTROLS[] = {"WinMainTH",
                                             "Play",
                                             "Refresh",
                                             "Remake",
                                             "AddHammer",
                                             "WinMainBuyHammer",
                                             "change",
                                             "close",
                                             "game_rule",
                                             "game_badges",
                                             "rules",
                                             "rulelistback",
                                             "rulelist",
                                             "PrizeListRule",
                                             "winForscrollInAct",
                                             "winForscrollInActRule",
                                             "Getbadges",
                                             "numuse",
                                             "numcanuse",
                                             "numcanusered",
                                             "numhammer",
                                             "numday",
                                             "HammerNum",
                                             "usenum",
                                             "Lantern",
                                             "TreasureHouseBack",
                                             "WinMainChange",
                                             "PrizeList",
                                             "prev",
                                             "next",
                                             "Labelidx",
                                             "AvtShowForPrize",
                                             "RewardBG",
                                             "volumesNum",
                                             "confirmChange",
                                             "cancelChange",
                                             "closeMoShi",
                                             "WinMainNotice1",
                                             "Notice1",
                                             "Noticeclose1",
                                             "NoticeTip11",
                                             "NoticeTip12",
                                             "WinMainNotice2",
                                             "Notice2",
                                             "Noticeclose2",
                                             "NoticeTip21",
                                             "NoticeTip22",
                                             "WinMainDevil1",
                                             "Devil1",
                                             "Devilclose1",
                                             "Devilok1",
                                             "WinMainDevil2",
                                             "Devil2",
                                             "Devilok2",
                                             "WinMainNoticeOK1",
                                             "Noticeokclose1",
                                             "Noticeokok1",
                                             "NoticeokTip11",
                                             "NoticeokTip12",
                                             "WinMainNoticeOK2",
                                             "Noticeokclose2",
                                             "Noticeokok2",
                                             "NoticeokTip21",
                                             "NoticeokTip22",
                                             "WinMainNoticeOK3",
                                             "Noticeokclose3",
                                             "Noticeokok3",
                                             "NoticeokTip31",
                                             "NoticeokTip32"};

// Expects GBK text. Callers convert Chinese literals with Gbk(), while plain digits are the same
// bytes in both encodings and go in as they are.
void TreasureText(const std::string& name, const std::string& gbk) {
    layerctl::SetLabelText(name, gbk);
}

// Drops the arguments of the command event, so handlers can be plain lambdas. A missing control is
// passed over, and its handler is simply never bound.
void TreasureBind(const std::string& name, std::function<void()> handler) {
    if (Ctl2D::CCtlEventSink* const control = layerctl::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [handler = std::move(handler)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                handler();
            }));
    }
}

}  // namespace

CTreasureHouseDlg::CTreasureHouseDlg() = default;

CTreasureHouseDlg::~CTreasureHouseDlg() {
    CloseOwnMessageBox();
    if (g_pCountdownMgr != nullptr) {
        // The group's listener is bound to this object, so it has to go before the dialog does; a
        // countdown ending later would otherwise call into a destroyed dialog.
        g_pCountdownMgr->RemoveGroup(COUNTDOWN_GROUP, CCountdownMgr::Removal::Always);
    }
    m_smashEffect.Reset();
    // With m_hover at 0 the hammer is not wanted and the cursor is left alone; otherwise it would
    // outlive the dialog.
    if (g_pCursorMgr != nullptr && m_hover != 0) {
        g_pCursorMgr->SetCursorKind(0);
    }
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// Loads the pictures, then the layout, then binds the controls and sets their start state, and
// asks the server for the board last. Missing pictures are tolerated, but without a layout nothing
// after it runs.
void CTreasureHouseDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(TREASURE_FOLDER);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the treasure house shows without its pictures: %s", e.what());
        }
    }
    SetCurrentPack("Datas\\UI.bin");
    if (!LoadFeatureDialog(*this, TREASURE_LAYOUT)) {
        return;
    }
    SetPicFolder(TREASURE_FOLDER);
    if (g_pCountdownMgr != nullptr) {
        // The group is opened before the listener is added to it. OnSmashRevealed is what a
        // countdown of this group calls.
        g_pCountdownMgr->OpenGroup(COUNTDOWN_GROUP);
        g_pCountdownMgr->AddListener(COUNTDOWN_GROUP,
                                     NewDelegate(this, &CTreasureHouseDlg::OnSmashRevealed));
    }
    for (const char* name : TREASURE_CONTROLS) {
        if (layerctl::Find(name) == nullptr) {
            MRV_LOG_WARNING("the treasure-house layout has no control \"%s\"; it is skipped", name);
        }
    }
    BindControls();

    // Start captions and visibilities.
    for (const char* hidden : {"WinMainBuyHammer", "game_badges", "rulelistback", "rulelist",
                               "winForscrollInActRule", "numcanusered", "Lantern", "WinMainChange",
                               "WinMainNotice1", "WinMainNotice2", "WinMainDevil1", "WinMainDevil2",
                               "WinMainNoticeOK1", "WinMainNoticeOK2", "WinMainNoticeOK3"}) {
        layerctl::Show(hidden, false);
    }
    layerctl::Show("winForscrollInAct", true);
    // The exchange panel is disabled as well as hidden; OnChangeClick has to undo both, and the
    // two ways of closing it set both again.
    layerctl::Enable("WinMainChange", false);
    // The slash belongs to this text, so the total is written to its own label without one.
    TreasureText("numuse", "00/");
    TreasureText("numcanuse", "00");
    TreasureText("numcanusered", "00");
    TreasureText("numhammer", "00");
    // Pack numbers start at 1, matching the control names "BuyHammer1" and up.
    for (int32_t pack = 1; pack <= treasure::PACKS; ++pack) {
        if (auto* const button =
                layerctl::Find<Ctl2D::CCtlButton>(layerctl::Named("BuyHammer%d", pack))) {
            button->SetText(Gbk(treasure::PackCaption(pack)));
            button->SetTextColour(0xFFFFFFFFu);
        }
    }
    if (auto* const day = layerctl::Find<Ctl2D::CCtlLabel>("numday")) {
        day->SetOutlineColour(0xFF1B0906u);  // the layout's shadow mode 2
    }
    if (auto* const preview = layerctl::Find<Ctl2D::CCtlAvtShow>("AvtShowForPrize")) {
        preview->Enable(false);
        preview->SetViewMode(0);
    }
    for (const char* list : {"PrizeList", "PrizeListRule"}) {
        if (auto* const report = layerctl::Find<Ctl2D::CCtlListCtrl>(list)) {
            // The exchange works on one prize at a time, held in m_currentPrize, so the list must
            // not offer several selected rows.
            report->SetMultiSelection(false);
        }
    }
    // GetAnim is called only after HasPicture has found the file; if it is absent, m_bullet keeps
    // its initial state and the gap is logged.
    if (g_pUIPicMgr != nullptr && HasPicture("tip.an")) {
        m_bullet = g_pUIPicMgr->GetAnim(std::string(TREASURE_FOLDER) + "tip.an");
    }
    // Sent last, so that the controls and the listener are in place before an answer can be
    // handled. Until then the zeros set above are on show.
    SendRequest(MSG_TREASURE_STATE_REQUEST, 0);
}

// Wires the controls by name. The confirm buttons of the panels just send a message and leave
// their panel open, while the close buttons change visibility and input locally without telling
// the server.
void CTreasureHouseDlg::BindControls() {
    // Sends nothing: it arms the hammer, and a later click on a jar makes the request. Without it
    // OnJarClick ignores jars, unless the devil is out.
    TreasureBind("Play", [this] { m_hammerMode = true; });
    TreasureBind("Refresh", [this] { OnRefreshClick(); });
    TreasureBind("Remake", [this] { OnRemakeClick(); });
    TreasureBind("AddHammer", [this] { OnAddHammerClick(); });
    for (int32_t pack = 1; pack <= treasure::PACKS; ++pack) {
        // pack is captured by value, so each button keeps its own number after the loop has moved
        // on.
        TreasureBind(layerctl::Named("BuyHammer%d", pack),
                     [this, pack] { OnBuyHammerClick(pack); });
    }
    TreasureBind("Noticeokok1", [] { SendRequest(MSG_TREASURE_FLIP, 0); });
    TreasureBind("Noticeokok2", [] { SendGuarded(CMsg(MSG_TREASURE_REFRESH), 0); });
    // Sends the number OnBuyHammerClick stored when it opened this panel, so that click has to
    // come first.
    TreasureBind("Noticeokok3", [this] {
        CMsg msg(MSG_TREASURE_BUY_CHANCES);
        msg.WriteData(&m_chancesToBuy, sizeof m_chancesToBuy);
        SendGuarded(msg, 0);
    });
    // Opening one of these panels disabled the board, so closing it must hide the panel and enable
    // the board again; otherwise the screen would stay locked.
    for (int32_t n = 1; n <= 3; ++n) {
        TreasureBind(layerctl::Named("Noticeokclose%d", n), [n] {
            layerctl::Show(layerctl::Named("WinMainNoticeOK%d", n), false);
            layerctl::Enable("WinMainTH", true);
        });
    }
    // Gives input back to the board and to the first devil panel as well, whose visibility stays
    // as it was.
    TreasureBind("Noticeclose1", [] {
        layerctl::Enable("WinMainTH", true);
        layerctl::Show("WinMainNotice1", false);
        layerctl::Enable("WinMainDevil1", true);
    });
    // Returns input to the exchange panel. The board is not enabled here, and stays disabled until
    // that panel is closed.
    TreasureBind("Noticeclose2", [] {
        layerctl::Enable("WinMainChange", true);
        layerctl::Show("WinMainNotice2", false);
    });
    TreasureBind("Devilok1", [] { SendGuarded(CMsg(MSG_TREASURE_DEVIL_AWAY), 1); });
    // Declining does not lead straight back to the board: the second devil panel takes over, and
    // its OK button enables the board. m_devil is untouched, so the next jar click brings the
    // first panel back.
    TreasureBind("Devilclose1", [] {
        layerctl::Show("WinMainDevil2", true);
        layerctl::Show("WinMainDevil1", false);
    });
    TreasureBind("Devilok2", [] {
        layerctl::Enable("WinMainTH", true);
        layerctl::Show("WinMainDevil2", false);
    });
    TreasureBind("change", [this] { OnChangeClick(); });
    // Sends the zero-based prize index, while the label shows it plus one: with "奖品3" on display
    // the message carries 2.
    TreasureBind("confirmChange", [this] {
        CMsg msg(MSG_TREASURE_EXCHANGE);
        msg.WriteData(&m_currentPrize, sizeof m_currentPrize);
        GameSend(msg, 0);
    });
    TreasureBind("cancelChange", [this] {
        layerctl::Enable("WinMainTH", true);
        layerctl::Enable("WinMainChange", false);
        layerctl::Show("WinMainChange", false);
        // closeMoShi closes the same panel without this reset, which makes no difference on
        // reopening because OnChangeClick sets the index to 0 itself.
        m_currentPrize = 0;
    });
    TreasureBind("closeMoShi", [] {
        layerctl::Enable("WinMainTH", true);
        layerctl::Enable("WinMainChange", false);
        layerctl::Show("WinMainChange", false);
    });
    TreasureBind("prev", [this] { OnPrizeStep(-1); });
    TreasureBind("next", [this] { OnPrizeStep(1); });
    TreasureBind("game_rule", [this] { ShowRules(); });
    TreasureBind("game_badges", [this] { ShowBadges(); });
    TreasureBind("close", [this] { Close(); });
    for (int32_t jar = 0; jar < treasure::JARS; ++jar) {
        // Jars count from 0 in the code and in the messages but from 1 in the layout, so jar 0 is
        // the control "jar1".
        const std::string name = layerctl::Named("jar%d", jar + 1);
        TreasureBind(name, [this, jar] { OnJarClick(jar); });
        if (auto* const button = layerctl::Find<Ctl2D::CCtlButton>(name)) {
            // The second argument of the hover event is 0 on entering and nonzero on leaving, the
            // same sense as in the tutorial dialog.
            button->m_onHover.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, jar](Ctl2D::CCtlEventSink*, int32_t leaving) { OnJarHover(jar, leaving); }));
        }
    }
    if (auto* const prizes = layerctl::Find<Ctl2D::CCtlListCtrl>("PrizeList")) {
        prizes->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnPrizeRowSelected(row); }));
    }
}

// Sets the cursor again on each update, so code that only changes m_hover, as OnJarClick does when
// the devil is out, needs no cursor call of its own.
void CTreasureHouseDlg::Update() {
    if (g_pCursorMgr != nullptr) {
        g_pCursorMgr->SetCursorKind(m_hover == 2 ? CURSOR_HAMMER : 0);
    }
}

// Asks for fresh purchase and player data before the base class closes the dialog, whichever way
// the visit went.
void CTreasureHouseDlg::Close() {
    SendRequest(MSG_PURCHASE_REFRESH, 0);
    SendRequest(MSG_PLAYER_INFO_REQUEST, 0);
    CDialogBase::Close();
}

// For messages that consist of an id alone; those with a body are built by their callers.
void CTreasureHouseDlg::SendRequest(uint16_t id, int flag) {
    GameSend(CMsg(id), flag);
}

// Goes through the security password object instead of straight to GameSend. The board refresh,
// the purchase of chances and driving the devil away take this way; smashing, flipping and
// exchanging do not.
void CTreasureHouseDlg::SendGuarded(const CMsg& msg, int flag) {
    CSecurityPassword::GetInstance().Send(msg, flag);
}

// --- jars --------------------------------------------------------------------------------------

void CTreasureHouseDlg::OnJarClick(int32_t jar) {
    // The order of the checks matters: the range first, then the devil, who blocks the jars
    // whether or not the hammer is armed, and the hammer mode last.
    if (jar < 0 || jar >= treasure::JARS) {
        return;
    }
    if (m_devil) {
        // Lets the next Update take the hammer cursor away while the panel is open.
        m_hover = 0;
        ShowDevilPanel();
        return;
    }
    if (!m_hammerMode) {
        return;
    }
    m_selectedJar = jar;
    CMsg msg(MSG_TREASURE_SMASH);
    // The body is the zero-based jar as four bytes: a click on "jar3" sends 2.
    msg.WriteData(&jar, sizeof jar);
    GameSend(msg, 1);
}

void CTreasureHouseDlg::OnJarHover(int32_t /*jar*/, int32_t leaving) {
    // The hammer shows only while the pointer is over a jar and the hammer is armed: entering
    // gives 2 in hammer mode and 0 otherwise, and leaving gives 0 in both cases.
    m_hover = leaving == 0 && m_hammerMode ? 2 : 0;
    if (g_pCursorMgr != nullptr) {
        g_pCursorMgr->SetCursorKind(static_cast<uint8_t>(m_hover));
    }
}

// --- panels ------------------------------------------------------------------------------------

void CTreasureHouseDlg::OnRefreshClick() {
    // Only asks. The board is locked under the prompt, whose price text follows from m_refreshes,
    // and the request goes out when "Noticeokok2" is pressed.
    layerctl::Enable("WinMainTH", false);
    layerctl::Show("WinMainNoticeOK2", true);
    TreasureText("NoticeokTip21", Gbk(treasure::RefreshPriceText(m_refreshes)));
}

void CTreasureHouseDlg::OnRemakeClick() {
    layerctl::Enable("WinMainTH", false);
    layerctl::Show("WinMainNoticeOK1", true);
    // One sentence split over two labels, so a change of wording has to be divided between both.
    // The flip itself is sent by "Noticeokok1".
    TreasureText("NoticeokTip11", Gbk("翻牌后此轮砸罐子结束，必"));
    TreasureText("NoticeokTip12", Gbk("须刷新后才能继续砸罐子"));
}

void CTreasureHouseDlg::OnAddHammerClick() {
    // A second click closes the panel again. Unlike the confirm panels it leaves the board
    // enabled.
    m_buyPanelShown = !m_buyPanelShown;
    layerctl::Show("WinMainBuyHammer", m_buyPanelShown);
}

void CTreasureHouseDlg::OnBuyHammerClick(int32_t pack) {
    // The pack number is also the number of chances: pack 5 asks about 5 and sends 5. It is stored
    // here because the confirm handler has no other way to learn which button was pressed.
    m_chancesToBuy = pack;
    layerctl::Enable("WinMainTH", false);
    layerctl::Show("WinMainNoticeOK3", true);
    TreasureText("NoticeokTip31",
                 Gbk("您确定要购买") + std::to_string(pack) + Gbk("次砸罐子机会吗？"));
}

void CTreasureHouseDlg::OnChangeClick() {
    layerctl::Enable("WinMainTH", false);
    layerctl::Enable("WinMainChange", true);
    layerctl::Show("WinMainChange", true);
    // Must precede ShowPrizeIndex and ShowPreview, which both read it, so that the panel opens on
    // prize 1 whatever was chosen last time.
    m_currentPrize = 0;
    ShowPrizeIndex();
    auto* const prizes = layerctl::Find<Ctl2D::CCtlReportList>("PrizeList");
    if (prizes != nullptr) {
        prizes->SelectItem(0);
        // The rows are rebuilt on each opening; without clearing them the prizes would pile up.
        prizes->DeleteAllItems();
    }
    ShowPreview();
    // A list without columns cannot take the cell texts below, so it is left empty with a warning,
    // while the label and the preview still work.
    if (prizes != nullptr && !prizes->GetColumns().empty()) {
        const bool male = LocalIsMale();
        for (int32_t i = 0; i < treasure::PRIZES; ++i) {
            const treasure::TreasurePrize& prize = treasure::PrizeFor(male, i);
            // Row i holds prize i, and OnPrizeRowSelected relies on that when it takes the row as
            // the prize index. The cost text also goes into column 2, the name into column 1.
            prizes->InsertItemAt(i, Gbk(prize.costText).c_str());
            prizes->SetItemText(i, 2, Gbk(prize.costText).c_str());
            prizes->SetItemText(i, 1, Gbk(prize.name).c_str());
        }
        prizes->SelectItem(0);
    } else if (prizes != nullptr) {
        MRV_LOG_WARNING("the treasure-house prize list has no columns; left empty");
    }
    if (auto* const coupons = layerctl::Find<Ctl2D::CCtlNumLabel>("volumesNum")) {
        coupons->SetSignedNumber(m_coupons);
    }
}

void CTreasureHouseDlg::OnPrizeStep(int32_t step) {
    // Wraps at both ends. In C++ the remainder of a negative number is negative, so PRIZES is
    // added before the second remainder. If there were 10 prizes, stepping back from 0 gives -1,
    // then 9; stepping on from 9 gives 10, then 0.
    m_currentPrize =
        ((m_currentPrize + step) % treasure::PRIZES + treasure::PRIZES) % treasure::PRIZES;
    ShowPreview();
    ShowPrizeIndex();
    if (auto* const prizes = layerctl::Find<Ctl2D::CCtlListCtrl>("PrizeList")) {
        // Keeps the list's selection on the prize that the label and the preview now show.
        prizes->SelectItem(m_currentPrize);
    }
}

void CTreasureHouseDlg::OnPrizeRowSelected(int32_t row) {
    auto* const prizes = layerctl::Find<Ctl2D::CCtlListCtrl>("PrizeList");
    // Rejects clicks outside the filled rows, rows beyond the prize table, and a click that did
    // not leave its row as the current selection.
    if (prizes == nullptr || row < 0 || row >= prizes->GetItemCount() || row >= treasure::PRIZES ||
        prizes->GetCurSel() != row) {
        return;
    }
    m_currentPrize = row;
    layerctl::Show("AvtShowForPrize", true);
    ShowPreview();
    ShowPrizeIndex();
}

void CTreasureHouseDlg::ShowPrizeIndex() {
    TreasureText("Labelidx", Gbk("奖品") + std::to_string(m_currentPrize + 1));
}

// Shows the model of m_currentPrize, which must lie within the prize table. The prize depends on
// the player's sex as well as on the index.
void CTreasureHouseDlg::ShowPreview() {
    auto* const preview = layerctl::Find<Ctl2D::CCtlAvtShow>("AvtShowForPrize");
    if (preview == nullptr) {
        return;
    }
    const bool    male = LocalIsMale();
    const int32_t item = treasure::PrizeFor(male, m_currentPrize).item;
    // Larger ids come from the pet pack and are shown with a fixed 1 as second argument, others
    // from the avatar pack with the player's sex. The limit itself, 1000000, still counts as an
    // avatar item.
    if (item > 1000000) {
        SetCurrentPack("Datas\\PetAvatar.bin");
        preview->ShowItem(item, 1);
    } else {
        SetCurrentPack("Datas\\Avatar.bin");
        preview->ShowItem(item, male ? 1 : 0);
    }
    // The dialog works with the UI pack otherwise; left out, later loads would look in the avatar
    // or pet pack.
    SetCurrentPack("Datas\\UI.bin");
}

// The counterpart of ShowBadges: what one hides the other shows, so a control added to one list
// belongs in the opposite list there. The button for the panel in view is hidden and the other one
// offered.
void CTreasureHouseDlg::ShowRules() {
    for (int32_t i = 1; i <= treasure::BADGES; ++i) {
        layerctl::Show(layerctl::Named("badgeempty%d", i), false);
    }
    for (const char* hidden : {"Getbadges", "game_rule"}) {
        layerctl::Show(hidden, false);
    }
    for (const char* shown :
         {"rules", "game_badges", "rulelistback", "rulelist", "winForscrollInActRule"}) {
        layerctl::Show(shown, true);
    }
    auto* const list = layerctl::Find<Ctl2D::CCtlReportList>("PrizeListRule");
    if (list == nullptr) {
        return;
    }
    // Done on each call, since the rows are added again below and would otherwise double.
    list->DeleteAllItems();
    if (list->GetColumns().empty()) {
        MRV_LOG_WARNING("the treasure-house rules list has no columns; left empty");
        return;
    }
    // Copies the bullet's source rectangle into the type that SetCellPicture takes.
    const DevRect bulletRect{m_bullet.left, m_bullet.top, m_bullet.right, m_bullet.bottom};
    for (int32_t row = 0; row < RULE_ROWS; ++row) {
        const int32_t added = list->AddItem(Gbk(TREASURE_RULES[row]).c_str());
        for (const int32_t bulleted : TREASURE_BULLET_ROWS) {
            if (bulleted == row) {
                // Uses the index AddItem returned for the row, while the bullet table is matched
                // against the rule's own number.
                list->SetCellPicture(added, 0, m_bullet.texture, &bulletRect, true);
            }
        }
    }
}

void CTreasureHouseDlg::ShowBadges() {
    for (int32_t i = 1; i <= treasure::BADGES; ++i) {
        layerctl::Show(layerctl::Named("badgeempty%d", i), true);
    }
    for (const char* shown : {"Getbadges", "game_rule"}) {
        layerctl::Show(shown, true);
    }
    for (const char* hidden :
         {"rules", "game_badges", "rulelistback", "rulelist", "winForscrollInActRule"}) {
        layerctl::Show(hidden, false);
    }
}

// --- display helpers ---------------------------------------------------------------------------

void CTreasureHouseDlg::ShowNotice(int32_t notice, const char* first, const char* second) {
    // Locks the board while the notice is up; the notice's close button decides what becomes
    // usable again. Notice 1 uses "NoticeTip11" and "NoticeTip12", notice 2 "NoticeTip21" and
    // "NoticeTip22".
    layerctl::Enable("WinMainTH", false);
    layerctl::Show(layerctl::Named("WinMainNotice%d", notice), true);
    TreasureText(layerctl::Named("NoticeTip%d1", notice), Gbk(first));
    // Without a second line the label keeps its earlier text, so a caller that needs it blank has
    // to pass an empty string.
    if (second != nullptr) {
        TreasureText(layerctl::Named("NoticeTip%d2", notice), Gbk(second));
    }
}

// Enables the panel as well as showing it, in case it was left disabled, and locks the board so
// that no jar can be clicked behind it.
void CTreasureHouseDlg::ShowDevilPanel() {
    layerctl::Enable("WinMainDevil1", true);
    layerctl::Show("WinMainDevil1", true);
    layerctl::Enable("WinMainTH", false);
}

// Two labels stand for the same number, and exactly one is visible: the red one once chances have
// been bought, the plain one otherwise. The hidden label keeps its old text. A total of 7 reads
// "07"; 123 is shown in full.
void CTreasureHouseDlg::ShowTotalChances() {
    const std::string text = FormatText("%02d", m_total);
    const bool        red  = m_bought != 0;
    TreasureText(red ? "numcanusered" : "numcanuse", text);
    layerctl::Show("numcanusered", red);
    layerctl::Show("numcanuse", !red);
}

void CTreasureHouseDlg::ShowObtained(int32_t slot, int32_t code) {
    // Slots count from 1, as the control names do, so slot 1 is stored in element 0. Numbers
    // outside the range are ignored before they can index the array.
    if (slot < 1 || slot > treasure::OBTAINED) {
        return;
    }
    const std::string picture                         = FormatText("pt_%d.an", code);
    // Recorded before the picture is looked up, so GetObtainedPicture reports the name even if
    // nothing can be drawn. Code 12 gives "pt_12.an".
    m_obtainedPictures[static_cast<size_t>(slot - 1)] = picture;
    SetPicture(layerctl::Named("obtain%d", slot), picture);
}

void CTreasureHouseDlg::SetPicture(const std::string& control, const std::string& picture) {
    auto* const target = layerctl::Find<Ctl2D::CCtlStatic>(control);
    // HasPicture is asked last, so a missing picture is logged only for a control that could have
    // shown it.
    if (target == nullptr || target->GetBackground() == nullptr || !HasPicture(picture)) {
        return;
    }
    // The scope object must live until SetAnimation has run, because the picture is named relative
    // to this folder.
    const CPicFolderScope folder(TREASURE_FOLDER);
    target->GetBackground()->SetAnimation(picture);
}

// Changes just the pushed look of a jar and disables the button. The index is not checked, so it
// must be from 0 to JARS - 1.
void CTreasureHouseDlg::SetJarPushed(int32_t jar, const std::string& picture) {
    m_jarPictures[static_cast<size_t>(jar)] = picture;
    auto* const button = layerctl::Find<Ctl2D::CCtlButton>(layerctl::Named("jar%d", jar + 1));
    if (button == nullptr) {
        return;
    }
    // Comes before the picture check, so the jar stops taking clicks even when its picture is
    // missing.
    button->Enable(false);
    if (!HasPicture(picture)) {
        return;
    }
    const CPicFolderScope folder(TREASURE_FOLDER);
    if (Ctl2D::CEftAnimation* const pushed =
            button->GetStateAnimation(Ctl2D::CCtlButton::STATE_PUSHED)) {
        pushed->SetAnimation(picture);
    }
}

// Gives the background and each button state the same picture, so the jar looks alike whether
// idle, hovered or pressed. Whether it is enabled stays as it was, and the index must be valid as
// in SetJarPushed.
void CTreasureHouseDlg::SetJarAllStates(int32_t jar, const std::string& picture) {
    m_jarPictures[static_cast<size_t>(jar)] = picture;
    auto* const button = layerctl::Find<Ctl2D::CCtlButton>(layerctl::Named("jar%d", jar + 1));
    if (button == nullptr || !HasPicture(picture)) {
        return;
    }
    const CPicFolderScope folder(TREASURE_FOLDER);
    if (Ctl2D::CEftAnimation* const own = button->GetBackground()) {
        own->SetAnimation(picture);
    }
    for (int32_t state = 0; state < Ctl2D::CCtlButton::STATE_COUNT; ++state) {
        // A state may have no animation of its own; it is skipped.
        if (Ctl2D::CEftAnimation* const anim = button->GetStateAnimation(state)) {
            anim->SetAnimation(picture);
        }
    }
}

bool CTreasureHouseDlg::HasPicture(const std::string& picture) {
    // The picture manager keys its names in lower case.
    std::string key = std::string(TREASURE_FOLDER) + picture;
    // The folder is lowered along with the name, so "pt_12.an" is looked up as
    // "treasurehouse\pt_12.an". The unsigned char parameter matters because tolower is undefined
    // for negative values, which bytes above 127 can be as plain char.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (g_pUIPicMgr != nullptr && g_pUIPicMgr->HasAnim(key)) {
        return true;
    }
    // Server codes choose the names: the log stays bounded however many come.
    if (m_missingLogged.size() < 64 && m_missingLogged.insert(picture).second) {
        // Reached once per name, because the insert above succeeds only the first time.
        MRV_LOG_WARNING("the treasure house has no picture %s; nothing shown", picture.c_str());
    }
    return false;
}

// Without a local player record the answer is false, so the prizes and the preview fall back to
// the set for female players.
bool CTreasureHouseDlg::LocalIsMale() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->gender == 1;
}

const std::string& CTreasureHouseDlg::GetJarPicture(int32_t jar) const {
    // Gives the returned reference something lasting to refer to when the index is out of range.
    static const std::string none;
    return jar >= 0 && jar < treasure::JARS ? m_jarPictures[static_cast<size_t>(jar)] : none;
}

const std::string& CTreasureHouseDlg::GetObtainedPicture(int32_t slot) const {
    static const std::string none;
    // Takes slots from 1, whereas GetJarPicture takes jars from 0. Slot 0 therefore yields the
    // empty string.
    return slot >= 1 && slot <= treasure::OBTAINED
               ? m_obtainedPictures[static_cast<size_t>(slot - 1)]
               : none;
}
