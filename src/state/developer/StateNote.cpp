#include "state/developer/StateNote.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "2DControl/CtlLabel.h"
#include "2DControl/UISpriteBatch.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "net/InstanceMgr.h"
#include "note/NoteChart.h"
#include "platform/Clock.h"
#include "platform/GamePath.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "script/JudgeScript.h"
#include "sound/SoundMgr.h"
#include "system/DiskFile.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* JUDGE_SCRIPT = "script\\judge.lua";

bool ReadGameFile(const std::string& path, std::string& bytes) {
    CDiskFile file;
    if (!file.Open(path)) {
        return false;
    }
    bytes.assign(file.GetSize(), '\0');
    return file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The song a chart file belongs to: "x.ogn" and "x.onewGn" are the charts of "x.ogg".
std::string SongOfChart(const std::string& chart) {
    if (EndsWith(chart, "newgn")) {
        return chart.substr(0, chart.size() - 5) + "gg";
    }
    if (EndsWith(chart, "gn")) {
        return chart.substr(0, chart.size() - 2) + "gg";
    }
    return {};
}

bool ReadHeader(const std::string& path, std::array<uint8_t, 84>& header) {
    std::string bytes;
    if (!ReadGameFile(path, bytes) || bytes.size() != header.size()) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), header.begin());
    return true;
}

}  // namespace

CStateNote::CStateNote() = default;

CStateNote::~CStateNote() {
    if (m_board) {
        m_board->Unload();
    }
}

void CStateNote::Initialize() {
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics(PICTURES);  // the buttons' pictures; resets the current pack
    }
    SetCurrentPack("Datas\\UI.bin");
    if (UI() != nullptr) {
        UI()->LoadScreen(LAYOUT);
        m_loadButton  = UI()->FindControlAs<Ctl2D::CCtlEventSink>("LoadButton");
        m_playButton  = UI()->FindControlAs<Ctl2D::CCtlEventSink>("PlayButton");
        m_statusLabel = UI()->FindControlAs<Ctl2D::CCtlLabel>("ChartLabel");
    }
    if (m_loadButton == nullptr || m_playButton == nullptr) {
        ThrowError(__FILE__, __LINE__, "CStateNote::Initialize", "%s", "");
    }
    m_loadButton->m_onCommand.Add(NewDelegate(this, &CStateNote::OnLoadButton));
    m_playButton->m_onCommand.Add(NewDelegate(this, &CStateNote::OnPlayButton));
    NewBoard({});
    m_charts = ListCharts(MUSIC_FOLDER);
    if (g_pGameConfig != nullptr && !g_pGameConfig->m_startChart.empty()) {
        LoadChart(g_pGameConfig->m_startChart);
    } else {
        SetStatus(m_charts.empty() ? "No charts in the music folder" : "Load a chart, then Play");
    }
}

void CStateNote::NewBoard(const SNoteRoomInputs& room) {
    if (m_board) {
        m_board->Unload();
    }
    auto script = std::make_unique<CJudgeScript>(std::string_view{});
    if (std::string text; ReadGameFile(JUDGE_SCRIPT, text)) {
        script->Load(text);
    } else {
        MRV_LOG_WARNING("the chart test has no judge script (%s): every press misses", JUDGE_SCRIPT);
    }
    m_board = std::make_unique<CNoteBoard>(room, std::move(script));
    CNewNote* const note = m_board->GetNote();
    if (m_clock != nullptr) {
        note->SetLocalTime(m_clock);
    } else if (g_pInstanceMgr != nullptr) {
        note->SetLocalTime(g_pInstanceMgr->GetLocalTime());
    }
    if (m_testSound != nullptr) {
        note->SetSoundOutput(m_testSound);
    } else if (g_pSoundMgr != nullptr) {
        m_soundOutput = std::make_unique<CNoteSoundMgrOutput>(*g_pSoundMgr);
        m_keySink     = std::make_unique<CNoteSoundMgrKeySink>(*g_pSoundMgr);
        note->SetSoundOutput(m_soundOutput.get());
        note->SetKeySoundSink(m_keySink.get());
    }
    if (g_pGameConfig != nullptr) {
        m_board->SetScreenSize(g_pGameConfig->m_screenWidth, g_pGameConfig->m_screenHeight);
    }
    SNoteSkinInputs skin;
    skin.keyMode       = room.keyMode;
    skin.subKind       = room.subKind;
    skin.keySoundByte  = room.keySoundByte;
    skin.noteDirection = room.noteDirection;
    m_board->LoadPictures(skin, GetMtRandom().Next() + ClockNowMs());
    note->ResetPlayState();
    SetCurrentPack("Datas\\UI.bin");
}

