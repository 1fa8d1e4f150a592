/*
 * Test doubles that turn state and UI calls into strings a test can compare, and a fixture that
 * runs the real state manager on them. A test registers states with AddState, enters one, and
 * reads what happened from the shared event log, which the states write to. The recording UI
 * manager keeps its own list of calls. For network tests, Connect must come first, since it fills
 * in the server's end of the connection that SentByClient reads from.
 */
#pragma once

// Test states, a recording UI manager and a client wired to a loopback server.

#include <gtest/gtest.h>

#include <sodium.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundMgr.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "TestSupport.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/NetPeer.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "system/UIPicPreloader.h"

constexpr uint32_t TEST_WAIT_MS = 5000;

// What happened, in order, across the main and the loading threads.
class CEventLog {
public:
    void Add(std::string event) {
        const std::lock_guard lock(m_lock);
        m_events.push_back(std::move(event));
    }
    // Hands over the events and leaves the log empty, so each call returns only what was added
    // since the one before.
    std::vector<std::string> Take() {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_events, {});
    }

private:
    std::mutex               m_lock;
    std::vector<std::string> m_events;
};

// Logs its calls as a word and its id, so state 3 gives "build 3", "pics 3", "init 3". The log is
// held by reference and must outlive the state, because the destructor writes to it too.
class CTestState : public IState {
public:
    CTestState(int32_t id, CEventLog& log) : m_id(id), m_log(log) { Note("build"); }
    ~CTestState() override { Note("delete"); }

    void LoadPics() override { Note("pics"); }
    void Load2DInterface() override {
        if (m_loader) {
            m_loader();
        }
    }
    void Initialize() override { Note("init"); }
    void Exit() override { Note("exit"); }
    void MainStep() override {}
    void OnMessage(CMsg& msg) override {
        // The hook runs before the note, so whatever it logs comes ahead of this message's own
        // "msg" entry.
        if (m_onMessage) {
            m_onMessage(msg);
        }
        Note("msg " + std::to_string(msg.GetID()));
    }
    void Render3D() override {}
    void RenderOverUI() override {}

    std::function<void()>      m_loader;
    std::function<void(CMsg&)> m_onMessage;

private:
    void Note(const std::string& what) { m_log.Add(what + " " + std::to_string(m_id)); }

    int32_t    m_id;
    CEventLog& m_log;
};

class CRecordingUIMgr : public CMrvUIMgr {
public:
    void ResetAllLayers() override { calls.push_back("reset layers"); }
    void HideTooltips() override { calls.push_back("hide tooltips"); }
    void LoadDialogLayout(const char* path, bool) override {
        calls.push_back(path == nullptr ? "clear dialog layer" : "dialog layer");
    }
    void CreatePopMenu(const char* path) override {
        calls.push_back(path == nullptr ? "clear pop menu" : "pop menu");
    }
    void CloseLoudSpeakerLayer() override { calls.push_back("close loudspeaker"); }
    // The four numbers are joined without separators: kind 1 with 2, 0, 0 is recorded as "message
    // box 1200".
    void OpenMessageBox(int32_t kind, int32_t a, int32_t b, int32_t c) override {
        calls.push_back("message box " + std::to_string(kind) + std::to_string(a) +
                        std::to_string(b) + std::to_string(c));
    }
    // Keeps only the latest text and adds nothing to `calls`.
    void SetMessageString(const std::string& text) override { messageText = text; }
    void FadeOut(uint32_t ms) override { calls.push_back("fade " + std::to_string(ms)); }

    std::vector<std::string> calls;
    std::string              messageText;
};

inline ServerIdentity TestServerIdentity() {
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    return ServerIdentity::FromSeed(seed);
}

