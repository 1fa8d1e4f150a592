/*
 * Runs a rhythm game inside a control: notes slide from both sides towards the centre and are
 * beaten or lost. The control passes ticks, draws and input to the field it owns, and the field
 * owns the notes, lane by lane in slot order. Key events mark a lane; the field's Update then
 * judges hits, advances the clock, moves notes, picks their frames, removes finished ones and
 * calls the control's listeners. Notes read speed and frame time from the field and add their
 * distance to its sum. Create makes the field, so it must precede the forwarded settings and the
 * grid.
 */
#include "2DControl/CtlBeatupNote.h"

// Positions are in the control's own pixels: the left lanes run right from x 0 towards the
// centre, the right lanes left from the control's width. Time is the program clock; the first
// frame after a reset of the clock counts as one whole second.

#include <algorithm>

#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/InputKeys.h"

namespace Ctl2D {

namespace {

constexpr float   BEATUP_SCREEN_WIDTH = 800.0f;
// The index is the lane: 0 to 2 are the left side from top to bottom, 3 to 5 the right side. The
// order must match the flight directions in CBeatupNote::Update and the rows set in NewNoteAt.
constexpr uint32_t BEATUP_KEYS[CBeatupNoteField::MAX_LANES] = {KC_NUMPAD7, KC_NUMPAD4, KC_NUMPAD1,
                                                               KC_NUMPAD9, KC_NUMPAD6, KC_NUMPAD3};

}  // namespace

// ---- notes ----------------------------------------------------------------------------------

const TexFrame* CBeatupNote::SetFrame(const TexFrame* frame) {
    const TexFrame* const previous = m_frame;
    m_frame                        = frame;
    return previous;
}

// Drops the borrowed pointers but keeps state and position. Without them Draw shows nothing and
// Update moves nothing.
void CBeatupNote::Reset() {
    m_frame   = nullptr;
    m_field   = nullptr;
    m_control = nullptr;
}

void CBeatupNote::Update() {
    if (m_state == Gone) {
        return;
    }
    // Without a field there is no speed or frame time: a moving note stays where it is, and a
    // beaten one cannot fly off, so it is finished at once.
    if (m_field == nullptr) {
        if (m_state == Beaten) m_state = Gone;
        return;
    }
    // Pixels for this frame: at a speed of 200 and a frame time of 0.016 s, d is 3.2. The field's
    // Tick must have run first, or the time is that of the frame before.
    const float d = m_field->GetSpeed() * m_field->GetFrameTime();
    // Beaten notes are counted too, with the plain distance and not the faster one they fly by.
    m_field->AddDistance(d);
    if (m_state == Moving) {
        switch (m_direction) {
            case Right: m_x += d; break;
            case Left: m_x -= d; break;
            case Down: m_y += d; break;
            default: m_y -= d; break;
        }
        return;
    }
    // Beaten: off the way it came, faster by the factor, diagonally from the outer lanes.
    const float c = d * m_speedFactor;
    switch (m_lane) {
        case 0: m_x -= c, m_y -= c; break;
        case 1: m_x -= c; break;
        case 2: m_x -= c, m_y += c; break;
        case 3: m_x += c, m_y -= c; break;
        case 4: m_x += c; break;
        default: m_x += c, m_y += c; break;
    }
    // Testing x alone is enough to end the flight, because every case above moves the note
    // sideways, the diagonal ones included.
    if (m_x < 0 || m_x > BEATUP_SCREEN_WIDTH) {
        m_state = Gone;
    }
}

void CBeatupNote::Draw() {
    if (m_frame == nullptr || m_control == nullptr || m_field == nullptr || m_state == Gone) {
        return;
    }
    DevRect rect{m_frame->left, m_frame->top, m_frame->right, m_frame->bottom};
    // With flag 0 the frame's own rectangle is not used: the source becomes the whole texture,
    // measured by the texture manager.
    if (m_frame->flag == 0 && g_pTextureMgr != nullptr) {
        rect = {0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(m_frame->texture)),
                static_cast<int32_t>(g_pTextureMgr->GetImageHeight(m_frame->texture))};
    }
    // A beaten note is drawn uncut, so it can be seen flying beyond the control's area.
    if (m_state == Beaten) {
        m_control->DrawQuad(m_x, m_y, m_frame->texture, &rect, m_colour);
        return;
    }
    // A moving note shows only where it overlaps the area, cut to it.
    const float w = static_cast<float>(rect.right - rect.left);
    const float h = static_cast<float>(rect.bottom - rect.top);
    const auto  areaW = static_cast<float>(m_field->GetAreaWidth());
    const auto  areaH = static_cast<float>(m_field->GetAreaHeight());
    // Bounds are inclusive, so a note that just touches an edge passes this test. The cutting
    // below then leaves it no width or height, and the check before DrawQuad drops it.
    const auto  inside = [&](float x, float y) { return x >= 0 && x <= areaW && y >= 0 && y <= areaH; };
    if (!inside(m_x, m_y) && !inside(m_x + w, m_y) && !inside(m_x, m_y + h) &&
        !inside(m_x + w, m_y + h)) {
        return;
    }
    float x = m_x, y = m_y;
    // The source shrinks by as much as the position moves, so the picture is cut and not squeezed.
    // A note at x -10 loses its 10 left columns and is drawn at 0. Fractions are truncated: at
    // -0.5 nothing is cut.
    if (x < 0) rect.left += static_cast<int32_t>(-x), x = 0;
    if (y < 0) rect.top += static_cast<int32_t>(-y), y = 0;
    // With an area 400 wide, a 32 pixel note at x 380 sticks out by 12, so its 20 left columns
    // remain.
    if (x + w > areaW) rect.right -= static_cast<int32_t>(x + w - areaW);
    if (y + h > areaH) rect.bottom -= static_cast<int32_t>(y + h - areaH);
    if (rect.right > rect.left && rect.bottom > rect.top) {
        m_control->DrawQuad(x, y, m_frame->texture, &rect, m_colour);
    }
}

