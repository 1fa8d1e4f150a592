// What the room's players carry and use: the room item used with F4 and its replies, the magic
// mirror and other item actions, the letter, the seats' item shows, titles and shown
// achievements; the battle item panel of fierce battle and free mode, the drop-item choice and
// the two play rings.
//
// The one rule: every reader takes its whole message first and changes nothing when it is
// short; seats outside 0-15 and mask bits past the sixteen seats change nothing.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/lobby/CheerbandDlg.h"
#include "dialog/lobby/InviteDlg.h"
#include "dialog/lobby/MoveUpHelpDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/RoomNameEditDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/ItemUseAnim.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/RingNames.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "state/room/StateRoom_local.h"
#include "system/PackFile.h"

namespace {

constexpr uint16_t CHANNEL_NO_NAMES   = 8;  // the channel kind whose rooms keep the prize panel as entered
constexpr int32_t  ITEM_LETTER        = 100956;
// This is the one item code whose use messages carry a seat mask after the code. The readers and
// the sender must agree on that extra field, or the bytes that follow are read out of place.
constexpr int32_t  ITEM_ALL_PLAYERS   = 101198;
constexpr uint32_t LETTER_MS          = 6000;
// These two times alternate while a seat's item show is on: about ten seconds of the animated
// picture, then about forty seconds of the seat's plate, and round again until the server switches
// the show off.
constexpr uint32_t SHOW_ANIMATION_MS  = 10000;
constexpr uint32_t SHOW_SEAT_MS       = 40000;
constexpr uint8_t  ACTION_MIRROR      = 19;
constexpr uint32_t MIRROR_LINE_COLOUR = 0xFFFFFF00;
constexpr const char* ITEM_BUSY       = "房间内正在播放其他道具动作，请稍后重试~";

// The battle items by button: price in G and the button's description.
struct BattleItem {
    int32_t     price;
    const char* text;
};
// The index is the button number in the names "type0" to "type14", so the order is fixed. Messages
// and player records count each kind from 1 instead: defence button 0 is defence item 1, and
// attack button 3 is attack item 1. Reordering the rows would change which item a price and a text
// belong to.
constexpr BattleItem BATTLE_ITEMS[15] = {
    {100, "急救药丸:每25COMBO即可累积1个药丸，将一个BAD或MISS转化为一个COOL"},
    {500, "闪避护符:每100个COMBO即可累计1个闪避护符，可成功躲避一次他人攻击，使用后再次累计所需COMBO数将递增"},
    {1000, "反弹护符:每100个COMBO即可累计1个反弹护符，可成功反弹一次他人攻击，使用后再次累计所需COMBO数将递增"},
    {100, "烟雾:每100COMBO触发一次，NOTES面板上产生烟雾遮住NOTES"},
    {100, "漩涡:每100COMBO触发一次，NOTES按照自身中心，以一定角速度旋转"},
    {500, "平移:每100COMBO触发一次，NOTES面板左右快速平移"},
    {300, "变速:每100COMBO触发一次，NOTES的行进速度以变速行进"},
    {200, "闪烁:每100COMBO触发一次，NOTES忽而出现，忽而消失"},
    {200, "盲眼:每100COMBO触发一次，判定标准消失"},
    {500, "波浪:每100COMBO触发一次，NOTES行动轨迹按照曲线行进"},
    {100, "上隐:每100COMBO触发一次，上方NOTES隐形"},
    {100, "下隐:每100COMBO触发一次，下方NOTES隐形"},
    {300, "乱速:每100COMBO触发一次，NOTES四个轨道速度皆不相同"},
    {500, "倾斜:每100COMBO触发一次，NOTES从斜下方移上来"},
    {500, "嘲讽小丑  每100COMBO触发一次，有小丑在NOTES面板上干扰"},
};
constexpr int32_t BATTLE_BUTTONS = 15;
constexpr int32_t DEFENCE_BUTTONS = 3;  // buttons 0-2; attack items are buttons 3-14

constexpr const char* DROP_TIPS[4] = {
    "关闭：游戏过程中将不会掉落特殊notes。",
    "天使花束：选择后游戏中会掉落天使花束notes，击中后可以在结算时赠送给同局的异性。（赠送成功将扣取费用）。",
    "普通寻宝袋：双击打开有机会得到1把钥匙和1个宝箱",
    "高级寻宝袋：双击打开有机会得到10把钥匙和5个宝箱",
};

// The ring pictures by ring bit, each with what its ring does; the labels name the rings in use.
struct RingWindow {
    uint32_t    bit;
    const char* window;
    const char* tip;  // UTF-8
};
// ShowRingNames compares the bit for equality with a whole ring value, so a ring value must be
// exactly one of these bits to show a picture. A value of 0, which means no ring, matches no row
// and leaves all six pictures hidden.
constexpr RingWindow RING_WINDOWS[] = {
    {1u, "nvm_ring_1", "让所有NOTES以对称的方式左右互换（只在普通或自由模式中有效）"},
    {16u, "nvm_ring_2", "每四小节NOTES键位发生随机变化，直至歌曲结束（只在普通或自由模式中有效）"},
    {256u, "nvm_ring_3", "每小节NOTES键位发生随机变化，直至歌曲结束（只在普通或自由模式中有效）"},
    {0x10000u, "nvm_ring_4",
     "面板下半部分被黑暗笼罩，NOTES掉落到屏幕中间后消失（只在普通或自由模式中有效）"},
    {0x100000u, "nvm_ring_5", "面板上半部分被黑暗笼罩，NOTES将从屏幕中间出现（只在普通或自由模式中有效）"},
    {0x1000000u, "nvm_ring_6", "整个面板都将被黑暗笼罩，只能看清中间很小区域（只在普通或自由模式中有效）"},
};
constexpr const char* ITEM_RING_ARROWS[] = {"nvm_ring1_left", "nvm_ring1_right", "nvm_ring2_left",
                                            "nvm_ring2_right"};

std::string NumberedName(const char* stem, int32_t n) {
    return stem + std::to_string(n);
}

// The text must already be GBK, because it goes to the label unchanged. A name that finds no
// control, or a control that is not a label, is passed over silently, so callers need not check
// the layout.
void SetItemLabel(const std::string& name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetText(gbk);
    }
}

// This takes UTF-8 and converts it, unlike SetItemLabel. A null text clears the tip, which the
// battle slots use when they hold no item.
void SetItemTip(const std::string& name, const char* utf8) {
    if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
        control->SetTipText(utf8 != nullptr ? Gbk(utf8) : std::string());
    }
}

