#pragma once

// The agency rankings: the level ranking and the money ranking, ten agencies a page, with the
// player's own agency in a row of its own when it is ranked below the list. Pages once fetched
// stay in the star data, so going back shows them at once; going forward always asks the server.
// Requests go straight out, without waiting or disabling anything.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/NetDialogBase.h"

// One row of a ranking reply: a name of at most 31 bytes on whole characters.
struct CAgencyRankRow {
    std::string name;
    int32_t     position = 0;  // 0-based; the own row carries its rank as sent
    uint8_t     tag      = 0;
    int32_t     value    = 0;
};

// 63085 and 63087: the total, the own row and the rows of the page asked for.
struct CAgencyRankReply {
    int32_t                     result = 0;
    int32_t                     total  = 0;  // below 0 read as 0
    CAgencyRankRow              own;
    std::vector<CAgencyRankRow> rows;
};

// The number of rows a page of a ranking of `total` holds: ten, what remains on the last page,
// none past it.
int32_t AgencyRankRowsOnPage(int32_t total, int32_t page);
// Reads the reply to the request for `page`; false (logged) when it is cut short. A non-zero
// result is read alone and answers true.
bool ReadAgencyRank(CMsg& msg, int32_t page, CAgencyRankReply& out);

class CRankDlg : public CNetDialogBase {
public:
    static constexpr int32_t PAGE_ROWS = 10;

    CRankDlg();
    ~CRankDlg() override;

    void OnMsg(CMsg* msg) override;

    int32_t  GetKind() const { return m_kind; }
    uint32_t GetPage() const { return m_page; }
    uint32_t GetPageCount() const { return m_pageCount; }

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;

private:
    void OnLevelRankAck(CMsg* msg);  // 63085
    void OnMoneyRankAck(CMsg* msg);  // 63087
    void OnRankAck(CMsg* msg, int32_t kind);
    void RequestLevelRank();
    void RequestMoneyRank();
    void RequestActive();
    void OnTab(int32_t kind);
    void OnRefresh();
    void OnPrevPage();
    void OnNextPage();
    void UpdatePaging();
    void ClearRankList();
    void FillRankList();

    int32_t  m_kind      = 1;
    uint32_t m_page      = 0;
    uint32_t m_pageCount = 0;
};
