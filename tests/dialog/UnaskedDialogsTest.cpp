#include "dialog/UnaskedDialogs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "dialog/DialogBase.h"
#include "platform/LogMgr.h"

namespace {

using Kind = CUnaskedDialogs::Kind;

// What a frame of the screen does to the queue and to the dialogs it opened.
enum class Act {
    Push,      // a dialog named `name` comes
    PushGone,  // one whose moment has passed: its opener opens nothing
    Close,     // the dialog `name` closes (its owner has not deleted it yet)
    Delete,    // its owner deletes it
    Frame,     // the frame's update
    Leave,     // the screen goes
};
struct Step {
    Act         act;
    const char* name = "";
};
struct Case {
    const char*       title;
    std::vector<Step> steps;
    std::string       opened;   // the order the dialogs opened in
    size_t            waiting;  // still in line at the end
};

class Unasked : public ::testing::Test {
protected:
    void Run(const Case& c) {
        for (const Step& step : c.steps) {
            switch (step.act) {
                case Act::Push:
                    m_queue.Push(Kind::RoomInvitation, [this, name = std::string(step.name)] {
                        m_opened += name;
                        auto& dialog = m_dialogs[name];
                        dialog       = std::make_unique<CDialogBase>();
                        return dialog->GetLife();
                    });
                    break;
                case Act::PushGone:
                    m_queue.Push(Kind::RoomInvitation,
                                 [] { return std::weak_ptr<CDialogBase*>(); });
                    break;
                case Act::Close:
                    m_dialogs.at(step.name)->MarkClosed();
                    break;
                case Act::Delete:
                    m_dialogs.erase(step.name);
                    break;
                case Act::Frame:
                    m_queue.Update();
                    break;
                case Act::Leave:
                    m_queue.Clear();
                    break;
            }
            // Never two of them over the screen.
            int standing = 0;
            for (const auto& [name, dialog] : m_dialogs) {
                standing += dialog->IsClosed() ? 0 : 1;
            }
            EXPECT_LE(standing, 1);
        }
        EXPECT_EQ(m_opened, c.opened);
        EXPECT_EQ(m_queue.GetWaiting(), c.waiting);
    }

