// Two prize windows of the inventory: the lucky-bag exchange (card 100970), which trades the
// player's exchange points for one of three lucky bags (2112, the prize in 2113), and the growth
// lottery of the garden's fruits, which shows the prizes of the fruit's level from
// "GrowLotteryAward.txt" and asks the server to draw (13096, the result in 13097).

#include <algorithm>
#include <array>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

using namespace itemdlg;

namespace {

// Drives two windows that each send a request and show the server's answer later. In the exchange
// the tick boxes carry the choice: OnBagCheckClick keeps at most one ticked and mirrors it in
// m_bagChoice, OnConfirmBag sends the ticked index, and OnLuckyBagResult reads the ticks again to
// word the prize. In the lottery ShowGrowLottery fills the slots from m_awards, which
// LoadGrowLotteryAwards has to load first, and OnBeginLottery sends m_lotteryFruit. Bags count
// from 0 in the code, while their controls are numbered from 1.
constexpr int32_t                BAGS            = 3;
// One past the last valid bag index, so it must be ruled out before BAG_PRICES is indexed.
constexpr int32_t                NO_BAG          = 3;
constexpr std::array<int32_t, 3> BAG_PRICES      = {1250, 2500, 5000};
constexpr int32_t                FIRST_BAG_ITEM  = 100969;  // the bags show 100969, 100968, 100967
constexpr int32_t                PRIZE_RED_PACKS = 100966;
constexpr int32_t                SOUND_PRIZE     = 261;
constexpr int32_t                AWARD_SLOTS     = 10;

// Two item codes can share one display name. A prize with a single code repeats it in both fields,
// so the lookup needs no special case.
struct PrizeName {
    int32_t     first;
    int32_t     second;
    const char* name;
};
constexpr PrizeName PRIZE_NAMES[] = {
    {12828, 12829, "钻石手镯"},   {12830, 12831, "胡子表情"},   {12832, 12834, "尖刺项圈"},
    {12833, 12835, "尖刺手环"},   {12845, 12846, "护心镜"},     {12868, 12869, "牛角帽"},
    {12872, 12873, "兔子项链"},   {12875, 12876, "大哥大手机"}, {12880, 12881, "鲜花手镯"},
    {12884, 12885, "小熊项链"},   {100963, 100963, "拜年卡"},   {100964, 100964, "拜天地卡"},
    {101227, 101227, "恭贺新春"}, {1000132, 1000132, "雪人"},
};

// The red packs come in the chosen bag's size.
const char* NameOfPrize(int32_t code, int32_t tickedBag) {
    // Handled before the table because this one code has three names: bag 0 reads as 5 packs, bag
    // 1 as 10, anything else as 30.
    if (code == PRIZE_RED_PACKS) {
        return tickedBag == 0 ? "5个胖红包" : tickedBag == 1 ? "10个胖红包" : "30个胖红包";
    }
    for (const auto& prize : PRIZE_NAMES) {
        if (code == prize.first || code == prize.second) {
            return prize.name;
        }
    }
    // A code outside the table gets a fallback text, so the caller always has a string to convert.
    return "不知道了";
}

const char* LotteryText(int32_t result) {
    switch (result) {
        case 0:
            return "抽奖完成,请去邮件接收奖品";
        case 1:
            return "要抽奖的果实的ITEMCODE错误";
        case 2:
            return "没有果实";
        default:
            return "";
    }
}

// Without a local player record the balance is 0, which is below every bag price and keeps the
// confirm button disabled.
int32_t ExchangePoints() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? local->luckyBagPoints : 0;
}

}  // namespace

void CItemDlg::CreateLuckyBagControls() {
    for (int32_t n = 1; n <= BAGS; ++n) {
        if (Ctl2D::CCtlEventSink* const box = FindN("ConfirmChangeCheck", n)) {
            // The boxes share one handler, which tells them apart by the sender pointer.
            box->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    OnBagCheckClick(sender);
                }));
        }
    }
    BindClick("ConfirmChange", &CItemDlg::OnConfirmBag);
    BindClick("ChangeClose", &CItemDlg::OnCloseBagPanel);
    BindClick("Btn_BeginLottery", &CItemDlg::OnBeginLottery);
    BindClick("Btn_CloseLottery", &CItemDlg::OnCloseLottery);
    m_bagChoice = NO_BAG;
}

