// Receiving: every chat message the router hands over becomes a line in the lists (and in the
// stores, for the lines replayed on the next screen). Text from other players passes the word
// filter before it is shown; lines from blacklisted senders are dropped.

#include <cstdio>

#include "ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr size_t  kNameBuffer       = 20;
constexpr size_t  kTextBuffer       = 100;
// Bounds of the pet kinds that answer chat words: a kind below A passes, and so does one from B0
// to B1 inclusive. So 1000119, 1000137 and 1000142 pass, while 1000120, 1000136 and 1000143 do
// not.
constexpr int32_t kPetCommandKindA  = 1000120;
constexpr int32_t kPetCommandKindB0 = 1000137;
constexpr int32_t kPetCommandKindB1 = 1000142;

// A whole message or nothing: a short one is logged and dropped.
bool ReadOk(const CMsg& msg) {
    // The handlers ask once after a run of reads, not after each one, so what those reads
    // delivered counts only once this has returned true.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("chat message %u is short; ignored", msg.GetID());
        return false;
    }
    return true;
}

// The star-spirit line in UTF-8, formatted from literals only; empty for a mode without one.
std::string StarSpiritLine(uint8_t mode, const int32_t (&v)[3]) {
    // The mode byte is the index, so the order is fixed by the message: 17 names for modes 0 to
    // 16. An entry added in the middle would shift the names of all modes after it.
    static constexpr const char* kModes[] = {
        "普通模式中",   "反键模式中",     "魅舞模式中",     "击鼓模式中", "六键模式中",
        "男女PK模式中", "搭档模式中",     "ShowTime模式中", "激战模式中", "宠舞模式中",
        "家族徽章战中", "宝石对战模式中", "天使等级认证",   "自由模式中", "炫彩模式中",
        "天舞模式中",   "怪物狩猎中"};
    char line[512];
    // Stays -1 when no branch formats anything, the same sign a failing snprintf gives, so one
    // test at the end covers both.
    int  written = -1;
    if (mode < std::size(kModes)) {
        // The values are the amount just gained, what this mode can still give this week, and what
        // the week can still give in total. The branches for 200 to 202 word the second one as a
        // limit for today instead.
        written = std::snprintf(line, sizeof line,
                                "您在%s收集到了%d个星座精灵，本周您通过本模式还可以获得%d个，"
                                "本周您一共还可以获得%d个。",
                                kModes[mode], v[0], v[1], v[2]);
    } else if (mode == 200) {
        written = std::snprintf(line, sizeof line,
                                "您在本频道内累计在线了10分钟，获得了%d个星座精灵，今天您通过本方式"
                                "还可以获得%d个，本周您一共还可以获得%d个。",
                                v[0], v[1], v[2]);
    } else if (mode == 201) {
        written =
            std::snprintf(line, sizeof line,
                          "您在照料植物时收集到了%d个星座精灵，今天您通过本方式还可以获得%d个，"
                          "本周您一共还可以获得%d个。",
                          v[0], v[1], v[2]);
    } else if (mode == 202) {
        written = std::snprintf(line, sizeof line,
                                "您完成了每日任务收集到了%d个星座精灵，今天您通过本方式还可以获得%d"
                                "个，本周您一共还可以获得%d个。",
                                v[0], v[1], v[2]);
    } else if (mode == 203) {
        // Only the first value is shown here, although the message carries all three for every
        // mode.
        written = std::snprintf(line, sizeof line, "恭喜您，万能聚精卡已成功帮您聚集%d个星座精灵！",
                                v[0]);
    }
    // Modes 17 to 199 and 204 upwards reach this point with the buffer never written; the sign
    // test keeps it from being read.
    return written < 0 ? std::string() : std::string(line);
}

}  // namespace

// Looks the sender up by name. Without a player manager, or for a name it does not know, the
// answer is false and the line is shown.
bool CChatSysMgr::IsBlacklisted(std::string_view sender) const {
    if (g_pPlayerInfoMgr == nullptr) {
        return false;
    }
    const CPlayerInfo* player = g_pPlayerInfoMgr->FindPlayer(sender);
    return player != nullptr && player->isBlacklisted != 0;
}

