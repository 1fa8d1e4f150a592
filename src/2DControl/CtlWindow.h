#pragma once

// A sprite that is a node of a control tree and carries an event sink. The children of a window
// form a list whose head is the most recently added child: drawing walks the list from the
// head, input serves the oldest child first. A window owns its children, except windows that
// belong elsewhere (a control's tooltip window shown in the tooltip layer), which are only
// unlinked when their parent goes. Every window is a mark a figure can carry over itself.

#include <cstdint>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlSprite.h"
#include "avatar/AvatarMarks.h"
#include "platform/RenderDevice.h"
#include "system/RenderSysD3D.h"

namespace Ctl2D {

class CCtlWindow : public CCtlSprite, public CCtlEventSink, public IAvatarMark {
public:
    // Combine flags: how a child takes its parent's matrix and colour.
    static constexpr int32_t COMBINE_MATRIX       = 1;
    static constexpr int32_t COMBINE_COLOUR       = 2;  // parent alpha, parent RGB x own RGB
    static constexpr int32_t COMBINE_ALPHA        = 4;  // parent alpha x own alpha, parent RGB
    static constexpr int32_t COMBINE_DEFAULT      = COMBINE_MATRIX | COMBINE_ALPHA;

    CCtlWindow();
    ~CCtlWindow() override;  // deletes the subtree and leaves the parent's list

    void Update() override;  // only while shown: the sink's Tick, the effects, the children
    bool Render(CCtlSprite* parent) override;
    virtual void SetAncestorsShown(bool shown);
    virtual void SetAncestorsEnabled(bool enabled);
    bool         IsShown() const override { return m_shown != 0; }
    void         Show(bool show) override;
    void         PlaceMark(float x, float y) override {
        m_x = x;
        m_y = y;
    }
    void ScaleMark(float scale) override {
        m_scaleX = scale;
        m_scaleY = scale;
    }
    void         Enable(bool enable) override;

    // The active mark of a window among windows that take turns (the chat and record panes),
    // and its emphasis, which the window passes on to its item controls (its children).
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    void SetEmphasis(bool on);
    bool IsEmphasised() const { return m_emphasis; }

    // Tree. AddChild unlinks a child that is linked elsewhere first.
    CCtlWindow* AddChild(CCtlWindow* child);
    void        RemoveFromParent();  // unlinks and clears the links
    void        DeleteChildren();    // children only
    void        DetachChildren();    // empties the list without deleting anything
    CCtlWindow* GetFirstChild() const { return m_firstChild; }
    CCtlWindow* GetNextSibling() const { return m_nextSibling; }
    CCtlWindow* GetParent() const { return m_parent; }
    bool        HasChildren() const { return m_firstChild != nullptr; }
    int32_t     GetLevel() const { return m_level; }
    // A window that belongs to someone else: its parent unlinks it instead of deleting it.
    void        SetOwnedElsewhere(bool elsewhere) { m_ownedElsewhere = elsewhere; }
    // A number no other window of the process had: it tells a window from a later one made in
    // the same memory.
    uint64_t    GetSerial() const { return m_serial; }

    void SetDepth(int32_t depth);
    void GetScreenPos(float xy[2]) const;
    void ScreenToLocal(float xy[2]) const;
    void RectToScreen(DevRect& rect) const;
    bool HitTest(int32_t x, int32_t y) const;
    bool HitTestTree(int32_t x, int32_t y) const;
    // Offers the event to this window's later siblings, this window and its subtree, the
    // oldest first; every eligible control sees it. True when one took it.
    bool DispatchInput(const InputEvent& event);

    // Mouse capture, process-wide: while a capture is active only the captured control and its
    // descendants keep it.
    bool        CaptureMouse();
    static void SetCaptureCandidate(CCtlEventSink* sink);
    static void SetCaptureActive(bool active);
    static bool IsCaptureActive();
    static CCtlEventSink* GetCaptureSink();
    static void ReleaseCapture(const CCtlEventSink* sink);  // when that sink holds it

    // Position and size from the rectangle and the picture (under the current picture folder).
    bool SetPictureRect(const char* picture, const DevRect* rect);

    int32_t     m_combine = COMBINE_DEFAULT;
    BlendFactor m_blendSource = BlendFactor::SrcAlpha;
    BlendFactor m_blendDest   = BlendFactor::InvSrcAlpha;

protected:
    void DrawSelf();

private:
    bool DispatchSiblings(const InputEvent& event);
    static uint64_t NextSerial();

    CCtlWindow* m_firstChild  = nullptr;
    CCtlWindow* m_nextSibling = nullptr;
    CCtlWindow* m_parent      = nullptr;
    int32_t     m_level       = 0;
    bool        m_ownedElsewhere = false;
    bool        m_active         = false;
    bool        m_emphasis       = false;
    uint64_t    m_serial         = NextSerial();
};

}  // namespace Ctl2D
