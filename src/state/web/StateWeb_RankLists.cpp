// The rankings' replies and lists. A page reply is filed under the page its request asked for
// and drawn only while that kind and page are shown; a list always shows the ten rows of one
// page, so the rows a short page lacks are blanked. The own place is read by the kind of the
// oldest own-place request still unanswered.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "2DControl/CtlListCtrl.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/RankRecords.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/web/StateWeb.h"
#include "state/web/StateWeb_local.h"

using namespace web;

namespace {

constexpr uint32_t RANK_UP_COLOUR       = 0xFFDD0000u;
constexpr uint32_t RANK_DOWN_COLOUR     = 0xFF00981Bu;
constexpr uint32_t RANK_SUPER_COLOUR    = 0xFFFF7600u;
constexpr int32_t  RANK_LAST_PLAIN      = 190;
constexpr int32_t  RANK_LAST_EMBLEM     = 195;
constexpr int32_t  RANK_LEVEL_COLUMN    = 4;
constexpr int32_t  RANK_CHANGE_COLUMN   = 2;
constexpr int32_t  RANK_PROGRESS_COLUMN = 6;

// Levels 191..195 show their sign instead of a number.
constexpr const char* RANK_EMBLEMS[] = {"StateWeb\\key.an", "StateWeb\\stone.an",
                                        "StateWeb\\star.an", "StateWeb\\moon.an",
                                        "StateWeb\\sun.an"};

std::string RankNumber(int32_t value) {
    return std::to_string(value);
}

std::string RankTrim(const std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Makes sure the list has the row; a list without columns has none.
bool RankEnsureRow(Ctl2D::CCtlReportList& list, int32_t row) {
    while (list.GetItemCount() <= row) {
        if (list.AddItem("") < 0) {
            return false;
        }
    }
    return true;
}

void RankText(Ctl2D::CCtlReportList& list, int32_t row, int32_t column, const std::string& text,
              uint32_t colour = 0) {
    list.SetItemText(row, column, text.c_str(), 0, colour);
}

}  // namespace

void CStateWeb::SetRankPicture(Ctl2D::CCtlReportList& list, int32_t row, int32_t column,
                               const TexFrame& picture) {
    const DevRect rect{picture.left, picture.top, picture.right, picture.bottom};
    list.SetCellPicture(row, column, picture.texture, &rect, picture.flag != 0);
}

void CStateWeb::FillRankRow(Ctl2D::CCtlReportList& list, int32_t row, RankKind kind,
                            const RankRecord& record) {
    if (!RankEnsureRow(list, row)) {
        return;
    }
    SetRankPicture(list, row, 0, m_rankPics[record.head != 0 ? PIC_HEAD_GREEN : PIC_HEAD_RED]);
    if (record.rank >= 1 && record.rank <= 3) {
        SetRankPicture(list, row, 1,
                       m_rankPics[PIC_NUMBER_1 + static_cast<size_t>(record.rank - 1)]);
        RankText(list, row, 1, "");
    } else {
        SetRankPicture(list, row, 1, m_rankPics[PIC_EMPTY]);
        RankText(list, row, 1, RankNumber(record.rank));
    }
    const std::string name = RankTrim(record.name);
    switch (kind) {
        case RankKind::Integrate: {
            // Both ranks come from the server, so the change is taken wide.
            const int64_t change = int64_t{record.previous} - record.rank;
            if (change > 0) {
                RankText(list, row, RANK_CHANGE_COLUMN, Gbk("↑") + std::to_string(change),
                         RANK_UP_COLOUR);
            } else if (change < 0) {
                RankText(list, row, RANK_CHANGE_COLUMN, Gbk("↓") + std::to_string(-change),
                         RANK_DOWN_COLOUR);
            } else {
                RankText(list, row, RANK_CHANGE_COLUMN, "-");
            }
            RankText(list, row, 3, name);
            for (int32_t i = 0; i < RANK_VALUES; ++i) {
                const int32_t value = record.values[static_cast<size_t>(i)];
                RankText(list, row, 4 + i, value == 0 ? Gbk("未上榜") : RankNumber(value));
            }
            break;
        }
        case RankKind::Level: {
            RankText(list, row, 2, name);
            const int32_t level = PlayerLevelOfExperience(record.value);
            RankText(list, row, RANK_LEVEL_COLUMN, "");
            if (level > RANK_LAST_PLAIN && level <= RANK_LAST_EMBLEM) {
                list.SetCellAnimation(row, RANK_LEVEL_COLUMN,
                                      RANK_EMBLEMS[level - RANK_LAST_PLAIN - 1]);
            } else if (level <= RANK_LAST_PLAIN) {
                SetRankPicture(list, row, RANK_LEVEL_COLUMN, m_rankPics[PIC_EMPTY]);
                RankText(list, row, RANK_LEVEL_COLUMN, RankNumber(level));
            } else {
                SetRankPicture(list, row, RANK_LEVEL_COLUMN, m_rankPics[PIC_EMPTY]);
                RankText(list, row, RANK_LEVEL_COLUMN, "S" + RankNumber(level - RANK_LAST_EMBLEM));
                RankText(list, row, 2, name, RANK_SUPER_COLOUR);
            }
            RankText(list, row, RANK_PROGRESS_COLUMN, LevelProgressText(record.value));
            break;
        }
        case RankKind::Angel:
        case RankKind::Win:
            RankText(list, row, 2, name);
            RankText(list, row, 3, RankNumber(record.value));
            RankText(list, row, 4, RankNumber(record.second));
            break;
        case RankKind::Charm:
            RankText(list, row, 2, name);
            RankText(list, row, 3, RankNumber(CharmLevel(record.value)));
            RankText(list, row, 4, RankNumber(record.value));
            break;
        case RankKind::Famous:
            RankText(list, row, 2, name);
            RankText(list, row, 3, RankNumber(FameLevel(record.value)));
            RankText(list, row, 4, RankNumber(record.value));
            break;
        case RankKind::Online:
        case RankKind::Admire:
            RankText(list, row, 2, name);
            RankText(list, row, 3, RankNumber(record.value));
            break;
        case RankKind::Intimate:
            RankText(list, row, 2, name);
            RankText(list, row, 3, RankTrim(record.secondName));
            RankText(list, row, 4, RankNumber(IntimacyLevel(record.value)));
            RankText(list, row, 5, RankNumber(record.value));
            break;
    }
}

void CStateWeb::BlankRankRow(Ctl2D::CCtlReportList& list, int32_t row, RankKind kind) {
    if (!RankEnsureRow(list, row)) {
        return;
    }
    SetRankPicture(list, row, 0, m_rankPics[PIC_EMPTY]);
    SetRankPicture(list, row, 1, m_rankPics[PIC_EMPTY]);
    if (kind == RankKind::Level) {
        SetRankPicture(list, row, RANK_LEVEL_COLUMN, m_rankPics[PIC_EMPTY]);
    }
    for (int32_t column = 1; column <= RankRowOf(kind).lastColumn; ++column) {
        RankText(list, row, column, "");
    }
}

// --- pages
// ----------------------------------------------------------------------------------------

void CStateWeb::ShowRankPage(RankKind kind) {
    Ctl2D::CCtlReportList* const list = RankList(kind);
    if (list == nullptr) {
        return;
    }
    const int32_t         page  = m_paging.GetShownPage();
    const CRankPageCache& cache = m_rankCaches[static_cast<size_t>(kind)];
    hall::Show("FlashStar", page == 0);
    list->Show(true);
    for (int32_t p = 0; p < RANK_PAGE_ROWS; ++p) {
        const RankRecord* const record = cache.Find(page * RANK_PAGE_ROWS + p);
        // A page kept short (an Admire page, a cut reply) shows blanks after its last row.
        if (record == nullptr || record->marker == 0) {
            BlankRankRow(*list, p, kind);
        } else {
            FillRankRow(*list, p, kind, *record);
        }
    }
}

void CStateWeb::OnRankPageAck(RankKind kind, CMsg& msg) {
    const std::optional<int32_t> page = m_rankRequests.AnswerPage(kind);
    if (!page) {
        MRV_LOG_WARNING("ranking reply %u answers no request of this visit; ignored", msg.GetID());
        return;
    }
    const RankPageReply reply = ReadRankPage(msg, kind);
    CRankPageCache&     cache = m_rankCaches[static_cast<size_t>(kind)];
    const int32_t       first = *page * RANK_PAGE_ROWS;
    const int32_t       count = static_cast<int32_t>(reply.rows.size());
    for (int32_t p = 0; p < count; ++p) {
        cache.Store(first + p, reply.rows[static_cast<size_t>(p)]);
    }
    // Blank rows stand for a page that is whole though short; an Admire page keeps none, and a
    // cut reply caches nothing past what arrived.
    if (!reply.cut && kind != RankKind::Admire) {
        for (int32_t p = count; p < RANK_PAGE_ROWS; ++p) {
            cache.Store(first + p, RankRecord{});
        }
    }
    if (kind != m_paging.GetKind() || *page != m_paging.GetShownPage()) {
        return;  // filed; the screen shows another page now
    }
    Ctl2D::CCtlReportList* const list = RankList(kind);
    if (list == nullptr) {
        return;
    }
    hall::Show("FlashStar", *page == 0);
    list->Show(true);
    for (int32_t p = 0; p < RANK_PAGE_ROWS; ++p) {
        if (p < count) {
            FillRankRow(*list, p, kind, reply.rows[static_cast<size_t>(p)]);
        } else {
            BlankRankRow(*list, p, kind);
        }
    }
}

// --- the own place
// --------------------------------------------------------------------------------

void CStateWeb::OnMyRankAck(CMsg& msg) {
    const std::optional<RankKind> kind = m_rankRequests.AnswerOwnPlace();
    if (!kind) {
        MRV_LOG_WARNING("own place reply %u answers no request of this visit; ignored",
                        msg.GetID());
        return;
    }
    const std::optional<RankOwnPlace> place = ReadRankOwnPlace(msg, *kind);
    Ctl2D::CCtlReportList* const      list  = MyRankList(*kind);
    if (!place || list == nullptr || !RankEnsureRow(*list, 0)) {
        return;
    }
    if (*kind == m_paging.GetKind()) {
        list->Show(true);
    }
    if (place->ranked) {
        FillRankRow(*list, 0, *kind, place->record);
        return;
    }
    // Not ranked: the player's own head and name, and the sign for no place.
    const CPlayerInfo* const local = LocalPlayerRecord();
    SetRankPicture(
        *list, 0, 0,
        m_rankPics[local != nullptr && local->gender != 0 ? PIC_HEAD_GREEN : PIC_HEAD_RED]);
    SetRankPicture(*list, 0, 1, m_rankPics[PIC_NO_NUMBER]);
    RankText(*list, 0, 1, "");  // no place left over from an earlier reply
    RankText(*list, 0, RankRowOf(*kind).nameColumn,
             local != nullptr ? std::string(TextOf(local->nickname)) : std::string());
}
