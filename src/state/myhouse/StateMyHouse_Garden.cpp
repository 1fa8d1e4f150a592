// The garden window: the visit log (who watered the player's tree or took its fruit) seven lines
// a page, and the friends' trees five a page with a water and a fruit button each. Both lists
// come whole from the server into the garden data and survive the window being hidden.
//
// The one rule: a list's count is checked against the body before anything is emptied, and a
// friend's name is read back from the clicked button, never from the row's label.

#include <algorithm>
#include <array>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/DialogBase.h"
#include "dialog/garden/GardenRequests.h"
#include "gamedata/house/GrowSysData.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/myhouse/StateMyHouse_local.h"

namespace {

constexpr size_t LOG_ENTRY_MIN_BYTES    = 1 + 1 + 1 + 1;  // two empty strings and two bytes
// A friend's row is at least 7 bytes: one for an empty name, one each for the two flags and four
// for the growth. A change to the fields read in OnFriendList must be matched here, or the count
// check there goes wrong.
constexpr size_t FRIEND_ENTRY_MIN_BYTES = 1 + 1 + 1 + 4;

// Rows count from 0 in the code and from 1 in the control names, so row 0 is "Lab_GrowSysLog_1".
// The cast gives null when the control is absent or of another type, and callers test for that.
Ctl2D::CCtlLabel* LogLabel(size_t row) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(
        hall::Find(hall::Named("Lab_GrowSysLog_%d", static_cast<int32_t>(row + 1))));
}
Ctl2D::CCtlStatic* LogPicture(size_t row) {
    return dynamic_cast<Ctl2D::CCtlStatic*>(
        hall::Find(hall::Named("Lab_GrowSysLogPicture_%d", static_cast<int32_t>(row + 1))));
}

// The four controls of one friend's row, looked up by name each time. Whole() must be true before
// a member is used, because the callers then dereference all four without further tests; a row
// lacking one control is skipped entirely.
struct FriendRow {
    Ctl2D::CCtlLabel*       name     = nullptr;
    Ctl2D::CCtlProgressBar* bar      = nullptr;
    Ctl2D::CCtlButton*      irrigate = nullptr;
    Ctl2D::CCtlButton*      gain     = nullptr;
    bool                    Whole() const {
                           return name != nullptr && bar != nullptr && irrigate != nullptr && gain != nullptr;
    }
};
FriendRow FriendRowOf(size_t row) {
    const auto k = static_cast<int32_t>(row + 1);
    return {
        dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(hall::Named("Lab_GrowSysFriendName_%d", k))),
        dynamic_cast<Ctl2D::CCtlProgressBar*>(hall::Find(hall::Named("Pro_GrowSysFriend_%d", k))),
        dynamic_cast<Ctl2D::CCtlButton*>(
            hall::Find(hall::Named("Btn_GrowSysFriendIrrigate_%d", k))),
        dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(hall::Named("Btn_GrowSysFriendGain_%d", k)))};
}

// The growth comes from the server unchecked, so it is held within the bar's own limits: on a bar
// of 0 to 100, a value of 130 would be set as 100. std::clamp needs the minimum not to exceed the
// maximum.
void SetBar(Ctl2D::CCtlProgressBar* bar, int32_t value) {
    bar->SetPos(std::clamp(value, bar->GetMin(), bar->GetMax()));
}

// The name stored as the button's value is what OnWaterFriend and OnTakeFruit later send, so it
// must change together with the row. An empty name makes both handlers return without sending.
void SetFriendButton(Ctl2D::CCtlButton* button, bool enabled, const std::string& name) {
    button->Enable(enabled);
    button->SetTipText(name);
    button->SetValue(name);
}

// A missing control is passed over silently, so a layout without it still binds the rest. The
// action is moved or copied into the handler and outlives this call; what it captures, such as the
// house's this pointer, must stay valid as long as the control can raise commands.
template <class F>
void OnClickFrom(const std::string& name, F&& action) {
    if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [action = std::forward<F>(action)](int32_t code, Ctl2D::CCtlEventSink* sender,
                                               uint32_t) {
                // Commands with other codes arrive through the same delegate and must not trigger
                // the action.
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    action(sender);
                }
            }));
    }
}

}  // namespace