// Brings the lists back into view for a new line during play: it notes the time and shows the
// lists again. In other states it changes nothing, so handlers can call it without checking the
// state.
void CChatSysMgr::PlayRefresh() {
    if (!IsPlayState()) {
        return;
    }
    m_lastLineTime                                    = LocalNow();
    m_listsShown                                      = 1;
    // Each list depends on its own mode button: it is shown only if both are bound and the button
    // is visible.
    const std::pair<IChatButton*, IChatList*> pairs[] = {{m_bound.modeAll, m_bound.mainList},
                                                         {m_bound.modeFriend, m_bound.friendList},
                                                         {m_bound.modeFamily, m_bound.familyList}};
    for (const auto& [button, list] : pairs) {
        if (button != nullptr && list != nullptr && button->IsShown()) {
            list->Show(true);
        }
    }
}

// Hands each message to its handler by id. With no screen attached, or a screen without an edit,
// the message is dropped entirely, so it does not reach the stores either and cannot be replayed
// later.
void CChatSysMgr::OnMsg(CMsg& msg) {
    if (!m_attached || m_bound.edit == nullptr) {
        return;
    }
    switch (msg.GetID()) {
        case MSG_CHAT_LINE:
        case MSG_CHAT_ROOM_LINE:
        case MSG_HOUSE_CHAT_LINE:
            OnChatLine(msg);
            break;
        case MSG_FAMILY_ROOM_CHAT_LINE:
            OnFamilyRoomLine(msg);
            break;
        case MSG_WHISPER_LINE:
            OnWhisper(msg);
            break;
        case MSG_WHISPER_ECHO:
            OnWhisperEcho(msg);
            break;
        case MSG_FAMILY_CHAT_LINE:
            OnFamilyLine(msg);
            break;
        case MSG_CHAT_TIP:
            OnTip(msg);
            break;
        case MSG_SMALL_LOUDSPEAKER_LINE:
            OnLoudspeakerLine(msg, false);
            break;
        case MSG_BIG_LOUDSPEAKER_LINE:
            OnLoudspeakerLine(msg, true);
            break;
        case MSG_STAR_SPIRIT_GAIN:
            OnStarSpiritGain(msg);
            break;
        case MSG_INTIMACY_GAIN:
            OnIntimacyGain(msg);
            break;
        case MSG_LOUDSPEAKER_DIALOG: {
            // Starts at -1 because 0 is the value that opens the dialog.
            int32_t value = -1;
            msg.ReadData(&value, 4);
            if (ReadOk(msg) && value == 0 && m_hooks.openLoudspeakerDialog) {
                m_hooks.openLoudspeakerDialog();
            }
            break;
        }
        default:
            break;
    }
    // The dialog sees every message that got past the first check, including ids the switch does
    // not handle. The pointer is tested after the switch, so a dialog registered while the message
    // was being handled gets it too. The handlers have already read from the message, hence the
    // Clear before it is passed on.
    if (m_loudspeakerDlg != nullptr) {
        msg.Clear();
        m_loudspeakerDlg->OnMsg(msg);
    }
}