std::unique_ptr<CBeatupNote> CBeatupNoteFactory::Create() {
    return std::make_unique<CBeatupNote>();
}

// Takes the note over by value, so it is freed when the call ends. An empty pointer is accepted.
void CBeatupNoteFactory::Destroy(std::unique_ptr<CBeatupNote> note) {
    if (note) {
        note->Reset();
    }
}

// ---- the field ------------------------------------------------------------------------------

CBeatupNoteField::~CBeatupNoteField() {
    // Clear hands the notes to the factory, so a factory that was set must outlive the field.
    Clear();
}

bool CBeatupNoteField::LoadNotesFile(const char* /*path*/) {
    return false;  // notes come from a grid only
}

// Maps a key code to its table index: the keypad 6 gives lane 4. Callers must test for -1 before
// using the result as an index.
int32_t CBeatupNoteField::LaneOfKey(uint32_t code) {
    for (int32_t lane = 0; lane < MAX_LANES; ++lane) {
        if (BEATUP_KEYS[lane] == code) return lane;
    }
    return -1;
}

void CBeatupNoteField::Clear() {
    for (auto& lane : m_lanes) {
        for (auto& note : lane) {
            if (m_factory != nullptr) {
                m_factory->Destroy(std::move(note));
            }
        }
        // With a factory, the pointers are already empty here and just the slots go; without one,
        // this is what frees the notes.
        lane.clear();
    }
}

bool CBeatupNoteField::LoadGrid(const uint8_t* grid, size_t size, int32_t& lanes, int32_t& slots) {
    // A refused grid leaves the present notes and counts as they were, since these checks come
    // before Clear. Zero lanes or slots pass: the field is then emptied.
    if (grid == nullptr || lanes < 0 || slots < 0 || lanes > MAX_LANES ||
        size < static_cast<size_t>(lanes) * static_cast<size_t>(slots)) {
        return false;
    }
    Clear();
    m_laneCount = lanes;
    m_slotCount = slots;
    // Seeds the generator from the clock, so the picture rows drawn in NewNoteAt differ from one
    // load to the next.
    CrtSrand(ClockNowMs());
    for (int32_t i = 0; i < lanes; ++i) {
        // Slots go in ascending order, so the note nearest the centre stands first in its lane;
        // CheckHits relies on that. With 16 slots, lane 2 slot 5 is byte 2 * 16 + 5 = 37.
        for (int32_t j = 0; j < slots; ++j) {
            if (grid[static_cast<size_t>(i) * static_cast<size_t>(slots) + static_cast<size_t>(j)] != 0) {
                NewNoteAt(i, j);
            }
        }
    }
    return true;
}

