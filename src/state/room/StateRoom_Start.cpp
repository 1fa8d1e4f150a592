// Starting a game: the master's start button (and its keys and the countdown), the others' ready
// button, the drop-item question, the team checks of each mode and the seven acknowledgements
// that fill the room record with the started game before the room leaves for play.
//
// An acknowledgement is read whole before anything is applied: a short one is logged and
// changes nothing.

#include <algorithm>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/RoomWalk.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "state/room/StateRoom_local.h"

namespace {

constexpr const char* START_REFUSED_TEAMS = "无法开局,请检查组队是否正确！";
constexpr const char* START_SHOWTIME      = "ShowTime模式不能组队游戏，请检查组队情况";
constexpr const char* START_FIERCE        = "组队情况不正确！本模式只适用1v1、2v2、3v3，请选择相应的队伍！";
constexpr const char* START_NO_PARTNER    = "伙伴模式无法开启";
constexpr const char* START_PARTNER_TEAMS = "伙伴模式无法开启，请检查组队情况";
constexpr const char* START_PK_COUNT      = "2v2或者3v3,请检查参加人数!";
constexpr const char* START_PK_TEAMS      = "男女PK模式下同组性别必须相同！";
constexpr const char* START_COUPLE        = "情侣模式组队不正确!";
constexpr const char* START_NO_MONEY      = "没有足够的货币，支付所选物品！";
// Longest song, in seconds, that SendStartRequest lets into the pool for a team start; a song of
// exactly 150 still qualifies. PlanRoomPkStart names the same limit in its warning.
constexpr int32_t     START_PK_SECONDS    = 150;
constexpr int32_t     SOUND_START         = 239;
constexpr int32_t     SOUND_HUNT_START    = 297;
constexpr int32_t     SOUND_TICK          = 16;
constexpr int32_t     SOUND_TICK_LAST     = 17;

// Why the server would not start the game, by its code; another code shows nothing.
constexpr CodeText START_REFUSALS[] = {
    {1, "无法开局,有人尚未准备!"},
    {2, "无法开局,请检查组队情况!"},
    {3, "无法开局,组队模式下必须使用相同的游戏设备!"},
    {4, "歌曲错误，请尝试其他歌曲"},
    {6, "伙伴模式无法开启"},
    {7, "家族模式无法开启，请检查组队情况"},
    {8, "房间内人数少于3人，请先邀请其他玩家"},
    {9, "房间中有10级以下的玩家，无法开始游戏！"},
    {10, "无法生成怪兽数据！"},
};

// Counts how many of the three teams have exactly this many members; free players do not enter
// into it. With teams of 2, 2 and 0, CountOf(t, 2) is 2 and CountOf(t, 0) is 1, which is how the
// mode checks below recognise a 2v2.
int32_t CountOf(const RoomTeamCounts& t, int32_t value) {
    return (t.a == value ? 1 : 0) + (t.b == value ? 1 : 0) + (t.c == value ? 1 : 0);
}

using Block = std::vector<uint8_t>;

// The block gets its full size before the read, so a block that was asked for is never empty, even
// after a short read. An empty block therefore means the message had no such block, and
// OnStartGameAck relies on that. Callers ignore the result and test the message once at the end.
bool ReadBlock(CMsg& msg, Block& block) {
    block.assign(NOTE_SETTINGS_SIZE, 0);
    msg.ReadData(block.data(), block.size());
    return !msg.IsBad();
}

// A short read is not visible in the returned value; the caller must ask the message through Short
// before it applies anything.
int32_t ReadInt(CMsg& msg) {
    int32_t value = 0;
    msg.ReadData(&value, 4);
    return value;
}

uint8_t ReadByte(CMsg& msg) {
    uint8_t value = 0;
    MsgReadByte(msg, value);
    return value;
}

// Acknowledgements are laid out differently for these two styles: the flag byte, the second
// settings block or both are left out, depending on the message. A wrong answer here shifts every
// later read of the same message.
bool IsDrumOrMoveUp(uint8_t style) {
    return style == 3 || style == 4;
}

// A UTF-8 pattern in GBK with each "%s" replaced by the next GBK text, in order.
std::string FillTexts(const char* utf8, std::initializer_list<std::string> texts) {
    // The search runs on GBK bytes. It cannot match inside a character, because the second byte of
    // a GBK pair starts at 0x40 and '%' is 0x25.
    std::string out = Gbk(utf8);
    size_t      at  = 0;
    for (const std::string& text : texts) {
        at = out.find("%s", at);
        // Texts beyond the last placeholder are dropped. The flower question priced in G, M or P
        // has three placeholders and is given four texts, so the fourth goes unused.
        if (at == std::string::npos) {
            break;
        }
        out.replace(at, 2, text);
        // Moving past the inserted text keeps a "%s" inside it from being taken for the next
        // placeholder.
        at += text.size();
    }
    return out;
}

// A baby counts when the record has the object and its id is not -1. The start handlers store a
// pet dance value of 0 for a player who has one.
bool LocalHasBaby() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->GetBaby() != nullptr && local->babyId != -1;
}

}  // namespace

// --- the decisions -------------------------------------------------------------------------------

RoomTeamCounts CountRoomTeams(const std::array<RoomStartSeat, 6>& seats) {
    RoomTeamCounts t;
    for (const RoomStartSeat& s : seats) {
        if (!s.occupied) {
            continue;
        }
        switch (s.team) {
            case 1: ++t.a; break;
            case 2: ++t.b; break;
            case 3: ++t.c; break;
            // Team 0 and any value above 3 count as free players.
            default: ++t.f; break;
        }
    }
    return t;
}

// Sorts the teams into the four line-ups a room may start with: 2/2/2 gives 3, 2/2/0 gives 1,
// 3/3/0 gives 2, and no teams with at least one free player gives 0. Anything else, such as 2/1/0,
// gives no class and the start is refused. Which team is the empty one does not matter.
std::optional<int32_t> RoomFourClass(const RoomTeamCounts& t) {
    if (CountOf(t, 2) == 3) {
        return 3;
    }
    if (CountOf(t, 2) == 2 && CountOf(t, 0) == 1) {
        return 1;
    }
    if (CountOf(t, 3) == 2 && CountOf(t, 0) == 1) {
        return 2;
    }
    if (CountOf(t, 0) == 3 && t.f > 0) {
        return 0;
    }
    return std::nullopt;
}

