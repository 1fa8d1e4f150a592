#pragma once

// The nine server rankings as the ranking screen reads them: the row records of the page
// replies and of the own-place reply, read field by field from their fixed layouts, the page
// caches, the level lookups of the ranking columns, and the paging bar's arithmetic. Nothing
// here draws; the web state puts the results on its lists.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CMsg;

enum class RankKind : int32_t {
    Integrate = 0,
    Level,
    Angel,
    Win,
    Charm,
    Online,
    Famous,
    Admire,
    Intimate,
};
constexpr int32_t RANK_KINDS      = 9;
constexpr int32_t RANK_PAGE_ROWS  = 10;
constexpr int32_t RANK_NAME_FIELD = 17;   // a name of at most 16 bytes and its zero
constexpr int32_t RANK_ROW_LIMIT  = 500;  // rows of every ranking but Integrate
constexpr int32_t RANK_BUTTONS    = 5;    // number buttons of the paging bar
constexpr int32_t RANK_VALUES     = 7;    // values of an Integrate row

inline bool IsRankKind(int32_t kind) {
    return kind >= 0 && kind < RANK_KINDS;
}

// One row of any ranking, in our own form.
struct RankRecord {
    int32_t                          rank = 0;
    std::string                      name;        // GBK, at most 16 bytes, blanks kept
    std::string                      secondName;  // Intimate: the partner
    uint8_t                          head   = 0;  // non-zero: the green head
    int32_t                          marker = 0;  // 0: a blank row
    int32_t                          value = 0;  // the score; Level: experience; Intimate: intimacy
    int32_t                          second = 0;    // the 36-byte rows' second value
    std::array<int32_t, RANK_VALUES> values{};      // Integrate
    int32_t                          previous = 0;  // Integrate: the rank before
};

// Bytes of a kind's row on the wire; 0 for Intimate, whose rows are read field by field.
size_t RankRecordSize(RankKind kind);
// A fixed-size row from its bytes (RankRecordSize of them).
RankRecord ParseRankRecord(RankKind kind, const uint8_t* bytes);
// The kind's row from the message; false (logged) when the body cuts it off.
bool ReadRankRecord(CMsg& msg, RankKind kind, RankRecord* out);

// A page reply: the rows it carries (at most ten are kept), and whether the body broke off.
struct RankPageReply {
    std::vector<RankRecord> rows;
    bool                    cut = false;
};
RankPageReply ReadRankPage(CMsg& msg, RankKind kind);

// 55015: ranked with the kind's row, or not ranked; nothing for a cut-off reply (logged).
struct RankOwnPlace {
    bool       ranked = false;
    RankRecord record;
};
std::optional<RankOwnPlace> ReadRankOwnPlace(CMsg& msg, RankKind kind);

// Ids of a kind's page request and reply; the kind a page reply id answers.
uint16_t                RankPageRequestId(RankKind kind);
uint16_t                RankPageReplyId(RankKind kind);
std::optional<RankKind> RankKindOfReply(uint16_t id);

// The levels the columns show.
int32_t     CharmLevel(int32_t charm);                    // 0..48
int32_t     FameLevel(int32_t fame);                      // 1..80
int32_t     IntimacyLevel(int32_t intimacy);              // 0..24
int32_t     PlayerLevelOfExperience(int32_t experience);  // 1..198
std::string LevelProgressText(int32_t experience);        // "37.50%"; the top level "100.00%"

// A ranking's pages, kept for the visit: a page once received is never asked for again.
class CRankPageCache {
public:
    // Keeps a row already there.
    void              Store(int32_t index, const RankRecord& record);
    const RankRecord* Find(int32_t index) const;
    bool   IsPageMissing(int32_t page) const { return Find(page * RANK_PAGE_ROWS) == nullptr; }
    size_t GetSize() const { return m_rows.size(); }

private:
    std::map<int32_t, RankRecord> m_rows;
};

// The requests on their way: each reply answers the oldest of its kind.
class CRankRequests {
public:
    void                    AskPage(RankKind kind, int32_t page);
    std::optional<int32_t>  AnswerPage(RankKind kind);  // the page asked for; none unasked
    void                    AskOwnPlace(RankKind kind);
    std::optional<RankKind> AnswerOwnPlace();

private:
    std::array<std::deque<int32_t>, RANK_KINDS> m_pages;
    std::deque<RankKind>                        m_ownPlaces;
};

// The paging bar: a group of five number buttons, which one is chosen, and the label of each.
// Every move answers whether the shown page is to be shown or asked for.
class CRankPaging {
public:
    void SetIntegrateTotal(int32_t total) { m_total = total; }

    void SelectTab(RankKind kind);  // page 0, labels 1..5
    bool ChooseButton(int32_t button);
    bool FirstPage();
    bool LeftPage();
    bool RightPage();
    bool LastPage();

    RankKind GetKind() const { return m_kind; }
    int32_t  GetShownPage() const { return m_groupStart + m_selected; }
    int32_t  GetGroupStart() const { return m_groupStart; }
    int32_t  GetSelected() const { return m_selected; }
    int32_t  GetLabel(int32_t button) const { return m_groupStart + 1 + button; }
    bool     IsGrey(int32_t button) const;
    int32_t  GetIntegrateTotal() const { return m_total; }

private:
    int32_t RowLimit() const;
    int32_t LastPageIndex() const;  // 0-based
    void    GreyPast(int32_t lastLabel);

    RankKind                       m_kind       = RankKind::Integrate;
    int32_t                        m_groupStart = 0;
    int32_t                        m_selected   = 0;
    int32_t                        m_total      = 0;
    std::array<bool, RANK_BUTTONS> m_grey{};
};