// Copies the speed factor, note size, start point and row choice into the note's own state, so
// these and the moving frames must be set before the grid is loaded. Changing them later does not
// reposition existing notes.
void CBeatupNoteField::NewNoteAt(int32_t lane, int32_t slot) {
    std::unique_ptr<CBeatupNote> note =
        m_factory != nullptr ? m_factory->Create() : std::make_unique<CBeatupNote>();
    note->SetSlotLane(slot, lane);
    note->SetField(this);
    if (m_control != nullptr) {
        // Each row holds one animation: 12 frames at 4 a row give 3 rows, so the note gets row 0,
        // 1 or 2 and keeps it.
        const auto rows = static_cast<int32_t>(m_control->GetMovingFrames().size()) / m_movingPerRow;
        note->SetRow(rows > 0 ? CrtRand() % rows : 0);  // too few frames for a row: row 0
    }
    note->SetControl(m_control);
    note->SetSpeedFactor(m_factor);
    const int32_t half = m_laneCount / 2;
    if (lane < half) {
        note->SetDirection(CBeatupNote::Right);
        // Later slots start further outside the area and so arrive later: with a width of 32 and a
        // start of 0, slot 3 begins at x -96.
        note->SetPos(static_cast<float>(m_startX - m_noteWidth * slot),
                     static_cast<float>(lane * m_noteHeight + m_startY));
    } else {
        note->SetDirection(CBeatupNote::Left);
        // Mirrored from the right edge: in an area 600 wide, slot 3 begins at 600 + 96 = 696.
        // Subtracting half restarts the rows at the top, so lane 4 of six lies in the second row.
        note->SetPos(static_cast<float>(GetAreaWidth() + m_noteWidth * slot + m_startX),
                     static_cast<float>((lane - half) * m_noteHeight + m_startY));
    }
    m_lanes[static_cast<size_t>(lane)].push_back(std::move(note));
}

// Sets the frame time in seconds that the notes multiply by, so 16 ms gives 0.016. A last tick of
// 0 marks a reset clock and not a real time.
void CBeatupNoteField::Tick() {
    m_now = ClockNowMs();
    m_frameTime = m_lastTick != 0 ? static_cast<float>(ClockElapsed(m_lastTick, m_now)) * 0.001f : 1.0f;
    m_lastTick  = m_now;
}

void CBeatupNoteField::SetFrameSwitchTime(const int32_t& time) {
    // Sets the moment from which Update measures the next animation step.
    m_lastSwitch = time == -1 ? ClockNowMs() : static_cast<uint32_t>(time);
}

const std::vector<std::unique_ptr<CBeatupNote>>* CBeatupNoteField::GetLane(int32_t lane) const {
    return lane >= 0 && lane < MAX_LANES ? &m_lanes[static_cast<size_t>(lane)] : nullptr;
}

bool CBeatupNoteField::IsEmpty() const {
    return std::all_of(m_lanes.begin(), m_lanes.end(), [](const auto& lane) { return lane.empty(); });
}

int32_t CBeatupNoteField::CountNotes() const {
    size_t count = 0;
    for (const auto& lane : m_lanes) count += lane.size();
    return static_cast<int32_t>(count);
}

// The control's source rectangle; a control without a picture has only its size.
int32_t CBeatupNoteField::GetAreaWidth() const {
    if (m_control == nullptr) return 0;
    // A source rectangle with no positive width falls back to the control's own size. The value is
    // read afresh on each call, so right-hand notes start from the width that held when the grid
    // was loaded.
    const int32_t w = m_control->m_sourceRect.right - m_control->m_sourceRect.left;
    return w > 0 ? w : m_control->GetWidth();
}

