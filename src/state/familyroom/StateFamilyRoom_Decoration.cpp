// The clubhouse's furniture styles: the styles the family owns (7588), the style each piece
// shows, and the decoration panel in which the chief or vice chief previews the owned styles and
// saves a choice (7591). Style 0 of each piece is built in; style s is item s of the piece's
// shop section. A style the screen has no control for is skipped and logged, never indexed.

#include <string>
#include <vector>

#include "2DControl/CtlScrollBar.h"
#include "gamedata/family/FamilyMgr.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/familyroom/StateFamilyRoom_local.h"

using namespace familyroom;

namespace {

constexpr int32_t     ROOM_DECORATION_SLOTS  = 3;
// The length check in OnDecorationList multiplies by this, so it must match what the loop there
// reads per entry.
constexpr size_t      ROOM_STYLE_ENTRY_BYTES = 5;  // i32 item id, u8 in use
constexpr const char* ROOM_STYLE_PICTURE[]   = {"check%d.an", "message%d.an", "afficheshop%d.an",
                                                "clock%d.an", "bank%d.an"};
// The shop item id of style 0 of each type.
constexpr int32_t ROOM_TYPE_BASE[] = {0, 200, 300, 400, 500};

// Null when the control is missing or is not a scroll bar, so callers test the result.
Ctl2D::CCtlScrollBar* DecorationScroll() {
    return dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("disposalscroll"));
}

// The type indexes the table unchecked and must be a valid furniture type. Type 1 with style 2
// gives message2.an in the picture folder.
std::string RoomStylePicture(int32_t type, int32_t style) {
    return PICTURE_FOLDER + hall::Named(ROOM_STYLE_PICTURE[type], style);
}

// Visibility and enabling change together, so a style that is not shown takes no clicks either.
void ShowFurnitureControl(int32_t type, int32_t style, bool show) {
    const std::string name = hall::Named(FURNITURE_CONTROL[type], style);
    hall::Show(name, show);
    hall::Enable(name, show);
}

// An announcement board is two controls, board and head. Its text label affichedetail is left
// alone here; callers empty or fill it themselves.
void ShowAfficheBoard(int32_t style, bool show) {
    hall::Show(hall::Named("affiche%d", style), show);
    hall::Show(hall::Named("affichehead%d", style), show);
}

std::string RoomAnnouncement() {
    return g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.announcement : std::string();
}

}  // namespace

// The bases are tried from the highest down, so the first one below the id wins: 503 is cash box
// style 3, 201 is message board style 1. Styles start at 1, because an id equal to a base falls
// through to a lower type. Nothing caps the style, so the caller must check it before indexing.
bool DecodeFamilyFurniture(int32_t id, int32_t& type, int32_t& style) {
    for (int32_t t = FURNITURE_CASHBOX; t >= FURNITURE_CHECKIN; --t) {
        if (id >= ROOM_TYPE_BASE[t] + 1) {
            type  = t;
            style = id - ROOM_TYPE_BASE[t];
            return true;
        }
    }
    return false;
}

void CStateFamilyRoom::BindDecoration() {
    // Controls the screen lacks are skipped. The delegates keep this, so they must not fire once
    // the state is destroyed.
    const auto click = [this](const std::string& name, void (CStateFamilyRoom::*handler)()) {
        if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*handler)(); }));
        }
    };
    hall::Show("DisposalWin", false);
    click("CloseDisposal", &CStateFamilyRoom::OnCloseDisposalClick);
    click("SaveDisposal", &CStateFamilyRoom::OnSaveDisposalClick);
    for (int32_t type = 0; type < FURNITURE_TYPES; ++type) {
        const std::string name = hall::Named("DisposalType%d", type);
        if (Ctl2D::CCtlEventSink* const button = hall::Find(name)) {
            // The type is captured by value, since the loop variable is gone by the time the
            // button is clicked.
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, type](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    OnDecorationTypeClick(type);
                }));
        }
        Check(name, type == 0);
    }
    for (int32_t slot = 0; slot < ROOM_DECORATION_SLOTS; ++slot) {
        if (Ctl2D::CCtlEventSink* const check = hall::Find(hall::Named("itemcheck%d", slot))) {
            check->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, slot](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    OnDecorationItemClick(slot);
                }));
        }
    }
    // Range and position are set before the handler is added, so this reset does not reach
    // OnDecorationScroll.
    if (Ctl2D::CCtlScrollBar* const scroll = DecorationScroll()) {
        scroll->SetRange(0, 0);
        scroll->SetPosition(0);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnDecorationScroll(position); }));
    }
}

