#include "2DControl/UITime.h"

#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"

IUIMgr* g_pUIMgr = nullptr;

namespace {

ILocalTime*             s_uiClock = nullptr;
thread_local std::string t_picFolder;

}  // namespace

void SetUIClock(ILocalTime* clock) {
    s_uiClock = clock;
}

uint32_t UINowMs() {
    return s_uiClock != nullptr ? s_uiClock->GetTime() : ClockNowMs();
}

uint32_t UIFrameDeltaMs() {
    return s_uiClock != nullptr ? s_uiClock->GetFrameDelta() : 0;
}

const std::string& GetPicFolder() {
    return t_picFolder;
}

void SetPicFolder(std::string_view folder) {
    t_picFolder.assign(folder);
}