// The lenient form of RoomFourClass, for a start that has already been granted: it does not ask
// the third team to be empty and cannot fail. Teams of 2, 2 and 1 give 1 here but no class there,
// and every unmatched line-up gives 0.
int32_t RoomBalanceClassB(const RoomTeamCounts& t) {
    if (CountOf(t, 2) == 3) {
        return 3;
    }
    if (CountOf(t, 2) == 2) {
        return 1;
    }
    if (CountOf(t, 3) == 2) {
        return 2;
    }
    return 0;
}

// Also counts two teams of one player, so 1/1/0 gives 1 where RoomBalanceClassB gives 0. The added
// 1 never meets a non-zero class, since two teams of one leave a single team for the other counts;
// the result stays within 0 to 3.
int32_t RoomBalanceClassA(const RoomTeamCounts& t) {
    return RoomBalanceClassB(t) + (CountOf(t, 1) == 2 ? 1 : 0);
}

namespace {

// A refusal carries class -1, which tells OnStartButtonClick to leave the room's balance as it is.
// Case 6 of PlanRoomStart replaces that with 0.
RoomStartPlan FourClassPlan(const RoomTeamCounts& t, const char* refusal) {
    const std::optional<int32_t> four = RoomFourClass(t);
    if (!four) {
        return {0, -1, refusal, false};
    }
    return {MSG_ROOM_START, *four, nullptr, false};
}

// Each team in use must be one player of gender 0 and one of another gender. The partner channel
// lifts the pairing rules but still wants every seated player in team 1 to 3.
RoomStartPlan CouplePlan(const RoomStartInputs& in) {
    const RoomStartPlan refused{0, -1, START_COUPLE, false};
    int32_t players = 0;
    for (const RoomStartSeat& s : in.seats) {
        players += s.occupied ? 1 : 0;
    }
    if (players % 2 != 0 && !in.partnerChannel) {
        return refused;
    }
    std::array<std::array<bool, 2>, 3> marked{};  // [team][male]
    for (const RoomStartSeat& s : in.seats) {
        if (!s.occupied) {
            continue;
        }
        if (s.team < 1 || s.team > 3) {
            return refused;
        }
        // A slot that is already taken means a second player of the same gender in that team. Team
        // 2 with gender 1 lands in marked[1][1].
        bool& slot = marked[s.team - 1][s.gender != 0 ? 1 : 0];
        if (slot && !in.partnerChannel) {
            return refused;
        }
        slot = true;
    }
    for (const auto& team : marked) {
        // An unused team has both slots clear and passes; a team with one slot set is a player
        // without a counterpart.
        if (team[0] != team[1] && !in.partnerChannel) {
            return refused;
        }
    }
    return {MSG_ROOM_START_COUPLE, -1, nullptr, false};
}

}  // namespace

// Decides from the inputs alone and neither changes the room nor sends anything. A plan is one of
// three things: a request id to send, a refusal text with request 0, or internalError for a kind
// and mode that do not go together. A teamClass of -1 means the room's balance is not to be
// touched.
RoomStartPlan PlanRoomStart(const RoomStartInputs& in) {
    const RoomTeamCounts t = CountRoomTeams(in.seats);
    switch (in.roomKind) {
        case ROOM_KIND_MONSTER_HUNT: return {MSG_ROOM_START, 0, nullptr, false};
        case ROOM_KIND_BEAT_BATTLE: return FourClassPlan(t, START_REFUSED_TEAMS);
        case ROOM_KIND_TEAM_NINE:
            if (in.teamMode != 9) {
                return {0, -1, nullptr, true};
            }
            return {MSG_ROOM_START, 0, nullptr, false};
        // These two kinds are judged by their team mode in the second switch; the kinds above have
        // their answer already.
        case ROOM_KIND_NORMAL:
        case ROOM_KIND_NEW_LEAN: break;
        default: return {0, -1, nullptr, true};
    }
    switch (in.teamMode) {
        case 0:
        case 11:
            if (in.teamMode4 != 0) {
                // With teamMode4 set everyone must be free: a single player in a team refuses the
                // start, however many free players there are.
                if (t.a + t.b + t.c > 0) {
                    return {0, -1, START_SHOWTIME, false};
                }
                return t.f > 0 ? RoomStartPlan{MSG_ROOM_START, 0, nullptr, false}
                               : RoomStartPlan{0, -1, START_REFUSED_TEAMS, false};
            }
            return FourClassPlan(t, START_REFUSED_TEAMS);
        // The line-up is not checked here. SendStartRequest does it through PlanRoomPkStart, which
        // also draws the songs, so this plan can still end in a refusal box.
        case 1:
        case 7: return {MSG_ROOM_START_TEAM, -1, nullptr, false};
        case 2: return CouplePlan(in);
        case 5: {
            if (CountOf(t, 2) == 2 && CountOf(t, 0) == 1) {
                return {MSG_ROOM_START, 1, nullptr, false};
            }
            if (CountOf(t, 3) == 2 && CountOf(t, 0) == 1) {
                return {MSG_ROOM_START, 2, nullptr, false};
            }
            // The two-player game: either two free players or one in each of two teams. One free
            // player and one in a team also make two, but t.f is 1 then and the start is refused;
            // two players in the same team fail on CountOf(t, 2).
            if (t.f + t.a + t.b + t.c == 2 && CountOf(t, 2) == 0 && t.f != 1) {
                return {MSG_ROOM_START, 0, nullptr, false};
            }
            return {0, -1, START_FIERCE, false};
        }
        case 6: {
            // One seated player without a pet or a baby is enough to refuse, before the teams are
            // looked at.
            for (const RoomStartSeat& s : in.seats) {
                if (s.occupied && !s.hasPartner) {
                    return {0, 0, START_NO_PARTNER, false};
                }
            }
            RoomStartPlan plan = FourClassPlan(t, START_PARTNER_TEAMS);
            // Refusals of this mode carry class 0 instead of -1, so OnStartButtonClick resets the
            // room's balance even though the game does not start.
            if (plan.request == 0) {
                plan.teamClass = 0;
            }
            return plan;
        }
        case 8: {
            // 1v1 and 2v2 share class 1 in this mode. 2/2/2, which RoomFourClass accepts, matches
            // none of the tests here and is refused.
            const bool ones = CountOf(t, 1) == 2 && CountOf(t, 0) == 1;
            const bool twos = CountOf(t, 2) == 2 && CountOf(t, 0) == 1;
            if (ones || twos) {
                return {MSG_ROOM_START, 1, nullptr, false};
            }
            if (CountOf(t, 3) == 2 && CountOf(t, 0) == 1) {
                return {MSG_ROOM_START, 2, nullptr, false};
            }
            if (CountOf(t, 0) == 3 && t.f > 0) {
                return {MSG_ROOM_START, 0, nullptr, false};
            }
            return {0, 0, START_REFUSED_TEAMS, false};
        }
        default: return {0, -1, nullptr, true};
    }
}

