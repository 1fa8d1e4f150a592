// The equipped panel beside the item pages: the worn character and list backgrounds, and eight
// rows of what is in use, either by category (38 categories, five pages that wrap) or as the
// worn M or P cards (pages that do not wrap). A double-click takes a row's item off; the
// double-points and anti-kick cards vanish when taken off, so they ask first.

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogTexts.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

using namespace itemdlg;

namespace {

// The take-off methods call this right after their request is sent, never before, so a path that
// sends nothing leaves the dialogs enabled.
void LockDialogs() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->EnableDialogLayer(false);
    }
}

}  // namespace

// The one place that says what a category holds. FillCategories draws from it and TakeOffRow sends
// from it, so the two agree on a row's item. A category out of range counts as empty, which also
// guards the table lookups below.
int32_t CItemDlg::WornOfCategory(const CPlayerInfo& player, int32_t category) {
    if (category < 0 || category >= EQUIP_CATEGORIES) {
        return ITEM_CODE_EMPTY;
    }
    // Hunt cards are not in the player's record: the hunt manager knows which are open. The offset
    // from the first hunt category serves both as the manager's card number and as the index of
    // the card's code.
    if (category >= CATEGORY_HUNT_FIRST && category <= CATEGORY_HUNT_LAST) {
        const int32_t card = category - CATEGORY_HUNT_FIRST;
        return g_pMonsterHuntMgr != nullptr && g_pMonsterHuntMgr->IsHuntCardOpen(card)
                   ? HUNT_CARD_CODES[static_cast<size_t>(card)]
                   : ITEM_CODE_EMPTY;
    }
    const int32_t code = player.equippedByKind[CATEGORY_WORN_KIND[static_cast<size_t>(category)]];
    // For these two categories a stored zero also means nothing is worn. For the others a zero is
    // returned as it stands, and callers compare with ITEM_CODE_EMPTY only.
    if (code == 0 && (category == CATEGORY_LEVEL_HIDING || category == CATEGORY_MAGNIFIER)) {
        return ITEM_CODE_EMPTY;
    }
    return code;
}

int32_t CItemDlg::CardPages(size_t rows) {
    // Rounds up to whole pages of eight: 8 rows give 1 page, 9 give 8 / 8 + 1 = 2, and 17 give 3.
    // An empty list still has one page; it needs the separate branch because 0 - 1 would wrap
    // around in size_t.
    return rows <= static_cast<size_t>(ITEM_PAGE_ROWS)
               ? 1
               : static_cast<int32_t>((rows - 1) / ITEM_PAGE_ROWS + 1);
}

void CItemDlg::LabelCategories() {
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        const int32_t category = m_equipFirst + n - 1;
        if (Ctl2D::CCtlLabel* const label = Label("ItemEquippedCate" + std::to_string(n))) {
            // The last page begins at category 32, so rows 1 to 6 name categories 32 to 37 and the
            // last two are blanked.
            label->SetText(category < EQUIP_CATEGORIES ? ItemKindName(category) : "");
        }
    }
}

// Redraws whatever mode is active. SelectMCards and SelectPCards each clear the other's flag, so
// at most one card branch applies.
void CItemDlg::FillEquipped() {
    if (m_mCardMode != 0) {
        FillCards(m_mCardRows, m_mCardFirst, false);
    } else if (m_pCardMode != 0) {
        FillCards(m_pCardRows, m_pCardFirst, true);
    } else {
        FillCategories();
    }
}

// Common start of both fills: it blanks the eight rows, then draws the two backgrounds. It leaves
// daoju.bin as the current pack for the caller's own drawing, so each caller must switch back to
// UI.bin on every way out, including an early return.
void CItemDlg::StartFill() {
    SetCurrentPack("Datas\\daoju.bin");
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        // Every button starts disabled and every view cleared, so the fills only have to switch on
        // the rows they use and nothing of the previous page remains.
        EnableControl("ItemEquippedButton" + std::to_string(n), false);
        ClearView(m_equipViews[static_cast<size_t>(n - 1)]);
        SetLabel("ItemEquippedCate" + std::to_string(n), "");
    }
    ShowControl("CharBackEquipped", false);
    EnableControl("ButtonCharBack", false);
    ShowControl("ListBackEquipped", false);
    EnableControl("ButtonListBack", false);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    // The two backgrounds differ only in these four values: the kind that indexes the player's
    // record, the picture control, the picture folder and the take-off button.
    const struct {
        int16_t     kind;
        const char* picture;
        const char* folder;
        const char* button;
    } backs[] = {{KIND_CHAR_BACK, "CharBackEquipped", "Item2D_Pack\\", "ButtonCharBack"},
                 {KIND_LIST_BACK, "ListBackEquipped", "Item2D_PackUse\\", "ButtonListBack"}};
    for (const auto& back : backs) {
        const int32_t code = local->equippedByKind[back.kind];
        if (code == ITEM_CODE_EMPTY) {
            continue;
        }
        if (auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(Find(back.picture))) {
            // The folder scope covers this block alone, so the background is set under the row's
            // own folder.
            const CPicFolderScope folder(back.folder);
            picture->SetBackground(FindDressInfo(code).pictureName.c_str(), nullptr);
            picture->Show(true);
        }
        // The button depends on the worn item, not on the picture control, so the background can
        // be taken off even if its picture is missing.
        EnableControl(back.button, true);
    }
}

