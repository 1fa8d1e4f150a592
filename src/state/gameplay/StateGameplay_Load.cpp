// Loading of the play state: the picture folders of the game kind and key mode, and the play
// loading thread, which reads the song's dance while the main thread keeps drawing. The thread
// touches only the dance sequence and the loader error; the frame reads neither before
// PollPlayLoading has seen the thread end.

#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_local.h"

#include "avatar/DanceSequence.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/GaussianBlur.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/EffectEmitter.h"

namespace {

constexpr const char* kChatFolder = "gameplay\\ChatSysMgr\\";

const std::vector<SongRecord*>& ListOf(const SongModeLists& lists, uint8_t selector) {
    return selector == 1 ? lists.availableKeyboard : lists.availableMat;
}

}  // namespace

PlayFolders ChoosePlayFolders(const PlaySelectors& s, uint8_t subKind, uint8_t familyBattle,
                              uint8_t partnerGame) {
    const char* plain = "statis\\Statistic\\";
    if (subKind == 1) return {"gameplay\\PlayAngle\\", "statis\\StatisticDegree\\"};
    if (subKind == 3) return {"gameplay\\PlayAngle\\", plain};
    if (subKind == 2) return {"gameplay\\PlayMonsterHunter\\", "statis\\StatisticHunter\\"};
    if (s.keyMode == 3) return {"gameplay\\PlayMoveUp\\", "statis\\MoveUpStatistic\\"};
    if (s.keyMode == 4) return {"gameplay\\PlayDrum\\", plain};
    if (s.keyMode == 5) return {"gameplay\\PlaySixKey\\", plain};
    if (s.keyMode == 6) return {"gameplay\\PlayNuvo\\", "statis\\NuvoStatistic\\"};
    if (s.keyMode == 2) return {"gameplay\\PlayNormal\\", plain};
    if (s.gameKind == 5) return {"gameplay\\PlayItem\\", "statis\\ItemStatistic\\", partnerGame != 0};
    if (s.showTime == 1) return {"gameplay\\PlayShowTime\\", "statis\\ShowTimeStatistic\\"};
    if (s.gameKind == 8) return {"gameplay\\PlayBubble\\", plain};
    if (s.gameKind == 6) return {"gameplay\\PlayPet\\", "statis\\PetStatistic\\"};
    if (s.gameKind == 1) return {"gameplay\\PlayPK\\", plain};
    if (s.gameKind == 7) {
        return {familyBattle != 0 ? "gameplay\\PlayFamilyBattle\\" : "gameplay\\PlayFamily\\", plain};
    }
    if (familyBattle != 0) return {"gameplay\\PlayFamilyBattle\\", plain};
    if (partnerGame != 0) return {"gameplay\\PlayWinPartner\\", plain, true};
    if (s.gameKind == 2) return {"gameplay\\PlayLove\\", plain};
    if (subKind == 4) return {"gameplay\\PlayNewLean\\", plain};
    return {"gameplay\\PlayNormal\\", plain};
}

bool PlayLoadsDance(uint8_t gameKind) {
    return !PlayKindWithoutDancers(gameKind) && gameKind != 1 && gameKind != 7;
}

PlaySongLookup ChoosePlaySong(const PlaySelectors& s, const PlayStateRoom& room) {
    const CSongListMgr* const songs = g_pSongListMgr;
    const int32_t input = room.listSelector == 1 ? 1 : 0;
    const auto list = [songs](SongMode mode) {
        return songs != nullptr ? &songs->GetMode(mode).available : nullptr;
    };
    const auto ofSelector = [songs, &room](SongMode mode) {
        return songs != nullptr ? &ListOf(songs->GetMode(mode), room.listSelector) : nullptr;
    };
    const auto mode = [](SongMode m) { return static_cast<int32_t>(m); };
    if (s.keyMode == 3) {
        return {list(SongMode::MoveUp), room.song, "Music\\MoveUp\\", mode(SongMode::MoveUp)};
    }
    if (s.keyMode == 4) {
        return {list(SongMode::Drum), room.song, "Music\\Drum\\", mode(SongMode::Drum)};
    }
    if (room.bytes.subKind == 4) {
        return {list(SongMode::NewLean), room.newLeanSong, "Music\\NewLean\\",
                mode(SongMode::NewLean)};
    }
    if (s.keyMode == 5) {
        const int32_t id = room.bytes.channelMode == 2 ? room.keyMusicSong : room.song;
        return {ofSelector(SongMode::SixKey), id, "Music\\sixkey\\", mode(SongMode::SixKey), input};
    }
    if (s.keyMode == 6) {
        // The key-music list belongs to the first selector only; any other has none.
        if (room.listSelector != 1) {
            return {nullptr, room.keyMusicSong, "Music\\Nuvo\\", -1};
        }
        return {list(SongMode::Nuvo), room.keyMusicSong, "Music\\Nuvo\\", mode(SongMode::Nuvo)};
    }
    return {ofSelector(SongMode::Normal), room.song, "Music\\", mode(SongMode::Normal), input};
}