// A picture of a folder in a control; a missing one is logged and leaves it empty.
void ShowPictureIn(Ctl2D::CCtlStatic* control, const std::string& picture, const char* folder) {
    // Null is an expected argument: callers pass the result of a cast or a view that may not have
    // been created yet.
    if (control == nullptr) {
        return;
    }
    // The picture name is relative to this folder, so the scope has to stay alive until
    // SetBackground has returned.
    const CPicFolderScope scope(folder);
    try {
        control->SetBackground(picture.c_str(), nullptr);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the room picture %s cannot be shown: %s", picture.c_str(), e.what());
        // Without this the control would go on showing the picture of the previous item or frame.
        control->SetBackground(nullptr, nullptr);
    }
}

void ShowRoomPicture(const char* name, const std::string& picture) {
    ShowPictureIn(dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(name)), picture, "Room\\");
}

// "ItemType<n>_a.an" of a button's item, the empty picture for none.
std::string RoomBattleItemPicture(int32_t button) {
    return button >= 0 && button < BATTLE_BUTTONS ? "ItemType" + std::to_string(button) + "_a.an"
                                                  : "ItemType_empty.an";
}
// The range test lets callers pass -1 for an empty slot. They get null, and SetItemTip turns that
// into an empty tip.
const char* BattleItemText(int32_t button) {
    return button >= 0 && button < BATTLE_BUTTONS ? BATTLE_ITEMS[button].text : nullptr;
}

// Senders are recognised by comparing pointers with the control now found under the name. A
// missing control gives null, which can't equal a sender that has passed the first test.
bool IsItemSender(const Ctl2D::CCtlEventSink* sender, const std::string& name) {
    return sender != nullptr && sender == hall::Find(name);
}

// The button number a sender names among "type0".."type14"; -1 for none.
int32_t BattleButtonOf(const Ctl2D::CCtlEventSink* sender) {
    for (int32_t i = 0; i < BATTLE_BUTTONS; ++i) {
        if (IsItemSender(sender, NumberedName("type", i))) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void CStateRoom::BindItemControls() {
    IUIHost& ui = *UI();
    // The lambda adapts the three-argument command event to handlers that need only the sender,
    // and skips names the layout lacks. The delegate keeps a plain pointer to this state, so the
    // bound controls must not raise commands after the state is gone.
    const auto bind = [&ui, this](const std::string& name, void (CStateRoom::*handler)(Ctl2D::CCtlEventSink*)) {
        if (Ctl2D::CCtlEventSink* const control = ui.FindControl(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    (this->*handler)(sender);
                }));
        }
    };
    for (int32_t i = 0; i < BATTLE_BUTTONS; ++i) {
        bind(NumberedName("type", i), &CStateRoom::OnItemPanelClick);
    }
    // The three sell buttons share their handler with the item buttons; OnItemPanelClick tells
    // them apart by comparing the sender.
    for (const char* name : {"sellattack", "selldefend", "sellfree"}) {
        bind(name, &CStateRoom::OnItemPanelClick);
    }
    bind("AFitemLeft", &CStateRoom::OnDropItemArrow);
    bind("AFitemRight", &CStateRoom::OnDropItemArrow);
    bind("AFUseLeft", &CStateRoom::OnDropCurrencyArrow);
    bind("AFUseRight", &CStateRoom::OnDropCurrencyArrow);
    for (const char* name : ITEM_RING_ARROWS) {
        bind(name, &CStateRoom::OnRingArrow);
    }
    for (int32_t kind = 0; kind < 4; ++kind) {
        SetItemTip("AFitemPic_" + std::to_string(kind), DROP_TIPS[kind]);
    }
    // The item panel starts folded, without prices, on the fierce battle's background; the
    // mode fills it. The item buttons' pictures carry their names, so their texts are emptied.
    hall::Show("winItemtype", false);
    hall::Show("Itemhide", false);
    hall::Show("Itemshow", true);
    SetItemLabel("GB_remain", "0 G");
    hall::Show("ItemBG", true);
    hall::Show("ziyouBG", false);
    for (int32_t i = 0; i < BATTLE_BUTTONS; ++i) {
        SetItemLabel(NumberedName("price", i), "");
        SetItemLabel(NumberedName("type", i), "");
    }
    // The prize panel: its description folded away, its arrows and price shown.
    hall::Show("AFinfo", false);
    hall::Show("AFinfoHide", true);
    hall::Show("AFinfoShow", false);
    for (const char* name : {"AFitemNum", "AFitemLeft", "AFitemRight", "AFUseLeft", "AFUseRight"}) {
        hall::Show(name, true);
    }
    SetItemLabel("AFitemNum", "1000G");
    // The chosen items' pictures lie over their buttons and let the clicks through.
    for (const char* picture : {"attacktype", "defendtype", "freetype"}) {
        hall::Enable(picture, false);
    }
    // The roles show only in the battle modes, which the panel's refresh decides.
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        hall::Show(NumberedName("attacker", seat), false);
        hall::Show(NumberedName("defender", seat), false);
    }
    for (const RingWindow& ring : RING_WINDOWS) {
        SetItemTip(ring.window, ring.tip);
    }
    for (const char* name : {"nvm_ring_name1", "nvm_ring_name2"}) {
        hall::Show(name, true);
    }
    // Without room data the panel is hidden. In rooms of channel kind 8 this is its lasting state
    // as far as RefreshPrizePanel goes, because that method returns early for them unless the drop
    // gate makes it clear the choice.
    hall::Show("AngleFlowerPanel",
               g_pRoomData != nullptr && g_pRoomData->m_channelKind != CHANNEL_NO_NAMES);
    // The item slot: without a choice of its own the first room item owned is the one F4 uses.
    CPlayerInfo* const local = LocalPlayerRecord();
    // A choice already made is kept; only an empty slot is filled. The search follows list order
    // and stops at the first usable entry, so the order of the owned items decides which one F4
    // gets.
    if (local != nullptr && local->roomItemCode == ITEM_CODE_EMPTY && g_pMyItemList != nullptr) {
        for (const CMyItem& item : g_pMyItemList->items) {
            const bool band = (item.code >= 100928 && item.code <= 100933) || item.code == 101150 ||
                              item.code == 101151;
            // Entries with a count of zero are skipped, since choosing one would give F4 an item
            // with nothing left to use.
            if ((band || item.code == ITEM_LETTER || item.code == ITEM_ALL_PLAYERS) && item.count != 0) {
                local->roomItemCode   = item.code;
                local->roomItemCount  = item.count;
                // UseSelectedItem reads this flag to open the cheerband dialog for such items
                // instead of sending a message straight away.
                local->roomItemIsBand = band ? 1 : 0;
                break;
            }
        }
    }
    // Both calls come last because they overwrite the defaults set above. The first replaces
    // "1000G" with the price of the room's own choice, and the second fills the battle prices and
    // pictures in modes 5 and 11. Where either returns early, the defaults remain.
    ShowDropItemPanel();
    RefreshItemPanel();
}