// An out-of-range type or style leaves the room unchanged. The old style is hidden before the new
// one is shown, so choosing the current style again still ends with it visible.
void CStateFamilyRoom::SwitchFurnitureStyle(int32_t type, int32_t style) {
    if (type < 0 || type >= FURNITURE_TYPES || style < 0 || style >= FamilyFurnitureStyles(type)) {
        return;
    }
    // A reference into m_style: the old value must be used for hiding before it is overwritten.
    int32_t& current = m_style[static_cast<size_t>(type)];
    if (type == FURNITURE_AFFICHE) {
        ShowAfficheBoard(current, false);
        // The old board's text is emptied; the new board's text is not written here.
        SetLabelText(hall::Named("affichedetail%d", current), "");
        current = style;
        ShowAfficheBoard(style, true);
        return;
    }
    ShowFurnitureControl(type, current, false);
    current = style;
    ShowFurnitureControl(type, style, true);
}

void CStateFamilyRoom::OnDecorationList(CMsg& msg) {
    // The owned lists are emptied before the reply is judged, so a short, failed or malformed
    // reply leaves the panel with no items, while m_style keeps its values.
    for (auto& list : m_owned) {
        list.clear();
    }
    const int32_t result = Read<int32_t>(msg);
    if (hall::Short(msg, "the clubhouse's styles")) {
        return;
    }
    if (result != 0) {
        if (result == -1) {
            hall::Box(1, "列表初始化错误！");
        }
        return;
    }
    const int32_t n = Read<int32_t>(msg);
    // A negative count is refused before the cast, which would turn it into a huge number. The
    // product is taken in 64 bits so that a large count cannot wrap: 3 entries need 15 bytes.
    if (msg.IsBad() || n < 0 ||
        static_cast<uint64_t>(n) * ROOM_STYLE_ENTRY_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the clubhouse's styles promise %d entries in %zu bytes; ignored", n,
                        msg.GetRemaining());
        return;
    }
    // Types for which no entry is in use end at the built-in style 0.
    m_style.fill(0);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id    = Read<int32_t>(msg);
        const uint8_t inUse = Read<uint8_t>(msg);
        int32_t       type  = 0;
        int32_t       style = 0;
        if (!DecodeFamilyFurniture(id, type, style)) {
            continue;
        }
        if (g_pFamilyMgr == nullptr) {
            continue;
        }
        std::vector<FamilyShopItem>& section = g_pFamilyMgr->m_shop[static_cast<size_t>(type)];
        // Style s sits at index s - 1, so a style equal to the section's size is still valid: a
        // section of 4 takes styles 1 to 4. This must come before the indexing below.
        if (static_cast<size_t>(style) > section.size()) {
            continue;
        }
        if (style >= FamilyFurnitureStyles(type)) {
            MRV_LOG_WARNING("the clubhouse has no control for style %d of furniture %d (item %d)",
                            style, type, id);
            continue;
        }
        // Item 302 is announcement board style 2 and takes section[1]. The index is written into
        // the family manager's own shop entry, while the in-use flag goes to the copy alone.
        FamilyShopItem& entry = section[static_cast<size_t>(style - 1)];
        entry.index           = style;
        FamilyShopItem copy   = entry;
        copy.state            = inUse;
        // If two entries of one type are marked in use, the later one wins.
        if (inUse != 0) {
            SwitchFurnitureStyle(type, style);
        }
        m_owned[static_cast<size_t>(type)].push_back(std::move(copy));
    }
}