    CUnaskedDialogs                                     m_queue;
    std::map<std::string, std::unique_ptr<CDialogBase>> m_dialogs;
    std::string                                         m_opened;
};

TEST_F(Unasked, OneOverTheScreenTheRestInTheOrderTheyCame) {
    const Case cases[] = {
        {"the first opens at once, the rest wait while it stands",
         {{Act::Push, "a"}, {Act::Push, "b"}, {Act::Push, "c"}, {Act::Frame}, {Act::Frame}},
         "a",
         2},
        {"each opens in the frame after the one before it closed",
         {{Act::Push, "a"},
          {Act::Push, "b"},
          {Act::Push, "c"},
          {Act::Close, "a"},
          {Act::Frame},
          {Act::Close, "b"},
          {Act::Delete, "b"},
          {Act::Frame}},
         "abc",
         0},
        {"a deleted one gives way as a closed one does",
         {{Act::Push, "a"}, {Act::Push, "b"}, {Act::Delete, "a"}, {Act::Frame}},
         "ab",
         0},
        {"one that comes after the shown one has closed opens at once",
         {{Act::Push, "a"}, {Act::Close, "a"}, {Act::Push, "b"}},
         "ab",
         0},
        {"one whose moment has passed is skipped in the same frame",
         {{Act::Push, "a"}, {Act::PushGone}, {Act::Push, "b"}, {Act::Close, "a"}, {Act::Frame}},
         "ab",
         0},
        {"nothing opens when nothing waits",
         {{Act::Push, "a"}, {Act::Close, "a"}, {Act::Frame}, {Act::Frame}},
         "a",
         0},
        {"the screen's leaving drops those waiting",
         {{Act::Push, "a"}, {Act::Push, "b"}, {Act::Leave}, {Act::Delete, "a"}, {Act::Frame}},
         "a",
         0},
        {"the next screen's first opens at once",
         {{Act::Push, "a"}, {Act::Push, "b"}, {Act::Leave}, {Act::Delete, "a"}, {Act::Push, "c"}},
         "ac",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        m_queue.Clear();
        m_dialogs.clear();
        m_opened.clear();
        Run(c);
    }
}

// An opener may itself bring another unasked dialog (a reply read as it opens): that one waits.
TEST_F(Unasked, AnOpenerThatPushesPutsTheNewOneInLine) {
    m_queue.Push(Kind::Couple, [this] {
        m_queue.Push(Kind::Couple, [this] {
            m_dialogs["b"] = std::make_unique<CDialogBase>();
            return m_dialogs["b"]->GetLife();
        });
        m_dialogs["a"] = std::make_unique<CDialogBase>();
        return m_dialogs["a"]->GetLife();
    });
    EXPECT_EQ(m_dialogs.count("b"), 0u);
    EXPECT_EQ(m_queue.GetWaiting(), 1u);
    m_dialogs["a"]->MarkClosed();
    m_queue.Update();
    EXPECT_EQ(m_dialogs.count("b"), 1u);
    EXPECT_TRUE(m_queue.IsShowing());
}

// A message box up holds the screen for its question: an unasked one opened over it would take
// its place. The screen's own greeting may open over it; neither jumps the line.
TEST_F(Unasked, OnlyTheGreetingOpensOverAMessageBoxAndTheLineKeepsItsOrder) {
    bool boxUp = true;
    m_queue.SetBoxCheck([&boxUp] { return boxUp; });
    const auto opener = [this](const std::string& name) {
        return [this, name] {
            m_opened += name;
            m_dialogs[name] = std::make_unique<CDialogBase>();
            return m_dialogs[name]->GetLife();
        };
    };
    m_queue.Push(Kind::Greeting, opener("g"), CUnaskedDialogs::Over::AnyBox);
    EXPECT_EQ(m_opened, "g") << "the greeting opens over the box";
    m_dialogs["g"]->MarkClosed();
    m_queue.Push(Kind::Ring, opener("q"));
    m_queue.Push(Kind::Greeting, opener("h"), CUnaskedDialogs::Over::AnyBox);
    m_queue.Update();
    EXPECT_EQ(m_opened, "g") << "the question waits for the box, the greeting behind it";
    boxUp = false;
    m_queue.Update();
    EXPECT_EQ(m_opened, "gq");
    m_dialogs["q"]->MarkClosed();
    boxUp = true;
    m_queue.Update();
    EXPECT_EQ(m_opened, "gqh");
}

// A server that pushes 100,000 shared-house invitations behind the one shown fills the line no
// further than a few of that kind: the oldest waiting go, once told in the log, and the player
// answers the newest. Another kind keeps its places and its turn.
TEST_F(Unasked, EachKindHoldsAFewPlacesAndDropsItsOldestPastThem) {
    constexpr size_t KEPT         = CUnaskedDialogs::WAITING_OF_A_KIND;
    constexpr size_t PERSON_SIZED = 32;
    struct Case {
        const char* title;
        size_t      couplesBefore;  // couple requests waiting before the flood
        size_t      flood;          // shared-house invitations
        size_t      couplesAfter;   // and after it
    };
    const Case cases[] = {
        {"a flood of one kind", 0, 100000, 0},
        {"a flood between the requests of another kind", 2, 100000, 3},
        {"just the places of a kind", 1, KEPT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const CTempDir dir;
        {
            CLogMgr                  log(dir / "log.xml", LOG_THRESHOLD_WARNINGS);
            CUnaskedDialogs          queue;
            std::vector<std::string> opened;
            std::map<std::string, std::unique_ptr<CDialogBase>> dialogs;
            const auto push = [&](Kind kind, const std::string& name) {
                queue.Push(kind, [&opened, &dialogs, name] {
                    opened.push_back(name);
                    dialogs[name] = std::make_unique<CDialogBase>();
                    return dialogs[name]->GetLife();
                });
            };
            push(Kind::Greeting, "shown");
            for (size_t i = 0; i < c.couplesBefore; ++i) {
                push(Kind::Couple, "couple" + std::to_string(i));
            }
            for (size_t i = 0; i < c.flood; ++i) {
                push(Kind::SharedHouse, "house" + std::to_string(i));
            }
            for (size_t i = 0; i < c.couplesAfter; ++i) {
                push(Kind::Couple, "couple" + std::to_string(c.couplesBefore + i));
            }
            const size_t houses = std::min(c.flood, KEPT);
            EXPECT_LE(queue.GetWaiting(), PERSON_SIZED) << "a line a person can answer";
            EXPECT_EQ(queue.GetWaiting(Kind::SharedHouse), houses);
            EXPECT_EQ(queue.GetWaiting(), houses + c.couplesBefore + c.couplesAfter);

            // The player answers each in turn: what comes is the kept ones in the order they came.
            std::vector<std::string> expected = {"shown"};
            for (size_t i = 0; i < c.couplesBefore; ++i) {
                expected.push_back("couple" + std::to_string(i));
            }
            for (size_t i = c.flood - houses; i < c.flood; ++i) {
                expected.push_back("house" + std::to_string(i));
            }
            for (size_t i = 0; i < c.couplesAfter; ++i) {
                expected.push_back("couple" + std::to_string(c.couplesBefore + i));
            }
            for (size_t turn = 0; turn < expected.size() + 1; ++turn) {
                dialogs.at(opened.back())->MarkClosed();
                queue.Update();
            }
            EXPECT_EQ(opened, expected);
            EXPECT_EQ(queue.GetWaiting(), 0u);
        }
        const std::string log    = ReadWholeFile(dir / "log.xml");
        size_t            warned = 0;
        for (size_t at = log.find("shared-house invitations come faster"); at != std::string::npos;
             at        = log.find("shared-house invitations come faster", at + 1)) {
            ++warned;
        }
        EXPECT_EQ(warned, c.flood > KEPT ? 1u : 0u) << "one warning for the whole flood";
    }
}

}  // namespace
