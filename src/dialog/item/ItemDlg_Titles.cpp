// Title cards: using one opens the list of its titles, the ones the player's record unlocks
// selectable and the rest grey; the choice goes to the server (4092) and its answer (4093)
// stores the title the player shows. Eight cards list the built-in titles, any card with an
// honour-title table lists that table.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "dialog/item/ItemDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/TitleTables.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

using namespace itemdlg;

// Kept in a namespace of their own: the inventory's topic files may share a unit.
namespace itemdlg::titles {

constexpr uint32_t GREY_TEXT    = 0xFF808080;
constexpr int32_t  NO_TITLE     = 255;  // sent as four bytes
constexpr uint8_t  TITLE_STORED = 0;

struct TitleCard {
    int32_t   code;
    TitleKind kind;
};
constexpr TitleCard TITLE_CARDS[] = {
    {100935, TitleKind::Level},     {100936, TitleKind::Pet},     {100937, TitleKind::Angel},
    {100938, TitleKind::Love},      {100942, TitleKind::Dancer},  {100943, TitleKind::Fame},
    {100958, TitleKind::Valentine}, {100959, TitleKind::NewYear},
};

const TitleCard* FindTitleCard(int32_t code) {
    for (const TitleCard& card : TITLE_CARDS) {
        if (card.code == code) {
            return &card;
        }
    }
    return nullptr;
}

// `base` rows, one more for every threshold the value reaches.
uint8_t Unlocked(int64_t value, uint8_t base, std::initializer_list<int32_t> thresholds) {
    uint8_t count = base;
    for (const int32_t threshold : thresholds) {
        count += value >= threshold ? 1 : 0;
    }
    return count;
}

}  // namespace itemdlg::titles

uint8_t CItemDlg::BuiltInTitlesUnlocked(int32_t card, const CPlayerInfo& player) {
    switch (card) {
        case 100935:
            return titles::Unlocked(player.level, 2, {10, 20, 40, 60, 80, 100, 120, 140, 160, 180});
        case 100936:
            // Past level 50 the partner keeps every title of level 50.
            return titles::Unlocked(player.maxPetLevel, 2, {10, 20, 30, 40, 50});
        case 100937:
            return static_cast<uint8_t>(2 + std::min(player.starTokens / 2, 12));
        case 100938:
            return static_cast<uint8_t>(2 + std::min(player.heartTokens / 2, 12));
        case 100942:
            return titles::Unlocked(player.level100, 2, {5, 10, 20, 30, 40, 50, 60, 70, 80, 90});
        case 100943:
            return titles::Unlocked(player.level80, 2,
                                    {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80});
        case 100958:
            return titles::Unlocked(player.chocolatesReceived, 1, {99, 520, 1314});
        case 100959:
            return titles::Unlocked(player.redPacketsGiven, 1, {200, 1000, 3000});
        default:
            return 0;
    }
}

void CItemDlg::ShowTitleList(int32_t card) {
    const titles::TitleCard* const found = titles::FindTitleCard(card);
    const CPlayerInfo* const       local = LocalPlayerRecord();
    if (found == nullptr || local == nullptr) {
        MRV_LOG_WARNING("title card %d has no titles for this player; no list", card);
        return;
    }
    const auto                                       titles     = TitleTexts(found->kind);
    const auto                                       conditions = TitleConditions(found->kind);
    std::vector<std::pair<std::string, std::string>> rows;
    for (size_t i = 0; i < titles.size(); ++i) {
        rows.emplace_back(titles[i], i < conditions.size() ? conditions[i] : std::string());
    }
    OpenTitleWindow(card, BuiltInTitlesUnlocked(card, *local));
    FillTitleList(rows);
}

bool CItemDlg::ShowHonourTitleList(int32_t card) {
    const CHonourTitle honour(LocalPlayerRecord(), card);
    const uint8_t      level = honour.GetLevel();
    const auto* const  table = honour.FindTable();
    if (level == 0 || table == nullptr) {
        return false;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const HonourTitleRow& row : *table) {
        if (row.threshold == -1) {
            break;
        }
        rows.emplace_back(row.title, row.text);
    }
    OpenTitleWindow(card, level);
    FillTitleList(rows);
    return true;
}

void CItemDlg::OpenTitleWindow(int32_t card, uint8_t unlocked) {
    m_selectedCode  = card;
    m_titleUnlocked = unlocked;
    ShowControl("WinChooseChenghao", true);
    EnableControl("WinChooseChenghao", true);
    EnableControl("WinItemMain", false);
}

void CItemDlg::FillTitleList(const std::vector<std::pair<std::string, std::string>>& rows) {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("ChooseChenghaolist"));
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t row = list->AddItem(rows[i].first.c_str());
        list->SetItemKey(row, rows[i].second);
        const bool open = i < m_titleUnlocked;
        list->EnableItem(row, open);
        if (!open) {
            list->SetCellColor(row, 0, titles::GREY_TEXT);
        }
    }
    list->ScrollTo(0);
}

void CItemDlg::OnChooseTitle() {
    const auto* const list   = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("ChooseChenghaolist"));
    int32_t           chosen = m_titleUnlocked;
    for (int32_t row = 0; list != nullptr && row < m_titleUnlocked; ++row) {
        const Ctl2D::CListRow* const data = list->GetRowData(row);
        if (data != nullptr && data->selected) {
            chosen = row;
            break;
        }
    }
    CMsg msg(MSG_TITLE_CHOOSE);
    msg.WriteData(&m_selectedCode, sizeof m_selectedCode);
    if (chosen > 0 && chosen < m_titleUnlocked) {
        const auto index = static_cast<uint8_t>(chosen);
        msg.WriteData(&index, sizeof index);
    } else {
        msg.WriteData(&titles::NO_TITLE, sizeof titles::NO_TITLE);  // "不显示", or nothing chosen
    }
    GameSend(msg, 1);
    OnCloseTitleList();
}

void CItemDlg::OnCloseTitleList() {
    ShowControl("WinChooseChenghao", false);
    EnableControl("WinChooseChenghao", false);
    EnableControl("WinItemMain", true);
}

void CItemDlg::OnTitleResult(CMsg& msg) {
    uint8_t result = 1;
    uint8_t title  = 0;
    msg.ReadData(&result, sizeof result);
    if (result == titles::TITLE_STORED) {
        msg.ReadData(&title, sizeof title);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the chosen title (4093) ends early; ignored");
        return;
    }
    if (result != titles::TITLE_STORED) {
        return;
    }
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        local->titleByte = title;
    }
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
}
