/*
 * Keeps a fixed table of 200 lobby rooms in step with the room messages and answers which rooms to
 * page through or to join. The handlers read a body whole before storing any of it, then find the
 * record by number, because sorting moves records about. Rebuild sorts the table itself and
 * refills two views from it: one holds copies, the other points into the table and so must be
 * refilled after a sort. Both quick-join searches walk the waiting view in that order and take the
 * first match. Free functions here turn seat counts, refusal codes and invitations into what a
 * screen shows.
 */
#include "state/LobbyRoomList.h"

#include <algorithm>

#include "gamedata/CodeText.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The fewest bytes a room record takes: twelve bytes, two 32-bit values and an empty name.
constexpr size_t ROOM_RECORD_MIN_BYTES = 12 + 8 + 1;

// Zeroing the value first means that a read which delivers nothing still returns something
// defined. Callers do not test single reads; they check the message once at the end, through
// IsBad.
template <class T>
T ListRead(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

std::string HouseTitle(std::string_view title) {
    return GbkTruncate(title, CLobbyRoomList::HOUSE_TITLE_BYTES);
}

// The order of the reads is the layout of the record, so no line may be moved. The result means
// nothing until the caller has checked the message with ListWhole, and the name is still uncut:
// the handlers pass it through RoomListName before storing it.
CRoomListItem ReadRoomRecord(CMsg& msg, RoomRecordForm form) {
    CRoomListItem r;
    r.number = ListRead<uint8_t>(msg);
    r.state  = ListRead<uint8_t>(msg);
    msg >> r.name;
    r.badge      = ListRead<uint8_t>(msg);
    r.badgeValue = ListRead<int32_t>(msg);
    r.password   = ListRead<uint8_t>(msg);
    r.keyboard   = ListRead<uint8_t>(msg);
    r.rawKind    = ListRead<uint8_t>(msg);
    r.teamMode   = ListRead<uint8_t>(msg);
    r.playStyle  = ListRead<uint8_t>(msg);
    r.players    = ListRead<uint8_t>(msg);
    r.males      = ListRead<uint8_t>(msg);
    r.maxPlayers = ListRead<uint8_t>(msg);
    r.song       = ListRead<int32_t>(msg);
    r.difficulty = ListRead<uint8_t>(msg);
    if (form == RoomRecordForm::WithHouse) {
        r.house = ListRead<uint8_t>(msg);
        // The kind and title follow only a nonzero flag. Reading them after a zero flag would eat
        // the start of the next record in a list.
        if (r.house != 0) {
            r.houseKind = ListRead<uint8_t>(msg);
            std::string title;
            msg >> title;
            r.houseTitle = HouseTitle(title);
        }
    }
    return r;
}

// The cut comes after the filter, so the 24-byte limit holds for whatever text the filter returns.
// Listed and added rooms are filtered; changed rooms and new settings are only cut.
std::string RoomListName(std::string_view name, bool filtered) {
    std::string kept = filtered ? CWordFilter().Filter(name) : std::string(name);
    return GbkTruncate(kept, CLobbyRoomList::NAME_BYTES);
}

bool ListWhole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("room list message %u (%s) came short; ignored", msg.GetID(), what);
        return false;
    }
    return true;
}

constexpr CodeText JOIN_REFUSALS[] = {
    {-6, "至少需要10级才可进入该房间，请继续加油吧"},
    {-4, "该舞台正在游戏中"},
    {-3, "密码输入错误"},
    {-2, "该舞台已满"},
    {-1, "该舞台不存在"},
};

}  // namespace

// Players are clamped to the six seats and males to the players, so the female count cannot go
// negative. With 4 players and 1 male, seats 0 to 2 are female, seat 3 is male and the last two
// are empty; with 8 players and 7 males all six are male.
std::array<RoomSeat, ROOM_CARD_SEATS> RoomSeats(int32_t players, int32_t males) {
    const int32_t p       = std::clamp(players, 0, ROOM_CARD_SEATS);
    const int32_t females = p - std::clamp(males, 0, p);
    std::array<RoomSeat, ROOM_CARD_SEATS> seats{};
    for (int32_t seat = 0; seat < ROOM_CARD_SEATS; ++seat) {
        seats[static_cast<size_t>(seat)] =
            seat < females ? RoomSeat::Female : seat < p ? RoomSeat::Male : RoomSeat::Empty;
    }
    return seats;
}

