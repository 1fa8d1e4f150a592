// A couple's heart display: its billboards made from the "Hearts\" pictures and their frames.

#include "state/HeartDisplay.h"

#include "state/gameplay/StateGameplay_Lover.h"

namespace {

constexpr float   BIG_HEART_SIZE[2]    = {256, 256};
constexpr float   SMALL_HEART_SIZE[2]  = {16, 16};
constexpr float   MIDDLE_HEART_SIZE[2] = {32, 32};
constexpr int32_t HEART_FRAME_MS       = 100;

}  // namespace

void CHeartDisplay::Build(const Vec3& at) {
    Destroy();
    big = std::make_unique<CBillboardAnim>();
    big->Create("Hearts\\big_heart.an", BIG_HEART_SIZE, at.x, at.y, at.z, 0.3f, nullptr);
    big->SetLoop(true);
    front = std::make_unique<CBillboardAnim>();
    front->Create("Hearts\\big_heart_f.an", BIG_HEART_SIZE, 0, 0, -1, 1, big.get());
    front->SetLoop(true);
    for (uint32_t j = 0; j < HEART_DISPLAY_MIDDLE; ++j) {
        const auto offset = *PlayLoverHeartOffset(j);
        auto       heart  = std::make_unique<CBillboardAnim>();
        heart->Create("Hearts\\small_heart.an", SMALL_HEART_SIZE, offset[0], offset[1], -1, 1,
                      front.get());
        heart->SetVisible(false);
        heart->SetLoop(false);
        hearts[j] = std::move(heart);
    }
    auto middle = std::make_unique<CBillboardAnim>();
    middle->Create("Hearts\\middle_heart.an", MIDDLE_HEART_SIZE, 0, 47, -2, 1, hearts[0].get());
    middle->SetVisible(false);
    middle->SetLoop(false);
    hearts[HEART_DISPLAY_MIDDLE] = std::move(middle);
}

void CHeartDisplay::Destroy() {
    // Children before the billboards they hang on.
    hearts[HEART_DISPLAY_MIDDLE].reset();
    for (uint32_t j = 0; j < HEART_DISPLAY_MIDDLE; ++j) {
        hearts[j].reset();
    }
    front.reset();
    big.reset();
}

size_t CHeartDisplay::BillboardCount() const {
    size_t count = (big ? 1 : 0) + (front ? 1 : 0);
    for (const auto& heart : hearts) {
        count += heart ? 1 : 0;
    }
    return count;
}

void CHeartDisplay::AnimateFrame() {
    if (!Built()) {
        return;
    }
    big->Update(HEART_FRAME_MS, true, false);
    front->SetInterval(big->GetFrameIndex() == 0);
    front->Update(HEART_FRAME_MS, false, true);
}

void CHeartDisplay::AnimateHearts() {
    for (auto& heart : hearts) {
        if (heart)
            heart->Update(HEART_FRAME_MS, true, false);
    }
}
