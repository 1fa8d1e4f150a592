// The rankings' rows and pages. Every row is read field by field from its fixed layout into our
// own record, never copied as bytes; a count is believed only as far as the body carries rows,
// and a reply keeps at most the ten rows of one page.

#include "gamedata/player/RankRecords.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// An Integrate row holds the name at 0, the head at 17, the marker at 20, seven values from 24,
// then the two ranks at 52 and 56, so it ends at 60. As the longest fixed row it also sizes the
// buffer in ReadRankRecord.
constexpr size_t RANK_INTEGRATE_BYTES = 60;
// Rank 4, name 17 and head 1 make 22 bytes, two bytes are skipped, and two numbers at 24 and 28
// end the row at 32. The long form adds one more number at 32.
constexpr size_t RANK_SHORT_BYTES     = 32;
constexpr size_t RANK_LONG_BYTES      = 36;
constexpr size_t RANK_NAME_BYTES      = RANK_NAME_FIELD - 1;
// An Intimate row at its smallest: rank, two empty names, head, marker, intimacy.
constexpr size_t  RANK_INTIMATE_MIN_BYTES = 4 + 1 + 1 + 1 + 4 + 4;
constexpr int16_t RANK_TOP_LEVEL          = 198;

// Entry n is the least charm of level n. The entries must stay in ascending order, because the
// lookup is a binary search, and their number sets the top level: 49 entries give 0 to 48.
constexpr int32_t RANK_CHARM_STEPS[] = {
    0,     15,    90,    180,   300,   450,   630,   840,   1080,  1350,  1650,  1980,  2340,
    3640,  4200,  4800,  5400,  6120,  6840,  7600,  8400,  9240,  10120, 11040, 12000, 13020,
    14120, 15320, 16640, 18100, 19720, 21520, 23520, 25740, 28200, 30920, 33920, 37220, 40840,
    44800, 49120, 53820, 58920, 64440, 70400, 76820, 83720, 91120, 99040,
};
static_assert(std::size(RANK_CHARM_STEPS) == 49);

// Read like the charm table: an intimacy of 1000 is exactly entry 11 and so level 11, while 999 is
// still level 10.
constexpr int32_t RANK_INTIMACY_STEPS[] = {
    0,    30,   80,   140,  210,  290,  380,  480,  590,  710,  840,  1000, 1180,
    1380, 1600, 2140, 2480, 2860, 3280, 3740, 4300, 4960, 5720, 6580, 7540,
};
static_assert(std::size(RANK_INTIMACY_STEPS) == 25);

struct RankWire {
    uint16_t request;
    uint16_t reply;
};
// Indexed by the number of the RankKind, so the pairs must follow the order of the enumeration. A
// kind added without its pair here would get the ids 0 and 0.
constexpr RankWire RANK_WIRE[RANK_KINDS] = {
    {MSG_RANK_INTEGRATE_PAGE, MSG_RANK_INTEGRATE_PAGE_ACK},
    {MSG_RANK_LEVEL_PAGE, MSG_RANK_LEVEL_PAGE_ACK},
    {MSG_RANK_ANGEL_PAGE, MSG_RANK_ANGEL_PAGE_ACK},
    {MSG_RANK_WIN_PAGE, MSG_RANK_WIN_PAGE_ACK},
    {MSG_RANK_CHARM_PAGE, MSG_RANK_CHARM_PAGE_ACK},
    {MSG_RANK_ONLINE_PAGE, MSG_RANK_ONLINE_PAGE_ACK},
    {MSG_RANK_FAMOUS_PAGE, MSG_RANK_FAMOUS_PAGE_ACK},
    {MSG_RANK_ADMIRE_PAGE, MSG_RANK_ADMIRE_PAGE_ACK},
    {MSG_RANK_INTIMATE_PAGE, MSG_RANK_INTIMATE_PAGE_ACK},
};

