#pragma once

// The four-lane dance field drawn in 3D inside a control: a board, four judge lines and one
// mesh per note of the chart, placed along its lane by its time and scrolled by the play clock
// of the note engine the control is bound to, long notes with a body stretched to their length,
// and effects on the lanes. Its models come from "Datas\3DNotes.bin". It lives beside the note
// engine because it reads the engine's chart, clock, keys and judgements every frame.
//
// The show-time field draws its own meshes and frames: every note gets a second node on the
// "fnotes" skeleton playing the second-note motion, kept with the extra notes.
//
// A note at tick t of measure m lies d = 0.8 x speed x (192 m + t) units along its lane; the
// lane groups move by 0.8 x speed x position + 92, so a note meets its judge line on its tick.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlPicture.h"
#include "world/EffectEmitter.h"

class CNewNote;
class CSceneNode;
class CModelNode;
class CMotionResource;
class CHierarchyResource;

namespace Ctl2D {

struct SNotesShowNote {
    enum Kind : int32_t { Normal = 0, Head = 1, Body = 2 };

    Kind        kind    = Normal;
    int32_t     lane    = 0;
    int32_t     measure = 0;
    int32_t     tick    = 0;   // within the measure
    int32_t     index   = 0;   // of the event in its package
    float       distance = 0;  // from the start of the chart, along the lane
    float       length   = 0;  // a body: from its head to its end
    int32_t     headTick = 0;  // a body: the chart tick of its head
    CModelNode* node     = nullptr;  // owned by its lane group; null without the mesh
    bool        gone     = false;    // judged: released
    bool        held     = false;    // a long-note head held at the judge line
};

class CCtlNotesShow : public CCtlPicture {
public:
    static constexpr float   LANE_STEP        = 26.8f;
    static constexpr float   JUDGE_LINE       = 92.0f;
    static constexpr float   UNITS_A_TICK     = 0.8f;
    static constexpr float   DRAW_RANGE       = 120.0f;  // notes further from the line are not drawn
    static constexpr float   ROOT_SCALE       = 0.39375f;
    static constexpr int32_t MAX_MEASURES     = 500;
    static constexpr int32_t LANES            = 4;
    static constexpr uint32_t TEXTURE_FRAME_MS = 200;  // a texture list's frames step this often
    static constexpr const char* PACK         = "Datas\\3DNotes.bin";

    explicit CCtlNotesShow(bool showTime = false);
    ~CCtlNotesShow() override;

    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent);
    void BindNoteObject(CNewNote* note);
    // The song's chart ("x.ogg" -> "x.ogn") with the server's header. False for a name of 256
    // characters or more, a missing file, a difficulty outside 0..2 or of over 500 measures;
    // a damaged container or chart raises the engine's exception.
    bool LoadNote(const char* songPath, const char* unused1, const char* unused2,
                  const uint8_t* header);
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }
    void SetNodeScale(float scale) { m_nodeScale = scale; }
    // Moves the whole field from its view's place (the round board lowers it); set before
    // LoadNote, which places the field.
    void SetViewOffset(float x, float y, float z) { m_viewOffset = {x, y, z}; }
    void ResetEffects();
    void PlayComboEffect();
    void PlayPressMotion(int32_t lane);

    bool Render(CCtlSprite* parent) override;
    bool OnInput(const InputEvent& event) override;
    void Tick() override;
    void OnChildNotify(int32_t code, CCtlEventSink* sender, uint32_t data) override;
    void OnLaneEffect(int32_t lane);
    void OnJudgeEffect(int32_t lane, int32_t flag);
    void SetDragEnabled(bool on) { m_dragEnabled = on ? 1 : 0; }

    // The scroll and the notes' visibility for the note engine's position now; Render runs it.
    void UpdateField();

    static float LaneX(int32_t lane) { return static_cast<float>(lane) * LANE_STEP - 40.2f; }
    float        NoteDistance(int32_t measure, int32_t tick) const;
    float        GetGroupOffset() const { return m_groupOffset; }
    bool         IsLoaded() const { return m_loaded != 0; }
    int32_t      GetDirection() const { return m_direction; }
    const std::vector<SNotesShowNote>& GetNotes() const { return m_notes; }
    const std::vector<SNotesShowNote>& GetExtraNotes() const { return m_extraNotes; }
    bool         IsShowTime() const { return m_showTime != 0; }
    const CModelNode* GetJudgeLine(int32_t lane) const { return m_judgeLines[static_cast<size_t>(lane)]; }
    // The texture list a note at index k of n events in its measure animates over.
    static size_t NoteTextureList(uint32_t k, uint32_t n);
    // The note's place along the view relative to its judge line: 0 on its tick.
    float        DistanceToLine(const SNotesShowNote& note) const;
    bool         IsDrawn(const SNotesShowNote& note) const;
    float        GetPitch() const { return m_pitch; }
    float        GetYaw() const { return m_yaw; }
    float        GetZoom() const { return m_zoom; }
    // Where the field's root stands in its view, null before LoadNote.
    const CSceneNode* GetRoot() const { return m_root.get(); }
    const CEffectEmitter& GetLaneEffect(int32_t lane) const { return m_laneEffects[static_cast<size_t>(lane)]; }

private:
    void        BuildScene();
    CModelNode* NewModel(const std::string& mesh, const std::string& hierarchy) const;
    void        ReleaseScene();
    void        PlaceNote(SNotesShowNote& note);
    void        LoadTextureLists();
    void        ReleaseTextureLists();
    void        DropIfJudged(SNotesShowNote& note) const;  // it leaves the field

    DevRect                          m_layoutRect{};
    std::unique_ptr<CSceneNode>      m_root;
    std::array<CSceneNode*, LANES>   m_laneGroups{};
    CModelNode*                      m_board = nullptr;
    std::array<CModelNode*, LANES>   m_judgeLines{};
    std::vector<SNotesShowNote>      m_notes;
    std::vector<SNotesShowNote>      m_extraNotes;  // the show-time layer's second nodes
    CMotionResource*                 m_judgeMotion = nullptr;
    CMotionResource*                 m_extraMotion = nullptr;  // "fnotes.mot", "snotes2.mot"
    CHierarchyResource*              m_extraHierarchy = nullptr;  // "fnotes.hrc"
    // Texture handles: the notes by subdivision, the judge line's frames, the two long-note
    // lists (the bodies animate over the second).
    std::array<std::vector<uint32_t>, 3> m_noteTextures;
    std::vector<uint32_t>            m_judgeLineTextures;
    std::array<std::vector<uint32_t>, 2> m_longTextures;
    float                            m_pitch = 0, m_yaw = 0, m_zoom = 1.0f;
    float                            m_lastDx = 0, m_lastDy = 0, m_lastRightDy = 0;
    float                            m_rightGrabY = -1;
    float                            m_nodeScale   = 1.0f;
    std::array<float, 3>             m_viewOffset{};
    float                            m_tilt        = 0;
    uint8_t                          m_dragEnabled = 0;
    int32_t                          m_maxChannel  = 5;
    std::array<CEffectEmitter, LANES> m_laneEffects;
    std::array<CEffectEmitter, 2>    m_sideEffects;
    uint8_t                          m_loaded = 0;
    std::array<uint8_t, LANES>       m_pressShown{};
    uint8_t                          m_showTime   = 0;
    int32_t                          m_difficulty = 0;
    float                            m_speed      = 1.0f;
    int32_t                          m_direction  = 1;
    CNewNote*                        m_note       = nullptr;
    float                            m_groupOffset = 0;
    std::string                      m_chartPath;
};

}  // namespace Ctl2D
