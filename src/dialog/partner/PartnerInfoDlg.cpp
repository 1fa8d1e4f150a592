/*
 * Shows the local player's partner team: two avatars with their levels, points, tokens, a page of
 * prizes, and buttons that act on the team. Create loads the layout, asks the manager for the team
 * and shuts off screen input; the reply runs through OnMsg and OnTeamInfoAck to ShowTeam, which
 * fills the window and gives input back. Buttons send requests through g_pPartnerMgr, and later
 * replies land in AfterReply. The dialog reads results from the manager and takes just the id from
 * a message, so the manager has to process a message before the dialog sees it. Paging and
 * choosing share m_page, m_selection and m_available, which ShowPrizes must refresh before
 * FollowSelection reads them.
 */
#include "dialog/partner/PartnerInfoDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/partner/PartnerUi_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

// Colours are 0xAARRGGBB. Red marks a requirement that is not met and black one that is; orange is
// kept for the S levels.
constexpr uint32_t kPartnerBlack       = 0xFF000000;
constexpr uint32_t kPartnerRed         = 0xFFFF0000;
constexpr uint32_t kPartnerOrange      = 0xFFFF7600;
constexpr uint32_t kPartnerFriendInk   = 0xFF7A000E;
constexpr uint32_t kPartnerNameShadow  = 0xFF906955;
constexpr int32_t  kPartnerViewPair    = 8;
constexpr int32_t  kPartnerViewAlone   = 2;
constexpr int32_t  kPartnerMotionPair  = 80;
constexpr int32_t  kPartnerMotionAlone = 3;
constexpr float    kPartnerEmblemScale = 6.0f;

// The prize detail table, row i for emblem 100986 + i.
struct PartnerPrizeRow {
    const char* name;
    // Display text for the tip. Whether a prize is locked comes from the manager's emblem index,
    // and whether its cost is met from CheckRequirements, so an edit here changes no rule.
    const char* points;
    const char* tokensA;
    const char* tokensB;
    const char* required;
    // Effect number that ShowPrizes hands to the cell's preview control once the prize is
    // unlocked.
    int32_t     effect;
};
// Ordered by emblem code, which is not the list order used below: "天使" is row 0 here but position
// 12 in kPartnerPositionNames. An index into one table must not be used on the other.
constexpr PartnerPrizeRow kPartnerPrizeRows[PARTNER_EMBLEMS] = {
    {"天使", "700", "X200", "X200", "", 104},
    {"绿钻", "0", "X20", "X0", "", 92},
    {"双绿钻", "100", "X20", "X0", "绿钻", 93},
    {"超绿钻", "200", "X20", "X0", "双绿钻", 94},
    {"红钻", "250", "X40", "X0", "", 95},
    {"双红钻", "300", "X40", "X0", "红钻", 96},
    {"超红钻", "350", "X40", "X0", "双红钻", 97},
    {"银钻", "400", "X60", "X10", "", 98},
    {"双银钻", "450", "X60", "X10", "银钻", 99},
    {"超银钻", "500", "X60", "X10", "双银钻", 100},
    {"金钻", "550", "X100", "X30", "", 101},
    {"双金钻", "600", "X100", "X30", "金钻", 102},
    {"超金钻", "650", "X100", "X30", "双金钻", 103},
};

// The exchange question names a prize by its list position.
constexpr const char* kPartnerPositionNames[PARTNER_EMBLEMS] = {
    "绿钻",   "双绿钻", "超绿钻", "红钻",   "双红钻", "超红钻", "银钻",
    "双银钻", "超银钻", "金钻",   "双金钻", "超金钻", "天使",
};

// Ties one special flag to the wing item codes that switch it on.
struct PartnerWingRow {
    // Index into CPlayerInfo::specialFlags.
    int32_t              flag;
    std::vector<int32_t> singles;  // owned: a list initialiser's array ends with its statement
    // Flat list of low and high ends: {28349, 28354, 28463, 28466} covers 28349 to 28354 and 28463
    // to 28466.
    std::vector<int32_t> ranges;   // pairs, inclusive
};

// Wing rows for the captain, built on the first call and shared afterwards. No code falls in two
// rows, so row order does not affect the result; keep it so when adding codes, because the search
// stops at the first match. Neighbouring codes can differ: 28354 gives flag 12, 28355 gives flag
// 13.
const std::vector<PartnerWingRow>& PartnerCaptainWingRows() {
    static const std::vector<PartnerWingRow> rows = {
        {10, {17697, 17698, 21141, 21142, 27683, 27684}, {}},
        {9, {17379, 17380, 17537, 17538, 21743, 21744}, {}},
        {11, {22434, 22435, 22964, 22965}, {}},
        {12,
         {23877, 23878, 25348, 26394, 26844, 27031, 27910, 27911, 28198, 28199, 28479, 28480},
         {28349, 28354, 28463, 28466, 28932, 28945, 29630, 29633}},
        {13, {28473, 28474, 28948, 28949}, {28355, 28358}},
        {14, {28196, 28197, 28946, 28947}, {}},
        {15, {29156, 29157}, {}},
        {16, {29973, 29974}, {}},
        {17, {27737, 27738}, {}},
        {18, {28345, 28346}, {}},
        {19, {28475, 28476}, {}},
        {20, {28477, 28478}, {}},
        {21, {23982, 23983}, {}},
        {23, {25247, 25248}, {}},
        {24, {25249, 25250}, {}},
        {28, {23268, 23269}, {}},
        {29, {23314, 23315}, {}},
    };
    return rows;
}

// Wing rows for the other team member, a shorter set and not a copy of the captain's. Code 25347
// gives flag 25 here and is in no captain row, while 25348 gives flag 12 for a captain and is in
// no row here.
const std::vector<PartnerWingRow>& PartnerMemberWingRows() {
    static const std::vector<PartnerWingRow> rows = {
        {10, {17697, 17698, 21141, 21142, 27683, 27684}, {}},
        {9, {17379, 17380, 17537, 17538, 21743, 21744}, {}},
        {28, {23268, 23269}, {}},
        {23, {25247, 25248}, {}},
        {24, {25249, 25250}, {}},
        {25, {25347, 26843, 27030}, {}},
        {29, {23314, 23315}, {}},
    };
    return rows;
}