// Puts the number together from its lowest byte up, so neither the alignment of the row nor the
// byte order of the machine matters. The shifts are done unsigned, since the top byte may reach
// the sign bit.
int32_t RankInt(const uint8_t* at) {
    const uint32_t bits = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                          static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    return static_cast<int32_t>(bits);
}

// A 17-byte name field: up to its zero, and 16 bytes when it has none.
std::string RankName(const uint8_t* at) {
    size_t length = 0;
    // The length is tested before the byte is read, so a name without a zero stops at 16 and the
    // 17th byte is never looked at.
    while (length < RANK_NAME_BYTES && at[length] != 0) {
        ++length;
    }
    return GbkTruncate(std::string_view(reinterpret_cast<const char*>(at), length),
                       RANK_NAME_BYTES);
}

// The level of a table whose level 0 starts at its entry 0: the last entry at or below the value.
int32_t RankStepLevel(const int32_t* first, const int32_t* last, int32_t value) {
    // The search skips entry 0, so a value below entry 1, even a negative one, gives level 0 and
    // never -1. A charm of 100 finds 180 at index 3 as the first entry above it, which makes level
    // 2; a value past the last entry finds the end and gets the top level.
    const int32_t* const above = std::upper_bound(first + 1, last, value);
    return static_cast<int32_t>(above - first) - 1;
}

// Reads a row of varying length, as the two names are strings of the message and not fixed fields.
// The bad mark is tested once after all the fields, and `out` is written only after that, so a
// cut-off row leaves the caller's record as it was.
bool RankIntimateRow(CMsg& msg, RankRecord* out) {
    RankRecord row;
    msg.ReadData(&row.rank, sizeof row.rank);
    msg >> row.name >> row.secondName;
    msg.ReadData(&row.head, sizeof row.head);
    msg.ReadData(&row.marker, sizeof row.marker);
    msg.ReadData(&row.value, sizeof row.value);
    if (msg.IsBad()) {
        return false;
    }
    // Longer names do not fit the 17-byte fields: cut on a character.
    row.name       = GbkTruncate(row.name, RANK_NAME_BYTES);
    row.secondName = GbkTruncate(row.secondName, RANK_NAME_BYTES);
    *out           = std::move(row);
    return true;
}

}  // namespace

// The 0 for Intimate must not be used as a divisor: ReadRankPage takes RANK_INTIMATE_MIN_BYTES for
// that kind instead.
size_t RankRecordSize(RankKind kind) {
    switch (kind) {
        case RankKind::Integrate:
            return RANK_INTEGRATE_BYTES;
        case RankKind::Angel:
        case RankKind::Win:
            return RANK_LONG_BYTES;
        case RankKind::Intimate:
            return 0;
        default:
            return RANK_SHORT_BYTES;
    }
}

// Trusts the caller for the length: `bytes` must hold the full row of the kind, as nothing is
// checked here. Intimate must not come this way, because it would be read as a 32-byte row.
// Integrate starts with the name and ends with the ranks; the other layouts start with the rank.
RankRecord ParseRankRecord(RankKind kind, const uint8_t* bytes) {
    RankRecord row;
    if (kind == RankKind::Integrate) {
        row.name   = RankName(bytes);
        row.head   = bytes[17];
        row.marker = RankInt(bytes + 20);
        for (int32_t i = 0; i < RANK_VALUES; ++i) {
            // The last value, i = 6, lies at 24 + 24 = 48 and ends at 52, where the rank begins.
            row.values[static_cast<size_t>(i)] = RankInt(bytes + 24 + 4 * i);
        }
        row.rank     = RankInt(bytes + 52);
        row.previous = RankInt(bytes + 56);
        return row;
    }
    row.rank = RankInt(bytes);
    row.name = RankName(bytes + 4);
    // The name field starts at 4 and takes 17 bytes, so the head follows at 21 and the next number
    // at 24.
    row.head = bytes[21];
    if (kind == RankKind::Level) {
        row.value  = RankInt(bytes + 24);  // experience before the marker in this layout
        row.marker = RankInt(bytes + 28);
        return row;
    }
    row.marker = RankInt(bytes + 24);
    row.value  = RankInt(bytes + 28);
    // Only Angel and Win rows have these four bytes; for the 32-byte kinds offset 32 is already
    // past the row.
    if (RankRecordSize(kind) == RANK_LONG_BYTES) {
        row.second = RankInt(bytes + 32);
    }
    return row;
}

