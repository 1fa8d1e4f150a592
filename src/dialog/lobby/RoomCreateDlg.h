#pragma once

// Creates a dance room: name, optional password, one of four room modes and, for a player with
// a usable shared house, whether the room is held in the house. OK sends the create request
// (2004); the owner reads the reply. The mode chosen last is offered again until the client ends.

#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"

namespace Ctl2D {
class CCtl3StateButton;
class CCtlComboButton;
}  // namespace Ctl2D

class CRoomCreateDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT    = "lobbydlg\\RoomCreateDlg\\RoomCreateDlg.xml";
    static constexpr int         MODES     = 4;
    static constexpr size_t      NAME_BYTES = 24;

    CRoomCreateDlg();
    ~CRoomCreateDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    // The player's actions, as the controls call them.
    void ToggleModeList();
    void ChooseMode(int32_t index);
    void ChooseHouse(uint8_t choice);  // 0 ordinary, 1 shared house
    void Ok();

    uint8_t            GetMode() const { return m_mode; }
    uint8_t            GetHouseChoice() const { return m_house; }
    const std::string& GetRoomName() const { return m_roomName; }

    // The room name sent for a typed one (GBK): the default for an empty or filtered name, cut
    // to 24 bytes on a whole character.
    static std::string RoomNameToSend(const std::string& typed);
    static const char* ModeText(int32_t mode);  // UTF-8; "" past the four
    static void        ForgetLastMode();
    static void        RememberLastMode(uint8_t mode);  // the room's mode dialog chose it

private:
    void ApplyHouseRule(bool fromHouseMessage);
    void ShowMarkers(bool shown);

    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnModeClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnModeItem(Ctl2D::CCtlEventSink* sender, int32_t index);
    void OnHouseClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    Ctl2D::CCtlEventSink*    m_ok       = nullptr;
    Ctl2D::CCtlEventSink*    m_cancel   = nullptr;
    Ctl2D::CCtlComboButton*  m_modes    = nullptr;
    Ctl2D::CCtl3StateButton* m_norHouse = nullptr;
    Ctl2D::CCtl3StateButton* m_cohHouse = nullptr;
    uint8_t                  m_modeListOpen = 0;
    std::string              m_roomName;
    std::string              m_password;
    uint8_t                  m_mode  = 0;
    uint8_t                  m_house = 0;
};
