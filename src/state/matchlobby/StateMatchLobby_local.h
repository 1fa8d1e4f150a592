#pragma once

// Small helpers shared by the match lobby's topic files: sending, boxes with answers that reach
// the lobby only while it lives, and the screen's named controls, each of which does nothing for
// a control that is not there.

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/hall/StateCommunityHall_local.h"

namespace matchlobby {

constexpr int32_t BOX_WAIT   = 0;
constexpr int32_t BOX_OK     = 1;
constexpr int32_t BOX_YES_NO = 3;
constexpr int32_t BOX_ASK    = 6;  // its listener gets 3 to accept

// The hall's helpers, so that one name means one helper wherever the state folders meet.
using hall::Box;
using hall::BoxGbk;
using hall::Find;
using hall::Named;
using hall::PlaySE;
using hall::Send;
using hall::Show;
using layerctl::ShowEnable;

// The name column's picture of a badge (200000..299999): its icon as the dress table names it,
// under "Item2D_PackUse\"; any other code, or one the table lacks, gives null.
std::string BadgePicture(int32_t badge);

}  // namespace matchlobby
