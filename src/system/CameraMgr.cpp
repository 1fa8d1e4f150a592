/*
 * Chooses the camera that shows the scene and derives the view, the projection and the visibility
 * planes from it. A set file fills one of several lists; starting a list makes its indexed camera
 * current, and a camera that ends calls back here to move its list on. Update advances the active
 * camera, rebuilds the matrices and hands the view to the scene manager, so it has to run before
 * drawing that reads that view. Listeners may switch cameras or clear lists during the advance.
 */
#include "system/CameraMgr.h"

#include <algorithm>
#include <cmath>

#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"

CCameraMgr* g_pCameraMgr    = nullptr;
// Anything but 0 makes Rebuild take 5 from the eye's z and 15 from the target's y. The camera's
// own data stay as they are.
uint8_t     g_cameraLowered = 0;

namespace {

// LoadSetFile makes this the current pack before it reads, since the set file and the tracks it
// names are read from the current pack.
constexpr const char* CAMERA_PACK = "Datas\\Camera.bin";

// The set file of each set id.
constexpr const char* CAMERA_SET_NAMES[CAMERA_SET_COUNT] = {
    "6.cdt",
    "3.cdt",
    "2v2v2.cdt",
    "3Pk3.cdt",
    "lovers.cdt",
    "lovers2.cdt",
    "1.cdt",
    "3pk3_elw.cdt",
    "3pk3_erw.cdt",
    "showtime.cdt",
    "Garage_1.cdt",
    "Garage.cdt",
    "sea_1.cdt",
    "sea.cdt",
    "Christmas_.cdt",
    "Christmas.cdt",
    "playground_.cdt",
    "playground.cdt",
    "sky_1.cdt",
    "sky.cdt",
    "egypt_1.cdt",
    "egypt.cdt",
    "palace_1.cdt",
    "palace.cdt",
    "huache_1.cdt",
    "huache.cdt",
    "fifa_1.cdt",
    "fifa.cdt",
    "ocean_1.cdt",
    "ocean.cdt",
    "Ghosthill_1.cdt",
    "Ghosthill.cdt",
    "street_1.cdt",
    "street.cdt",
    "railway_1.cdt",
    "railway.cdt",
    "houseboat_1.cdt",
    "houseboat.cdt",
    "luoma_3.cdt",
    "luoma_6.cdt",
    "underground_3.cdt",
    "underground_shan.cdt",
    "zhanwei_3.cdt",
    "zhanwei_6.cdt",
    "3ren.cdt",
    "6ren.cdt",
    "jiaoshi_3.cdt",
    "jiaoshi_6.cdt",
    "xuejing_3ren.cdt",
    "xuejing_6ren.cdt",
    "spring_3g.cdt",
    "spring_6g.cdt",
    "basketball_3.cdt",
    "basketball_6yi.cdt",
    "narnia_3.cdt",
    "narnia_6yi.cdt",
    "niaochao_3.cdt",
    "niaochao_6yi.cdt",
    "airpot_3.cdt",
    "airpot_6yi.cdt",
    "jiedao3.cdt",
    "jiedao6.cdt",
    "plaza_3.cdt",
    "plaza_6.cdt",
    "xk3.cdt",
    "xk6.cdt",
    "wansheng_3.cdt",
    "wansheng_6.cdt",
    "7.9_6ren.cdt",
    "7.9_6ren.cdt",
    "xuanwu_3.cdt",
    "xuanwu_6.cdt",
    "black_white_3.cdt",
    "black_white_6.cdt",
    "ItemED.cdt",
    "zhu_6.cdt",
    "cairen3.cdt",
    "cairen6yi.cdt",
    "cairentexie.cdt",
    "q_avatar.cdt",
    "avatar_q.cdt",
    "q_dance.cdt",
    "dance_q.cdt",
    "q_family.cdt",
    "family_q.cdt",
    "q_home.cdt",
    "home_q.cdt",
    "q_wedding.cdt",
    "wedding_q.cdt",
    "q_ranking.cdt",
    "ranking_q.cdt",
    "q_playzone.cdt",
    "playzone_q.cdt",
    "avater_dance.cdt",
    "avater_fam.cdt",
    "avater_myhome.cdt",
    "avater_rank.cdt",
    "avater_wedding.cdt",
    "dance_avater.cdt",
    "dance_fam.cdt",
    "dance_myhome.cdt",
    "dance_rank.cdt",
    "dance_wedding.cdt",
    "fam_avater.cdt",
    "fam_dance.cdt",
    "fam_myhome.cdt",
    "fam_rank.cdt",
    "fam_wedding.cdt",
    "myhome_avater.cdt",
    "myhome_dance.cdt",
    "myhome_fam.cdt",
    "myhome_rank.cdt",
    "myhome_wedding.cdt",
    "wedding_avater.cdt",
    "wedding_dance.cdt",
    "wedding_fam.cdt",
    "wedding_myhome.cdt",
    "wedding_rank.cdt",
    "rank_avater.cdt",
    "rank_dance.cdt",
    "rank_fam.cdt",
    "rank_wedding.cdt",
    "rank_myhome.cdt",
    "quanjing1.cdt",
    "quanjing.cdt",
    "jiazuzhan.cdt",
    "jiazuzhan_kx.cdt",
    "cam2.cdt",
    "cam1.cdt",
    "cam_cj.cdt",
    "cam_lm.cdt",
    "cam_ml.cdt",
    "cam_mr.cdt",
    "cam_rm.cdt",
    "space3ren.cdt",
    "space6ren.cdt",
};

// The openings: the first 40 entries equal the set names; pets use 74, items all 77.
constexpr uint32_t    OPENING_SHARED                                    = 40;
// Pet ids run from 0 to 73 and item ids from 0 to 76, so the last three tail entries can be
// reached only for items.
constexpr uint32_t    OPENING_PET_COUNT                                 = 74;
constexpr uint32_t    OPENING_ITEM_COUNT                                = 77;
constexpr const char* OPENING_TAIL[OPENING_ITEM_COUNT - OPENING_SHARED] = {
    "3ren.cdt",          "6ren.cdt",
    "jiaoshi_3.cdt",     "jiaoshi_6.cdt",
    "xuejing_3ren.cdt",  "xuejing_6ren.cdt",
    "spring_3g.cdt",     "spring_6g.cdt",
    "basketball_3.cdt",  "basketball_6yi.cdt",
    "narnia_3.cdt",      "narnia_6yi.cdt",
    "niaochao_3.cdt",    "niaochao_6yi.cdt",
    "airpot_3.cdt",      "airpot_6yi.cdt",
    "jiedao3.cdt",       "jiedao6.cdt",
    "plaza_3.cdt",       "plaza_6.cdt",
    "xk3.cdt",           "xk6.cdt",
    "xk3.cdt",           "xk6.cdt",
    "7.9_6ren.cdt",      "7.9_6ren.cdt",
    "black_white_3.cdt", "black_white_6.cdt",
    "black_white_3.cdt", "black_white_6.cdt",
    "underground_3.cdt", "underground_shan.cdt",
    "zhanwei_3.cdt",     "zhanwei_6.cdt",
    "cairen3.cdt",       "cairen6yi.cdt",
    "cairentexie.cdt",
};

const char* OpeningName(int32_t setId, uint32_t tableSize) {
    if (setId < 0 || static_cast<uint32_t>(setId) >= tableSize) {
        return nullptr;
    }
    const auto id = static_cast<uint32_t>(setId);
    // From 40 on, one id can mean different files in the two tables: 45 is "6ren.cdt" as a set,
    // but as an opening it is tail entry 5, "xuejing_6ren.cdt".
    return id < OPENING_SHARED ? CAMERA_SET_NAMES[id] : OPENING_TAIL[id - OPENING_SHARED];
}

// Picks the list a set is loaded into, and with it what happens after the last camera. An id
// without a case goes to list A, so a new special set needs its own case here.
CameraList ListOfSet(int32_t setId) {
    switch (setId) {
        case 9:
        case 74:
            return CameraList::B;
        case 76:
        case 77:
        case 78:
            return CameraList::C;
        case 125:
        case 126:
            return CameraList::D;
        case 134:
        case 135:
            return CameraList::E;
        case 130:
        case 131:
        case 132:
        case 133:
            return CameraList::F;
        default:
            return CameraList::A;
    }
}

// These lists start over after their last camera. The others stop with the index one past the end,
// which IsListFDone relies on for list F.
bool Wraps(CameraList list) {
    return list == CameraList::A || list == CameraList::B || list == CameraList::C;
}

constexpr float UI_FAR_PLANE = 1000.0f;

std::unique_ptr<CCamera> LookAtCamera(Vec3 eye, Vec3 target) {
    auto camera = std::make_unique<CCamera>();
    camera->InitLookAt(eye, target);
    return camera;
}

// Width and height are measured on the near plane. After the division by w, which equals z, depth
// is 0 at zn and 1 at zf.
Matrix PerspectiveLH(float width, float height, float zn, float zf) {
    Matrix m;
    m(0, 0) = 2.0f * zn / width;
    m(1, 1) = 2.0f * zn / height;
    m(2, 2) = zf / (zf - zn);
    m(2, 3) = 1.0f;
    m(3, 2) = zn * zf / (zn - zf);
    return m;
}

}  // namespace

