/*
 * Reads camera tracks and camera-set lists from byte images and plays the tracks by the scene
 * clock. A file goes from ReadCameraFile through ParseCameraTrack, which checks the sizes before
 * it fills an array, into SetTrack, which takes over the arrays and starts the clock. Advance then
 * picks the frame that GetEye, GetTarget and GetUp read, and calls the end listeners when the
 * track is over. The free camera replaces Advance with key input and builds its view itself.
 */
#include "system/Camera.h"

#include <cstdlib>
#include <cstring>

#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "system/InputMgrDInput.h"
#include "system/PackFile.h"
#include "system/SceneTime.h"

namespace {

constexpr char CDT_MAGIC_V2[] = "CV0000000002";
constexpr char CDT_MAGIC_V3[] = "CV0000000003";
constexpr char CDT_MAGIC_V4[] = "CV0000000004";

// The turn per frame of a held free-look key: a third of a degree.
constexpr float FREE_TURN = 0.0058177644f;

// Reads little-endian fields and float arrays from a bounded image; every read is checked.
class CTrackCursor {
public:
    explicit CTrackCursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool U8(uint8_t* out) { return Take(out, 1); }
    // Assembling the number from single bytes makes it independent of the source's alignment and
    // the machine's byte order.
    bool U32(uint32_t* out) {
        uint8_t b[4];
        if (!Take(b, 4)) {
            return false;
        }
        *out = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    template <class T>
    bool Array(std::vector<T>* out, uint64_t count, uint32_t elementSize) {
        // A count from a 32-bit field cannot wrap this 64-bit product. The size is tested before
        // the resize, so a false count in a file cannot ask for a huge allocation.
        const uint64_t bytes = count * elementSize;
        if (bytes > m_bytes.size() - m_at) {
            return false;
        }
        out->resize(static_cast<size_t>(count));
        for (size_t i = 0; i < out->size(); ++i) {
            // elementSize must not exceed the size of T, since that many bytes are written into
            // each element.
            std::memcpy(&(*out)[i], m_bytes.data() + m_at + i * elementSize, elementSize);
        }
        m_at += static_cast<size_t>(bytes);
        return true;
    }
    size_t Remaining() const { return m_bytes.size() - m_at; }

private:
    bool Take(void* out, size_t size) {
        // m_at never passes the end, so the subtraction cannot go below zero. A failed read leaves
        // the position where it was.
        if (size > m_bytes.size() - m_at) {
            return false;
        }
        std::memcpy(out, m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }

    std::span<const uint8_t> m_bytes;
    size_t                   m_at = 0;
};

}  // namespace

bool ParseCameraTrack(std::span<const uint8_t> bytes, CameraTrackData* track, std::string* error) {
    *track = {};
    if (bytes.size() < CDT_MAGIC_SIZE) {
        *error = "the file holds " + std::to_string(bytes.size()) + " bytes, less than a magic";
        return false;
    }
    const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), CDT_MAGIC_SIZE);
    const bool             v2 = magic == CDT_MAGIC_V2;
    if (!v2 && magic != CDT_MAGIC_V3 && magic != CDT_MAGIC_V4) {
        *error = "unknown magic \"" + std::string(magic.substr(0, magic.find('\0'))) + "\"";
        return false;
    }
    CTrackCursor cursor(bytes.subspan(CDT_MAGIC_SIZE));
    bool         ok = cursor.U32(&track->duration);
    // Version 2 has no byte for a fixed eye: fixedEye stays 0 from the reset above, and the file
    // must hold one eye per frame.
    if (!v2) {
        ok = ok && cursor.U8(&track->fixedEye);
    }
    ok = ok && cursor.U8(&track->fixedTarget) && cursor.U32(&track->frameCount);
    if (!ok) {
        *error = "the header ends early";
        return false;
    }
    track->fixedEye    = track->fixedEye != 0 ? 1 : 0;
    track->fixedTarget = track->fixedTarget != 0 ? 1 : 0;
    const uint64_t n   = track->frameCount;
    if (n == 0) {
        *error = "the track has no frames";
        return false;
    }
    // A fixed part is stored once, but the ups shrink to one only when eye and target are both
    // fixed. A fixed eye with a moving target over 100 frames needs 16 + 100 * 12 + 100 * 16 =
    // 2816 bytes.
    const uint64_t eyes    = track->fixedEye ? 1 : n;
    const uint64_t ups     = track->fixedEye && track->fixedTarget ? 1 : n;
    const uint64_t targets = track->fixedTarget ? 1 : n;
    const uint64_t needed  = eyes * 16 + ups * 12 + targets * 16;
    if (needed > cursor.Remaining()) {
        *error = "the header promises " + std::to_string(n) + " frames (" + std::to_string(needed) +
                 " bytes), the file has " + std::to_string(cursor.Remaining()) +
                 " after the header";
        return false;
    }
    // These results need no check, because the size tested just above is the sum of the three
    // reads. Bytes left over after them are accepted.
    cursor.Array(&track->eyes, eyes, 16);
    cursor.Array(&track->ups, ups, 12);
    cursor.Array(&track->targets, targets, 16);
    return true;
}