// Bit n stands for seat n, and only play seats are looked at. With players in seats 0 and 2 the
// result is 1 + 4 = 5. Without room data it is 0.
uint32_t CStateRoom::OccupiedPlayMask() const {
    uint32_t mask = 0;
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (g_pRoomData != nullptr && g_pRoomData->GetSeatPlayer(seat) != nullptr) {
            mask |= 1u << seat;
        }
    }
    return mask;
}

// The first seat with an equal nickname wins, and -1 means nobody matched or there is no room
// data. A result of 0 or more therefore proves that both g_pRoomData and the seat's player exist,
// and OnTitleChanged relies on this. The caller chooses how far to search: PLAY_SEATS leaves out
// the observers.
int32_t CStateRoom::SeatOfNickname(const std::string& nickname, int32_t seats) const {
    for (int32_t seat = 0; seat < seats && g_pRoomData != nullptr; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        if (player != nullptr && TextOf(player->nickname) == nickname) {
            return seat;
        }
    }
    return -1;
}

// --- F4 and the item-use replies --------------------------------------------------------------

void CStateRoom::UseSelectedItem() {
    // F4 does nothing while one of these dialogs is open. Two of them are recognised by the type
    // of the current room dialog, the others by their RoomDialog value, so a new dialog that
    // should block the key has to be added to one of the tests.
    const CDialogBase* const open = m_roomDialog.get();
    if (dynamic_cast<const CMusicSelDlg*>(open) != nullptr ||
        dynamic_cast<const CRoomNameEditDlg*>(open) != nullptr ||
        IsAnyOpen({RoomDialog::PetInfo, RoomDialog::RiskResult, RoomDialog::Options, RoomDialog::Item,
                   RoomDialog::Invite, RoomDialog::PlayerInformation, RoomDialog::Cheerband,
                   RoomDialog::MoveUpHelp, RoomDialog::Mail, RoomDialog::ExchangeAward,
                   RoomDialog::BabyInfo})) {
        return;
    }
    // Seats from PLAY_SEATS upwards belong to observers, who get a notice rather than silence. The
    // same branch covers missing room data.
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS) {
        hall::Box(1, "对不起，旁观玩家无法使用该道具~");
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || local->roomItemCode == ITEM_CODE_EMPTY) {
        return;
    }
    const std::string nickname(TextOf(local->nickname));
    // The letter needs no target, so it is sent at once with the nickname and the four-byte code.
    // The count is not lowered here; OnItemUseAck sets it from the server's reply.
    if (local->roomItemCode == ITEM_LETTER) {
        CMsg msg(MSG_ROOM_ITEM_USE);
        msg << nickname;
        msg.WriteData(&local->roomItemCode, 4);
        hall::Send(msg);
    } else if (local->roomItemCode == ITEM_ALL_PLAYERS) {
        // The box has to be opened first, because the answer handler is attached to the message
        // box that is open afterwards. Nothing is sent until OnUseItemOnAllAnswer gets the answer.
        hall::Box(6, "您确定要对所有玩家使用该道具么？");
        if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
            UI()->GetMessageBox()->m_onAnswer.Add(
                NewDelegate(this, &CStateRoom::OnUseItemOnAllAnswer));
        }
    } else if (local->roomItemIsBand != 0) {
        OpenDialog(RoomDialog::Cheerband,
                   std::make_unique<CCheerbandDlg>(static_cast<uint32_t>(local->roomItemCode)));
    }
}

// Only answer 3 sends the item; any other answer drops the request. The seat mask is built now and
// not when the question was asked, so players who came or left while the box was open are counted
// correctly.
void CStateRoom::OnUseItemOnAllAnswer(int32_t button) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (button != 3 || local == nullptr) {
        return;
    }
    const int32_t  code = ITEM_ALL_PLAYERS;
    const uint32_t mask = OccupiedPlayMask();
    CMsg           msg(MSG_ROOM_ITEM_USE);
    msg << std::string(TextOf(local->nickname));
    msg.WriteData(&code, 4);
    msg.WriteData(&mask, 4);
    hall::Send(msg);
}

void CStateRoom::PlaySeatItemEffect(int32_t seat, int32_t code) {
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    if (avatar == nullptr) {
        return;
    }
    // The figure plays the all-players pose, or shows the item's couple effects with their sound.
    avatar->StartCoupleEffect(code, 0);
}

// The result comes first, and the nickname, code and remaining count are read only when it is 0.
// That is why the message is tested for shortness twice, each time before anything is changed.
void CStateRoom::OnItemUseAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("item use reply %u is short; ignored", msg.GetID());
        return;
    }
    if (result == -5) {
        hall::Box(1, ITEM_BUSY);
        return;
    }
    // Results from -4 to -1 are dropped without a notice and without a refresh. Other nonzero
    // results, apart from the busy answer -5, still redraw the cheerband.
    if (result >= -4 && result <= -1) {
        return;
    }
    if (result != 0) {
        RefreshCheerband();
        return;
    }
    std::string nickname;
    msg >> nickname;
    int32_t           code = 0, left = 0;
    msg.ReadData(&code, 4);
    msg.ReadData(&left, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("item use reply %u is short; ignored", msg.GetID());
        return;
    }
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        // The server's count replaces the local one. At zero the slot is emptied too, so the next
        // F4 finds no item and returns without a request.
        local->roomItemCount = left;
        if (left == 0) {
            local->roomItemCode = ITEM_CODE_EMPTY;
        }
    }
    if (code == ITEM_ALL_PLAYERS) {
        // This reply carries no seat mask, so the targets are taken from the seats occupied now.
        // OnItemUseBroadcast gets a mask from the message instead.
        const uint32_t mask = OccupiedPlayMask();
        // The figures get their own look back before the effects start, so each effect is started
        // on the figure that will stay.
        TransformSeatAvatars(TRANSFORM_OWN_LOOK, mask, nullptr);
        for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
            if ((mask & (1u << seat)) != 0) {
                PlaySeatItemEffect(seat, code);
            }
        }
    } else if (code == 100928 || code == 100929 || code == 100930 || code == 101150 || code == 101151) {
        const int32_t seat = SeatOfNickname(nickname, PLAY_SEATS);
        if (seat >= 0) {
            PlaySeatItemEffect(seat, code);
        }
    } else if (code == ITEM_LETTER) {
        ShowLetter();
    }
    RefreshCheerband();  // the count left, or no item any more
}

