#pragma once

// The hall's and the lobby's small dialogs on the real UI manager with their sample layouts,
// beside the room dialogs' song lists and players (RoomDialogsFixture.h): songs 1..14 on the
// standard list, 401 and 402 on the move-up list, 301 on the dazzle list.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../room/RoomDialogsFixture.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlWindow.h"
#include "MsgWriter.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"

class CLobbyDialogsFixture : public CRoomDialogsFixture {
protected:
    CLobbyDialogsFixture() {
        for (const char* layout :
             {"lobbydlg/FriendNoticeDlg.xml", "lobbydlg/AddFriendDlg/addfriend.xml",
              "TheBossDlg/TheBossDlg.xml", "Cheerbanddlg/Cheerbanddlg.xml",
              "InviteDlg/InviteDlg.xml", "StateCommunityHall/RoomInFormationDlg.xml",
              "StateCommunityHall/RoomInFormationPop.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
    }

    // A known player of the player manager.
    CPlayerInfo& AddKnown(const std::string& gbkName, int16_t level, uint8_t gender,
                          bool isFriend = false) {
        CPlayerInfo player;
        SetText(player.nickname, gbkName.c_str());
        player.level        = level;
        player.gender       = gender;
        player.isFriend     = isFriend ? 1 : 0;
        player.inChannel    = 1;
        player.locationByte = 255;
        m_players.AddPlayer(player, false, true);
        return *m_players.FindPlayer(gbkName);
    }

    static CMsg Message(uint16_t id, const std::vector<uint8_t>& body) {
        return MsgWriter(id).bytes(body).Get();
    }

    // The names a message sent: each zero-terminated text of its body from the start.
    static std::string SentName(const RoomSent& sent) {
        return std::string(reinterpret_cast<const char*>(sent.body.data()),
                           strnlen(reinterpret_cast<const char*>(sent.body.data()), sent.body.size()));
    }

    // A press and release over the middle of a control, as the player clicks it.
    void Click(const char* name) {
        auto* const window = m_ui.FindControlAs<Ctl2D::CCtlWindow>(name);
        ASSERT_NE(window, nullptr) << name;
        float xy[2] = {0, 0};
        window->GetScreenPos(xy);
        const int32_t x = static_cast<int32_t>(xy[0]) + window->GetWidth() / 2;
        const int32_t y = static_cast<int32_t>(xy[1]) + window->GetHeight() / 2;
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    }

    Ctl2D::CCtlReportList* List(const std::string& name) const {
        return m_ui.FindControlAs<Ctl2D::CCtlReportList>(name);
    }
    std::string Cell(const std::string& list, int32_t row, int32_t column) const {
        std::string text;
        const Ctl2D::CCtlReportList* const l = List(list);
        if (l == nullptr || !l->GetCellText(row, column, &text)) {
            return "<none>";
        }
        return GbkToUtf8(text);
    }
    uint32_t CellColour(const std::string& list, int32_t row, int32_t column) const {
        const Ctl2D::CCtlReportList* const l = List(list);
        const Ctl2D::CListRow* const       r = l != nullptr ? l->GetRowData(row) : nullptr;
        return r != nullptr && static_cast<size_t>(column) < r->cells.size()
                   ? r->cells[static_cast<size_t>(column)].colour
                   : 0;
    }
};