// Tests the single codes first, then the inclusive ranges. Empty lists match nothing.
bool PartnerWingRowHas(const PartnerWingRow& row, int32_t code) {
    if (std::find(row.singles.begin(), row.singles.end(), code) != row.singles.end()) {
        return true;
    }
    // Steps two at a time and also checks the element after the current one, so a range list of
    // odd length drops its last value instead of reading past the end.
    for (auto it = row.ranges.begin(); it != row.ranges.end() && it + 1 != row.ranges.end();
         it += 2) {
        if (code >= *it && code <= *(it + 1)) {
            return true;
        }
    }
    return false;
}

// May give null; the callers test for it before using the record.
CPlayerInfo* PartnerLocal() {
    return LocalPlayerRecord();
}

std::string PartnerNumberText(const char* prefix, int32_t value) {
    return prefix + std::to_string(value);
}

// Button numbers in the layout: 0 close, 1 sign up, 2 cancel the sign-up, 3 hand over the
// captaincy, 4 dissolve, 5 leave, 6 invite, 7 kick, 8 and 9 page back and forward, 10 exchange.
Ctl2D::CCtlEventSink* PartnerButton(int32_t n) {
    return partnerui::FindNumbered("btn", n);
}

// Label numbers in the layout: 0 team name, 1 points, from 2 the level marks, 12 captain, 13
// member, 14 and 15 the names by the avatars, 16 and 17 the token counts. For prize cell j, 18 + j
// is the lock, 21 + 3j the first icon, 30 + 3j the first count and 40 + j the mark of the chosen
// cell.
Ctl2D::CCtlEventSink* PartnerLabel(int32_t n) {
    return partnerui::FindNumbered("lbl", n);
}

// The cast turns a null control, or one that is not a label, into a no-op, so callers pass lookups
// straight in.
void PartnerSetColour(Ctl2D::CCtlEventSink* control, uint32_t colour) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetTextColour(colour);
    }
}

// Picks a loaded frame for a picture and also decides its visibility: a valid index shows the
// control, another hides it. Callers therefore need no Show of their own afterwards.
void PartnerSetFrame(Ctl2D::CCtlEventSink* control, const std::vector<TexFrame>& frames,
                     int32_t index) {
    auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(control);
    // Without a background there is nothing to put the frame on, and the control keeps its present
    // visibility.
    if (picture == nullptr || picture->GetBackground() == nullptr) {
        return;
    }
    if (index >= 0 && static_cast<size_t>(index) < frames.size()) {
        picture->GetBackground()->SetFrame(frames[static_cast<size_t>(index)]);
        picture->Show(true);
    } else {
        picture->Show(false);  // a frame past those loaded shows nothing
    }
}

}  // namespace

// --- free helpers --------------------------------------------------------------------------------

PartnerLevelDisplay PartnerLevelText(std::string_view nickname, uint16_t level) {
    // Sorts the level into four cases: unknown, emblem picture, S level and plain number. Fields a
    // case does not set keep their defaults, which ShowLevel reads as no special colour and no
    // picture.
    PartnerLevelDisplay out;
    const std::string   name(nickname);
    // Has to be tested before the S levels, since 65535 is also above 196 and would otherwise read
    // as "S65340".
    if (level == 65535) {
        out.text = name + "\nLevel: ???";
    } else if (level >= 191 && level <= 195) {
        // Levels 191 to 195 show the name without a level line; the number goes into picture, from
        // which ShowLevel builds the emblem's file name.
        out.text    = name;
        out.picture = level;
        out.y       = 118;
    } else if (level >= 196) {
        // S levels count from 196: 196 gives "S1" and 200 gives "S5".
        out.text   = name + "\nLevel: S" + std::to_string(level - 195);
        out.colour = kPartnerOrange;
    } else {
        out.text = name + "\nLevel: " + std::to_string(level);
    }
    return out;
}

// Moves special wings out of the worn slot and into a flag, so that an avatar built afterwards
// takes them from specialFlags. It edits the record passed in, not a copy, so it has to run before
// the avatars are created. Wings in no row stay as they are.
void PartnerRewriteWings(CPlayerInfo& record, bool captainRows) {
    const int32_t wing = record.worn[WORN_WINGS];
    // Both choices are const references to the same type, so the loop walks the static table
    // without copying it.
    for (const PartnerWingRow& row :
         captainRows ? PartnerCaptainWingRows() : PartnerMemberWingRows()) {
        if (PartnerWingRowHas(row, wing)) {
            record.specialFlags[row.flag] = 1;
            // The base part replaces the special code, which the record no longer holds after
            // this; the flag set just above is what remains of it.
            record.worn[WORN_WINGS]       = record.baseParts[WORN_WINGS];
            break;
        }
    }
    // The two tail codes are handled for the member alone; a captain wearing one keeps it in the
    // worn slot.
    if (!captainRows && (record.worn[WORN_TAIL] == 910100 || record.worn[WORN_TAIL] == 910101)) {
        record.specialFlags[26] = 1;
        record.worn[WORN_TAIL]  = record.baseParts[WORN_TAIL];
    }
}

// --- the dialog ----------------------------------------------------------------------------------

CPartnerInfoDlg::CPartnerInfoDlg() {
    SetEffectFlags(true, true, true);
}