CCameraMgr::CCameraMgr() {
    g_pCameraMgr = this;
    m_default.InitLookAt({-3, 46, -181}, {-2, 38, 21});
    m_spare = LookAtCamera({-3, 46, -181}, {-2, 38, 21});
    m_view = m_projection = m_uiProjection = m_viewProjection = m_inverseView = MatrixIdentity();
}

CCameraMgr::~CCameraMgr() {
    // Cleared first because it may point into the lists that are emptied next.
    m_current = nullptr;
    for (uint32_t i = 0; i < CAMERA_LIST_COUNT; ++i) {
        m_lists[i].cameras.clear();
    }
    // A manager made later may have taken over the global, and its pointer is then left alone.
    if (g_pCameraMgr == this) {
        g_pCameraMgr = nullptr;
    }
}

// With both flags at 0, switching auto switch off does nothing and stopping list B or C does not
// return to list A, until StartMainList or StartListE raises its flag again.
void CCameraMgr::ResetListFlags() {
    m_listAPlaying = 0;
    m_listEPlaying = 0;
}

void CCameraMgr::DeleteSpareCamera() {
    m_spare.reset();
}

// The camera is only borrowed, so its owner has to keep it alive while it is current. It is not
// rewound here; a track loaded earlier needs Rewind first, or its clock runs on from that time.
void CCameraMgr::ChangeCamera(CCamera* camera) {
    if (camera == nullptr) {
        MRV_THROW("ChangeCamera error!");
    }
    m_current = camera;
}