// Gives every kind one way in. For the fixed kinds the whole row is read first and taken apart
// only when it arrived complete, so `out` stays untouched on failure.
bool ReadRankRecord(CMsg& msg, RankKind kind, RankRecord* out) {
    if (kind == RankKind::Intimate) {
        return RankIntimateRow(msg, out);
    }
    const size_t size                        = RankRecordSize(kind);
    uint8_t      bytes[RANK_INTEGRATE_BYTES] = {};
    msg.ReadData(bytes, size);  // a short body marks the message bad
    if (msg.IsBad()) {
        return false;
    }
    *out = ParseRankRecord(kind, bytes);
    return true;
}

RankPageReply ReadRankPage(CMsg& msg, RankKind kind) {
    RankPageReply reply;
    int32_t       count = 0;
    // Intimate sends its count in four bytes, the others in one, so only an Intimate count can be
    // negative or above 255.
    if (kind == RankKind::Intimate) {
        msg.ReadData(&count, sizeof count);
    } else {
        uint8_t small = 0;
        msg.ReadData(&small, sizeof small);
        count = small;
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("ranking reply %u has no row count; ignored", msg.GetID());
        reply.cut = true;
        return reply;
    }
    const size_t rowBytes =
        kind == RankKind::Intimate ? RANK_INTIMATE_MIN_BYTES : RankRecordSize(kind);
    // An upper limit on the rows the rest of the body can hold. With 100 bytes left and 32-byte
    // rows it is 3, so a promised 10 is lowered to 3 and the reply marked as cut. Intimate rows
    // are counted at their smallest, 15 bytes, so longer names can still end the body inside the
    // loop.
    const size_t fits = msg.GetRemaining() / rowBytes;
    if (count < 0 || static_cast<size_t>(count) > fits) {
        MRV_LOG_WARNING("ranking reply %u promises %d rows, its %zu bytes hold at most %zu",
                        msg.GetID(), count, msg.GetRemaining(), fits);
        reply.cut = true;
        // The negative count is raised to 0 before the cast, which would otherwise turn it into a
        // huge size.
        count     = static_cast<int32_t>(std::min(fits, static_cast<size_t>(std::max(count, 0))));
    }
    for (int32_t p = 0; p < count; ++p) {
        RankRecord row;
        if (!ReadRankRecord(msg, kind, &row)) {
            MRV_LOG_WARNING("ranking reply %u: row %d is cut off by the body; the rest is dropped",
                            msg.GetID(), p);
            reply.cut = true;
            break;
        }
        if (p < RANK_PAGE_ROWS) {  // more than a page is read, never filed under the next
            reply.rows.push_back(std::move(row));
        }
    }
    return reply;
}

// Needs the kind from outside, because the reply is read without finding one in it;
// CRankRequests::AnswerOwnPlace supplies it. For a result other than 0 no row is read and the
// record keeps its defaults.
std::optional<RankOwnPlace> ReadRankOwnPlace(CMsg& msg, RankKind kind) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("own place reply %u is short; ignored", msg.GetID());
        return std::nullopt;
    }
    RankOwnPlace place;
    place.ranked = result == 0;
    if (place.ranked && !ReadRankRecord(msg, kind, &place.record)) {
        MRV_LOG_WARNING("own place reply %u: the row of ranking %d is cut off; ignored",
                        msg.GetID(), static_cast<int32_t>(kind));
        return std::nullopt;
    }
    return place;
}

