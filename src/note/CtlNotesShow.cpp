/*
 * Draws a song's chart as a scrolling 3D note field over a picture control and plays the effects
 * of hits and releases. LoadNote turns the chart into notes whose scene nodes hang in one group
 * per lane; each Render then moves the groups by the play position, drops judged notes, draws what
 * is near the judge line and sets the 2D view again. The bound note object supplies speed,
 * direction, position, keys and judgements, so LoadNote needs it bound beforehand to pick up its
 * settings, and it must outlive the control. The scene root owns the nodes, while the note lists
 * hold plain pointers to them.
 */
#include "note/CtlNotesShow.h"

// The chart is read with the engine's checked readers: the container against its header, then
// the level's packages each against the payload's end. A long-note end without an open head
// on its lane is skipped rather than given a body of no start.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "2DControl/UISpriteBatch.h"
#include "note/NewNote.h"
#include "note/NoteChart.h"
#include "note/NoteContainer.h"
#include "platform/GamePath.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"

namespace Ctl2D {

namespace {

constexpr const char* NOTES_SHOW_LOAD = "Ctl2D::CCtlNotesShow::LoadNote";
constexpr float       NOTES_SHOW_PI   = std::numbers::pi_v<float>;
// The lane effects' turn by lane.
constexpr float       LANE_YAW[CCtlNotesShow::LANES] = {-NOTES_SHOW_PI / 2, NOTES_SHOW_PI, 0,
                                                        NOTES_SHOW_PI / 2};
constexpr float       NOTES_TILT      = 0.87266463f;  // 50 degrees

// The pictures of a texture list: the prefix, each of `numbers` in turn and the suffix.
std::vector<uint32_t> LoadTextureList(const char* prefix, const char* suffix,
                                      std::initializer_list<int> numbers) {
    std::vector<uint32_t> handles;
    if (g_pTextureMgr == nullptr) {
        return handles;
    }
    for (const int number : numbers) {
        handles.push_back(g_pTextureMgr->Load(prefix + std::to_string(number) + suffix));
    }
    return handles;
}

// The node's mesh shows the list's frames one after another.
void AnimateTextures(CModelNode* node, const std::vector<uint32_t>& list) {
    if (node == nullptr || list.empty()) {
        return;
    }
    // The animation gets a copy of the handles, but the control's lists stay responsible for
    // releasing them, so the lists have to last as long as the nodes.
    MeshTextureAnim animation;
    animation.frames      = list;
    animation.frameTimeMs = CCtlNotesShow::TEXTURE_FRAME_MS;
    animation.loop        = true;
    node->GetInstance()->SetTextureAnim(0, animation);
}

}  // namespace

// Picks the texture list by where slot k of n falls in the measure, in steps of 12 ticks that
// repeat every 48. Ticks 0 to 11 give list 0, 12 to 23 list 2, 24 to 35 list 1 and 36 to 47 list 2
// again. An empty package counts as tick 0 instead of dividing by zero.
size_t CCtlNotesShow::NoteTextureList(uint32_t k, uint32_t n) {
    const uint32_t s = n == 0 ? 0 : NOTE_TICKS_PER_MEASURE * k / n / 12 % 4;
    return s == 1 || s == 3 ? 2 : s == 2 ? 1 : 0;
}

CCtlNotesShow::CCtlNotesShow(bool showTime) : m_showTime(showTime ? 1 : 0) {
    m_onCommand.Add(NewDelegate(this, &CCtlNotesShow::OnChildNotify));  // the picture's drags
}

CCtlNotesShow::~CCtlNotesShow() {
    if (m_note != nullptr) {
        // The effect layer would go on calling a destroyed control if both delegates were not
        // taken off here.
        m_note->GetEffectLayer().m_onRelease.Remove(NewDelegate(this, &CCtlNotesShow::OnLaneEffect));
        m_note->GetEffectLayer().m_onHit.Remove(NewDelegate(this, &CCtlNotesShow::OnJudgeEffect));
    }
    ReleaseScene();
}

bool CCtlNotesShow::Create(const char* picture, const DevRect* rect, CCtlWindow* parent) {
    // Kept because Render takes the size of its viewport from this rectangle.
    if (rect != nullptr) {
        m_layoutRect = *rect;
    }
    return CCtlStatic::Create(picture, rect, parent);
}

void CCtlNotesShow::BindNoteObject(CNewNote* note) {
    if (m_note != nullptr || note == nullptr) {
        return;  // once only
    }
    m_note = note;
    m_note->GetEffectLayer().m_onRelease.Add(NewDelegate(this, &CCtlNotesShow::OnLaneEffect));
    m_note->GetEffectLayer().m_onHit.Add(NewDelegate(this, &CCtlNotesShow::OnJudgeEffect));
}

float CCtlNotesShow::NoteDistance(int32_t measure, int32_t tick) const {
    // Measured from the start of the chart. At speed 2 a note lies twice as far away as at speed 1
    // but still arrives on time, because UpdateField scales the travel by the same factor.
    return UNITS_A_TICK * m_speed * static_cast<float>(NOTE_TICKS_PER_MEASURE * measure + tick);
}

// ---- loading --------------------------------------------------------------------------------

bool CCtlNotesShow::LoadNote(const char* songPath, const char* /*unused1*/,
                             const char* /*unused2*/, const uint8_t* header) {
    if (songPath == nullptr || std::strlen(songPath) >= 256) {
        return false;
    }
    if (m_difficulty < 0 || m_difficulty >= CHART_LEVELS) {
        MRV_LOG_WARNING("the 3D note field has no difficulty %d", m_difficulty);
        return false;
    }
    // Fixed here for the whole chart: distances are computed from it now and the scrolling uses it
    // later, so changing it without placing the notes again would bring them to the line at the
    // wrong time.
    m_speed     = m_note != nullptr ? m_note->GetSpeedFactor() : 1.0f;
    m_chartPath = ChartPathForSong(songPath, false);
    if (m_chartPath.empty() || !FindGamePath(m_chartPath)) {
        return false;
    }
    std::vector<uint8_t> payload;
    if (!UnwrapServerContainer(m_chartPath, header, payload, NOTES_SHOW_LOAD)) {
        return false;
    }
    // ReadChartHeader gets only a pointer, so the length has to be checked before it reads.
    if (payload.size() < CHART_HEADER_BYTES) {
        ThrowError(__FILE__, __LINE__, NOTES_SHOW_LOAD, "%s", Gbk("音乐文件读取错误!").c_str());
    }
    const SChartHeader chart = ReadChartHeader(payload.data());
    if (!ChartTagIsGn(chart)) {
        ThrowError(__FILE__, __LINE__, NOTES_SHOW_LOAD, "%s", Gbk("音乐文件读取错误!").c_str());
    }
    const auto level = static_cast<size_t>(m_difficulty);
    if (chart.measureCount[level] > MAX_MEASURES) {
        return false;
    }
    const uint8_t noteDirection = m_note != nullptr ? m_note->GetRoomInputs().noteDirection : 0;
    // Direction 0 gives a flat field with m_direction 1, direction 1 a tilted field with -1, and
    // other values a flat field with -1.
    m_direction = noteDirection == 0 ? 1 : -1;
    m_tilt      = noteDirection == 1 ? NOTES_TILT : 0.0f;

    SetCurrentPack(PACK);
    // Needs the direction and tilt set above, and must come before the events are read: the notes
    // use the lane groups, texture lists and extra motion it prepares.
    BuildScene();

    std::array<int32_t, LANES> openHead;  // the chart tick of the lane's open long-note head
    openHead.fill(-1);
    CChartPackageReader reader(payload, chart.packageOffset[level]);
    SChartPackageView   view;
    for (int32_t p = 0; p < chart.packageCount[level] && reader.Next(view); ++p) {
        // Channel 2 is lane 0. The lane indexes openHead and later the lane groups, so
        // m_maxChannel must not exceed LANES + 1.
        if (view.channel < 2 || view.channel > m_maxChannel || view.count == 0) {
            continue;
        }
        const int32_t lane = view.channel - 2;
        for (uint32_t k = 0; k < view.count; ++k) {
            const uint32_t word = view.Event(k);
            if (word == 0) {
                continue;
            }
            SNotesShowNote note;
            note.lane     = lane;
            note.measure  = view.measure;
            // The slots of a package divide its measure evenly: slot 1 of 4 stands a quarter of
            // the way in. A division that does not come out even is rounded down.
            note.tick     = static_cast<int32_t>(NOTE_TICKS_PER_MEASURE * k / view.count);
            // The slot number is kept as well as the tick, because DropIfJudged looks up the same
            // slot in the engine's copy of the lane.
            note.index    = static_cast<int32_t>(k);
            note.distance = NoteDistance(note.measure, note.tick);
            const int32_t chartTick = NOTE_TICKS_PER_MEASURE * note.measure + note.tick;
            const uint32_t kind     = NoteEventKind(word);
            if (kind == NOTE_KIND_LONG_END) {
                int32_t& head = openHead[static_cast<size_t>(lane)];
                if (head < 0) {
                    continue;  // an end without a head has nothing to stretch from
                }
                // The body is stored from its head, while its measure and tick stay those of the
                // end. With the head at chart tick 100 and the end at 148, the distance is worth
                // 100 ticks and the length 48.
                note.kind     = SNotesShowNote::Body;
                note.headTick = head;
                note.length   = note.distance - UNITS_A_TICK * m_speed * static_cast<float>(head);
                note.distance = UNITS_A_TICK * m_speed * static_cast<float>(head);
                head          = -1;
                note.node     = NewModel(m_showTime != 0 ? "slong1.msh" : "long.msh",
                                         m_showTime != 0 ? "snotes.hrc" : "long.hrc");
                AnimateTextures(note.node, m_longTextures[1]);
            } else {
                if (kind == NOTE_KIND_LONG_START) {
                    note.kind = SNotesShowNote::Head;
                    // The head waits here for the next end on its lane, which may come in a later
                    // package; another head before that takes its place.
                    openHead[static_cast<size_t>(lane)] = chartTick;
                }
                note.node = NewModel(m_showTime != 0 ? "snotes1.msh" : "notes.msh",
                                     m_showTime != 0 ? "snotes.hrc" : "notes.hrc");
                AnimateTextures(note.node, m_noteTextures[NoteTextureList(k, view.count)]);
                if (m_showTime != 0) {
                    // In show time each tap or head gets a second model with the same position and
                    // slot. It is kept in its own list, so the two nodes are dropped separately.
                    SNotesShowNote second = note;
                    second.node           = NewModel("snotes2.msh", "fnotes.hrc");
                    AnimateTextures(second.node, m_noteTextures[NoteTextureList(k, view.count)]);
                    if (second.node != nullptr && m_extraMotion != nullptr) {
                        second.node->PlayMotion(m_extraMotion, true, false, 0, -1);
                    }
                    m_extraNotes.push_back(second);
                    PlaceNote(m_extraNotes.back());
                }
            }
            // A note whose model could not be made is kept too: PlaceNote passes over it and
            // nothing is drawn for it.
            m_notes.push_back(note);
            PlaceNote(m_notes.back());
        }
    }
    m_loaded = 1;
    return true;
}

// Null when there is no resource manager or the mesh cannot be had, so callers must test the
// result. The node has no parent yet; the caller has to attach it.
CModelNode* CCtlNotesShow::NewModel(const std::string& mesh, const std::string& hierarchy) const {
    if (g_pResourceMgr == nullptr) {
        return nullptr;
    }
    CMeshResource* const loaded = g_pResourceMgr->GetMesh(mesh);
    if (loaded == nullptr) {
        return nullptr;
    }
    return CModelNode::New(loaded, g_pResourceMgr->GetHierarchy(hierarchy));
}

void CCtlNotesShow::PlaceNote(SNotesShowNote& note) {
    if (note.node == nullptr) {
        return;
    }
    m_laneGroups[static_cast<size_t>(note.lane)]->AddChild(note.node);
    // A body stands at its end and reaches back to its head (turned over in the views that
    // run downward); the sample meshes are modelled in place, so nothing else turns.
    const bool  body = note.kind == SNotesShowNote::Body;
    // A body at distance 100 with length 40 is placed at 140, and its length scale becomes 20. The
    // sign of m_direction then decides whether the notes lie below or above the start of their
    // group.
    const float at   = body ? note.distance + note.length : note.distance;
    note.node->SetPositionXYZ(LaneX(note.lane), static_cast<float>(m_direction) * -at, -2.0f);
    note.node->SetScale(m_nodeScale, body ? std::max(note.length, 0.0f) / 2 : m_nodeScale,
                        m_nodeScale);
    // The show-time meshes are modelled lying along the lane and stood up by a pitch.
    const float pitch = !body && m_showTime != 0 ? -NOTES_SHOW_PI / 2 : 0.0f;
    note.node->SetRotationPYR(pitch, 0, body && m_direction < 0 ? NOTES_SHOW_PI : 0.0f);
}

void CCtlNotesShow::BuildScene() {
    // Clears the previous scene first, so loading another chart does not add to the old one.
    ReleaseScene();
    m_root = std::make_unique<CSceneNode>();
    m_root->SetScale(ROOT_SCALE, ROOT_SCALE, ROOT_SCALE);
    const auto [ox, oy, oz] = m_viewOffset;
    if (m_direction < 0) {
        m_root->SetRotationPYR(m_tilt, 0, 0);
        // The shift makes up for the tilt so that a point at y = -36.225 stays where it is. At 50
        // degrees the rotation takes it to about y = -23.3, z = -27.7, and the shift adds about
        // -12.9 and 27.7. With no tilt both terms are zero.
        m_root->SetPositionXYZ(ox, (1 - std::cos(m_tilt)) * m_direction * 36.225f + oy,
                               m_direction * std::sin(m_tilt) * -36.225f + oz);
    } else {
        m_root->SetPositionXYZ(ox, 1.0f + oy, oz);
    }
    for (int32_t lane = 0; lane < LANES; ++lane) {
        m_laneGroups[static_cast<size_t>(lane)] = new CSceneNode();
        m_root->AddChild(m_laneGroups[static_cast<size_t>(lane)]);
    }
    const bool tilted = m_tilt != 0;
    m_board = NewModel(tilted ? "notes_board2.msh" : "notes_board.msh", "judgeline.hrc");
    if (m_board != nullptr) {
        m_root->AddChild(m_board);
        m_board->SetScale(0.39f, 0.39f, 0.39f);
    }
    LoadTextureLists();
    for (int32_t lane = 0; lane < LANES; ++lane) {
        CModelNode* const line = NewModel(m_showTime != 0 ? "sjudgeline1.msh" : "judgeline.msh",
                                          m_showTime != 0 ? "sjudgeline1.hrc" : "judgeline.hrc");
        m_judgeLines[static_cast<size_t>(lane)] = line;
        AnimateTextures(line, m_judgeLineTextures);
        if (line != nullptr) {
            // Attached to the root and not to a lane group, so the line stands still while the
            // notes scroll past it.
            m_root->AddChild(line);
            line->SetScale(m_nodeScale, m_nodeScale, m_nodeScale);
            line->SetPositionXYZ(LaneX(lane), static_cast<float>(m_direction) * JUDGE_LINE, 0);
        }
    }
    if (g_pResourceMgr != nullptr) {
        m_judgeMotion = g_pResourceMgr->GetMotion(m_showTime != 0 ? "sjudgeline1.mot" : "judgeline.mot");
        m_extraMotion = g_pResourceMgr->GetMotion(m_showTime != 0 ? "snotes2.mot" : "fnotes.mot");
        m_extraHierarchy = g_pResourceMgr->GetHierarchy("fnotes.hrc");
    }
}

void CCtlNotesShow::LoadTextureLists() {
    if (m_showTime != 0) {
        // All lists get the same pictures in show time, so the choice made by NoteTextureList does
        // not show there. Each list still loads its own handles, since each is released by itself.
        for (std::vector<uint32_t>& list : m_noteTextures) {
            list = LoadTextureList("snotes1_", "_.dds", {0, 1, 0, 1});
        }
        for (std::vector<uint32_t>& list : m_longTextures) {
            list = LoadTextureList("slong1_", ".dds", {0, 1});
        }
        m_judgeLineTextures = LoadTextureList("sjudgeline1_", "_.dds", {0, 1, 2});
        return;
    }
    m_noteTextures[0]   = LoadTextureList("notes_", ".dds", {0, 1, 2, 3});
    m_noteTextures[1]   = LoadTextureList("notes1_", ".dds", {0, 1, 2, 3});
    m_noteTextures[2]   = LoadTextureList("notes2_", ".dds", {0, 1, 2, 3});
    m_longTextures[0]   = LoadTextureList("long_0_", ".dds", {0, 1});
    m_longTextures[1]   = LoadTextureList("long_1_", ".dds", {0, 1});
    m_judgeLineTextures = LoadTextureList("judgeline_", ".dds", {0, 1, 2});
}

void CCtlNotesShow::ReleaseTextureLists() {
    const auto release = [](std::vector<uint32_t>& list) {
        // Releases once per entry, matching the one Load made for each, even where a list names
        // the same picture twice.
        for (const uint32_t handle : list) {
            if (handle != 0 && g_pTextureMgr != nullptr) {
                g_pTextureMgr->Release(handle);
            }
        }
        list.clear();
    };
    for (std::vector<uint32_t>& list : m_noteTextures) release(list);
    for (std::vector<uint32_t>& list : m_longTextures) release(list);
    release(m_judgeLineTextures);
}

// Brings the control back to its unloaded state; a repeated call finds only empty lists and null
// pointers. The nodes go before the motions and textures they play, and the note lists are emptied
// first because their pointers die with the root.
void CCtlNotesShow::ReleaseScene() {
    m_notes.clear();
    m_extraNotes.clear();
    m_root.reset();  // the lane groups, notes, board and judge lines with it
    m_laneGroups.fill(nullptr);
    m_judgeLines.fill(nullptr);
    m_board = nullptr;
    for (CMotionResource** motion : {&m_judgeMotion, &m_extraMotion}) {
        if (*motion != nullptr) {
            (*motion)->Release();
            *motion = nullptr;
        }
    }
    if (m_extraHierarchy != nullptr) {
        m_extraHierarchy->Release();
        m_extraHierarchy = nullptr;
    }
    ReleaseTextureLists();
    m_loaded = 0;
}

// ---- per frame ------------------------------------------------------------------------------

float CCtlNotesShow::DistanceToLine(const SNotesShowNote& note) const {
    // m_groupOffset holds the travel plus the judge line's place, signed by the direction; this
    // takes both out again. The result is positive ahead of the line and negative past it: a note
    // at 120 after a travel of 100 gives 20.
    const float travelled = static_cast<float>(m_direction) * m_groupOffset - JUDGE_LINE;
    return note.distance - travelled;
}

bool CCtlNotesShow::IsDrawn(const SNotesShowNote& note) const {
    if (note.gone) {
        return false;
    }
    const float d = note.held ? 0.0f : DistanceToLine(note);
    if (note.kind == SNotesShowNote::Body) {
        // A body is drawn while any part of it is in range. One whose head is 200 past the line
        // with a length of 300 still reaches 100 ahead, so testing its head alone would make it
        // vanish too early.
        return d <= DRAW_RANGE && d + note.length >= -DRAW_RANGE;
    }
    return std::fabs(d) <= DRAW_RANGE;
}

void CCtlNotesShow::UpdateField() {
    if (m_note == nullptr) {
        return;
    }
    const float position = m_note->GetPosition();
    // A note lies at minus its distance within the group, so when the travel equals that distance
    // the two cancel and the note stands at m_direction * JUDGE_LINE, exactly where BuildScene put
    // the judge lines.
    m_groupOffset = static_cast<float>(m_direction) * (UNITS_A_TICK * m_speed * position + JUDGE_LINE);
    for (CSceneNode* group : m_laneGroups) {
        if (group != nullptr) {
            group->SetPositionXYZ(0, m_groupOffset, 0);
        }
    }
    const float travelled = UNITS_A_TICK * m_speed * position;
    for (SNotesShowNote& note : m_notes) {
        // Bodies are not touched after loading; they just scroll along with their lane group.
        if (note.gone || note.kind == SNotesShowNote::Body) {
            continue;
        }
        if (note.kind == SNotesShowNote::Head) {
            // The head follows the engine's record of its long note: held at the line while
            // held, gone once released.
            note.held = false;
            // The record is found by lane, measure and start tick together. A head that has no
            // record yet simply scrolls on.
            for (const SLongNoteRecord& record : m_note->GetLongNotes()) {
                if (record.lane != note.lane || record.measure != note.measure ||
                    record.startTick != note.tick) {
                    continue;
                }
                if (record.state == SLongNoteRecord::ReleasedWell ||
                    record.state == SLongNoteRecord::ReleasedGood) {
                    note.gone = true;
                } else if (record.state == SLongNoteRecord::Held) {
                    note.held = true;
                }
            }
            if (note.node != nullptr) {
                // A held head is placed at the current travel, which cancels the movement of its
                // group and pins it to the line.
                const float at = note.held ? travelled : note.distance;
                note.node->SetPositionXYZ(LaneX(note.lane), static_cast<float>(m_direction) * -at, -2.0f);
                if (note.gone) {
                    // The list entry stays and is marked gone, so later frames skip it and do not
                    // touch the deleted node.
                    delete note.node;
                    note.node = nullptr;
                }
            }
            continue;
        }
        DropIfJudged(note);
    }
    for (SNotesShowNote& note : m_extraNotes) {
        DropIfJudged(note);
    }
    for (int32_t lane = 0; lane < LANES; ++lane) {
        const auto i = static_cast<size_t>(lane);
        // The flag is cleared only when the key is up, so holding a key plays the press motion
        // once and not in each frame.
        if (m_note->IsKeyDown(lane) == 0) {
            m_pressShown[i] = 0;
        } else {
            PlayPressMotion(lane);
        }
    }
}

void CCtlNotesShow::DropIfJudged(SNotesShowNote& note) const {
    // The engine marks a judged slot of its lane copy with 4. Without a copy, or with a slot
    // beyond its count, the note stays in the field.
    const CNotePackage* const copy = m_note->GetLaneCopy(note.measure, note.lane);
    if (note.gone || copy == nullptr || note.index >= copy->count || copy->events[note.index] != 4) {
        return;
    }
    note.gone = true;  // judged: it leaves the field
    if (note.node != nullptr) {
        delete note.node;  // unlinks itself from its lane group
        note.node = nullptr;
    }
}

// The result is that of the picture underneath; the field never changes it. Before a chart is
// loaded, without a note object or in play phases 4 and 5, only the picture is drawn.
bool CCtlNotesShow::Render(CCtlSprite* parent) {
    if (!IsShown()) {
        return false;
    }
    const bool drawn = CCtlPicture::Render(parent);
    if (m_loaded == 0 || m_note == nullptr || m_note->GetPlayPhase() == 4 ||
        m_note->GetPlayPhase() == 5) {
        return drawn;
    }
    // Must come before the world transforms and the IsDrawn tests below, which use the positions
    // and the group offset it sets.
    UpdateField();
    if (g_pRenderSys == nullptr || !m_root) {
        return drawn;
    }
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->Flush();  // the control's picture under the field
    }
    float xy[2] = {};
    GetScreenPos(xy);
    Viewport viewport;
    viewport.x      = static_cast<uint32_t>(std::max(xy[0], 0.0f));
    viewport.y      = static_cast<uint32_t>(std::max(xy[1], 0.0f));
    // At least one pixel each way, so the aspect ratio below never divides by zero. The corner is
    // held at 0 because the viewport's fields are unsigned.
    viewport.width  = static_cast<uint32_t>(std::max(m_layoutRect.right - m_layoutRect.left, 1));
    viewport.height = static_cast<uint32_t>(std::max(m_layoutRect.bottom - m_layoutRect.top, 1));
    g_pRenderSys->SetViewport(viewport);
    // The drag turns the camera about the field's centre; the zoom moves it nearer or further.
    const float distance = 90.0f / m_zoom;
    const float pitch    = m_pitch * NOTES_SHOW_PI / 180.0f;
    const float yaw      = m_yaw * NOTES_SHOW_PI / 180.0f;
    const Vec3  eye{distance * std::sin(yaw) * std::cos(pitch), distance * std::sin(pitch),
                   -distance * std::cos(yaw) * std::cos(pitch)};
    g_pRenderSys->SetViewTransform(MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0}));
    const Matrix projection = MatrixPerspectiveFovLH(
        NOTES_SHOW_PI / 3, static_cast<float>(viewport.width) / static_cast<float>(viewport.height),
        1.0f, 1000.0f);
    g_pRenderSys->SetProjectionTransform(&projection);
    g_pRenderSys->SetDepth(true, true);
    g_pRenderSys->SetLighting(false);

    m_root->UpdateWorldTransform(true);
    const auto draw = [](CModelNode* node) {
        if (node != nullptr) {
            node->Update();
            node->GetInstance()->Render();
        }
    };
    draw(m_board);
    for (CModelNode* line : m_judgeLines) {
        draw(line);
    }
    for (const std::vector<SNotesShowNote>* notes : {&m_notes, &m_extraNotes}) {
        for (const SNotesShowNote& note : *notes) {
            if (IsDrawn(note)) {
                draw(note.node);
            }
        }
    }
    // Puts back the 800 by 600 view with y running downward, which the 2D controls drawn
    // afterwards rely on.
    Viewport screen;
    screen.width  = 800;
    screen.height = 600;
    g_pRenderSys->SetViewport(screen);
    g_pRenderSys->SetViewTransform(MatrixIdentity());
    const Matrix ortho = MatrixOrthoOffCenterLH(0, 800, 600, 0, -1024, 1024);
    g_pRenderSys->SetProjectionTransform(&ortho);
    return drawn;
}

