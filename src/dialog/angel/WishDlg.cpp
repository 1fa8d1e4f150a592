/*
 * Runs the wish pool's window: it asks the server for both angels' standing, shows the reply, and
 * turns clicks into a choice and a code in the shared request record before closing. Create resets
 * the choice, binds the controls and sends the request; OnMsg passes the matching reply to
 * OnAngelInfoAck, which fills the texts and marks. Entering the pool opens a second window over
 * the first, where OnPick, OnEnter, OnPoolOk and OnPoolCancel settle which angel is meant.
 */
#include "dialog/angel/WishDlg.h"

#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/angel/AngelPlace_local.h"
#include "dialog/angel/CarnivalChain.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

constexpr int32_t POOL_LEVEL_MARKS = 5;
// These numbers go into the request record as the side or as the angel. The wish list takes the
// dark side when both fields are non-zero, so a light side of 0 gives the light list whatever the
// angel field holds.
constexpr uint8_t POOL_LIGHT = 0, POOL_DARK = 1;

void PoolChoose(uint8_t side, uint8_t angel) {
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->choiceA = side;
        g_pDialogRequest->choiceB = angel;
    }
}

uint8_t PoolChosen() {
    return g_pDialogRequest != nullptr ? g_pDialogRequest->choiceB : CDialogRequest::NOTHING_CHOSEN;
}

// One angel's marks and devotion texts; `tag` is "b" or "w".
void PoolShowAngel(const char* tag, uint8_t level, int32_t devotion) {
    const std::string t = tag;
    // All marks are hidden first, since an earlier reply may have shown another level. At level 3,
    // marks 0 to 4 are hidden and mark 2 alone comes back.
    for (int32_t i = 0; i < POOL_LEVEL_MARKS; ++i) {
        angel::Show(angel::Named("wishlv" + t + "%d", i), false);
    }
    // Marks exist for levels 1 to 5: level 0 shows none, a level past 5 the fifth.
    const int32_t shown = angel::ClampAngelLevel(level);
    if (shown > 0) {
        angel::Show(angel::Named("wishlv" + t + "%d", shown - 1), true);
    }
    const int32_t threshold = angel::AngelThreshold(shown);
    angel::SetText("wishpoint" + t + "0", FormatGbkText("(%d/%d)", devotion, threshold));
    // Wide, since the server's devotion may lie anywhere in its 32 bits.
    const long long stillNeeded = static_cast<long long>(threshold) - devotion;
    angel::SetText("wishpoint" + t + "1", FormatGbkText("(升级还需%lld点虔诚度)", stillNeeded));
}

}  // namespace

CWishDlg::CWishDlg() {
    SetEffectFlags(true, true, true);
}

CWishDlg::~CWishDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CWishDlg::CloseWith(int32_t code) {
    // The code has to be in the record before the dialog closes, because the owner reads it once
    // the dialog is closed.
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = code;
    }
    Close();
}

void CWishDlg::Create() {
    m_closed = 0;
    if (!LoadFeatureDialog(*this, "angel\\WishDlg.xml")) {
        return;
    }
    PoolChoose(CDialogRequest::NOTHING_CHOSEN, CDialogRequest::NOTHING_CHOSEN);
    angel::Show("WinWishSel", false);
    angel::Bind("AngelB", [this] {
        PoolChoose(POOL_DARK, CDialogRequest::NOTHING_CHOSEN);
        CloseWith(CARNIVAL_CODE_WISH_LIST);
    });
    angel::Bind("AngelW", [this] {
        PoolChoose(POOL_LIGHT, CDialogRequest::NOTHING_CHOSEN);
        CloseWith(CARNIVAL_CODE_WISH_LIST);
    });
    angel::Bind("EnterPool", [] {
        angel::Enable("WinWish", false);
        angel::Show("WinWishSel", true);
    });
    angel::Bind("AngelGift", [this] { CloseWith(CARNIVAL_CODE_GIFTS); });
    angel::Bind("WishListB", [this] { CloseWith(CARNIVAL_CODE_GIFT_LIST); });
    // A plain close writes no code. The pool is opened with 0 or 1 in the record and has a row for
    // neither, so the chain ends here.
    angel::Bind("Wishclose", [this] { Close(); });
    SetCancelControl(angel::Find("Wishclose"));
    m_prices.Bind("WinWish", "WinGetMoney");
    angel::Check("poolbcheck", false);
    angel::Check("poolwcheck", false);
    angel::Bind("poolbcheck", [this] { OnPick(POOL_DARK); });
    angel::Bind("poolwcheck", [this] { OnPick(POOL_LIGHT); });
    angel::BindDoubleClick("poolbcheck", [this] { OnEnter(POOL_DARK); });
    angel::BindDoubleClick("poolwcheck", [this] { OnEnter(POOL_LIGHT); });
    angel::Bind("wishpoolok", [this] { OnPoolOk(); });
    angel::Bind("wishpoolcancel", [this] { OnPoolCancel(); });
    GameSend(CMsg(MSG_ANGEL_INFO_REQUEST), 1);
}

void CWishDlg::OnPick(uint8_t angel) {
    PoolChoose(CDialogRequest::NOTHING_CHOSEN, angel);
    angel::Check("poolbcheck", angel == POOL_DARK);
    angel::Check("poolwcheck", angel == POOL_LIGHT);
}

void CWishDlg::OnEnter(uint8_t angel) {
    PoolChoose(CDialogRequest::NOTHING_CHOSEN, angel);
    CloseWith(CARNIVAL_CODE_ANGEL);
}

void CWishDlg::OnPoolOk() {
    // A missing request record also reads as nothing chosen, so it leads to the notice and not to
    // an angel's dialog.
    if (PoolChosen() == CDialogRequest::NOTHING_CHOSEN) {
        angel::Notice("请选择一位天使再进入许愿池");
        return;
    }
    CloseWith(CARNIVAL_CODE_ANGEL);
}

void CWishDlg::OnPoolCancel() {
    // Undoes what EnterPool did to the two windows, then forgets the pick, so that a later OK
    // cannot enter with a choice the boxes no longer show.
    angel::Enable("WinWish", true);
    angel::Show("WinWishSel", false);
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->choiceB = CDialogRequest::NOTHING_CHOSEN;
    }
    angel::Check("poolbcheck", false);
    angel::Check("poolwcheck", false);
}

void CWishDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || !IsCreated() || IsClosed() || msg->GetID() != MSG_ANGEL_INFO) {
        return;
    }
    OnAngelInfoAck(*msg);
}

void CWishDlg::OnAngelInfoAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    // A refused or short reply leaves the texts, marks and prices as they stand.
    if (msg.IsBad() || result != 0 || !ReadAngelInfo(msg, m_info, false)) {
        return;
    }
    PoolShowAngel("b", m_info.darkLevel, m_info.darkDevotion);
    PoolShowAngel("w", m_info.lightLevel, m_info.lightDevotion);
    m_prices.SetBouquets(m_info.bouquets);
    angel::SetNumber("MyMoney", m_info.bouquets);
    angel::SetTip("WishMyMoneyTip", FormatGbkText("天使花束：%d", m_info.bouquets));
}