std::optional<const char*> RoomJoinRefusalText(int32_t reason) {
    // A reason without a row in the table, such as -5, ends as an empty optional, so a caller
    // never receives a null pointer inside a filled one.
    if (const char* const text = TextForCode(JOIN_REFUSALS, reason)) {
        return text;
    }
    return std::nullopt;
}

std::optional<RoomInvitation> ReadRoomInvitation(CMsg& msg) {
    RoomInvitation invitation;
    msg >> invitation.inviter;
    invitation.room       = ListRead<uint8_t>(msg);
    invitation.invitation = ListRead<uint8_t>(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("room invitation %u came short; ignored", msg.GetID());
        return std::nullopt;
    }
    if (invitation.room == 255) {
        return std::nullopt;
    }
    // Only an inviter with a player record can be recognised as blacklisted. Without a manager or
    // a record the invitation goes through.
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(invitation.inviter) : nullptr;
    if (known != nullptr && known->isBlacklisted != 0) {
        return std::nullopt;
    }
    return invitation;
}

// The fixed parts are converted to GBK one by one while the inviter's name is GBK already and is
// joined as it is; converting the finished sentence would convert the name twice.
std::string RoomInvitationQuestion(const RoomInvitation& invitation) {
    return Gbk("玩家") + invitation.inviter + Gbk("邀请你进入舞台") +
           std::to_string(invitation.room) + Gbk("游戏，是否同意？");
}

CLobbyRoomList::CLobbyRoomList(RoomOrder order, RoomRecordForm form)
    : m_order(order), m_form(form) {
    // Gives each record its number, 0 to 199, once and for all: a handler only overwrites a record
    // with one of the same number. That keeps numbers unique, which the lookups rely on.
    for (int i = 0; i < ROOMS; ++i) {
        m_table[i].number = static_cast<uint8_t>(i);
    }
}

// Searches by number instead of indexing, since after a Rebuild the record of room 5 need not be
// at position 5. The pointer is good only until the next sort.
CRoomListItem* CLobbyRoomList::Record(int32_t number) {
    for (CRoomListItem& r : m_table) {
        if (r.number == number) {
            return &r;
        }
    }
    return nullptr;
}

// Finds a record whatever its state, so a removed room is still returned, with state 0. Do not
// keep the pointer across a Rebuild, after which it may point at another room.
const CRoomListItem* CLobbyRoomList::FindRoom(int32_t number) const {
    for (const CRoomListItem& r : m_table) {
        if (r.number == number && number < ROOMS) {
            return &r;
        }
    }
    return nullptr;
}

// A list may arrive in several messages. Each part is stored at once, but the views are rebuilt
// only with the part whose `more` byte is 0. A room that the list does not name keeps the record
// it had.
bool CLobbyRoomList::OnRoomList(CMsg& msg) {
    m_lastStored.clear();
    const int32_t count = ListRead<int32_t>(msg);
    const uint8_t more  = ListRead<uint8_t>(msg);
    // Bounds the count before memory is reserved for it. A record takes at least 21 bytes, so with
    // 100 bytes left a count of 5 is refused and 4 goes on. The negative test must come before the
    // cast, which would turn -1 into a huge size.
    if (msg.IsBad() || count < 0 ||
        static_cast<size_t>(count) > msg.GetRemaining() / ROOM_RECORD_MIN_BYTES) {
        MRV_LOG_WARNING("room list promises %d rooms, %zu bytes remain; ignored", count,
                        msg.GetRemaining());
        return false;
    }
    // Records are gathered here first, so that a list breaking off in its last record has not
    // already changed the table with the earlier ones.
    std::vector<CRoomListItem> rooms;
    rooms.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        rooms.push_back(ReadRoomRecord(msg, m_form));
    }
    if (!ListWhole(msg, "room list")) {
        return false;
    }
    m_received = true;
    m_complete = more == 0;
    for (CRoomListItem& room : rooms) {
        // Numbers from 200 to 255 are passed over and not reported as stored. If a number occurs
        // twice, the later record wins and the number is reported twice.
        if (CRoomListItem* const r = Record(room.number); r != nullptr && room.number < ROOMS) {
            room.name = RoomListName(room.name, true);
            m_lastStored.push_back(room.number);
            *r        = std::move(room);
        }
    }
    if (more != 0) {
        return false;
    }
    Rebuild();
    return true;
}