void CStateFamilyRoom::OnRoomDisposalClick() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Roles 255 and 2 may decorate, and only in the clubhouse of their own family.
    const bool officer = local != nullptr && (local->familyRole == 255 || local->familyRole == 2);
    if (local == nullptr || local->familyId != VisitedId() || !officer) {
        Check("RoomDisposal", false);
        hall::Box(1, "对不起，您没有相应权限！");
        return;
    }
    for (int32_t type = 0; type < FURNITURE_TYPES; ++type) {
        Check(hall::Named("DisposalType%d", type), type == 0);
    }
    // The type is set first because ShowDecorationItems picks its list by it.
    m_chosenType = 0;
    ShowDecorationItems();
    if (m_panel == PANEL_DECORATION) {
        Check("RoomDisposal", true);
    }
    SwitchPanel(PANEL_DECORATION);
}

void CStateFamilyRoom::ShowDecorationItems() {
    const std::vector<FamilyShopItem>& owned = m_owned[static_cast<size_t>(m_chosenType)];
    const auto                         count = static_cast<int32_t>(owned.size());
    if (Ctl2D::CCtlScrollBar* const scroll = DecorationScroll()) {
        // The last position still fills all slots: 5 items give a range of 0 to 2, and position 2
        // shows items 2, 3 and 4. With 3 or fewer there is nothing to scroll.
        scroll->SetRange(0, count >= ROOM_DECORATION_SLOTS ? count - ROOM_DECORATION_SLOTS : 0);
        scroll->SetPosition(0);
    }
    for (int32_t slot = 0; slot < ROOM_DECORATION_SLOTS; ++slot) {
        const std::string check = hall::Named("itemcheck%d", slot);
        const bool        held  = slot < count;
        hall::Enable(check, held);
        Check(check, false);
        SetLabelText(hall::Named("itemname%d", slot),
                     held ? owned[static_cast<size_t>(slot)].name : "");
        SetPicture(hall::Named("item%d", slot),
                   held ? RoomStylePicture(m_chosenType, owned[static_cast<size_t>(slot)].index)
                        : PICTURE_FOLDER + std::string("empty.an"));
    }
}

void CStateFamilyRoom::OnDecorationTypeClick(int32_t type) {
    for (int32_t t = 0; t < FURNITURE_TYPES; ++t) {
        Check(hall::Named("DisposalType%d", t), t == type);
    }
    m_chosenType = type;
    ShowDecorationItems();
}

void CStateFamilyRoom::OnDecorationScroll(int32_t position) {
    const std::vector<FamilyShopItem>& owned = m_owned[static_cast<size_t>(m_chosenType)];
    for (int32_t slot = 0; slot < ROOM_DECORATION_SLOTS; ++slot) {
        // Added in 64 bits so that a large position cannot overflow before the bounds test. Past
        // the end the loop stops, and the remaining slots keep what ShowDecorationItems put there.
        const int64_t at = int64_t{position} + slot;
        if (at < 0 || at >= static_cast<int64_t>(owned.size())) {
            break;
        }
        const FamilyShopItem& item = owned[static_cast<size_t>(at)];
        SetPicture(hall::Named("item%d", slot), PICTURE_FOLDER + std::string("empty.an"));
        SetLabelText(hall::Named("itemname%d", slot), item.name);
        SetPicture(hall::Named("item%d", slot), RoomStylePicture(m_chosenType, item.index));
    }
}