// The mask follows the code only for the all-players item, so the code has to be read before it is
// known how long the message is. For other items the nickname finds the seat, except for the
// letter, which concerns the whole room.
void CStateRoom::OnItemUseBroadcast(CMsg& msg) {
    std::string nickname;
    msg >> nickname;
    int32_t           code     = 0;
    uint32_t          mask     = 0;
    msg.ReadData(&code, 4);
    if (code == ITEM_ALL_PLAYERS) {
        msg.ReadData(&mask, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("item use %u is short; ignored", msg.GetID());
        return;
    }
    if (code == ITEM_ALL_PLAYERS) {
        // Seats that have emptied since the item was used drop out here. For example, mask 11
        // (seats 0, 1 and 3) with only seats 0 and 1 occupied becomes 3.
        mask &= OccupiedPlayMask();
        TransformSeatAvatars(TRANSFORM_OWN_LOOK, mask, nullptr);
        for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
            if ((mask & (1u << seat)) != 0) {
                PlaySeatItemEffect(seat, code);
            }
        }
    } else if (code == ITEM_LETTER) {
        ShowLetter();
    } else if (const int32_t seat = SeatOfNickname(nickname, PLAY_SEATS); seat >= 0) {
        PlaySeatItemEffect(seat, code);
    }
}

// Calling this while a letter is still showing rewinds the animation and starts the time again, so
// the window stays for a full six seconds after the latest letter. UpdateItemShows does the
// closing.
void CStateRoom::ShowLetter() {
    hall::Show("winletter", true);
    hall::Show("LetterEft", true);
    if (auto* const letter = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("LetterEft"))) {
        if (Ctl2D::CEftAnimation* const animation = letter->GetBackground()) {
            animation->Stop();  // played again from its first frame
        }
    }
    m_letterStart = Now();
    m_letterShown = 1;
}

// --- item actions -----------------------------------------------------------------------------

void CStateRoom::OnItemActionAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    uint8_t  action = 0;
    uint32_t mask   = 0;
    std::array<uint8_t, PLAY_SEATS> forms{};
    // Only a successful reply has a body. Reading it after a failure would mark the message as
    // bad, and the busy notice below would never be reached.
    if (result == 0) {
        MsgReadByte(msg, action);
        msg.ReadData(&mask, 4);
        msg.ReadData(forms.data(), forms.size());
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("item action reply %u is short; ignored", msg.GetID());
        return;
    }
    if (result == -5) {
        hall::Box(1, ITEM_BUSY);
    }
    if (result != 0 || g_pRoomData == nullptr) {
        return;
    }
    // The own reply's action 33 is played as action 13; the change is made before the shared code,
    // which knows nothing of it.
    if (action == 33) {
        action = 13;
    }
    ApplyItemAction(action, mask, forms.data(), g_pRoomData->m_ownSeat, true);
}

// The first byte has no use here but must be read, since the fields after it depend on the
// position. The user's seat is needed only for the mirror's chat line, and ApplyItemAction checks
// its range.
void CStateRoom::OnItemActionBroadcast(CMsg& msg) {
    uint8_t  unused = 0, action = 0, user = 0;
    uint32_t mask   = 0;
    std::array<uint8_t, PLAY_SEATS> forms{};
    MsgReadByte(msg, unused);
    MsgReadByte(msg, action);
    msg.ReadData(&mask, 4);
    MsgReadByte(msg, user);
    msg.ReadData(forms.data(), forms.size());
    if (msg.IsBad()) {
        MRV_LOG_WARNING("item action %u is short; ignored", msg.GetID());
        return;
    }
    ApplyItemAction(action, mask, forms.data(), user, false);
}

// Both the reply to the own request and the broadcast end here. The mirror takes a path of its own
// with a chat line, whoever used it. For other actions the own flag decides whether only the own
// figure or every masked figure plays the emote.
void CStateRoom::ApplyItemAction(uint8_t action, uint32_t mask, const uint8_t* forms, int32_t user, bool own) {
    if (g_pRoomData == nullptr) {
        return;
    }
    // With sixteen seats the kept bits are 0xFFFF, so a mask of 0x10003 becomes 3 and names seats
    // 0 and 1.
    mask &= (1u << SEATS) - 1;  // bits past the sixteen seats name nobody
    const uint32_t now = Now();
    if (action == ACTION_MIRROR) {
        TransformSeatAvatars(action, mask, forms);
        // The count and the last seat together choose the wording below. When the count is 1, the
        // last seat is also the only one, so its player can be named.
        int32_t count = 0, last = -1;
        for (int32_t seat = 0; seat < SEATS; ++seat) {
            const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
            if (player == nullptr || (mask & (1u << seat)) == 0) {
                continue;
            }
            if (CRoomAvatar* const avatar = GetSeatAvatar(seat)) {
                avatar->PlayEmote(ACTION_MIRROR, player->gender);
                avatar->SetLastInteractionTime(now);
            }
            ++count;
            last = seat;
        }
        // The user's seat comes from the message, so its range is tested before the lookup. If the
        // user or a target can't be found, only the chat line is left out; the figures have
        // already changed.
        const CPlayerInfo* const userPlayer = IsSeat(user) ? g_pRoomData->GetSeatPlayer(user) : nullptr;
        const CPlayerInfo* const lastPlayer = last >= 0 ? g_pRoomData->GetSeatPlayer(last) : nullptr;
        if (userPlayer == nullptr || lastPlayer == nullptr) {
            return;
        }
        std::string line(TextOf(userPlayer->nickname));
        // With seat 2 alone in the mask, user 2 gets the line about changing himself back, while
        // user 0 gets the line that names the player in seat 2. Two or more targets give the line
        // about everybody.
        if (count == 1 && last == user) {
            line += Gbk("使用梦幻魔镜……把自己变回了原形~");
        } else if (count == 1) {
            line += Gbk("使用梦幻魔镜……把") + std::string(TextOf(lastPlayer->nickname)) + Gbk("变回了原形~");
        } else {
            line += Gbk("使用梦幻魔镜……把大家变回了原形~");
        }
        AddStageLine(line, MIRROR_LINE_COLOUR, false);  // wrapped and scrolled into view
        return;
    }
    // Action 100 is handled as action 0, for the change of look as well as for the emote.
    if (action == 100) {
        action = 0;
    }
    if (own) {
        const uint8_t            seat   = g_pRoomData->m_ownSeat;
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        CRoomAvatar* const       avatar = GetSeatAvatar(seat);
        // When the own seat is not in the mask, the reply changes nothing at all. When it is, the
        // looks of all masked seats change, but only the own figure plays the emote and has its
        // interaction time renewed.
        if (player != nullptr && avatar != nullptr && IsSeat(seat) && (mask & (1u << seat)) != 0) {
            TransformSeatAvatars(action, mask, forms);
            avatar->PlayEmote(action, player->gender);
            avatar->SetLastInteractionTime(now);
        }
        return;
    }
    // The looks change before the emotes start, as in the other two paths. Seats without a player
    // or a figure are passed over one by one, so one gap does not stop the rest.
    TransformSeatAvatars(action, mask, forms);
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        CRoomAvatar* const       avatar = GetSeatAvatar(seat);
        if (player != nullptr && avatar != nullptr && (mask & (1u << seat)) != 0) {
            avatar->PlayEmote(action, player->gender);
        }
    }
}

// --- titles, achievements, the anti-idle reward -----------------------------------------------