bool CLobbyRoomList::OnRoomAdded(CMsg& msg) {
    m_lastStored.clear();
    CRoomListItem room = ReadRoomRecord(msg, m_form);
    if (!ListWhole(msg, "room added")) {
        return false;
    }
    // Counts as received even when the number turns out to be past the table.
    m_received = true;
    CRoomListItem* const r = room.number < ROOMS ? Record(room.number) : nullptr;
    if (r == nullptr) {
        return false;
    }
    room.name = RoomListName(room.name, true);
    m_lastStored.push_back(room.number);
    *r        = std::move(room);
    Rebuild();
    return true;
}

bool CLobbyRoomList::OnRoomChanged(CMsg& msg) {
    m_lastStored.clear();
    CRoomListItem room = ReadRoomRecord(msg, m_form);
    CRoomListItem* const r = room.number < ROOMS ? Record(room.number) : nullptr;
    // ListWhole is asked first so that a short message is logged even when its number matches no
    // record. The lookup before it changes nothing.
    if (!ListWhole(msg, "room changed") || r == nullptr) {
        return false;
    }
    room.name = RoomListName(room.name, false);
    m_lastStored.push_back(room.number);
    *r        = std::move(room);
    Rebuild();
    return true;
}

// Keeps the record in the table and only marks it as no room. Taking one entry out leaves the
// order of the others right, so no sort is needed and the remaining pointers of the waiting view
// stay valid.
bool CLobbyRoomList::OnRoomRemoved(CMsg& msg) {
    const uint8_t number = ListRead<uint8_t>(msg);
    CRoomListItem* const r = number < ROOMS ? Record(number) : nullptr;
    if (!ListWhole(msg, "room removed") || r == nullptr) {
        return false;
    }
    r->state = 0;
    std::erase_if(m_waitingView, [number](const CRoomListItem* w) { return w->number == number; });
    std::erase_if(m_allView, [number](const CRoomListItem& a) { return a.number == number; });
    return true;
}

bool CLobbyRoomList::OnRoomCounts(CMsg& msg) {
    const uint8_t number  = ListRead<uint8_t>(msg);
    const uint8_t players = ListRead<uint8_t>(msg);
    const uint8_t males   = ListRead<uint8_t>(msg);
    const uint8_t most    = ListRead<uint8_t>(msg);
    CRoomListItem* const r = number < ROOMS ? Record(number) : nullptr;
    if (!ListWhole(msg, "room counts") || r == nullptr) {
        return false;
    }
    r->players    = players;
    r->males      = males;
    r->maxPlayers = most;
    return true;
}

bool CLobbyRoomList::OnRoomSong(CMsg& msg) {
    const uint8_t number     = ListRead<uint8_t>(msg);
    const uint8_t raw        = ListRead<uint8_t>(msg);
    const int32_t song       = ListRead<int32_t>(msg);
    const uint8_t difficulty = ListRead<uint8_t>(msg);
    CRoomListItem* const r = number < ROOMS ? Record(number) : nullptr;
    if (!ListWhole(msg, "room song") || r == nullptr) {
        return false;
    }
    r->rawKind    = raw;
    r->song       = song;
    r->difficulty = difficulty;
    // Neither kind, song nor difficulty affects the order; the rebuild is needed because the view
    // of all rooms holds copies that would go on showing the old song.
    Rebuild();
    return true;
}