void CCtlNotesShow::Tick() {
    // Set again on each tick, before the picture's own tick runs, because the current pack is a
    // shared setting that other code may have changed.
    SetCurrentPack(PACK);
    CCtlPicture::Tick();
}

bool CCtlNotesShow::OnInput(const InputEvent& event) {
    return m_dragEnabled != 0 ? CCtlPicture::OnInput(event) : false;
}

void CCtlNotesShow::OnChildNotify(int32_t code, CCtlEventSink* /*sender*/, uint32_t data) {
    if (m_dragEnabled == 0) {
        return;
    }
    float xy[2] = {};
    GetScreenPos(xy);
    // The two halves are read as signed 16-bit values, so a drag that goes past the left or top
    // edge gives small negative numbers and not ones near 65535.
    const float x     = static_cast<float>(static_cast<int16_t>(data & 0xFFFF)) - xy[0];
    const float y     = static_cast<float>(static_cast<int16_t>(data >> 16)) - xy[1];
    const Vec2  grab  = GetLeftPressPoint();
    switch (code) {
        case 32: {
            // The offset is the whole way from the press point, so only its change since the last
            // event is applied: offsets of 10 and then 25 turn the yaw by 4 and then 6 degrees.
            // The yaw is free, while the pitch is limited.
            const float dx = x - (grab.x - xy[0]), dy = y - (grab.y - xy[1]);
            m_yaw -= (dx - m_lastDx) * 0.4f;
            m_pitch = std::clamp(m_pitch - (dy - m_lastDy) * 0.4f, -30.0f, 15.0f);
            m_lastDx = dx, m_lastDy = dy;
            break;
        }
        // The next drag counts from a new press point, so the remembered offset has to start at
        // zero or the view would jump.
        case 33: m_lastDx = m_lastDy = 0; break;
        case 34: {
            // A negative value means that no zoom drag has begun, so the first event supplies the
            // starting height. Dragging down 100 pixels from zoom 1 gives 0.9 and moves the eye
            // from 90 to 100 units.
            if (m_rightGrabY < 0) m_rightGrabY = y;
            const float dy = y - m_rightGrabY;
            m_zoom        = std::clamp(m_zoom - (dy - m_lastRightDy) * 0.001f, 0.8f, 1.2f);
            m_lastRightDy = dy;
            break;
        }
        case 35: m_lastRightDy = 0, m_rightGrabY = -1; break;
        default: break;
    }
}