// Boxes go first, because an open exchange question holds a callback that captures this dialog.
CPartnerInfoDlg::~CPartnerInfoDlg() {
    partnerui::CloseBoxes(*this);
    if (m_waiting) {
        partnerui::EnableScreen(true);  // gone while it waited: the layer takes input again
    }
    // The layout is closed only if a UI host still exists and the dialog was really created.
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// Brings back what OnTransition hid. A prize preview returns only where ShowPrizes marked its cell
// as available, so locked cells stay without one.
void CPartnerInfoDlg::OnOpened() {
    partnerui::Show(partnerui::Find("avt_show"), true);
    for (int32_t k = 0; k < CELLS; ++k) {
        partnerui::Show(partnerui::FindNumbered("eft", k),
                        m_available[static_cast<size_t>(k)] != 0);
    }
}

// Hides the avatar view and the prize previews. OnMsg and OnTeamInfoAck also call it directly just
// before Close when the team no longer exists.
void CPartnerInfoDlg::OnTransition() {
    partnerui::Show(partnerui::Find("avt_show"), false);
    for (int32_t k = 0; k < CELLS; ++k) {
        partnerui::Show(partnerui::FindNumbered("eft", k), false);
    }
}

// Builds the window in a fixed order: pictures, layout, gem frames, bindings, starting visibility,
// friend list, and last the team query with the input lock. The team data itself arrives later
// through OnMsg.
void CPartnerInfoDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            // A failed load is logged and the dialog goes on, since its text and buttons can work
            // without the pictures.
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the partner team shows without its pictures: %s", e.what());
        }
    }
    // Leaves before the query and the input lock, so a missing layout cannot leave the screen shut
    // off.
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        // Must come before the PartnerSetFrame calls below; with an empty frame list they would
        // hide the token icons.
        g_pUIPicMgr->GetAnimList(std::string(PICTURES) + "gems.an", &m_gemFrames);
    }
    BindButtons();
    for (const int32_t n : {0, 1, 12, 13, 16, 17}) {
        PartnerSetColour(PartnerLabel(n), kPartnerBlack);
    }
    for (const int32_t n : {14, 15}) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(PartnerLabel(n))) {
            label->SetOutlineColour(kPartnerNameShadow);
            label->SetSingleLine(false);  // name and level on two lines
        }
    }
    // In each cell, 23, 26 and 29 are the third icon and 32, 35 and 38 the third count, places
    // ShowPrizes never fills. Labels 40 to 42 mark the chosen cell, and none is chosen yet.
    for (const int32_t n : {23, 26, 29, 32, 35, 38, 40, 41, 42}) {
        partnerui::Show(PartnerLabel(n), false);
    }
    for (int32_t k = 0; k < CELLS; ++k) {
        partnerui::Show(partnerui::FindNumbered("eft", k), false);
        partnerui::Show(partnerui::FindNumbered("blackbg", k), false);
        partnerui::Show(partnerui::FindNumbered("tip", k), false);  // the chosen cell's shows
        // The cell number is captured by value, so each button keeps its own k after the loop has
        // ended.
        partnerui::Bind(*this, partnerui::FindNumbered("btn_tip", k),
                        [this, k] { OnCellClicked(k); });
        partnerui::SetCaptionText(partnerui::FindNumbered("tip_caption", k), Gbk("兑换需要拥有："));
        // Frames 0 and 1 are the two token kinds, the same numbers ShowPrizes uses when it takes a
        // slot number as the frame.
        PartnerSetFrame(partnerui::FindNumbered("tip_icon_a", k), m_gemFrames, 0);
        PartnerSetFrame(partnerui::FindNumbered("tip_icon_b", k), m_gemFrames, 1);
    }
    if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(partnerui::Find("avt_show"))) {
        show->SetModelOffset(0.0f, -4.0f, 50.0f);
        show->rootScale = 2.4f;
    }
    partnerui::Show(partnerui::Find("win_invite"), false);
    partnerui::Show(partnerui::Find("win_friend_lst"), false);
    partnerui::Show(partnerui::Find("levelEmblem"), true);
    partnerui::Show(partnerui::Find("levelEmblemMember"), true);
    FillFriendList();
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->SendQueryTeam();
    }
    // Input stays off until the team reply, so no button can act on a half-filled window. ShowTeam
    // turns it on again; if the dialog goes away first, the destructor does, and m_waiting is how
    // it knows.
    partnerui::EnableScreen(false);
    m_waiting = true;
}

// Ties each button to its action. Sign-up and its cancelling are sent at once, while handing over,
// dissolving, leaving and kicking first go through Confirm.
void CPartnerInfoDlg::BindButtons() {
    Ctl2D::CCtlEventSink* const close =
        partnerui::Bind(*this, PartnerButton(0), [this] { Close(); });
    // The close button also serves as the dialog's cancel control.
    SetCancelControl(close);
    partnerui::Bind(*this, PartnerButton(1), [] {
        if (g_pPartnerMgr != nullptr) {
            g_pPartnerMgr->SendContestSignUp();
        }
    });
    partnerui::Bind(*this, PartnerButton(2), [] {
        if (g_pPartnerMgr != nullptr) {
            g_pPartnerMgr->SendContestCancel();
        }
    });
    partnerui::Bind(*this, PartnerButton(3), [this] {
        Confirm(Gbk("确定要将队长移交吗？"), &CPartnerMgr::SendTransferCaptain);
    });
    partnerui::Bind(*this, PartnerButton(4),
                    [this] { Confirm(Gbk("确定要解散队伍吗？"), &CPartnerMgr::SendDissolveTeam); });
    partnerui::Bind(*this, PartnerButton(5), [this] {
        // The team name is read at the click, not when the button is bound, because Create runs
        // before the team data arrives.
        const std::string team = g_pPartnerMgr != nullptr
                                     ? std::string(TextOf(g_pPartnerMgr->GetMyTeam()->teamName))
                                     : "";
        Confirm(Gbk("确定要离开 ") + team + Gbk(" 队伍吗？"), &CPartnerMgr::SendLeaveTeam);
    });
    partnerui::Bind(*this, PartnerButton(6),
                    [] { partnerui::Show(partnerui::Find("win_invite"), true); });
    partnerui::Bind(*this, PartnerButton(7), [this] {
        const CPartnerTeamInfo* const team =
            g_pPartnerMgr != nullptr ? g_pPartnerMgr->GetMyTeam() : nullptr;
        // The partner record can be missing even when the team is there; the question then simply
        // has no name in it.
        const std::string name = team != nullptr && team->partner != nullptr
                                     ? std::string(TextOf(team->partner->nickname))
                                     : std::string();
        Confirm(Gbk("确定要将 ") + name + Gbk(" 踢出队伍吗？注意：这么做将减少一半队伍等级"),
                &CPartnerMgr::SendKickMember);
    });
    partnerui::Bind(*this, PartnerButton(8), [this] { OnPageButton(8); });
    partnerui::Bind(*this, PartnerButton(9), [this] { OnPageButton(9); });
    partnerui::Bind(*this, PartnerButton(10), [this] { OnExchangeButton(); });
    // The window opens on the first page with no cell chosen, so paging back and exchanging start
    // disabled; OnPageButton and FollowSelection turn them on.
    partnerui::Enable(PartnerButton(8), false);
    partnerui::Enable(PartnerButton(10), false);

    // The same button opens and closes the friend list.
    partnerui::Bind(*this, partnerui::Find("friend"), [] {
        partnerui::Show(partnerui::Find("win_friend_lst"), !partnerui::IsVisible("win_friend_lst"));
    });
    partnerui::Bind(*this, partnerui::Find("invite_ok"), [this] { OnInviteOk(); });
    partnerui::Bind(*this, partnerui::Find("invite_cancel"),
                    [] { partnerui::Show(partnerui::Find("win_invite"), false); });
    if (auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(partnerui::Find("friend_list"))) {
        // The handler holds a weak life token instead of a bare this, so a click that arrives
        // after the dialog is gone does nothing. The list pointer can be captured directly because
        // the list itself raises the event.
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [life = GetLife(), list](Ctl2D::CCtlEventSink*, int32_t row) {
                std::string name;
                const auto  alive = life.lock();
                // A row whose text cannot be read leaves the name field as it was.
                if (alive != nullptr && list->GetCellText(row, 0, &name)) {
                    static_cast<CPartnerInfoDlg*>(*alive)->OnFriendSelected(name);
                }
            }));
    }
}

