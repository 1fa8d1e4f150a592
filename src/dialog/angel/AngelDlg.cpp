/*
 * Shows one angel's level, devotion and bouquets, and sends wishes to it. Create wires the
 * layout's controls and requests the angels' values; OnMsg passes the reply to OnAngelInfoAck,
 * which stores them and redraws the hearts. A quick or written wish goes through AskWish, whose
 * confirmation sends it, and OnWishAck turns the answer into a sentence and requests the values
 * again. That sentence depends on the rule byte of the last accepted values. The side, light or
 * dark, comes from the shared dialog request record, while the price panel keeps a choice and
 * counts for display.
 */
#include "dialog/angel/AngelDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/angel/AngelPlace_local.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t ANGEL_HEARTS          = 5;
constexpr uint8_t ANGEL_WISH_PRICE_BYTE = 3;  // a wish always costs one bouquet

// Empty when there is no local player record. The cut is limited to one byte less than the array,
// so its last byte never enters the text.
std::string AngelLocalNickname() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(local->nickname,
                                          GbkCutPos(local->nickname, sizeof local->nickname - 1))
                            : std::string();
}

std::string AngelLoverName() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return std::string();
    }
    return std::string(local->loverName, GbkCutPos(local->loverName, sizeof local->loverName - 1));
}

// Rows run from the lowest bound up and WishSentence takes the first row whose bound is not below
// the reward, so their order matters: with -100000 first, a reward of -450000 would get that row's
// sentence.
struct AngelRewardRow {
    int32_t     below;  // rewards from this down to the next row's
    const char* sentence;
};
// Negative rewards count an amount of something; the bands are a hundred thousand wide.
constexpr AngelRewardRow ANGEL_REWARD_ROWS[] = {
    {-500000, "许愿成功啦！您获得了%d知名度"},     {-400000, "许愿成功啦！您获得了%d魅力"},
    {-300000, "许愿成功啦！您获得了%dG币"},        {-200000, "许愿成功啦！您获得了%d经验"},
    {-100000, "许愿成功啦！您获得了%d个星座精灵"},
};

}  // namespace

// The caller must have read the result already. The fields go into a local copy, 14 bytes or 15
// with the rule, so a short message leaves the caller's values untouched. Without `withRule` a
// successful read sets the caller's rule to 0.
bool ReadAngelInfo(CMsg& msg, AngelInfo& info, bool withRule) {
    AngelInfo read;
    msg.ReadData(&read.lightLevel, 1).ReadData(&read.lightDevotion, 4);
    msg.ReadData(&read.darkLevel, 1).ReadData(&read.darkDevotion, 4).ReadData(&read.bouquets, 4);
    if (withRule) {
        msg.ReadData(&read.rule, 1);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the angels' values (57001) are short: ignored");
        return false;
    }
    info = read;
    return true;
}

// --- the price list ---------------------------------------------------------------------------

void CAngelPrices::Bind(const char* enable, const char* hide) {
    angel::Show("WinGetMoney", false);
    angel::Bind("pricesel",
                [] { angel::Show("priceselcombo", !angel::IsVisible("priceselcombo")); });
    angel::Show("priceselcombo", false);
    if (auto* const combo = angel::Find<Ctl2D::CCtlComboButton>("priceselcombo")) {
        const std::vector<Ctl2D::CCtlButton*>& items = combo->GetItems();
        // Stops at the shorter of the two lists, so neither the combo's items nor the six texts
        // are indexed past their end.
        for (size_t i = 0; i < items.size() && i < std::size(angel::PRICE_TEXTS); ++i) {
            items[i]->Show(true);
            items[i]->SetText(Gbk(angel::PRICE_TEXTS[i]));
        }
        combo->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t index) { OnPriceSelect(index); }));
    }
    angel::Show("mmoney", true);
    angel::Show("yaoshi", false);
    angel::Show("jinyaoshi", false);
    angel::SetText("currprice", Gbk(angel::PRICE_TEXTS[0]));
    angel::Bind("couple", [this] { OnCoupleClick(); });
    angel::Bind("getmoneyOK", [] {});
    // Copied into strings because the handlers run after this call has returned, when the caller's
    // pointers need not be valid any more.
    const std::string panel = enable, form = hide;
    for (const char* name : {"getmoneycancel", "getmoneycanceX"}) {
        angel::Bind(name, [panel, form] {
            angel::Enable(panel, true);
            angel::Show(form, false);
        });
    }
}

