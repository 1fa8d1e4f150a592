// Any body under any chat, friend, channel-list or password-result id, into managers that keep
// what earlier inputs left; the word list comes from the input too now and then.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../gamedata/ChatFakes.h"
#include "gamedata/ChannelList.h"
#include "gamedata/ChatSysMgr.h"
#include "gamedata/FriendNameList.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/SecurityPassword.h"
#include "gamedata/WordFilter.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

constexpr uint16_t kIds[] = {
    MSG_CHAT_LINE,          MSG_CHAT_ROOM_LINE,         MSG_HOUSE_CHAT_LINE,
    MSG_FAMILY_ROOM_CHAT_LINE, MSG_WHISPER_LINE,        MSG_WHISPER_ECHO,
    MSG_FAMILY_CHAT_LINE,   MSG_CHAT_TIP,               MSG_SMALL_LOUDSPEAKER_LINE,
    MSG_BIG_LOUDSPEAKER_LINE, MSG_STAR_SPIRIT_GAIN,     MSG_INTIMACY_GAIN,
    MSG_LOUDSPEAKER_DIALOG, MSG_FRIEND_LIST,            MSG_FRIEND_ADDED,
    MSG_FRIEND_REMOVED,     MSG_CHANNEL_LIST,           MSG_SECURITY_PASSWORD_RESULT,
};

struct World {
    World() {
        CPlayerInfo me;
        SetText(me.nickname, "me");
        players.AddPlayer(me, true, true);
        chat.Attach(screen.Binding());
        CSecurityPassword::GetInstance().m_hasPassword = 1;
    }
    CPlayerInfoMgr  players;
    CFriendNameList friends;
    CChatSysMgr     chat;
    CChannelList    channels;
    FakeChatScreen  screen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        CWordFilter::SetList(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        CWordFilter filter;
        (void)filter.Filter("some chat text to mask");
        return 0;
    }
    CMsg msg(kIds[selector % std::size(kIds)]);
    msg.WriteData(data + 1, size - 1);
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_FRIEND_LIST:
        case MSG_FRIEND_ADDED:
        case MSG_FRIEND_REMOVED:
            world.friends.OnMsg(msg);
            break;
        case MSG_CHANNEL_LIST:
            world.channels.OnChannelList(msg);
            if (world.channels.GetServerCount() > 6) {
                world.channels.ClearChannels();
            }
            break;
        case MSG_SECURITY_PASSWORD_RESULT:
            CSecurityPassword::GetInstance().OnVerifyResult(msg);
            break;
        default:
            world.chat.OnMsg(msg);
            break;
    }
    return 0;
}