// Asks a yes or no question and, on OK, calls the given manager method. The box answers later, so
// the manager is tested again at that moment, and the callback captures the method pointer but not
// the dialog.
void CPartnerInfoDlg::Confirm(const std::string& text, void (CPartnerMgr::*send)()) {
    partnerui::Ask(*this, partnerui::BOX_CONFIRM, text, [send](int32_t button) {
        if (button == partnerui::ANSWER_OK && g_pPartnerMgr != nullptr) {
            (g_pPartnerMgr->*send)();
        }
    });
}

void CPartnerInfoDlg::FillFriendList() {
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(partnerui::Find("friend_list"));
    if (list == nullptr) {
        return;
    }
    // Clearing first keeps a second call from listing names twice.
    list->DeleteAllItems();
    if (g_pFriendNameList != nullptr) {
        for (const std::string& name : g_pFriendNameList->GetNames()) {
            const int32_t row = list->AddItem("");
            // AddItem returns the new row, and the name is then written into column 0, the column
            // the row click reads back.
            list->SetItemText(row, 0, name.c_str(), 0, kPartnerFriendInk);
        }
    }
    // Done after the last row, so that the scroll range covers the whole list.
    list->UpdateScrollRange();
}

// Copies the clicked name into the invitation field and folds the list away; nothing is sent until
// OnInviteOk.
void CPartnerInfoDlg::OnFriendSelected(const std::string& name) {
    partnerui::SetEditText("friend_name", name);
    partnerui::Show(partnerui::Find("win_friend_lst"), false);
}

// Sends the invitation under the typed or picked name. The notice here means that it went out; the
// answer comes later as MSG_PARTNER_INVITE_ACK.
void CPartnerInfoDlg::OnInviteOk() {
    const std::string name = partnerui::EditText("friend_name");
    // An empty name leaves the invitation window open so the player can fill it in.
    if (name.empty()) {
        partnerui::Notice(Gbk("邀请人匿名不能为空！"));
        return;
    }
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->SendInvite(name);
    }
    partnerui::Show(partnerui::Find("win_invite"), false);
    partnerui::Notice(Gbk("邀请已经成功发送，请等待确认！"));
}

// Makes the invitation window modal by following its visibility: while it shows, the main panel
// takes no input. Handlers just show or hide "win_invite", and this puts the panel right and folds
// the friend list once the window is gone.
void CPartnerInfoDlg::Update() {
    if (partnerui::IsVisible("win_invite")) {
        partnerui::Enable(partnerui::Find("win_partner_info"), false);
    } else {
        partnerui::Show(partnerui::Find("win_friend_lst"), false);
        partnerui::Enable(partnerui::Find("win_partner_info"), true);
    }
}

// --- messages ------------------------------------------------------------------------------------

void CPartnerInfoDlg::OnMsg(CMsg* msg) {
    // The handlers below dereference g_pPartnerMgr without a test of their own and rely on this
    // one.
    if (msg == nullptr || g_pPartnerMgr == nullptr) {
        return;
    }
    const uint16_t id = msg->GetID();
    switch (id) {
        case MSG_PARTNER_TEAM_INFO:
            OnTeamInfoAck();
            break;
        case MSG_ITEM_LIST_APPEND:
            // A change in the item list redraws the prize cells alone; avatars and buttons are
            // left as they are.
            ShowPrizes(*g_pPartnerMgr->GetMyTeam());
            break;
        case MSG_PARTNER_TEAM_DISSOLVED:
            OnTransition();
            Close();
            break;
        case MSG_PARTNER_TRANSFER_ACK:
        case MSG_PARTNER_DISSOLVE_ACK:
        case MSG_PARTNER_INVITE_ACK:
        case MSG_PARTNER_KICK_ACK:
        case MSG_PARTNER_PRIZE_EXCHANGE_ACK:
        case MSG_PARTNER_SIGN_UP_ACK:
        case MSG_PARTNER_CHALLENGE_END:
        case MSG_PARTNER_LEAVE_ACK:
            AfterReply(id);
            break;
        default:
            break;
    }
}