// The result is the zero-based index of the last page, not a page count: 15 lines at seven a page
// give 14 / 7 = 2. Testing n > rows first also keeps n - 1 from wrapping on an empty list. The
// page is kept in one byte, so the index stops at 255 and log lines after the first 1792 cannot be
// paged to.
uint8_t MyHouseLastPage(size_t n, size_t rows) {
    // Fourteen lines are two pages of seven, not three.
    return n > rows ? static_cast<uint8_t>(std::min<size_t>((n - 1) / rows, 255)) : 0;
}

// Only the fixed text goes through Gbk; the visitor and flower names are joined in as they were
// passed. Any nonzero stolen value selects the fruit line, zero the watering line.
std::string MyHouseLogLine(const std::string& visitor, const std::string& flower, uint8_t stolen) {
    return stolen != 0 ? visitor + ": " + Gbk("来你的小屋偷了你的") + flower + Gbk("果实1个。")
                       : visitor + ": " + Gbk("来你的小屋给你的") + flower + Gbk("果树浇了水。");
}

// Sets the hidden starting state and attaches the handlers. The log panel is made the visible one
// here because OnPlantLogItem shows only the outer window and leaves the choice of panel alone.
void CStateMyHouse::BindGarden() {
    hall::Show("pop_GrowBtnPanel", false);
    hall::Show("Win_GrowSys", false);
    hall::Show("Win_GrowSysLogPanel", true);
    hall::Show("Win_GrowSysFriendPanel", false);
    if (auto* const close = dynamic_cast<Ctl2D::CCtlButton*>(hall::Find("Btn_GrowClose"))) {
        close->SetHoverSoundOn(false);
    }
    OnClickFrom("Btn_GrowClose", [](Ctl2D::CCtlEventSink*) { hall::Show("Win_GrowSys", false); });
    OnClickFrom("Btn_GrowLog", [this](Ctl2D::CCtlEventSink*) { OnLogTab(); });
    OnClickFrom("Btn_GrowFriend", [this](Ctl2D::CCtlEventSink*) { OnFriendTab(); });
    OnClickFrom("Btn_GrowSysLogUp", [this](Ctl2D::CCtlEventSink*) { OnLogPageUp(); });
    OnClickFrom("Btn_GrowSysLogDown", [this](Ctl2D::CCtlEventSink*) { OnLogPageDown(); });
    OnClickFrom("Btn_GrowSysFriendUp", [this](Ctl2D::CCtlEventSink*) { OnFriendPageUp(); });
    OnClickFrom("Btn_GrowSysFriendDown", [this](Ctl2D::CCtlEventSink*) { OnFriendPageDown(); });
    for (size_t r = 0; r < FRIEND_ROWS; ++r) {
        const FriendRow row = FriendRowOf(r);
        // An incomplete row gets no handlers, matching the clear and refresh passes, which never
        // fill such a row.
        if (!row.Whole()) {
            continue;
        }
        const auto k = static_cast<int32_t>(r + 1);
        OnClickFrom(hall::Named("Btn_GrowSysFriendIrrigate_%d", k),
                    [this](Ctl2D::CCtlEventSink* sender) { OnWaterFriend(sender); });
        OnClickFrom(hall::Named("Btn_GrowSysFriendGain_%d", k),
                    [this](Ctl2D::CCtlEventSink* sender) { OnTakeFruit(sender); });
    }
    ClearVisitLogRows();
    ClearFriendRows();
}

// The window appears before either reply, showing the rows left from earlier. Each whole reply
// then replaces its list and goes back to the first page, so reopening does not keep the old page
// once the answers arrive.
void CStateMyHouse::OnPlantLogItem() {
    hall::Show("Win_GrowSys", true);
    SendMyHouse(CMsg(MSG_GARDEN_LOG_REQUEST), 1);
    SendMyHouse(CMsg(MSG_GARDEN_FRIENDS_REQUEST), 1);
}