std::vector<std::string> CStateNote::ListCharts(const std::string& folder) {
    std::vector<std::string> charts;
    const std::optional<std::filesystem::path> found = FindGamePath(folder);
    std::error_code                            ec;
    if (!found || !std::filesystem::is_directory(*found, ec)) {
        return charts;
    }
    for (const auto& entry : std::filesystem::directory_iterator(*found, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && (EndsWith(name, ".ogn") || EndsWith(name, ".onewgn"))) {
            charts.push_back(folder + "\\" + name);
        }
    }
    std::sort(charts.begin(), charts.end());
    return charts;
}

bool CStateNote::LoadChart(const std::string& chartPath) {
    const std::string song = SongOfChart(chartPath);
    if (song.empty() || !FindGamePath(chartPath)) {
        SetStatus("No chart " + chartPath);
        MRV_LOG_WARNING("the chart test finds no chart %s", chartPath.c_str());
        return false;
    }
    SNoteRoomInputs room;
    if (g_pGameConfig != nullptr) {
        room.noteDirection = g_pGameConfig->GetNoteDirection();
    }
    const std::string bank      = BankPathForChart(chartPath);
    const bool        keyMusic  = FindGamePath(bank).has_value();
    const bool        hasHeader = ReadHeader(chartPath + ".hdr", m_chartHeader);
    if (keyMusic) {
        room.keyMode      = 6;
        room.subKind      = 2;
        room.keySoundByte = 1;
    }
    NewBoard(room);
    CNewNote* const note = m_board->GetNote();
    bool            loaded = false;
    try {
        if (keyMusic) {
            loaded = hasHeader && ReadHeader(bank + ".hdr", m_bankHeader);
            if (loaded) {
                note->SetContainerHeaders(m_chartHeader.data(), m_bankHeader.data());
                loaded = note->LoadNuvoNote(song.c_str());
            }
        } else if (hasHeader) {
            loaded = note->LoadNote(song.c_str(), m_chartHeader.data());
        } else {
            loaded = note->LoadNote(song.c_str());
        }
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the chart test cannot read %s: %s", chartPath.c_str(), e.what());
        loaded = false;
    }
    if (!loaded) {
        note->ReleaseChart();
        m_chartPath.clear();
        SetStatus("Cannot read " + chartPath);
        return false;
    }
    note->ResetPlayState();
    m_chartPath   = chartPath;
    m_songPath    = FindGamePath(song) ? song : std::string();
    m_songStarted = false;
    SetStatus("Loaded " + chartPath);
    return true;
}

void CStateNote::OnLoadButton(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                              uint32_t /*point*/) {
    std::error_code ec;
    m_folder = std::filesystem::current_path(ec).string();
    m_charts = ListCharts(MUSIC_FOLDER);
    if (m_charts.empty()) {
        SetStatus("No charts in the music folder");
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
        g_pSoundMgr->StopSong();
    }
    LoadChart(m_charts[m_nextChart++ % m_charts.size()]);
}

void CStateNote::OnPlayButton(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                              uint32_t /*point*/) {
    if (m_chartPath.empty()) {
        // The cleared chart has no tempo: its clock would never move, so say why instead.
        SetStatus("Load a chart before Play");
        MRV_LOG_INFO("the chart test has no chart to play");
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
        g_pSoundMgr->StopSong();
        if (!m_songPath.empty()) {
            g_pSoundMgr->LoadSong(m_songPath);  // held until the countdown ends
        }
    }
    CNewNote* const note = m_board->GetNote();
    note->ResetPlayState();
    note->StartPlay(0);
    m_songStarted = false;
    SetStatus("Playing " + m_chartPath);
}

void CStateNote::MainStep() {
    if (!m_board) {
        return;
    }
    m_board->Update(1);
    CNewNote* const note = m_board->GetNote();
    if (note != nullptr && !m_songStarted && note->GetPlayPhase() == 2 &&
        note->GetEffectLayer().GetState() == NoteLayerState::Running) {
        m_songStarted = true;
        if (g_pSoundMgr != nullptr && !m_songPath.empty()) {
            g_pSoundMgr->ResumeSong();
        }
    }
}

void CStateNote::RenderOverUI() {
    if (!m_board) {
        return;
    }
    m_board->Render(1);
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->Flush();
    }
    RestoreSpriteRenderState();
}

void CStateNote::SetStatus(std::string text) {
    m_status = std::move(text);
    if (m_statusLabel != nullptr) {
        m_statusLabel->SetText(m_status);
    }
}
