// The replay captured to a video: while option 32 is set the game runs on capture time (50 ms a
// frame), every frame the render system's recording target goes to the video writer, and
// each round's song is noted with its span. At the end the writer lays the songs under the
// frames as "YYYYMMDD_hhmmss.avi" in the user's data folder. Only the temporary video is ever
// deleted; the songs are read from the installation and never touched.

#include "state/replay/StateReplay.h"
#include "state/replay/StateReplay_local.h"

#include <cstdio>
#include <ctime>

#include "gamedata/GameConfig.h"
#include "platform/AudioDecoder.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"
#include "platform/VideoWriter.h"
#include "sound/SoundFile.h"
#include "system/RenderSysD3D.h"

bool CStateReplay::IsCapturing() const {
    return m_video != nullptr && m_video->IsOpen();
}

void CStateReplay::StartCapture() {
    if (m_videoFolder.empty()) {
        m_videoFolder = UserDirPath(UserDir::Data);
    }
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    m_videoStamp = stamp;
    m_video      = std::make_unique<CVideoWriter>();
    if (!m_video->Open(m_videoFolder / (m_videoStamp + "_temp.avi"), REPLAY_VIDEO_FPS)) {
        // The replay plays without a capture; the next one does not try again.
        m_video.reset();
        if (g_pGameConfig != nullptr) {
            g_pGameConfig->SetRecordVideo(0);
        }
        return;
    }
    m_capturedFrames = 0;
    if (IState::States() != nullptr) {
        IState::States()->SetCaptureMode(1);
    }
}

void CStateReplay::CaptureFrame() {
    if (!IsCapturing()) {
        return;
    }
    const std::vector<uint8_t> frame = m_scene->GrabFrame();
    if (frame.empty()) {
        return;  // nothing drawn into the recording target yet
    }
    if (!m_video->AddFrame(frame)) {
        if (m_capturedFrames == 0) {
            Fail(Gbk("无法录制视频，录像已停止。"));
        }
        return;  // a later failure loses that frame only
    }
    ++m_capturedFrames;
}

void CStateReplay::CloseAudioSpan() {
    for (RoundAudio& audio : m_roundAudio) {
        if (audio.open) {
            audio.endMs = m_capturedFrames * 1000u / REPLAY_VIDEO_FPS;
            audio.open  = false;
        }
    }
}

void CStateReplay::FinishCapture() {
    if (!m_video) {
        return;
    }
    CloseAudioSpan();
    if (IState::States() != nullptr) {
        IState::States()->SetCaptureMode(0);
    }
    if (m_video->IsOpen() && m_video->GetFrameCount() > 1) {
        std::vector<SDecodedSound>  songs;
        std::vector<VideoAudioSpan> spans;
        songs.reserve(m_roundAudio.size());
        for (const RoundAudio& audio : m_roundAudio) {
            if (!audio.used || audio.endMs <= audio.startMs) {
                continue;
            }
            std::optional<std::vector<uint8_t>> bytes = ReadSoundFile(audio.path);
            std::optional<SDecodedSound>        sound =
                bytes ? DecodeWholeSound(std::move(*bytes), audio.path.c_str()) : std::nullopt;
            if (!sound) {
                MRV_LOG_WARNING("the song %s is missing from the video", audio.path.c_str());
                continue;
            }
            songs.push_back(std::move(*sound));  // reserved: the spans' pointers stay
            spans.push_back({audio.startMs, audio.endMs, &songs.back()});
        }
        const std::filesystem::path path = m_videoFolder / (m_videoStamp + ".avi");
        if (m_video->Finish(path, spans)) {
            m_videoPath = path;
            MRV_LOG_INFO("the replay was captured to %s (%u frames)", path.string().c_str(),
                         m_video->GetFrameCount());
        }
    } else {
        m_video->Abandon();
    }
    m_video.reset();
    // One capture covers one replay.
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->SetRecordVideo(0);
    }
    if (g_pRenderSys != nullptr) {
        g_pRenderSys->ReleaseRecordTargets();
    }
}