void CChatSysMgr::OnChatLine(CMsg& msg) {
    char sender[kNameBuffer];
    char text[kTextBuffer];
    msg >> sender >> text;
    // The read check must come first, since the blacklist lookup uses the sender just read.
    if (!ReadOk(msg) || StateId() == 24 || IsBlacklisted(sender)) {
        return;
    }
    PlayRefresh();
    const std::string filtered = m_wordFilter.Filter(text);
    const int32_t     state    = StateId();
    // State 26 counts as the house only while the photo booth mode is off; the house then searches
    // seats 0 and 1, a room all six.
    const bool        house    = state == 26 && m_photoBoothMode == 0;
    if ((InRoom() || house) && m_hooks.seatPlayer) {
        const size_t seats = house ? 2 : CHAT_SEATS;
        for (size_t seat = 0; seat < seats; ++seat) {
            const CPlayerInfo* player = m_hooks.seatPlayer(seat);
            IChatSeatAvatar*   avatar = m_bound.avatars[seat];
            // The message names no seat, so the speaker is found by comparing nicknames. A seat
            // without a player or without a figure is passed over; the line still goes to the
            // lists.
            if (player == nullptr || avatar == nullptr || TextOf(player->nickname) != sender) {
                continue;
            }
            avatar->ShowChatBubble(filtered);
            avatar->PlayChatWordMotion(filtered);
            const CAvatarInfo* pet = player->GetCarriedPet();
            if (pet != nullptr &&
                (pet->kind < kPetCommandKindA ||
                 (pet->kind >= kPetCommandKindB0 && pet->kind <= kPetCommandKindB1))) {
                avatar->OnPetCommandWord(filtered);
            }
        }
    }
    const std::string line = std::string(sender) + ":" + filtered;
    AppendLine(m_bound.mainList, line, CHAT_WHITE, sender, false);
    AppendLine(m_bound.roomList, line, CHAT_WHITE, sender, false);
    // Stored once, though it may have been shown in two lists.
    m_mainStore.Add(line, CHAT_WHITE, sender, false);
}

// Takes a shorter path than OnChatLine: no bubble or motion on a seat's figure, no line in the
// room list and no PlayRefresh.
void CChatSysMgr::OnFamilyRoomLine(CMsg& msg) {
    char sender[kNameBuffer];
    char text[kTextBuffer + 1];
    msg >> sender >> text;
    if (!ReadOk(msg) || IsBlacklisted(sender)) {
        return;
    }
    const std::string line = std::string(sender) + ":" + m_wordFilter.Filter(text);
    AppendLine(m_bound.mainList, line, CHAT_WHITE, sender, false);
    m_mainStore.Add(line, CHAT_WHITE, sender, false);
}

void CChatSysMgr::OnWhisper(CMsg& msg) {
    char sender[32];
    char text[kTextBuffer];
    msg >> sender >> text;
    const CPlayerInfo* local = Local();
    // A whisper from the local player's own name stops here; OnWhisperEcho writes the line for
    // whispers to oneself.
    if (!ReadOk(msg) || local == nullptr || TextOf(local->nickname) == sender) {
        return;
    }
    PlayRefresh();
    if (IsBlacklisted(sender)) {
        return;
    }
    // Kept in the form of a typed prefix: sender abc gives "[abc] ". It is set after the blacklist
    // check, so a blacklisted sender never becomes the reply target.
    m_replyTarget          = std::string("[") + sender + "] ";
    const std::string line = std::string(sender) + Gbk("对你说:") + m_wordFilter.Filter(text);
    // The photo booth mode only keeps the line out of the visible friend list; the friend store
    // below still receives it.
    if (m_photoBoothMode == 0) {
        AppendLine(m_bound.friendList, line, CHAT_CYAN, sender, false);
    }
    AppendLine(m_bound.mainList, line, CHAT_CYAN, sender, false);
    m_mainStore.Add(line, CHAT_CYAN, sender, false);
    m_friendStore.Add(line, CHAT_CYAN, sender, false);
}

