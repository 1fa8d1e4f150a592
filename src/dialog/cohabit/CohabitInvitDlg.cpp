#include "dialog/cohabit/CohabitInvitDlg.h"

#include <cstdio>

#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/cohabit/CohabitDialogs_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

constexpr uint8_t     INVIT_IN_HALL     = 255;
constexpr uint16_t    INVIT_NO_LEVEL    = 65535;
constexpr uint16_t    INVIT_LAST_PLAIN  = 195;  // levels above read "S1", "S2", ...
constexpr int32_t     INVIT_HOUSE_TYPES = 3;
constexpr const char* INVIT_HOUSE_TYPE_BUTTONS[INVIT_HOUSE_TYPES] = {"housetype1", "housetype2",
                                                                     "housetype3"};

}  // namespace

CCohabitInvitDlg::CCohabitInvitDlg() {
    SetEffectFlags(true, true, false);
    m_fadePeriod    = 140;
    m_scalePeriod   = 140;
    m_fullRatioX    = 1.0f;
    m_fullRatioY    = 1.0f;
    m_reducedRatioX = 0.6f;
    m_reducedRatioY = 0.6f;
}

CCohabitInvitDlg::~CCohabitInvitDlg() {
    cohabit::CloseDialogLayout(*this, m_ownBox);
}

void CCohabitInvitDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the invitation shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    SetCancelControl(cohabit::Bind("close", [this] { Close(); }));
    cohabit::Bind("bnt_OK", [this] { OnOk(); });
    for (int32_t tab = 0; tab < TAB_COUNT; ++tab) {
        cohabit::Bind(TABS[tab], [this, tab] { OnTab(tab); });
        Ctl2D::CCtlReportList* const list = List(tab);
        if (list == nullptr) {
            continue;
        }
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { OnRowSelected(); }));
        list->m_onRowDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnRowActivated(row); }));
        cohabit::ShowEnable(LISTS[tab], false);
    }
    for (int32_t type = 1; type <= INVIT_HOUSE_TYPES; ++type) {
        cohabit::Bind(INVIT_HOUSE_TYPE_BUTTONS[type - 1], [this, type] { OnHouseType(type); });
    }
    cohabit::Check(INVIT_HOUSE_TYPE_BUTTONS[0], true);
    m_male   = cohabit::FirstFrame(PIC_MALE);
    m_female = cohabit::FirstFrame(PIC_FEMALE);
    GameSend(CMsg(MSG_CHANNEL_USERS_REQUEST), 1);
}

void CCohabitInvitDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_CHANNEL_USERS:
            if (const auto page = ReadInviteUsers(*msg)) {
                OnHallUserPage(*page);
            }
            break;
        case MSG_FRIEND_LIST:
            if (const auto names = ReadInviteFriends(*msg); names && !names->empty()) {
                OnFriendList(*names);
            }
            break;
        default:
            break;
    }
}

std::string CCohabitInvitDlg::LevelText(uint16_t level) {
    if (level == INVIT_NO_LEVEL) {
        return "???";
    }
    char text[16];
    if (level > INVIT_LAST_PLAIN) {
        std::snprintf(text, sizeof text, "S%d", level - INVIT_LAST_PLAIN);
    } else {
        std::snprintf(text, sizeof text, "%d", level);
    }
    return text;
}

// --- the lists --------------------------------------------------------------------------------

void CCohabitInvitDlg::OnHallUserPage(const InviteUserPart& page) {
    if (m_listEnded != 0) {
        m_candidates.clear();
        m_candidateAt.clear();
        m_listEnded = 0;
    }
    for (const InviteUser& user : page.users) {
        if (user.location != INVIT_IN_HALL) {
            continue;  // players in a room are never offered
        }
        if (m_candidates.size() >= CANDIDATE_LIMIT) {
            if (!m_candidateLimitLogged) {
                MRV_LOG_WARNING(
                    "the hall's pages hold %zu players, far beyond any hall; the rest of the "
                    "list is not offered",
                    m_candidates.size());
                m_candidateLimitLogged = true;
            }
            break;
        }
        InviteUser& kept = m_candidates.emplace_back(user);
        kept.nickname    = GbkTruncate(user.nickname, NAME_BYTES);
        kept.isFriend    = false;
        m_candidateAt.emplace(SameNicknameKey(kept.nickname), m_candidates.size() - 1);
    }
    if (page.more) {
        return;
    }
    m_listEnded = 1;
    if (g_pFriendNameList != nullptr) {
        OnFriendList(g_pFriendNameList->GetNames());
    } else {
        FillCandidateLists();
    }
}

void CCohabitInvitDlg::OnFriendList(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (const auto it = m_candidateAt.find(SameNicknameKey(name)); it != m_candidateAt.end()) {
            m_candidates[it->second].isFriend = true;
        }
    }
    FillCandidateLists();
}

const InviteUser* CCohabitInvitDlg::FindCandidate(const std::string& name) const {
    const auto it = m_candidateAt.find(SameNicknameKey(name));
    return it != m_candidateAt.end() ? &m_candidates[it->second] : nullptr;
}

