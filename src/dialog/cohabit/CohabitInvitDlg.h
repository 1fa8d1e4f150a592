#pragma once

// Picks a player who is in the community hall and invites him to share a house of a chosen
// type (13000, after a question). The hall's players arrive in pages (2011) and are sorted into
// four tabs: everybody, friends, family members and the partner of a couple. The answer to the
// invitation comes to the states, not to this dialog.
//
// The one rule: a page that follows a last page starts a new list, so a second list (a re-sent
// 2010) never doubles the rows.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/lobby/InviteDlg.h"
#include "system/TextureMgr.h"

namespace Ctl2D {
class CCtlReportList;
}

class CCohabitInvitDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "CohabitDlg\\CohabitInvitDlg\\CohabitInvitDlg.xml";
    static constexpr const char* PICTURES    = "CohabitDlg\\CohabitInvitDlg\\";
    static constexpr const char* PIC_MALE    = "CohabitDlg\\CohabitInvitDlg\\InviteDlg27.an";
    static constexpr const char* PIC_FEMALE  = "CohabitDlg\\CohabitInvitDlg\\InviteDlg28.an";
    static constexpr uint32_t    STAR_COLOUR = 0xFFFF7600;  // levels above 195
    static constexpr size_t      NAME_BYTES  = 16;
    // A hall holds a few hundred players; this is far beyond any and bounds what endless pages
    // can make the lists hold.
    static constexpr size_t CANDIDATE_LIMIT = 10000;

    enum Tab : int32_t { TAB_ALL, TAB_FRIEND, TAB_FAMILY, TAB_LOVER, TAB_COUNT };
    static constexpr const char* TABS[TAB_COUNT]  = {"allpeople", "friend", "family", "lover"};
    static constexpr const char* LISTS[TAB_COUNT] = {"AllUserList", "FriendUserList", "FamilyList",
                                                     "CoupleList"};

    CCohabitInvitDlg();
    ~CCohabitInvitDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    // The level column's text: "???" for an unknown level, "S1".. above 195.
    static std::string LevelText(uint16_t level);

    // Controls and replies, named after what they answer.
    void OnHallUserPage(const InviteUserPart& page);           // 2011
    void OnFriendList(const std::vector<std::string>& names);  // 2032
    void OnTab(int32_t tab);
    void OnHouseType(int32_t type);  // 1..3
    void OnRowSelected();            // the pressed tab's list's current selection
    void OnRowActivated(int32_t row);
    void OnOk();
    void OnInviteAnswer(int32_t answer);

    const std::string&             GetChosenName() const { return m_chosen; }
    int32_t                        GetHouseType() const { return m_houseType; }
    const std::vector<InviteUser>& GetCandidates() const { return m_candidates; }

private:
    void                   FillCandidateLists();
    void                   ShowTab(int32_t tab);
    int32_t                PressedTab() const;
    const InviteUser*      FindCandidate(const std::string& name) const;
    void                   AddRow(Ctl2D::CCtlReportList& list, const InviteUser& user) const;
    Ctl2D::CCtlReportList* List(int32_t tab) const;

    std::string                 m_chosen;
    int32_t                     m_houseType = 1;
    std::vector<InviteUser>     m_candidates;
    std::unordered_map<std::string, size_t> m_candidateAt;  // by nickname key: the first of it
    uint8_t                     m_listEnded = 0;  // the last page came: the next page starts anew
    bool                        m_candidateLimitLogged = false;
    TexFrame                    m_male;
    TexFrame                    m_female;
    std::weak_ptr<CDialogBase*> m_ownBox;  // the last box this dialog opened
};