// Reports what became of a whisper the local player sent. A non-zero kind is handled as a whisper
// to oneself; otherwise result 0 shows the sent line and any other result says the target is not
// in the current channel.
void CChatSysMgr::OnWhisperEcho(CMsg& msg) {
    int32_t result = 0;
    char    target[kNameBuffer];
    char    text[kTextBuffer];
    uint8_t kind = 0;
    msg.ReadData(&result, 4);
    msg >> target >> text;
    MsgReadByte(msg, kind);
    if (!ReadOk(msg)) {
        return;
    }
    PlayRefresh();
    const CPlayerInfo* local = Local();
    const bool         booth = m_photoBoothMode != 0;
    if (kind != 0) {
        // If the name differs or the result is not 0, a whisper to oneself produces no line at
        // all, not even the channel notice.
        if (local != nullptr && TextOf(local->nickname) == target && result == 0) {
            const std::string line = Gbk("你说:") + m_wordFilter.Filter(text);
            for (IChatList* list : {m_bound.mainList, m_bound.roomList, m_bound.friendList}) {
                AppendLine(list, line, CHAT_PINK, target, false);
            }
            m_mainStore.Add(line, CHAT_PINK, target, false);
            m_friendStore.Add(line, CHAT_PINK, target, false);
        }
    } else if (result == 0) {
        const std::string line = Gbk("你对") + target + Gbk("说:") + m_wordFilter.Filter(text);
        AppendLine(m_bound.mainList, line, CHAT_CYAN, target, false);
        AppendLine(m_bound.roomList, line, CHAT_CYAN, target, false);
        m_mainStore.Add(line, CHAT_CYAN, target, false);
        // Here the photo booth mode holds the line back from the friend store as well as from the
        // list, unlike in OnWhisper.
        if (!booth) {
            AppendLine(m_bound.friendList, line, CHAT_CYAN, target, false);
            m_friendStore.Add(line, CHAT_CYAN, target, false);
        }
    } else {
        // This notice goes to the lists but into no store, so it is not among the lines kept for
        // the next screen.
        const std::string line = target + Gbk("不在当前频道");
        AppendLine(m_bound.mainList, line, CHAT_CYAN, nullptr, false);
        if (!booth) {
            AppendLine(m_bound.friendList, line, CHAT_CYAN, nullptr, false);
        }
    }
}

void CChatSysMgr::OnFamilyLine(CMsg& msg) {
    char familyName[260];
    char sender[kNameBuffer];
    char text[kTextBuffer];
    msg >> familyName >> sender >> text;
    const CPlayerInfo* local = Local();
    // A line for another family is dropped. Without a local player record there is no name to
    // compare, and the line passes this test.
    if (!ReadOk(msg) || (local != nullptr && TextOf(local->familyName) != familyName) ||
        IsBlacklisted(sender)) {
        return;
    }
    const std::string line = Gbk("<家族>") + sender + ":" + m_wordFilter.Filter(text);
    for (IChatList* list : {m_bound.familyList, m_bound.mainList, m_bound.roomList}) {
        AppendLine(list, line, CHAT_GREEN, sender, false);
    }
    m_mainStore.Add(line, CHAT_GREEN, sender, false);
    m_familyStore.Add(line, CHAT_GREEN, sender, false);
}

void CChatSysMgr::OnTip(CMsg& msg) {
    char    text[200];
    uint8_t kind = 0;
    msg >> text;
    MsgReadByte(msg, kind);
    if (!ReadOk(msg)) {
        return;
    }
    std::string line   = text;
    uint32_t    colour = CHAT_YELLOW;
    bool        bold   = false;
    // The kind sets prefix, colour and weight; kinds 0 and 1 keep the yellow set above. An unknown
    // kind returns before anything is shown or stored.
    switch (kind) {
        case 0:
            line = Gbk("小贴士:") + text;
            break;
        case 1:
            break;
        case 2:
            colour = CHAT_VIOLET;
            break;
        case 3:
            colour = CHAT_RED;
            break;
        case 4:
            colour = CHAT_WHITE;
            bold   = true;
            break;
        default:
            return;
    }
    AppendLine(m_bound.mainList, line, colour, "", bold);
    m_mainStore.Add(line, colour, "", bold);
}

