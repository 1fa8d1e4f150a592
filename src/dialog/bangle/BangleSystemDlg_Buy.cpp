// The workshop's buy page (three catalogue slots of bangle designs or show boxes, the question
// with the price, the purchase) and its show page (the player's bangles one at a time, the worn
// box, wearing and taking off).

#include "dialog/bangle/BangleSystemDlg.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

using bangle::Ask;
using bangle::BanglePicture;
using bangle::BoxSlotSpot;
using bangle::BuySlotSpot;
using bangle::Catalogue;
using bangle::CATALOGUE_SLOT;
using bangle::CatalogueEntry;
using bangle::Check;
using bangle::EmptySlotSpot;
using bangle::Enable;
using bangle::ItemPicture;
using bangle::KIND_FINISHED;
using bangle::Notice;
using bangle::PIC_BUY_EMPTY;
using bangle::PIC_CHOSEN;
using bangle::PIC_TITLE_EMPTY;
using bangle::Place;
using bangle::ReadCatalogue;
using bangle::ReadCode;
using bangle::ReadShownBangle;
using bangle::ResultText;
using bangle::SendGuardedInts;
using bangle::SendInts;
using bangle::SetLabelText;
using bangle::ShownBangle;
using bangle::Spot;

namespace {

// Carries a purchase from catalogue to receipt and browses the player's own bangles. Opening the
// page or changing mode empties the slots and requests a catalogue; OnCatalogue fills m_slots,
// OnSlotClick records the choice, and OnBuyClick asks the player before the request is sent.
// OnPurchase reports the result and renews the counts. The show page works from m_showKind and
// m_showIndex: the buttons change them, SendShowRequest sends them, and OnShownBangle draws the
// answer.
std::string SlotName(const char* prefix, size_t slot) {
    return prefix + std::to_string(slot);
}

}  // namespace

// --- buy page

void CBangleSystemDlg::EmptySlots() {
    for (size_t slot = 0; slot < CATALOGUE_SLOT; ++slot) {
        m_slots[slot] = {};
        m_pictures.Set(SlotName("BuyWinTitle", slot), PIC_TITLE_EMPTY);
        SetLabelText(SlotName("BuyMoney", slot), "0M");
        Check(SlotName("BuyStateOn", slot), false);
        // Stays disabled until OnCatalogue finds an entry for it, so after emptying, a catalogue
        // of two leaves the third slot unselectable.
        Enable(SlotName("BuyStateOn", slot), false);
        m_pictures.Blank(SlotName("BuyStateLove", slot));
        const Spot spot = EmptySlotSpot(slot);
        m_pictures.Set(spot.control, PIC_BUY_EMPTY);
        // The picture has to be moved back as well, since a design or a box may have placed it
        // elsewhere.
        bangle::MoveTo(spot.control, spot.x, spot.y);
    }
    // With -1 OnBuyClick returns without asking anything.
    m_chosenSlot = -1;
}

void CBangleSystemDlg::OnBuyMode(bool bangles) {
    // Emptying first drops the chosen slot and the item ids of the other kind before the mode
    // changes.
    EmptySlots();
    Check("BuyBangle", bangles);
    Check("BuyBox", !bangles);
    m_bangleMode = bangles;
    bangle::SendEmpty(bangles ? MSG_BANGLE_CATALOGUE : MSG_BANGLE_BOX_CATALOGUE);
}

void CBangleSystemDlg::OnCatalogue(CMsg& msg, bool bangles) {
    const std::optional<Catalogue> catalogue = ReadCatalogue(msg);
    if (!catalogue) {
        return;
    }
    // Buying is off until a slot is clicked, even when the catalogue turns out to be an error.
    Enable("BuyBtnOk", false);
    // An error keeps the slots as they are, whereas a valid catalogue without entries empties
    // them.
    if (catalogue->result != 0) {
        return;
    }
    if (catalogue->count == 0) {
        EmptySlots();
        return;
    }
    for (size_t slot = 0; slot < catalogue->count; ++slot) {
        const CatalogueEntry& entry = catalogue->entries[slot];
        // Currency 1 is written G and 2 is written M, so a price of 500 in currency 2 becomes
        // "500M". The same text is reused in the purchase question.
        const char* const letter = entry.currency == 1 ? "G" : entry.currency == 2 ? "M" : nullptr;
        if (letter != nullptr) {
            m_slots[slot].price = std::to_string(entry.price) + letter;
            SetLabelText(SlotName("BuyMoney", slot), m_slots[slot].price);
        }
        Check(SlotName("BuyStateOn", slot), false);
        Enable(SlotName("BuyStateOn", slot), true);
        m_pictures.Blank(SlotName("BuyStateLove", slot));
        m_slots[slot].item        = entry.id;
        const std::string picture = SlotName("BuyWinType", slot);
        m_pictures.Set(picture, bangles ? BanglePicture(entry.id, "_Bangle0.an")
                                        : ItemPicture(entry.id, "_BoxS.an"));
        // Bangle pictures are placed by design and slot, boxes by slot alone. A design without a
        // spot leaves the picture where it is.
        const Spot* const spot = bangles ? BuySlotSpot(entry.id, slot) : nullptr;
        if (spot != nullptr) {
            bangle::MoveTo(spot->control, spot->x, spot->y);
        } else if (!bangles) {
            const Spot box = BoxSlotSpot(slot);
            bangle::MoveTo(box.control, box.x, box.y);
        }
        m_pictures.Set(SlotName("BuyWinTitle", slot), bangles ? BanglePicture(entry.id, "_Title.an")
                                                              : ItemPicture(entry.id, "_Title.an"));
    }
}

