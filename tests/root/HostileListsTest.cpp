// A hostile server's long lists, sent over the wire as a server sends them and taken frame by
// frame through the router: channel user lists, mail lists and room invitations. Whatever comes,
// the lists stay within their limits, the players the client must keep stay known, and frames
// go on between the lists instead of one frame taking them all.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "FloodLists.h"
#include "MsgWriter.h"
#include "StateTestSupport.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"

namespace {

enum class ListKind {
    ChannelUsers,
    Mails,
    Invitations,
    FriendLists,
    FriendAnswers,
};

// Each list a state is given takes this long to apply, as a long one does: a pump hands over
// messages for 20 ms, so at most three reach the client in one frame.
constexpr uint32_t WORK_MS            = 8;
constexpr size_t   MOST_LISTS_A_FRAME = 3;

CMsg Invitation(int32_t n) {
    return MsgWriter(MSG_ROOM_INVITE)
        .str("host" + std::to_string(n))
        .u8(static_cast<uint8_t>(n % 200))
        .u8(0)
        .Get();
}

CPlayerInfo Named(const char* nickname) {
    CPlayerInfo record;
    SetText(record.nickname, nickname);
    return record;
}

class HostileLists : public CClientFixture {
protected:
    void SetUp() override {
        Connect();
        GameLinks links;  // the players' requests go out, as a real client's do
        links.send = [this](const CMsg& msg, int flag) {
            m_instance->GetNetHandler()->Send(msg, flag);
        };
        SetGameLinks(std::move(links));
        m_mgr->RegisterRouter();
        AddState(3, [this](CTestState& state) {
            state.m_onMessage = [this](CMsg& msg) { OnStateMessage(msg); };
        });
        EnterState(3);
    }

    void TearDown() override { SetGameLinks({}); }

    // What every screen does with a mail list, and the cost of a long list in time.
    void OnStateMessage(CMsg& msg) {
        if (msg.GetID() == MSG_ROOM_INVITE_RESULT) {
            m_endSeen = true;
            return;
        }
        ++m_listsThisFrame;
        if (msg.GetID() == MSG_MAIL_LIST) {
            PutMailList(msg);
        } else if (msg.GetID() == MSG_ROOM_INVITE) {
            ++m_invitationsThisFrame;
            ++m_invitations;
        }
        m_clock.Advance(WORK_MS);
    }

    // Frames, each a pump and an update, until the end marker sent after the lists has arrived
    // and no invitation waits. The server's side reads what the client sends meanwhile.
    void RunFrames() {
        ASSERT_TRUE(m_peer->Send(CMsg(MSG_ROOM_INVITE_RESULT)));
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_WAIT_MS);
        while ((!m_endSeen || m_mgr->CountWaitingInvitations() > 0) &&
               std::chrono::steady_clock::now() < deadline) {
            m_listsThisFrame       = 0;
            m_invitationsThisFrame = 0;
            m_instance->GetNetHandler()->Pump();
            m_mostListsInAPump = std::max(m_mostListsInAPump, m_listsThisFrame);
            m_mgr->Update();
            m_mostInvitationsInAFrame = std::max(m_mostInvitationsInAFrame, m_invitationsThisFrame);
            m_framesWithLists += m_listsThisFrame > 0 ? 1 : 0;
            m_mostWaiting = std::max(m_mostWaiting, m_mgr->CountWaitingInvitations());
            CMsg request;
            while (m_peer->Receive(request, 0)) {
            }
            m_events.Take();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(m_endSeen) << "the lists were not all taken in time";
    }

    CPlayerInfoMgr m_players;
    CMailCache     m_mails;
    bool           m_endSeen                 = false;
    size_t         m_listsThisFrame          = 0;
    size_t         m_invitationsThisFrame    = 0;
    size_t         m_invitations             = 0;
    size_t         m_mostListsInAPump        = 0;
    size_t         m_mostInvitationsInAFrame = 0;
    size_t         m_mostWaiting             = 0;
    size_t         m_framesWithLists         = 0;