// The button of the tab in view is disabled and the other enabled. Switching redraws from the
// stored list at its stored page and asks the server for nothing.
void CStateMyHouse::OnLogTab() {
    hall::Enable("Btn_GrowLog", false);
    hall::Enable("Btn_GrowFriend", true);
    hall::Show("Win_GrowSysLogPanel", true);
    hall::Show("Win_GrowSysFriendPanel", false);
    RefreshVisitLog();
}

void CStateMyHouse::OnFriendTab() {
    hall::Enable("Btn_GrowLog", true);
    hall::Enable("Btn_GrowFriend", false);
    hall::Show("Win_GrowSysLogPanel", false);
    hall::Show("Win_GrowSysFriendPanel", true);
    RefreshFriends();
}

// --- the lists -----------------------------------------------------------------------------------

void CStateMyHouse::OnVisitLog(CMsg& msg) {
    const int32_t n = MyHouseRead<int32_t>(msg);
    // The sign is tested before the cast, since a negative count would become a huge size_t. Three
    // lines need at least 12 bytes; with 11 left the message is dropped and the old log stays.
    if (msg.IsBad() || n < 0 || static_cast<size_t>(n) * LOG_ENTRY_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the visit log promises %d lines in %zu bytes; ignored", n,
                        msg.GetRemaining());
        return;
    }
    struct Line {
        std::string first, visitor;
        uint8_t     kind = 0, stolen = 0;
    };
    // Lines are gathered locally first, so a message that breaks off halfway leaves the stored log
    // and its pages as they were.
    std::vector<Line> lines(static_cast<size_t>(n));
    for (Line& line : lines) {
        // The reading order is the message's layout: text, two bytes, then the visitor's name.
        // Swapping two reads would shift everything after them.
        msg >> line.first;
        line.kind   = MyHouseRead<uint8_t>(msg);
        line.stolen = MyHouseRead<uint8_t>(msg);
        msg >> line.visitor;
    }
    if (!MyHouseWhole(msg, "visit log") || g_pGrowSysData == nullptr) {
        return;
    }
    ClearVisitLogRows();
    g_pGrowSysData->ClearLog();
    for (const Line& line : lines) {
        g_pGrowSysData->AddLogEntry(line.first, line.kind, line.stolen, line.visitor);
    }
    // The pages must be set before the refresh, which takes the current page from the garden data.
    // A shorter list could otherwise be drawn from a page it no longer has.
    g_pGrowSysData->SetLogPages(0, MyHouseLastPage(lines.size(), LOG_ROWS));
    RefreshVisitLog();
}

void CStateMyHouse::OnFriendList(CMsg& msg) {
    const int32_t n = MyHouseRead<int32_t>(msg);
    // The same check as for the log with 7 bytes a row: five friends need at least 35 bytes.
    if (msg.IsBad() || n < 0 ||
        static_cast<size_t>(n) * FRIEND_ENTRY_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the friends' trees promise %d rows in %zu bytes; ignored", n,
                        msg.GetRemaining());
        return;
    }
    struct Tree {
        std::string name;
        uint8_t     water = 0, gain = 0;
        int32_t     growth = 0;
    };
    std::vector<Tree> trees(static_cast<size_t>(n));
    for (Tree& tree : trees) {
        msg >> tree.name;
        tree.water  = MyHouseRead<uint8_t>(msg);
        tree.gain   = MyHouseRead<uint8_t>(msg);
        tree.growth = MyHouseRead<int32_t>(msg);
    }
    if (!MyHouseWhole(msg, "friends' trees") || g_pGrowSysData == nullptr) {
        return;
    }
    ClearFriendRows();
    g_pGrowSysData->ClearFriends();
    for (const Tree& tree : trees) {
        // The growth is the last field in the message but the second argument here, ahead of the
        // two flags.
        g_pGrowSysData->AddFriend(tree.name, tree.growth, tree.water, tree.gain);
    }
    g_pGrowSysData->SetFriendPages(0, MyHouseLastPage(trees.size(), FRIEND_ROWS));
    RefreshFriends();
}

