// The clubhouse's list of the players present, ten to a page, sorted by the family manager:
// the visited family's members by duty, then the visitors. The refresh is refused within five
// seconds of the last one; a refused press zeroes the stamp, so the next one goes through.

#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/LocalTime.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/familyroom/StateFamilyRoom_local.h"

using namespace familyroom;

namespace {

constexpr uint32_t ROOM_REFRESH_INTERVAL_MS = 5000;

int32_t RoomPlayerCount() {
    return g_pFamilyMgr != nullptr ? static_cast<int32_t>(g_pFamilyMgr->m_roomPlayers.size()) : 0;
}

// The number of the last page, from 0; 0 for an empty list.
int32_t RoomLastPage() {
    const int32_t n = RoomPlayerCount();
    return n == 0 ? 0 : (n - 1) / FAMILY_VISITOR_ROWS;
}

}  // namespace

void CStateFamilyRoom::BindVisitors() {
    const auto click = [this](const char* name, void (CStateFamilyRoom::*handler)()) {
        if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*handler)(); }));
        }
    };
    click("roomlist", &CStateFamilyRoom::OnVisitorListClick);
    click("usershape", &CStateFamilyRoom::OnOwnFigureClick);
    click("updatelist", &CStateFamilyRoom::OnRefreshClick);
    click("listpageup", &CStateFamilyRoom::OnPageUpClick);
    click("listpagedown", &CStateFamilyRoom::OnPageDownClick);
    hall::Show("HouseListWin", false);
    if (Ctl2D::CCtlReportList* const list = Find<Ctl2D::CCtlReportList>("memberlist")) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnMemberSelect(row); }));
    }
    for (const char* name : {"curpage", "slash", "totalpage"}) {
        if (Ctl2D::CCtlLabel* const label = Find<Ctl2D::CCtlLabel>(name)) {
            label->SetTextColour(0xFFFFFFFF);
        }
    }
    SetLabelText("curpage", "1");
    SetLabelText("slash", "/");
    SetLabelText("totalpage", "1");
}

void CStateFamilyRoom::FillMemberList() {
    const int32_t n = RoomPlayerCount();
    SetLabelText("curpage", std::to_string(m_firstVisitorRow / FAMILY_VISITOR_ROWS + 1));
    SetLabelText("totalpage", std::to_string(RoomLastPage() + 1));
    Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>("memberlist");
    if (rows == nullptr) {
        return;
    }
    rows->DeleteAllItems();
    const CPicFolderScope    root("");  // the pictures are named from the picture root
    const CPlayerInfo* const local     = LocalPlayerRecord();
    const bool               hasFamily = local != nullptr && local->hasFamily == 1;
    for (int32_t i = m_firstVisitorRow; i < n; ++i) {
        const FamilyRoomPlayer& p   = g_pFamilyMgr->m_roomPlayers[static_cast<size_t>(i)];
        const int32_t           row = rows->AddItem("");
        rows->SetCellAnimation(row, 0, (PICTURE_FOLDER + hall::Named("sex%d.an", p.sex)).c_str());
        const std::string duty = p.familyId == VisitedId() && hasFamily
                                     ? hall::Named("duty%d.an", p.duty)
                                     : std::string("otherfamily.an");
        rows->SetCellAnimation(row, 1, (PICTURE_FOLDER + duty).c_str());
        rows->SetItemText(row, 2, p.name.c_str());
        rows->SetItemText(row, 3, OrderText(p.order).c_str(), 0,
                          p.order >= 196 && p.order != 0xFFFF ? SUPER_COLOUR : 0);
    }
}

void CStateFamilyRoom::OnPageUpClick() {
    if (m_firstVisitorRow != 0) {
        m_firstVisitorRow -= FAMILY_VISITOR_ROWS;
        FillMemberList();
    }
}

void CStateFamilyRoom::OnPageDownClick() {
    if (m_firstVisitorRow / FAMILY_VISITOR_ROWS != RoomLastPage()) {
        m_firstVisitorRow += FAMILY_VISITOR_ROWS;
        FillMemberList();
    }
}

void CStateFamilyRoom::OnRefreshClick() {
    ILocalTime* const clock = g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime() : nullptr;
    if (clock == nullptr || !clock->IsElapsed(m_refreshStamp, ROOM_REFRESH_INTERVAL_MS, true)) {
        hall::Box(1, "您的点击速度太快，请休息一下");
        m_refreshStamp = 0;
        return;
    }
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->Ask(FamilyList::RoomPlayers);
    }
    m_msg = CMsg(MSG_FAMILY_ROOM_PLAYERS_REQUEST);
    hall::Send(m_msg, 0);
    m_firstVisitorRow = 0;
    hall::Enable("updatelist", false);
}

void CStateFamilyRoom::OnPlayersReady() {
    if (g_pFamilyMgr == nullptr || g_pFamilyMgr->m_roomPlayersMore != 0) {
        return;
    }
    hall::Enable("updatelist", true);
    m_firstVisitorRow = 0;
    FillMemberList();
}

void CStateFamilyRoom::OnMemberSelect(int32_t row) {
    Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>("memberlist");
    std::string                  name;
    if (rows == nullptr || !rows->GetCellText(row, 2, &name) || name.empty()) {
        return;
    }
    const FamilyMember* const member =
        g_pFamilyMgr != nullptr ? g_pFamilyMgr->FindMember(name) : nullptr;
    const int32_t sex = member != nullptr ? member->sex : 1;
    OpenDialog(FamilyRoomDialog::PlayerInformation,
               std::make_unique<CPlayerInformationDlg>(name, sex));
}

void CStateFamilyRoom::OnChatLineClick() {
    Ctl2D::CCtlListCtrl* list = nullptr;
    for (const char* name : {"AllChatList", "FriendChatList"}) {
        auto* const candidate = dynamic_cast<Ctl2D::CCtlListCtrl*>(hall::Find(name));
        if (candidate != nullptr && !candidate->IsDisabled()) {
            list = candidate;
            break;
        }
    }
    if (list == nullptr || list->GetCurSel() < 0) {
        return;
    }
    const std::string        speaker = list->GetItemSender(list->GetCurSel());
    const CPlayerInfo* const local   = LocalPlayerRecord();
    if (speaker.empty() || (local != nullptr && speaker == TextOf(local->nickname))) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
        if (edit->GetTextEngine() != nullptr) {
            // The name is text in the box, never a format.
            edit->GetTextEngine()->SetText(("[" + speaker + "] ").c_str());
            SetEditFocus(*edit);
        }
    }
}