void CCameraMgr::UseDefaultCamera() {
    m_offset       = {};
    m_listAPlaying = 0;
    // Null means that no camera is chosen. Update still counts on GetActiveCamera to give one.
    m_current      = nullptr;
}

// Lets the owner of a temporary camera step down. If another camera has become current in the
// meantime nothing happens, so a later choice is not pushed out. The previous camera must still be
// alive.
void CCameraMgr::GiveBack(const CCamera* own, CCamera* previous) {
    if (own == nullptr || m_current != own) {
        return;
    }
    if (previous != nullptr) {
        ChangeCamera(previous);
    } else {
        UseDefaultCamera();
    }
}

// --- the frame ------------------------------------------------------------------------------

void CCameraMgr::Update() {
    CCamera* camera = GetActiveCamera();
    // Each request copies the offset once, to whichever camera is active at that moment. It shows
    // only on a camera that follows the offset.
    if (m_applyOffset) {
        camera->m_offset = m_offset;
        m_applyOffset    = 0;
    }
    // A listener may clear the lists while the camera's own listeners run: such cameras are
    // kept alive until the walk is over.
    ++m_advancing;
    camera->Advance();
    --m_advancing;
    // A listener may have made another camera current or dropped this one, so the active camera is
    // asked for again.
    camera = GetActiveCamera();
    Rebuild(*camera);
    // The count is still above 0 when a listener called Update itself. The outer call then does
    // the release, because the camera it is advancing may be among the retired ones.
    if (m_advancing == 0) {
        m_retired.clear();
    }
}

