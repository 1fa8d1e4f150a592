#pragma once

// The monster book inside the player information dialog: the 23 monsters four to a page, each
// with its state, number, name, taming marks and model; taming a ready monster (naming it when
// it becomes a new pet); and the hunting points against the next hunter title.

#include <array>
#include <cstdint>
#include <string>

#include "dialog/monster/MonsterBookRow.h"
#include "dialog/monster/MonsterPanelBase.h"

class CMonsterBook;
class CMonsterBookEntry;
class CMonsterInfo;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlEventSink;
}  // namespace Ctl2D

class CMonsterBookPanel : public CMonsterPanelBase {
public:
    static constexpr int32_t PAGE_ENTRIES = 4;
    static constexpr int32_t ROWS         = 3;  // one info row per state
    static constexpr int32_t NEXT_ON_2001 = 99999;

    ~CMonsterBookPanel() override;

    void Create() override;
    void Update() override {}
    void Release() override;
    // 2001 redraws the points, 12308 shows a taming, 12310 draws the page.
    void OnMsg(CMsg* msg) override;
    // Always at the first page, and again from the server: the book may have grown.
    void Open() override;
    void Close() override;
    void ShowPage(int32_t start);

    void ShowHuntPoints(int32_t points, int32_t next);
    void OnTameButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t);
    void OnNameButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t);
    void ConfirmTame(int32_t button);
    void OnPageButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t);

    bool    IsOpen() const { return m_open; }
    int32_t GetFirstShown() const { return m_pageStart; }
    int32_t GetMessagesSeen() const { return m_messagesSeen; }
    bool    NeedsName(int32_t cell) const {
           return cell >= 0 && cell < PAGE_ENTRIES && m_needsName[static_cast<size_t>(cell)] != 0;
    }
    int32_t GetSelectedCell() const { return m_selected; }
    // How far left the points labels move for a number of `points` digits.
    static int32_t HuntPointShift(int32_t points);

private:
    struct Cell {
        Ctl2D::CCtlEventSink*                   window   = nullptr;
        Ctl2D::CCtlEventSink*                   tame     = nullptr;
        Ctl2D::CCtlEventSink*                   tameTips = nullptr;
        Ctl2D::CCtlEventSink*                   avtTips  = nullptr;
        Ctl2D::CCtlAvtShow*                     preview  = nullptr;
        std::array<Ctl2D::CCtlEventSink*, ROWS> infos{};
        std::array<Ctl2D::CCtlEventSink*, ROWS> names{};
        std::array<Ctl2D::CCtlEventSink*, ROWS> numberNos{};
        CMonsterBookRow                         marks;
        std::string                             name;
    };

    void InitCell(int32_t c);
    void ShowCell(int32_t c, const CMonsterBookEntry* entry);
    void ShowMonsterModel(int32_t c, const CMonsterInfo* info);
    void OnCloseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) { Close(); }

    std::array<Cell, PAGE_ENTRIES>    m_cells;
    std::array<uint8_t, PAGE_ENTRIES> m_needsName{};
    CMonsterBook*                     m_book         = nullptr;
    Ctl2D::CCtlEventSink*             m_window       = nullptr;
    Ctl2D::CCtlEventSink*             m_next         = nullptr;
    Ctl2D::CCtlEventSink*             m_prev         = nullptr;
    Ctl2D::CCtlEventSink*             m_pointsTips   = nullptr;
    Ctl2D::CCtlEventSink*             m_pointsCur    = nullptr;
    Ctl2D::CCtlEventSink*             m_pointsMax    = nullptr;
    Ctl2D::CCtlEventSink*             m_slash        = nullptr;
    Ctl2D::CCtlEventSink*             m_nameWindow   = nullptr;
    Ctl2D::CCtlEventSink*             m_nameEdit     = nullptr;
    Ctl2D::CCtlEventSink*             m_nameOk       = nullptr;
    Ctl2D::CCtlEventSink*             m_nameCancel   = nullptr;
    int32_t                           m_pageStart    = 0;
    int32_t                           m_selected     = 0;
    int32_t                           m_messagesSeen = 0;
    bool                              m_open         = false;
    // The points, the slash and the next threshold at their layout places; each drawing moves
    // them from there.
    static constexpr size_t                          POINTS_LABELS = 3;
    std::array<Ctl2D::CCtlEventSink*, POINTS_LABELS> m_pointsLabels{};
    std::array<float, POINTS_LABELS>                 m_pointsX{};
};