// --- the lucky-bag exchange ---------------------------------------------------------------------

void CItemDlg::SetTicked(int32_t box, bool ticked) {
    // The box parameter counts from 0 and the control name from 1, so box 2 is
    // ConfirmChangeCheck3.
    if (auto* const check =
            dynamic_cast<Ctl2D::CCtl3StateButton*>(FindN("ConfirmChangeCheck", box + 1))) {
        check->SetChecked(ticked);
    }
}

// Reads the boxes themselves, lowest first, and not m_bagChoice. NO_BAG means that no box is
// ticked.
int32_t CItemDlg::FirstTickedBag() {
    for (int32_t k = 0; k < BAGS; ++k) {
        const auto* const check =
            dynamic_cast<Ctl2D::CCtl3StateButton*>(FindN("ConfirmChangeCheck", k + 1));
        if (check != nullptr && check->IsChecked()) {
            return k;
        }
    }
    return NO_BAG;
}

void CItemDlg::OpenLuckyBagPanel() {
    EnableControl("NewYear_Change", true);
    ShowControl("NewYear_Change", true);
    ShowControl("ConfirmChange", true);
    ShowControl("ChangeClose", true);
    EnableControl("WinItemMain", false);
    // The ticks, m_bagChoice and the price that enables the button must all name bag 0. If
    // m_bagChoice disagreed, OnBagCheckClick would misjudge whether the next click ticks or
    // unticks.
    for (int32_t k = 0; k < BAGS; ++k) {
        SetTicked(k, k == 0);
    }
    m_bagChoice = 0;
    // OnCloseBagPanel shows the same three controls again, so the two number lists must match.
    for (const int32_t n : {2, 4, 6}) {
        ShowControl("ItemEquipped" + std::to_string(n), false);
    }
    EnableControl("ConfirmChange", ExchangePoints() >= BAG_PRICES[0]);
    for (int32_t i = 0; i < BAGS; ++i) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(FindN("GetPrizeAvt", i + 1))) {
            view->ShowItem(FIRST_BAG_ITEM - i, 1);
            view->Show(true);
        }
        ShowControl("PrizeExplain" + std::to_string(i + 1), true);
    }
}

// Goes over every box so that ticking one unticks the others. With bag 0 chosen, a click on the
// second box clears the first, ticks the second and sets m_bagChoice to 1; another click on it
// clears it and sets NO_BAG.
void CItemDlg::OnBagCheckClick(Ctl2D::CCtlEventSink* sender) {
    int32_t clicked = NO_BAG;
    for (int32_t k = 0; k < BAGS; ++k) {
        if (sender == nullptr || FindN("ConfirmChangeCheck", k + 1) != sender) {
            SetTicked(k, false);
            continue;
        }
        clicked = k;
        if (m_bagChoice == k) {
            SetTicked(k, false);  // the chosen box clicked again unticks
            m_bagChoice = NO_BAG;
        } else {
            SetTicked(k, true);
            m_bagChoice = k;
        }
    }
    if (clicked != NO_BAG) {
        // Judged by the clicked box even if the click unticked it. With 3000 points, bag 1 (2500)
        // enables the button and bag 2 (5000) disables it. An enabled button with nothing ticked
        // is answered by the notice in OnConfirmBag.
        EnableControl("ConfirmChange",
                      ExchangePoints() >= BAG_PRICES[static_cast<size_t>(clicked)]);
    }
}

void CItemDlg::OnConfirmBag() {
    const int32_t bag = FirstTickedBag();
    if (bag == NO_BAG) {
        if (UI() != nullptr) {
            UI()->OpenMessageBox(1, 0, 0, 0);
            UI()->SetMessageString(Gbk("请选择一种福袋！"));
        }
        return;
    }
    // Only the bag's index travels, as one byte. The price is not sent, and the local points are
    // not changed here.
    CMsg          msg(MSG_LUCKY_BAG_EXCHANGE);
    const uint8_t index = static_cast<uint8_t>(bag);
    msg.WriteData(&index, sizeof index);
    GameSend(msg, 1);
}