// Handles the answer to a request of this window. A result other than 0 is a refusal: the player
// sees the manager's text and the window stays as it is. On 0 each case updates just the controls
// its request affects, or asks for the team anew.
void CPartnerInfoDlg::AfterReply(uint16_t id) {
    CPartnerMgr& mgr = *g_pPartnerMgr;
    if (mgr.GetLastResult() != 0) {
        if (id != MSG_PARTNER_INVITE_ACK) {  // the manager has shown the invitation's refusal
            partnerui::Notice(mgr.GetStatusText());
        }
        return;
    }
    CPartnerTeamInfo& team = *mgr.GetMyTeam();
    switch (id) {
        case MSG_PARTNER_LEAVE_ACK:
            // The player's own record is asked for again, because leaving the team changes more
            // than this window shows.
            GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
            partnerui::Notice(Gbk("离开队伍成功！"));
            Close();
            break;
        case MSG_PARTNER_DISSOLVE_ACK:
            GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
            partnerui::Notice(Gbk("您已经成功解散了搭档队伍！"));
            Close();
            break;
        case MSG_PARTNER_TRANSFER_ACK:
            GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
            // Captain and member have changed places, which alters the buttons, so the team is
            // read again and input is locked until ShowTeam has run, as in Create.
            mgr.SendQueryTeam();
            partnerui::Notice(Gbk("您已成功的移交了队长！"));
            partnerui::EnableScreen(false);
            m_waiting = true;
            break;
        case MSG_PARTNER_INVITE_ACK:
            mgr.SendQueryTeam();  // the manager has told who joined
            break;
        case MSG_PARTNER_KICK_ACK:
            // No new query here: ShowTeam enables kicking for the captain alone, so the local
            // player is the one who stays on show.
            if (CPlayerInfo* const local = PartnerLocal()) {
                ShowCaptainAlone(team, *local);
            }
            partnerui::SetCaptionText(PartnerLabel(1), std::to_string(team.points));
            // With the partner gone there is nobody to kick or to hand the team to, and a place is
            // free for an invitation.
            partnerui::Enable(PartnerButton(7), false);
            partnerui::Enable(PartnerButton(3), false);
            partnerui::Enable(PartnerButton(6), true);
            break;
        case MSG_PARTNER_PRIZE_EXCHANGE_ACK:
            // The item list is requested once the notice is answered with button 0, while the
            // token counts below change at once from the manager's team.
            partnerui::Ask(*this, partnerui::BOX_NOTICE, Gbk("恭喜！您已成功兑换心仪的道具！"),
                           [](int32_t button) {
                               if (button == 0) {
                                   GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
                               }
                           });
            partnerui::SetCaptionText(PartnerLabel(16), PartnerNumberText("X ", team.tokensA));
            partnerui::SetCaptionText(PartnerLabel(17), PartnerNumberText("X ", team.tokensB));
            break;
        case MSG_PARTNER_SIGN_UP_ACK:
            partnerui::Enable(PartnerButton(1), false);
            break;
        case MSG_PARTNER_CHALLENGE_END:
            partnerui::Notice(Gbk("您已经成功取消了本次报名！"));
            // This only shows the sign-up button; whether it can be pressed is settled by ShowTeam
            // when the query sent below is answered.
            partnerui::Show(PartnerButton(1), true);
            partnerui::Show(PartnerButton(2), false);
            mgr.SendQueryTeam();
            break;
        default:
            break;
    }
}

// Works out who is captain and who is member, then draws the team. Results -1 and -3 mean there is
// no team to show, so the dialog tells the player and closes; other results carry on.
void CPartnerInfoDlg::OnTeamInfoAck() {
    CPartnerMgr&  mgr    = *g_pPartnerMgr;
    const int32_t result = mgr.GetLastResult();
    if (result == -1 || result == -3) {
        partnerui::Notice(result == -1
                              ? Gbk("您所在的队伍已经解散或被队长踢除，请与大厅再次单击“搭档”"
                                    "以建立搭档队伍或等待其他玩家的邀请，谢谢！")
                              : mgr.GetStatusText());
        OnTransition();
        Close();
        return;
    }
    CPartnerTeamInfo& team  = *mgr.GetMyTeam();
    CPlayerInfo*      local = PartnerLocal();
    if (local == nullptr) {
        return;
    }
    // The captain is recognised by nickname, so the local record and the team data must hold the
    // same name.
    const bool   localIsCaptain = TextOf(local->nickname) == TextOf(team.captain);
    // These are borrowed pointers: the partner record still belongs to the team and must not be
    // freed here.
    CPlayerInfo* captain        = localIsCaptain ? local : team.partner.get();
    CPlayerInfo* member         = localIsCaptain ? team.partner.get() : local;
    if (captain == nullptr) {
        // A result the table does not know, and no partner record: the local player alone.
        captain = local;
        member  = nullptr;
    }
    // Wings are moved to flags for a pair only, and before ShowTeam, which builds the avatars from
    // these records. A captain alone keeps the worn wings.
    if (member != nullptr) {
        PartnerRewriteWings(*captain, true);
        PartnerRewriteWings(*member, false);
    }
    ShowTeam(team, captain, member);
}

// --- the team ------------------------------------------------------------------------------------