void CStateRoom::OnTitleChanged(CMsg& msg) {
    std::string nickname;
    msg >> nickname;
    uint8_t           title    = 0;
    MsgReadByte(msg, title);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("title change %u is short; ignored", msg.GetID());
        return;
    }
    // Observers have titles too, so this search covers all seats and not only the play seats.
    const int32_t seat = SeatOfNickname(nickname, SEATS);
    if (seat < 0) {
        return;
    }
    // No null test is needed: a found seat means that the room data and the player were there a
    // moment ago in the same call.
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    player->titleByte         = title;
    // The new title is stored even when the player hides it; only showing it depends on the flag.
    // The honours are refreshed in both cases.
    if (player->titleHidden == 0) {
        ShowSeatTitle(*player, seat);
    }
    RefreshSeatHonours(*player, seat);
}

// The count comes from the message, so it is checked against the bytes left before memory is
// reserved for it. At six bytes an entry, a count of 3 needs at least 18 bytes; with 17 left the
// message is ignored. The negative test has to come before the cast to size_t, which would turn -1
// into a huge number.
void CStateRoom::OnShownAchievements(CMsg& msg) {
    uint8_t seat  = 0;
    int32_t count = 0;
    MsgReadByte(msg, seat);
    msg.ReadData(&count, 4);
    // An entry takes at least a value, an empty string and a slot.
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) * 6 > msg.GetRemaining()) {
        MRV_LOG_WARNING("shown achievements promise %d entries in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return;
    }
    struct Entry {
        int32_t value = 0;
        uint8_t slot  = 0;
    };
    std::vector<Entry> entries(static_cast<size_t>(count));
    // Entries are collected first and applied only after the whole message proved complete. The
    // string has no use here but has to be read to reach the slot byte.
    for (Entry& entry : entries) {
        msg.ReadData(&entry.value, 4);
        std::string unused;
        msg >> unused;
        MsgReadByte(msg, entry.slot);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("shown achievements of seat %u are short; ignored", seat);
        return;
    }
    CPlayerInfo* const player = IsSeat(seat) && g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    if (player == nullptr) {
        return;
    }
    // The message gives the full set, so every badge is first reset to -1. Slots it does not
    // mention thus end up empty instead of keeping an old badge.
    std::fill(std::begin(player->badgeIds), std::end(player->badgeIds), -1);
    for (const Entry& entry : entries) {
        // Slots count from 1, so slot 1 fills index 0. Slot 0 and slots past the array are
        // ignored, and when a slot appears twice the later entry stays.
        if (entry.slot >= 1 && entry.slot <= PLAYER_BADGE_IDS) {
            player->badgeIds[entry.slot - 1] = entry.value;
        }
    }
    RefreshSeatHonours(*player, seat);
}

void CStateRoom::OnAntiIdleReward(CMsg& msg) {
    uint8_t result = 0;
    MsgReadByte(msg, result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("anti-idle reward %u is short; ignored", msg.GetID());
        return;
    }
    if (result != 1) {
        return;
    }
    hall::Box(1, "谢谢参与防外挂活动，您已获得100G币");
    if (CNoticeDlg* const box = UI() != nullptr ? UI()->GetMessageBox() : nullptr) {
        // The notice box can outlive this room, so the handler holds a weak pointer and not the
        // state itself. If the room has gone by the time the box is answered, the lock fails and
        // nothing is called.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>(
            [alive = std::weak_ptr<CStateRoom* const>(m_noticeAlive)](int32_t answer) {
                const auto room = alive.lock();
                if (room && answer == NOTICE_OK) {
                    (*room)->OnAntiIdleRewardClosed();
                }
            }));
    }
}

// The alchemy notice the check held back on entry shows once the reward is read.
void CStateRoom::OnAntiIdleRewardClosed() {
    // The notice comes back only if the anti-idle check was opened in this room and there is still
    // an alchemy text to show.
    if (m_antiIdleOpened != 0 && g_pRoomData != nullptr &&
        !RoomAlchemyNoticeText(g_pRoomData->m_alchemyMaterial).empty()) {
        hall::Show("NoticeDlg", true);
    }
}

// --- item shows -------------------------------------------------------------------------------

void CStateRoom::OnItemShow(CMsg& msg) {
    uint8_t seat = 0, on = 0;
    int32_t code = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, on);
    msg.ReadData(&code, 4);
    if (msg.IsBad() || !IsSeat(seat)) {
        MRV_LOG_WARNING("item show %u names seat %u or is short; ignored", msg.GetID(), seat);
        return;
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        local->itemShowFlag = on;
    }
    SeatItemShow& show = m_itemShows[seat];
    // Switching off hides the picture and gives the plate back, because an animation phase may
    // have hidden it. The plate is shown only when the figure has a model, the same condition
    // UpdateItemShows uses.
    if (on == 0) {
        show.active = 0;
        show.state  = 0;
        if (show.view != nullptr) {
            show.view->Show(false);
        }
        const CRoomAvatar* const avatar = GetSeatAvatar(seat);
        if (m_overheads[seat].panel != nullptr && avatar != nullptr && avatar->GetModel() != nullptr) {
            m_overheads[seat].panel->Show(true);
        }
        return;
    }
    if (local != nullptr) {
        local->itemShowCode = code;
    }
    show.active  = 1;
    show.code    = code;
    // The call returns the number of frames and is given the frame time to fill in.
    // UpdateItemShows leaves the first picture standing when there is just one frame or no
    // positive frame time.
    show.frames  = SetItemUseAnim(code, show.frameMs);
    show.state   = 1;
    show.shownFrame = 0;
    show.start   = Now();
    // Start and last must be equal at the beginning, so that the first update measures a phase of
    // zero length.
    show.last    = show.start;
    // The view is created at a seat's first show and reused later. If there is no screen root yet,
    // it stays null; the show's state still runs, and a later show message tries again.
    if (show.view == nullptr && UI() != nullptr) {
        if (Ctl2D::CCtlWindow* const root = UI()->GetLayerRoot(UI_LAYER_SCREEN)) {
            show.view = std::make_unique<Ctl2D::CCtlStatic>();
            // The seat's unique_ptr owns this control, and the flag is set before the control
            // joins the root's children.
            show.view->SetOwnedElsewhere(true);
            const DevRect rect{-32, -96, 32, -32};
            show.view->Create(nullptr, &rect, root);
        }
    }
    // The pack has to be open while the picture loads, so it is opened before the call and closes
    // at the end of the method.
    const CScopedPack pack("Datas\\UI.bin");
    ShowPictureIn(show.view.get(), std::to_string(code) + "_0.an", "Item2D_Pack\\");
}