// Returns nothing in two different cases: with *refusal set, the players' line-up is wrong and the
// caller shows the text; with *refusal null, the song pool is too small and only the log tells.
// The pool is taken by value because the drawing reorders it.
std::optional<RoomPkStart> PlanRoomPkStart(const std::array<RoomStartSeat, 6>& seats,
                                           std::vector<int32_t> pool,
                                           const std::function<int32_t(int32_t)>& draw,
                                           const char** refusal) {
    *refusal = nullptr;
    int32_t players = 0;
    for (const RoomStartSeat& s : seats) {
        players += s.occupied ? 1 : 0;
    }
    if (players != 6 && players != 4) {
        *refusal = START_PK_COUNT;
        return std::nullopt;
    }
    // Six players get 5 songs and teams of three; four players get 3 songs and teams of two.
    const int32_t picks   = players == 6 ? 5 : 3;
    const int32_t perTeam = players / 2;
    // Team split first: a refusal must not cost a draw.
    std::array<std::vector<uint8_t>, 2> teams;
    // 255 marks a side that no team has claimed yet.
    std::array<uint8_t, 2>              teamOf{255, 255};
    for (uint8_t seat = 0; seat < seats.size(); ++seat) {
        if (!seats[seat].occupied) {
            continue;
        }
        // Sides are claimed in seat order, so side 0 is the team of the lowest occupied seat,
        // whatever its number. Seats 0 to 3 in teams 2, 1, 2, 1 give side 0 seats 0 and 2, and
        // side 1 seats 1 and 3. A third team number is refused.
        size_t side = 0;
        if (teamOf[0] == 255 || teamOf[0] == seats[seat].team) {
            teamOf[0] = seats[seat].team;
        } else if (teamOf[1] == 255 || teamOf[1] == seats[seat].team) {
            teamOf[1] = seats[seat].team;
            side      = 1;
        } else {
            *refusal = START_PK_TEAMS;
            return std::nullopt;
        }
        if (static_cast<int32_t>(teams[side].size()) >= perTeam) {
            *refusal = START_PK_TEAMS;
            return std::nullopt;
        }
        teams[side].push_back(seat);
    }
    // Team 0 means free players, who do not make a side even when their number fits.
    if (static_cast<int32_t>(teams[0].size()) != perTeam ||
        static_cast<int32_t>(teams[1].size()) != perTeam || teamOf[0] == 0 || teamOf[1] == 0) {
        *refusal = START_PK_TEAMS;
        return std::nullopt;
    }
    // Checked before the first draw, because the loop below takes one unrepeated pool entry per
    // pick.
    if (static_cast<int32_t>(pool.size()) < picks) {
        MRV_LOG_WARNING("a team start needs %d songs of at most %d s, the list has %zu", picks,
                        START_PK_SECONDS, pool.size());
        return std::nullopt;
    }
    RoomPkStart start;
    // Entries past the picks keep this marked -1: with four players, those from index 3 on. The
    // request carries the whole array either way.
    start.songs.fill(-1 + ROOM_SONG_MARK);
    const int32_t size = static_cast<int32_t>(pool.size());
    for (int32_t i = 0; i < picks; ++i) {
        // Each draw covers the part of the pool not yet used, and the chosen entry is swapped
        // behind it. With 10 songs the first draw is over 0 to 9; if it gives 4, entry 4 changes
        // places with entry 9 and the next draw is over 0 to 8, so no pool entry comes up twice.
        const int32_t left  = size - i;
        // The clamp keeps the index inside the pool even if the supplied draw function returns a
        // value out of range.
        const int32_t index = std::clamp(draw(left), 0, left - 1);
        start.songs[i]      = AddSongMark(pool[index]);
        std::swap(pool[index], pool[left - 1]);
    }
    for (auto& team : teams) {
        // One drawn member goes to the front of each team. These draws come after the song draws,
        // side 0 first; a fixed draw sequence gives other results if the order changes.
        const int32_t pick = std::clamp(draw(perTeam), 0, perTeam - 1);
        std::swap(team[0], team[pick]);
    }
    start.seats.fill(ROOM_NONE);
    for (int32_t i = 0; i < perTeam; ++i) {
        // Side 0 fills the first perTeam entries and side 1 the next. With four players that is
        // entries 0 to 1 and 2 to 3, and the rest stay ROOM_NONE.
        start.seats[i]           = teams[0][i];
        start.seats[perTeam + i] = teams[1][i];
    }
    return start;
}

// --- the buttons ---------------------------------------------------------------------------------

uint8_t CStateRoom::CurrencyCode(bool packAsFifty) const {
    // The codes in the message differ from the dialog's own numbering: 2 goes out as 4, and 3 as
    // 50 or 3. The ready button always asks for 50; the start button does so in a monster hunt
    // room alone.
    switch (m_dropItemCurrency) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 4;
        case 3: return packAsFifty ? 50 : 3;
        default: return static_cast<uint8_t>(m_dropItemCurrency);
    }
}

