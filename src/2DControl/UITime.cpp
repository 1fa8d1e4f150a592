/*
 * Chooses the clock on each read: one set directly, else whatever the source returns at that
 * moment, else the client clock. It also holds the picture folder prefix, one copy per thread.
 */
#include "2DControl/UITime.h"

#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"

IUIMgr* g_pUIMgr = nullptr;

namespace {

ILocalTime*             s_uiClock = nullptr;
ILocalTime* (*s_uiClockSource)()  = nullptr;

ILocalTime* UIClock() {
    if (s_uiClock != nullptr) {
        return s_uiClock;
    }
    return s_uiClockSource != nullptr ? s_uiClockSource() : nullptr;
}
thread_local std::string t_picFolder;

}  // namespace

void SetUIClock(ILocalTime* clock) {
    s_uiClock = clock;
}

void SetUIClockSource(ILocalTime* (*source)()) {
    s_uiClockSource = source;
}

uint32_t UINowMs() {
    ILocalTime* const clock = UIClock();
    return clock != nullptr ? clock->GetTime() : ClockNowMs();
}

uint32_t UIFrameDeltaMs() {
    ILocalTime* const clock = UIClock();
    return clock != nullptr ? clock->GetFrameDelta() : 0;
}

const std::string& GetPicFolder() {
    return t_picFolder;
}

void SetPicFolder(std::string_view folder) {
    t_picFolder.assign(folder);
}

// Adds no separator, so the folder has to end in one: "Tips\" and "a.xml" give "Tips\a.xml", while
// "Tips" would give "Tipsa.xml".
std::string InPicFolder(std::string_view name) {
    std::string path;
    path.reserve(t_picFolder.size() + name.size());
    path.append(t_picFolder).append(name);
    return path;
}