// This needs regular calls, since it moves the views, picks the frames and switches the phases. In
// state 1 the item picture shows and the plate is hidden; in state 2 it is the other way round.
void CStateRoom::UpdateItemShows() {
    const uint32_t now = Now();
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        SeatItemShow& show = m_itemShows[seat];
        if (show.active == 0) {
            continue;
        }
        Ctl2D::CCtlStatic* const plate = m_overheads[seat].panel.get();
        const bool               animation = show.state == 1;
        if (show.view != nullptr) {
            // A seat without a plate has nothing to place the picture by, so the picture is hidden
            // even during its animation phase.
            show.view->Show(animation && plate != nullptr);
            if (plate != nullptr) {
                // Centred above the plate, which the figure keeps over its head.
                show.view->m_x = plate->m_x - 32.0f;
                show.view->m_y = plate->m_y - 96.0f;
            }
        }
        // Only a figure's head carries the plate.
        const CRoomAvatar* const avatar = GetSeatAvatar(seat);
        if (plate != nullptr && avatar != nullptr && avatar->GetModel() != nullptr) {
            plate->Show(!animation);
        }
        // The two tests also keep the division and the remainder below away from zero. With 3
        // frames of 100 ms and 350 ms gone, 350 / 100 = 3 and 3 % 3 = 0, so the animation is back
        // at its first frame.
        if (animation && show.frames > 1 && show.frameMs > 0) {
            // A new picture only when the frame changes.
            const int32_t frame = static_cast<int32_t>((now - show.start) / static_cast<uint32_t>(show.frameMs)) % show.frames;
            if (frame != show.shownFrame) {
                show.shownFrame = frame;
                const CScopedPack pack("Datas\\UI.bin");
                ShowPictureIn(show.view.get(), std::to_string(show.code) + "_" + std::to_string(frame) + ".an",
                              "Item2D_Pack\\");
            }
        }
        // The length is measured up to the previous update, not to now, so a phase ends one update
        // after its limit is passed. If the last update was at 9990 ms the phase goes on; once the
        // last update was at 10005 ms, the next call switches.
        const uint32_t lasted = show.last - show.start;
        if (animation && lasted > SHOW_ANIMATION_MS) {
            show.state = 2;
            show.start = now;
        } else if (!animation && lasted > SHOW_SEAT_MS) {
            show.state = 1;
            show.start = now;
        }
        // This has to follow a phase switch in the same pass. If last stayed behind the new start,
        // the unsigned difference would wrap to a huge value and the phase would flip again at the
        // next update.
        show.last = now;
    }
    // The letter stands outside the seat loop because it closes by time even when no seat has an
    // item show.
    if (m_letterShown != 0 && now - m_letterStart >= LETTER_MS) {
        m_letterShown = 0;
        hall::Show("winletter", false);
    }
}

// The result is 0 for a seat outside the range or without a show, 1 during the animated picture
// and 2 while the plate shows.
uint8_t CStateRoom::GetItemShowState(int32_t seat) const {
    return IsSeat(seat) && m_itemShows[seat].active != 0 ? m_itemShows[seat].state : 0;
}

// --- the battle item panel --------------------------------------------------------------------

void CStateRoom::RefreshItemPanel() {
    // These two tips are set before the mode test because they hold in every mode. The rest of the
    // panel is filled only for team mode 5, the fierce battle, and 11, the free mode.
    SetItemTip("isAuto", "自动释放为：每满100个COMBO释放一次");
    SetItemTip("notAuto", "手动释放为：玩家按空格键直接释放");
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData&         room  = *g_pRoomData;
    const CPlayerInfo* const local  = LocalPlayerRecord();
    const bool               fierce = room.m_teamMode == 5;
    if (!fierce && room.m_teamMode != 11) {
        return;
    }
    const CScopedPack pack("Datas\\UI.bin");
    for (int32_t i = 0; i < BATTLE_BUTTONS; ++i) {
        // The text stays empty in free mode, where items cost nothing, and this also clears prices
        // left from a fierce battle.
        char price[16] = "";
        if (fierce) {
            std::snprintf(price, sizeof price, "%dG", BATTLE_ITEMS[i].price);
        }
        SetItemLabel(NumberedName("price", i), price);
        SetItemTip(NumberedName("type", i),
                   !fierce && i < DEFENCE_BUTTONS ? "此类道具不可选" : BATTLE_ITEMS[i].text);
    }
    // The second free slot has no place in a fierce battle.
    hall::Show("sellfree", !fierce);
    hall::Show("freetype", !fierce);
    const auto slot = [](const char* picture, const char* button, int32_t item) {
        ShowRoomPicture(picture, RoomBattleItemPicture(item));
        SetItemTip(button, BattleItemText(item));
    };
    if (fierce) {
        // The record counts attack items from 1 and uses 0 for none. Item 1 becomes button 3 and
        // item 12 becomes button 14, while none becomes -1, which gives the empty picture and no
        // tip.
        const int32_t attack  = local != nullptr && local->attackItem != 0 ? local->attackItem + 2 : -1;
        // Defence items 1 to 3 become buttons 0 to 2, and 0 becomes -1 for none.
        const int32_t defence = local != nullptr && local->defenceItemKind != 0 ? local->defenceItemKind - 1 : -1;
        slot("attacktype", "sellattack", attack);
        slot("defendtype", "selldefend", defence);
        SetItemLabel("GB_remain", local != nullptr ? std::to_string(local->gMoney) : std::string());
    } else {
        // Free slots mark emptiness with 255 instead of 0. A filled slot holds the attack number,
        // so 1 becomes button 3 as in the fierce battle.
        const auto free = [&room](size_t i) { return room.m_freeItems[i] == 255 ? -1 : room.m_freeItems[i] + 2; };
        // The order of the slots is fixed: 0 is the attack place, 1 the free place and 2 the
        // defence place. OnItemPanelClick empties them by the same numbers.
        slot("attacktype", "sellattack", free(0));
        slot("freetype", "sellfree", free(1));
        slot("defendtype", "selldefend", free(2));
        SetItemLabel("GB_remain", "");
    }
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = room.GetSeatPlayer(seat);
        // In a fierce battle the roles show only in display mode 2. An empty seat makes this
        // false, and the tests below then never touch the null player.
        const bool shown = player != nullptr && (!fierce || m_uiDisplayMode == 2);
        hall::Show(NumberedName("defender", seat), shown && player->battleRole != 0);
        hall::Show(NumberedName("attacker", seat), shown && player->battleRole == 0);
        if (shown && seat == room.m_ownSeat) {
            SetItemTip("juese", player->battleRole != 0
                                    ? "防御角色玩家对战中，一定条件下触发或接受干扰效果，时间较短"
                                    : "攻击角色玩家对战中，一定条件下触发或接受干扰效果，时间较长");
        }
    }
}