// The reads must follow the order of the fields in the message: result, sender, pen code, text,
// kind. A non-zero result ends the handler before any counter is touched.
void CChatSysMgr::OnLoudspeakerLine(CMsg& msg, bool big) {
    int32_t result = 0;
    char    sender[kNameBuffer];
    int32_t colourItem = 0;
    char    text[kTextBuffer];
    uint8_t kind = 0;
    msg.ReadData(&result, 4);
    msg >> sender;
    msg.ReadData(&colourItem, 4);
    msg >> text;
    MsgReadByte(msg, kind);
    if (!ReadOk(msg) || result != 0) {
        return;
    }
    PlayRefresh();
    // Fetches the writable record, because the counts are changed below; Local() returns a const
    // one.
    CPlayerInfo* local = LocalPlayerRecord();
    // The player's own line coming back is what lowers the count, not the act of sending. With one
    // left, the count goes from 1 to 0 and use slot 3 is emptied, for the large kind as for the
    // small.
    if (local != nullptr && TextOf(local->nickname) == sender) {
        int32_t& count = big ? local->bigSpeakerCount : local->smallSpeakerCount;
        --count;
        if (count <= 0) {
            local->useSlots[3] = UseSlot{};
        }
        UpdateLoudspeakerTooltip();
        int     index   = 0;
        int32_t current = 0;
        // The dialog reports which pen row it lowered and the new count, which is copied to keep
        // GetPenCount in step. The test for a negative index comes before the cast, which would
        // turn it into a huge number.
        if (m_loudspeakerDlg != nullptr && m_loudspeakerDlg->LowerCounters(big, index, current) &&
            index >= 0 && static_cast<size_t>(index) < m_dialogCounts.size()) {
            m_dialogCounts[static_cast<size_t>(index)] = current;
        }
    }
    const std::string filtered = m_wordFilter.Filter(text);
    std::string       line;
    // For sender abc and text hi, kind 0 on a small loudspeaker gives "[小喇叭]abc:hi". Kind 1 leaves
    // the name out of the text, though it is still passed to AppendLine as the sender. Kinds 2 and
    // 3 have text only for the large loudspeaker.
    switch (kind) {
        case 0:
            line = Gbk(big ? "[大喇叭]" : "[小喇叭]") + sender + ":" + filtered;
            break;
        case 1:
            line = Gbk(big ? "[知名度大喇叭]：" : "[知名度小喇叭]:") + filtered;
            break;
        case 2:
            if (big) {
                line = Gbk("[家族广播]") + text;  // the family's own broadcast, unfiltered
            }
            break;
        case 3:
            if (big) {
                line = Gbk("[许愿大喇叭]") + filtered;
            }
            break;
        default:
            break;
    }
    uint32_t colour = CHAT_ORANGE;
    bool     bold   = false;
    // The cases are codes from CHAT_PEN_CODES. 100069, the entry for no pen, has no case and keeps
    // the orange; 100891 is the one that also makes the line bold.
    switch (colourItem) {
        case 100070:
            colour = CHAT_RED;
            break;
        case 100071:
            colour = CHAT_VIOLET;
            break;
        case 100072:
            colour = CHAT_LIME;
            break;
        case 100891:
            colour = CHAT_WHITE;
            bold   = true;
            break;
        default:
            break;
    }
    // Loudspeaker lines go to the main list only and are not stored.
    AppendLine(m_bound.mainList, line, colour, sender, bold);
}

void CChatSysMgr::OnStarSpiritGain(CMsg& msg) {
    int32_t result    = 0;
    uint8_t mode      = 0;
    int32_t values[3] = {};
    msg.ReadData(&result, 4);
    // Tested before the remaining fields are read, so a refused gain ends here without the
    // short-message warning.
    if (result != 0) {
        return;
    }
    MsgReadByte(msg, mode);
    msg.ReadData(values, sizeof values);
    if (!ReadOk(msg)) {
        return;
    }
    // The line is formatted in UTF-8 and converted as a whole, as the lists take GBK. A mode
    // without a text, or a failed conversion, gives an empty string.
    const std::string line = Utf8ToGbk(StarSpiritLine(mode, values)).value_or(std::string());
    AppendLine(m_bound.mainList, line, CHAT_YELLOW, nullptr, false);
}

void CChatSysMgr::OnIntimacyGain(CMsg& msg) {
    char    friendName[kNameBuffer];
    int32_t value = 0;
    msg >> friendName;
    msg.ReadData(&value, 4);
    if (!ReadOk(msg)) {
        return;
    }
    // A value of 7 shows 3 points; 4 or 8 leaves 0 and shows no line.
    const int32_t amount = value % 4;  // the remainder keeps the sign of the value
    if (amount == 0) {
        return;
    }
    // The name is GBK from the server: joined to the text, never formatted.
    const std::string line =
        Gbk("您与好友") + friendName + Gbk("亲密度增加") + std::to_string(amount) + Gbk("点");
    AppendLine(m_bound.mainList, line, CHAT_YELLOW, nullptr, false);
}