// Text and picture are handled separately, so a row lacking one still has the other cleared.
void CStateMyHouse::ClearVisitLogRows() {
    for (size_t r = 0; r < LOG_ROWS; ++r) {
        if (Ctl2D::CCtlLabel* const text = LogLabel(r)) {
            text->SetText("");
        }
        if (Ctl2D::CCtlStatic* const picture = LogPicture(r)) {
            picture->Show(false);
        }
    }
}

void CStateMyHouse::RefreshVisitLog() {
    ClearVisitLogRows();
    if (g_pGrowSysData != nullptr) {
        uint8_t page = 0, last = 0;
        g_pGrowSysData->GetLogPages(&page, &last);
        for (size_t r = 0; r < LOG_ROWS; ++r) {
            std::string first, flower, visitor;
            uint8_t     stolen = 0;
            // The index runs over the whole list: row 2 of page 1 is entry 1 * 7 + 2 = 9. The
            // first missing entry ends the loop, and the rows below stay blank from the clear
            // above. The entry was added with a kind byte but gives back a flower text in that
            // place.
            if (!g_pGrowSysData->GetLogEntry(page * LOG_ROWS + r, &first, &flower, &stolen,
                                             &visitor)) {
                break;
            }
            if (Ctl2D::CCtlLabel* const text = LogLabel(r)) {
                text->SetText(MyHouseLogLine(visitor, flower, stolen));
            }
            if (Ctl2D::CCtlStatic* const picture = LogPicture(r)) {
                // The folder object must be a named local: it then lives until the end of this
                // block and spans the SetBackground call, which gives only a bare file name.
                const CPicFolderScope folder("My3dHouse\\");
                picture->SetBackground(stolen != 0 ? "GrowSysLogUnHappy.an" : "GrowSysLogHappy.an",
                                       nullptr);
                picture->Show(true);
            }
        }
    }
    UpdatePageButtons(true);
}

// Besides blanking the row, this disables both buttons and empties their values, so a row unused
// on the new page cannot act on the friend it showed before.
void CStateMyHouse::ClearFriendRows() {
    for (size_t r = 0; r < FRIEND_ROWS; ++r) {
        const FriendRow row = FriendRowOf(r);
        if (!row.Whole()) {
            continue;
        }
        row.name->SetText("");
        SetBar(row.bar, 0);
        SetFriendButton(row.irrigate, false, "");
        SetFriendButton(row.gain, false, "");
    }
}

void CStateMyHouse::RefreshFriends() {
    ClearFriendRows();
    if (g_pGrowSysData != nullptr && g_pGrowSysData->GetFriendCount() > 0) {
        uint8_t page = 0, last = 0;
        g_pGrowSysData->GetFriendPages(&page, &last);
        for (size_t r = 0; r < FRIEND_ROWS; ++r) {
            std::string name;
            int32_t     growth = 0;
            uint8_t     water = 0, gain = 0;
            if (!g_pGrowSysData->GetFriend(page * FRIEND_ROWS + r, &name, &growth, &water, &gain)) {
                break;
            }
            const FriendRow row = FriendRowOf(r);
            // The list index is tied to the row number, so a row with missing controls hides its
            // friend instead of moving the later ones up.
            if (!row.Whole()) {
                continue;
            }
            row.name->SetText(name);
            SetBar(row.bar, growth);
            // Only the value 1 enables a button; 0 and any other value leave it disabled, though
            // the name is still stored.
            SetFriendButton(row.irrigate, water == 1, name);
            SetFriendButton(row.gain, gain == 1, name);
        }
    }
    UpdatePageButtons(false);
}

// With three pages, last is 2: page 0 enables only down, page 1 both and page 2 only up. A single
// page, or no garden data, leaves both at 0 and disables both buttons.
void CStateMyHouse::UpdatePageButtons(bool log) {
    uint8_t page = 0, last = 0;
    if (g_pGrowSysData != nullptr) {
        if (log) {
            g_pGrowSysData->GetLogPages(&page, &last);
        } else {
            g_pGrowSysData->GetFriendPages(&page, &last);
        }
    }
    const char* const up   = log ? "Btn_GrowSysLogUp" : "Btn_GrowSysFriendUp";
    const char* const down = log ? "Btn_GrowSysLogDown" : "Btn_GrowSysFriendDown";
    hall::Enable(up, last != 0 && page != 0);
    hall::Enable(down, last != 0 && page < last);
}