// True lets the start or ready request go out now. Otherwise the first call puts a question or a
// refusal on screen and returns false; OnDropItemAnswer stores the reply, and the next call uses
// it up.
bool CStateRoom::PassDropItemGate(bool readying) {
    if (!RoomDropGateApplies()) {
        return true;
    }
    if (readying) {
        const CPlayerInfo* const own = OwnPlayer();
        // A player whose ready byte is already set is not asked again, so pressing the button a
        // second time goes straight through.
        if (own == nullptr || own->readyByte != 0) {
            return true;
        }
    }
    // The stored reply is good for one call. Clearing it makes a later click ask again instead of
    // reusing an old yes.
    if (m_dropAnswerPending != 0) {
        const bool yes      = m_dropAnswer != 0;
        m_dropAnswerPending = 0;
        m_dropAnswer        = 0;
        return yes;
    }
    if (m_dropItemKind <= 0) {
        return true;
    }
    // Kinds above 3 share the last row of the price table.
    const int32_t kind = std::min(m_dropItemKind, 3);
    // Currency 3 skips the balance check. Any other currency outside 0 to 2, or a lacking player
    // record, leaves enough false and gives the no-money box.
    if (m_dropItemCurrency != 3) {
        const CPlayerInfo* const local =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : OwnPlayer();
        bool enough = false;
        if (local != nullptr && m_dropItemCurrency >= 0 && m_dropItemCurrency <= 2) {
            const int32_t held = m_dropItemCurrency == 0   ? local->gMoney
                                 : m_dropItemCurrency == 1 ? local->mMoney
                                                           : local->pMoney;
            // Holding exactly the price is enough.
            enough = held - ROOM_DROP_PRICES[kind][m_dropItemCurrency] >= 0;
        }
        if (!enough) {
            hall::Box(1, START_NO_MONEY);
            return false;
        }
    }
    const std::string name  = Gbk(kind == 1 ? "鲜花" : kind == 2 ? "普通寻宝袋" : "高级寻宝袋");
    // Currency 3 has no column of its own here; the clamp keeps the index within 0 to 2.
    const int32_t     price = ROOM_DROP_PRICES[kind][std::clamp(m_dropItemCurrency, 0, 2)];
    const std::string priceText =
        std::to_string(price) + (m_dropItemCurrency == 0 ? "G" : m_dropItemCurrency == 1 ? "M" : "P");
    std::string text;
    if (kind >= 2) {
        text = FillTexts("您选择在游戏里掉落%s，击中%s形状的NOTES后，会消耗%s,可以获得%s的哦，确定吗？",
                         {name, name, priceText, name});
    } else if (m_dropItemCurrency == 3) {
        text = FillTexts("您选择在游戏里掉落鲜花，击中鲜花形状的NOTES后，可以赠送给异性，赠送成功会消耗一个%s的哦，确定吗？",
                         {Gbk("天使花束礼包")});
    } else {
        text = FillTexts("您选择在游戏里掉落%s，击中%s形状的NOTES后，可以赠送给异性，赠送成功会消耗%s的哦，确定吗？",
                         {name, name, priceText, name});
    }
    hall::BoxGbk(3, text);
    // The delegate must be added after the box is opened, since it hangs on the message box the UI
    // currently shows.
    if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
        UI()->GetMessageBox()->m_onAnswer.Add(NewDelegate(this, &CStateRoom::OnDropItemAnswer));
    }
    return false;
}

void CStateRoom::OnDropItemAnswer(int32_t button) {
    if (!RoomDropGateApplies()) {
        return;
    }
    // Only the reply is noted here; nothing is sent. Button 2 is the no, any other button counts
    // as yes. PassDropItemGate reads both fields on its next call.
    m_dropAnswerPending = 1;
    m_dropAnswer        = button != 2 ? 1 : 0;
}

void CStateRoom::OnStartButtonClick(Ctl2D::CCtlEventSink* /*sender*/) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    // The note speed goes out ahead of every check, so the server gets it even on a click that
    // ends in a question or a refusal.
    CMsg speed(MSG_ROOM_NOTE_SPEED);
    MsgWriteByte(speed, room.m_noteSpeedIndex);
    hall::Send(speed);
    if (!PassDropItemGate(false)) {
        return;
    }
    RoomStartInputs in;
    in.roomKind       = room.m_roomKind;
    in.teamMode       = room.m_teamMode;
    in.teamMode4      = room.m_teamMode4;
    in.partnerChannel = m_partnerChannel != 0;
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const p = room.GetSeatPlayer(seat);
        if (p == nullptr) {
            continue;
        }
        // A pet or a baby counts as a partner when both the object is there and its id is not -1.
        const bool pet  = p->GetCarriedPet() != nullptr && p->carriedPetId != -1;
        const bool baby = p->GetBaby() != nullptr && p->babyId != -1;
        in.seats[seat]  = {true, p->teamByte, p->gender, pet || baby};
    }
    const RoomStartPlan plan = PlanRoomStart(in);
    if (plan.internalError) {
        MRV_LOG_ERROR("a room of kind %u cannot start team mode %u", room.m_roomKind, room.m_teamMode);
        return;
    }
    // Runs before the refusal test on purpose of the plan's class: a refusal in team mode 6 or 8
    // carries 0 and resets the balance, while -1 leaves it alone.
    if (plan.teamClass >= 0) {
        room.m_teamBalance = plan.teamClass;
    }
    if (plan.refusal != nullptr) {
        hall::Box(1, plan.refusal);
        return;
    }
    SendStartRequest(plan);
}