// This is a preview: it changes which controls are visible but not m_style, which
// OnSaveDisposalClick later fills from what is visible.
void CStateFamilyRoom::OnDecorationItemClick(int32_t slot) {
    for (int32_t s = 0; s < ROOM_DECORATION_SLOTS; ++s) {
        Check(hall::Named("itemcheck%d", s), s == slot);
    }
    const Ctl2D::CCtlScrollBar* const scroll = DecorationScroll();
    // The slot counts from the scroll position: slot 1 at position 2 is owned item 3. Without a
    // scroll bar the position counts as 0.
    const int64_t at = int64_t{scroll != nullptr ? scroll->GetPosition() : 0} + slot;
    const std::vector<FamilyShopItem>& owned = m_owned[static_cast<size_t>(m_chosenType)];
    if (at < 0 || at >= static_cast<int64_t>(owned.size())) {
        return;
    }
    const int32_t style = owned[static_cast<size_t>(at)].index;
    const int32_t count = FamilyFurnitureStyles(m_chosenType);
    if (style < 0 || style >= count) {
        return;
    }
    if (m_chosenType == FURNITURE_AFFICHE) {
        for (int32_t s = 0; s < count; ++s) {
            ShowAfficheBoard(s, false);
            SetLabelText(hall::Named("affichedetail%d", s), "");
        }
        ShowAfficheBoard(style, true);
        SetLabelText(hall::Named("affichedetail%d", style), RoomAnnouncement());
        return;
    }
    // All styles are hidden, not just the one in m_style, because an earlier preview may be
    // showing another.
    for (int32_t s = 0; s < count; ++s) {
        ShowFurnitureControl(m_chosenType, s, false);
    }
    ShowFurnitureControl(m_chosenType, style, true);
}

void CStateFamilyRoom::OnSaveDisposalClick() {
    SwitchPanel(PANEL_FIGURE);
    // Tested after the switch: if the figure panel is recorded as the previous one, no styles are
    // gathered and nothing is sent.
    if (m_previousPanel == PANEL_FIGURE) {
        return;
    }
    for (int32_t type = 0; type < FURNITURE_TYPES; ++type) {
        // The highest visible style is taken, and 0 if none is visible.
        int32_t shown = 0;
        for (int32_t s = 0; s < FamilyFurnitureStyles(type); ++s) {
            const bool visible = type == FURNITURE_AFFICHE
                                     ? IsVisible(hall::Named("affiche%d", s)) &&
                                           IsVisible(hall::Named("affichehead%d", s)) &&
                                           IsVisible(hall::Named("affichedetail%d", s))
                                     : IsVisible(hall::Named(FURNITURE_CONTROL[type], s));
            shown              = visible ? s : shown;
        }
        m_style[static_cast<size_t>(type)] = shown;
    }
    bool builtIn = true;
    for (const int32_t style : m_style) {
        builtIn = builtIn && style == 0;
    }
    // With all five pieces at style 0 no message goes out.
    if (!builtIn) {
        m_msg = CMsg(MSG_FAMILY_ROOM_STYLES_SAVE);
        for (const int32_t type : {FURNITURE_AFFICHE, FURNITURE_CASHBOX, FURNITURE_CLOCK,
                                   FURNITURE_BOARD, FURNITURE_CHECKIN}) {
            // Five ids are sent in this fixed order. With clock style 2 and the rest built in,
            // they are 300, 500, 402, 200 and 0.
            const int32_t id = ROOM_TYPE_BASE[type] + m_style[static_cast<size_t>(type)];
            m_msg.WriteData(&id, sizeof id);
        }
        hall::Send(m_msg, 0);
    }
}

void CStateFamilyRoom::OnCloseDisposalClick() {
    SwitchPanel(PANEL_FIGURE);
}

void CStateFamilyRoom::OnDecorationSaved(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (hall::Short(msg, "the clubhouse's saved styles")) {
        return;
    }
    if (result == 0) {
        hall::Box(1, "会所布置成功");
    } else if (result == 1) {
        hall::Box(1, "对不起，您没有权限！");
    }
    // The styles are requested again whatever the result, so the owned lists and m_style are
    // rebuilt from the server's answer instead of the preview. Results other than 0 and 1 show no
    // box.
    SendFamilyId(MSG_FAMILY_ROOM_STYLES_REQUEST);
}
