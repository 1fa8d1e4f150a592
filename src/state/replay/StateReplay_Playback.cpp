// The replay's frame: the song starts, the recorded events start after the lead-in and then
// the view plays the steps and one event a frame. The view's stage keeps the rounds and the
// couples' hearts and hands the rest to the scene. A replay ends with its end event, with the
// Exit button, or once every event has been taken and the song has ended (a file without an
// end event would otherwise play, and capture, for ever).

#include "state/replay/StateReplay.h"
#include "state/replay/StateReplay_local.h"

#include <algorithm>

#include "avatar/Dancer.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/LogMgr.h"
#include "system/CameraMgr.h"

namespace {

constexpr int32_t REPLAY_PET_SHOW_CAMERAS_ONE   = 127;
constexpr int32_t REPLAY_PET_SHOW_CAMERAS       = 128;
constexpr int32_t REPLAY_PET_SHOW_DANCE_CAMERAS = 129;
constexpr int32_t REPLAY_PET_SHOW_GREETING      = 85;
constexpr int32_t REPLAY_PET_SHOW_WAITING       = 21;
constexpr float   REPLAY_FOLLOW_BELOW_HEART     = 60.0f;

// "music\" + the song's file name without its last four characters + ".ogg".
std::string SongPathOf(const SongRecord& song) {
    const std::string name = song.GetMusicName();
    return "music\\" + (name.size() > 4 ? name.substr(0, name.size() - 4) : name) + ".ogg";
}

}  // namespace

void CStateReplay::MainStep() {
    const uint32_t now = Now();
    if (m_failed) {
        Leave();  // the notice says why
        return;
    }
    if (m_fading && now - m_fadeStart >= REPLAY_FADE_MS) {
        Leave();
        return;
    }
    if (m_awaitingSongs) {
        RunSetup();
    }
    if (m_phase == REPLAY_PHASE_SETUP || !m_scene) {
        return;
    }
    CaptureFrame();
    if (m_failed) {
        return;
    }
    m_scene->Update(now);
    PlaceNameTags();
    if (m_photoFrame) {
        m_photoFrame->Run();
    }
    if (m_phase == REPLAY_PHASE_READY) {
        if (PetShowGame() && !OpenPetShow()) {
            return;
        }
        m_phase     = REPLAY_PHASE_PLAYING;
        m_songStart = now;
        StartSong();
    }
    StepPlayback();
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_offset = FollowPoint();
    }
}

bool CStateReplay::OpenPetShow() {
    // The pet show's own cameras, and the owners greet their pets.
    if (!m_petsGreeted) {
        m_petsGreeted = true;
        m_scene->LoadCameraSet(Players() == 1 ? REPLAY_PET_SHOW_CAMERAS_ONE
                                              : REPLAY_PET_SHOW_CAMERAS);
        for (uint8_t seat = 0; seat < REPLAY_SEATS; seat += 2) {
            if (m_scene->ReplayDancer(seat) != nullptr) {
                m_scene->Motion(seat, REPLAY_PET_SHOW_GREETING, 255);
            }
        }
    }
    if (!m_scene->ShowPetDanceReady()) {
        if (!m_petsWaiting) {
            m_petsWaiting = true;
            for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
                if (m_scene->ReplayDancer(seat) != nullptr) {
                    m_scene->Motion(seat, REPLAY_PET_SHOW_WAITING, 255);
                }
            }
        }
        return false;
    }
    m_scene->LoadCameraSet(REPLAY_PET_SHOW_DANCE_CAMERAS);
    return true;
}

Vec3 CStateReplay::FollowPoint() const {
    if (!m_file || !m_scene) {
        return {};
    }
    const uint8_t own = m_file->header[REPLAY_INFO_OWN_SEAT];
    if (ReplayTeamMode(m_file->header) == 2) {
        const uint8_t       couple = m_hearts.CoupleOf(own);
        std::optional<Vec3> at =
            couple < REPLAY_VIEW_COUPLES ? m_scene->HeartPosition(couple) : std::nullopt;
        if (!at) {
            return {};
        }
        at->y -= REPLAY_FOLLOW_BELOW_HEART;
        return *at;
    }
    CDancer* const d = own < REPLAY_SEATS ? m_scene->ReplayDancer(own) : nullptr;
    if (d == nullptr || m_recorder->GetSeatPlayState(own) == 4) {
        return {};
    }
    return d->basePosition;
}

