#pragma once

// One couple's heart display in the 3D scene, as lover mode and its replay show it: the big
// heart, its front hung on it, 41 small hearts hung on the front (0 the base heart, 1-20 the
// first member's side, 21-40 the second's) and the middle heart hung on the base heart. The
// billboards go child first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "avatar/BillboardAnim.h"
#include "platform/MrvMath.h"

constexpr uint32_t HEART_DISPLAY_HEARTS = 42;  // 41 small hearts and the middle heart
constexpr uint32_t HEART_DISPLAY_MIDDLE = 41;

struct CHeartDisplay {
    std::unique_ptr<CBillboardAnim>                                   big, front;
    std::array<std::unique_ptr<CBillboardAnim>, HEART_DISPLAY_HEARTS> hearts;

    // Builds the 44 billboards with the big heart at `at`; the small and middle hearts hidden.
    void   Build(const Vec3& at);
    void   Destroy();
    bool   Built() const { return big != nullptr && front != nullptr; }
    size_t BillboardCount() const;
    // The big heart and its front advance (100 ms frames); the front pauses between its loops
    // while the big heart stands at its first frame.
    void AnimateFrame();
    void AnimateHearts();  // all 42 hearts advance
};