void CItemDlg::OnCloseBagPanel() {
    EnableControl("NewYear_Change", false);
    ShowControl("NewYear_Change", false);
    ShowControl("ConfirmChange", false);
    ShowControl("ChangeClose", false);
    EnableControl("WinItemMain", true);
    for (const int32_t n : {2, 4, 6}) {
        ShowControl("ItemEquipped" + std::to_string(n), true);
    }
}

void CItemDlg::OnLuckyBagResult(CMsg& msg) {
    int32_t result = -1;
    int32_t prize  = 0;
    msg.ReadData(&result, sizeof result);
    // The prize code is read only after a result of 0; the IsBad test below then covers both
    // reads. A refusal ends without a message box.
    if (!msg.IsBad() && result == 0) {
        msg.ReadData(&prize, sizeof prize);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the lucky bag's prize is short; ignored");
        return;
    }
    if (result != 0) {
        return;
    }
    if (UI() != nullptr) {
        UI()->OpenMessageBox(12, 0, 0, 0);
        // The red packs' wording needs the bag that is still ticked. OnCloseBagPanel leaves the
        // ticks alone, so the size is known even after the panel has been closed.
        UI()->ShowMessageMailItem(prize, Gbk(NameOfPrize(prize, FirstTickedBag())), 1);
    }
    PlaySound(SOUND_PRIZE);
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
}

// --- the growth lottery -------------------------------------------------------------------------

void CItemDlg::LoadGrowLotteryAwards() {
    // The leading :: picks the free function; without it the name would mean this method itself.
    m_awards = ::LoadGrowLotteryAwards();
}

void CItemDlg::ClearLotteryAwards() {
    for (int32_t n = 1; n <= AWARD_SLOTS; ++n) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(FindN("Avt_LotteryAward", n))) {
            view->Clear();
        }
        SetLabel("Lab_LotteryAwardName" + std::to_string(n), "");
    }
}

// The slots are cleared before the lookup, so prizes of an earlier level never remain. A level
// without an entry hides the window instead of showing it empty.
void CItemDlg::ShowGrowLottery(int32_t level) {
    m_lotteryLevel = level;
    ClearLotteryAwards();
    const auto awards = m_awards.find(level);
    if (awards == m_awards.end()) {
        ShowControl("Win_GrowLottery", false);
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool               male  = local != nullptr && local->gender != 0;
    // With 12 prizes the first 10 are shown; with 4, slots 5 to 10 stay blank from the clearing
    // above.
    const size_t shown = std::min(awards->second.size(), static_cast<size_t>(AWARD_SLOTS));
    for (size_t i = 0; i < shown; ++i) {
        const int32_t     code = awards->second[i].For(male);
        const std::string n    = std::to_string(i + 1);
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find("Avt_LotteryAward" + n))) {
            view->ShowItem(code, 0);
        }
        std::string name;  // the last row of the list with the code names it
        for (const CMyItem& row : m_rows) {
            if (row.code == code) {
                name = std::string(TextOf(row.name));
            }
        }
        SetLabel("Lab_LotteryAwardName" + n, name);
    }
    ShowControl("Win_GrowLottery", true);
}

// Sends the stored fruit and hides the window at once; the outcome arrives later in
// OnLotteryResult.
void CItemDlg::OnBeginLottery() {
    CMsg msg(MSG_GROW_LOTTERY_DRAW);
    msg.WriteData(&m_lotteryFruit, sizeof m_lotteryFruit);
    GameSend(msg, 1);
    ShowControl("Win_GrowLottery", false);
}

void CItemDlg::OnCloseLottery() {
    ShowControl("Win_GrowLottery", false);
}

void CItemDlg::OnLotteryResult(CMsg& msg) {
    int32_t result = -1;
    int32_t value  = 0;
    msg.ReadData(&result, sizeof result);
    // A success carries a second number. Reading it lets IsBad reject a success message that was
    // cut short; the text shown depends on the result alone.
    if (!msg.IsBad() && result == 0) {
        msg.ReadData(&value, sizeof value);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the growth lottery's result is short; ignored");
        return;
    }
    // Any complete result closes the whole item dialog before the box opens. A result other than
    // 0, 1 or 2 gives a box with empty text.
    OnHide();
    Close();
    if (UI() != nullptr) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(Gbk(LotteryText(result)));
    }
}
