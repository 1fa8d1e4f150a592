#pragma once

// The chart test (developer state 31): one note board on the play screen "MrvGamePlay.xml",
// with a Load button that picks a chart of the music folder and a Play button that starts it.
// The board plays the chart with its key sounds and its music where the folder has them, is
// judged by the reference judge script and drawn every frame; nothing goes to a server.
//
// Load steps through the charts of the music folder in name order (there is no file dialog on
// Linux); a chart path given after "-state=31" on the command line is loaded at the start.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "state/IState.h"

class ILocalTime;
namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
}

class CStateNote : public IState {
public:
    static constexpr const char* LAYOUT       = "MrvGamePlay.xml";
    static constexpr const char* MUSIC_FOLDER = "music";
    static constexpr const char* PICTURES     = "Controls\\";

    CStateNote();
    ~CStateNote() override;

    void Initialize() override;
    void Exit() override {}
    void MainStep() override;
    void Render3D() override {}
    void RenderOverUI() override;

    void OnLoadButton(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);
    void OnPlayButton(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t point);

    // Loads a chart file of the game folder ("music\\dance01.ogn"): a dance chart with the
    // server's header beside it (".hdr") or its own, or a key-music chart with its bank.
    bool LoadChart(const std::string& chartPath);
    // The chart files of a folder of the game, in name order.
    static std::vector<std::string> ListCharts(const std::string& folder);

    // Boards made from here on run on this clock and sound through this output (tests).
    void UseClockAndSound(const ILocalTime* time, INoteSoundOutput* sound) {
        m_clock = time, m_testSound = sound;
    }

    CNoteBoard*        GetBoard() const { return m_board.get(); }
    const std::string& GetChartPath() const { return m_chartPath; }
    const std::string& GetStatus() const { return m_status; }
    const std::string& GetFolder() const { return m_folder; }
    bool               IsSongStarted() const { return m_songStarted; }

private:
    void NewBoard(const SNoteRoomInputs& room);
    void SetStatus(std::string text);

    Ctl2D::CCtlEventSink* m_loadButton = nullptr;  // the screen owns them
    Ctl2D::CCtlEventSink* m_playButton = nullptr;
    Ctl2D::CCtlLabel*     m_statusLabel = nullptr;
    std::unique_ptr<CNoteBoard>           m_board;
    std::unique_ptr<CNoteSoundMgrOutput>  m_soundOutput;
    std::unique_ptr<CNoteSoundMgrKeySink> m_keySink;
    std::string                           m_folder;  // the working folder of the last Load
    std::vector<std::string>              m_charts;
    size_t                                m_nextChart = 0;
    std::string                           m_chartPath;
    std::string                           m_songPath;  // the music played with the chart
    std::array<uint8_t, 84>               m_chartHeader{};
    std::array<uint8_t, 84>               m_bankHeader{};
    bool                                  m_songStarted = false;
    std::string                           m_status;
    const ILocalTime*                     m_clock     = nullptr;
    INoteSoundOutput*                     m_testSound = nullptr;
};
