#pragma once

// The camera manager owns the view of the 3D scene: a built-in default camera, the current
// camera, and six lists of camera tracks that the play, room and lobby states load by set id
// from the pack Datas\Camera.bin and play one after another. Each frame it advances the current
// camera and rebuilds view, projection, the view volume and the billboards' inverse view
// rotation, and hands the scene what it needs of them.
//
// Lists A, B and C wrap to their first camera after the last; D, E and F stay on the last.
// A list's count is always its size. Loading, ending, stopping or switching on a list that has
// no cameras leaves the current camera as it is.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Delegate.h"
#include "platform/MrvMath.h"
#include "system/Camera.h"

enum class CameraList : uint32_t { A, B, C, D, E, F };
constexpr uint32_t CAMERA_LIST_COUNT = 6;
constexpr uint32_t CAMERA_SET_COUNT  = 136;  // set ids 0..135
constexpr float    CAMERA_FAR_PLANE  = 75000.0f;

// Set by the dance play state, cleared by the room and replay states: the camera looks from a
// little lower.
extern uint8_t g_cameraLowered;

class CCameraMgr {
public:
    CCameraMgr();
    virtual ~CCameraMgr();
    CCameraMgr(const CCameraMgr&)            = delete;
    CCameraMgr& operator=(const CCameraMgr&) = delete;

    void     ResetListFlags();
    void     DeleteSpareCamera();
    CCamera* GetCurrentCamera() const { return m_current; }  // null: the default camera
    CCamera* GetActiveCamera() { return m_current != nullptr ? m_current : &m_default; }
    void     ChangeCamera(CCamera* camera);  // throws on null
    void     UseDefaultCamera();
    // A screen that lent its own camera takes it back: while `own` is current, `previous`
    // becomes current again (the default camera when there was none).
    void     GiveBack(const CCamera* own, CCamera* previous);
    void     Update();

    const Matrix& GetView() const { return m_view; }
    const Matrix& GetInverseView() const { return m_inverseView; }
    Vec3          GetLookDirection() const { return m_lookDirection; }
    const Matrix& GetProjection();
    const Matrix& GetUIProjection();
    const Matrix& GetUIProjection2();
    const Matrix& GetOrthoProjection();
    const Matrix& GetViewProjection() const { return m_viewProjection; }
    const Plane*  GetFrustumPlanes() const { return m_frustum; }
    // False when the eight corners lie behind one plane of the view volume.
    bool IsBoxVisible(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) const;

    // Sets outside the tables load nothing, logged.
    void               LoadCameraSet(int32_t setId);
    void               LoadItemCameraSet(int32_t setId);
    void               LoadPetCameraSet(int32_t setId);
    static const char* GetCameraSetName(int32_t setId);  // null outside the table

    void StartMainList();
    void SetAutoSwitch(bool on);
    void StartListB();
    void StopListB();
    void StartListC();
    void StopListC();
    void StartListE();
    void SetListEAutoSwitch(bool on);
    bool IsListFDone() const;
    void ClearCameraLists();  // lists A to E
    void ClearListF();

    uint32_t GetListCount(CameraList list) const;
    uint32_t GetListIndex(CameraList list) const;
    CCamera* GetListCamera(CameraList list, uint32_t index) const;

    static CCamera* GetUICameraNear();
    static CCamera* GetUICameraFront();
    static CCamera* GetUICameraLow();

    // The list end handlers, bound as end listeners of the cameras of their list.
    void OnMainListCameraEnd();
    void OnListBCameraEnd();
    void OnListCCameraEnd();
    void OnListDCameraEnd();
    void OnListECameraEnd();
    void OnListFCameraEnd();

    // Public as the 3D views in controls set them for their own rectangle.
    float   m_defaultFov    = MRV_PI / 4;
    float   m_fov           = MRV_PI / 4;
    float   m_aspect        = 4.0f / 3.0f;
    float   m_nearPlane     = 5.0f;
    float   m_viewportWidth = 800, m_viewportHeight = 600;
    uint8_t m_projectionDirty   = 1;
    uint8_t m_uiProjectionDirty = 1;

    // Set by the hall: the main list holds its last camera instead of starting over, and says
    // when that camera has ended (the walk has arrived).
    uint8_t m_stopAtTrackEnd = 0;
    bool    IsTrackEnded() const { return m_trackEnded != 0; }

    uint8_t m_listAPlaying = 0;
    uint8_t m_listEPlaying = 0;
    uint8_t m_applyOffset  = 1;
    Vec3    m_offset{};
    // Called with the index of the list camera that just ended.
    CDelegateList<int32_t> m_cameraListeners;

private:
    struct ListState {
        std::vector<std::unique_ptr<CCamera>> cameras;
        uint32_t                              index = 0;
    };

    ListState& List(CameraList list) { return m_lists[static_cast<uint32_t>(list)]; }
    void       BindEnd(CameraList list, CCamera* camera);
    void       OnListCameraEnd(CameraList list);
    void       StartList(CameraList list);
    void       StopList(CameraList list);
    void       StepBackAndEnd(CameraList list);
    // Appends the set file's cameras (from `first` on) to a list; false when it does not open.
    bool          LoadSetFile(const char* fileName, CameraList list, uint32_t first);
    void          ClearList(CameraList list);
    void          Rebuild(const CCamera& camera);
    const Matrix& UIProjection(float pixelDistance);

    uint8_t                                  m_trackEnded = 0;
    CCamera*                                 m_current = nullptr;
    CCamera                                  m_default;
    std::unique_ptr<CCamera>                 m_spare;
    Matrix                                   m_view, m_projection, m_uiProjection;
    Matrix                                   m_viewProjection, m_inverseView;
    Plane                                    m_frustum[6];
    Vec3                                     m_lookDirection{};
    std::array<ListState, CAMERA_LIST_COUNT> m_lists;
    std::vector<std::unique_ptr<CCamera>>    m_retired;  // cleared while one of them ran
    int32_t                                  m_advancing = 0;
};

extern CCameraMgr* g_pCameraMgr;