bool CLobbyRoomList::OnRoomSettings(CMsg& msg) {
    const uint8_t     number = ListRead<uint8_t>(msg);
    std::string       name;
    msg >> name;
    const uint8_t password   = ListRead<uint8_t>(msg);
    const uint8_t raw        = ListRead<uint8_t>(msg);
    const uint8_t teamMode   = ListRead<uint8_t>(msg);
    const uint8_t playStyle  = ListRead<uint8_t>(msg);
    const int32_t song       = ListRead<int32_t>(msg);
    const uint8_t difficulty = ListRead<uint8_t>(msg);
    std::string   houseTitle;
    // The title is on the wire only in this form. In the plain form, reading it would run past the
    // end and make a complete message count as short.
    if (m_form == RoomRecordForm::WithHouse) {
        msg >> houseTitle;
    }
    CRoomListItem* const r = number < ROOMS ? Record(number) : nullptr;
    if (!ListWhole(msg, "room settings") || r == nullptr) {
        return false;
    }
    if (m_form == RoomRecordForm::WithHouse) {
        r->houseTitle = HouseTitle(houseTitle);  // the house flag stays as the record has it
    }
    r->name       = RoomListName(name, false);
    r->password   = password;
    r->rawKind    = raw;
    r->teamMode   = teamMode;
    r->playStyle  = playStyle;
    r->song       = song;
    r->difficulty = difficulty;
    Rebuild();
    return true;
}

bool CLobbyRoomList::OnRoomMode(CMsg& msg) {
    const uint8_t number = ListRead<uint8_t>(msg);
    ListRead<uint8_t>(msg);  // the raw kind travels along; the song message keeps it
    const uint8_t teamMode  = ListRead<uint8_t>(msg);
    const uint8_t playStyle = ListRead<uint8_t>(msg);
    CRoomListItem* const r = number < ROOMS ? Record(number) : nullptr;
    if (!ListWhole(msg, "room mode") || r == nullptr) {
        return false;
    }
    r->teamMode  = teamMode;
    r->playStyle = playStyle;
    Rebuild();
    return true;
}

bool CLobbyRoomList::OnRoomBadge(CMsg& msg) {
    const uint8_t number = ListRead<uint8_t>(msg);
    const uint8_t badge  = ListRead<uint8_t>(msg);
    CRoomListItem* const r = number < ROOMS ? Record(number) : nullptr;
    if (!ListWhole(msg, "room badge") || r == nullptr) {
        return false;
    }
    // The badge decides the tier, so the room may move to another place in the rebuild. Its badge
    // value stays as the record has it.
    r->badge = badge;
    Rebuild();
    return true;
}

// Must run after a change to anything that the order, the waiting state or the copies depend on.
// It invalidates the pointers handed out by GetViewEntry and FindRoom.
void CLobbyRoomList::Rebuild() {
    // Diamond rooms first, then (in the hall) type-100 rooms, each tier by its value as an
    // unsigned number, the highest first; the rest by number.
    const bool hundred = m_order == RoomOrder::DiamondThenHundred;
    // Lower tiers come first. A type-100 room is in tier 1 only in the hall's order; in the other
    // it is in tier 2 and sorted by number like the rest.
    const auto tier    = [hundred](const CRoomListItem& r) {
        return r.badge == ROOM_BADGE_DIAMOND                 ? 0
               : hundred && r.badge == ROOM_BADGE_HUNDRED ? 1
                                                            : 2;
    };
    // Rooms equal in tier and badge value keep their present order, so they do not swap places
    // from one rebuild to the next. A value of -1 leads its tier in the hall, where it compares as
    // 4294967295, but falls behind 0 in the lobby.
    std::stable_sort(m_table.begin(), m_table.end(),
                     [&tier, hundred](const CRoomListItem& a, const CRoomListItem& b) {
                         const int ta = tier(a);
                         const int tb = tier(b);
                         if (ta != tb) {
                             return ta < tb;
                         }
                         if (ta == 2) {
                             return a.number < b.number;
                         }
                         // The hall's values are unsigned; the lobby's signed.
                         return hundred ? static_cast<uint32_t>(a.badgeValue) >
                                              static_cast<uint32_t>(b.badgeValue)
                                        : a.badgeValue > b.badgeValue;
                     });
    // The views are filled only after the sort: a pointer taken earlier would still point at the
    // same slot, but the slot could hold a different room.
    m_allView.clear();
    m_waitingView.clear();
    for (const CRoomListItem& r : m_table) {
        if (r.state != 0) {
            m_allView.push_back(r);
        }
        if (r.state == 1) {
            m_waitingView.push_back(&r);
        }
    }
}

int32_t CLobbyRoomList::GetViewSize() const {
    return static_cast<int32_t>(m_showAll ? m_allView.size() : m_waitingView.size());
}