// Needs g_pRoomData and a plan that was not refused. Every request begins with the drop item and
// its currency; the team start adds the marked songs, the seat order and the level range, in that
// order. If the team plan fails, the half-built message is dropped unsent.
void CStateRoom::SendStartRequest(const RoomStartPlan& plan) {
    CRoomData& room = *g_pRoomData;
    CMsg       msg(plan.request);
    MsgWriteByte(msg, static_cast<uint32_t>(m_dropItemKind));
    MsgWriteByte(msg, CurrencyCode(room.m_roomKind == ROOM_KIND_MONSTER_HUNT));
    if (plan.request == MSG_ROOM_START_TEAM) {
        std::array<RoomStartSeat, 6> seats{};
        for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
            if (const CPlayerInfo* const p = room.GetSeatPlayer(seat)) {
                seats[seat] = {true, p->teamByte, p->gender, false};
            }
        }
        std::vector<int32_t> pool;
        if (g_pSongListMgr != nullptr) {
            const SongModeLists& normal = g_pSongListMgr->GetMode(SongMode::Normal);
            // The pool comes from the keyboard or the mat list of the normal mode, and song length
            // is taken at the room's current difficulty.
            for (const SongRecord* const song :
                 room.m_keyboard == 1 ? normal.availableKeyboard : normal.availableMat) {
                if (song->GetSeconds(room.m_difficulty) <= START_PK_SECONDS) {
                    pool.push_back(static_cast<int32_t>(song->GetNumber()));
                }
            }
        }
        const char* refusal = nullptr;
        const std::optional<RoomPkStart> pk = PlanRoomPkStart(seats, std::move(pool), m_draw, &refusal);
        if (!pk) {
            // No text means the pool was too small; PlanRoomPkStart has logged it and no box
            // appears.
            if (refusal != nullptr) {
                hall::Box(1, refusal);
            }
            return;
        }
        for (const int32_t song : pk->songs) {
            msg.WriteData(&song, 4);
        }
        for (const uint8_t seat : pk->seats) {
            MsgWriteByte(msg, seat);
        }
        MsgWriteByte(msg, room.m_levelRange);
    }
    hall::Send(msg);
    // Set after the request has really gone out. StartGoesOn clears it again when the server
    // refuses.
    m_startAsked = 1;
}

void CStateRoom::OnReadyButtonClick(Ctl2D::CCtlEventSink* /*sender*/) {
    if (g_pRoomData == nullptr || !PassDropItemGate(true)) {
        return;
    }
    CMsg msg(MSG_ROOM_READY_REQUEST);
    MsgWriteByte(msg, g_pRoomData->m_noteSpeedIndex);
    MsgWriteByte(msg, static_cast<uint32_t>(m_dropItemKind));
    MsgWriteByte(msg, CurrencyCode(true));
    hall::Send(msg);
    m_startAsked = 1;
}

void CStateRoom::OnKeyDown(int32_t key) {
    // While a message box is open the room ignores key presses, so Enter cannot start a game
    // behind it.
    if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
        return;
    }
    if (g_pRoomData == nullptr) {
        return;
    }
    // The chat's history walks with the arrows while a line is typed; the room acts on a key
    // only when the chat input does not hold it.
    if (g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->OnHistoryKey(key);
    }
    // The null test matters: with nothing focused and no ChatEdit found, both sides would be null
    // and every key would be swallowed.
    if (g_pKeyboardFocusSink != nullptr && g_pKeyboardFocusSink == hall::Find("ChatEdit")) {
        return;
    }
    const int32_t own       = g_pRoomData->m_ownSeat;
    const int32_t direction = RoomArrowDirection(key);
    // From PLAY_SEATS on the player is a spectator: arrows pan the view and every other key ends
    // here, so a spectator never reaches the start or ready button.
    if (own >= PLAY_SEATS) {
        if (direction >= 0 && own < SEATS) {
            StartPanning(direction);
        }
        return;
    }
    if (direction >= 0) {
        // The figure walks from the next frame; a pair motion holds it where it is.
        if (m_localTakesPart == 0) {
            if (GetPairPartner(own) >= 0) {
                ReleasePairLink(own);  // the held figure and its partner are free to walk
            }
            m_ownWalkDirection = direction;
            m_walkRequest      = 1;
            StopOwnWalk();
        }
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Enter works as the button for input device 0 alone; F1 in OnKeyUp has no such condition.
    if (key == KC_RETURN && local != nullptr && local->inputDevice == 0) {
        if (IsMaster()) {
            OnStartButtonClick(nullptr);
        } else {
            OnReadyButtonClick(nullptr);
        }
    }
}

void CStateRoom::OnKeyUp(int32_t key) {
    // Handled ahead of the spectator branch, which returns early.
    if (key == KC_F4) {
        UseSelectedItem();  // a spectator hears why he cannot
    }
    if (g_pRoomData != nullptr && g_pRoomData->m_ownSeat >= PLAY_SEATS) {
        StopPanning();  // any key ends a spectator's pan
        return;
    }
    const int32_t direction = RoomArrowDirection(key);
    if (direction >= 0) {
        // Releasing an arrow stops the walk only if it is the one being followed. Hold left, press
        // right, then release left: the direction is already right, so the walk goes on.
        if (direction == m_ownWalkDirection) {
            m_ownWalkDirection = -1;
            StopOwnWalk();
        }
        return;
    }
    if (key == KC_F1 && m_partnerChannel == 0 && g_pRoomData != nullptr &&
        g_pRoomData->m_ownSeat < PLAY_SEATS) {
        if (IsMaster()) {
            OnStartButtonClick(nullptr);
        } else {
            OnReadyButtonClick(nullptr);
        }
    }
}

