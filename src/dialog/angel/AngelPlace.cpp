
/*
 * Holds the helpers that the angel dialogs share: the level table, text access by control name,
 * the message box and the item name lookup. Text given to the controls and the box is GBK; Notice
 * converts its UTF-8 argument itself. The box belongs to the UI host and is shared, so a dialog
 * keeps only a weak life of the box it opened. Confirm ties the answer to the owner's life, and
 * CloseOwnBox uses the box's life to close that one and no other.
 */
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/angel/AngelPlace_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"

namespace angel {

namespace {

// Indexed by level, one entry for each of 0 to 5, so the table and ANGEL_TOP_LEVEL must change
// together.
constexpr int32_t THRESHOLDS[ANGEL_TOP_LEVEL + 1] = {0, 100, 300, 600, 1000, 1500};

}  // namespace

// The order matters: CAngelPrices treats entries 0 and 1, 2 and 3, and 4 and 5 as pairs sharing an
// icon and a stock count.
const char* const PRICE_TEXTS[6] = {"1枚 12颗天使心", "10枚 120颗天使心", "1枚 1个钥匙",
                                    "10枚 10个钥匙",  "16枚 1个金钥匙",   "160枚 10个金钥匙"};

int32_t ClampAngelLevel(int32_t level) {
    // A level of -3 becomes 0 and 9 becomes 5, which keeps the table lookup in range.
    return level < 0 ? 0 : (level > ANGEL_TOP_LEVEL ? ANGEL_TOP_LEVEL : level);
}

int32_t AngelThreshold(int32_t level) {
    return THRESHOLDS[ClampAngelLevel(level)];
}

// Tries a label first, then an edit box. With neither, or with an edit box that has no text
// engine, nothing happens.
void SetText(const std::string& name, const std::string& gbk) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk);
    } else if (auto* const edit = Find<Ctl2D::CCtlEdit>(name)) {
        if (edit->GetTextEngine() != nullptr) {
            edit->GetTextEngine()->SetText(gbk.c_str());
        }
    }
}

// An empty result can mean an empty text, a control that was not found or an edit box without its
// engine; callers cannot tell these apart.
std::string GetText(const std::string& name) {
    if (const auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        return label->GetText();
    }
    if (const auto* const edit = Find<Ctl2D::CCtlEdit>(name)) {
        return edit->GetTextEngine() != nullptr ? edit->GetTextEngine()->GetText() : std::string();
    }
    return std::string();
}

void BindDoubleClick(const std::string& name, std::function<void()> handler) {
    if (auto* const button = Find<Ctl2D::CCtlButton>(name)) {
        button->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [handler = std::move(handler)](Ctl2D::CCtlEventSink*, int32_t) { handler(); }));
    }
}

void Notice(const char* utf8) {
    OpenBox(1, Gbk(utf8));
}

// The returned life is empty when there is no UI host or no box after opening. It owns nothing, so
// holding it does not keep the box alive.
std::weak_ptr<CDialogBase*> OpenBox(int32_t kind, const std::string& gbk) {
    if (CDialogBase::UI() == nullptr) {
        return {};
    }
    CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    return box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
}

std::weak_ptr<CDialogBase*> Confirm(const std::string& gbk, const CDialogBase& owner,
                                    std::function<void()> ok) {
    std::weak_ptr<CDialogBase*> box = OpenBox(3, gbk);
    CNoticeDlg* const           shown =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetMessageBox() : nullptr;
    if (shown != nullptr) {
        // Holds the owner's life weakly: an answer after the owner is gone, or one other than OK,
        // does nothing. That is why `ok` may capture the owner's bare pointer.
        shown->m_onAnswer.Add(
            NewDelegateFn<int32_t>([life = owner.GetLife(), ok = std::move(ok)](int32_t answer) {
                if (answer == NOTICE_OK && life.lock() != nullptr) {
                    ok();
                }
            }));
    }
    return box;
}

// The life shows that the box still exists, the comparison that it is still the host's current
// one. Both must hold, or the close could hit a box that belongs to someone else.
void CloseOwnBox(const std::weak_ptr<CDialogBase*>& box) {
    const std::shared_ptr<CDialogBase*> shown = box.lock();
    if (shown != nullptr && CDialogBase::UI() != nullptr &&
        *shown == CDialogBase::UI()->GetMessageBox()) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

}  // namespace angel

#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"

namespace angel {

std::string ItemName(int32_t code) {
    if (g_pItemInfoMgr == nullptr) {
        return std::string();
    }
    // Walks the catalogue from the start at each call and returns the first entry with the code,
    // passing over null entries. The gift list does this once for each of its gifts.
    for (const auto& item : g_pItemInfoMgr->GetAllItems()) {
        if (item != nullptr && item->code == code) {
            return std::string(item->name, GbkCutPos(item->name, sizeof item->name - 1));
        }
    }
    return std::string();
}

}  // namespace angel