// The entry lies either in the copies or in the table itself, so it should be used at once and not
// kept until another message is handled.
const CRoomListItem* CLobbyRoomList::GetViewEntry(int32_t index) const {
    if (index < 0 || index >= GetViewSize()) {
        return nullptr;
    }
    return m_showAll ? &m_allView[static_cast<size_t>(index)]
                     : m_waitingView[static_cast<size_t>(index)];
}

// Keeps the last page full where there are enough rooms. With 8 rooms a wish for 5 becomes 2,
// showing positions 2 to 7; with 4 rooms the limit would be -2 and becomes 0.
int32_t CLobbyRoomList::ClampFirst(int32_t first) const {
    const int32_t size = GetViewSize();
    if (first >= size - PAGE_ROWS) {
        first = size - PAGE_ROWS;
    }
    return std::max(first, 0);
}

// The order of the waiting view decides between several matches, so diamond rooms are offered
// first. Passing the numbers already tried in `skip` makes a repeated search move on to the next
// match.
int32_t CLobbyRoomList::PickQuickJoin(const RoomQuickFilter& f,
                                      const std::set<uint8_t>& skip) const {
    for (const CRoomListItem* const r : m_waitingView) {
        if (skip.contains(r->number)) {
            continue;
        }
        const bool open = r->players < r->maxPlayers && r->password == 0;
        bool       pass = false;
        // ANY_BATTLE here and ANY_NORMAL below look at the room's kind alone; the other choices
        // also want a free place and no password. For kind 1, team mode 3, a room of raw kind 1
        // and team mode 3 with 4 of 6 players and no password passes.
        if (f.kind == 1) {
            pass = f.teamMode == RoomQuickFilter::ANY_BATTLE
                       ? r->rawKind == 1
                       : r->rawKind == 1 &&
                             (f.teamMode == RoomQuickFilter::ANY || f.teamMode == r->teamMode) &&
                             open;
        } else if (f.kind == 0) {
            pass = f.teamMode == RoomQuickFilter::ANY_NORMAL
                       ? r->rawKind == 0
                       : open && (f.teamMode == RoomQuickFilter::ANY ||
                                  (r->teamMode == f.teamMode && r->playStyle == f.playStyle &&
                                   r->rawKind != 1));
        } else {
            pass = true;
        }
        if (pass) {
            return r->number;
        }
    }
    return -1;
}

int32_t CLobbyRoomList::PickHallQuickJoin(const HallQuickSearch& s, int32_t level,
                                          const std::set<uint8_t>& skip) const {
    using S = HallQuickSearch;
    const uint8_t T = s.team;
    for (const CRoomListItem* const r : m_waitingView) {
        if (skip.contains(r->number)) {
            continue;
        }
        const uint8_t K     = r->rawKind;
        const bool    open  = r->players < r->maxPlayers && r->password == 0;
        // An exact match of team and note codes on an open room; the cases below add which raw
        // kinds may use it.
        const bool    named = r->teamMode == T && r->playStyle == s.note && open;
        bool          take  = false;
        switch (s.gameMode) {
            case 0:
                take = (K == 0 && T == S::ANY_NORMAL) || (T == S::ANY && open) ||
                       (named && K != 1 && K != 3);
                break;
            case 1:
                take = (K == 1 && T == S::ANY_SKY && level >= S::SKY_LEVEL && s.kind == 1) ||
                       (T == S::ANY && open) || (named && K == 1);
                break;
            case 2:
                // An open room of another kind is no monster hunt: the kind is tested too.
                take = (K == 2 && T == S::MONSTER && s.kind == 2) ||
                       (T == S::MONSTER && K == 2 && open) || (named && K == 2);
                break;
            case 3:
                // Likewise no open room of another kind is a dazzle room.
                take = (K == 3 && s.kind == 4) || (T == S::ANY && K == 3 && open) ||
                       (named && K == 3);
                break;
            default:
                take = true;
                break;
        }
        // The level is tested on the first room taken, not while choosing. At level 7, if that
        // room is of raw kind 1, the answer is -1 even when a later room would have matched.
        if (take) {
            // A sky-dance room wants level 10: the search ends without a room.
            return K == 1 && level < S::SKY_LEVEL ? -1 : r->number;
        }
    }
    return -1;
}
