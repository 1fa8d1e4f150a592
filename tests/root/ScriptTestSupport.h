#pragma once

// A client with the router against the test server running one of its scripts: the managers
// under test are the fixture's, what they send goes back on the same connection.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "InstanceMgr.h"
#include "StateMgr.h"
#include "TestSupport.h"
#include "gamedata/GameLinks.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "testserver/TestServerProcess.h"

class RouterScriptTest : public testing::Test {
protected:
    static constexpr uint32_t WAIT_MS = 20000;

    RouterScriptTest() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {
        m_states.RegisterRouter();
        GameLinks links;
        links.send = [](const CMsg& msg, int flag) {
            g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
        };
        SetGameLinks(std::move(links));
    }
    ~RouterScriptTest() override {
        SetGameLinks({});
        m_states.UnregisterRouter();
    }

    // Connects, pumps until the server has ended, and expects it to have passed.
    void Run(const char* script, TestServerOptions options = {}) {
        CTestServer server(
            TestServerScript::File(std::filesystem::path(MRV_TESTSERVER_SCRIPTS) / script), options);
        ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
        INetHandler* const client = m_instance.GetNetHandler();
        ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()))
            << GbkToUtf8(client->GetLastError());
        const auto* extra = client->AddHandler([this](CMsg& msg) {
            if (m_extra) {
                msg.Clear();
                m_extra(msg);
            }
        });
        if (m_afterConnect) {
            m_afterConnect();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (server.Wait(0) < 0 && std::chrono::steady_clock::now() < deadline) {
            client->Pump();
            if (m_eachPump) {
                m_eachPump();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        client->Pump();
        client->RemoveHandler(extra);
        EXPECT_EQ(server.Wait(), 0) << server.GetOutput();
    }

    CTempDir                   m_home;
    CScopedEnv                 m_env;
    CInstanceMgr               m_instance;
    CStateMgr                  m_states;
    std::function<void()>      m_afterConnect;
    std::function<void()>      m_eachPump;
    std::function<void(CMsg&)> m_extra;  // what a screen would read itself
};
