#pragma once

// The worm mini-game's note show: a small rhythm game inside a control. Notes of a grid enter
// from the left and right edges in six lanes (three a side) and travel towards the centre; the
// lane's numeric-keypad key beats a note inside the hit zone, which then flies off the screen,
// and a note that crosses its centre line is lost. The control reports hits, losses, key
// presses and the mean distance its notes moved each frame to its owner.
//
// The game is a field object (`CBeatupNoteField`) the control owns, with notes made and
// destroyed by a factory; the control forwards its settings, input and frames to the field.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "system/TextureMgr.h"

namespace Ctl2D {

class CCtlNoteShow;
class CBeatupNoteField;

class CBeatupNote {
public:
    enum State : int32_t { Moving = 0, Beaten = 1, Gone = 2 };
    enum Direction : int32_t { Right = 0, Left = 1, Down = 2, Up = 3 };

    virtual ~CBeatupNote() = default;

    virtual void Update();
    virtual void Draw();
    void         GetPos(float& x, float& y) const { x = m_x, y = m_y; }
    void         SetField(CBeatupNoteField* field) { m_field = field; }
    void         SetControl(CCtlNoteShow* control) { m_control = control; }
    const TexFrame* SetFrame(const TexFrame* frame);
    void         SetColour(const uint32_t& colour) { m_colour = colour; }
    void         SetSlotLane(int32_t slot, int32_t lane) { m_slot = slot, m_lane = lane; }
    void         GetSlotLane(int32_t& slot, int32_t& lane) const { slot = m_slot, lane = m_lane; }
    void         SetPos(float x, float y) { m_x = x, m_y = y; }
    void         SetDirection(int32_t direction) { m_direction = direction; }
    int32_t      GetState() const { return m_state; }
    void         SetState(int32_t state) { m_state = state; }
    void         SetSpeedFactor(float factor) { m_speedFactor = factor; }
    float        GetSpeedFactor() const { return m_speedFactor; }
    void         SetRow(int32_t row) { m_row = row; }
    int32_t      GetRow() const { return m_row; }
    void         Reset();

private:
    int32_t           m_row         = 0;
    int32_t           m_state       = Moving;
    int32_t           m_direction   = Right;
    float             m_x = 0, m_y = 0;
    float             m_speedFactor = 1.0f;
    const TexFrame*   m_frame       = nullptr;
    CBeatupNoteField* m_field       = nullptr;
    CCtlNoteShow*     m_control     = nullptr;
    uint32_t          m_colour      = 0xFFFFFFFFu;
    int32_t           m_slot        = 0;
    int32_t           m_lane        = 0;
};

class CBeatupNoteFactory {
public:
    virtual ~CBeatupNoteFactory() = default;
    virtual std::unique_ptr<CBeatupNote> Create();
    virtual void                         Destroy(std::unique_ptr<CBeatupNote> note);
};

class CBeatupNoteField {
public:
    static constexpr int32_t MAX_LANES = 6;

    virtual ~CBeatupNoteField();

    bool    LoadNotesFile(const char* path);  // nothing is read from it: false
    // Lane i, slot j of the grid: a note for every non-zero byte. A grid of more than six
    // lanes, or shorter than lanes x slots, is refused.
    bool    LoadGrid(const uint8_t* grid, size_t size, int32_t& lanes, int32_t& slots);
    void    SetFactory(CBeatupNoteFactory* factory) { m_factory = factory; }
    void    Clear();
    float   GetSpeed() const { return m_speed; }
    void    SetSpeed(float speed) { m_speed = speed; }
    float   GetFrameTime() const { return m_frameTime; }
    void    Tick();
    void    SetFrameSwitchTime(const int32_t& time);  // -1: now
    int32_t GetLaneCount() const { return m_laneCount; }
    int32_t GetSlotCount() const { return m_slotCount; }
    int32_t GetNoteWidth() const { return m_noteWidth; }
    void    SetNoteWidth(int32_t width) { m_noteWidth = width; }
    void    SetStart(int32_t x, int32_t y) { m_startX = x, m_startY = y; }
    const std::vector<std::unique_ptr<CBeatupNote>>* GetLane(int32_t lane) const;
    void    SetHitRange(float left, float right) { m_hitLeft = left, m_hitRight = right; }
    void    SetCenterLines(float left, float right) { m_centreLeft = left, m_centreRight = right; }
    bool    IsEmpty() const;
    int32_t CountNotes() const;
    int32_t GetAreaWidth() const;
    int32_t GetAreaHeight() const;
    void    SetNoteHeight(int32_t height) { m_noteHeight = height; }
    int32_t GetNoteHeight() const { return m_noteHeight; }
    void    ResetClock() { m_lastTick = 0; }
    void    SetFactor(float factor) { m_factor = factor > 0 ? factor : 1.0f; }
    float   GetFactor() const { return m_factor; }
    void    SetMovingFramesPerRow(int32_t n) { m_movingPerRow = n >= 1 ? n : 1; }
    int32_t GetMovingFramesPerRow() const { return m_movingPerRow; }
    void    SetBeatenFramesPerRow(int32_t n) { m_beatenPerRow = n >= 1 ? n : 1; }
    int32_t GetBeatenFramesPerRow() const { return m_beatenPerRow; }
    void    SetFrameInterval(int32_t ms) { m_frameInterval = ms != 0 ? ms : 50; }
    int32_t GetFrameInterval() const { return m_frameInterval; }
    float   GetAccumulator() const { return m_accumulator; }
    void    AddDistance(float d) { m_accumulator += d; }
    void    Update();
    void    Draw();
    bool    CheckHits(std::vector<int32_t>& hits);
    bool    IsPast(int32_t lane, float x, float y) const;
    void    OnKey(const InputEvent& event);
    void    SetControl(CCtlNoteShow* control) { m_control = control; }
    void    SetHalfWidth(float half) { m_halfWidth = half; }