bool ParseCameraSet(std::span<const uint8_t> bytes, std::vector<std::string>* entries,
                    std::string* error) {
    entries->clear();
    CTrackCursor cursor(bytes);
    uint32_t     count = 0;
    if (!cursor.U32(&count)) {
        *error = "the file is shorter than its count";
        return false;
    }
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* const begin = bytes.data() + at;
        // The search covers only the bytes that are left, so an entry without its closing NUL
        // counts as missing. At the end of the file the length is 0 and nothing is found, which
        // stops a count that is too high.
        const auto* const end =
            static_cast<const uint8_t*>(std::memchr(begin, 0, bytes.size() - at));
        if (end == nullptr) {
            *error = "the count promises " + std::to_string(count) + " entries, the file holds " +
                     std::to_string(i);
            entries->clear();
            return false;
        }
        entries->emplace_back(reinterpret_cast<const char*>(begin), end - begin);
        at += static_cast<size_t>(end - begin) + 1;
    }
    return true;
}

CameraEntry ParseCameraEntry(std::string_view text) {
    CameraEntry       entry;
    // atoi needs a terminated string, which a string_view does not promise.
    const std::string whole(text);
    const size_t      colon = whole.find(':');
    entry.file              = whole.substr(0, colon);
    // "a.cdt:1" gives the file a.cdt and the number 1. Without a colon the number is read from the
    // start of the name: "a.cdt" gives 0 but "3.cdt" gives 3, which FromEntry takes as a request
    // to follow the offset.
    entry.number =
        std::atoi(colon == std::string::npos ? whole.c_str() : whole.c_str() + colon + 1);
    return entry;
}

CameraFileRead ReadCameraFile(std::string_view name, std::vector<uint8_t>* bytes) {
    CPackFile file;
    if (!file.Open(name)) {
        return CameraFileRead::Missing;
    }
    bytes->resize(file.GetSize());
    if (file.Read(bytes->data(), static_cast<uint32_t>(bytes->size())) != bytes->size()) {
        return CameraFileRead::Short;
    }
    return CameraFileRead::Ok;
}

Matrix InverseViewRotation(const Matrix& view) {
    // A matrix that has no inverse yields the identity, so the caller still gets a usable
    // rotation.
    Matrix inverse = MatrixInverse(view).value_or(MatrixIdentity());
    inverse(3, 0) = inverse(3, 1) = inverse(3, 2) = 0.0f;
    return inverse;
}

// --- cameras --------------------------------------------------------------------------------

CCamera::CCamera() {
    InitLookAt({0, 0, -1}, {0, 0, 0});
}

CCamera::~CCamera() = default;

std::unique_ptr<CCamera> CCamera::FromTrackFile(std::string_view name) {
    std::vector<uint8_t> bytes;
    if (ReadCameraFile(name, &bytes) != CameraFileRead::Ok) {
        MRV_LOG_WARNING("the camera track %s is not in the camera pack", std::string(name).c_str());
        return nullptr;
    }
    CameraTrackData track;
    std::string     error;
    if (!ParseCameraTrack(bytes, &track, &error)) {
        MRV_LOG_ERROR("camera %s: %s", std::string(name).c_str(), error.c_str());
        return nullptr;
    }
    auto camera = std::make_unique<CCamera>();
    // A track loaded by name ignores m_offset, unlike one from an entry with a nonzero number.
    camera->SetTrack(std::move(track), false);
    return camera;
}