void CStateRoom::UpdateStartCountdown() {
    if (m_countdownShown == 0) {
        return;
    }
    const uint32_t now  = Now();
    // The signed view of the difference keeps working when the millisecond clock wraps: a deadline
    // of 100 and a clock at 0xFFFFFF9C give 200 ms left. Zero or less means the deadline has
    // passed.
    const int32_t  left = static_cast<int32_t>(m_countdownDeadline - now);
    if (left > 0) {
        // Whole seconds, with full hours cut off so that the minutes stay within 0 to 59. 65500 ms
        // gives 65, shown as 01 and 05.
        const int32_t remaining = (left / 1000) % 3600;
        const int32_t minutes   = remaining / 60;
        const int32_t seconds   = remaining % 60;
        const bool    nine      = g_pRoomData != nullptr && g_pRoomData->m_roomKind == ROOM_KIND_TEAM_NINE;
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(nine ? "time_minute2" : "time_minute"))) {
            label->SetTextFormat("%02d", minutes);
        }
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(nine ? "time_second2" : "time_second"))) {
            label->SetTextFormat("%02d", seconds);
        }
        // m_countdownTicks is the next second to sound. Lowering it after a match gives one sound
        // per second however many frames that second lasts; after 0 it becomes -1, which no second
        // equals.
        if (minutes == 0 && seconds == m_countdownTicks) {
            if (m_countdownTicks != 0) {
                hall::PlaySE(SOUND_TICK);
            } else {
                hall::PlaySE(SOUND_TICK_LAST);
                if (IsMaster() && m_countdownFired == 0) {
                    OnStartButtonClick(nullptr);
                    m_countdownFired = 1;
                }
            }
            --m_countdownTicks;
        }
        return;
    }
    // Covers a countdown that never matched its last tick, for example because a long frame
    // skipped a second. m_countdownFired keeps the master's start from being pressed again on
    // every later frame.
    if (m_countdownFired == 0 && IsMaster()) {
        OnStartButtonClick(nullptr);
        m_countdownFired = 1;
    }
}

// --- the acknowledgements --------------------------------------------------------------------------

void CStateRoom::ShowStartError(int32_t code) {
    if (auto* const start = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find("start"))) {
        // The counterpart of StartLeaving, which unchecks the same button.
        start->SetChecked(true);
    }
    if (const char* const text = TextForCode(START_REFUSALS, code)) {
        hall::Box(1, text);
    }
}

// Records the state to go to and raises the leave flags, then starts the fade. It does not touch
// the room record, so callers may still fill that in afterwards, as the team start does.
void CStateRoom::StartLeaving(int32_t next) {
    m_nextState         = next;
    m_leaveNow          = 1;
    m_backgroundRequest = 1;
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    if (auto* const start = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find("start"))) {
        start->SetChecked(false);
    }
    hall::Box(0, "游戏开始……");
}

// Needs g_pRoomData. It copies by current seat, so any reseating must be done first. An empty play
// seat keeps the entries it had before.
void CStateRoom::SnapshotStartSeats() {
    CRoomData& room = *g_pRoomData;
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (const CPlayerInfo* const p = room.GetSeatPlayer(seat)) {
            room.m_startNicknames[seat] = p->nickname;
            room.m_startTeams[seat]     = p->teamByte;
            room.m_startSeatBytes[seat] = p->inputDevice;
        }
    }
    // This pass covers the spectators' seats as well, unlike the copy above.
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (CPlayerInfo* const p = room.GetSeatPlayer(seat)) {
            p->formByte = 255;
        }
    }
}

namespace {

void StopMusic() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
    }
}

// Needs g_pRoomData. The partner field is left false because counting teams does not look at it.
RoomTeamCounts CurrentTeams() {
    std::array<RoomStartSeat, 6> seats{};
    for (int32_t seat = 0; seat < 6; ++seat) {
        if (const CPlayerInfo* const p = g_pRoomData->GetSeatPlayer(seat)) {
            seats[seat] = {true, p->teamByte, p->gender, false};
        }
    }
    return CountRoomTeams(seats);
}

// Asked once after a run of reads instead of after each one. True means the handler must return
// without applying what it read.
bool Short(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s ends early (%zu body bytes); the start is ignored", what, msg.GetBodySize());
        return true;
    }
    return false;
}

}  // namespace

// Reads the result code that opens every start acknowledgement and leaves the message at the first
// field after it. False means the handler is finished: the message was short or the server
// refused, and both have been reported here.
bool CStateRoom::StartGoesOn(CMsg& msg, const char* what, bool beginOnRefusal) {
    const int32_t result = ReadInt(msg);
    if (Short(msg, what)) {
        return false;
    }
    if (result != 0) {
        m_startAsked = 0;  // the player stays in the room
        // The ordinary start asks for this explicitly, so the record begins its game even though
        // the player stays in the room.
        if (beginOnRefusal) {
            g_pRoomData->BeginGame();
        }
        ShowStartError(result);
        return false;
    }
    return true;
}

// The common ending once the record is filled. The team start does not use it, because its players
// change seats between StartLeaving and the snapshot.
void CStateRoom::FinishStart(int32_t next) {
    StartLeaving(next);
    StopMusic();
    SnapshotStartSeats();
}