    CFriendNameList m_friendNames;  // the router hands it the friend messages
};

// The known players marked as friends.
size_t CountFriends(CPlayerInfoMgr& players) {
    size_t                   count = 0;
    CPlayerInfoMgr::Iterator it;
    for (CPlayerInfo* p = players.First(it); p != nullptr; p = players.Next(it)) {
        count += p->isFriend != 0 ? 1 : 0;
    }
    return count;
}

struct ListCase {
    const char* name;
    ListKind    kind;
    int32_t     lists;
    int32_t     perList;
    bool        fresh;  // every list new names or ids; else the same list again and again
};

class HostileListsTable : public HostileLists, public testing::WithParamInterface<ListCase> {};

TEST_P(HostileListsTable, ListsStayBoundedTheKeptPlayersStayAndFramesGoOnBetweenThem) {
    const ListCase& c     = GetParam();
    CPlayerInfo     local = Named("Me");
    SetText(local.loverName, "Love");
    m_players.AddPlayer(local, true, true);
    CPlayerInfo pal = Named("Pal");
    pal.isFriend    = 1;
    m_players.AddPlayer(pal, false, false);
    m_players.AddPlayer(Named("Love"), false, false);

    for (int32_t list = 0; list < c.lists; ++list) {
        const int32_t first = c.fresh ? list * c.perList : 0;
        switch (c.kind) {
            case ListKind::ChannelUsers:
                ASSERT_TRUE(m_peer->Send(ChannelUsers(first, c.perList)));
                break;
            case ListKind::Mails:
                ASSERT_TRUE(m_peer->Send(MailList(first, c.perList)));
                break;
            case ListKind::Invitations:
                ASSERT_TRUE(m_peer->Send(Invitation(list)));
                break;
            case ListKind::FriendLists:
                ASSERT_TRUE(m_peer->Send(FriendList(first, c.perList)));
                break;
            case ListKind::FriendAnswers:
                ASSERT_TRUE(m_peer->Send(FriendAdded(list)));
                break;
        }
    }
    RunFrames();

    EXPECT_LE(m_mostListsInAPump, MOST_LISTS_A_FRAME) << "a pump kept going past its time";
    const size_t sent  = static_cast<size_t>(c.fresh ? c.lists * c.perList : c.perList);
    const size_t lists = static_cast<size_t>(c.lists);
    switch (c.kind) {
        case ListKind::ChannelUsers: {
            EXPECT_GE(m_framesWithLists, (lists + MOST_LISTS_A_FRAME - 1) / MOST_LISTS_A_FRAME);
            const size_t known = m_players.CountKnownPlayers();
            if (sent + 3 <= CPlayerInfoMgr::KNOWN_PLAYER_LIMIT) {
                EXPECT_EQ(known, sent + 3) << "every name sent and the three of our own";
            } else {
                EXPECT_LE(known, CPlayerInfoMgr::KNOWN_PLAYER_LIMIT);
                EXPECT_GE(known, CPlayerInfoMgr::KNOWN_PLAYER_LIMIT * 9 / 10);
            }
            EXPECT_EQ(m_players.GetLocalPlayer(), m_players.FindPlayer("ME"));
            EXPECT_NE(m_players.FindPlayer("pal"), nullptr) << "a friend is always kept";
            EXPECT_NE(m_players.FindPlayer("love"), nullptr) << "the lover is always kept";
            const std::string newest = "USER" + std::to_string(sent - 1);
            EXPECT_NE(m_players.FindPlayer(newest), nullptr) << "the newest name is known";
            break;
        }
        case ListKind::Mails:
            EXPECT_GE(m_framesWithLists, (lists + MOST_LISTS_A_FRAME - 1) / MOST_LISTS_A_FRAME);
            EXPECT_EQ(m_mails.Count(), std::min(sent, MAIL_CACHE_LIMIT));
            EXPECT_NE(m_mails.Find(static_cast<int32_t>(sent) - 1), nullptr)
                << "the newest mail is kept";
            EXPECT_EQ(m_mails.Find(0) != nullptr, sent <= MAIL_CACHE_LIMIT)
                << "the oldest goes past the limit";
            break;
        case ListKind::Invitations:
            EXPECT_EQ(m_mostInvitationsInAFrame, 1u) << "one message box a frame";
            EXPECT_LE(m_mostWaiting, CStateMgr::INVITATIONS_WAITING);
            EXPECT_GT(m_invitations, CStateMgr::INVITATIONS_WAITING) << "the newest are shown";
            EXPECT_LT(m_invitations, lists) << "the oldest waiting were dropped";
            break;
        case ListKind::FriendLists:
        case ListKind::FriendAnswers: {
            // The friends stay within their limit (Pal is a friend of no list), the former
            // lists' names are forgotten as strangers, and the kept players stay.
            const size_t limit = CPlayerInfoMgr::FRIEND_LIMIT;
            EXPECT_EQ(CountFriends(m_players), std::min(sent, limit) + 1);
            EXPECT_EQ(static_cast<size_t>(m_friendNames.GetCount()), std::min(sent, limit));
            EXPECT_LE(m_players.CountKnownPlayers(), CPlayerInfoMgr::KNOWN_PLAYER_LIMIT + limit);
            EXPECT_EQ(m_players.GetLocalPlayer(), m_players.FindPlayer("ME"));
            EXPECT_NE(m_players.FindPlayer("pal"), nullptr) << "a friend is always kept";
            EXPECT_NE(m_players.FindPlayer("love"), nullptr) << "the lover is always kept";
            const std::string newest =
                c.kind == ListKind::FriendLists
                    ? "f" + std::to_string(c.fresh ? (c.lists - 1) * c.perList : 0)
                    : "added" + std::to_string(std::min(sent, limit) - 1);
            ASSERT_NE(m_players.FindPlayer(newest), nullptr) << newest;
            EXPECT_EQ(m_players.FindPlayer(newest)->isFriend, 1);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HostileListsTable,
    testing::Values(ListCase{"new names past the limit", ListKind::ChannelUsers, 12, 2000, true},
                    ListCase{"full lists of new names", ListKind::ChannelUsers, 5, 2200, true},
                    ListCase{"one list again and again", ListKind::ChannelUsers, 20, 2000, false},
                    ListCase{"new mails past the limit", ListKind::Mails, 15, 1000, true},
                    ListCase{"one mail list again and again", ListKind::Mails, 20, 1000, false},
                    ListCase{"a flood of invitations", ListKind::Invitations, 400, 1, true},
                    ListCase{"friend lists of new names", ListKind::FriendLists, 12, 2500, true},
                    ListCase{"one friend list again", ListKind::FriendLists, 6, 2500, false},
                    ListCase{"friend answers past the limit", ListKind::FriendAnswers, 2300, 1,
                             true}),
    [](const testing::TestParamInfo<ListCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
