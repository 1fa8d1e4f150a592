#pragma once

// A screen rectangle that plays a video. It shows its background picture stretched over the
// rectangle; when movies are on (the settings' movie flag) a worker decodes the named movie,
// "Movie\<name>.avi" of the installation, at its own pace and over and over, and each frame
// shows the latest picture in place of the background. A missing or unreadable movie leaves
// the background. It takes every input event offered to it, so the layers below never see them.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlMovie : public CCtlStatic {
public:
    ~CCtlMovie() override;  // stops the worker

    bool OnInput(const InputEvent&) override { return true; }
    void Tick() override;  // puts the worker's latest picture on the control

    bool               Create(const char* background, const char* movieName, const DevRect* rect,
                              CCtlWindow* parent);
    const std::string& GetMovieName() const { return m_movieName; }

    static void                  SetMoviesEnabled(bool on);
    static std::filesystem::path MoviePath(const std::string& name);

    bool     IsPlaying() const { return m_worker.joinable(); }
    uint32_t GetMovieTexture() const { return m_texture; }
    uint32_t GetShownFrames() const { return m_shownFrames; }

private:
    void RunWorker(const std::filesystem::path& path, uint32_t width, uint32_t height);
    void StopWorker();

    std::string             m_movieName;
    std::thread             m_worker;
    std::mutex              m_lock;  // the picture and the stop mark, shared with the worker
    std::condition_variable m_stopSignal;
    bool                    m_stop  = false;
    bool                    m_fresh = false;
    std::vector<uint8_t>    m_picture;  // B, G, R, A, rows top first
    uint32_t                m_width = 0, m_height = 0;
    uint32_t                m_texture     = 0;
    uint32_t                m_shownFrames = 0;
};

}  // namespace Ctl2D