// The client's managers under a manual clock, with a loopback server ready to connect.
class CClientFixture : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not the order listed here: the temporary
    // folder comes first because both environment paths and the log file lie in it, and the
    // environment is set before the managers are made.
    CClientFixture()
        : m_dataEnv("XDG_DATA_HOME", (m_home / "data").string()),
          m_configEnv("XDG_CONFIG_HOME", (m_home / "config").string()),
          m_log(m_home / "log.xml", LOG_THRESHOLD_ALL),
          m_clock(100000),
          m_listener(TestServerIdentity()),
          m_instance(std::make_unique<CInstanceMgr>()),
          m_mgr(std::make_unique<CStateMgr>()) {}
    // The manager goes first, by hand: `m_events` is declared after it and would otherwise be
    // destroyed earlier, while a state still held would log its "delete" into it.
    ~CClientFixture() override { m_mgr.reset(); }

    // A failed ASSERT leaves only this function, so a test that goes on to use `m_peer` has to
    // check for fatal failures after the call.
    void Connect() {
        ASSERT_TRUE(m_listener.IsListening());
        ASSERT_TRUE(m_instance->GetNetHandler()->Connect("127.0.0.1", m_listener.GetPort()))
            << GbkToUtf8(m_instance->GetNetHandler()->GetLastError());
        m_peer = m_listener.WaitPeer(TEST_WAIT_MS);
        ASSERT_NE(m_peer, nullptr);
    }

    void AddState(int32_t id) {
        m_mgr->SetStateFactory(id,
                               [this, id] { return std::make_unique<CTestState>(id, m_events); });
    }
    void AddState(int32_t id, std::function<void(CTestState&)> setUp) {
        m_mgr->SetStateFactory(id, [this, id, setUp] {
            auto state = std::make_unique<CTestState>(id, m_events);
            // Runs after "build" is logged but before the manager receives the state, so a loader
            // set here is in place when loading begins.
            setUp(*state);
            return state;
        });
    }
    // The cast is unchecked: it holds only while the current state came from AddState. With no
    // current state the result is null.
    CTestState* State() const { return static_cast<CTestState*>(m_mgr->GetState()); }

    // Frames until the current state runs (its loading thread has ended).
    void RunUntilRunning() {
        // The limit is measured in real time, as the fixture's own clock is a manual one.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_WAIT_MS);
        while (std::chrono::steady_clock::now() < deadline) {
            m_mgr->Update();
            // Having no state also ends the wait without a failure; EnterState catches that case
            // by comparing the id.
            if (m_mgr->GetState() == nullptr ||
                m_mgr->GetState()->GetStep() == StateStep::Running) {
                return;
            }
        }
        FAIL() << "the state did not finish loading";
    }

    // Requests a state and runs it; the connection must be up for ids other than 1.
    void EnterState(int32_t id) {
        m_mgr->RequestState(id);
        RunUntilRunning();
        ASSERT_EQ(m_mgr->GetCurrentId(), id);
        // Drops the events of entering, so the test sees only what follows.
        m_events.Take();
    }

    // Pumps the client until `done` holds.
    void PumpUntil(const std::function<bool()>& done) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_WAIT_MS);
        // Running out of time is not reported here, so the caller must check its condition
        // afterwards.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            m_instance->GetNetHandler()->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The ids the server receives up to a marker the client sends now: what the client sent
    // before it, in order.
    std::vector<uint16_t> SentByClient() {
        constexpr uint16_t MARKER = 4242;
        m_instance->GetNetHandler()->Send(CMsg(MARKER), 1);
        std::vector<uint16_t> ids;
        CMsg                  msg;
        // Reading consumes the messages: if the client sent 10 and 11, this call returns {10, 11}
        // and the next starts after the marker. A receive that times out also ends the list.
        while (m_peer->Receive(msg, TEST_WAIT_MS) && msg.GetID() != MARKER) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }

    CTempDir                      m_home;
    CScopedEnv                    m_dataEnv;
    CScopedEnv                    m_configEnv;
    CLogMgr                       m_log;
    CManualClockScope             m_clock;
    CNetListener                  m_listener;
    CRecordingUIMgr               m_ui;
    CUIPicPreloader               m_preloader;
    CRoomData                     m_room;
    std::unique_ptr<CInstanceMgr> m_instance;
    CBackgroundMgr                m_background;
    std::unique_ptr<CStateMgr>    m_mgr;
    std::unique_ptr<CNetPeer>     m_peer;
    CEventLog                     m_events;
};