// ---- effects --------------------------------------------------------------------------------

void CCtlNotesShow::ResetEffects() {
    for (CEffectEmitter& effect : m_sideEffects) effect.Reset();
    for (CEffectEmitter& effect : m_laneEffects) effect.Reset();
}

void CCtlNotesShow::PlayPressMotion(int32_t lane) {
    if (lane < 0 || lane >= LANES || m_showTime != 0) {
        return;
    }
    // The flag is set even when there is no line or motion to play. UpdateField calls this in
    // every frame while the key is down, and the flag keeps the motion from starting over.
    const auto i = static_cast<size_t>(lane);
    if (m_pressShown[i] == 0 && m_judgeLines[i] != nullptr && m_judgeMotion != nullptr) {
        m_judgeLines[i]->PlayMotion(m_judgeMotion, false, false, 0, -1);
    }
    m_pressShown[i] = 1;
}

void CCtlNotesShow::OnLaneEffect(int32_t lane) {
    // Comes before the checks, so the effects of all lanes end even when the new one is refused
    // for its lane, in show time or while the control is hidden.
    for (CEffectEmitter& effect : m_laneEffects) effect.Reset();
    if (lane < 0 || lane >= LANES || !IsShown() || m_showTime != 0) {
        return;
    }
    CEffectEmitter& effect = m_laneEffects[static_cast<size_t>(lane)];
    effect.Create(60, 0, 0, 0, MatrixIdentity(), MatrixIdentity());
    // The emitter is given degrees while the field keeps radians: a tilt of 0.87266463 becomes 50,
    // and the first lane's turn becomes -90.
    effect.SetTransform({LaneX(lane), static_cast<float>(m_direction) * JUDGE_LINE, 0},
                        {m_tilt * 180.0f / NOTES_SHOW_PI, 0, LANE_YAW[lane] * 180.0f / NOTES_SHOW_PI},
                        {18, 18, 18});
}

