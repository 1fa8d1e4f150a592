#pragma once

// The team screen of a player with a partner team: name, points, level marks and tokens; the
// captain and the member side by side with their levels; the buttons the player's role and the
// contest sign-up allow; the invitation window with the friend list; and the emblem exchange, a
// window of three prizes of the partner manager's list that pages one prize at a time. The
// manager reads every reply before this dialog sees it, so the dialog only reacts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/DialogBase.h"
#include "system/TextureMgr.h"

class CPartnerMgr;
class CPlayerInfo;
struct CPartnerTeamInfo;

// How one player's level shows beside the avatar: the label's text and colour, the level
// picture (191..195, or 0 for none) and the label's height.
struct PartnerLevelDisplay {
    std::string text;
    uint32_t    colour  = 0;  // 0: the label's own
    int32_t     picture = 0;
    int32_t     y       = 125;
};
PartnerLevelDisplay PartnerLevelText(std::string_view nickname, uint16_t level);

// The wing slot of a previewed record shows a wing effect item as its effect flag on the plain
// wing; the member's rows also cover the tail slot's two codes.
void PartnerRewriteWings(CPlayerInfo& record, bool captainRows);

class CPartnerInfoDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "Partner\\PartnerInfoDlg\\dialog.xml";
    static constexpr const char* PICTURES    = "Partner\\PartnerInfoDlg\\";
    static constexpr uint16_t    FIRST_PAGE  = 2;  // the list position of the last prize shown
    static constexpr int32_t     CELLS       = 3;
    static constexpr int32_t     LEVEL_MARKS = 10;

    CPartnerInfoDlg();
    ~CPartnerInfoDlg() override;

    void OnOpened() override;
    void OnTransition() override;
    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    void OnExchangeButton();
    void OnPageButton(int32_t button);  // 8 back, 9 on
    void OnCellClicked(int32_t cell);   // -1: a click on no cell
    void OnInviteOk();
    void OnFriendSelected(const std::string& name);
    void OnExchangeConfirm(int32_t button);

    // Reply 12001 as the manager left it, and the team as shown.
    void OnTeamInfoAck();
    void ShowTeam(const CPartnerTeamInfo& team, CPlayerInfo* captain, CPlayerInfo* member);
    void ShowPrizes(const CPartnerTeamInfo& team);

    uint16_t GetPage() const { return m_page; }
    int32_t  GetSelection() const { return m_selection; }
    bool     IsCellAvailable(int32_t cell) const {
            return cell >= 0 && cell < CELLS && m_available[static_cast<size_t>(cell)] != 0;
    }
    bool IsWaitingForTeam() const { return m_waiting; }

private:
    void    BindButtons();
    void    ShowLevel(const CPlayerInfo& record, int32_t label, const char* picture);
    void    ShowPrizeTip(int32_t cell, int32_t index, int32_t requiredSlot);
    void    ShowCaptainAlone(const CPartnerTeamInfo& team, CPlayerInfo& captain);
    void    FillFriendList();
    void    Confirm(const std::string& text, void (CPartnerMgr::*send)());
    void    AfterReply(uint16_t id);
    void    FollowSelection();
    int32_t PrizeCount() const;

    uint16_t               m_page      = FIRST_PAGE;
    int32_t                m_selection = -1;
    std::array<uint8_t, 3> m_available{};
    bool                   m_waiting = false;  // the dialog layer waits disabled for 12001
    std::vector<TexFrame>  m_gemFrames;        // by requirement slot number
};