// The six choices go in pairs: 0 and 1 show mmoney and the bouquets, 2 and 3 yaoshi and the keys,
// 4 and 5 jinyaoshi and the gold keys. Index 3 thus shows the fourth price text, the yaoshi icon
// and m_keys. An index outside the list changes nothing.
void CAngelPrices::OnPriceSelect(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(angel::PRICE_TEXTS))) {
        return;
    }
    m_choice = index;
    angel::Show("priceselcombo", false);
    angel::SetText("currprice", Gbk(angel::PRICE_TEXTS[index]));
    angel::Show("mmoney", index < 2);
    angel::Show("yaoshi", index == 2 || index == 3);
    angel::Show("jinyaoshi", index >= 4);
    ShowStock();
}

void CAngelPrices::ShowStock() const {
    // Must split the choices at 2 and 4 just as OnPriceSelect does for the icons, or a count would
    // stand beside the wrong icon.
    const int32_t stock = m_choice < 2 ? m_bouquets : (m_choice < 4 ? m_keys : m_goldKeys);
    angel::SetText("myprice", std::to_string(stock));
}

void CAngelPrices::SetBouquets(int32_t count) {
    // Only stores the count; the panel's text follows when a choice next runs ShowStock.
    m_bouquets = count;
}

// Without a lover's name a notice appears and the toggle keeps its state.
void CAngelPrices::OnCoupleClick() {
    const std::string lover = AngelLoverName();
    if (lover.empty()) {
        angel::Notice("你没有情侣块去找一个吧");
        return;
    }
    m_loverShown = m_loverShown != 0 ? 0 : 1;
    angel::SetText("couplename", m_loverShown != 0 ? lover : std::string());
}

// --- the angel --------------------------------------------------------------------------------

CAngelDlg::CAngelDlg() {
    SetEffectFlags(true, true, true);
}

CAngelDlg::~CAngelDlg() {
    // Closes the question only if the shared box still shows it, so a box that another dialog
    // opened since then stays.
    angel::CloseOwnBox(m_question);
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// Read from the record at each call, not kept here. The callers take 0 as the light angel and any
// other value as the dark one.
uint8_t CAngelDlg::ChosenAngel() const {
    return g_pDialogRequest != nullptr ? g_pDialogRequest->choiceB : CDialogRequest::NOTHING_CHOSEN;
}

// The layout has to be loaded before the controls are bound, since the helpers look them up by
// name. If loading fails, no handler is bound and no request is sent.
void CAngelDlg::Create() {
    m_closed = 0;
    if (!LoadFeatureDialog(*this, "angel\\AngelDlg.xml")) {
        return;
    }
    angel::Show("WinMakeWish", false);
    angel::Bind("Angelreturn", [this] { Close(); });
    SetCancelControl(angel::Find("Angelreturn"));
    angel::Bind("MakeOneWish", [this] { OnMakeOneWish(); });
    // Hidden until the server's values arrive and OnAngelInfoAck knows the level.
    for (int32_t i = 0; i < ANGEL_HEARTS; ++i) {
        angel::Show(angel::Named("AngelHeart%d", i), false);
    }
    // The code is stored before Close, so it is in the record by the time the owner acts on the
    // closed dialog.
    const auto closeWith = [this](int32_t code) {
        if (g_pDialogRequest != nullptr) {
            g_pDialogRequest->action = code;
        }
        Close();
    };
    angel::Bind("AngelWishList", [closeWith] { closeWith(CARNIVAL_CODE_GIFT_LIST); });
    for (const char* list : {"AngelWishB", "AngelWishW"}) {
        angel::Show(list, false);
        angel::Bind(list, [closeWith] { closeWith(CARNIVAL_CODE_WISH_LIST); });
    }
    const bool light = ChosenAngel() == 0;
    angel::Show("AngelbgW", light);
    angel::Show("AngelbgB", !light);
    angel::SetText("nickname", AngelLocalNickname());
    if (auto* const content = angel::Find<Ctl2D::CCtlEdit>("content")) {
        content->SetSingleLine(false);
    }
    angel::Enable("couplecheck", !AngelLoverName().empty());
    // Both names are fetched anew at each click. With the box ticked, an own name A and a lover B
    // give "A,B"; otherwise A stands alone.
    angel::Bind("couplecheck", [] {
        const std::string own = AngelLocalNickname();
        angel::SetText("nickname", angel::IsChecked("couplecheck") && !AngelLoverName().empty()
                                       ? own + "," + AngelLoverName()
                                       : own);
    });
    angel::Bind("wishput", [this] { OnWishPut(); });
    angel::Bind("wishcancel", [] {
        angel::Enable("WinAngel", true);
        angel::Show("WinMakeWish", false);
    });
    m_prices.Bind("WinAngel", "WinGetMoney");
    GameSend(CMsg(MSG_ANGEL_INFO_REQUEST), 1);
}

void CAngelDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || !IsCreated() || IsClosed()) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_ANGEL_INFO:
            OnAngelInfoAck(*msg);
            break;
        case MSG_ANGEL_WISH_ACK:
            OnWishAck(*msg);
            break;
        default:
            break;
    }
}