std::unique_ptr<CCamera> CCamera::FromEntry(std::string_view text) {
    const CameraEntry entry = ParseCameraEntry(text);
    // Entries name files of the camera pack's own folder, never a path elsewhere.
    if (entry.file.empty() || entry.file.find_first_of("/\\") != std::string::npos ||
        entry.file == "." || entry.file == "..") {
        MRV_LOG_ERROR("camera entry \"%s\" is not a plain file name", std::string(text).c_str());
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    switch (ReadCameraFile(entry.file, &bytes)) {
        case CameraFileRead::Ok:
            break;
        case CameraFileRead::Missing:
            MRV_LOG_ERROR("Camera create fail! Can't open file %s", entry.file.c_str());
            return nullptr;
        case CameraFileRead::Short:
            MRV_LOG_ERROR("camera %s: the file ends early", entry.file.c_str());
            return nullptr;
    }
    CameraTrackData track;
    std::string     error;
    if (!ParseCameraTrack(bytes, &track, &error)) {
        MRV_LOG_ERROR("camera %s: %s", entry.file.c_str(), error.c_str());
        return nullptr;
    }
    auto camera = std::make_unique<CCamera>();
    camera->SetTrack(std::move(track), entry.number != 0);
    return camera;
}

// Starts the track at frame 0 from now and keeps the end listeners. The stored view is not rebuilt
// here; the camera manager makes its own from the getters.
void CCamera::SetTrack(CameraTrackData&& track, bool followOffset) {
    m_fixedEye     = track.fixedEye;
    m_fixedTarget  = track.fixedTarget;
    // When neither eye nor target moves there are no frames to step through, so Advance just waits
    // for the duration.
    m_timed        = m_fixedEye && m_fixedTarget ? 1 : 0;
    m_followOffset = followOffset ? 1 : 0;
    m_frameCount   = track.frameCount;
    m_duration     = track.duration;
    m_eyes         = std::move(track.eyes);
    m_ups          = std::move(track.ups);
    m_targets      = std::move(track.targets);
    // 300 frames over 10000 ms give 0.03. Advance works from the two counts and not from this
    // value.
    m_speed =
        m_duration != 0 ? static_cast<float>(m_frameCount) / static_cast<float>(m_duration) : 0.0f;
    m_frame      = 0;
    m_startFrame = 0;
    m_startTime  = SceneNowMs();
    m_offset     = {};
    m_track      = true;
}

void CCamera::InitLookAt(Vec3 eye, Vec3 target) {
    m_track               = false;
    m_eyes                = {{eye.x, eye.y, eye.z, 0}};
    m_ups                 = {{0, 1, 0}};
    m_targets             = {{target.x, target.y, target.z, 0}};
    m_frameCount          = 1;
    m_frame               = 0;
    m_startFrame          = 0;
    m_fixedEye            = 1;
    m_fixedTarget         = 1;
    m_followOffset        = 0;
    // Eye and target are both fixed, yet this stays 0. Together with m_track being false it makes
    // Advance return without calling the end listeners.
    m_timed               = 0;
    m_speed               = 0.0f;
    m_duration            = 0;
    m_startTime           = SceneNowMs();
    m_view                = MatrixLookAtLH(eye, target, {0, 1, 0});
    m_inverseViewRotation = InverseViewRotation(m_view);
    m_lookDirection       = Vec3Normalize(target - eye);
    m_offset              = {};
}

void CCamera::Rewind() {
    m_frame      = 0;
    m_startFrame = 0;
    m_startTime  = SceneNowMs();
}

namespace {
// A frame past the stored ones reads the last one, and a fixed part reads entry 0 whatever the
// frame.
Vec3 FrameOf(const std::vector<Vec4>& frames, bool fixed, uint32_t frame) {
    if (frames.empty()) {
        return {};
    }
    const Vec4& v = frames[fixed ? 0 : std::min<size_t>(frame, frames.size() - 1)];
    return {v.x, v.y, v.z};
}
}  // namespace

Vec3 CCamera::GetEye() const {
    const Vec3 eye = FrameOf(m_eyes, m_fixedEye != 0, m_frame);
    // GetTarget adds the same offset, so the camera is moved without being turned.
    return m_followOffset ? eye + m_offset : eye;
}

Vec3 CCamera::GetTarget() const {
    const Vec3 target = FrameOf(m_targets, m_fixedTarget != 0, m_frame);
    return m_followOffset ? target + m_offset : target;
}

Vec3 CCamera::GetUp() const {
    if (m_ups.empty()) {
        return {0, 1, 0};
    }
    return m_ups[m_timed ? 0 : std::min<size_t>(m_frame, m_ups.size() - 1)];
}

void CCamera::Advance() {
    const uint32_t now     = SceneNowMs();
    // Unsigned subtraction gives the right span even if the 32-bit millisecond clock wrapped
    // between the two readings.
    const uint32_t elapsed = now - m_startTime;
    if (m_timed) {
        // The start time is not moved here, so the listeners are called again on each step after
        // the end until the camera is rewound.
        if (elapsed >= m_duration) {
            m_endListeners.Invoke();
        }
        return;
    }
    if (!m_track) {
        return;  // a still look-at camera never ends
    }
    // Frames are counted from the start time, not from the last step: the part of a frame
    // left over at one step counts towards the next, so the track keeps its speed at any frame
    // rate. A track of duration 0 has no speed: it is over at once.
    const uint64_t steps =
        m_duration == 0 ? m_frameCount : uint64_t{m_frameCount} * elapsed / m_duration;
    // With 300 frames in 10000 ms, steps is 300 * 1000 / 10000 = 30 after one second. The start
    // frame is 0 except after an end, when counting resumes from the last frame.
    const uint64_t frame = m_startFrame + steps;
    if (frame >= m_frameCount) {
        // The last frame is stored before the listeners run, so a listener's Rewind is not
        // overwritten. If nobody rewinds, the camera holds this frame and signals its end again
        // once another frame's time has passed.
        m_frame      = m_frameCount - 1;
        m_startFrame = m_frame;
        m_startTime  = now;
        m_endListeners.Invoke();
        return;
    }
    m_frame = static_cast<uint32_t>(frame);
}

CFreeCamera::CFreeCamera() {
    InitLookAt({50, 50, -50}, {0, 0, 0});
    m_forward = Vec3Normalize(GetTarget() - GetEye());
    // Up cross forward points to the right in a left-handed frame.
    m_right   = Vec3Normalize(Vec3Cross({0, 1, 0}, m_forward));
}

void CFreeCamera::Advance() {
    const CInputMgrDInput* const input = g_pInputMgr;
    if (input == nullptr) {
        return;
    }
    const auto held  = [input](uint32_t key) { return input->IsKeyDown(key); };
    // When both keys of a pair are held the later test wins: K over I, and J over L.
    float      pitch = held(KC_I) ? 1.0f : 0.0f;
    pitch            = held(KC_K) ? -1.0f : pitch;
    float yaw        = held(KC_L) ? 1.0f : 0.0f;
    yaw              = held(KC_J) ? -1.0f : yaw;
    Vec3& up         = m_ups[0];
    if (pitch != 0.0f) {
        // Pitch turns about the camera's own right axis, whereas yaw below turns about the world's
        // y axis and so stays level however far the camera is tilted.
        const Matrix turn = MatrixRotationAxis(m_right, pitch * FREE_TURN);
        m_forward         = Vec3TransformNormal(m_forward, turn);
        up                = Vec3TransformNormal(up, turn);
    }
    if (yaw != 0.0f) {
        const Matrix turn = MatrixRotationAxis({0, 1, 0}, yaw * FREE_TURN);
        m_forward         = Vec3TransformNormal(m_forward, turn);
        up                = Vec3TransformNormal(up, turn);
    }
    Vec3 eye = GetEye();
    // The direction vectors have length 1, so a held key moves the eye one unit per call, whatever
    // time has passed. Sideways moves use the right vector of the step before, which is renewed
    // only below.
    if (held(KC_W)) {
        eye += m_forward;
    }
    if (held(KC_S)) {
        eye -= m_forward;
    }
    if (held(KC_A)) {
        eye -= m_right;
    }
    if (held(KC_D)) {
        eye += m_right;
    }
    m_eyes[0]       = {eye.x, eye.y, eye.z, 0};
    // Repeated turns pile up rounding errors. Forward is kept, right is rebuilt from up and
    // forward, and up from those two, in this order, so the three stay perpendicular and of length
    // 1.
    m_forward       = Vec3Normalize(m_forward);
    m_right         = Vec3Normalize(Vec3Cross(up, m_forward));
    up              = Vec3Normalize(Vec3Cross(m_forward, m_right));
    m_view          = MatrixLookAtLH(eye, GetTarget(), up);
    m_lookDirection = Vec3Normalize(GetTarget() - eye);
}
