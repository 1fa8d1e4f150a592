#pragma once

// The room dialogs on the real UI manager with their sample layouts, a room record with the
// local player as master, and song lists made by the table builder from text: fourteen
// keyboard songs on normal (two pages), two dance-mat songs, two move-up songs, two six-key
// songs (one shared with normal), one new-lean song and no drum songs. The channel difficulty
// table allows everything in channel kinds 0, 3 and 4, only easy in kind 1 and easy and normal
// in kind 2. Sends and message boxes are kept for the test.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../DialogFixture.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "ContentLayouts.h"
#include "MsgWriter.h"
#include "TableBuilder.h"
#include "TestPaths.h"
#include "dialog/DialogBase.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "platform/GamePath.h"
#include "platform/Gbk.h"

struct RoomSent {
    uint16_t             id;
    int                  flag;
    std::vector<uint8_t> body;
};

class CRoomDialogsFixture : public CDialogFixture {
protected:
    static constexpr int32_t MARK = 0xFFFFFF;

    CRoomDialogsFixture() {
        for (const char* layout :
             {"RoomDlg/MusicSelDlg.xml", "RoomDlg/MusicPop.xml", "RoomDlg/RoomNameEditDlg.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            m_sent.push_back(
                {msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        links.messageBox = [this](int kind, const std::string& text) {
            m_boxes.push_back(std::to_string(kind) + ":" + GbkToUtf8(text));
        };
        SetGameLinks(std::move(links));
        m_savedRoot = GetGameRoot();
        SetGameRoot(m_dir.Path());
        WriteSongList("music/Songlist.dat", NormalSongs());
        WriteSongList(
            "music/MoveUp/Songlist.dat",
            "401 0 90 60 2 m401.vzm m401.png Move One\n402 0 90 60 7 m402.vzm m402.png Move Two\n");
        WriteSongList("music/Sixkey/Songlist.dat",
                      "1 1 120 30 3/6/9 s01.vzm s01.png Six Shared\n201 1 120 30 4 s201.vzm "
                      "s201.png Six Own\n");
        WriteSongList("music/NewLean/Songlist.dat", "301 1 100 40 5 n301.vzm n301.png Lean One\n");
        WriteSongList("music/Drum/Songlist.dat", "");
        EXPECT_TRUE(m_songs.LoadConfigBody(ConfigBody()));
        CPlayerInfo local;
        SetText(local.nickname, "Me");
        local.sceneItem100977 = 0x7FFFFFFF;
        local.sceneItem100978 = 0x7FFFFFFF;
        m_players.AddPlayer(local, true, true);
        m_room.m_ownSeat    = 0;
        m_room.m_masterSeat = 0;
        m_room.m_keyboard   = 1;
        m_room.m_teamMode   = 0;
        m_room.m_song       = 14;
        m_room.m_scene      = 5;
        m_room.m_difficulty = 1;
    }
    ~CRoomDialogsFixture() override {
        SetGameLinks({});
        SetGameRoot(m_savedRoot);
    }

    // Fourteen keyboard songs 1..14: song n has levels 1+n%5, 5+n%5, 9+n%5, lengths 30/40/50
    // and notes 100n/200n/300n; song 5's name holds "DANCE" inside a longer name and song 7's
    // music name leaves its folder. Two dance-mat songs 101 and 102.
    static std::string NormalSongs() {
        std::string text;
        for (int n = 1; n <= 14; ++n) {
            char        line[256];
            const char* title = n == 5 ? "Super DANCE Party" : nullptr;
            std::string name =
                title != nullptr ? title : "Song " + std::to_string(100 + n).substr(1);
            const std::string music =
                n == 7 ? "../s07.vzm" : "s" + std::to_string(100 + n).substr(1) + ".vzm";
            std::snprintf(line, sizeof line,
                          "%d 1 %d 30/40/50 %d/%d/%d %s i%02d.png %s | Band %d | %d/%d/%d\n", n,
                          100 + n, 1 + n % 5, 5 + n % 5, 9 + n % 5, music.c_str(), n, name.c_str(),
                          n, 100 * n, 200 * n, 300 * n);
            text += line;
        }
        text +=
            "101 0 120 30 2 mat1.vzm mat1.png Mat Dance\n102 0 120 30 4 mat2.vzm mat2.png Mat "
            "Song\n";
        return text;
    }

    void WriteSongList(const std::string& relative, const std::string& text) {
        std::string list, error;
        ASSERT_TRUE(BuildSongList(text, list, error)) << error;
        const std::filesystem::path path = m_dir.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        WriteWholeFile(path, list);
    }

    // A configuration body in the order of its table.
    static std::vector<uint8_t> ConfigBody() {
        MsgWriter         body;
        const std::string tag = "ServerConfig0073";
        body.bytes({tag.begin(), tag.end()});
        body.put<int32_t>(1);
        body.put<int32_t>(1).put<int32_t>(1);  // int list 1
        for (int i = 1; i < 8; ++i) {
            body.put<int32_t>(0);
        }
        // The difficulty table, a row of four per channel kind 0..4.
        const int16_t table[5][4] = {
            {1, 1, 1, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
        for (const auto& row : table) {
            for (const int16_t allowed : row) {
                body.put<int16_t>(allowed);
            }
        }
        struct Rec {
            int32_t id;
            uint8_t isNew, hot, recommended, classic;
        };
        const auto records = [&body](const std::vector<Rec>& list) {
            body.put<int32_t>(static_cast<int32_t>(list.size()));
            for (const Rec& r : list) {
                body.put(r.id).put(r.isNew).put(r.hot).put(r.recommended).put<uint8_t>(0);
                body.put(r.classic).put<uint8_t>(0).put<uint16_t>(0);
            }
        };
        std::vector<Rec> normal;
        for (int32_t n = 1; n <= 14; ++n) {
            normal.push_back({n, static_cast<uint8_t>(n == 3), static_cast<uint8_t>(n == 4), 0,
                              static_cast<uint8_t>(n == 13)});
        }
        normal.push_back({101, 0, 0, 0, 0});
        normal.push_back({102, 0, 0, 0, 0});
        records(normal);
        records({});                                      // KX
        records({{401, 0, 0, 0, 0}, {402, 0, 0, 0, 0}});  // move-up
        records({});                                      // drum
        records({{1, 0, 0, 0, 0}, {201, 0, 0, 0, 0}});    // six-key
        records({});                                      // Nuvo
        records({{301, 0, 0, 0, 0}});                     // new-lean
        const int32_t scenes[][2] = {{1, 0}, {3, 0}, {5, 0}, {6, 0}, {9, 1}};
        body.put<int32_t>(5);
        for (const auto& s : scenes) {
            body.put(s[0]).put(s[1]);
        }
        return body.Body();
    }

    // Frames until the dialog's opening effects have ended and its controls take input.
    void Settle(CDialogBase& dialog) {
        for (int i = 0; i < 8; ++i) {
            Frame(50);
            dialog.Run();
        }
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const RoomSent& s : m_sent) {
            ids.push_back(s.id);
        }
        return ids;
    }
    Ctl2D::CCtl3StateButton* Check(const std::string& name) const {
        return m_ui.FindControlAs<Ctl2D::CCtl3StateButton>(name);
    }
    std::string Text(const std::string& name) const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    bool Enabled(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    bool Shown(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }

    std::filesystem::path    m_savedRoot;
    CPlayerInfoMgr           m_players;
    CRoomData                m_room;
    CSongListMgr             m_songs;
    std::vector<RoomSent>    m_sent;
    std::vector<std::string> m_boxes;
};