// The kind indexes the table unchecked, here and in RankPageReplyId, so a raw number has to pass
// IsRankKind before it is cast.
uint16_t RankPageRequestId(RankKind kind) {
    return RANK_WIRE[static_cast<size_t>(kind)].request;
}

uint16_t RankPageReplyId(RankKind kind) {
    return RANK_WIRE[static_cast<size_t>(kind)].reply;
}

// Searches the reply ids only: a request id, like any id outside the table, gives nullopt.
std::optional<RankKind> RankKindOfReply(uint16_t id) {
    for (int32_t k = 0; k < RANK_KINDS; ++k) {
        if (RANK_WIRE[k].reply == id) {
            return static_cast<RankKind>(k);
        }
    }
    return std::nullopt;
}

// --- levels -------------------------------------------------------------------------------------

int32_t CharmLevel(int32_t charm) {
    return RankStepLevel(std::begin(RANK_CHARM_STEPS), std::end(RANK_CHARM_STEPS), charm);
}

int32_t IntimacyLevel(int32_t intimacy) {
    return RankStepLevel(std::begin(RANK_INTIMACY_STEPS), std::end(RANK_INTIMACY_STEPS), intimacy);
}

int32_t FameLevel(int32_t fame) {
    return Level80OfPoints(fame);
}

int32_t PlayerLevelOfExperience(int32_t experience) {
    // Raises a lower result to 1, so that LevelProgressText never asks for the threshold of a
    // level below 1.
    return std::max<int32_t>(1, LevelOfExperience(experience));
}

std::string LevelProgressText(int32_t experience) {
    const int32_t level = PlayerLevelOfExperience(experience);
    // Kept as doubles so that the division below keeps its fraction. With thresholds of 200 and
    // 600, for example, an experience of 350 gives 150 / 400, shown as 37.50%.
    const double  from  = ExperienceOfLevel(level);
    const double  to    = ExperienceOfLevel(level + 1);
    // The top level has no next threshold: it is full.
    const double progress =
        level >= RANK_TOP_LEVEL || to <= from ? 100.0 : (experience - from) / (to - from) * 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%0.2f%%", progress);
    return text;
}

// --- caches and requests ----------------------------------------------------------------------

void CRankPageCache::Store(int32_t index, const RankRecord& record) {
    // The index is the 0-based place in the whole ranking, not in the page: page 3 starts at index
    // 30, which is the row IsPageMissing looks for.
    m_rows.try_emplace(index, record);
}

// The pointer stays valid while further rows are stored, since a map does not move its entries.
const RankRecord* CRankPageCache::Find(int32_t index) const {
    const auto it = m_rows.find(index);
    return it != m_rows.end() ? &it->second : nullptr;
}

// The parsed page reply carries no page number, so the order of asking is what tells the page.
// Each request sent must be noted here exactly once, or later replies are filed under the wrong
// page.
void CRankRequests::AskPage(RankKind kind, int32_t page) {
    m_pages[static_cast<size_t>(kind)].push_back(page);
}

// Takes the oldest page off the queue. Call it once for a cut reply too: if pages 0 and 5 were
// asked for and the first reply is skipped, the second would be taken for page 0.
std::optional<int32_t> CRankRequests::AnswerPage(RankKind kind) {
    std::deque<int32_t>& asked = m_pages[static_cast<size_t>(kind)];
    if (asked.empty()) {
        return std::nullopt;
    }
    const int32_t page = asked.front();
    asked.pop_front();
    return page;
}

// One queue serves all the kinds, because here the kind itself is what the reply has to be matched
// with.
void CRankRequests::AskOwnPlace(RankKind kind) {
    m_ownPlaces.push_back(kind);
}

std::optional<RankKind> CRankRequests::AnswerOwnPlace() {
    if (m_ownPlaces.empty()) {
        return std::nullopt;
    }
    const RankKind kind = m_ownPlaces.front();
    m_ownPlaces.pop_front();
    return kind;
}

