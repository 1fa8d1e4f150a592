#pragma once

// Scroll bars: a value between a minimum and a maximum that the player changes with two arrow
// buttons, by dragging the thumb along the track, by clicking the track beside the thumb, or
// with the wheel. The vertical and the horizontal bar differ only in their axis; the slider
// (CtlSlider.h) shares the value model.
//
// Invariant: minimum <= position <= maximum while minimum <= maximum, and the thumb lies in
// [track start, track end - thumb extent]. No value maps through a division by zero: a range
// of one value or a track no longer than the thumb puts the thumb at the track start.

#include <cstdint>
#include <string>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlButton;
class CCtlPicture;

// The pictures of an arrow; empty names give an arrow without a picture.
struct ArrowPictures {
    std::string normal, hover, pushed, gray;
};

// The parts a layout gives a bar: its ButtonUL, ButtonDR and Handle elements.
struct ScrollBarParts {
    ArrowPictures up, down;
    std::string   handle;
};

class CCtlScrollBar : public CCtlStatic {
public:
    explicit CCtlScrollBar(bool vertical);
    ~CCtlScrollBar() override;

    int32_t GetType() const override { return CTL_SCROLLBAR; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;
    void    OnChildNotify(int32_t code, CCtlEventSink* sender, uint32_t data) override;

    void SetRange(int32_t minimum, int32_t maximum);
    // Stores the position and raises the moved flag; the next tick places the thumb.
    void SetPosition(int32_t position);
    void SetPageSize(int32_t page) { m_page = page; }
    void SetLineStep(int32_t line) { m_line = line; }
    void EnableWheel(bool on) { m_wheel = on; }
    void ScrollUL();
    void ScrollDR();

    int32_t      GetPosition() const { return m_pos; }
    int32_t      GetMinimum() const { return m_min; }
    int32_t      GetMaximum() const { return m_max; }
    int32_t      GetPageSize() const { return m_page; }
    bool         IsMoved() const { return m_moved; }
    CCtlButton*  GetUpButton() const { return m_up; }
    CCtlButton*  GetDownButton() const { return m_down; }
    CCtlPicture* GetHandle() const { return m_handle; }
    int32_t      GetTrackStart() const { return m_vertical ? m_trackStartY : m_trackStartX; }
    int32_t      GetTrackEnd() const { return m_vertical ? m_trackEndY : m_trackEndX; }
    int32_t      GetThumbPos() const;  // along the axis, in bar coordinates

    ValueListeners m_onPosition;  // the bar, the new position

protected:
    bool CreateArrow(const ArrowPictures& pictures, bool up);
    bool CreateHandleAt(const std::string& picture, const DevRect& rect);
    void BindParts(const char* picture, CCtlWindow* parent);
    // The value of a thumb coordinate; the minimum when the track is no longer than the thumb.
    virtual int32_t PosToValue(int32_t thumb) const;
    void            DragHandle(int32_t x, int32_t y);
    void            PlaceThumb(int32_t coordinate);
    int32_t         ThumbExtent() const;
    int32_t         ThumbFromValue() const;
    int32_t         Clamp(int64_t value) const;

    CCtlButton*  m_up     = nullptr;  // children of the bar
    CCtlButton*  m_down   = nullptr;
    CCtlPicture* m_handle = nullptr;
    bool         m_vertical;
    bool         m_moved       = false;
    int32_t      m_max         = 0;
    int32_t      m_min         = 0;
    int32_t      m_pos         = 0;
    int32_t      m_page        = 1;
    int32_t      m_line        = 1;
    bool         m_wheel       = false;
    int32_t      m_trackStartX = 0, m_trackStartY = 0;
    int32_t      m_trackEndX = 0, m_trackEndY = 0;
};

class CCtlScrollBarV : public CCtlScrollBar {
public:
    CCtlScrollBarV() : CCtlScrollBar(true) {}
    // With arrowsInset the track leaves room for the arrows inside the bar.
    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                const ScrollBarParts& parts, bool arrowsInset);
};

class CCtlScrollBarH : public CCtlScrollBar {
public:
    CCtlScrollBarH() : CCtlScrollBar(false) {}
    bool Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                const ScrollBarParts& parts);
};

}  // namespace Ctl2D