void CItemDlg::FillCategories() {
    StartFill();
    LabelCategories();
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        // StartFill has already changed the pack, so it is put back here too.
        SetCurrentPack("Datas\\UI.bin");
        return;
    }
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        const int32_t category = m_equipFirst + n - 1;
        if (category >= EQUIP_CATEGORIES) {
            break;  // rows 7 and 8 of the last page
        }
        const int32_t code = WornOfCategory(*local, category);
        // The activity item's row is drawn whatever it holds.
        if (code == ITEM_CODE_EMPTY && category != CATEGORY_ACTIVITY) {
            continue;
        }
        Ctl2D::CCtlAvtShow* const view = m_equipViews[static_cast<size_t>(n - 1)];
        // The activity row gets this far even when empty, and then its button is set to disabled
        // and nothing is drawn.
        EnableControl("ItemEquippedButton" + std::to_string(n), code != ITEM_CODE_EMPTY);
        if (view == nullptr || code == ITEM_CODE_EMPTY) {
            continue;
        }
        // These two categories are shown as a flat picture named by the dress table. The rest are
        // drawn from the item code, in prop mode below category 20 and on a freshly cleared view
        // from 20 up.
        if (category == CATEGORY_EFFECT || category == CATEGORY_PHOTO_STICKER) {
            const CPicFolderScope folder("Item2D_Pack\\");
            view->SetItemImage(FindDressInfo(code).pictureName.c_str());
        } else if (category < 20) {
            view->SetPropMode(1);
            view->ShowItem(code, 1);
        } else {
            view->Clear();
            view->ShowItem(code, 1);
        }
        StretchPicture(*view);
    }
    SetCurrentPack("Datas\\UI.bin");
}

void CItemDlg::FillCards(const std::vector<CMyItem>& rows, int32_t first, bool pCards) {
    StartFill();
    SetLabel("ItemEquippedTotalPage", std::to_string(CardPages(rows.size())));
    const int32_t size  = static_cast<int32_t>(rows.size());
    // The number of rows to draw from the offset on: 19 cards from offset 16 give 3, and 30 from 0
    // give 8. An offset past the end of a list that has shrunk gives 0, so the page is blank and
    // nothing is read outside the vector.
    const int32_t shown = std::clamp(size - first, 0, ITEM_PAGE_ROWS);
    for (int32_t r = 0; r < shown; ++r) {
        const int32_t             code = rows[static_cast<size_t>(first + r)].code;
        Ctl2D::CCtlAvtShow* const view = m_equipViews[static_cast<size_t>(r)];
        // An empty entry keeps its place on the page, with a blank view and a disabled button, so
        // the row numbers still match the list when TakeOffRow adds the offset.
        if (code == ITEM_CODE_EMPTY) {
            continue;
        }
        if (view != nullptr) {
            // A P card with a code outside 100000 to 399999 is drawn by putting its dress table
            // picture on the daoju.hrc model: 400000 goes this way, while 399999 is left to
            // ShowItem. M cards all use ShowItem, after loading the model.
            if (pCards && code != 100985 && (code < 100000 || code > 399999)) {
                view->LoadModel("daoju.hrc", 1);
                view->SetPropMode(1);
                view->SetPart(1, FindDressInfo(code).pictureName.c_str(), 0, 0);
            } else {
                if (!pCards) {
                    view->LoadModel("daoju.hrc", 1);
                }
                view->SetPropMode(1);
                view->ShowItem(code, 1);
            }
            StretchPicture(*view);
        }
        EnableControl("ItemEquippedButton" + std::to_string(r + 1), true);
    }
    SetCurrentPack("Datas\\UI.bin");
}

