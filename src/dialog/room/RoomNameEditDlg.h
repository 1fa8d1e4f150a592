#pragma once

// Sets the waiting room's name, password and mode anew. OK sends the settings (3000) and, when
// the chosen mode cannot keep the room's stage (the monster-hunt ground or the new-lean space),
// asks for a random scene (4002); the room record applies the server's answer. The room state
// owns the dialog: it runs it each frame and deletes it once it has closed.

#include <cstdint>
#include <functional>
#include <string>

#include "dialog/DialogBase.h"

namespace Ctl2D {
class CCtlComboButton;
}  // namespace Ctl2D

class CRoomNameEditDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT     = "RoomDlg\\RoomNameEditDlg.xml";
    static constexpr int         MODES      = 4;
    static constexpr size_t      NAME_BYTES = 24;

    CRoomNameEditDlg();
    ~CRoomNameEditDlg() override;

    // Whether the room state's mode button may open the dialog: not while one is open, so the
    // button idles until the open one is deleted.
    static bool CanOpen(bool dialogOpen) { return !dialogOpen; }

    void Create() override;

    // The player's actions, as the controls call them.
    void OnOk();
    void OnModeButton();               // opens or closes the mode list
    void OnModePicked(int32_t index);  // an item of the mode list

    uint8_t GetMode() const { return m_mode; }
    bool    IsModeListOpen() const;
    // The draw for the random scene; the C run time's sequence unless a test hands its own.
    void SetRandom(std::function<int()> draw) { m_random = std::move(draw); }

    // The name sent for a typed one (GBK): the own room's default for an empty name, the
    // house default for a filtered one, cut to 24 bytes on a whole character.
    static std::string RoomNameToSend(const std::string& typed, const std::string& nickname);
    static const char* ModeText(int32_t mode);  // UTF-8; "" past the four

private:
    void SetModeText(int32_t mode);
    void ShowMarkers(bool shown);
    void EnableAnswerButtons(bool enabled);
    void SendRandomScene();

    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnModeClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnModeItem(Ctl2D::CCtlEventSink* sender, int32_t index);

    Ctl2D::CCtlEventSink*   m_ok     = nullptr;
    Ctl2D::CCtlEventSink*   m_cancel = nullptr;
    Ctl2D::CCtlComboButton* m_modes  = nullptr;
    std::string             m_name;
    std::string             m_password;
    uint8_t                 m_mode = 0;
    std::function<int()>    m_random;
};