void CStateRoom::OnItemPanelClick(Ctl2D::CCtlEventSink* sender) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData&    room   = *g_pRoomData;
    const int32_t button = BattleButtonOf(sender);
    // Free mode only edits the room's slots and sends nothing from here. Clicking a filled place
    // empties it; clicking an attack button fills one. The defence buttons do nothing, which
    // matches their tip.
    if (room.m_teamMode == 11) {
        if (IsItemSender(sender, "sellattack")) {
            room.m_freeItems[0] = 255;
        } else if (IsItemSender(sender, "sellfree")) {
            room.m_freeItems[1] = 255;
        } else if (IsItemSender(sender, "selldefend")) {
            room.m_freeItems[2] = 255;
        } else if (button >= DEFENCE_BUTTONS) {
            // The item goes into the first empty slot, or replaces the last slot when none is
            // empty. Clicking button 3 with the slots 4, 255, 7 gives 4, 1, 7.
            const auto empty = std::find(room.m_freeItems.begin(), room.m_freeItems.end(), 255);
            *(empty != room.m_freeItems.end() ? empty : room.m_freeItems.end() - 1) =
                static_cast<uint8_t>(button - 2);
        }
        RefreshItemPanel();
        return;
    }
    // Buying spends G money: the security password holds the request. Nothing changes here
    // until the server answers.
    if (IsItemSender(sender, "sellattack")) {
        // Selling sends a bare message, as the server knows which item is held, and unlike buying
        // it does not pass through the security password.
        GameSend(CMsg(MSG_BATTLE_ATTACK_SELL), 0);
    } else if (IsItemSender(sender, "selldefend")) {
        GameSend(CMsg(MSG_BATTLE_DEFENCE_SELL), 0);
    } else if (button >= 0) {
        const bool defence = button < DEFENCE_BUTTONS;
        CMsg       msg(defence ? MSG_BATTLE_DEFENCE_BUY : MSG_BATTLE_ATTACK_BUY);
        // This turns the button back into the number counted from 1 within its kind: defence
        // button 2 sends 3, and attack button 14 sends 12. It must stay the reverse of the
        // conversion in RefreshItemPanel.
        MsgWriteByte(msg, static_cast<uint32_t>(defence ? button + 1 : button - 2));
        CSecurityPassword::GetInstance().Send(msg, 0);
    }
}

// The flag says which of the two held items the reply is about. The item and the money are read
// only on success; after a refusal the panel stays as it was, since the click changed nothing.
void CStateRoom::OnBattleItemAck(CMsg& msg, bool attack) {
    int32_t result = 0;
    uint8_t item   = 0;
    int32_t money  = 0;
    msg.ReadData(&result, 4);
    if (result == 0) {
        MsgReadByte(msg, item);
        msg.ReadData(&money, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("battle item reply %u is short; ignored", msg.GetID());
        return;
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (result != 0 || local == nullptr) {
        return;
    }
    (attack ? local->attackItem : local->defenceItemKind) = item;
    // The message gives the new balance and not a difference, so it replaces the old amount.
    local->gMoney = money;
    RefreshItemPanel();
}

void CStateRoom::OnBattleRoleChanged(CMsg& msg) {
    uint8_t seat = 0, role = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, role);
    if (msg.IsBad() || !IsSeat(seat)) {
        MRV_LOG_WARNING("battle role %u names seat %u or is short; ignored", msg.GetID(), seat);
        return;
    }
    if (CPlayerInfo* const player = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr) {
        // Any nonzero role counts as defender and zero as attacker, as the panel's refresh reads
        // it.
        player->battleRole = role;
    }
    RefreshItemPanel();
}

// --- the drop item ----------------------------------------------------------------------------

void CStateRoom::RefreshPrizePanel() {
    if (g_pRoomData == nullptr) {
        return;
    }
    // When the drop choice does not apply to this room, the panel is hidden and the choice is also
    // reset, so no old choice stays in the room data.
    if (!RoomDropGateApplies()) {
        ClearDropItemChoice();
        return;
    }
    const CRoomData& room = *g_pRoomData;
    if (room.m_channelKind == CHANNEL_NO_NAMES) {
        return;  // left as the entry made it
    }
    const CPlayerInfo* const own = OwnPlayer();
    const bool hasSeat = IsSeat(room.m_ownSeat) && own != nullptr;
    if (!hasSeat) {
        hall::Show("AngleFlowerPanel", false);
        // A ready player who is not the master can no longer change the choice. The panel is only
        // locked here and stays as visible as it was.
        hall::Enable("AngleFlowerPanel", false);
    } else if (own->readyByte != 0 && !IsMaster()) {
        hall::Enable("AngleFlowerPanel", false);
    } else if (room.m_ownSeat >= PLAY_SEATS) {
        hall::Show("AngleFlowerPanel", false);
    } else {
        hall::Show("AngleFlowerPanel", true);
        hall::Enable("AngleFlowerPanel", true);
    }
}

void CStateRoom::ShowDropPrice() {
    // Both the kind and the currency index the price table, so the kind is clamped and the
    // currency is tested. Currency 0 gives G, 1 gives M, 2 gives P, and 3 shows the gift pack's
    // name without a number; anything else empties the label.
    const int32_t kind     = std::clamp(m_dropItemKind, 0, 3);
    const int32_t currency = m_dropItemCurrency;
    std::string   text;
    if (currency == 3) {
        text = Gbk("天使花束礼包");
    } else if (currency >= 0 && currency <= 2) {
        text = std::to_string(ROOM_DROP_PRICES[kind][currency]) + (currency == 0 ? " G" : currency == 1 ? " M" : " P");
    }
    SetItemLabel("AFitemNum", text);
}

// The room data is the source here, and the state's own copies are taken from it after clamping.
// The arrow handlers work in the other direction: they change the copies and write them back.
void CStateRoom::ShowDropItemPanel() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    m_dropItemKind  = std::clamp(room.m_dropKind, 0, 3);
    for (int32_t kind = 0; kind < 4; ++kind) {
        hall::Show("AFitemPic_" + std::to_string(kind), kind == m_dropItemKind);
    }
    m_dropItemCurrency = std::clamp(room.m_dropCurrency, 0, 3);
    if (m_dropItemCurrency == 3 && room.m_giftPackAllowed == 0) {
        // The gift pack can't stay chosen when the room does not allow it, so the room data is
        // corrected together with the copy.
        m_dropItemCurrency = room.m_dropCurrency = 0;
    }
    ShowDropPrice();
}