// Switches the panel to M cards at their first page. The page number is shared with the category
// view and the P cards, so it is reset here, while each card list has its own offset.
void CItemDlg::SelectMCards() {
    ShowControl("MotionCard", true);
    ShowControl("PreCard", false);
    ShowControl("CloseCard", true);
    m_mCardMode  = 1;
    m_pCardMode  = 0;
    m_equipPage  = 1;
    m_equipFirst = 0;
    m_mCardFirst = 0;
    SetLabel("ItemEquippedCurrentPage", "1");
    FillCards(m_mCardRows, m_mCardFirst, false);
}

// The mirror of SelectMCards: clearing the M flag matters, since FillEquipped and the paging
// methods test it first.
void CItemDlg::SelectPCards() {
    ShowControl("MotionCard", false);
    ShowControl("PreCard", true);
    ShowControl("CloseCard", true);
    m_mCardMode  = 0;
    m_pCardMode  = 1;
    m_equipPage  = 1;
    m_equipFirst = 0;
    m_pCardFirst = 0;
    SetLabel("ItemEquippedCurrentPage", "1");
    FillCards(m_pCardRows, m_pCardFirst, true);
}

void CItemDlg::CloseCards() {
    ShowControl("MotionCard", false);
    ShowControl("PreCard", false);
    ShowControl("CloseCard", false);
    m_mCardMode = m_pCardMode = 0;
    // FillCards has put the card list's page count in this label, so the category count is
    // restored before the categories are drawn.
    SetLabel("ItemEquippedTotalPage", std::to_string(m_equipPages));
    FillCategories();
}

// Moves one page and stops at either end, where it simply redraws the same page. The offset is a
// reference to the M or P list's own field, which TakeOffRow later uses to find the clicked card.
void CItemDlg::PageCards(std::vector<CMyItem>& rows, int32_t& first, int32_t step, bool pCards) {
    if (rows.empty()) {
        return;
    }
    const int32_t pages = CardPages(rows.size());
    if (step > 0 && m_equipPage < pages) {
        ++m_equipPage;
    } else if (step < 0 && m_equipPage > 1) {
        --m_equipPage;
    }
    // The offset is always derived from the page number, so page 3 starts at 16.
    first = (m_equipPage - 1) * ITEM_PAGE_ROWS;
    SetLabel("ItemEquippedCurrentPage", std::to_string(m_equipPage));
    FillCards(rows, first, pCards);
}

void CItemDlg::EquippedPageUp() {
    if (m_mCardMode != 0) {
        PageCards(m_mCardRows, m_mCardFirst, -1, false);
    } else if (m_pCardMode != 0) {
        PageCards(m_pCardRows, m_pCardFirst, -1, true);
    } else {
        // The category pages wrap, unlike the card pages: going up from page 1 leads to the last,
        // which with five pages starts at category 32.
        m_equipPage  = m_equipPage <= 1 ? m_equipPages : m_equipPage - 1;
        m_equipFirst = (m_equipPage - 1) * ITEM_PAGE_ROWS;
        SetLabel("ItemEquippedCurrentPage", std::to_string(m_equipPage));
        FillCategories();
    }
}

void CItemDlg::EquippedPageDown() {
    if (m_mCardMode != 0) {
        PageCards(m_mCardRows, m_mCardFirst, 1, false);
    } else if (m_pCardMode != 0) {
        PageCards(m_pCardRows, m_pCardFirst, 1, true);
    } else {
        // The wrap in the other direction: from the last page on to page 1 and category 0.
        m_equipPage  = m_equipPage >= m_equipPages ? 1 : m_equipPage + 1;
        m_equipFirst = (m_equipPage - 1) * ITEM_PAGE_ROWS;
        SetLabel("ItemEquippedCurrentPage", std::to_string(m_equipPage));
        FillCategories();
    }
}

