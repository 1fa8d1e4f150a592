#pragma once

// The help page of the room's game mode, with a box that stops the room showing it by itself
// for that mode; the box is kept in "config.dat" at the click.

#include <cstdint>
#include <optional>

#include "dialog/DialogBase.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/RoomData.h"

// What the page choice reads of the room.
struct ModeHelpRoom {
    uint8_t subKind  = 0;               // 1 degree play, 2 key music
    uint8_t roomKind = ROOM_KIND_NORMAL;
    uint8_t playStyle = 0;              // 3 move-up, 4 drum
    uint8_t teamMode = TEAM_MODE_NONE;  // 8 bubble

    static ModeHelpRoom From(const CRoomData& room);
};

struct ModeHelpChoice {
    const char*                           page = nullptr;  // null: no page
    std::optional<CGameConfig::HelpFlag> flag;            // none: the box writes no flag
};

class CMoveUpHelpDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "MoveUpHelp\\MoveUpHelp.xml";
    static constexpr const char* PAGES[] = {"WinMoveUp",   "WinDrum",    "WinKX",
                                            "WinBubble",   "WinMonster", "WinNewLean",
                                            "WinNewYear",  "WinValentine", "WinPic1"};

    // First match wins; in the hall the box always holds the hall's flag.
    static ModeHelpChoice Choose(const ModeHelpRoom& room, bool inHall);

    CMoveUpHelpDlg();
    ~CMoveUpHelpDlg() override;

    void Create() override;

    const ModeHelpChoice& GetChoice() const { return m_choice; }

private:
    void OnCheckClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    ModeHelpChoice m_choice;
};