void CCameraMgr::Rebuild(const CCamera& camera) {
    const Vec3 up     = camera.GetUp();
    Vec3       eye    = camera.GetEye();
    Vec3       target = camera.GetTarget();
    if (g_cameraLowered != 0) {
        eye.z -= 5.0f;
        target.y -= 15.0f;
    }
    m_view            = MatrixLookAtLH(eye, target, up);
    m_lookDirection   = Vec3Normalize(target - eye);
    m_inverseView     = InverseViewRotation(m_view);
    m_projection      = MatrixPerspectiveFovLH(m_fov, m_aspect, m_nearPlane, CAMERA_FAR_PLANE);
    m_projectionDirty = 0;
    m_viewProjection  = m_view * m_projection;

    const Matrix& m     = m_viewProjection;
    // For row vectors, clip x is the point times column 0 and w the point times column 3, so the
    // condition w - x >= 0 is a plane made of column 3 minus column 0. That is plane 0, the right
    // side: a point with x 3 and w 2 gives -1 and lies behind it.
    const auto    plane = [&m](int column, float sign) {
        return PlaneNormalize({m(0, 3) + sign * m(0, column), m(1, 3) + sign * m(1, column),
                               m(2, 3) + sign * m(2, column), m(3, 3) + sign * m(3, column)});
    };
    m_frustum[0] = plane(0, -1);
    m_frustum[1] = plane(0, 1);
    m_frustum[2] = plane(1, 1);
    m_frustum[3] = plane(1, -1);
    m_frustum[4] = plane(2, -1);
    m_frustum[5] = plane(2, 1);

    // Billboard sets take their sort distance and their turn towards the camera from this copy, so
    // they follow the shifted eye and target when g_cameraLowered is set.
    if (CSceneMgr* const scene = g_pSceneMgr) {
        SceneView view;
        view.eye = eye;
        std::copy(std::begin(m_frustum), std::end(m_frustum), view.frustum.planes);
        view.inverseViewRotation = m_inverseView;
        scene->SetView(view);
    }
}

// Rejects a box only when all eight corners are behind the same plane. A box outside the view that
// no single plane cuts off entirely still counts as visible, so the answer may be too generous but
// does not drop a box that reaches into view. The planes are those of the last Rebuild.
bool CCameraMgr::IsBoxVisible(float minX, float minY, float minZ, float maxX, float maxY,
                              float maxZ) const {
    for (const Plane& p : m_frustum) {
        bool allBehind = true;
        for (int corner = 0; corner < 8 && allBehind; ++corner) {
            // The bits of corner choose the sides: corner 5, binary 101, is maxX, minY, maxZ.
            const Vec3 v = {(corner & 1) ? maxX : minX, (corner & 2) ? maxY : minY,
                            (corner & 4) ? maxZ : minZ};
            // A corner exactly on the plane counts as behind it.
            allBehind = PlaneDotCoord(p, v) <= 0.0f;
        }
        if (allBehind) {
            return false;
        }
    }
    return true;
}

const Matrix& CCameraMgr::GetProjection() {
    // Rebuild also computes the projection and clears the flag, so this runs only if the flag was
    // raised since. The combined matrix and the frustum planes follow at the next Rebuild.
    if (m_projectionDirty) {
        // m_fov is the full vertical angle in radians: for 90 degrees the tangent of the half is
        // 1, so c is 1.
        const float c      = 1.0f / std::tan(m_fov / 2.0f);
        const float q      = CAMERA_FAR_PLANE / (CAMERA_FAR_PLANE - m_nearPlane);
        m_projection       = Matrix{};
        m_projection(0, 0) = c / m_aspect;
        m_projection(1, 1) = c;
        m_projection(2, 2) = q;
        m_projection(2, 3) = 1.0f;
        // Together with q, depth becomes (z - near) * q / z, which is 0 at the near plane and 1 at
        // the far plane.
        m_projection(3, 2) = -m_nearPlane * q;
        m_projectionDirty  = 0;
    }
    return m_projection;
}

// One unit is one pixel in the plane `pixelDistance` ahead.
const Matrix& CCameraMgr::UIProjection(float pixelDistance) {
    // This and GetOrthoProjection keep their results in one matrix behind one flag, so the flag
    // has to be raised before another distance or kind of projection is asked for.
    if (m_uiProjectionDirty) {
        // The visible width grows with distance, by pixelDistance / near at the wanted plane,
        // which cancels the factor here: a viewport 800 pixels wide covers 800 units there.
        m_uiProjection      = PerspectiveLH(m_viewportWidth * m_nearPlane / pixelDistance,
                                            m_viewportHeight * m_nearPlane / pixelDistance, m_nearPlane,
                                            UI_FAR_PLANE);
        m_uiProjectionDirty = 0;
    }
    return m_uiProjection;
}

