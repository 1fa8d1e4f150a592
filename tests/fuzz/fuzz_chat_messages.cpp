// Any bodies under the chat, friend, channel-list and password-result ids, one after another
// into managers built for the input, so a message meets what the ones before it left; the word
// list comes from the input too now and then. Nothing outlives an input: the leak checker sees
// what any one input leaks (managers kept across inputs grew without leaking, and libFuzzer
// turned the check off).
//
// Input: messages, each a selector byte, a length byte and that many body bytes (the last may
// be cut short).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../gamedata/ChatFakes.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_chat_messages {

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
    FakeChatScreen  screen;  // outlives the chat attached to it
    CPlayerInfoMgr  players;
    CFriendNameList friends;
    CChatSysMgr     chat;
    CChannelList    channels;
};

// One message of the input into the world.
void Deliver(World& world, uint8_t selector, const uint8_t* body, size_t size) {
    if (selector == 0xFF) {
        CWordFilter::SetList(std::string_view(reinterpret_cast<const char*>(body), size));
        CWordFilter filter;
        (void)filter.Filter("some chat text to mask");
        return;
    }
    CMsg msg(kIds[selector % std::size(kIds)]);
    msg.WriteData(body, size);
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_FRIEND_LIST:
        case MSG_FRIEND_ADDED:
        case MSG_FRIEND_REMOVED:
            world.friends.OnMsg(msg);
            break;
        case MSG_CHANNEL_LIST:
            world.channels.OnChannelList(msg);
            break;
        case MSG_SECURITY_PASSWORD_RESULT:
            CSecurityPassword::GetInstance().OnVerifyResult(msg);
            break;
        default:
            world.chat.OnMsg(msg);
            break;
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World  world;
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t selector = data[at];
        const size_t  length   = std::min<size_t>(data[at + 1], size - at - 2);
        Deliver(world, selector, data + at + 2, length);
        at += 2 + length;
    }
    return 0;
}

}  // namespace fuzz_chat_messages