int32_t CBeatupNoteField::GetAreaHeight() const {
    if (m_control == nullptr) return 0;
    const int32_t h = m_control->m_sourceRect.bottom - m_control->m_sourceRect.top;
    return h > 0 ? h : m_control->GetHeight();
}

// Beats at most one note a lane: the first that is still moving, if its key is marked and it lies
// in range. Notes already beaten stay in the list while they fly off and are passed over.
bool CBeatupNoteField::CheckHits(std::vector<int32_t>& hits) {
    bool        any = false;
    const float w   = static_cast<float>(m_noteWidth);
    for (int32_t lane = 0; lane < m_laneCount; ++lane) {
        for (auto& note : m_lanes[static_cast<size_t>(lane)]) {
            if (note->GetState() != CBeatupNote::Moving) {
                continue;
            }
            float x = 0, y = 0;
            note->GetPos(x, y);
            const bool left = lane < m_laneCount / 2;
            const bool inRange =
                left ? (m_hitLeft < x + w && x + w < m_halfWidth - m_centreLeft) ||
                           (m_hitLeft < x && x < m_centreLeft)
                     : (m_halfWidth + m_centreRight < x && x < m_hitRight) ||
                           (m_centreRight < x + w && x + w < m_hitRight);
            if (m_keys[static_cast<size_t>(lane)] != 0 && inRange) {
                note->SetState(CBeatupNote::Beaten);
                // Update sizes the list to one entry a lane, so the lane is its own index; a
                // shorter list from another caller grows instead.
                if (static_cast<size_t>(lane) < hits.size()) {
                    hits[static_cast<size_t>(lane)] = lane;
                } else {
                    hits.push_back(lane);
                }
                any = true;
            }
            // Valid because a lane's notes keep their slot order and move by the same distance a
            // frame, so none overtakes another.
            break;  // only the note nearest the centre
        }
    }
    // A mark lasts for one check, hit or not. Holding the key beats nothing more until another
    // key-down event arrives.
    m_keys.fill(0);
    return any;
}

bool CBeatupNoteField::IsPast(int32_t lane, float x, float /*y*/) const {
    // A note is lost once its whole width is across. With a right centre line at 310 and a width
    // of 32, a right-hand note goes when x falls below 278.
    return lane < m_laneCount / 2 ? x > m_centreLeft
                                  : x + static_cast<float>(m_noteWidth) < m_centreRight;
}

const TexFrame* CBeatupNoteField::FrameOf(const std::vector<TexFrame>& frames, int32_t row,
                                          int32_t perRow, int32_t counter) const {
    // Rows lie one after another: row 2 at 4 a row with counter 1 is frame 9. Past the end the
    // result is null, and the note is then not drawn.
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(perRow) + static_cast<size_t>(counter);
    return index < frames.size() ? &frames[index] : nullptr;
}