const Matrix& CCameraMgr::GetUIProjection() {
    // Fits GetUICameraFront, whose eye is 115 units from the origin, so the plane z = 0 is drawn
    // at one unit per pixel.
    return UIProjection(115.0f);
}

const Matrix& CCameraMgr::GetUIProjection2() {
    return UIProjection(42.0f);
}

const Matrix& CCameraMgr::GetOrthoProjection() {
    if (m_uiProjectionDirty) {
        // Without perspective, one unit is one pixel at any depth.
        m_uiProjection =
            MatrixOrthoLH(m_viewportWidth, m_viewportHeight, m_nearPlane, UI_FAR_PLANE);
        m_uiProjectionDirty = 0;
    }
    return m_uiProjection;
}

// --- camera sets ----------------------------------------------------------------------------

const char* CCameraMgr::GetCameraSetName(int32_t setId) {
    return setId >= 0 && static_cast<uint32_t>(setId) < CAMERA_SET_COUNT ? CAMERA_SET_NAMES[setId]
                                                                         : nullptr;
}

// Appends the cameras of a set file to a list, starting with entry number first, and puts the
// index back to 0. True means that the file was read and parsed, even if no camera loaded. On
// failure the list stays as it was. Nothing is shown until the list is started.
bool CCameraMgr::LoadSetFile(const char* fileName, CameraList list, uint32_t first) {
    SetCurrentPack(CAMERA_PACK);
    std::vector<uint8_t> bytes;
    switch (ReadCameraFile(fileName, &bytes)) {
        case CameraFileRead::Ok:
            break;
        case CameraFileRead::Missing:
            MRV_LOG_WARNING("camera set %s is not in the camera pack", fileName);
            return false;
        case CameraFileRead::Short:
            MRV_LOG_ERROR("camera set %s: the file ends early", fileName);
            return false;
    }
    std::vector<std::string> entries;
    std::string              error;
    if (!ParseCameraSet(bytes, &entries, &error)) {
        MRV_LOG_ERROR("camera set %s: %s", fileName, error.c_str());
        return false;
    }
    ListState& state = List(list);
    for (size_t i = first; i < entries.size(); ++i) {
        std::unique_ptr<CCamera> camera = CCamera::FromEntry(entries[i]);
        if (camera == nullptr) {
            continue;  // logged; the list holds the cameras that loaded
        }
        BindEnd(list, camera.get());
        state.cameras.push_back(std::move(camera));
    }
    state.index = 0;
    return true;
}

void CCameraMgr::LoadCameraSet(int32_t setId) {
    const char* const name = GetCameraSetName(setId);
    if (name == nullptr) {
        MRV_LOG_ERROR("camera set id %d is outside the table (0..%u)", setId, CAMERA_SET_COUNT - 1);
        return;
    }
    // The cameras are added to those already in the list. For a fresh start, call ClearCameraLists
    // first, or ClearListF for ids 130 to 133.
    LoadSetFile(name, ListOfSet(setId), 0);
}

void CCameraMgr::LoadItemCameraSet(int32_t setId) {
    const char* const name = OpeningName(setId, OPENING_ITEM_COUNT);
    if (name == nullptr) {
        MRV_LOG_ERROR("item opening id %d is outside the table (0..%u)", setId,
                      OPENING_ITEM_COUNT - 1);
        return;
    }
    LoadSetFile("ItemOP.cdt", CameraList::A, 0);
    // Entry 0 of the set is left out, so in list A the cameras of the opening run straight into
    // the set's second entry. Id 9 goes to list B and stays apart from the opening.
    LoadSetFile(name, setId == 9 ? CameraList::B : CameraList::A, 1);
}