void CPartnerInfoDlg::ShowTeam(const CPartnerTeamInfo& team, CPlayerInfo* captain,
                               CPlayerInfo* member) {
    CPartnerMgr* const mgr   = g_pPartnerMgr;
    const int32_t      level = mgr != nullptr ? mgr->GetTeamLevel() : 0;
    for (int32_t mark = 0; mark < LEVEL_MARKS; ++mark) {
        // Lights as many marks as the team has levels: level 3 shows labels 2, 3 and 4 and hides
        // the rest.
        partnerui::Show(PartnerLabel(2 + mark), mark < level);  // no marks past ten
    }
    partnerui::SetCaptionText(PartnerLabel(0), std::string(TextOf(team.teamName)));
    partnerui::SetCaptionText(PartnerLabel(12), std::string(TextOf(team.captain)));
    partnerui::SetCaptionText(PartnerLabel(13), team.member[0] != '\0'
                                                    ? std::string(TextOf(team.member))
                                                    : Gbk("暂无搭档"));
    partnerui::SetCaptionText(PartnerLabel(16), PartnerNumberText("X ", team.tokensA));
    partnerui::SetCaptionText(PartnerLabel(17), PartnerNumberText("X ", team.tokensB));
    // 65535 stands for unknown points, just as it does for a level in PartnerLevelText.
    partnerui::SetCaptionText(
        PartnerLabel(1), team.points == 65535 ? std::string("???") : std::to_string(team.points));

    const CPlayerInfo* const local    = PartnerLocal();
    const std::string_view   nick     = local != nullptr ? TextOf(local->nickname) : "";
    const bool               signedUp = mgr != nullptr && mgr->IsSignedUp() != 0;
    const bool               inMatchLobby =
        States() != nullptr && States()->GetCurrentId() == STATE_MATCH_LOBBY;
    const bool partnerRoom =
        g_pRoomData != nullptr && g_pRoomData->m_channelKind == CHANNEL_KIND_PARTNER;
    // In the match lobby or a partner room the team cannot be changed, so the team buttons 1 to 7
    // are disabled for captain and member alike. This is tested first and therefore wins over the
    // roles below.
    if (inMatchLobby || partnerRoom) {
        for (int32_t n = 1; n <= 7; ++n) {
            partnerui::Enable(PartnerButton(n), false);
        }
    } else if (TextOf(team.captain) == nick) {
        // Dissolve and leave trade places: the captain sees button 4, the member button 5. While
        // the team is signed up, all the captain's team actions are disabled.
        partnerui::Show(PartnerButton(5), false);
        partnerui::Show(PartnerButton(4), true);
        partnerui::Enable(PartnerButton(4), !signedUp);
        partnerui::Show(PartnerButton(1), true);
        partnerui::Enable(PartnerButton(1), !signedUp);
        partnerui::Show(PartnerButton(2), false);
        // Handing over and kicking need a partner, inviting needs an empty place, so buttons 3 and
        // 7 are never enabled together with 6.
        partnerui::Enable(PartnerButton(3), member != nullptr && !signedUp);
        partnerui::Enable(PartnerButton(7), member != nullptr && !signedUp);
        partnerui::Enable(PartnerButton(6), member == nullptr && !signedUp);
    } else if (TextOf(team.member) == nick) {
        partnerui::Show(PartnerButton(5), true);
        partnerui::Enable(PartnerButton(5), !signedUp);
        partnerui::Show(PartnerButton(4), false);
        partnerui::Show(PartnerButton(1), true);
        // The member sees the sign-up button but cannot use it; leaving is the one team action
        // open to the member, and not while signed up.
        partnerui::Enable(PartnerButton(1), false);
        partnerui::Show(PartnerButton(2), false);
        for (const int32_t n : {3, 6, 7}) {
            partnerui::Enable(PartnerButton(n), false);
        }
    }

    if (captain != nullptr && member == nullptr) {
        ShowCaptainAlone(team, *captain);
    } else if (captain != nullptr) {
        auto* const  show       = dynamic_cast<Ctl2D::CCtlAvtShow*>(partnerui::Find("avt_show"));
        // Comparing with 0 first makes different nonzero gender values count as the same.
        const bool   sameGender = (captain->gender != 0) == (member->gender != 0);
        CPlayerInfo* first      = captain;
        CPlayerInfo* second     = member;
        // Only a mixed pair is reordered. With a female captain and a male member the member
        // becomes first; two players of the same gender keep captain first.
        if (!sameGender && captain->gender == 0) {
            std::swap(first, second);  // the male player stands first
        }
        if (show != nullptr) {
            show->Clear();
            // The pack stays open until the end of this block, so it has to be declared before
            // both avatars are created.
            const CScopedPack   pack("Datas\\Avatar.bin");
            CAvatarModel* const a = CreatePlayerAvatar(*first, false, true, false);
            CAvatarModel* const b = CreatePlayerAvatar(*second, false, true, false);
            show->SetModelPairEx(a, b, kPartnerViewPair, first->gender != 0 ? 1 : 0,
                                 second->gender != 0 ? 1 : 0);
            // A pair of the same gender gets its motion set here; for a mixed pair this code sets
            // just the view mode.
            if (sameGender) {
                show->SetMotion(kPartnerMotionPair, 1);
            }
        }
        partnerui::Show(PartnerLabel(15), true);
        // Names follow the avatars, not the roles: after the swap above, label 14 belongs to the
        // member.
        ShowLevel(*first, 14, "levelEmblem");
        ShowLevel(*second, 15, "levelEmblemMember");
    }
    ShowPrizes(team);
    // The window is complete now, so the input lock set in Create or after a handover ends here,
    // and the destructor no longer has to lift it.
    partnerui::EnableScreen(true);
    m_waiting = false;
}

// Draws a single avatar and hides the second name label. Used both for a team without a partner
// and right after a kick.
void CPartnerInfoDlg::ShowCaptainAlone(const CPartnerTeamInfo& /*team*/, CPlayerInfo& captain) {
    if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(partnerui::Find("avt_show"))) {
        show->Clear();
        // Must outlive the creation of the avatar on the next line, which is done while the pack
        // is open.
        const CScopedPack   pack("Datas\\Avatar.bin");
        CAvatarModel* const model = CreatePlayerAvatar(captain, false, true, false);
        show->SetModel(model, captain.gender != 0 ? 1 : 0);
        show->SetViewMode(kPartnerViewAlone);
        show->SetMotion(kPartnerMotionAlone, 1);
    }
    ShowLevel(captain, 14, "levelEmblem");
    partnerui::Show(PartnerLabel(15), false);
}

// Puts name and level on a label and the matching emblem into the named picture control, following
// the cases of PartnerLevelText.
void CPartnerInfoDlg::ShowLevel(const CPlayerInfo& record, int32_t label, const char* picture) {
    const PartnerLevelDisplay shown =
        PartnerLevelText(TextOf(record.nickname), static_cast<uint16_t>(record.level));
    Ctl2D::CCtlEventSink* const text = PartnerLabel(label);
    partnerui::SetCaptionText(text, shown.text);
    // Colour 0 means that none was chosen, and the label keeps the one it has.
    if (shown.colour != 0) {
        PartnerSetColour(text, shown.colour);
    }
    if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(text)) {
        window->m_y = static_cast<float>(shown.y);  // the label keeps its x
        // m_y is written directly, so the transform has to be updated by hand for the label to
        // move.
        window->UpdateTransform();
    }
    auto* const pic = dynamic_cast<Ctl2D::CCtlStatic*>(partnerui::Find(picture));
    if (pic != nullptr && pic->GetBackground() != nullptr) {
        // Lets the bare animation names below be looked up in this dialog's picture folder, for as
        // long as this block runs.
        const CPicFolderScope folder(PICTURES);
        // Clears the emblem of an earlier record first; a level from 191 to 195 then loads its
        // own, such as "level_pic193.an" for 193.
        pic->GetBackground()->SetAnimationFile("empty.an");
        if (shown.picture != 0) {
            pic->GetBackground()->SetAnimationFile("level_pic" + std::to_string(shown.picture) +
                                                   ".an");
        }
    }
}

