#pragma once

// The play seats' chat bubbles in the waiting room and the match rooms: two per seat
// ("Bubble1" to "Bubble12", the seat's first for a man's lines, its second for a woman's), made
// in code under one holder window of the screen. A seated figure carries the bubble of its
// player's gender; a line said shows over its head and goes after ten quiet seconds.
//
// The one rule: the holder owns the bubbles and their edit boxes, and the state owns the holder;
// a figure only borrows its bubble, so every figure lets go of it before the holder goes.

#include <array>
#include <cstdint>
#include <memory>

class CRoomAvatar;
namespace Ctl2D {
class CCtlChatBubble;
class CCtlStatic;
class CCtlWindow;
}  // namespace Ctl2D

class CSeatBubbles {
public:
    static constexpr int32_t  SEATS         = 6;
    static constexpr uint32_t MALE_COLOUR   = 0xff3958a7;
    static constexpr uint32_t FEMALE_COLOUR = 0xff7c0037;
    static constexpr uint32_t TEXT_LIMIT    = 50;
    static constexpr int32_t  MAX_ENTRIES   = 4;

    CSeatBubbles();
    ~CSeatBubbles();
    CSeatBubbles(const CSeatBubbles&)            = delete;
    CSeatBubbles& operator=(const CSeatBubbles&) = delete;

    // The twelve bubbles under a new holder in `root` (the screen's layer); false without one.
    bool Create(Ctl2D::CCtlWindow* root);
    void Release();

    // 0 the man's, 1 the woman's; null past the seats or before Create.
    Ctl2D::CCtlChatBubble* Get(int32_t seat, int32_t which) const;
    // Empties both of the seat's bubbles and gives the figure the one of its gender (returned).
    Ctl2D::CCtlChatBubble* BindSeat(int32_t seat, bool male, CRoomAvatar& figure);
    // Empties both of the seat's bubbles (the figure left or is going).
    void ClearSeat(int32_t seat);
    // Shows a bubble while it has something to show: lines said, or the own line being typed;
    // `figureShown` false hides it with its figure.
    static void ShowWhileSaying(Ctl2D::CCtlChatBubble* bubble, bool figureShown);

private:
    std::unique_ptr<Ctl2D::CCtlStatic>                       m_holder;
    std::array<std::array<Ctl2D::CCtlChatBubble*, 2>, SEATS> m_bubbles{};
};
