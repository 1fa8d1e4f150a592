/*
 * Looks an item code up in a table of inclusive code ranges: 102018 falls within 102017 to 102022
 * and gives 10 frames of 200 ms, while an unlisted code sets both values to 0.
 */
#include "ItemUseAnim.h"

namespace {

struct ItemUseAnimRow {
    int32_t firstCode;
    int32_t lastCode;
    int32_t frames;
    int32_t frameTimeMs;
};

constexpr ItemUseAnimRow kItemUseAnims[] = {
    {101314, 101314, 6, 400},  {102002, 102002, 8, 200},  {101317, 101317, 10, 200},
    {102001, 102001, 10, 200}, {102003, 102004, 10, 200}, {102017, 102022, 10, 200},
    {102025, 102025, 10, 200},
};

}  // namespace

int32_t SetItemUseAnim(int32_t itemCode, int32_t& frameTimeMs) {
    for (const ItemUseAnimRow& row : kItemUseAnims) {
        if (itemCode >= row.firstCode && itemCode <= row.lastCode) {
            frameTimeMs = row.frameTimeMs;
            return row.frames;
        }
    }
    frameTimeMs = 0;
    return 0;
}