// A short message or a nonzero result returns before anything is stored or drawn, so the last good
// values stay on screen. The result is tested before ReadAngelInfo, which reads on from the byte
// after it.
void CAngelDlg::OnAngelInfoAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0 || !ReadAngelInfo(msg, m_info, true)) {
        return;
    }
    m_prices.SetBouquets(m_info.bouquets);
    angel::SetNumber("AngelMyMoney", m_info.bouquets);
    angel::SetTip("AngelMyMoneyTip", FormatGbkText("天使花束：%d", m_info.bouquets));
    const bool light = ChosenAngel() == 0;
    // Only five hearts and six thresholds exist: a level past them shows as the top level.
    const int32_t level    = angel::ClampAngelLevel(light ? m_info.lightLevel : m_info.darkLevel);
    // Level 2 with devotion 150 has the threshold 300, so the tip gives 150 as still needed and
    // the loop below shows hearts 0 and 1.
    const int32_t devotion = light ? m_info.lightDevotion : m_info.darkDevotion;
    // Wide, since the server's devotion may lie anywhere in its 32 bits.
    const long long stillNeeded = static_cast<long long>(angel::AngelThreshold(level)) - devotion;
    angel::SetTip("AngelHeartTip",
                  FormatGbkText("等级：%d（%d），升级需要%lld", level, devotion, stillNeeded));
    // Sets each heart either way, so that a level lower than the last one shown also takes hearts
    // away.
    for (int32_t i = 0; i < ANGEL_HEARTS; ++i) {
        angel::Show(angel::Named("AngelHeart%d", i), i < level);
    }
}

std::string CAngelDlg::WishSentence(int32_t reward, int32_t amount, const std::string& itemName,
                                    uint8_t chosenAngel, uint8_t rule) {
    std::string text;
    if (reward >= 0) {
        text = FormatGbkText("许愿成功啦！您获得了%s,快去邮箱领取吧", itemName.c_str());
    } else {
        // A reward of -250000 is above -500000, -400000 and -300000 and stops at the -200000 row,
        // whose sentence receives the amount. The amount is a separate argument; the reward itself
        // only picks the row.
        for (const AngelRewardRow& row : ANGEL_REWARD_ROWS) {
            if (reward <= row.below) {
                // The table's literal, never the server's text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
                text = FormatGbkText(row.sentence, amount);
#pragma GCC diagnostic pop
                break;
            }
        }
        if (text.empty()) {
            text = Gbk("许愿成功啦！");  // the server names no band for -1 to -99999
        }
    }
    const bool light = chosenAngel == 0;
    // The chosen angel gains 1 under rules 0, 1 and 2. The other loses 5 under rule 0, 1 under
    // rule 1 and nothing under rule 2; another rule adds no devotion text. A light wish under rule
    // 0 reads as light up 1, dark down 5.
    switch (rule) {
        case 0:
        case 1:
            text += light ? FormatGbkText("，光天使虔诚度增加1点，暗天使虔诚度降低%d点",
                                          rule == 0 ? 5 : 1)
                          : FormatGbkText("，暗天使虔诚度增加1点，光天使虔诚度降低%d点",
                                          rule == 0 ? 5 : 1);
            break;
        case 2:
            text += Gbk(light ? "，光天使虔诚度增加1点" : "，暗天使虔诚度增加1点");
            break;
        default:
            break;
    }
    return text;
}