void CBangleSystemDlg::OnSlotClick(int32_t slot) {
    if (slot < 0 || slot >= static_cast<int32_t>(CATALOGUE_SLOT)) {
        return;
    }
    Enable("BuyBtnOk", true);
    // Makes the check boxes act as a single choice: a click on slot 1 ticks it and clears 0 and 2.
    for (size_t other = 0; other < CATALOGUE_SLOT; ++other) {
        const bool chosen = other == static_cast<size_t>(slot);
        Check(SlotName("BuyStateOn", other), chosen);
        if (chosen) {
            m_pictures.Set(SlotName("BuyStateLove", other), PIC_CHOSEN);
        } else {
            m_pictures.Blank(SlotName("BuyStateLove", other));
        }
    }
    m_chosenSlot = slot;
}

void CBangleSystemDlg::OnBuyClick() {
    // The button is pressable before any slot is chosen: then there is nothing to buy.
    if (m_chosenSlot < 0 || m_chosenSlot >= static_cast<int32_t>(CATALOGUE_SLOT)) {
        return;
    }
    // Item and mode are copied into the answer's lambda, so changing slot or mode while the
    // question is open does not alter what is bought.
    const BuySlot&    slot     = m_slots[static_cast<size_t>(m_chosenSlot)];
    const int32_t     item     = slot.item;
    const bool        isBangle = m_bangleMode;
    const std::string question =
        Gbk("是否花费") + slot.price + Gbk(isBangle ? "币完购买该手镯" : "币完购买该展示盒");
    // The handle is kept so that the destructor can close a question still open.
    m_question = Ask(question, GetLife(), [item, isBangle] {
        SendGuardedInts(isBangle ? MSG_BANGLE_BUY : MSG_BANGLE_BOX_BUY, {item});
    });
}

void CBangleSystemDlg::OnPurchase(CMsg& msg) {
    const std::optional<int32_t> code = ReadCode(msg);
    if (!code) {
        return;
    }
    Notice(ResultText(msg.GetID(), *code));
    // Only a bought bangle lets the next counts choose the page again, which is how the first buy
    // page gives way to the normal one. Boxes do not affect that choice.
    if (msg.GetID() == MSG_BANGLE_BUY_ACK && *code == 0) {
        m_refreshPending = true;
    }
    bangle::SendEmpty(MSG_BANGLE_COUNTS);
}

// --- show page

void CBangleSystemDlg::SendShowRequest() {
    SendInts(MSG_BANGLE_SHOW, {m_showKind, m_showIndex});
}

void CBangleSystemDlg::OnShowStep(int32_t step) {
    // Only the lower end is checked here; the upper end is kept by OnShownBangle, which disables
    // "ShowNEXT" on the last bangle.
    if (m_showIndex + step < 0) {
        return;  // the first bangle has none before it
    }
    m_showIndex += step;
    SendShowRequest();
}

void CBangleSystemDlg::OnShowList(int32_t kind) {
    m_showKind  = kind;
    // An index belongs to one list, so a change of list starts at its first bangle.
    m_showIndex = 0;
    SendShowRequest();
}

void CBangleSystemDlg::OnBangleWear(int32_t wear) {
    // Remembered for the reply, whose text depends on it. The request names the bangle by list and
    // index, not by design.
    m_bangleWear = wear;
    SendInts(MSG_BANGLE_WEAR, {m_showKind, m_showIndex, wear});
}

void CBangleSystemDlg::OnShownBangle(CMsg& msg) {
    const std::optional<ShownBangle> shown = ReadShownBangle(msg);
    if (!shown) {
        return;
    }
    // Buttons and labels are cleared before the result is looked at, so an error leaves no old
    // text and no step to take.
    Enable("ShowBACK", false);
    Enable("ShowNEXT", false);
    SetLabelText("ShowTex", "");
    SetLabelText("ShowGiftText", "");
    if (shown->result != 0) {
        return;
    }
    m_showKind          = shown->kind;
    const int32_t count = m_showKind == KIND_FINISHED ? m_counts[1] : m_counts[2];
    // With 3 bangles, index 0 allows only next, 1 allows both, and 2 allows only back.
    Enable("ShowNEXT", m_showIndex + 1 < count);
    Enable("ShowBACK", m_showIndex > 0);
    // Design 0 means there is no bangle at this place; the labels are already blank, so only the
    // picture remains to be cleared.
    if (shown->bangle == 0) {
        m_pictures.Blank("ShowBnagleType");
        return;
    }
    SetLabelText("ShowTex", shown->text);
    SetLabelText("ShowGiftText", shown->second);
    Place(shown->bangle);
    m_pictures.Set("ShowBnagleType", BanglePicture(shown->bangle, "_Bangle2.an"));
}

void CBangleSystemDlg::OnWornBox(CMsg& msg) {
    const std::optional<int32_t> box = ReadCode(msg);
    if (!box) {
        return;
    }
    // Box 0 means that none is worn.
    if (*box == 0) {
        m_pictures.Blank("ShowBoxType");
        return;
    }
    m_pictures.Set("ShowBoxType", ItemPicture(*box, "_BoxOpen.an"));
    bangle::MoveTo("ShowBoxType", 210, 139);
}