// One step of the game. The order matters: hits are judged on the positions last drawn, and the
// clock must advance before the notes read the frame time.
void CBeatupNoteField::Update() {
    if (m_laneCount == 0 || m_control == nullptr) {
        return;
    }
    // -1 stands for a lane without a hit. The listeners get a pointer to this member, which the
    // next Update overwrites, so they must copy what they want to keep.
    m_hits.assign(static_cast<size_t>(m_laneCount), -1);
    if (CheckHits(m_hits)) {
        m_control->m_onHits.Invoke(m_control, this, &m_hits);
    }
    Tick();
    // However late the frame, the animation steps once and the interval restarts from now. One
    // shared counter keeps all moving notes in step, another the beaten ones.
    if (ClockElapsed(m_lastSwitch, m_now) >= static_cast<uint32_t>(m_frameInterval)) {
        m_lastSwitch    = m_now;
        m_movingCounter = (m_movingCounter + 1) % m_movingPerRow;
        m_beatenCounter = (m_beatenCounter + 1) % m_beatenPerRow;
    }
    const std::vector<TexFrame>& moving = m_control->GetMovingFrames();
    const std::vector<TexFrame>& beaten = m_control->GetBeatenFrames();
    int32_t                      handled = 0;
    for (int32_t lane = 0; lane < MAX_LANES; ++lane) {
        auto& notes = m_lanes[static_cast<size_t>(lane)];
        // The index advances only when the note stays: an erase moves the next note into the same
        // place, and a step there would skip it.
        for (size_t i = 0; i < notes.size();) {
            CBeatupNote& note = *notes[i];
            note.Update();
            ++handled;
            bool remove = false;
            if (note.GetState() == CBeatupNote::Gone) {
                remove = true;
            } else if (note.GetState() == CBeatupNote::Beaten) {
                // Without beaten pictures the note goes on with its moving animation while it
                // flies off.
                note.SetFrame(!beaten.empty() ? FrameOf(beaten, note.GetRow(), m_beatenPerRow, m_beatenCounter)
                                              : FrameOf(moving, note.GetRow(), m_movingPerRow, m_movingCounter));
            } else {
                note.SetFrame(FrameOf(moving, note.GetRow(), m_movingPerRow, m_movingCounter));
                float x = 0, y = 0;
                note.GetPos(x, y);
                if (IsPast(lane, x, y)) {
                    remove = true;
                    // The note is still in its lane while the listeners run, so CountNotes
                    // includes it.
                    m_control->m_onLoss.Invoke(m_control, this, lane);
                }
            }
            if (remove) {
                // Moved out before the erase, so the factory receives a live note. Without a
                // factory it is freed at the end of this block. Erasing keeps the order of the
                // rest, which CheckHits needs.
                std::unique_ptr<CBeatupNote> gone = std::move(notes[i]);
                notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
                if (m_factory != nullptr) m_factory->Destroy(std::move(gone));
            } else {
                ++i;
            }
        }
    }
    // No notes moved: a mean distance of 0 rather than 0 / 0.
    const float mean = handled > 0 ? m_accumulator / static_cast<float>(handled) : 0.0f;
    m_control->m_onMeanDistance.Invoke(m_control, this, mean);
    // Emptied after the report, so each mean covers one frame alone.
    m_accumulator = 0;
}

void CBeatupNoteField::Draw() {
    for (auto& lane : m_lanes) {
        for (auto& note : lane) note->Draw();
    }
}

void CBeatupNoteField::OnKey(const InputEvent& event) {
    const int32_t lane = LaneOfKey(event.word1);
    if (lane < 0) {
        return;
    }
    if (event.kind == INPUT_KEY_DOWN) {
        // This is just a mark; the hit is judged in the next Update. Key listeners hear every
        // key-down of a lane, whether or not a note is in range.
        m_keys[static_cast<size_t>(lane)] = 1;
        if (m_control != nullptr) {
            m_control->m_onKeyPress.Invoke(m_control, this, lane);
        }
    } else if (event.kind == INPUT_KEY_UP) {
        m_keys[static_cast<size_t>(lane)] = 0;
    }
}

// ---- the control ----------------------------------------------------------------------------

CCtlNoteShow::CCtlNoteShow() = default;

CCtlNoteShow::~CCtlNoteShow() {
    m_field.reset();  // its notes go back to the factory first
}

bool CCtlNoteShow::Create(const char* picture, const DevRect* rect, CCtlWindow* parent, int32_t repeat) {
    // Without a rectangle no field is made, and the forwarding methods below then do nothing or
    // return empty values.
    if (rect != nullptr) {
        CreateField(*rect);
    }
    return CCtlStatic::Create(picture, rect, parent, repeat);
}

bool CCtlNoteShow::Render(CCtlSprite* parent) {
    // Hidden, the show draws nothing: its notes neither.
    const bool drawn = CCtlStatic::Render(parent);
    if (drawn && m_playing != 0 && m_field) {
        // Drawn after the control's own picture, so the notes lie on top of it.
        m_field->Draw();
    }
    return drawn;
}

bool CCtlNoteShow::OnInput(const InputEvent& event) {
    const bool taken = CCtlStatic::OnInput(event);
    // Keys reach the field whether or not the game is playing, and they do not change what the
    // base class reports as taken.
    if (m_field) {
        m_field->OnKey(event);
    }
    return taken;
}

