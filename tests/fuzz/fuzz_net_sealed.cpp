// The authenticated path: a real handshake with an in-process server, then frames sealed by the
// server from the fuzzer's bytes, opened by the client's session and handed to the central
// router, so the decrypted layer and everything behind it see what a hostile server can send.
// Behind the router stand the managers a client keeps (players, friends, items, catalogue,
// families, babies, songs, chat, partners, prizes, monsters, badges, house, room, the notices),
// made afresh for each input; what they send goes out through the client's connection, and a
// frame follows each read.
//
// Input: one byte choosing how the sealed stream is cut for delivery, then records of a u16
// body size, a u16 message id and the body.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeNetHandler.h"
#include "FuzzReadingState.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeStrip.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/family/BabyMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/FriendNameList.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/WireSession.h"
#include "state/IState.h"

namespace fuzz_net_sealed {

namespace {

// A folder of this run's own for the caches the managers store (the catalogue, the prizes, the
// server configuration), never the player's; it goes when the run ends.
class CRunFolder {
public:
    CRunFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marivo-fuzz-net-sealed-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            __builtin_trap();
        }
        m_path = pattern;
    }
    ~CRunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// What the router hands messages to, as the system root makes it. The catalogue, half an
// input's time to make and read by the router alone, is made for the inputs that send it pages.
struct CClientModel {
    CClientModel(const std::filesystem::path& cache, bool catalogue) {
        if (catalogue) {
            items.emplace().SetCacheDir(cache);
        }
        prizes.SetCacheDir(cache);
        songs.SetCacheDir(cache);
        chat.SetHooks(MakeChatHooks());
        monsters.InitMonsterBook();
        CPlayerInfo local;  // with a local record the players' readers run to their ends
        SetText(local.nickname, "fuzz");
        local.hasFamily = 1;
        players.AddPlayer(local, true, true);
    }

    CRoomData                   room;
    CHouseRoomData              house;
    CPlayerInfoMgr              players;
    CFriendNameList             friends;
    CFriendAddedQueue           friendsAdded;
    CMyItemList                 myItems;
    std::optional<CItemInfoMgr> items;
    CFamilyMgr                  family;
    CBabyMgr                    babies;
    CSongListMgr                songs;
    CChatSysMgr                 chat;
    CPartnerMgr                 partner;
    CActPrizeMgr                prizes;
    CMonsterHuntMgr             monsters{CMonsterHuntMgr::Role::Global};
    CAngelBadgeMgr              badges;
    CNoticeStrip                strip;
    CNoticeBoard                board;
    CBroadcastBanner            banner;
    CCallPopupMgr               calls;
};

struct CWorld {
    CWorld() {
        std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
        seed.fill(0x5E);
        identity = ServerIdentity::FromSeed(seed);
        auto net = std::make_unique<CFakeNetHandler>();
        link     = net.get();
        instance.SetNetHandler(std::move(net));
        link->Connect("127.0.0.1", 9000);
        GameLinks links;
        links.send = [](const CMsg& msg, int flag) {
            g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
        };
        SetGameLinks(std::move(links));
        mgr.SetStateFactory(STATE_LOGIN, [] { return std::make_unique<CFuzzReadingState>(); });
        mgr.RequestState(STATE_LOGIN);
        mgr.Update();
    }
    ~CWorld() { SetGameLinks({}); }

    CRunFolder                  folder;
    ServerIdentity              identity;
    CInstanceMgr                instance;
    CFakeNetHandler*            link = nullptr;
    CMrvUIMgr                   ui;
    CStateMgr                   mgr;
    std::optional<CClientModel> model;
};

uint16_t ReadU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWorld world;
    if (size < 1) {
        return 0;
    }
    world.model.reset();
    CSecurityPassword::GetInstance().ResetSession();
    world.link->sent.clear();
    world.link->flags.clear();
    const size_t cut = static_cast<size_t>(data[0]) * 64 + 1;  // 1 to 16,321 bytes a read
    ++data;
    --size;

    CWireSession         client;
    CWireSession         server(world.identity);
    std::vector<uint8_t> hello, answer, unused;
    std::vector<CMsg>    none;
    client.Start(hello);
    if (!server.Receive(hello.data(), hello.size(), answer, none) ||
        !client.Receive(answer.data(), answer.size(), unused, none) || !client.IsOpen()) {
        __builtin_trap();  // the handshake itself must always succeed
    }

    std::vector<uint8_t> stream;
    bool                 catalogue = false;
    while (size >= 4) {
        const size_t   bodySize = std::min<size_t>(ReadU16(data), MSG_MAX_BODY);
        const uint16_t id       = ReadU16(data + 2);
        catalogue = catalogue || id == MSG_CATALOGUE_OTHER || id == MSG_CATALOGUE_SETS ||
                    id == MSG_CATALOGUE_STAMP || id == MSG_CATALOGUE_PAGE;
        data += 4;
        size -= 4;
        const size_t take = std::min(bodySize, size);
        CMsg         msg(id);
        msg.WriteData(data, take);
        data += take;
        size -= take;
        if (!server.Seal(msg, stream)) {
            __builtin_trap();
        }
    }

    world.model.emplace(world.folder.Path(), catalogue);

    std::vector<CMsg> opened;
    for (size_t at = 0; at < stream.size(); at += cut) {
        const size_t n = std::min(cut, stream.size() - at);
        if (!client.Receive(stream.data() + at, n, unused, opened)) {
            __builtin_trap();  // every frame was sealed by the server: none may fail
        }
        for (CMsg& msg : opened) {
            msg.Clear();
            world.mgr.DispatchMessage(msg);
        }
        opened.clear();
        world.mgr.Update();
    }
    if (client.GetPartialBytes() != 0) {
        __builtin_trap();
    }
    // What the managers answered goes out sealed, as the client's connection sends it.
    std::vector<uint8_t> sent;
    for (const CMsg& msg : world.link->sent) {
        if (!client.Seal(msg, sent)) {
            __builtin_trap();
        }
    }
    return 0;
}

}  // namespace fuzz_net_sealed
