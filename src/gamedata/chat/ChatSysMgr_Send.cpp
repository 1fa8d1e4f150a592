// Sending: the chat edit's line becomes one or more messages by its prefix (whisper, family),
// the screen, the chat mode and, in rooms, the interaction and mount words the avatars act on.

#include <algorithm>
#include <array>
#include <string_view>

#include "ChatExprParser.h"
#include "ChatSysMgr.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"

namespace {

// Least time between two interactions sent through SendInteractionWord. The test there is >=, so
// at exactly 8000 ms the next one may go.
constexpr uint32_t kInteractionPauseMs = 8000;
constexpr int32_t  kMountKindFirst     = 1000122;
// One past the last index of kMountWords, which has 12 entries. A word added to that table would
// get this value as its index, so the two must change together.
constexpr uint8_t  kNoMountWord        = 12;
constexpr int32_t  kLoudspeakerSmallItem = 100000;
constexpr int32_t  kLoudspeakerBigItem   = 100140;
constexpr int32_t  kDefaultColourItem    = 100069;
constexpr size_t   kEditTextMax          = 259;

// Several words may share a code. They are kept in UTF-8 and converted with Gbk() at each
// comparison, because the typed text is compared in GBK.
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
// An index into kInteractionWords, not a code, so a row inserted above entry 2 must move it. A
// female player gets code 0 from 害羞 and no match from 嫁给我; for a male player it is the other way
// round.
constexpr size_t           kGenderedWord     = 2;
constexpr std::string_view kFemaleGendered   = "害羞";

// The position in this table is the byte sent in MSG_MOUNT_WORD, so the order is fixed: 高兴 sends 0
// and 欢庆 sends 11.
constexpr std::string_view kMountWords[] = {"高兴", "悲伤", "再见", "加油", "求爱", "抱",
                                            "胜利", "怒",   "失败", "倒",   "OTL",  "欢庆"};

struct PropWord {
    std::string_view word;  // UTF-8
    int              category;
};
// The scan in FindPropWord stops at the first match, so the earlier row decides for a word listed
// twice: 打 gives 0, not 21. Row order therefore matters when words are added.
constexpr PropWord kPropWords[] = {
    {"打", 0},         {"扁人", 0},    {"我打", 0},      {"打pp", 0},     {"帅", 1},
    {"照照", 1},       {"热", 2},      {"扇", 2},        {"HOT", 2},      {"吹", 3},
    {"吹奏", 3},       {"吹笛子", 3},  {"新春快乐", 4},  {"拜年了", 4},   {"放烟火", 4},
    {"擦灯", 5},       {"我爱你", 7},  {"我喜欢你", 7},  {"I love you", 7}, {"魔法", 8},
    {"法杖", 10},      {"糖果", 13},   {"甩葱", 14},     {"鲜花", 16},    {"花瓣", 16},
    {"走", 17},        {"go", 17},     {"僵尸", 18},     {"照妖", 19},    {"臭美", 20},
    {"打", 21},        {"打人", 21},   {"打PP", 21},     {"扁人", 21},    {"星座", 21},
    {"12星座", 21},    {"星座守护", 21}, {"吹", 3},      {"吹喇叭", 3},   {"哈哈", 25},
    {"挖哈哈", 25},    {"呵呵", 25},   {"挖卡卡", 25},   {"活活", 25},    {"圣诞", 27},
    {"圣诞树", 27},    {"冰激凌", 46}, {"泡泡", 34},
};

// One row ties a category to a place in CPlayerInfo::worn and to the item codes accepted there for
// each gender. The lists only view arrays that live as long as these tables, so a row assigned at
// run time would be left dangling.
struct PropItem {
    int                          category;
    int                          slot;
    std::initializer_list<int32_t> male;
    std::initializer_list<int32_t> female;
};
// The item a prop word needs; a category not listed never acts.
const PropItem kPropItems[] = {
    {0, WORN_HAND_PROP, {4226, 11104, 15318, 20239, 20992, 21257, 21259, 21990, 21986},
     {4299, 11105, 15324, 20240, 20991, 21260, 21262, 21990, 21986}},
    {1, WORN_HAND_PROP, {4296}, {4220}},
    {2, WORN_HAND_PROP, {5132}, {5130}},
    {3, WORN_HAND_PROP, {11102, 20243, 20245}, {11103, 20244, 20246}},
    {4, WORN_HAND_PROP, {12844}, {12826}},
    {5, WORN_HAND_PROP, {15311}, {15310}},
    {7, WORN_HAND_PROP, {12839, 12837}, {12843, 12841}},
    {8, WORN_HAND_PROP, {15317, 15319}, {15323, 15325}},
    {10, WORN_HAND_PROP, {15320, 15321}, {15326, 15327}},
    {13, WORN_HAND_PROP, {16568, 22955, 28489}, {16565, 22958}},
    {14, WORN_HAND_PROP, {17377}, {17378}},
    {16, WORN_HAND_PROP, {18057}, {18061}},
    {17, WORN_SHOES, {18058}, {18062}},
    {18, WORN_GLASSES, {18059}, {18063}},
    {19, WORN_HAND_PROP, {18060}, {18064}},
    {20, WORN_HAND_PROP, {18060}, {18064}},
    {21, WORN_HAND_PROP, {20241}, {20242}},
    {25, WORN_HAIR, {20641}, {20643}},
    {27, WORN_HAND_PROP, {21041}, {21043}},
    {34, WORN_HAND_PROP, {28489}, {28490}},
    {46, WORN_HAND_PROP, {22148, 22150}, {22148, 22150}},
};
// In the house only these hand props act for categories 0, 3 and 13.
const PropItem kHousePropItems[] = {
    {0, WORN_HAND_PROP, {4226, 11104, 15318}, {4299, 11105, 15324}},
    {3, WORN_HAND_PROP, {11102}, {11103}},
    {13, WORN_HAND_PROP, {16568}, {16565}},
};

// Maps the item in the hand to the action code sent in place of the category. Rows with inHouse
// false apply in rooms only.
struct PropCode {
    std::initializer_list<int32_t> male;
    std::initializer_list<int32_t> female;
    uint8_t                        code;
    bool                           inHouse;
};
const PropCode kPropCodes[] = {
    {{11104}, {11105}, 100, true},          {{15318}, {15324}, 6, true},
    {{15319}, {15325}, 9, true},            {{15321}, {15327}, 11, true},
    {{12837}, {12841}, 12, true},           {{20239}, {20240}, 22, false},
    {{20243}, {20244}, 23, false},          {{20245}, {20246}, 24, false},
    {{20992}, {20991}, 28, false},          {{21257}, {21260}, 29, false},
    {{21259}, {21262}, 30, false},          {{22148, 22150}, {22148, 22150}, 31, false},
    {{21986, 21990}, {21986, 21990}, 32, false}, {{22955, 22958}, {22955, 22958}, 33, false},
};

bool Holds(std::initializer_list<int32_t> codes, int32_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The category of the text's prop word, or -1.
int FindPropWord(std::string_view text) {
    // The whole text must equal a word, ignoring case through GbkToLower on both sides. A word
    // inside a longer sentence does not count.
    const std::string lower = GbkToLower(text);
    for (const PropWord& p : kPropWords) {
        if (lower == GbkToLower(Gbk(p.word))) {
            return p.category;
        }
    }
    return -1;
}

// Looks at the one worn slot named by the category's row. For a male player with 20239 in hand,
// category 0 passes in a room but fails in the house, where the shorter table answers first.
bool WearsPropItem(const CPlayerInfo& local, int category, bool house) {
    const bool male = local.gender != 0;
    if (house) {
        // A category found here is settled here, pass or fail, so the wider list for rooms is not
        // consulted for it.
        for (const PropItem& item : kHousePropItems) {
            if (item.category == category) {
                return Holds(male ? item.male : item.female, local.worn[item.slot]);
            }
        }
        // These categories use the same items in the house as in rooms. Any other, such as 17 or
        // 46, is refused there even with the item worn.
        if (category != 1 && category != 2 && category != 4 && category != 5 && category != 7 &&
            category != 8 && category != 10 && category != 14 && category != 34) {
            return false;
        }
    }
    for (const PropItem& item : kPropItems) {
        if (item.category == category) {
            return Holds(male ? item.male : item.female, local.worn[item.slot]);
        }
    }
    return false;
}

// Starts from the category and lets particular items replace it; the first check that returns
// wins, so their order matters. It does not test that the category's own item is worn, which
// SendPropWord has done through WearsPropItem.
uint8_t PropActionCode(const CPlayerInfo& local, int category, bool house) {
    const bool    male = local.gender != 0;
    const int32_t w    = local.worn[WORN_HAND_PROP];
    int           code = category;
    if (!house) {
        // 28489 is accepted for both 13 and 34 on a male player. Sending 34 makes 糖果 and 泡泡 give
        // the same action with it.
        if (male && category == 13 && w == 28489) {
            code = 34;
        }
        if (!male && category == 25) {
            return 26;
        }
        // Returns before the lookup by hand prop, which could otherwise replace the code: with
        // 11105 in a female player's hand, category 18 still sends 18 and not 100.
        if (category == 18 || (category == 17 && local.worn[WORN_SHOES] == 18062)) {
            return static_cast<uint8_t>(category);
        }
        if (local.worn[WORN_GLASSES] == 18063) {
            return static_cast<uint8_t>(code);
        }
    }
    // The lookup goes by the hand prop, not the category. For 打 a male player holding 11104
    // normally sends 100, while 4226 is in no row and leaves the category, 0.
    for (const PropCode& row : kPropCodes) {
        if ((row.inHouse || !house) && Holds(male ? row.male : row.female, w)) {
            return row.code;
        }
    }
    return static_cast<uint8_t>(code);
}

// The interaction code of the text, or -1.
int FindInteraction(std::string_view text, bool male) {
    const std::string lower = GbkToLower(text);
    for (size_t i = 0; i < std::size(kInteractionWords); ++i) {
        // Only the word is swapped for a female player; the code still comes from the same row.
        const std::string_view word =
            i == kGenderedWord && !male ? kFemaleGendered : kInteractionWords[i].word;
        if (lower == GbkToLower(Gbk(word))) {
            return kInteractionWords[i].code;
        }
    }
    return -1;
}

// Unlike the other word searches this one is case-sensitive, so OTL matches and otl gives
// kNoMountWord.
uint8_t FindMountWord(std::string_view text) {
    for (size_t i = 0; i < std::size(kMountWords); ++i) {
        if (text == Gbk(kMountWords[i])) {
            return static_cast<uint8_t>(i);
        }
    }
    return kNoMountWord;
}

// The interaction items lie in two arrays read as one: codes past the end of useSlotsB continue at
// interactionCodes[0]. The code must not be negative, since the cast would turn it into a huge
// index; callers test for -1 first.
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

// The flag is 0 for a whisper to one named player and 1 for the copies that friend mode sends.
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

// Without a seat hook the seat becomes 255, which the range test turns into null. Callers must
// expect null and skip the avatar's actions.
IChatSeatAvatar* CChatSysMgr::LocalSeatAvatar() const {
    const uint8_t seat = m_hooks.localSeat ? m_hooks.localSeat() : 255;
    return seat < CHAT_SEATS ? m_bound.avatars[seat] : nullptr;
}

// True means the line may go out, which is also the answer when no parser exists. A repeated line
// shows a warning, while one sent too soon is refused silently.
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

// First step of both Send and SendHouse. It fills text, target and m_sendMode from the raw line;
// m_sendMode is already overwritten when an empty text makes it return false.
bool CChatSysMgr::BeginLine(const std::string& raw, std::string& text, std::string& target) {
    text       = raw;
    m_sendMode = static_cast<uint8_t>(CChatExprParser::ParseTarget(text, target, Local()));
    if (text.empty()) {
        return false;
    }
    // Compared with the raw line, so a prefix before the word prevents the switch. The line is not
    // consumed and goes on like any other.
    if (raw == "vexor") {
        m_hiddenMode = m_hiddenMode != 0 ? 0 : 1;
    }
    return true;
}

// The flood check sees the text before the filter changes it. A refused line returns before any
// state changes, so it enters no history and m_friendMode keeps its value.
bool CChatSysMgr::AcceptLine(const std::string& raw, std::string& text) {
    if (!CheckFloodAndWarn(text)) {
        return false;
    }
    text           = m_wordFilter.Filter(text);
    m_friendMode   = 0;
    m_historyFresh = 1;
    // The raw line is stored, prefix included, not the parsed and filtered text. One line is added
    // per call, so dropping one is enough to hold the limit.
    m_history.push_back(raw);
    if (m_history.size() > CHAT_HISTORY_MAX) {
        m_history.erase(m_history.begin());
    }
    return true;
}

void CChatSysMgr::AddPlayLine(size_t kind, const std::string& raw) {
    // at() throws std::out_of_range for an unknown kind instead of touching memory outside the
    // container.
    std::vector<std::string>& lines = m_playHistory.at(kind);
    lines.push_back(raw);
    if (lines.size() > CHAT_HISTORY_MAX) {
        lines.erase(lines.begin());
    }
}

// Parses the line, tries the two expression keyword sets, then accepts it, sends the room words
// and finally the line itself. Keywords are matched on the raw line and end the call early, so
// they skip the flood check and the history.
void CChatSysMgr::Send() {
    const std::string raw = EditText();
    std::string       text;
    std::string       target;
    if (!BeginLine(raw, text, target)) {
        return;
    }
    if (const uint8_t k = CChatExprParser::MatchZazarEraduKeyword(raw);
        k != CChatExprParser::NO_MATCH) {
        SendBytes(MSG_ZAZAR_ERADU_EXPRESSION, {static_cast<uint8_t>(k % 10)});
        ClearEdit();
        return;
    }
    if (const uint8_t k = CChatExprParser::MatchMonkeyKeyword(raw);
        k != CChatExprParser::NO_MATCH) {
        // Outside state 6 a monkey keyword is still swallowed: the edit is cleared and nothing is
        // sent. In the room k splits into a set counted from 1 and a button from 0, so 15 sends 3
        // and 3.
        if (StateId() == 6) {
            SendBytes(MSG_MONKEY_EXPRESSION,
                      {static_cast<uint8_t>(k / 6 + 1), static_cast<uint8_t>(k % 6)});
        }
        ClearEdit();
        return;
    }
    // A refused line stays in the edit, so the player can send it again later.
    if (!AcceptLine(raw, text)) {
        return;
    }
    if (InRoom()) {
        SendRoomWords(text);
    }
    SendChannelLine(text, m_sendMode, target);
}

// The mount word needs only the player's data and goes first; interaction and prop words also need
// the avatar of the local seat and are dropped without one.
void CChatSysMgr::SendRoomWords(const std::string& text) {
    const CPlayerInfo* local = Local();
    if (local == nullptr) {
        return;
    }
    SendMountWord(text, *local);
    IChatSeatAvatar* const avatar = LocalSeatAvatar();
    if (avatar == nullptr) {
        return;
    }
    SendInteractionWord(text, *local, *avatar);
    SendPropWord(text, *local, *avatar, false);
}

void CChatSysMgr::SendMountWord(const std::string& text, const CPlayerInfo& local) {
    // With such a pet a message goes out for every line passed in, matching or not; kNoMountWord
    // marks a line that is no mount word.
    if (const CAvatarInfo* pet = local.GetCarriedPet();
        pet != nullptr && pet->kind >= kMountKindFirst) {
        CMsg msg(MSG_MOUNT_WORD);
        msg.WriteData(&pet->petId, 4);
        MsgWriteByte(msg, FindMountWord(text));
        GameSend(msg, 1);
    }
}

void CChatSysMgr::SendInteractionWord(const std::string& text, const CPlayerInfo& local,
                                      IChatSeatAvatar& avatar) {
    const int      code = FindInteraction(text, local.gender != 0);
    // Must come from the same timer as the avatar's last interaction time, or the elapsed time
    // means nothing.
    const uint32_t now  = m_hooks.normalNow ? m_hooks.normalNow() : ClockNowMs();
    // With the last interaction at 20000, a word at 27999 is ignored and one at 28000 goes
    // through. Too early or still busy ends silently.
    if (code >= 0 && ClockElapsed(avatar.GetLastInteractionTime(), now) >= kInteractionPauseMs &&
        !avatar.IsOneShotBusy()) {
        if (InteractionItem(local, code) != ITEM_CODE_EMPTY) {
            // The pause runs from the interaction's start, which the screen stamps.
            SendBytes(MSG_INTERACTION, {static_cast<uint8_t>(code)});
        } else {
            Warn("不能连续动作，请休息片刻");
        }
    }
}

// Works only in states 6 and 26 and with a local player. The result is true just for a monkey
// keyword; a line sent as plain text returns false as well.
bool CChatSysMgr::SendBubbleLine(const std::string& line, IChatSeatAvatar& avatar) {
    const int32_t      state = StateId();
    const CPlayerInfo* local = Local();
    if ((state != 6 && state != 26) || local == nullptr) {
        return false;
    }
    if (state == 6) {
        SendMountWord(line, *local);
    }
    // The action words go out before the keyword and flood checks, so they act even when the line
    // itself is then refused.
    SendInteractionWord(line, *local, avatar);
    SendPropWord(line, *local, avatar, state == 26);
    if (const uint8_t k = CChatExprParser::MatchZazarEraduKeyword(line);
        k != CChatExprParser::NO_MATCH) {
        SendBytes(MSG_ZAZAR_ERADU_EXPRESSION, {static_cast<uint8_t>(k % 10)});
        return false;
    }
    if (const uint8_t k = CChatExprParser::MatchMonkeyKeyword(line);
        k != CChatExprParser::NO_MATCH) {
        SendBytes(MSG_MONKEY_EXPRESSION,
                  {static_cast<uint8_t>(k / 6 + 1), static_cast<uint8_t>(k % 6)});
        return true;
    }
    if (CheckFloodAndWarn(line)) {
        SendText(state == 6 ? MSG_CHAT_ROOM : MSG_HOUSE_CHAT, line);
    }
    return false;
}

// Sends a prop action if the avatar is free, the text is a prop word, actions are allowed and the
// matching item is worn. If one condition fails, nothing is sent and the player gets no warning.
void CChatSysMgr::SendPropWord(const std::string& text, const CPlayerInfo& local,
                               const IChatSeatAvatar& avatar, bool house) {
    if (avatar.IsOneShotBusy()) {
        return;
    }
    const int category = FindPropWord(text);
    if (category < 0 || !IsActionAllowed(&local) || !WearsPropItem(local, category, house)) {
        return;
    }
    const uint8_t seat = m_hooks.localSeat ? m_hooks.localSeat() : 255;
    // One bit per seat, by default the player's own: seat 2 gives 4. Without a valid seat the mask
    // is 0.
    int32_t       mask = seat < CHAT_SEATS ? 1 << seat : 0;
    const bool    male = local.gender != 0;
    const int32_t w    = local.worn[WORN_HAND_PROP];
    if (!house && category == 19 && w == (male ? 18060 : 18064) && m_hooks.seatPlayer) {
        // The mirror picks its target by chance: the player, one seat, or everyone else.
        const auto occupied = [this](size_t s) { return m_hooks.seatPlayer(s) != nullptr; };
        // Below 30 the default mask stays, 30 to 59 picks one occupied seat, and 60 or more takes
        // all occupied seats but the player's.
        const int  r        = CrtRand() % 100;
        if (r >= 30 && r < 60) {
            bool any = false;
            for (size_t s = 0; s < CHAT_SEATS; ++s) {
                any = any || occupied(s);
            }
            // The draw below repeats until it hits an occupied seat, so with none it would never
            // end. The player's own seat can be drawn too.
            if (any) {
                size_t s = 0;
                do {
                    s = static_cast<size_t>(CrtRand() % 6);
                } while (!occupied(s));
                mask = 1 << s;
            }
        } else if (r >= 60) {
            int32_t others = 0;
            for (size_t s = 0; s < CHAT_SEATS; ++s) {
                if (s != seat && occupied(s)) {
                    others |= 1 << s;
                }
            }
            // From seat 1 with seats 0, 1 and 3 occupied, others is 1 + 8 = 9. Alone in the room
            // it is 0, and the action falls back on the player.
            if (others != 0) {
                mask = others;
            }
        }
    }
    CMsg msg(MSG_PROP_ACTION);
    MsgWriteByte(msg, PropActionCode(local, category, house));
    msg.WriteData(&mask, 4);
    GameSend(msg, 0);
}

// Mode 0 is plain chat, 1 a whisper to the target, and anything else family chat. The mode tabs on
// screen can still change what the prefix chose.
void CChatSysMgr::SendChannelLine(const std::string& text, int32_t targetMode,
                                  const std::string& parsedTarget) {
    const CPlayerInfo* local    = Local();
    const std::string  nickname = local != nullptr ? std::string(TextOf(local->nickname)) : "";
    std::string        target   = parsedTarget;
    int32_t            mode     = targetMode;
    // A shown family tab turns plain lines into family lines, but an explicit whisper keeps its
    // target. The target becomes the player's own family, or empty without one, which leads to the
    // notice below.
    if (m_photoBoothMode == 0 && mode != 1 && m_bound.modeFamily != nullptr &&
        m_bound.modeFamily->IsShown()) {
        mode   = 2;
        target = local != nullptr && local->hasFamily != 0 ? std::string(TextOf(local->familyName))
                                                           : std::string();
    }
    m_sendMode = static_cast<uint8_t>(mode);
    if (mode == 0) {
        if (m_photoBoothMode == 0 && m_bound.modeFriend != nullptr && m_bound.modeFriend->IsShown()) {
            // Nothing is sent here; the flag hands the line to the friend block at the end, which
            // also clears the edit.
            m_friendMode = 1;
        } else {
            const int32_t state = StateId();
            const uint16_t id   = state == 4 || state == 16 ? MSG_CHAT_LOBBY
                                  : state == 24             ? MSG_FAMILY_ROOM_CHAT
                                  : state == 26             ? MSG_HOUSE_CHAT
                                                            : MSG_CHAT_ROOM;
            SendText(id, text);
            ClearEdit();
        }
    } else if (mode == 1) {
        // A whisper to oneself is dropped. After a real one the prefix is put back, so the next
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
    // AcceptLine zeroed this flag earlier in Send, so there it is set only if the friend branch
    // above ran for this line.
    if (m_friendMode != 0) {
        SendWhisper(nickname, text, 1);
        if (g_pFriendNameList != nullptr && g_pPlayerInfoMgr != nullptr) {
            for (const std::string& name : g_pFriendNameList->GetNames()) {
                // Names that the player manager does not find are skipped, so they get no copy.
                if (g_pPlayerInfoMgr->FindPlayer(name) != nullptr) {
                    SendWhisper(name, text, 1);
                }
            }
        }
        ClearEdit();
    }
}

void CChatSysMgr::SendHouse() {
    const std::string raw = EditText();
    std::string       text;
    std::string       target;
    // The order matters: AcceptLine needs the text BeginLine parsed, and an empty line must stop
    // before it reaches the history.
    if (!BeginLine(raw, text, target) || !AcceptLine(raw, text)) {
        return;
    }
    const CPlayerInfo* local = Local();
    // In the house an interaction goes out without the pause and busy checks.
    if (local != nullptr && StateId() == 26) {
        if (const int code = FindInteraction(text, local->gender != 0); code >= 0) {
            if (InteractionItem(*local, code) != ITEM_CODE_EMPTY) {
                SendBytes(MSG_INTERACTION, {static_cast<uint8_t>(code)});
            } else {
                Warn("不能连续动作，请休息片刻");
            }
        }
        // Unlike the interaction above, a prop word still waits for a free avatar, because
        // SendPropWord tests that itself.
        if (const IChatSeatAvatar* avatar = LocalSeatAvatar(); avatar != nullptr) {
            SendPropWord(text, *local, *avatar, true);
        }
    }
    // BeginLine set this mode from the prefix. A line in another mode is not sent here and stays
    // in the edit.
    if (m_sendMode == 0) {
        SendText(MSG_HOUSE_CHAT, text);
        ClearEdit();
    }
}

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
    // Checked before ClearEdit, so a refused text is still there for another try.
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
    const int32_t colour = local->useSlots[2].code;
    // The code is kept in the member as well as sent. An empty colour slot falls back on 100069,
    // so the message does not carry ITEM_CODE_EMPTY.
    m_loudspeakerCode    = colour == ITEM_CODE_EMPTY ? kDefaultColourItem : colour;
    CMsg          msg(equipped == kLoudspeakerBigItem ? MSG_BIG_LOUDSPEAKER : MSG_SMALL_LOUDSPEAKER);
    const int32_t zero = 0;
    msg.WriteData(&m_loudspeakerCode, 4);
    msg << text;
    msg.WriteData(&zero, 4);
    GameSend(msg, 0);
}

// The message goes out whether or not a hook is there to open the dialog.
void CChatSysMgr::OnBannerButton() {
    if (m_hooks.openLoudspeakerDialog) {
        m_hooks.openLoudspeakerDialog();
    }
    CMsg          msg(MSG_BANNER_OPENED);
    const int32_t one = 1;
    msg.WriteData(&one, 4);
    GameSend(msg, 0);
}

// An open loudspeaker dialog takes the expression first; otherwise its keyword joins the end of
// the edit. An index without a keyword changes nothing.
void CChatSysMgr::OnExpressionChosen(int index) {
    if (m_loudspeakerDlg != nullptr) {
        m_loudspeakerDlg->InsertExpression(index);
        return;
    }
    std::string keyword;
    CChatExprParser::GetKeywordText(index, keyword);
    if (keyword.empty()) {
        return;
    }
    SetEditText(GbkTruncate(EditText() + keyword, kEditTextMax));
    if (m_bound.edit != nullptr) {
        // Gives the focus back to the edit so that typing can go on after the click.
        m_bound.edit->Focus();
    }
}

void CChatSysMgr::OnExpressionChosenRoom(int index) {
    // Tested before the 50 range, which would otherwise catch these indexes too.
    if (index >= 100) {
        SendBytes(MSG_ZAZAR_ERADU_EXPRESSION, {static_cast<uint8_t>((index - 100) % 10)});
        return;
    }
    // 73 is 50 + 2 x 10 + 3 and sends 3 and 3, the same bytes as the typed keyword with k = 15.
    // Sets are 10 apart here but 6 apart in the typed form.
    if (index >= 50) {
        SendBytes(MSG_MONKEY_EXPRESSION, {static_cast<uint8_t>((index - 50) / 10 + 1),
                                          static_cast<uint8_t>((index - 50) % 10)});
        return;
    }
    SendKeywordOrAppend(index, MSG_CHAT_ROOM);
}

// With an empty edit the keyword goes out as a line; otherwise it joins the edit's text.
void CChatSysMgr::SendKeywordOrAppend(int index, uint16_t lineId) {
    if (!EditText().empty()) {
        OnExpressionChosen(index);
        return;
    }
    std::string keyword;
    CChatExprParser::GetKeywordText(index, keyword);
    if (!keyword.empty()) {
        SendText(lineId, keyword);
    }
}

// The index needs no splitting into ranges, because in state 26 the panel reports keyword indexes
// only.
void CChatSysMgr::OnExpressionChosenHouse(int index) {
    SendKeywordOrAppend(index, MSG_HOUSE_CHAT);
}