void CStateReplay::StartSong() {
    const uint8_t teamMode = ReplayTeamMode(m_file->header);
    m_shortcutOpen         = teamMode == 2;
    if (teamMode == 2 && m_tag != 1) {
        // A newer couples' file starts its song, and then its steps, by the time base.
        m_shortcutOpen = false;
        m_songDelayed  = true;
        m_stepsDelayed = true;
        return;
    }
    // Round games start each round's song with its round event.
    if (ReplayRoundsGame(teamMode) || m_song == nullptr) {
        return;
    }
    m_songPath        = SongPathOf(*m_song);
    RoundAudio& audio = m_roundAudio[0];
    audio             = {m_songPath, m_capturedFrames * 1000u / REPLAY_VIDEO_FPS, 0, true, true};
    if (!m_scene->StartSong(m_songPath)) {
        MRV_LOG_WARNING("the replay's song %s cannot be played; the dance goes on silent",
                        m_songPath.c_str());
    }
    m_scene->StartDances();
}

void CStateReplay::StartRoundSong(uint32_t round) {
    if (round >= REPLAY_ROUNDS) {
        return;
    }
    const int32_t music =
        int32_t(ReplayGetU32(m_file->header.data(), REPLAY_AT_ROUND_MUSIC + 4 * size_t(round)));
    const SongRecord* song = m_findSong ? m_findSong(music, false) : nullptr;
    if (song == nullptr && g_pSongListMgr != nullptr) {
        song = FindSongById(music, g_pSongListMgr->GetMode(SongMode::Normal).available);
    }
    if (song == nullptr) {
        MRV_LOG_WARNING("round %u's song %d is in no song list", round, music);
        return;
    }
    m_songPath          = SongPathOf(*song);
    m_roundAudio[round] = {m_songPath, m_capturedFrames * 1000u / REPLAY_VIDEO_FPS, 0, true, true};
    m_scene->StartSong(m_songPath);
    m_scene->StartDances();
}

void CStateReplay::EndRound() {
    m_scene->StopSong();
    CloseAudioSpan();
    if (m_roundIndex + 1 < REPLAY_ROUNDS) {
        ++m_roundIndex;
    }
    if (m_view) {
        m_view->SetRound(m_roundIndex);
    }
}

void CStateReplay::StepDelayedStart(uint32_t now) {
    const uint32_t base    = ReplayGetU32(m_file->header.data(), REPLAY_AT_TIME_BASE);
    const uint32_t elapsed = now - m_songStart;
    if (m_songDelayed && elapsed >= (base > m_startDelay ? base - m_startDelay : 0)) {
        m_songDelayed = false;
        if (m_song != nullptr) {
            m_songPath      = SongPathOf(*m_song);
            m_roundAudio[0] = {m_songPath, m_capturedFrames * 1000u / REPLAY_VIDEO_FPS, 0, true,
                               true};
            if (!m_scene->StartSong(m_songPath)) {
                MRV_LOG_WARNING("the replay's song %s cannot be played; the dance goes on silent",
                                m_songPath.c_str());
            }
        }
        m_shortcutOpen = true;
    }
    if (m_stepsDelayed && m_playbackStarted && elapsed >= base) {
        m_stepsDelayed = false;
        m_view->RestartSteps();
    }
}

void CStateReplay::StepPlayback() {
    const uint32_t now = Now();
    const bool     keyMusic = ReplayPlayKind(m_file->header) == REPLAY_KEY_MUSIC_KIND;
    StepDelayedStart(now);
    if (!m_playbackStarted) {
        // A key-music chart runs from the song's start, and the events with it.
        if (!keyMusic && now - m_songStart < m_startDelay) {
            return;
        }
        m_playbackStarted = m_view->Start(now, false);
        if (keyMusic) {
            m_scene->StartNotes();
        }
        if (m_playbackStarted) {
            m_scene->StartLights();
            m_lightStamp = now;
            if (PetShowGame()) {
                m_scene->ShowPetGroup(m_petGroup);
                m_petGroup = ReplayNextShowPetGroup(m_petGroup);
            }
        }
        StepDelayedStart(now);
    }
    m_view->Frame(now);
    StepPetShow(now);
    if (m_playbackStarted && now - m_lightStamp >= REPLAY_LIGHT_STEP_MS) {
        m_lightStamp = now;
        m_scene->StepLights();
    }
    if (keyMusic) {
        m_scene->UpdateNotes();
    }
    if (!m_fading && !m_ended && PlaybackOver()) {
        MRV_LOG_INFO("every recorded event has been played and the song has ended");
        m_ended = true;
        Finish();
    }
}

bool CStateReplay::PlaybackOver() const {
    // An event at or before the time base that has not fired by now never will.
    const uint32_t base   = m_recorder->GetTimeBase();
    const auto&    events = m_recorder->GetEvents();
    const bool     taken  = std::all_of(events.begin(), events.end(), [base](const ReplayEvent& e) {
        return e.state >= 3 || (e.state == 1 && e.time <= base);
    });
    return taken && !m_songDelayed && !m_scene->SongPlaying();
}