void CStateRoom::OnStartGameAck(CMsg& msg) {
    if (g_pRoomData == nullptr || !StartGoesOn(msg, "the start acknowledgement", true)) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (!PlayStateRunsKind(room.m_teamMode)) {
        MRV_LOG_WARNING("the game starts in mode %u, which this client cannot dance; it stays in "
                        "the room",
                        unsigned(room.m_teamMode));
        room.BeginGame();
        hall::Box(1, "这个舞台的模式本客户端还不能跳，请换一个舞台。");
        return;
    }
    // The message does not describe its own layout; which fields follow depends on the room's
    // kind, play style and team mode as the record holds them now. These must not change before
    // reading is done.
    const bool hunt   = room.m_roomKind == ROOM_KIND_MONSTER_HUNT;
    const bool fixed  = IsDrumOrMoveUp(room.m_playStyle);
    const uint8_t flag = fixed ? 0 : ReadByte(msg);
    Block mat, keys;
    // A hunt room's message has no first block, so mat stays empty; the choice of settings further
    // down tests for that.
    if (!hunt) {
        ReadBlock(msg, mat);
    }
    if (!fixed && room.m_roomKind != ROOM_KIND_NEW_LEAN) {
        ReadBlock(msg, keys);
    }
    uint8_t rows = 0, columns = 0;
    Block   table;
    int32_t petValue = 0, battleValue = 0;
    uint8_t petByte = 0;
    std::array<uint8_t, 6> teamSeats{};
    if (room.m_teamMode == 5) {
        rows    = ReadByte(msg);
        columns = ReadByte(msg);
        const size_t cells = static_cast<size_t>(rows) * columns;
        // Tested before the resize, so the table never grows past what the message can fill. A
        // table of 3 x 4 needs 12 bytes left.
        if (cells > msg.GetRemaining()) {
            MRV_LOG_WARNING("the start's team table of %u x %u passes the message (%zu bytes left)",
                            rows, columns, msg.GetRemaining());
            return;
        }
        table.resize(cells);
        msg.ReadData(table.data(), cells);
    } else if (room.m_teamMode == 6) {
        petValue = ReadInt(msg);
        petByte  = ReadByte(msg);
    } else if (room.m_teamMode == 8) {
        msg.ReadData(teamSeats.data(), teamSeats.size());
        battleValue = ReadInt(msg);
    }
    int32_t monsterKind = 0, monsterLife = 0;
    if (hunt) {
        monsterKind = ReadInt(msg);
        monsterLife = ReadInt(msg);
    }
    if (Short(msg, "the start acknowledgement")) {
        return;
    }

    room.BeginGame();
    if (room.m_roomKind == ROOM_KIND_NORMAL && room.m_playStyle == 0) {
        // Modes 0, 2 and 11 set this flag. Other room kinds and play styles leave both flags as
        // they were.
        room.m_startFlags[1] = (room.m_teamMode == 0 || room.m_teamMode == 2 || room.m_teamMode == 11) ? 1 : 0;
        room.m_startFlags[2] = 0;
    }
    if (!hunt) {
        hall::PlaySE(SOUND_START);
    } else if (!room.m_monster.CreateMonster(monsterKind, monsterLife)) {
        MRV_LOG_WARNING("the hunt starts with monster kind %d, which the monster book lacks; the "
                        "song keeps the room's last monster", monsterKind);
    }
    // Styles 3 and 4 carry no flag byte, so the record keeps its value for them. In team mode 7
    // the flag is always stored as 0.
    if (!fixed) {
        room.m_startFlags[0] = flag != 0 && room.m_teamMode != 7 ? 1 : 0;
    }
    if (room.m_teamMode == 5) {
        room.m_tableSizes[0]  = rows;
        room.m_tableSizes[1]  = columns;
        room.m_tableWidth     = columns;
        room.m_teamMode5Table = std::move(table);
    } else if (room.m_teamMode == 6) {
        // A player with a baby gets 0 whatever the server sent; the byte that came with the value
        // is kept regardless.
        room.m_petDanceValue = LocalHasBaby() ? 0 : petValue;
        room.m_petDanceByte  = petByte;
    } else if (room.m_teamMode == 8) {
        room.m_teamMode8Seats  = teamSeats;
        room.m_beatBattleValue = battleValue;
    }
    const CPlayerInfo* const local =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : OwnPlayer();
    const bool useKeys = local != nullptr && local->inputDevice != 0 && !fixed &&
                         room.m_roomKind != ROOM_KIND_NEW_LEAN;
    // With input device 0 an ordinary room takes mat, with another device keys. A hunt has no mat
    // and takes keys for either device. Styles 3 and 4 and the new lean room have no keys to
    // choose.
    if (mat.empty() || (useKeys && !keys.empty())) {
        room.m_noteSettings[0] = keys;
    } else {
        room.m_noteSettings[0] = mat;
    }
    // This form of the class is used here because 1/1/0 must count as 1, not 0.
    room.m_teamBalance = RoomBalanceClassA(CurrentTeams());
    FinishStart(ROOM_STATE_PLAY);
    if (hunt) {
        hall::PlaySE(SOUND_HUNT_START);
    }
}

void CStateRoom::OnStartTeamGameAck(CMsg& msg, bool twoBlocks) {
    if (g_pRoomData == nullptr || !StartGoesOn(msg, "the team start acknowledgement")) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    const bool    fixed = IsDrumOrMoveUp(room.m_playStyle);
    const uint8_t flag  = fixed ? 0 : ReadByte(msg);
    const int32_t count = ReadInt(msg);
    const size_t  perRound = NOTE_SETTINGS_SIZE * (twoBlocks ? 2 : 1);
    // The negative test comes first, since the cast would turn -1 into a huge size. Three rounds
    // with two blocks each need six blocks left in the message.
    if (count < 0 || static_cast<size_t>(count) * perRound > msg.GetRemaining()) {
        MRV_LOG_WARNING("the team start promises %d rounds, the message has %zu bytes left", count,
                        msg.GetRemaining());
        return;
    }
    if (count > ROOM_ROUNDS) {
        MRV_LOG_WARNING("the team start has %d rounds; the first %d are kept", count, ROOM_ROUNDS);
    }
    std::array<Block, ROOM_ROUNDS> first, second;
    // Rounds beyond ROOM_ROUNDS are still read, then dropped; stopping early would make the song
    // numbers below start in the middle of a block.
    for (int32_t i = 0; i < count; ++i) {
        Block a, b;
        ReadBlock(msg, a);
        if (twoBlocks) {
            ReadBlock(msg, b);
        }
        if (i < ROOM_ROUNDS) {
            first[i]  = std::move(a);
            second[i] = std::move(b);
        }
    }
    std::array<int32_t, ROOM_ROUNDS> songs{};
    // There are always ROOM_ROUNDS song numbers, whatever count says. They arrive marked, and the
    // mark is taken off before they are kept.
    for (int32_t& song : songs) {
        song = RemoveSongMark(ReadInt(msg));
    }
    std::array<uint8_t, 6> order{};
    msg.ReadData(order.data(), order.size());
    const uint8_t difficulty = ReadByte(msg);
    if (Short(msg, "the team start acknowledgement")) {
        return;
    }

    if (!twoBlocks) {
        room.BeginGame();
    }
    if (!fixed) {
        room.m_startFlags[0] = flag != 0 ? 1 : 0;
    }
    StartLeaving(ROOM_STATE_PLAY);
    room.m_noteSettings = std::move(first);
    if (twoBlocks) {
        room.m_noteSettings2 = std::move(second);
    }
    room.m_roundSongs = songs;
    // New seat i takes the player of old seat order[i]; the seat states stay.
    std::array<CPlayerInfo*, 6> players{};
    // If the order does not mention the player's own or the master's old seat, that seat number
    // stays as it was.
    uint8_t own = room.m_ownSeat, master = room.m_masterSeat;
    bool    ownSet = false, masterSet = false;
    for (uint8_t i = 0; i < players.size(); ++i) {
        const uint8_t from = order[i];
        if (from == ROOM_NONE) {
            continue;
        }
        if (from >= PLAY_SEATS) {
            MRV_LOG_WARNING("the team start moves seat %u, which is no play seat; seat %u stays empty", from, i);
            continue;
        }
        players[i] = room.m_seatPlayers[from];
        // Compared with the old seat, which the record keeps until the loop is over; the first
        // match wins if the order repeats a seat. With an order starting 2, 0 and an own seat of
        // 2, the player ends up on seat 0.
        if (!ownSet && from == room.m_ownSeat) {
            own    = i;
            ownSet = true;
        }
        if (!masterSet && from == room.m_masterSeat) {
            master    = i;
            masterSet = true;
        }
    }
    // Copied back in one go because the loop still reads the old seats: an order of 1, 0 done in
    // place would put the same player on both.
    std::copy(players.begin(), players.end(), room.m_seatPlayers.begin());
    room.m_ownSeat    = own;
    room.m_masterSeat = master;
    room.m_difficulty = difficulty;
    // Must follow the reseating, so that names and teams are stored under the new seats.
    SnapshotStartSeats();
    // Flag A: teams of one gender each, and both genders in the game.
    std::array<int32_t, 3> males{}, others{};
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const p = room.GetSeatPlayer(seat);
        if (p != nullptr && p->teamByte >= 1 && p->teamByte <= 3) {
            (p->gender == 1 ? males : others)[p->teamByte - 1] += 1;
        }
    }
    bool mixed = false, anyMale = false, anyOther = false;
    for (size_t t = 0; t < 3; ++t) {
        mixed    = mixed || (males[t] > 0 && others[t] > 0);
        anyMale  = anyMale || males[t] > 0;
        anyOther = anyOther || others[t] > 0;
    }
    // Two teams, one all gender 1 and the other all another gender, give 1. A team with both, or a
    // game of one gender, gives 0. Free players are not counted.
    room.m_startFlagA = !mixed && anyMale && anyOther ? 1 : 0;
}