void CCtlNotesShow::OnJudgeEffect(int32_t lane, int32_t flag) {
    if (lane < 0 || lane >= LANES || !IsShown()) {
        return;
    }
    // The same emitters serve OnLaneEffect, so a release on any lane also ends the hit effects
    // that are still playing.
    CEffectEmitter& effect = m_laneEffects[static_cast<size_t>(lane)];
    const Vec3      at{LaneX(lane), static_cast<float>(m_direction) * JUDGE_LINE, 0};
    if (m_showTime != 0) {
        effect.Create(flag != 0 ? 63 : 62, 0, 0, 0, MatrixIdentity(), MatrixIdentity());
        effect.SetTransform(at, {0, 0, 0}, {10, 10, 10});
        return;
    }
    if (flag == 0) {
        effect.Reset();
    }
    effect.Create(flag != 0 ? 59 : 58, 0, 0, 0, MatrixIdentity(), MatrixIdentity());
    effect.SetTransform(at, {m_tilt * 180.0f / NOTES_SHOW_PI, 0, LANE_YAW[lane] * 180.0f / NOTES_SHOW_PI},
                        {18, 18, 18});
}

void CCtlNotesShow::PlayComboEffect() {
    // A flat field shares the places of the upward one; only the tilted view has its own pair.
    // There are two places, so m_sideEffects must not hold more than two emitters.
    const bool  upright = m_direction == 1 || m_tilt == 0;
    const Vec3  places[2] = {upright ? Vec3{-58.8925f, -47.25f, 0} : Vec3{-25.59375f, -43.3125f, 0},
                             upright ? Vec3{-16.6825f, -47.25f, 0} : Vec3{25.59375f, -43.3125f, 0}};
    for (size_t i = 0; i < m_sideEffects.size(); ++i) {
        m_sideEffects[i].Create(39, 0, 0, 0, MatrixIdentity(), MatrixIdentity());
        m_sideEffects[i].SetTransform(places[i], {m_tilt * 180.0f / NOTES_SHOW_PI, 0, 0}, {5, 10, 5});
    }
}

}  // namespace Ctl2D
