#pragma once

// A home of its own, an installation folder with a small pack and SDL's dummy video driver,
// for the tests that bring the client up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ModelWriter.h"
#include "PackBuilder.h"
#include "PicSetCompiler.h"
#include "TestSupport.h"

class CProgramFixture : public ::testing::Test {
protected:
    CProgramFixture()
        : m_configEnv("XDG_CONFIG_HOME", (m_home / "config").string()),
          m_dataEnv("XDG_DATA_HOME", (m_home / "data").string()),
          m_stateEnv("XDG_STATE_HOME", (m_home / "state").string()),
          m_cacheEnv("XDG_CACHE_HOME", (m_home / "cache").string()),
          m_videoEnv("SDL_VIDEODRIVER", std::string("dummy")),
          m_audioEnv("ALSOFT_DRIVERS", std::string("null")) {}

    // The pack index and one volume in the installation folder: the logo, the UI picture folders
    // every start loads, empty, and the shop skeletons.
    void MakePack(const std::filesystem::path& folder) {
        static const char* const PICTURE_FOLDERS[] = {
            "expressions",    "PetExpr",        "lobbydlg",     "logindlg",
            "maildlg",        "itemdlg",        "tips",         "Item2D_Pack",
            "Item2D_PackUse", "Emblem",         "levelEmblem",  "PlayerInformationDlg",
            "OptionDlg",      "MatchItems",     "DailyTaskDlg", "RainbowDlg",
            "TheBossDlg",     "virus",          "PetInfoDlg",   "angel",
            "RefineDlg",      "CertificateDlg", "PiecesDlg",    "TreasureHouse",
            "RightsGame",     "ChibangDlg",     "BangleSystem", "LoveTreeSys",
            "CohabitDlg",     "login",
        };
        CPackBuilder builder;
        std::string  error;
        ASSERT_TRUE(builder.AddFile("logo.png", MakePlaceholderPng(256, 64, 0xFF2E6BD6),
                                    EntryStore::Plain, 0, &error))
            << error;
        for (const char* picFolder : PICTURE_FOLDERS) {
            for (const auto& [name, bytes] : BuildPicSetFiles(PicSetSource{})) {
                const std::string path = std::string("UI\\") + picFolder + "\\" + name;
                ASSERT_TRUE(builder.AddFile(path, bytes, EntryStore::Plain, 0, &error)) << error;
            }
        }
        // The shop skeletons the login loads for the item previews.
        for (const char* skeleton : {"wshop0001", "mshop0001", "wshop0002", "mshop0002",
                                     "wshop0003", "mshop0003"}) {
            ASSERT_TRUE(builder.AddFile(std::string("Avatar\\") + skeleton + ".hrc",
                                        EncodeHrc({HrcBoneRecord{"Bip01"}}), EntryStore::Plain, 0,
                                        &error))
                << error;
        }
        // The login screen the client starts on: its controls are found by name or not at all.
        ASSERT_TRUE(builder.AddFile("UI\\Login\\MrvLogin.xml",
                                    "<?xml version=\"1.0\" encoding=\"GB2312\"?><Screen name=\"Login\"/>",
                                    EntryStore::Plain, 0, &error))
            << error;
        ASSERT_TRUE(builder.Write(folder, &error)) << error;
    }

    CTempDir   m_home;
    CScopedEnv m_configEnv;
    CScopedEnv m_dataEnv;
    CScopedEnv m_stateEnv;
    CScopedEnv m_cacheEnv;
    CScopedEnv m_videoEnv;
    CScopedEnv m_audioEnv;
};

// Returns to the current folder on destruction.
class CScopedCurrentDir {
public:
    explicit CScopedCurrentDir(const std::filesystem::path& folder)
        : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CScopedCurrentDir() {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    CScopedCurrentDir(const CScopedCurrentDir&)            = delete;
    CScopedCurrentDir& operator=(const CScopedCurrentDir&) = delete;

private:
    std::filesystem::path m_old;
};
