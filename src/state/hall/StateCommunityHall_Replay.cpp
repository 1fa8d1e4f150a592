// The house television's stand-in: a replay named on the command line is played once the hall
// is reached, by the replay state of its play kind.

#include "gamedata/GameConfig.h"
#include "gamedata/room/ReplayFile.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall.h"

int32_t HallLauncherReplayState(CGameConfig& config) {
    if (config.m_replayName.empty() || config.m_replayAsked) {
        return 0;
    }
    config.m_replayAsked = true;
    const auto path = ReplayPathOfName(config.m_replayName);
    if (!path) {
        return 0;
    }
    const ReplayHeaderResult read = ReadReplayHeader(*path, REPLAY_TAGS_DANCE);
    if (read.status != ReplayReadStatus::Read) {
        MRV_LOG_WARNING("the replay %s cannot be played", path->string().c_str());
        return 0;
    }
    return ReplayPlayKind(read.header) == REPLAY_PLAY_KIND_BEAT_BATTLE ? STATE_REPLAY_KX
                                                                        : STATE_REPLAY;
}
