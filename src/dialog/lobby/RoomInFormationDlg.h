#pragma once

// The details of one room of the room list before the player joins it: name, mode, song,
// state, counts and the players inside. A right click on a player offers the usual player
// actions. The owner reads the requests (enter, whisper, mail) once the dialog has finished.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CMsg;
namespace Ctl2D {
class CCtlReportList;
}

// One reply 2085, read whole. A nonzero result carries nothing else.
struct RoomInfoReply {
    static constexpr size_t MAX_PLAYERS = 6;

    struct Player {
        std::string name;  // GBK
        uint8_t     gender = 0;
        uint16_t    level  = 0;  // 0xFFFF hidden
    };

    int32_t             result = 0;
    std::string         name;
    uint8_t             state = 0;  // 1 waiting, 2 playing
    uint8_t             subKind = 0;
    uint8_t             titleFlag = 0;
    std::string         title;
    uint8_t             teamMode = 0, noteMode = 0;
    uint8_t             players = 0, playerLimit = 0, audience = 0, audienceLimit = 0;
    int32_t             song = 0;
    uint8_t             difficulty = 0;
    uint8_t             random = 0;  // 0xFF: the song is fixed
    std::vector<Player> rows;        // at most six; the rest read and dropped
};

// Reads 2085; nullopt (logged) when the body is short.
std::optional<RoomInfoReply> ReadRoomInfo(CMsg& msg);

class CRoomInFormationDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "StateCommunityHall\\RoomInFormationDlg.xml";
    static constexpr const char* POP    = "StateCommunityHall\\RoomInFormationPop.xml";
    static constexpr uint32_t    STAR_COLOUR = 0xFFFF7600;

    explicit CRoomInFormationDlg(uint8_t room);
    ~CRoomInFormationDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    uint8_t GetRoomNumber() const { return m_room; }
    bool    IsEnterRequested() const { return m_enterRequest != 0; }
    // "[name] " once per use of the whisper item.
    bool    TakeWhisperRequest(std::string& out);
    // The selected name while the mail item was used; the flag stays.
    bool    TakeMailRequest(std::string& out) const;
    // The selected name once the player information item has closed the dialog.
    bool    TakeInfoRequest(std::string& out) const;

    void FillRoomInfo(const RoomInfoReply& reply);

    // The player's actions, as the controls call them.
    void ClickRow(int32_t row);
    void UsePopItem(int32_t item);
    void OnBlacklistAnswer(int32_t answer);
    const std::string& GetSelectedName() const { return m_selected; }

    // The mode text for a room; null leaves the label as it was.
    static const char* ModeText(uint8_t subKind, uint8_t teamMode, uint8_t noteMode);

private:
    void OnButton(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnPopButton(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void ShowSong(const RoomInfoReply& reply);

    Ctl2D::CCtlEventSink*  m_enter = nullptr;
    Ctl2D::CCtlReportList* m_list  = nullptr;
    std::string            m_selected;
    uint8_t                m_whisperRequest = 0;
    uint8_t                m_mailRequest    = 0;
    uint8_t                m_infoRequest    = 0;
    uint8_t                m_enterRequest   = 0;
    uint8_t                m_room           = 0;
};