// The body is read in steps: the result, and only for 0 one skipped byte, the reward, and then an
// item name or an amount. The reward's sign decides which of the two follows, so it must be read
// first.
void CAngelDlg::OnWishAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the wish's answer (57008) is short: ignored");
        return;
    }
    switch (result) {
        case 0:
            break;
        case -2:
            angel::Notice("您的天使花束数量不足，请检查。");
            return;
        case -4:
            angel::Notice("许愿内容过长");
            return;
        case -5:
            angel::Notice("天使花束礼包");
            return;
        default:
            return;
    }
    uint8_t unused = 0;
    int32_t reward = 0, amount = 0;
    // Zeroed, so a reward without an item hands WishSentence an empty name; likewise the amount
    // stays 0 for an item.
    char    item[MAX_ITEM_NAME] = {};
    msg.ReadData(&unused, 1).ReadData(&reward, sizeof reward);
    if (reward >= 0) {
        msg >> item;
    } else {
        msg.ReadData(&amount, sizeof amount);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the wish's reward (57008) is short: ignored");
        return;
    }
    // Uses the rule of the last accepted values, or 0 if none has come. The sentence is kept in
    // the member, and the reference spares a copy.
    const std::string& text = m_lastSentence =
        WishSentence(reward, amount, item, ChosenAngel(), m_info.rule);
    // An amount needs only the plain box. An item opens kind 9 first, because the box that takes
    // the item code and the sentence is fetched from the host after opening.
    if (reward < 0) {
        angel::OpenBox(1, text);
    } else if (UI() != nullptr) {
        UI()->OpenMessageBox(9, 0, 0, 0);
        if (CNoticeDlg* const box = UI()->GetMessageBox()) {
            box->SetAngelItem(reward, text);
        }
    }
    // The wish changed bouquets and devotion on the server, so the values are requested again
    // rather than computed here.
    GameSend(CMsg(MSG_ANGEL_INFO_REQUEST), 1);
}

void CAngelDlg::AskWish(uint8_t quick, uint8_t anonymous, uint8_t withLover,
                        const std::string& text) {
    const bool light = ChosenAngel() == 0;
    const char* question = light ? "许愿后将得到光天使的回馈大礼，许愿会消耗1朵天使花束"
                                 : "许愿后将得到暗天使的回馈大礼，许愿会消耗1朵天使花束";
    // Nothing is sent until OK is pressed, by which time the caller's arguments are gone, so the
    // handler keeps copies of them. Confirm runs it only while this dialog lives, which lets it
    // use `this`. The fields are written in the order angel, price, quick, anonymous, lover, text.
    m_question = angel::Confirm(Gbk(question), *this, [this, quick, anonymous, withLover, text] {
        CMsg wish(MSG_ANGEL_WISH);
        MsgWriteByte(wish, ChosenAngel());
        MsgWriteByte(wish, ANGEL_WISH_PRICE_BYTE);
        MsgWriteByte(wish, quick);
        MsgWriteByte(wish, anonymous);
        MsgWriteByte(wish, withLover);
        wish << text;
        GameSend(wish, 0);
        // Only the written form disabled WinAngel, so only its wish has the windows to restore.
        // This happens on sending, without waiting for the answer.
        if (quick == 0) {
            angel::Enable("WinAngel", true);
            angel::Show("WinMakeWish", false);
        }
    });
}

// With overcheck ticked the wish skips the form and is asked at once, with no text and neither
// flag set; otherwise the form opens and WinAngel is disabled under it.
void CAngelDlg::OnMakeOneWish() {
    if (!angel::IsChecked("overcheck")) {
        angel::Enable("WinAngel", false);
        angel::Show("WinMakeWish", true);
        return;
    }
    AskWish(1, 0, 0, std::string());
}

void CAngelDlg::OnWishPut() {
    // The form is read now, so what the confirmation sends is its state at this click.
    AskWish(0, angel::IsChecked("wishsilently") ? 1 : 0, angel::IsChecked("couplecheck") ? 1 : 0,
            angel::GetText("content"));
}