void CCohabitInvitDlg::FillCandidateLists() {
    for (int32_t tab = 0; tab < TAB_COUNT; ++tab) {
        if (Ctl2D::CCtlReportList* const list = List(tab)) {
            list->DeleteAllItems();
            list->UpdateScrollRange();
        }
    }
    const CPlayerInfo* const local        = LocalPlayerRecord();
    const std::string localName    = local != nullptr ? std::string(TextOf(local->nickname)) : "";
    // Every candidate came in a 2011 page, online and in the hall; the own record never counts.
    const auto offered = [&localName](const InviteUser* user) {
        return user != nullptr && user->location == INVIT_IN_HALL && user->nickname != localName;
    };
    Ctl2D::CCtlReportList* const all     = List(TAB_ALL);
    Ctl2D::CCtlReportList* const friends = List(TAB_FRIEND);
    for (const InviteUser& user : m_candidates) {
        if (!offered(&user)) {
            continue;
        }
        if (all != nullptr) {
            AddRow(*all, user);
        }
        if (user.isFriend && friends != nullptr) {
            AddRow(*friends, user);
        }
    }
    if (local != nullptr && local->hasFamily != 0 && g_pFamilyMgr != nullptr) {
        Ctl2D::CCtlReportList* const family = List(TAB_FAMILY);
        for (const FamilyMember& member : g_pFamilyMgr->GetMembers()) {
            const InviteUser* const user = FindCandidate(member.name);
            if (family != nullptr && offered(user)) {
                AddRow(*family, *user);
            }
        }
    }
    const std::string       lover   = local != nullptr ? std::string(TextOf(local->loverName)) : "";
    const InviteUser* const partner = lover.empty() ? nullptr : FindCandidate(lover);
    if (offered(partner)) {
        if (Ctl2D::CCtlReportList* const couple = List(TAB_LOVER)) {
            AddRow(*couple, *partner);
        }
        ShowTab(TAB_LOVER);
    } else {
        ShowTab(TAB_ALL);
    }
}

void CCohabitInvitDlg::AddRow(Ctl2D::CCtlReportList& list, const InviteUser& user) const {
    const int32_t row = list.AddItem(user.nickname.c_str());
    if (row < 0) {
        return;
    }
    list.SetItemText(row, 0, user.nickname.c_str());
    const TexFrame* const picture = user.gender == 1   ? &m_male
                                    : user.gender == 0 ? &m_female
                                                       : nullptr;
    if (picture != nullptr && picture->texture != 0) {
        const DevRect rect{picture->left, picture->top, picture->right, picture->bottom};
        list.SetCellPicture(row, 1, picture->texture, &rect, true);
    }
    list.SetItemText(row, 2, LevelText(user.level).c_str());
    const bool star = user.level > INVIT_LAST_PLAIN && user.level != INVIT_NO_LEVEL;
    list.SetItemText(row, 3, user.nickname.c_str(), 0, star ? STAR_COLOUR : 0);
    list.UpdateScrollRange();
}

Ctl2D::CCtlReportList* CCohabitInvitDlg::List(int32_t tab) const {
    return tab >= 0 && tab < TAB_COUNT
               ? dynamic_cast<Ctl2D::CCtlReportList*>(cohabit::Find(LISTS[tab]))
               : nullptr;
}

// --- tabs, house types and the choice -----------------------------------------------------------

void CCohabitInvitDlg::ShowTab(int32_t tab) {
    for (int32_t i = 0; i < TAB_COUNT; ++i) {
        cohabit::Check(TABS[i], i == tab);
        cohabit::ShowEnable(LISTS[i], i == tab);
    }
}

void CCohabitInvitDlg::OnTab(int32_t tab) {
    m_chosen.clear();
    ShowTab(tab);
}

int32_t CCohabitInvitDlg::PressedTab() const {
    for (int32_t tab = 0; tab < TAB_COUNT; ++tab) {
        if (cohabit::IsChecked(TABS[tab])) {
            return tab;
        }
    }
    return -1;
}

void CCohabitInvitDlg::OnHouseType(int32_t type) {
    if (type < 1 || type > INVIT_HOUSE_TYPES) {
        return;
    }
    for (int32_t i = 0; i < INVIT_HOUSE_TYPES; ++i) {
        cohabit::Check(INVIT_HOUSE_TYPE_BUTTONS[i], i == type - 1);
    }
    m_houseType = type;
}

void CCohabitInvitDlg::OnRowSelected() {
    m_chosen.clear();
    const Ctl2D::CCtlReportList* const list = List(PressedTab());
    if (list != nullptr && list->GetCurSel() >= 0) {
        list->GetCellText(list->GetCurSel(), 3, &m_chosen);
    }
}

void CCohabitInvitDlg::OnRowActivated(int32_t row) {
    m_chosen.clear();
    if (const Ctl2D::CCtlReportList* const list = List(PressedTab())) {
        list->GetCellText(row, 0, &m_chosen);
    }
}

void CCohabitInvitDlg::OnOk() {
    if (m_chosen.empty()) {
        m_ownBox = cohabit::Box("请选择邀请对象");
        return;
    }
    if (UI() == nullptr) {
        return;
    }
    // The name fills the question's gap as text, never as a format.
    m_ownBox = cohabit::OpenBox(3, Gbk("您确定邀请") + m_chosen + Gbk("成为您的同屋伙伴吗？"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnInviteAnswer(answer);
            }
        }));
    }
}

void CCohabitInvitDlg::OnInviteAnswer(int32_t answer) {
    if (answer != NOTICE_OK || m_chosen.empty()) {
        return;
    }
    CMsg invite(MSG_COHABIT_INVITE_SEND);
    invite << m_chosen;
    MsgWriteByte(invite, static_cast<uint32_t>(m_houseType));
    GameSend(invite, 0);
    Close();
}