void CStateRoom::OnStartCoupleGameAck(CMsg& msg, bool twoBlocks) {
    if (g_pRoomData == nullptr || !StartGoesOn(msg, "the couple start acknowledgement")) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    const bool    fixed = IsDrumOrMoveUp(room.m_playStyle);
    const uint8_t flag  = fixed ? 0 : ReadByte(msg);
    Block mat, keys;
    // Both blocks are in this message for every play style, unlike in the ordinary start.
    ReadBlock(msg, mat);
    ReadBlock(msg, keys);
    if (Short(msg, "the couple start acknowledgement")) {
        return;
    }
    // The game begins as at the ordinary start: until then the record holds the last game's
    // results as read, and the song's end would not be reported.
    room.BeginGame();
    if (!fixed) {
        room.m_startFlags[0] = flag != 0 ? 1 : 0;
    }
    // The two-block form keeps both blocks side by side; the other picks the one that fits the
    // local player's input device.
    if (twoBlocks) {
        room.m_noteSettings[0]  = mat;
        room.m_noteSettings2[0] = keys;
    } else {
        const CPlayerInfo* const local =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : OwnPlayer();
        room.m_noteSettings[0] = local != nullptr && local->inputDevice != 0 ? keys : mat;
    }
    FinishStart(ROOM_STATE_PLAY);
}

void CStateRoom::OnStartBeatBattleAck(CMsg& msg) {
    if (g_pRoomData == nullptr || !StartGoesOn(msg, "the beat-battle start")) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    const int32_t value  = ReadInt(msg);
    // Needed before reading goes on: the six seat bytes follow only when the class is 2, a 3v3,
    // and the variant is 9. It is worked out from the players now seated, so the record must match
    // the server's here.
    const int32_t klass  = RoomBalanceClassB(CurrentTeams());
    std::array<uint8_t, 6> seats{};
    const bool withSeats = klass == 2 && room.m_beatBattleVariant == 9;
    if (withSeats) {
        msg.ReadData(seats.data(), seats.size());
    }
    if (Short(msg, "the beat-battle start")) {
        return;
    }
    room.m_beatBattleValue = value;
    room.m_teamBalance     = klass;
    if (withSeats) {
        room.m_sixSeatBytes = seats;
    }
    FinishStart(ROOM_STATE_BEAT_BATTLE);
    room.m_playFlag = 1;
}

void CStateRoom::OnStartHuntGameAck(CMsg& msg) {
    if (g_pRoomData == nullptr || !StartGoesOn(msg, "the hunt start")) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    // Read for every play style in this message; styles 3 and 4 leave out only the second block.
    const uint8_t flag = ReadByte(msg);
    Block mat, keys;
    ReadBlock(msg, mat);
    if (!IsDrumOrMoveUp(room.m_playStyle)) {
        ReadBlock(msg, keys);
    }
    int32_t petValue = 0;
    uint8_t petByte  = 0;
    // Sub-mode 3 adds the pet fields to the end of the message; the same test decides later
    // whether they are stored.
    const bool pets  = room.m_huntSubMode == 3;
    if (pets) {
        petValue = ReadInt(msg);
        petByte  = ReadByte(msg);
    }
    if (Short(msg, "the hunt start")) {
        return;
    }
    room.BeginGame();
    hall::PlaySE(SOUND_START);
    room.m_startFlags[0] = flag != 0 ? 1 : 0;
    if (pets) {
        room.m_petDanceValue = LocalHasBaby() ? 0 : petValue;
        room.m_petDanceByte  = petByte;
    }
    // Both blocks are stored without choosing by input device. For styles 3 and 4 the second one
    // is stored empty.
    room.m_noteSettings[0]  = mat;
    room.m_noteSettings2[0] = keys;
    room.m_teamBalance      = RoomBalanceClassB(CurrentTeams());
    FinishStart(ROOM_STATE_PLAY);
}