// --- paging: the disabled buttons keep the page within the list ----------------------------------

void CStateMyHouse::OnLogPageUp() {
    uint8_t page = 0, last = 0;
    if (g_pGrowSysData == nullptr) {
        return;
    }
    g_pGrowSysData->GetLogPages(&page, &last);
    // The limit is applied here too, so page 0 stays 0 instead of wrapping to 255 in a byte. The
    // last page is written back unchanged because the setter takes both values.
    g_pGrowSysData->SetLogPages(page > 0 ? page - 1 : 0, last);
    RefreshVisitLog();
}

void CStateMyHouse::OnLogPageDown() {
    uint8_t page = 0, last = 0;
    if (g_pGrowSysData == nullptr) {
        return;
    }
    g_pGrowSysData->GetLogPages(&page, &last);
    // On the last page the value stays at last, so the refresh never starts beyond it.
    g_pGrowSysData->SetLogPages(page < last ? page + 1 : last, last);
    RefreshVisitLog();
}

void CStateMyHouse::OnFriendPageUp() {
    uint8_t page = 0, last = 0;
    if (g_pGrowSysData == nullptr) {
        return;
    }
    g_pGrowSysData->GetFriendPages(&page, &last);
    g_pGrowSysData->SetFriendPages(page > 0 ? page - 1 : 0, last);
    RefreshFriends();
}

void CStateMyHouse::OnFriendPageDown() {
    uint8_t page = 0, last = 0;
    if (g_pGrowSysData == nullptr) {
        return;
    }
    g_pGrowSysData->GetFriendPages(&page, &last);
    g_pGrowSysData->SetFriendPages(page < last ? page + 1 : last, last);
    RefreshFriends();
}

// --- a friend's tree -----------------------------------------------------------------------------

void CStateMyHouse::OnWaterFriend(Ctl2D::CCtlEventSink* button) {
    // Unused rows carry an empty value, so there is no friend to name and nothing is sent.
    if (button == nullptr || button->GetValue().empty()) {
        return;
    }
    // The order and width of these writes form the request. The pot is the one selected in this
    // house, and the friend is identified only by the name, which sits between the single bytes.
    CMsg water(MSG_GARDEN_CARE);
    MsgWriteByte(water, static_cast<uint32_t>(m_selectedPot));
    MsgWriteByte(water, 4);
    MsgWriteByte(water, GardenInHouseByte());
    MsgWriteByte(water, 0);
    water << button->GetValue();
    MsgWriteByte(water, 0);
    MsgWriteByte(water, 0);
    SendMyHouse(water, 1);
    // The window closes without waiting for an answer, and the row is not changed here; the lists
    // are asked for again when OnPlantLogItem next opens it.
    hall::Show("Win_GrowSys", false);
}

void CStateMyHouse::OnTakeFruit(Ctl2D::CCtlEventSink* button) {
    if (button == nullptr || button->GetValue().empty()) {
        return;
    }
    CMsg fruit(MSG_GARDEN_HARVEST);
    // Here the name comes first, unlike in the watering request, so the two layouts cannot share
    // one writer.
    fruit << button->GetValue();
    MsgWriteByte(fruit, static_cast<uint32_t>(m_selectedPot));
    // The kind is taken from the plant held in the garden data, not from the friend's row, and is
    // 0 when there is no garden data.
    MsgWriteByte(fruit, g_pGrowSysData != nullptr ? g_pGrowSysData->GetPlant().kind : uint8_t{0});
    const int32_t inHouse = g_pGrowSysData != nullptr ? g_pGrowSysData->m_inHouse : 0;
    // This field goes out as the four raw bytes of an int32_t, while the watering request sends a
    // single byte from GardenInHouseByte. Narrowing it would shift the two bytes that follow.
    fruit.WriteData(&inHouse, sizeof inHouse);
    MsgWriteByte(fruit, 0);
    MsgWriteByte(fruit, 0);
    SendMyHouse(fruit, 1);
    hall::Show("Win_GrowSys", false);
}
