// Sending: the chat edit's line becomes one or more messages by its prefix (whisper, family),
// the screen, the chat mode and, in rooms, the interaction and mount words the avatars act on.

#include <array>
#include <string_view>

#include "ChatExprParser.h"
#include "ChatSysMgr.h"
#include "FriendNameList.h"
#include "GameLinks.h"
#include "PlayerInfo.h"
#include "PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"

namespace {

constexpr uint32_t kInteractionPauseMs = 8000;
constexpr int32_t  kMountKindFirst     = 1000122;
// One past the last index of kMountWords (11). A word added there would take this value, so both
// must change together.
constexpr uint8_t  kNoMountWord        = 12;
constexpr int32_t  kLoudspeakerSmallItem = 100000;
constexpr int32_t  kLoudspeakerBigItem   = 100140;
constexpr int32_t  kDefaultColourItem    = 100069;
constexpr size_t   kEditTextMax          = 259;

// Several words may share a code. The code also picks the item that InteractionItem looks up, so
// it must stay within the slots of both its arrays.
struct InteractionWord {
    std::string_view word;  // UTF-8
    uint8_t          code;  // interaction item 0..16, and the value sent
};

// Entry 2 differs by gender; the rest is shared.
constexpr InteractionWord kInteractionWords[] = {
    {"跪", 0},       {"跪下", 0},     {"嫁给我", 0},   {"抱", 1},      {"抱抱", 1},
    {"mua", 2},      {"meme", 2},     {"yo", 3},       {"ya", 3},      {"哟", 3},
    {"呀", 3},       {"扭扭", 4},     {"niuniu", 4},   {"舞蹈", 5},    {"挑逗", 5},
    {"拍拍", 6},     {"papa", 6},     {"寒", 7},       {"冷", 7},      {"请", 8},
    {"please", 8},   {"飘", 9},       {"piaopiao", 9}, {"波", 10},     {"动感光波", 10},
    {"HA", 10},      {"谢谢", 11},    {"thanks", 11},  {"3Q", 11},     {"转", 12},
    {"zhuan", 12},   {"fly", 13},     {"我飞", 13},    {"新年好", 14}, {"恭喜", 14},
    {"拜年", 15},    {"红包拿来", 15}, {"恭贺新春", 16}, {"恭贺", 16},
};
// Index of 嫁给我 in the table above; for a female player 害羞 takes its place, with the same code 0. A
// row inserted before it means this number must move too.
constexpr size_t           kGenderedWord     = 2;
constexpr std::string_view kFemaleGendered   = "害羞";

// A word's position is the value sent, so the order must not change.
constexpr std::string_view kMountWords[] = {"高兴", "悲伤", "再见", "加油", "求爱", "抱",
                                            "胜利", "怒",   "失败", "倒",   "OTL",  "欢庆"};

// The interaction code of the text, or -1.
int FindInteraction(std::string_view text, bool male) {
    // Both sides are lowered, so "MUA" finds "mua" and "ha" finds "HA". The whole text has to be
    // the word: "mua!" finds nothing.
    const std::string lower = GbkToLower(text);
    for (size_t i = 0; i < std::size(kInteractionWords); ++i) {
        const std::string_view word =
            i == kGenderedWord && !male ? kFemaleGendered : kInteractionWords[i].word;
        if (lower == GbkToLower(Gbk(word))) {
            return kInteractionWords[i].code;
        }
    }
    return -1;
}

// Unlike the interaction words, these are compared with case, so "otl" does not match. 抱 stands in
// both tables, here as 5 and there as code 1, so one line can trigger both.
uint8_t FindMountWord(std::string_view text) {
    for (size_t i = 0; i < std::size(kMountWords); ++i) {
        if (text == Gbk(kMountWords[i])) {
            return static_cast<uint8_t>(i);
        }
    }
    return kNoMountWord;
}

// Treats the two arrays as one row of slots: were useSlotsB 10 long, code 12 would read
// interactionCodes[2]. The code must not be negative, so callers rule out -1 first.
int32_t InteractionItem(const CPlayerInfo& local, int code) {
    const size_t slots = std::size(local.useSlotsB);
    return static_cast<size_t>(code) < slots ? local.useSlotsB[code].code
                                             : local.interactionCodes[code - slots];
}

void SendText(uint16_t id, const std::string& text) {
    CMsg msg(id);
    msg << text;
    GameSend(msg, 0);
}

// The flag is 1 for the copies of a friends' line and 0 for an ordinary whisper.
void SendWhisper(const std::string& target, const std::string& text, uint8_t friendFlag) {
    CMsg msg(MSG_WHISPER);
    msg << target << text;
    MsgWriteByte(msg, friendFlag);
    GameSend(msg, 0);
}

void SendBytes(uint16_t id, std::initializer_list<uint8_t> values) {
    CMsg msg(id);
    for (const uint8_t v : values) {
        MsgWriteByte(msg, v);
    }
    GameSend(msg, 0);
}

}  // namespace