    // The lane of a keypad key's DirectInput code, -1 for any other key.
    static int32_t LaneOfKey(uint32_t code);

private:
    void NewNoteAt(int32_t lane, int32_t slot);
    const TexFrame* FrameOf(const std::vector<TexFrame>& frames, int32_t row, int32_t perRow,
                            int32_t counter) const;

    int32_t  m_laneCount = 0, m_slotCount = 0;
    int32_t  m_noteWidth = 0, m_noteHeight = 0;
    int32_t  m_movingPerRow = 1, m_beatenPerRow = 1;
    int32_t  m_movingCounter = 0, m_beatenCounter = 0;
    std::array<std::vector<std::unique_ptr<CBeatupNote>>, MAX_LANES> m_lanes;
    CBeatupNoteFactory* m_factory = nullptr;
    int32_t  m_startX = 0, m_startY = 0;
    float    m_speed       = 0;
    float    m_frameTime   = 0;
    float    m_factor      = 1.0f;
    float    m_accumulator = 0;
    std::vector<int32_t> m_hits;
    uint32_t m_lastTick = 0, m_now = 0;
    int32_t  m_frameInterval = 50;
    uint32_t m_lastSwitch    = 0;
    CCtlNoteShow* m_control  = nullptr;
    float    m_halfWidth = 0;
    float    m_centreLeft = 0, m_centreRight = 0;  // B
    float    m_hitLeft = 0, m_hitRight = 0;        // A
    std::array<uint8_t, MAX_LANES> m_keys{};
};

using BeatupHitListeners   = CDelegateList<CCtlEventSink*, CBeatupNoteField*, const std::vector<int32_t>*>;
using BeatupLaneListeners  = CDelegateList<CCtlEventSink*, CBeatupNoteField*, int32_t>;
using BeatupValueListeners = CDelegateList<CCtlEventSink*, CBeatupNoteField*, float>;

class CCtlNoteShow : public CCtlStatic {
public:
    CCtlNoteShow();
    ~CCtlNoteShow() override;

    int32_t GetType() const override { return CTL_BEATUPNOTE; }
    bool    Render(CCtlSprite* parent) override;
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;

    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent, int32_t repeat = -1);
    bool LoadNotesFile(const char* path);
    bool LoadGrid(const uint8_t* grid, size_t size, int32_t& lanes, int32_t& slots);
    std::vector<TexFrame>& GetMovingFrames() { return m_movingFrames; }
    std::vector<TexFrame>& GetBeatenFrames() { return m_beatenFrames; }
    void    SetSpeed(const float& speed);
    void    SetFactor(const float& factor);
    void    SetNoteWidth(const int32_t& width);
    void    SetNoteHeight(const int32_t& height);
    int32_t GetNoteWidth() const;
    int32_t GetNoteHeight() const;
    bool    IsEmpty() const;
    int32_t CountNotes() const;
    void    SetMovingFramesPerRow(int32_t n);
    void    SetBeatenFramesPerRow(int32_t n);
    void    SetFrameInterval(int32_t ms);
    void    Start();
    void    Stop() { m_playing = 0; }
    void    ResetClock();
    bool    IsPlaying() const { return m_playing != 0; }
    CBeatupNoteField* GetField() const { return m_field.get(); }
    virtual void CreateField(const DevRect& rect) = 0;
    void    SetFactory(std::unique_ptr<CBeatupNoteFactory> factory) { m_factory = std::move(factory); }
    CBeatupNoteFactory* GetFactory() const { return m_factory.get(); }

    BeatupHitListeners   m_onHits;          // a lane's entry: the lane when beaten, else -1
    BeatupLaneListeners  m_onLoss;          // lane
    BeatupLaneListeners  m_onKeyPress;      // lane
    BeatupValueListeners m_onMeanDistance;  // pixels a note, this frame

protected:
    std::unique_ptr<CBeatupNoteFactory> m_factory;
    std::unique_ptr<CBeatupNoteField>   m_field;
    uint8_t                             m_playing = 0;
    std::vector<TexFrame>               m_movingFrames;
    std::vector<TexFrame>               m_beatenFrames;
};

class CCtlBeatupNote : public CCtlNoteShow {
public:
    void CreateField(const DevRect& rect) override;
    void SetOffsetL(const float& v) { m_offsetL = v; }
    void SetOffsetR(const float& v) { m_offsetR = v; }
    void SetCenterLineL(const float& v) { m_centreLineL = v; }
    void SetCenterLineR(const float& v) { m_centreLineR = v; }
    void SetHitRange(float left, float right);
    void SetCenterLines(float left, float right);

private:
    float m_offsetL = 0, m_offsetR = 0, m_centreLineL = 0, m_centreLineR = 0;
};

}  // namespace Ctl2D
