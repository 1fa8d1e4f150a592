// A hostile server's long lists, sent over the wire as a server sends them and taken frame by
// frame through the router: channel user lists, mail lists and room invitations. Whatever comes,
// the lists stay within their limits, the players the client must keep stay known, and frames
// go on between the lists instead of one frame taking them all.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "FloodLists.h"
#include "HeldBytes.h"
#include "MsgWriter.h"
#include "StateTestSupport.h"
#include "dialog/lobby/InviteDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"

namespace {

enum class ListKind {
    ChannelUsers,
    Mails,
    Invitations,
    InviteDialogUsers,  // the room's invitation dialog, open while the lists come
    FriendLists,
    FriendAnswers,
};

// Each list a state is given takes this long to apply, as a long one does: a pump hands over
// messages for 20 ms, so at most three reach the client in one frame.
constexpr uint32_t WORK_MS            = 8;
constexpr size_t   MOST_LISTS_A_FRAME = 3;

// A real server drops a player who leaves three of its keep-alives unanswered: at one a second
// and frames of 50 ms, an answer may wait 60 frames at most.
constexpr size_t KEEP_ALIVE_FRAMES = 60;
// What a flood may leave held: the lists up to their limits (the known players' 10,000 records
// alone are some 30 MB), well below what one list unbounded holds after these floods.
constexpr int64_t HELD_MARGIN_BYTES = int64_t{48} << 20;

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
        m_heldBefore = static_cast<int64_t>(HeldBytes());
    }

    void TearDown() override { SetGameLinks({}); }

    // What every screen does with a mail list, and the cost of a long list in time.
    void OnStateMessage(CMsg& msg) {
        if (msg.GetID() == MSG_ROOM_INVITE_RESULT) {
            m_endSeen = true;
            return;
        }
        if (msg.GetID() == MSG_KEEP_ALIVE) {
            return;  // the router answers it; no screen takes it
        }
        ++m_listsThisFrame;
        if (msg.GetID() == MSG_MAIL_LIST) {
            PutMailList(msg);
        } else if (msg.GetID() == MSG_ROOM_INVITE) {
            ++m_invitationsThisFrame;
            ++m_invitations;
        }
        if (m_inviteDlg != nullptr && msg.GetID() == MSG_CHANNEL_USERS) {
            msg.Clear();
            m_inviteDlg->OnMsg(&msg);
        }
        m_clock.Advance(WORK_MS);
    }

    // Frames, each a pump and an update, until the end marker sent after the lists has arrived,
    // no invitation waits and the server has heard the answers to its keep-alives: one sent
    // behind the lists while the client still has them all to take, one once they are taken.
    // What the client sends is read each frame up to a marker, so an answer counts in the frame
    // it went. Every flood then leaves no more than a margin held.
    void RunFrames() {
        ASSERT_TRUE(m_peer->Send(CMsg(MSG_KEEP_ALIVE)));
        ASSERT_TRUE(m_peer->Send(CMsg(MSG_ROOM_INVITE_RESULT)));
        size_t     keepAlives = 1;
        size_t     answers    = 0;
        size_t     frame      = 0;
        size_t     askedFrame = 0;  // the frame the last keep-alive went after
        size_t     slowest    = 0;  // the most frames a keep-alive waited for its answer
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_WAIT_MS);
        while ((!m_endSeen || m_mgr->CountWaitingInvitations() > 0 || answers < keepAlives) &&
               std::chrono::steady_clock::now() < deadline) {
            ++frame;
            m_listsThisFrame       = 0;
            m_invitationsThisFrame = 0;
            m_instance->GetNetHandler()->Pump();
            m_mostListsInAPump = std::max(m_mostListsInAPump, m_listsThisFrame);
            m_mgr->Update();
            m_mostInvitationsInAFrame = std::max(m_mostInvitationsInAFrame, m_invitationsThisFrame);
            m_framesWithLists += m_listsThisFrame > 0 ? 1 : 0;
            m_mostWaiting = std::max(m_mostWaiting, m_mgr->CountWaitingInvitations());
            for (const uint16_t id : SentByClient()) {
                if (id == MSG_KEEP_ALIVE_ACK) {
                    ++answers;
                    slowest = std::max(slowest, frame - askedFrame);
                }
            }
            if (m_endSeen && m_mgr->CountWaitingInvitations() == 0 && keepAlives == 1 &&
                answers == 1) {
                ASSERT_TRUE(m_peer->Send(CMsg(MSG_KEEP_ALIVE)));
                keepAlives = 2;
                askedFrame = frame;
            }
            m_events.Take();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(m_endSeen) << "the lists were not all taken in time";
        EXPECT_EQ(keepAlives, 2u) << "the keep-alive sent behind the lists was not answered";
        EXPECT_EQ(answers, keepAlives) << "one answer to each keep-alive";
        EXPECT_LE(slowest, KEEP_ALIVE_FRAMES) << "a real server would drop the player";
        const int64_t held = static_cast<int64_t>(HeldBytes()) - m_heldBefore;
        EXPECT_LE(held, HELD_MARGIN_BYTES) << "the flood left " << (held >> 20) << " MB held";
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
    int64_t        m_heldBefore              = 0;  // what the fixture holds before the flood

    std::unique_ptr<CInviteDlg> m_inviteDlg;  // open for the invitation dialog's lists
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
            case ListKind::InviteDialogUsers:
                if (!m_inviteDlg) {
                    m_inviteDlg = std::make_unique<CInviteDlg>();
                }
                // New names come as the parts of one list; the same names as whole lists.
                ASSERT_TRUE(
                    m_peer->Send(InviteUsers(first, c.perList, c.fresh && list + 1 < c.lists)));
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
        case ListKind::InviteDialogUsers: {
            const std::vector<InviteUser>& users = m_inviteDlg->GetUsers();
            EXPECT_EQ(users.size(), std::min(sent, CInviteDlg::USER_LIMIT))
                << "each whole list replaces the last, up to the limit";
            const bool hasFirst = std::any_of(users.begin(), users.end(), [](const InviteUser& u) {
                return u.nickname == "guest0";
            });
            EXPECT_TRUE(hasFirst) << "a list past the limit keeps its first users";
            break;
        }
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
                    ListCase{"invitation dialog lists again and again", ListKind::InviteDialogUsers,
                             20, 2000, false},
                    ListCase{"an invitation dialog list past the limit",
                             ListKind::InviteDialogUsers, 6, 2000, true},
                    ListCase{"friend lists of new names", ListKind::FriendLists, 12, 2500, true},
                    ListCase{"one friend list again", ListKind::FriendLists, 6, 2500, false},
                    ListCase{"friend answers past the limit", ListKind::FriendAnswers, 2300, 1,
                             true}),
    [](const testing::TestParamInfo<ListCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// --- the roommate board's posts (taken as the hall takes them) and the agency's star lists
// (taken by the player data wherever the player is) ---

enum class BoardKind { RoommatePosts, StarLists };

struct BoardCase {
    const char* name;
    BoardKind   kind;
    int32_t     lists;
    int32_t     perList;
    bool        fresh;  // every list new posts or stars; else the same list again and again
};

class HostileBoardLists : public HostileLists, public testing::WithParamInterface<BoardCase> {
protected:
    void SetUp() override {
        HostileLists::SetUp();
        AddState(4, [this](CTestState& state) {
            state.m_onMessage = [this](CMsg& msg) {
                if (msg.GetID() == MSG_COHABIT_POSTS) {
                    m_posts.PutPostList(msg, "Me");
                }
                OnStateMessage(msg);
            };
        });
        EnterState(4);
    }

    CPostCache     m_posts;
    CVevivStarData m_stars;
};

TEST_P(HostileBoardLists, PostsAndStarsStayWithinTheirLimitsKeepingWhatTheyShould) {
    const BoardCase& c = GetParam();
    m_players.AddPlayer(Named("Me"), true, true);
    for (int32_t list = 0; list < c.lists; ++list) {
        const int32_t first = c.fresh ? list * c.perList : 0;
        ASSERT_TRUE(m_peer->Send(c.kind == BoardKind::RoommatePosts
                                     ? RoommatePosts(first, c.perList)
                                     : StarList(first, c.perList)));
    }
    RunFrames();

    EXPECT_LE(m_mostListsInAPump, MOST_LISTS_A_FRAME) << "a pump kept going past its time";
    const size_t  sent   = static_cast<size_t>(c.fresh ? c.lists * c.perList : c.perList);
    const int32_t newest = static_cast<int32_t>(sent) - 1;
    switch (c.kind) {
        case BoardKind::RoommatePosts: {
            ASSERT_EQ(static_cast<size_t>(m_posts.Count()), std::min(sent, POST_CACHE_LIMIT));
            EXPECT_EQ(m_posts.GetAt(m_posts.Count() - 1)->postId, newest) << "the newest is kept";
            PostRecord oldest;
            oldest.postId = 0;
            EXPECT_EQ(m_posts.Find(oldest) != nullptr, sent <= POST_CACHE_LIMIT)
                << "the oldest goes past the limit";
            break;
        }
        case BoardKind::StarLists:
            EXPECT_EQ(static_cast<size_t>(m_stars.GetStarCount("Me")),
                      std::min(sent, CVevivStarData::STAR_LIMIT));
            EXPECT_NE(m_stars.FindStarById(0), nullptr) << "what came first is kept";
            EXPECT_EQ(m_stars.FindStarById(newest) != nullptr, sent <= CVevivStarData::STAR_LIMIT)
                << "new stars past the limit are refused";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, HostileBoardLists,
    testing::Values(
        BoardCase{"new roommate posts past the limit", BoardKind::RoommatePosts, 20, 2000, true},
        BoardCase{"one post list again and again", BoardKind::RoommatePosts, 20, 1500, false},
        BoardCase{"new stars past the limit", BoardKind::StarLists, 20, 1000, true},
        BoardCase{"one star list again and again", BoardKind::StarLists, 20, 800, false}),
    [](const testing::TestParamInfo<BoardCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// --- owned items and family lists ---------------------------------------------------------------
// A server that answers every next-page request with another full page of new items, and one
// that pushes family search results nobody asked for or answers one clubhouse ask with endless
// parts of visitors. The client stops asking, keeps what came within the limits, and frames go
// on between the lists.

enum class OwnedListKind { ItemPages, UnaskedSearches, AskedVisitors };

struct OwnedListCase {
    const char*   name;
    OwnedListKind kind;
    int32_t       lists;
    int32_t       perList;
};

class HostileOwnedLists : public HostileLists, public testing::WithParamInterface<OwnedListCase> {
protected:
    // Answers each next-page request with a page of new items until the client asks no more;
    // the client's asks are counted as it sends them (the frames read and drop them on the
    // server's side), so the last one is never waited for.
    void AnswerEveryPage(int32_t perPage, int32_t mostPages) {
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            m_asks += msg.GetID() == MSG_ITEM_LIST_NEXT ? 1 : 0;
            m_instance->GetNetHandler()->Send(msg, flag);
        };
        SetGameLinks(std::move(links));
        int32_t next = 0;
        ASSERT_TRUE(m_peer->Send(OwnedItemPage(next, perPage, 1, 1)));
        for (m_pages = 1; m_pages <= mostPages; ++m_pages) {
            next += perPage;
            const size_t asked = m_asks;
            m_endSeen          = false;
            RunFrames();  // the page, then the end marker: any ask for the next was sent
            if (m_asks == asked) {
                return;
            }
            ASSERT_TRUE(m_peer->Send(OwnedItemPage(next, perPage, 0, 1)));
        }
    }

    CMyItemList m_items;
    CFamilyMgr  m_family;
    int32_t     m_pages = 0;
    size_t      m_asks  = 0;
};

TEST_P(HostileOwnedLists, TheAskingStopsTheListsStayBoundedAndFramesGoOn) {
    const OwnedListCase& c = GetParam();
    switch (c.kind) {
        case OwnedListKind::ItemPages:
            AnswerEveryPage(c.perList, c.lists);
            EXPECT_LT(m_pages, c.lists) << "the client kept asking";
            EXPECT_LE(m_pages, CMyItemList::OWNED_ITEM_PAGE_LIMIT);
            EXPECT_EQ(m_items.items.size(), CMyItemList::OWNED_ITEM_LIMIT) << "what came stays";
            EXPECT_EQ(m_items.items.front().code, 0);
            break;
        case OwnedListKind::UnaskedSearches:
            for (int32_t list = 0; list < c.lists; ++list) {
                ASSERT_TRUE(m_peer->Send(FamilySearchResults(list * c.perList, c.perList, 0)));
            }
            RunFrames();
            EXPECT_TRUE(m_family.m_searchResults.empty()) << "nobody searched";
            break;
        case OwnedListKind::AskedVisitors:
            m_family.Ask(FamilyList::RoomPlayers);
            for (int32_t list = 0; list < c.lists; ++list) {
                const uint8_t more = list + 1 < c.lists ? 1 : 0;
                ASSERT_TRUE(m_peer->Send(FamilyVisitors(list * c.perList, c.perList, more)));
            }
            ASSERT_TRUE(m_peer->Send(FamilyVisitors(0, c.perList, 0)));  // unasked, after
            RunFrames();
            EXPECT_EQ(m_family.m_roomPlayers.size(), CFamilyMgr::LIST_LIMIT);
            EXPECT_EQ(m_family.m_roomPlayersMore, 0) << "the list came whole";
            EXPECT_LE(m_players.CountKnownPlayers(), CPlayerInfoMgr::KNOWN_PLAYER_LIMIT);
            break;
    }
    EXPECT_LE(m_mostListsInAPump, MOST_LISTS_A_FRAME) << "a pump kept going past its time";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HostileOwnedLists,
    testing::Values(
        OwnedListCase{"item pages without end", OwnedListKind::ItemPages, 100, 4000},
        OwnedListCase{"unasked family searches", OwnedListKind::UnaskedSearches, 200, 2500},
        OwnedListCase{"endless parts of visitors", OwnedListKind::AskedVisitors, 200, 3900}),
    [](const testing::TestParamInfo<OwnedListCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
