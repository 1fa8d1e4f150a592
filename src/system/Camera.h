#pragma once

// A camera: a track of eye, up and target positions recorded frame by frame (".cdt" files in
// the pack Datas\Camera.bin), played at its own speed and ended by its last frame, or a still
// look-at camera. The camera manager plays lists of tracks one after another through the end
// listeners.
//
// Track file, all integers little-endian:
//   version 2: magic "CV0000000002", u32 duration ms, u8 fixed target, u32 frames n,
//              eyes 16 × n, ups 12 × n, targets 16 (fixed) or 16 × n
//   versions 3 and 4: magic "CV0000000003" / "CV0000000004", u32 duration ms, u8 fixed eye,
//              u8 fixed target, u32 frames n, eyes 16 or 16 × n, ups 12 (both fixed) or 12 × n,
//              targets 16 or 16 × n
// Eyes and targets carry a fourth float that is ignored. A camera with a fixed eye and a fixed
// target is timed: it ends after its duration. Camera-set file: u32 count, then count
// NUL-terminated entries "FILE[:N]"; N (the whole text's number without a colon) not 0 makes the
// track follow the manager's offset.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Delegate.h"
#include "platform/MrvMath.h"

constexpr uint32_t CDT_MAGIC_SIZE = 12;

struct CameraTrackData {
    uint32_t          duration    = 0;
    uint8_t           fixedEye    = 0;
    uint8_t           fixedTarget = 0;
    uint32_t          frameCount  = 0;
    std::vector<Vec4> eyes;     // 1 or frameCount
    std::vector<Vec3> ups;      // 1 or frameCount
    std::vector<Vec4> targets;  // 1 or frameCount
};

// False, with the reason, for an unknown magic, no frames, or arrays past the file's end.
bool ParseCameraTrack(std::span<const uint8_t> bytes, CameraTrackData* track, std::string* error);
// False, with the reason, when the count promises more entries than the file holds.
bool ParseCameraSet(std::span<const uint8_t> bytes, std::vector<std::string>* entries,
                    std::string* error);

enum class CameraFileRead { Ok, Missing, Short };
// The whole of a file of the calling thread's current pack.
CameraFileRead ReadCameraFile(std::string_view name, std::vector<uint8_t>* bytes);

struct CameraEntry {
    std::string file;
    int32_t     number = 0;  // C atoi of the text after the colon, or of the whole text
};
CameraEntry ParseCameraEntry(std::string_view text);

class CCamera {
public:
    CCamera();  // a still camera from (0, 0, -1) to the origin
    virtual ~CCamera();
    CCamera(const CCamera&)            = delete;
    CCamera& operator=(const CCamera&) = delete;

    // The track an entry names, read from the calling thread's current pack; null, logged,
    // when the file is missing or not a track.
    static std::unique_ptr<CCamera> FromEntry(std::string_view entry);
    // The track file `name` ("Couple\\TakePhoto.cv") of the calling thread's current pack, played
    // once; null, logged, when it is missing or not a track.
    static std::unique_ptr<CCamera> FromTrackFile(std::string_view name);

    void         SetTrack(CameraTrackData&& track, bool followOffset);
    void         InitLookAt(Vec3 eye, Vec3 target);
    virtual void Advance();  // once per frame while current
    void         Rewind();

    Vec3 GetEye() const;
    Vec3 GetTarget() const;
    Vec3 GetUp() const;

    uint32_t      GetFrame() const { return m_frame; }
    uint32_t      GetFrameCount() const { return m_frameCount; }
    bool          IsTimed() const { return m_timed != 0; }
    float         GetSpeed() const { return m_speed; }
    uint32_t      GetDuration() const { return m_duration; }
    bool          FollowsOffset() const { return m_followOffset != 0; }
    const Matrix& GetView() const { return m_view; }
    const Matrix& GetInverseViewRotation() const { return m_inverseViewRotation; }
    Vec3          GetLookDirection() const { return m_lookDirection; }

    Vec3            m_offset{};
    CDelegateList<> m_endListeners;

protected:
    uint8_t           m_fixedEye     = 0;
    uint8_t           m_fixedTarget  = 0;
    uint8_t           m_followOffset = 0;
    uint8_t           m_timed        = 0;
    uint32_t          m_frameCount   = 0;
    std::vector<Vec4> m_eyes;
    std::vector<Vec3> m_ups;
    std::vector<Vec4> m_targets;
    uint32_t          m_frame = 0;
    Matrix            m_view;
    Matrix            m_inverseViewRotation;
    Vec3              m_lookDirection{};
    float             m_speed      = 0.2f;  // frames per millisecond
    uint32_t          m_startTime  = 0;     // of the set-up, the rewind or the last end
    uint32_t          m_startFrame = 0;     // the frame shown at the start time
    uint32_t          m_duration   = 0;
    bool              m_track      = false;  // from a file, not a still look-at
};

// The free-look camera of the viewer states: I and K pitch, J and L yaw, W and S move along
// the view, A and D sideways; the target stays where it is.
class CFreeCamera : public CCamera {
public:
    CFreeCamera();
    void Advance() override;

private:
    Vec3 m_forward{};
    Vec3 m_right{};
};

// Inverse of a view matrix with its translation row cleared: what turns billboards to the view.
Matrix InverseViewRotation(const Matrix& view);