// Takes a row counted from 0, while the control names count from 1. The code to send is looked up
// again at the click, from the card list or the player's record, so it is the current item and not
// the one last drawn.
void CItemDlg::TakeOffRow(int32_t row) {
    PlaySound(SOUND_USE);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || row < 0 || row >= ITEM_PAGE_ROWS) {
        return;
    }
    int32_t code     = ITEM_CODE_EMPTY;
    int32_t category = -1;
    if (m_mCardMode != 0 || m_pCardMode != 0) {
        const std::vector<CMyItem>& rows = m_mCardMode != 0 ? m_mCardRows : m_pCardRows;
        // The sum is made in 64 bits and checked against the list's current size, as the list may
        // have changed since the page was drawn.
        const int64_t index = int64_t{m_mCardMode != 0 ? m_mCardFirst : m_pCardFirst} + row;
        if (index < 0 || index >= static_cast<int64_t>(rows.size())) {
            return;  // a row the list no longer holds
        }
        code             = rows[static_cast<size_t>(index)].code;
        // Only the card modes record a slot; a category row is identified by its code alone.
        m_pendingUseSlot = static_cast<int16_t>(rows[static_cast<size_t>(index)].slotNo);
    } else {
        category = m_equipFirst + row;
        // The row takes off the item it shows, also for the invisibility potion and the
        // activity item; a row that shows nothing sends nothing.
        code = WornOfCategory(*local, category);
        if (category == CATEGORY_TITLE && code != ITEM_CODE_EMPTY) {
            MRV_LOG_INFO("the title chooser of %d opens with the title cards", code);
        }
    }
    // Both warnings are judged by code, not by category, so the same card also asks first when it
    // is picked from a card list.
    const int32_t doubleCard = WornOfCategory(*local, CATEGORY_DOUBLE_POINTS);
    const int32_t antiKick   = WornOfCategory(*local, CATEGORY_ANTI_KICK);
    // Plain means that no question is needed: the item is not the worn anti-kick card, and if it
    // is the worn double-points card, it is of the sort IsPlainDoubleCard accepts.
    const bool    plain = (code != doubleCard || IsPlainDoubleCard(doubleCard)) && code != antiKick;
    if (plain) {
        // A worn title is not taken off by this route; its row ends here without a request.
        if (code == ITEM_CODE_EMPTY || category == CATEGORY_TITLE) {
            return;
        }
        CMsg msg(MSG_ITEM_USE);
        msg.WriteData(&code, sizeof code);
        GameSend(msg, 1);
        LockDialogs();
        return;
    }
    AskRemoveCard(code, code == antiKick);
}

// Prepares the request and keeps it in m_heldUseMsg while the player decides; OnRemoveCardConfirm
// is what sends it. The flag only chooses which card the question names. Without a UI there is no
// one to ask, so nothing is sent.
void CItemDlg::AskRemoveCard(int32_t code, bool antiKick) {
    m_heldUseMsg.ID(MSG_ITEM_USE);
    m_heldUseMsg.WriteData(&code, sizeof code);
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(Gbk(antiKick
                                          ? "防踢卡取下后即消失，是否确定取下防踢卡？"
                                          : "经验翻倍卡取下后即消失，是否确定取下经验翻倍卡？"));
    if (UI()->GetMessageBox() != nullptr) {
        // As with the queue question, the life token is tested first, because the box can outlast
        // this dialog.
        UI()->GetMessageBox()->m_onAnswer.Add(
            NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
                if (life.lock() != nullptr) {
                    OnRemoveCardConfirm(answer);
                }
            }));
    }
}

void CItemDlg::OnRemoveCardConfirm(int32_t answer) {
    // Any answer other than 3 sends nothing. The size test also refuses a held message too short
    // to contain an item code.
    if (answer != 3 || m_heldUseMsg.GetBodySize() < sizeof(int32_t)) {
        return;
    }
    GameSend(m_heldUseMsg, 1);
    m_heldUseMsg.ID(MSG_ITEM_USE);
    LockDialogs();
}

// The backgrounds have their own buttons beside the rows, so they bypass TakeOffRow and its
// questions. The code comes from the player's record at the moment of the click, and an empty kind
// sends nothing and locks nothing.
void CItemDlg::TakeOffCharBack() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || local->equippedByKind[KIND_CHAR_BACK] == ITEM_CODE_EMPTY) {
        return;
    }
    const int32_t code = local->equippedByKind[KIND_CHAR_BACK];
    CMsg          msg(MSG_ITEM_USE);
    msg.WriteData(&code, sizeof code);
    GameSend(msg, 1);
    LockDialogs();
}

// Works as TakeOffCharBack does, for the list background's kind.
void CItemDlg::TakeOffListBack() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || local->equippedByKind[KIND_LIST_BACK] == ITEM_CODE_EMPTY) {
        return;
    }
    const int32_t code = local->equippedByKind[KIND_LIST_BACK];
    CMsg          msg(MSG_ITEM_USE);
    msg.WriteData(&code, sizeof code);
    GameSend(msg, 1);
    LockDialogs();
}
