/*
 * Plays a video on a control with two threads that meet at one locked picture buffer. Create sets
 * the size and the texture, then starts a worker that decodes frames, waits until each is due and
 * swaps it into the buffer with a fresh mark. Tick, on the control's side, copies a fresh picture
 * into the texture, so the worker never touches the device. The destructor has to join the worker
 * before the texture and the shared members go.
 */
#include "2DControl/CtlMovie.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/GamePath.h"
#include "platform/LogMgr.h"
#include "platform/VideoReader.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace Ctl2D {

namespace {

std::atomic<bool> s_moviesEnabled{false};
std::atomic<uint32_t> s_movieTextures{0};

}  // namespace

// Read only in Create: a control that already exists keeps playing, or keeps its background,
// whatever is set later.
void CCtlMovie::SetMoviesEnabled(bool on) {
    s_moviesEnabled = on;
}

// An empty path means no movie. Names such as "a/b" or "C:x" are refused before any lookup, so the
// result can't be steered to another folder.
std::filesystem::path CCtlMovie::MoviePath(const std::string& name) {
    // A name from a layout: a plain file name only, inside the movie folder.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." ||
        name == "..") {
        return {};
    }
    const std::string root = GetGameRoot().string();
    const std::optional<std::filesystem::path> found =
        FindGamePath((root.empty() ? std::string() : root + "\\") + "Movie\\" + name + ".avi");
    return found ? *found : std::filesystem::path();
}

CCtlMovie::~CCtlMovie() {
    StopWorker();
    if (m_texture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(m_texture);
    }
}

bool CCtlMovie::Create(const char* background, const char* movieName, const DevRect* rect,
                       CCtlWindow* parent) {
    if (!CCtlStatic::Create(background, rect, parent, -1)) {
        return false;
    }
    m_stretch   = 1;  // the whole picture over the rectangle
    m_movieName = movieName != nullptr ? movieName : "";
    if (!s_moviesEnabled || rect == nullptr || g_pTextureMgr == nullptr) {
        return true;
    }
    const std::filesystem::path path = MoviePath(m_movieName);
    if (path.empty()) {
        MRV_LOG_WARNING("the movie \"%s\" is not in the installation; its picture stays",
                        m_movieName.c_str());
        return true;
    }
    m_width  = static_cast<uint32_t>(rect->right - rect->left);
    m_height = static_cast<uint32_t>(rect->bottom - rect->top);
    if (m_width == 0 || m_height == 0) {
        return true;
    }
    // The counter gives each control its own texture name ("movie#1", "movie#2"), so two controls
    // with the same movie don't ask for the same name.
    m_texture = g_pTextureMgr->CreateBlank("movie#" + std::to_string(++s_movieTextures), m_width,
                                           m_height, TEXKIND_DYNAMIC, TexFormat::A8R8G8B8);
    if (m_texture == 0) {
        return true;
    }
    // Started last: the worker gets the size by value, and nothing changes m_width or m_height
    // afterwards.
    m_worker = std::thread([this, path] { RunWorker(path, m_width, m_height); });
    return true;
}

void CCtlMovie::StopWorker() {
    if (!m_worker.joinable()) {
        return;
    }
    {
        // Setting the mark under the lock keeps it from falling between the worker's check of
        // m_stop and its sleep, where the wake-up would be lost.
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_stopSignal.notify_all();
    m_worker.join();
}

// Decodes the movie over and over, each frame at its moment, until told to stop.
void CCtlMovie::RunWorker(const std::filesystem::path& path, uint32_t width, uint32_t height) {
    CVideoReader reader;
    if (!reader.Open(path, width, height)) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<uint8_t> frame;
    Clock::time_point    start  = Clock::now();
    bool                 anyone = false;  // a round without a frame ends the movie
    for (;;) {
        uint32_t due = 0;
        if (!reader.ReadFrame(frame, &due)) {
            // A round that gave no frame ends the worker; otherwise a file without readable frames
            // would rewind forever.
            if (!anyone || !reader.Rewind()) {
                return;
            }
            anyone = false;
            start  = Clock::now();
            continue;
        }
        anyone = true;
        std::unique_lock<std::mutex> hold(m_lock);
        // True only for a stop; a timeout means the frame is due. The lock is held again here,
        // which the swap below needs.
        if (m_stopSignal.wait_until(hold, start + std::chrono::milliseconds(due),
                                    [this] { return m_stop; })) {
            return;
        }
        // The swap hands the previous buffer back for the next decode. A picture that Tick has not
        // fetched yet is simply replaced.
        m_picture.swap(frame);
        m_fresh = true;
    }
}

void CCtlMovie::Tick() {
    if (m_texture == 0) {
        return;
    }
    const std::lock_guard<std::mutex> guard(m_lock);  // the frame waits while the worker writes
    if (!m_fresh || g_pRenderSys == nullptr || g_pTextureMgr == nullptr ||
        m_picture.size() != size_t(m_width) * m_height * 4) {
        return;
    }
    CRenderDevice* const device = g_pRenderSys->GetDevice();
    const TextureId      id     = g_pTextureMgr->GetD3DTexture(m_texture);
    const LockedRect     locked = device != nullptr ? device->LockTexture(id, 0, 0) : LockedRect{};
    if (locked.bits == nullptr) {
        return;
    }
    const size_t row = size_t(m_width) * 4;
    // Row by row, because the texture's pitch can be wider than a row: 320 pixels take 1280 bytes,
    // and the next row starts at the pitch.
    for (uint32_t y = 0; y < m_height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch,
                    m_picture.data() + y * row, row);
    }
    device->UnlockTexture(id, 0);
    m_fresh = false;
    // Only the first frame has to replace the background; later ones are written into the same
    // texture.
    if (m_shownFrames++ == 0) {
        const DevRect whole{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
        SetPicture(m_texture, &whole, true);
    }
}

}  // namespace Ctl2D