// Null when the seat is out of range or has no avatar bound, so callers must check.
IChatSeatAvatar* CChatSysMgr::LocalSeatAvatar() const {
    const uint8_t seat = m_hooks.localSeat ? m_hooks.localSeat() : 255;
    return seat < CHAT_SEATS ? m_bound.avatars[seat] : nullptr;
}

// True lets the line go out. A repeated line is refused with a warning, one sent too soon is
// refused silently, and without a parser nothing is held back.
bool CChatSysMgr::CheckFloodAndWarn(const std::string& line) {
    if (g_pChatExprParser == nullptr) {
        return true;
    }
    switch (g_pChatExprParser->CheckFlood(line)) {
        case FloodCheck::Accepted:
            return true;
        case FloodCheck::Repeated:
            Warn("请休息片刻，禁止刷屏！");
            return false;
        case FloodCheck::TooSoon:
            break;
    }
    return false;
}

// Takes the line through fixed steps: split off the target, handle the expression keywords, check
// for flooding, filter, record, then send. The raw line is kept beside the text because keywords
// and history need it as typed.
void CChatSysMgr::Send() {
    const std::string  raw  = EditText();
    std::string        text = raw;
    std::string        target;
    const CPlayerInfo* local = Local();
    m_sendMode = static_cast<uint8_t>(CChatExprParser::ParseTarget(text, target, local));
    // A line that is empty once the target is parsed sends nothing and leaves the edit as it is.
    if (text.empty()) {
        return;
    }
    if (raw == "vexor") {
        m_hiddenMode = m_hiddenMode != 0 ? 0 : 1;
    }
    // Keyword lines end here, before the flood check and the history, so they count for neither.
    // The value sent is the last digit: 13 goes out as 3.
    if (const uint8_t k = CChatExprParser::MatchZazarEraduKeyword(raw);
        k != CChatExprParser::NO_MATCH) {
        SendBytes(MSG_ZAZAR_ERADU_EXPRESSION, {static_cast<uint8_t>(k % 10)});
        ClearEdit();
        return;
    }
    if (const uint8_t k = CChatExprParser::MatchMonkeyKeyword(raw);
        k != CChatExprParser::NO_MATCH) {
        // Outside state 6 the keyword is swallowed: nothing is sent, but the edit is still
        // cleared. Inside it the number is split by six, so 8 goes out as 2 and 2.
        if (StateId() == 6) {
            SendBytes(MSG_MONKEY_EXPRESSION,
                      {static_cast<uint8_t>(k / 6 + 1), static_cast<uint8_t>(k % 6)});
        }
        ClearEdit();
        return;
    }
    if (!CheckFloodAndWarn(text)) {
        return;
    }
    // The flood check has already seen the unfiltered text; from here on, room words and chat both
    // use the filtered one.
    text = m_wordFilter.Filter(text);
    // Cleared for each line, since SendChannelLine sets it again when the friends' view is shown.
    m_friendMode   = 0;
    m_historyFresh = 1;
    // The line is stored as typed, with its prefix and before filtering; past the limit the oldest
    // one goes.
    m_history.push_back(raw);
    if (m_history.size() > CHAT_HISTORY_MAX) {
        m_history.erase(m_history.begin());
    }
    // Room words go out in addition to the chat line, not instead of it.
    if (InRoom()) {
        SendRoomWords(text);
    }
    SendChannelLine(text, m_sendMode, target);
}

void CChatSysMgr::SendRoomWords(const std::string& text) {
    const CPlayerInfo* local = Local();
    if (local == nullptr) {
        return;
    }
    // With such a pet a message goes out for every line, carrying 12 when the text is no mount
    // word.
    if (const CAvatarInfo* pet = local->GetCurrentPet(); pet != nullptr && pet->kind >= kMountKindFirst) {
        CMsg msg(MSG_MOUNT_WORD);
        msg.WriteData(&pet->petId, 4);
        MsgWriteByte(msg, FindMountWord(text));
        GameSend(msg, 1);
    }
    IChatSeatAvatar* const avatar = LocalSeatAvatar();
    const int              code   = FindInteraction(text, local->gender != 0);
    if (code < 0 || avatar == nullptr) {
        return;
    }
    const uint32_t now = m_hooks.normalNow ? m_hooks.normalNow() : ClockNowMs();
    // A line within the pause still goes out as chat, just without the action. After an
    // interaction at 10000, one at 17999 is held back and one at 18000 passes.
    if (ClockElapsed(avatar->GetLastInteractionTime(), now) < kInteractionPauseMs ||
        avatar->IsOneShotBusy()) {
        return;
    }
    if (InteractionItem(*local, code) != ITEM_CODE_EMPTY) {
        SendBytes(MSG_INTERACTION, {static_cast<uint8_t>(code)});
        // The pause starts from an interaction that was really sent.
        avatar->SetLastInteractionTime(now);
    } else {
        Warn("不能连续动作，请休息片刻");
    }
}