// --- prizes --------------------------------------------------------------------------------------

int32_t CPartnerInfoDlg::PrizeCount() const {
    // Gives 0 without a manager or a list, which makes the last position -1 in OnPageButton and
    // keeps paging forward disabled.
    CPartnerPrizeList* const list =
        g_pPartnerMgr != nullptr ? g_pPartnerMgr->GetPrizeList() : nullptr;
    return list != nullptr ? static_cast<int32_t>(list->Size()) : 0;
}

// Redraws the prize cells for the current page: icons and costs, the tip, the lock and the
// preview. It also rewrites m_available, so it must run whenever the page, the team or the
// unlocked emblem changes.
void CPartnerInfoDlg::ShowPrizes(const CPartnerTeamInfo& team) {
    CPartnerPrizeList* const list =
        g_pPartnerMgr != nullptr ? g_pPartnerMgr->GetPrizeList() : nullptr;
    const int32_t unlocked = g_pPartnerMgr != nullptr ? g_pPartnerMgr->GetEmblemIndex() : 0;
    for (int32_t j = 0; j < CELLS; ++j) {
        // m_page is the list position of the cell with number 2: page 5 shows positions 3, 4 and
        // 5.
        const int32_t        position = m_page - 2 + j;
        // The test for a negative position must come before the cast, which would turn -1 into a
        // huge index.
        const CPartnerPrize* prize =
            list != nullptr && position >= 0 ? list->At(static_cast<size_t>(position)) : nullptr;
        const auto cell = static_cast<size_t>(j);
        for (int32_t i = 0; i < 3; ++i) {
            // Icons and counts are hidden first, because the new prize may use fewer slots than
            // the one shown before.
            partnerui::Show(PartnerLabel(21 + 3 * j + i), false);
            partnerui::Show(PartnerLabel(30 + 3 * j + i), false);
        }
        if (prize == nullptr) {
            // A cell past a short list shows nothing and cannot be chosen.
            m_available[cell] = 0;
            partnerui::Show(PartnerLabel(18 + j), false);
            partnerui::Show(partnerui::FindNumbered("eft", j), false);
            partnerui::Show(partnerui::FindNumbered("blackbg", j), false);
            partnerui::Show(partnerui::FindNumbered("btn_tip", j), false);
            continue;
        }
        // Undoes the hiding done for a cell past the end of the list, which may have a prize again
        // after paging.
        partnerui::Show(partnerui::FindNumbered("btn_tip", j), true);
        // The table's code may lie anywhere in 32 bits; -1 names no emblem row.
        const int64_t emblemRow = int64_t{prize->prizeCode} - PARTNER_FIRST_EMBLEM;
        // Code 100988 gives row 2, "双绿钻". The subtraction is done in 64 bits so that a very low
        // code cannot overflow.
        const int32_t row  = emblemRow >= 0 && emblemRow < static_cast<int64_t>(PARTNER_EMBLEMS)
                                 ? static_cast<int32_t>(emblemRow)
                                 : -1;
        int32_t       face = 0;
        int32_t       requiredEmblem = -1;
        // Splits the used slots into token costs, shown as icon and amount, and emblem
        // requirements, of which the first goes to the tip. If slots 0 and 1 are tokens and slot 5
        // an emblem, the two tokens fill both icon places and requiredEmblem becomes 5.
        for (const int32_t slot : prize->usedSlots) {
            const CPartnerPrizeEntry& need   = prize->slots[static_cast<size_t>(slot)];
            const bool                emblem = need.kind > 1;
            if (emblem && requiredEmblem < 0) {
                requiredEmblem = slot;
            }
            if (face < 2 && !emblem) {
                Ctl2D::CCtlEventSink* const icon = PartnerLabel(21 + 3 * j + face);
                // The slot number doubles as the index of the gem frame.
                PartnerSetFrame(icon, m_gemFrames, slot);
                Ctl2D::CCtlEventSink* const count = PartnerLabel(30 + 3 * j + face);
                partnerui::SetCaptionText(count, PartnerNumberText("X ", need.amount));
                partnerui::Show(count, true);
            }
            // Counts emblem slots too, so an emblem among the first two used slots leaves its icon
            // place empty.
            ++face;
        }
        ShowPrizeTip(j, row, requiredEmblem);
        std::array<uint8_t, PARTNER_PRIZE_SLOTS> missing{};
        const bool                               met = prize->CheckRequirements(team, missing);
        // A cost turns red only if the requirements as a whole fail and its own slot is marked as
        // missing.
        PartnerSetColour(partnerui::FindNumbered("tip_tokens_a", j),
                         met || missing[0] == 0 ? kPartnerBlack : kPartnerRed);
        PartnerSetColour(partnerui::FindNumbered("tip_tokens_b", j),
                         met || missing[1] == 0 ? kPartnerBlack : kPartnerRed);
        bool emblemMissing = false;
        // Slots 0 and 1 are the tokens coloured above; one missing slot from 2 onwards is enough
        // to turn the emblem line red.
        for (size_t e = 2; e < missing.size(); ++e) {
            emblemMissing = emblemMissing || missing[e] != 0;
        }
        PartnerSetColour(partnerui::FindNumbered("tip_emblem", j),
                         emblemMissing ? kPartnerRed : kPartnerBlack);

        // The emblem index is the last unlocked position: with 4, positions 0 to 4 are open and 5
        // is locked.
        const bool locked = unlocked < position;
        partnerui::Show(PartnerLabel(18 + j), locked);
        partnerui::Show(partnerui::FindNumbered("blackbg", j), !locked);
        PartnerSetColour(partnerui::FindNumbered("tip_points", j),
                         locked ? kPartnerRed : kPartnerBlack);
        auto* const preview = dynamic_cast<Ctl2D::CCtlAvtShow*>(partnerui::FindNumbered("eft", j));
        if (preview != nullptr) {
            // A preview needs an unlocked prize and a known row; the row check also keeps the
            // table index in range when the code is not one of the thirteen.
            if (!locked && row >= 0 && row < static_cast<int32_t>(PARTNER_EMBLEMS)) {
                preview->ShowEffect(kPartnerPrizeRows[row].effect, kPartnerEmblemScale, false);
                preview->Show(true);
            } else {
                preview->Show(false);
            }
        }
        // Only the lock counts here. A prize with red costs can still be chosen and sent, and a
        // refusal then comes back through AfterReply.
        m_available[cell] = locked ? 0 : 1;
    }
}