void CCameraMgr::LoadPetCameraSet(int32_t setId) {
    const char* const name = OpeningName(setId, OPENING_PET_COUNT);
    if (name == nullptr) {
        MRV_LOG_ERROR("pet opening id %d is outside the table (0..%u)", setId,
                      OPENING_PET_COUNT - 1);
        return;
    }
    // The opening has to be loaded before the set, because cameras play in the order in which they
    // were appended.
    LoadSetFile("chongwukaichang.cdt", CameraList::A, 0);
    LoadSetFile(name, setId == 9 ? CameraList::B : CameraList::A, 1);
}

// --- lists ----------------------------------------------------------------------------------

void CCameraMgr::BindEnd(CameraList list, CCamera* camera) {
    using Handler                                        = void (CCameraMgr::*)();
    // Indexed by the value of CameraList, so the order must match it. End listeners receive no
    // arguments, and a handler per list is how the manager knows which list ended.
    static constexpr Handler HANDLERS[CAMERA_LIST_COUNT] = {
        &CCameraMgr::OnMainListCameraEnd, &CCameraMgr::OnListBCameraEnd,
        &CCameraMgr::OnListCCameraEnd,    &CCameraMgr::OnListDCameraEnd,
        &CCameraMgr::OnListECameraEnd,    &CCameraMgr::OnListFCameraEnd,
    };
    camera->m_endListeners.Add(NewDelegate(this, HANDLERS[static_cast<uint32_t>(list)]));
}

uint32_t CCameraMgr::GetListCount(CameraList list) const {
    return static_cast<uint32_t>(m_lists[static_cast<uint32_t>(list)].cameras.size());
}

uint32_t CCameraMgr::GetListIndex(CameraList list) const {
    return m_lists[static_cast<uint32_t>(list)].index;
}

CCamera* CCameraMgr::GetListCamera(CameraList list, uint32_t index) const {
    const ListState& state = m_lists[static_cast<uint32_t>(list)];
    return index < state.cameras.size() ? state.cameras[index].get() : nullptr;
}

// Moves a list on when its camera ends. With three cameras and index 2, listeners are told 2 and
// the index becomes 3. List A, B or C then returns to camera 0, while D, E or F stays at 3 with
// camera 2 still showing.
void CCameraMgr::OnListCameraEnd(CameraList list) {
    ListState& state = List(list);
    if (state.cameras.empty()) {
        return;
    }
    // A held last camera is still the one that ended.
    const auto last = static_cast<uint32_t>(state.cameras.size() - 1);
    // Only the index is passed, so listeners cannot tell from it which list ended.
    m_cameraListeners.Invoke(static_cast<int32_t>(std::min(state.index, last)));
    if (state.cameras.empty()) {
        return;  // a listener cleared the lists
    }
    ++state.index;
    if (state.index >= state.cameras.size()) {
        if (list == CameraList::A && m_stopAtTrackEnd != 0) {
            // With the index back on the last camera, another end signal from it arrives at this
            // same branch.
            state.index  = last;
            m_trackEnded = 1;
            return;  // held on the last frame until the next start
        }
        if (!Wraps(list)) {
            state.index = static_cast<uint32_t>(state.cameras.size());
            return;  // the last camera stays, frozen on its last frame
        }
        state.index = 0;
    }
    CCamera* const camera = state.cameras[state.index].get();
    // A waiting camera's clock runs from when it was loaded or last started. Without the rewind
    // its first Advance would count all that time and could end at once.
    camera->Rewind();
    m_applyOffset = 1;
    ChangeCamera(camera);
}

void CCameraMgr::OnMainListCameraEnd() {
    OnListCameraEnd(CameraList::A);
}
void CCameraMgr::OnListBCameraEnd() {
    OnListCameraEnd(CameraList::B);
}
void CCameraMgr::OnListCCameraEnd() {
    OnListCameraEnd(CameraList::C);
}
void CCameraMgr::OnListDCameraEnd() {
    OnListCameraEnd(CameraList::D);
}
void CCameraMgr::OnListECameraEnd() {
    OnListCameraEnd(CameraList::E);
}
void CCameraMgr::OnListFCameraEnd() {
    OnListCameraEnd(CameraList::F);
}

// Starts at the stored index, not at 0. If the list is empty or has run past its end, the current
// camera stays.
void CCameraMgr::StartList(CameraList list) {
    ListState& state = List(list);
    if (state.index < state.cameras.size()) {
        state.cameras[state.index]->Rewind();
        ChangeCamera(state.cameras[state.index].get());
    }
}