// Sends the text by mode: 0 to the current screen's chat or the friends, 1 as a whisper, anything
// else to the family. The edit is then cleared or refilled with the prefix that suits the next
// line.
void CChatSysMgr::SendChannelLine(const std::string& text, int32_t targetMode,
                                  const std::string& parsedTarget) {
    const CPlayerInfo* local    = Local();
    const std::string  nickname = local != nullptr ? std::string(TextOf(local->nickname)) : "";
    std::string        target   = parsedTarget;
    int32_t            mode     = targetMode;
    // While the family view is shown, every line but a whisper becomes a family line. Without a
    // family the target is left empty, which leads to the notice below.
    if (m_photoBoothMode == 0 && mode != 1 && m_bound.modeFamily != nullptr &&
        m_bound.modeFamily->IsShown()) {
        mode   = 2;
        target = local != nullptr && local->hasFamily != 0 ? std::string(TextOf(local->familyName))
                                                           : std::string();
    }
    m_sendMode = static_cast<uint8_t>(mode);
    if (mode == 0) {
        if (m_photoBoothMode == 0 && m_bound.modeFriend != nullptr && m_bound.modeFriend->IsShown()) {
            // Just marks the line; the whispers go out at the end of the method, which also clears
            // the edit.
            m_friendMode = 1;
        } else {
            const int32_t state = StateId();
            // The state number picks the message, and any state not named here falls back to room
            // chat.
            const uint16_t id   = state == 4 || state == 16 ? MSG_CHAT_LOBBY
                                  : state == 24             ? MSG_FAMILY_ROOM_CHAT
                                  : state == 26             ? MSG_HOUSE_CHAT
                                                            : MSG_CHAT_ROOM;
            SendText(id, text);
            ClearEdit();
        }
    } else if (mode == 1) {
        // A whisper to oneself is dropped. Otherwise the edit gets the target back, so the next
        // line goes to the same player.
        if (target != nickname) {
            SendWhisper(target, text, 0);
            SetEditText("[" + target + "] ");
        } else {
            ClearEdit();
        }
    } else if (target.empty()) {
        const std::string& line = Gbk("你没有家族");
        AppendLine(m_bound.familyList, line, CHAT_GREEN, nullptr, false);
        AppendLine(m_bound.mainList, line, CHAT_GREEN, nullptr, false);
        AppendLine(m_bound.roomList, line, CHAT_GREEN, nullptr, false);
        if (m_bound.familyList != nullptr) {
            m_bound.familyList->Show(true);
        }
    } else {
        CMsg msg(MSG_FAMILY_CHAT);
        msg << target << text;
        GameSend(msg, 0);
        SetEditText(Gbk("/家族 "));
    }
    if (m_friendMode != 0) {
        // The player's own nickname gets a copy first, then each listed friend whom the player
        // manager can find.
        SendWhisper(nickname, text, 1);
        if (g_pFriendNameList != nullptr && g_pPlayerInfoMgr != nullptr) {
            for (const std::string& name : g_pFriendNameList->GetNames()) {
                if (g_pPlayerInfoMgr->FindPlayer(name) != nullptr) {
                    SendWhisper(name, text, 1);
                }
            }
        }
        ClearEdit();
    }
}

// The house's variant of Send: the same parsing, flood check, filter and history, but no
// expression keyword messages and no mount words.
void CChatSysMgr::SendHouse() {
    const std::string  raw  = EditText();
    std::string        text = raw;
    std::string        target;
    const CPlayerInfo* local = Local();
    m_sendMode = static_cast<uint8_t>(CChatExprParser::ParseTarget(text, target, local));
    if (text.empty()) {
        return;
    }
    if (raw == "vexor") {
        m_hiddenMode = m_hiddenMode != 0 ? 0 : 1;
    }
    if (!CheckFloodAndWarn(text)) {
        return;
    }
    text = m_wordFilter.Filter(text);
    m_friendMode   = 0;
    m_historyFresh = 1;
    m_history.push_back(raw);
    if (m_history.size() > CHAT_HISTORY_MAX) {
        m_history.erase(m_history.begin());
    }
    // In the house an interaction goes out without the pause and busy checks.
    if (local != nullptr && StateId() == 26) {
        if (const int code = FindInteraction(text, local->gender != 0); code >= 0) {
            if (InteractionItem(*local, code) != ITEM_CODE_EMPTY) {
                SendBytes(MSG_INTERACTION, {static_cast<uint8_t>(code)});
            } else {
                Warn("不能连续动作，请休息片刻");
            }
        }
    }
    // Lines parsed to another mode are recorded in the history but not sent, and they stay in the
    // edit.
    if (m_sendMode == 0) {
        SendText(MSG_HOUSE_CHAT, text);
        ClearEdit();
    }
}

