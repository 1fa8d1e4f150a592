#include "dialog/PromoterRefusal.h"

#include <array>

#include "dialog/IUIHost.h"
#include "platform/Gbk.h"

namespace {

constexpr std::array<const char*, 6> REFUSALS = {
    "学员已满",
    "该玩家不是玛利沃推广员",
    "被申请玩家需处于同一频道中",
    "只有距离第一次登录2个月内的玩家才能作为学员",
    "不满足学员条件",
    "您只能加入一个推广员系统",
};

}  // namespace

const char* PromoterRefusalText(int32_t code) {
    if (code < 1 || code > static_cast<int32_t>(REFUSALS.size())) {
        return nullptr;
    }
    return REFUSALS[code - 1];
}

void ShowPromoterRefusal(int32_t code) {
    const char* const text = PromoterRefusalText(code);
    if (text != nullptr && CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->SetMessageString(Gbk(text));
    }
}