void CCtlNoteShow::Tick() {
    CCtlStatic::Tick();
    // While stopped or hidden the field's clock is not read, so the first frame afterwards spans
    // the whole pause, unless ResetClock was called.
    if (m_playing != 0 && IsShown() && m_field) {
        m_field->Update();
    }
}

bool CCtlNoteShow::LoadNotesFile(const char* path) {
    return m_field ? m_field->LoadNotesFile(path) : false;
}

bool CCtlNoteShow::LoadGrid(const uint8_t* grid, size_t size, int32_t& lanes, int32_t& slots) {
    return m_field ? m_field->LoadGrid(grid, size, lanes, slots) : false;
}

// This and the setters below need an existing field: a value given before Create is dropped. Speed
// is read each frame and so also acts on notes under way.
void CCtlNoteShow::SetSpeed(const float& speed) {
    if (m_field) m_field->SetSpeed(speed);
}
// Reaches notes made by a later LoadGrid; existing ones keep the factor they were given. Zero or
// less becomes 1.
void CCtlNoteShow::SetFactor(const float& factor) {
    if (m_field) m_field->SetFactor(factor);
}
// Used twice: for the spacing when the grid is loaded, and in every later hit and loss test.
void CCtlNoteShow::SetNoteWidth(const int32_t& width) {
    if (m_field) m_field->SetNoteWidth(width);
}
void CCtlNoteShow::SetNoteHeight(const int32_t& height) {
    if (m_field) m_field->SetNoteHeight(height);
}
int32_t CCtlNoteShow::GetNoteWidth() const {
    return m_field ? m_field->GetNoteWidth() : 0;
}
int32_t CCtlNoteShow::GetNoteHeight() const {
    return m_field ? m_field->GetNoteHeight() : 0;
}
bool CCtlNoteShow::IsEmpty() const {
    return m_field ? m_field->IsEmpty() : true;
}
int32_t CCtlNoteShow::CountNotes() const {
    return m_field ? m_field->CountNotes() : 0;
}
// Values below 1 become 1, since the field divides by this number.
void CCtlNoteShow::SetMovingFramesPerRow(int32_t n) {
    if (m_field) m_field->SetMovingFramesPerRow(n);
}
void CCtlNoteShow::SetBeatenFramesPerRow(int32_t n) {
    if (m_field) m_field->SetBeatenFramesPerRow(n);
}
void CCtlNoteShow::SetFrameInterval(int32_t ms) {
    if (m_field) m_field->SetFrameInterval(ms);
}

void CCtlNoteShow::Start() {
    m_playing = 1;
    // Restarts the animation interval alone; the clock that moves the notes is left to ResetClock.
    if (m_field) m_field->SetFrameSwitchTime(-1);
}

void CCtlNoteShow::ResetClock() {
    if (m_field) m_field->ResetClock();
}

// Lays the zones out around the middle of the rectangle: 600 wide with both offsets 100 gives a
// hit range of 200 to 400. The offset setters merely store, so they must be called before Create.
void CCtlBeatupNote::CreateField(const DevRect& rect) {
    const float half = static_cast<float>(rect.right - rect.left) / 2;
    // A factory set beforehand is kept. It must exist before the field, which borrows it as a
    // plain pointer.
    if (!m_factory) {
        m_factory = std::make_unique<CBeatupNoteFactory>();
    }
    m_field = std::make_unique<CBeatupNoteField>();
    m_field->SetStart(0, 0);
    m_field->SetHalfWidth(half);
    m_field->SetHitRange(half - m_offsetL, half + m_offsetR);
    m_field->SetCenterLines(half - m_centreLineL, half + m_centreLineR);
    m_field->SetFactory(m_factory.get());
    m_field->SetControl(this);
}

void CCtlBeatupNote::SetHitRange(float left, float right) {
    if (m_field) m_field->SetHitRange(left, right);
}

void CCtlBeatupNote::SetCenterLines(float left, float right) {
    if (m_field) m_field->SetCenterLines(left, right);
}

}  // namespace Ctl2D