// Restarts the indexed camera by treating the one before it as just ended: index 2 becomes 1,
// listeners are told 1, and OnListCameraEnd moves on to 2. At index 0 nothing comes before, so
// camera 0 itself counts as ended and the list goes on to the next.
void CCameraMgr::StepBackAndEnd(CameraList list) {
    ListState& state = List(list);
    if (state.cameras.empty()) {
        return;
    }
    state.index = state.index > 0 ? state.index - 1 : 0;
    OnListCameraEnd(list);
}

void CCameraMgr::StartMainList() {
    m_listAPlaying = 1;
    m_trackEnded   = 0;
    StartList(CameraList::A);
}

void CCameraMgr::SetAutoSwitch(bool on) {
    // True changes nothing. False restarts list A's camera, provided the list has been started.
    if (!on && m_listAPlaying) {
        StepBackAndEnd(CameraList::A);
    }
}

void CCameraMgr::StartListB() {
    StartList(CameraList::B);
}

void CCameraMgr::StartListC() {
    StartList(CameraList::C);
}

void CCameraMgr::StopList(CameraList list) {
    if (List(list).cameras.empty()) {
        return;  // it never showed anything: the view stays as it is
    }
    // Dropped first, so that the stopped list's camera does not stay current when list A is empty
    // or not playing.
    m_current        = nullptr;
    List(list).index = 0;
    // List A kept its index while the other list was showing, so it resumes from there.
    if (m_listAPlaying) {
        StepBackAndEnd(CameraList::A);
    }
}

void CCameraMgr::StopListB() {
    StopList(CameraList::B);
}

void CCameraMgr::StopListC() {
    StopList(CameraList::C);
}

void CCameraMgr::StartListE() {
    m_listEPlaying = 1;
    StartList(CameraList::E);
}

void CCameraMgr::SetListEAutoSwitch(bool on) {
    if (!on && m_listEPlaying) {
        StepBackAndEnd(CameraList::E);
    }
}

bool CCameraMgr::IsListFDone() const {
    // List F does not wrap, so its index reaches the count once the last camera has ended. An
    // empty list counts as done too.
    return GetListIndex(CameraList::F) >= GetListCount(CameraList::F);
}

void CCameraMgr::ClearList(CameraList list) {
    ListState& state = List(list);
    for (std::unique_ptr<CCamera>& camera : state.cameras) {
        if (m_current == camera.get()) {
            m_current = nullptr;  // never left pointing at a destroyed camera
        }
        // A retired camera lives on for a while, and without listeners it cannot call back into
        // the manager.
        camera->m_endListeners.Clear();
        // During an advance the running camera may be in this list, and destroying it would pull
        // the object away from under its own Advance. At other times the clear below destroys the
        // cameras at once.
        if (m_advancing != 0) {
            m_retired.push_back(std::move(camera));
        }
    }
    state.cameras.clear();
    state.index = 0;
}

// List F is left alone and has ClearListF. The playing flags stay as they are too; ResetListFlags
// lowers those.
void CCameraMgr::ClearCameraLists() {
    m_trackEnded = 0;
    for (const CameraList list :
         {CameraList::A, CameraList::B, CameraList::C, CameraList::D, CameraList::E}) {
        ClearList(list);
    }
}

void CCameraMgr::ClearListF() {
    ClearList(CameraList::F);
}

// Built on the first call and kept until the program ends. Callers share the one camera and must
// not delete it; the same holds for the two getters below.
CCamera* CCameraMgr::GetUICameraNear() {
    static const std::unique_ptr<CCamera> camera = LookAtCamera({0, 0, -110}, {0, 0, 0});
    return camera.get();
}

CCamera* CCameraMgr::GetUICameraFront() {
    static const std::unique_ptr<CCamera> camera = LookAtCamera({0, 0, -115}, {0, 0, 0});
    return camera.get();
}

CCamera* CCameraMgr::GetUICameraLow() {
    // Eye and target share x and y, so this camera looks straight along z from 30 units away.
    static const std::unique_ptr<CCamera> camera = LookAtCamera({0, -25, -30}, {0, -25, 0});
    return camera.get();
}