// The equipment is checked before the text, and the flood check comes last, so a press with an
// empty edit never reaches it.
void CChatSysMgr::OnLoudspeakerButton() {
    const CPlayerInfo* local = Local();
    if (local == nullptr) {
        return;
    }
    const int32_t equipped = local->useSlots[3].code;
    if ((equipped != kLoudspeakerSmallItem && equipped != kLoudspeakerBigItem) ||
        (local->smallSpeakerCount < 1 && local->bigSpeakerCount < 1)) {
        GameMessageBox(1, Gbk("您没有装备喇叭道具\r\n") + "\r\n\r\n" +
                              Gbk("请到商城道具店购买，并在道具包中装备喇叭"));
        return;
    }
    std::string text = EditText();
    if (text.empty()) {
        return;
    }
    if (g_pChatExprParser != nullptr) {
        const FloodCheck check = g_pChatExprParser->CheckLoudspeakerFlood(text);
        if (check == FloodCheck::TooSoon) {
            return;
        }
        if (check == FloodCheck::Repeated) {
            Warn("请休息片刻，禁止刷屏！");
            return;
        }
    }
    text = m_wordFilter.Filter(text);
    ClearEdit();
    // Slot 2 holds the colour item; an empty slot gives the default colour. The code is kept in
    // the member and sent ahead of the text.
    const int32_t colour = local->useSlots[2].code;
    m_loudspeakerCode    = colour == ITEM_CODE_EMPTY ? kDefaultColourItem : colour;
    CMsg          msg(equipped == kLoudspeakerBigItem ? MSG_BIG_LOUDSPEAKER : MSG_SMALL_LOUDSPEAKER);
    const int32_t zero = 0;
    msg.WriteData(&m_loudspeakerCode, 4);
    msg << text;
    msg.WriteData(&zero, 4);
    GameSend(msg, 0);
}

void CChatSysMgr::OnBannerButton() {
    if (m_hooks.openLoudspeakerDialog) {
        m_hooks.openLoudspeakerDialog();
    }
    // Goes out whether or not a dialog hook is set.
    CMsg          msg(MSG_BANNER_OPENED);
    const int32_t one = 1;
    msg.WriteData(&one, 4);
    GameSend(msg, 0);
}

void CChatSysMgr::OnExpressionChosen(int index) {
    // An open loudspeaker dialog takes the expression, and the chat edit stays untouched.
    if (m_loudspeakerDlg != nullptr) {
        m_loudspeakerDlg->InsertExpression(index);
        return;
    }
    std::string keyword;
    CChatExprParser::GetKeywordText(index, keyword);
    if (keyword.empty()) {
        return;
    }
    // The limit applies to the joined text, so a keyword added to a nearly full edit can lose its
    // end.
    SetEditText(GbkTruncate(EditText() + keyword, kEditTextMax));
    if (m_bound.edit != nullptr) {
        m_bound.edit->Focus();
    }
}

// The index is split into bands. From 100 on, the last digit is sent, so 104 gives 4. From 50 to
// 99 it is split by ten, so 62 gives 2 and 2. Lower ones are keywords.
void CChatSysMgr::OnExpressionChosenRoom(int index) {
    if (index >= 100) {
        SendBytes(MSG_ZAZAR_ERADU_EXPRESSION, {static_cast<uint8_t>((index - 100) % 10)});
        return;
    }
    if (index >= 50) {
        SendBytes(MSG_MONKEY_EXPRESSION, {static_cast<uint8_t>((index - 50) / 10 + 1),
                                          static_cast<uint8_t>((index - 50) % 10)});
        return;
    }
    // With an empty edit the keyword is sent at once, past the flood check, the filter and the
    // history; otherwise it is added to the line being typed.
    if (EditText().empty()) {
        std::string keyword;
        CChatExprParser::GetKeywordText(index, keyword);
        if (!keyword.empty()) {
            SendText(MSG_CHAT_ROOM, keyword);
        }
        return;
    }
    OnExpressionChosen(index);
}

// Has no index bands: every index is looked up as a keyword.
void CChatSysMgr::OnExpressionChosenHouse(int index) {
    if (EditText().empty()) {
        std::string keyword;
        CChatExprParser::GetKeywordText(index, keyword);
        if (!keyword.empty()) {
            SendText(MSG_HOUSE_CHAT, keyword);
        }
        return;
    }
    OnExpressionChosen(index);
}
