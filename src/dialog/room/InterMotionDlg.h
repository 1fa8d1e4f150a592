#pragma once

// The interaction motion dialog: the twenty pair motions with the ones whose card the player has
// equipped, the players who may join one, and the invite button that sends the invitation
// (2128). The room state opens it from the player menu; the shared house names its target.
// Every press of invite closes the dialog, whatever it decided.

#include <array>
#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"
#include "gamedata/room/InterMotionTable.h"

namespace Ctl2D {
class CCtlComboButton;
class CCtlEdit;
class CCtlReportList;
}  // namespace Ctl2D

class CInterMotionDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "InterMotion\\intermotion.xml";
    static constexpr uint32_t    GREY   = 0xffa4a4a4;

    // The seats' in-pair-motion flags as the room copied them, and the player the menu was on.
    CInterMotionDlg(const std::array<int32_t, 16>& busy, const std::string& playerName);
    ~CInterMotionDlg() override;

    // Opened on a house's player: the name, its text in the list, gender byte and seat.
    void SetTarget(const std::string& name, const std::string& text, uint8_t gender, int32_t seat);
    void SetHouse(bool house) { m_house = house ? 1 : 0; }

    void Create() override;

    // The player's actions, as the controls call them.
    void OnMotionSelect(int32_t row);
    void OnInvite();
    void OnTogglePlayerList();
    void OnPlayerPick(int32_t index);

    bool        IsRowAvailable(int32_t row) const { return row >= 0 && row < INTER_MOTION_KINDS && m_available[row] != 0; }
    int32_t     GetListedPlayers() const { return m_listed; }  // entries of the player list
    std::string GetPlayerName() const;                          // GBK, as typed or picked

private:
    void FillPlayerList();
    void Refuse(const char* text);

    std::array<int32_t, 16> m_busy{};
    std::string             m_playerName;
    int32_t                 m_forTarget = 0;
    std::string             m_targetName, m_targetText;
    uint8_t                 m_targetGender = 0;
    int32_t                 m_targetSeat   = -1;
    int32_t                 m_house        = 0;
    std::array<int32_t, INTER_MOTION_KINDS> m_available{};
    int32_t                 m_listed = 0;

    Ctl2D::CCtlEdit*         m_nameEdit   = nullptr;
    Ctl2D::CCtlReportList*   m_motions    = nullptr;
    Ctl2D::CCtlEventSink*    m_invite     = nullptr;
    Ctl2D::CCtlComboButton*  m_players    = nullptr;
};
