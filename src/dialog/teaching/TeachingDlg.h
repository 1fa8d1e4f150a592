#pragma once

// The tutorial's lesson choice, opened by the server selection: four teachers stand in their
// views and dance while the pointer rests on their lesson, the lessons passed carry a mark and
// those not yet open lie under a dark cover. A chosen lesson's teacher dances it once, then the
// key page shows the tutorial's keys; "next" confirms (result 0), "prev" goes back to the
// lessons, "Quit", "Close" and Escape cancel (result 4).
//
// The one rule: only a lesson up to the furthest one reached (the settings' furthest-lesson
// byte) can be hovered or chosen, and the dialog never writes a lesson outside 0..3.
//
// Confirming puts the tutorial's keys in place of the player's own four-key layout; the layout
// is kept in the settings record first and the tutorial state puts it back when it ends.

#include <array>
#include <cstdint>
#include <memory>

#include "dialog/DialogBase.h"

namespace Ctl2D {
class CCtlAvtShow;
class CCtlEventSink;
class CCtlWindow;
}  // namespace Ctl2D

// The four teachers of the lesson views: built into the views, each dancing its lesson's
// motion or resting on the motion's first frame. The views' own, or a test's.
class ITeachingFigures {
public:
    virtual ~ITeachingFigures() = default;

    virtual void Build(const std::array<Ctl2D::CCtlAvtShow*, 4>& views) = 0;
    virtual void Dance(int32_t lesson)                                 = 0;  // from the start
    virtual void Rest(int32_t lesson)                                  = 0;  // first frame, held
    virtual bool IsDancing(int32_t lesson) const                       = 0;
};

class CTeachingDlg : public CDialogBase {
public:
    static constexpr int32_t     LESSONS          = 4;
    static constexpr uint8_t     RESULT_CONFIRMED = 0;
    static constexpr uint8_t     RESULT_CANCELLED = 4;
    static constexpr const char* LAYOUT           = "TeachingDlg\\TeachingDlg.xml";
    // A, S, W, D, then the four arrows (DirectInput codes).
    static constexpr std::array<uint8_t, 8> TUTORIAL_KEYS = {30, 31, 17, 32, 203, 208, 200, 205};

    // Null figures: the teachers of the sample avatar and motion packs.
    explicit CTeachingDlg(std::unique_ptr<ITeachingFigures> figures = nullptr);
    ~CTeachingDlg() override;

    void OnOpened() override;      // the views show once the opening has ended
    void OnTransition() override;  // and hide while an animation runs
    void Create() override;
    void Update() override;
    void Cancel() override;

    // What the player does, as the controls call it.
    void Hover(int32_t lesson, bool entered);
    void Choose(int32_t lesson);
    void Back();
    void Confirm();
    void Quit();

    uint8_t GetResult() const { return m_result; }
    bool    IsLessonChosen() const { return m_chosen != 0; }

    // The figures of the sample packs.
    static std::unique_ptr<ITeachingFigures> MakeViewFigures();

private:
    void    ShowViews(bool shown) const;
    void    EnableButtons() const;
    uint8_t Furthest() const;
    int32_t LessonOf(const Ctl2D::CCtlEventSink* sender, Ctl2D::CCtlEventSink* const (&list)[LESSONS]) const;

    void OnHover(Ctl2D::CCtlEventSink* sender, int32_t event);
    void OnLessonClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data);
    void OnQuitClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data);
    void OnPrevClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data);
    void OnNextClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data);

    std::unique_ptr<ITeachingFigures> m_figures;
    Ctl2D::CCtlWindow*                m_lessonPage = nullptr;
    Ctl2D::CCtlWindow*                m_keyPage    = nullptr;
    std::array<Ctl2D::CCtlAvtShow*, LESSONS> m_views{};
    Ctl2D::CCtlEventSink* m_hovers[LESSONS]  = {};
    Ctl2D::CCtlEventSink* m_buttons[LESSONS] = {};
    uint8_t               m_result           = RESULT_CANCELLED;
    uint8_t               m_chosen           = 0;
};

// The teacher of each lesson: built as a player record wearing these items in slots 0..5.
struct TeachingTeacher {
    uint8_t     male;
    int32_t     items[6];
    const char* motion;  // the lesson's dance in the choice dialog
};
const TeachingTeacher& TeachingTeacherOf(int32_t lesson);  // lessons 0..3