// The kinds form a ring of four: left from 0 goes to 3, and right from 3 goes to 0. Kind 0 means
// that nothing drops, so it also clears the chosen flag.
void CStateRoom::OnDropItemArrow(Ctl2D::CCtlEventSink* sender) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (IsItemSender(sender, "AFitemLeft")) {
        m_dropItemKind = m_dropItemKind <= 0 ? 3 : m_dropItemKind - 1;
    } else if (IsItemSender(sender, "AFitemRight")) {
        m_dropItemKind = m_dropItemKind >= 3 ? 0 : m_dropItemKind + 1;
    } else {
        return;
    }
    room.m_dropChosen = m_dropItemKind != 0 ? 1 : 0;
    room.m_dropKind   = m_dropItemKind;
    // Only the flowers may be paid with the gift pack.
    if (m_dropItemKind != 1 && m_dropItemCurrency == 3) {
        // This has to come before the price is shown, or the label would still name the gift pack
        // for a kind that can't be paid with it.
        m_dropItemCurrency = room.m_dropCurrency = 0;
    }
    for (int32_t kind = 0; kind < 4; ++kind) {
        hall::Show("AFitemPic_" + std::to_string(kind), kind == m_dropItemKind);
    }
    ShowDropPrice();
}

void CStateRoom::OnDropCurrencyArrow(Ctl2D::CCtlEventSink* sender) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    // The gift pack is a fourth currency only for kind 1 in a room that allows it. With it, right
    // goes 0, 1, 2, 3 and back to 0; without it, 2 is followed by 0.
    const bool pack = room.m_giftPackAllowed != 0 && m_dropItemKind == 1;
    if (IsItemSender(sender, "AFUseLeft")) {
        m_dropItemCurrency -= 1;
        if (m_dropItemCurrency < 0) {
            m_dropItemCurrency = room.m_giftPackAllowed > 0 && m_dropItemKind == 1 ? 3 : 2;
        }
    } else if (IsItemSender(sender, "AFUseRight")) {
        m_dropItemCurrency += 1;
        if (m_dropItemCurrency > 3 || (m_dropItemCurrency == 3 && !pack)) {
            m_dropItemCurrency = 0;
        }
    } else {
        return;
    }
    room.m_dropCurrency = m_dropItemCurrency;
    ShowDropPrice();
}

// The state's copies and the room data are reset together, because ShowDropItemPanel would
// otherwise bring the old choice back from the room.
void CStateRoom::ClearDropItemChoice() {
    hall::Show("AngleFlowerPanel", false);
    m_dropItemKind      = 0;
    m_dropItemCurrency  = 0;
    m_dropAnswer        = 0;
    m_dropAnswerPending = 0;
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_dropChosen   = 0;
        g_pRoomData->m_dropCurrency = 0;
        g_pRoomData->m_dropKind     = 0;
        g_pRoomData->m_dropResult   = 0;
    }
}

// --- the rings --------------------------------------------------------------------------------

uint32_t CStateRoom::NextOwnedRing(int32_t button) {
    // The search steps through the button's group from its current entry to the next owned ring or
    // to "no ring", and remembers where it stopped so that the next click goes on from there. It
    // therefore changes m_ringEntry as well as returning the ring's bit.
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || button < 0 || button > 3) {
        return 0;
    }
    // Entries 0 and 4 stand for no ring; the others hold a ring's bit while it is owned.
    const std::array<int32_t, 8> entries = {
        0, local->itemBit100981, local->itemBit100980, local->itemBit100979,
        0, local->itemBit100984, local->itemBit100982, local->itemBit100983};
    const size_t  group = button < 2 ? 0 : 1;
    const int32_t base  = group == 0 ? 0 : 4;
    // Buttons 0 and 1 move the first group, 2 and 3 the second; the even button of each pair goes
    // back and the odd one forward.
    const int32_t step  = (button % 2) == 1 ? 1 : -1;
    const int32_t from  = m_ringEntry[group] - base;
    for (int32_t k = 1; k <= 3; ++k) {
        // The remainder of a negative number is negative in C++, so 4 is added before the second
        // remainder. Going back from position 0 gives -1, then 3. Going forward from 1 with entry
        // 2 not owned, the first step is skipped and the second stops at 3.
        const int32_t entry = base + ((from + step * k) % 4 + 4) % 4;
        if (entry == base || entries[static_cast<size_t>(entry)] != 0) {
            m_ringEntry[group] = static_cast<uint8_t>(entry);
            return entry == base ? 0 : static_cast<uint32_t>(entries[static_cast<size_t>(entry)]);
        }
    }
    // This is reached only when the group already stands at "no ring" and none of its three rings
    // is owned, so the entry rightly stays as it is.
    return 0;
}

void CStateRoom::OnRingArrow(Ctl2D::CCtlEventSink* sender) {
    // Only the master may change the rings. The test is repeated here although ShowRingNames hides
    // the arrows from everybody else.
    if (sender == nullptr || !IsMaster() || LocalPlayerRecord() == nullptr ||
        g_pRoomData == nullptr) {
        return;
    }
    // The button number comes from the value set on the control, not from its name, so each arrow
    // in the layout must carry one digit from 0 to 3.
    const std::string& value = sender->GetValue();
    if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
        MRV_LOG_WARNING("a ring arrow's value \"%s\" is not 0-3; ignored", value.c_str());
        return;
    }
    const int32_t  button = value[0] - '0';
    const uint32_t ring   = NextOwnedRing(button);
    (button < 2 ? g_pRoomData->m_ring1 : g_pRoomData->m_ring2) = ring;
    // The request carries both rings as item codes, in the order first and second, even though a
    // click changes just one. The server thus gets the full pair each time.
    const int32_t codes[2] = {RingToItemCode(g_pRoomData->m_ring1), RingToItemCode(g_pRoomData->m_ring2)};
    CMsg          msg(MSG_ROOM_RINGS_REQUEST);
    msg.WriteData(codes, sizeof codes);
    hall::Send(msg);
}

void CStateRoom::ShowRingNames() {
    // The ring panel belongs to key-music rooms and to plain rooms; elsewhere it stays hidden.
    const bool panel = g_pRoomData != nullptr &&
                       (g_pRoomData->m_playStyle == 6 || IsPlainRoom(*g_pRoomData));
    hall::Show("win_nvm_ring", panel);
    if (!panel) {
        return;
    }
    // All pictures are hidden first, because the rings chosen before may differ from the present
    // ones. The loop below then shows at most one picture for each ring.
    for (const RingWindow& ring : RING_WINDOWS) {
        hall::Show(ring.window, false);
    }
    const uint32_t rings[2] = {g_pRoomData != nullptr ? g_pRoomData->m_ring1 : 0,
                               g_pRoomData != nullptr ? g_pRoomData->m_ring2 : 0};
    for (size_t i = 0; i < 2; ++i) {
        SetItemLabel(i == 0 ? "nvm_ring_name1" : "nvm_ring_name2", PlayRingName(rings[i]));
        for (const RingWindow& ring : RING_WINDOWS) {
            if (ring.bit == rings[i]) {
                hall::Show(ring.window, true);
            }
        }
    }
    // The arrows are the master's.
    const bool master = IsMaster() && m_leaveNow == 0;
    // A master who is already leaving loses the arrows as well, so no further ring request starts
    // from them.
    for (const char* arrow : ITEM_RING_ARROWS) {
        hall::Show(arrow, master);
    }
}
