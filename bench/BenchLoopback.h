#pragma once

// What the benchmarks over a loopback connection share: the server's identity and a data folder
// of their own for the key pins the client makes per port.

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <system_error>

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