// Fills the tip from the row of the fixed table; the picture of the required emblem comes from the
// prize's slot instead, with -1 for none.
void CPartnerInfoDlg::ShowPrizeTip(int32_t cell, int32_t index, int32_t requiredSlot) {
    if (index < 0 || index >= static_cast<int32_t>(PARTNER_EMBLEMS)) {
        // An emblem outside the thirteen rows: an empty tip.
        for (const char* name :
             {"tip_name", "tip_time", "tip_points", "tip_tokens_a", "tip_tokens_b", "tip_emblem"}) {
            partnerui::SetCaptionText(partnerui::FindNumbered(name, cell), "");
        }
        partnerui::Show(partnerui::FindNumbered("tip_emblem_pic", cell), false);
        return;
    }
    const PartnerPrizeRow& row = kPartnerPrizeRows[index];
    partnerui::SetCaptionText(partnerui::FindNumbered("tip_name", cell), Gbk(row.name));
    partnerui::SetCaptionText(partnerui::FindNumbered("tip_time", cell), Gbk("30天"));
    partnerui::SetCaptionText(partnerui::FindNumbered("tip_points", cell), row.points);
    partnerui::SetCaptionText(partnerui::FindNumbered("tip_tokens_a", cell), row.tokensA);
    partnerui::SetCaptionText(partnerui::FindNumbered("tip_tokens_b", cell), row.tokensB);
    partnerui::SetCaptionText(partnerui::FindNumbered("tip_emblem", cell), Gbk(row.required));
    if (requiredSlot != -1) {
        // Shows the picture again as well, if an earlier prize without a required emblem had
        // hidden it.
        PartnerSetFrame(partnerui::FindNumbered("tip_emblem_pic", cell), m_gemFrames, requiredSlot);
    } else {
        partnerui::Show(partnerui::FindNumbered("tip_emblem_pic", cell), false);
    }
}

// Clears the marks and tips of all cells before showing one, so at most one tip is open. A number
// outside the cells clears the choice.
void CPartnerInfoDlg::OnCellClicked(int32_t cell) {
    for (int32_t k = 0; k < CELLS; ++k) {
        partnerui::Show(PartnerLabel(40 + k), false);
        partnerui::Show(partnerui::FindNumbered("tip", k), false);
    }
    m_selection = cell >= 0 && cell < CELLS ? cell : -1;
    if (m_selection >= 0) {
        partnerui::Show(PartnerLabel(40 + m_selection), true);
        partnerui::Show(partnerui::FindNumbered("tip", m_selection), true);
    }
    FollowSelection();
}

// Enables the exchange button by the lock state of the chosen cell. With no choice the button is
// left as it is.
void CPartnerInfoDlg::FollowSelection() {
    if (m_selection >= 0) {
        partnerui::Enable(PartnerButton(10), IsCellAvailable(m_selection));
    }
}

// Moves the window of cells by one prize. With 13 prizes the last position is 12: from page 11,
// button 9 leads to page 12, which shows positions 10 to 12, and then button 9 is disabled.
void CPartnerInfoDlg::OnPageButton(int32_t button) {
    const int32_t last = PrizeCount() - 1;
    if (button == 8 && m_page > FIRST_PAGE) {
        --m_page;
    } else if (button == 9 && m_page < last) {
        ++m_page;
    }
    // Both states are worked out after the move, so a button goes dead as soon as its end is
    // reached.
    partnerui::Enable(PartnerButton(9), m_page < last);
    partnerui::Enable(PartnerButton(8), m_page > FIRST_PAGE);
    if (g_pPartnerMgr != nullptr) {
        ShowPrizes(*g_pPartnerMgr->GetMyTeam());
    }
    // The choice belongs to a cell, not to a prize, so after paging the same cell holds another
    // prize. This has to follow ShowPrizes, which has just rewritten m_available.
    FollowSelection();
}

// Asks before exchanging; without a chosen cell nothing happens. The prize is named by list
// position, and one past the name table leaves the name out of the question.
void CPartnerInfoDlg::OnExchangeButton() {
    if (m_selection < 0) {
        return;
    }
    const int32_t     position = m_page - 2 + m_selection;
    const std::string name     = position >= 0 && position < static_cast<int32_t>(PARTNER_EMBLEMS)
                                     ? Gbk(kPartnerPositionNames[position])
                                     : std::string();
    partnerui::Ask(*this, partnerui::BOX_CONFIRM, Gbk("确定要兑换 ") + name + Gbk(" 吗？"),
                   [this](int32_t button) { OnExchangeConfirm(button); });
}

// Works out the position again from m_page and m_selection when the answer comes, and checks
// choice, manager and list once more before sending.
void CPartnerInfoDlg::OnExchangeConfirm(int32_t button) {
    if (button != partnerui::ANSWER_OK || m_selection < 0 || g_pPartnerMgr == nullptr) {
        return;
    }
    CPartnerPrizeList* const   list     = g_pPartnerMgr->GetPrizeList();
    const int32_t              position = m_page - 2 + m_selection;
    const CPartnerPrize* const prize =
        list != nullptr && position >= 0 ? list->At(static_cast<size_t>(position)) : nullptr;
    if (prize == nullptr) {
        MRV_LOG_WARNING("partner prize %d is past the list; nothing exchanged", position);
        return;
    }
    // The server is sent the prize's own code, not its position. The pointer passed below refers
    // to this local and is good only for the length of the call.
    const auto code = static_cast<uint32_t>(prize->prizeCode);
    g_pPartnerMgr->SendExchange(&code);
}