// --- the paging bar -----------------------------------------------------------------------------

int32_t CRankPaging::RowLimit() const {
    return m_kind == RankKind::Integrate ? m_total : RANK_ROW_LIMIT;
}

int32_t CRankPaging::LastPageIndex() const {
    const int32_t rows = RowLimit();
    // Rounds to the page of the last row: 500 rows end on page 49, 101 rows on page 10 and 100
    // rows on page 9. An empty ranking still has page 0.
    return rows > 0 ? (rows - 1) / RANK_PAGE_ROWS : 0;
}

// Compares the 1-based labels, so callers pass the last page index plus 1. It has to run after
// m_groupStart is set, as the labels come from it.
void CRankPaging::GreyPast(int32_t lastLabel) {
    for (int32_t i = 0; i < RANK_BUTTONS; ++i) {
        m_grey[static_cast<size_t>(i)] = GetLabel(i) > lastLabel;
    }
}

bool CRankPaging::IsGrey(int32_t button) const {
    return button >= 0 && button < RANK_BUTTONS && m_grey[static_cast<size_t>(button)];
}

// The Integrate total is left alone, so it survives a change of tab and back.
void CRankPaging::SelectTab(RankKind kind) {
    m_kind       = kind;
    m_groupStart = 0;
    m_selected   = 0;
    m_grey       = {};
}

bool CRankPaging::ChooseButton(int32_t button) {
    if (button < 0 || button >= RANK_BUTTONS) {
        return false;
    }
    const int32_t firstRank = RANK_PAGE_ROWS * (m_groupStart + button) + 1;
    if (firstRank < RowLimit()) {
        m_selected = button;
    }
    return true;  // the shown page again, whether or not the choice moved
}

bool CRankPaging::FirstPage() {
    if (GetShownPage() == 0) {
        return false;
    }
    m_groupStart = 0;
    m_selected   = 0;
    m_grey       = {};
    return true;
}

bool CRankPaging::LeftPage() {
    if (GetShownPage() == 0) {
        return false;
    }
    // A group after the Integrate tab's last-group moves may start below 5: never below 0.
    m_groupStart = std::max(0, m_groupStart - RANK_BUTTONS);
    m_grey       = {};
    return true;
}

bool CRankPaging::RightPage() {
    const int32_t last = LastPageIndex();
    if (m_kind != RankKind::Integrate) {
        // With 500 rows the last index is 49, so the last group starts at 45 and any page from
        // there on has nothing to its right. The chosen button is kept: page 42 moves to 47.
        if (GetShownPage() >= last - 4) {
            return false;
        }
        m_groupStart += RANK_BUTTONS;
        GreyPast(last + 1);
        return true;
    }
    // With 123 rows the last index is 12. From page 8 the next group would reach it, so the bar
    // starts at 12 - 4 = 8 with button 4 chosen, which is page 12. From page 2 it only steps on to
    // page 7.
    if (last <= GetShownPage() + RANK_BUTTONS) {
        // The next group would reach the end: the bar ends on the last page.
        m_groupStart = std::max(0, last - (RANK_BUTTONS - 1));
        m_selected   = last - m_groupStart;
    } else {
        m_groupStart += RANK_BUTTONS;
    }
    GreyPast(last + 1);
    return true;
}

bool CRankPaging::LastPage() {
    const int32_t last = LastPageIndex();
    if (m_kind != RankKind::Integrate) {
        if (GetShownPage() >= last - 4) {
            return false;
        }
        // Moves the group, not the choice: with button 2 chosen the shown page becomes 45 + 2 =
        // 47.
        m_groupStart = last - (RANK_BUTTONS - 1);
        GreyPast(last + 1);
        return true;
    }
    // A short ranking keeps its first group rather than a group before page 0.
    m_groupStart = std::max(0, m_total / RANK_PAGE_ROWS - (RANK_BUTTONS - 1));
    GreyPast(last + 1);
    return true;
}