const SongRecord* FindPlaySong(const PlaySongLookup& lookup) {
    if (lookup.list == nullptr || g_pSongListMgr == nullptr || lookup.mode < 0) {
        return nullptr;
    }
    if (SongRecord* const offered = FindSongById(lookup.id, *lookup.list)) {
        return offered;
    }
    const SongModeLists& lists = g_pSongListMgr->GetMode(static_cast<SongMode>(lookup.mode));
    for (const auto& song : lists.songs) {
        const bool input = lookup.inputKind < 0 || song->IsKeyboard() == (lookup.inputKind == 1);
        if (input && static_cast<int32_t>(song->GetNumber() % 10000) == lookup.id) {
            return song.get();
        }
    }
    return nullptr;
}

void CStateGameplay::LoadPics() {
    const PlayFolders chosen = ChoosePlayFolders(m_sel, m_room.bytes.subKind, m_room.familyBattle,
                                                 m_room.partnerGame);
    m_folders = {chosen.play, kChatFolder, chosen.results};
    if (chosen.partner) {
        m_folders.emplace_back("PartnerGameDLG\\");
    }
    // The festive activities' red envelopes, chocolates and roses.
    if (m_room.festiveKind >= 1 && m_room.festiveKind <= 3) {
        m_folders.emplace_back("gameplay\\Hongbao\\");
    }
    m_folders.insert(m_folders.end(), {"Statis\\ValentineSendDlg\\", "Statis\\Public\\",
                                       "PlayingExp\\"});
    const bool fromRoom =
        IState::States() != nullptr && IState::States()->GetPreviousId() == STATE_ROOM;
    if (!fromRoom) {
        m_folders.emplace_back("arrow\\");
    }
    m_folders.emplace_back("VevivCallDlg\\");
    if (m_sel.gameKind == 2) {
        m_folders.emplace_back("Hearts\\");  // the couples' heart frames
    }
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    // A folder the installation lacks costs its pictures, not the song: the ones that loaded
    // are the ones Exit unloads.
    std::vector<std::string> loaded;
    for (const std::string& folder : m_folders) {
        try {
            g_pUIPicMgr->LoadPics(folder, 0);
            loaded.push_back(folder);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the play pictures %s are missing: %s", folder.c_str(), e.what());
        }
    }
    m_folders = std::move(loaded);
    m_unloadedDialogs.clear();
    for (const char* folder : PLAY_DIALOG_FOLDERS) {
        try {
            g_pUIPicMgr->UnloadPics(folder);
            m_unloadedDialogs.emplace_back(folder);
        } catch (const CMrvException&) {
            // Not loaded: nothing to make room for, nothing to load again.
        }
    }
}

void CStateGameplay::Initialize() {
    // The hall's lobby page armed the room's entrance announcement; a song is no entrance.
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_roomAnnouncement = 0;
    }
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    // The room left on a black screen with its start notice up: the song shows from here.
    if (UI() != nullptr) {
        UI()->DismissMessageBox();
        UI()->StopFade();
    }
    // The play screen was built on the loading thread; it takes the keys from here on.
    FocusScreen();
    BindChat();
    CEffectEmitter::SetTextureFilter(0, 2);  // the stage's effects drawn anisotropic
    StartPlayLoader();
    m_timeBasePending       = true;
    m_session->playStart    = Now();
    if (g_pGaussianBlur != nullptr) {
        g_pGaussianBlur->m_enabled = true;
    }
}

void CStateGameplay::StartPlayLoader() {
    m_bubbleSounds = m_sel.gameKind == 8;
    if (PlayRoundKind(m_sel.gameKind)) {
        StartRoundLoader();  // a dance for each round
        return;
    }
    if (!PlayLoadsDance(m_sel.gameKind)) {
        m_playLoaderDone = true;
        return;
    }
    // The song record is looked up here, on the main thread: the lists are not the thread's.
    const PlaySongLookup lookup = ChoosePlaySong(m_sel, m_room);
    m_song = FindPlaySong(lookup);
    m_sequence = std::make_unique<CDanceSequence>();
    m_loaderStart    = Now();
    m_playLoaderDone = false;
    m_playLoader     = std::thread([this] {
        if (m_bubbleSounds && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PreloadBubbleEffects();
        }
        if (m_load) {
            m_load();
        } else {
            LoadDance();
        }
        m_playLoaderDone = true;
    });
}

void CStateGameplay::LoadDance() {
    try {
        if (m_song == nullptr) {
            // A song the lists do not hold leaves nothing to dance: an orderly loader error.
            ThrowError(__FILE__, __LINE__, "CStateGameplay::LoadDance",
                       "song %d (key mode %u) is in no song list", PlaySongLookupId(), m_sel.keyMode);
        }
        SetCurrentPack(m_sel.keyMode == 6 ? "Datas\\Dance\\nuvodance.bin" : "Datas\\Dance.bin");
        const std::string dance = m_song->GetDanceName();
        m_sequence->Load(dance.c_str());
        ResetCurrentPack();
        SetCurrentPack("Datas\\Motion.bin");
        m_sequence->BindMotions();
        ResetCurrentPack();
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        SetStateLoadError(e.what());
    }
}

int32_t CStateGameplay::PlaySongLookupId() const {
    return ChoosePlaySong(m_sel, m_room).id;
}

int32_t CStateGameplay::PollPlayLoading() {
    return PollSideLoader(m_playLoader, m_playLoaderDone, "CStateGameplay::WaitLoading");
}
