#pragma once

// What the benchmarks over a loopback connection share: the server's identity, a data folder
// of their own for the key pins the client makes per port, and the connection itself.

#include <stdlib.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "net/NetHandler.h"
#include "net/NetPeer.h"

inline ServerIdentity BenchIdentity() {
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(0x42);
    return ServerIdentity::FromSeed(seed);
}

// The client pins the server's key per port; keep those pins out of the user's data folder.
struct BenchDataFolder {
    BenchDataFolder() {
        char path[] = "/tmp/marivo-bench-XXXXXX";
        if (mkdtemp(path) != nullptr) {
            folder = path;
            setenv("XDG_DATA_HOME", path, 1);
        }
    }
    ~BenchDataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

// A client connected to a loopback peer, whose thread serves every message the client sends
// with `serve` (echoes it, or drops it). Not ready when the connection could not be made.
class CBenchLoopback {
public:
    using Serve = std::function<void(CNetPeer& peer, CMsg& msg)>;

    explicit CBenchLoopback(Serve serve) : listener(BenchIdentity()), client(CreateWirelink()) {
        static BenchDataFolder dataFolder;
        if (!client->Connect("127.0.0.1", listener.GetPort())) {
            return;
        }
        peer = listener.WaitPeer(5000);
        if (peer == nullptr) {
            return;
        }
        m_serving = std::thread([this, serve = std::move(serve)] {
            CMsg msg;
            while (!m_stop.load(std::memory_order_relaxed)) {
                if (peer->Receive(msg, 20)) {
                    serve(*peer, msg);
                }
            }
        });
    }
    ~CBenchLoopback() { Stop(); }
    CBenchLoopback(const CBenchLoopback&)            = delete;
    CBenchLoopback& operator=(const CBenchLoopback&) = delete;

    bool Ready() const { return peer != nullptr; }
    // Ends the serving and the connection; a setup whose handlers go first calls it itself.
    void Stop() {
        m_stop = true;
        if (m_serving.joinable()) {
            m_serving.join();
        }
        client->Close();
    }

    CNetListener                 listener;
    std::unique_ptr<INetHandler> client;
    std::unique_ptr<CNetPeer>    peer;

private:
    std::thread       m_serving;
    std::atomic<bool> m_stop{false};
};
