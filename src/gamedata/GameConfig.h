#pragma once

// The settings record: the launcher's command line, the display settings of "config.dat" (in
// the user's settings folder) and the game options the server keeps for the player: key
// layouts, volumes, note display and effect options. Created first and deleted last.
//
// The server's option block (received in message 2042, sent back in 2039) is handled here as
// plain bytes: the message handlers only move the body in and out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CMsg;

// What the record needs of the input manager's key bindings.
class IKeyBindingSink {
public:
    virtual ~IKeyBindingSink() = default;

    virtual void SetBinding(int32_t physical, int32_t logical) = 0;  // logical 0 unbinds
    virtual void ClearBindings()                               = 0;
    virtual void InstallMatDefaults()                          = 0;
};

// What the record needs of the sound manager (volumes 0..255).
class ISoundVolumeSink {
public:
    virtual ~ISoundVolumeSink() = default;

    virtual void SetBGMVolume(int32_t volume)       = 0;
    virtual void SetSEVolume(int32_t volume)        = 0;
    virtual void SetGameMusicVolume(int32_t volume) = 0;
};

enum class ServerOptionsResult {
    Ignored,         // a non-zero result or a malformed block: nothing changed
    Applied,         // options stored, keys bound, volumes applied
    SendLocalBlock,  // applied, but the server's full-screen flag differs: answer with ours
};

class CGameConfig {
public:
    static constexpr size_t CONFIG_FILE_SIZE   = 10;                     // "config.dat"
    static constexpr size_t OPTION_BLOCK_SIZE  = 44;                     // the body of 2039
    static constexpr size_t SERVER_OPTION_SIZE = 4 + OPTION_BLOCK_SIZE;  // 2042: result + block

    using ConfigBytes = std::array<uint8_t, CONFIG_FILE_SIZE>;
    using OptionBlock = std::array<uint8_t, OPTION_BLOCK_SIZE>;

    CGameConfig();  // start values, then LoadConfigFile
    ~CGameConfig();
    CGameConfig(const CGameConfig&)            = delete;
    CGameConfig& operator=(const CGameConfig&) = delete;

    // Borrowed; until set, key and volume operations only store their values.
    void SetKeyBindingSink(IKeyBindingSink* sink) { m_keys = sink; }
    void SetSoundVolumeSink(ISoundVolumeSink* sink) { m_sound = sink; }

    // Command-line token by position: 0 server address, 1 port, 2 movie flag, 3 area number.
    void ApplyCommandToken(size_t index, std::string_view token);

    // "config.dat". A missing or short file leaves the start values of the bytes not read.
    bool        LoadConfigFile();
    bool        SaveConfigFile() const;
    void        LoadConfigBytes(std::span<const uint8_t> bytes);
    ConfigBytes GetConfigBytes() const;

    // The body of message 2042 and of message 2039.
    ServerOptionsResult OnServerOptions(std::span<const uint8_t> body);
    OptionBlock         BuildOptionBlock() const;
    // Message 2042 as the server-selection state receives it: applied, and answered with our
    // block (2039) when the server kept another full-screen setting.
    ServerOptionsResult OnServerOptions(CMsg& msg);
    void                SendOptions() const;  // message 2039 through the instance manager

    void ResetToDefaults();

    // Key layouts.
    void SetKeyMap(std::span<const uint8_t, 8> codes);   // both four-key layouts, options 46-53
    void SetKeyMap6(std::span<const uint8_t, 6> codes);  // options 40-45
    void SetKeyMap7(std::span<const uint8_t, 7> codes);  // options 33-39
    void ApplyKeyMap();
    void ApplyKeyMap6();
    void ApplyWormKeyMap();  // the worm game's six keypad lanes; the stored key options stay
    void ApplyKeyMap7();
    void ApplyKeyMap7Alt();
    void ApplyNumpadKeys();
    void ApplyDrumKeys();
    void ApplyBeatBattleKeys();
    std::span<uint8_t, 6> GetSixKeyCodes() { return Options<40, 6>(); }   // for the options dialog
    std::span<uint8_t, 8> GetFourKeyCodes() { return Options<46, 8>(); }  // for the options dialog
    std::span<const uint8_t, 7> GetSevenKeyCodes() const { return Options<33, 7>(); }
    uint32_t                    GetDrumKeys() const;  // four codes, the first in the low byte
    void                        SetDrumKeys(uint32_t codes);

    // Volumes: the setters apply to the sound manager and store.
    void    SetBgVolume(uint8_t volume);
    void    SetSeVolume(uint8_t volume);
    void    SetGameMusicVolume(uint8_t volume);
    uint8_t GetBgVolume() const { return Option(54); }
    uint8_t GetSeVolume() const { return Option(55); }
    uint8_t GetGameMusicVolume() const { return Option(56); }
    uint8_t GetFourthVolume() const { return Option(57); }
    void    SetFourthVolume(uint8_t value) { Option(57) = value; }

    // Option 32: the next replay is captured to a video; the replay state clears it again.
    uint8_t GetRecordVideo() const { return Option(32); }
    void    SetRecordVideo(uint8_t value) { Option(32) = value; }

    // Options 58-66.
    uint8_t GetInputDevice() const { return Option(58); }  // 1 keyboard, 0 dance mat
    void    SetInputDevice(uint8_t value) { Option(58) = value; }
    uint8_t GetNoteTransparency() const { return Option(59); }
    void    SetNoteTransparency(uint8_t value) { Option(59) = value; }
    uint8_t GetNoteDirection() const { return Option(60); }  // 0 upward, 1 tilted, 2 downward
    void    SetNoteDirection(uint8_t value) { Option(60) = value; }
    uint8_t GetNotePadPos() const { return Option(61); }  // 0 left, 1 centre
    void    SetNotePadPos(uint8_t value) { Option(61) = value; }
    uint8_t GetScreenLight() const { return Option(62); }
    void    SetScreenLight(uint8_t value) { Option(62) = value; }
    uint8_t GetSceneEffects() const { return Option(63); }
    void    SetSceneEffects(uint8_t value) { Option(63) = value; }
    uint8_t GetPlayerEffects() const { return Option(64); }
    void    SetPlayerEffects(uint8_t value) { Option(64) = value; }
    uint8_t GetViewFixed() const { return Option(65); }
    void    SetViewFixed(uint8_t value) { Option(65) = value; }
    uint8_t GetCallOpen() const { return Option(66); }
    // The festive activity: 0 none, 1 red envelopes, 2 chocolates and roses, 3 priced roses.
    // The settings key sets it until the server's message for it is read.
    static constexpr const char* FESTIVE_KIND_SETTING = "festive_kind";
    uint8_t GetFestiveKind() const { return m_festiveKind; }
    void    SetFestiveKind(uint8_t kind) { m_festiveKind = kind <= 3 ? kind : 0; }
    void    SetCallOpen(uint8_t value) { Option(66) = value; }

    // Sticky keys are a Windows desktop feature with no counterpart under SDL; kept for callers.
    void SetStickyKeysHotkey(bool off) { m_stickyKeysHotkeyOff = off; }
    bool IsStickyKeysHotkeyOff() const { return m_stickyKeysHotkeyOff; }

    // Display settings, stored in "config.dat".
    uint8_t GetFullScreen() const { return m_display[0]; }
    void    SetFullScreen(uint8_t value) { m_display[0] = value; }
    uint8_t GetDisplayByte(int number) const;  // display bytes 2..10
    void    SetDisplayByte(int number, uint8_t value);

    // The mode help pages' show-help flags (1 show, 0 do not), kept among the display bytes of
    // "config.dat" so that a ticked box outlasts the run.
    enum class HelpFlag : int8_t {
        MoveUp  = 3,  // and every room no other flag serves
        Drum    = 4,
        Degree  = 5,
        Hall    = 6,
        Bubble  = 7,
        Monster = 9,
        NewLean = 10,
    };
    uint8_t GetHelpFlag(HelpFlag flag) const { return GetDisplayByte(static_cast<int>(flag)); }
    void    SetHelpFlag(HelpFlag flag, uint8_t value) { SetDisplayByte(static_cast<int>(flag), value); }

    const std::string& GetServerAddress() const { return m_serverAddress; }
    int32_t            GetServerPort() const { return m_serverPort; }
    uint8_t            GetMovieFlag() const { return m_movieFlag; }
    uint8_t            GetAreaNumber() const { return m_areaNumber; }
    const std::string& GetInstallDir() const { return m_installDir; }

    // Values the states and the note field read and write directly.
    std::array<uint8_t, 10> m_optionFlags{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t                 m_extraOptionFlag = 0;
    std::array<uint8_t, 7>  m_altSevenKeys;             // the constructor sets the default layout
    // 1 while the chosen note direction is downward: the note field's judgement line sits at
    // 482 instead of 484. The rooms' direction choosers set it with the direction.
    int32_t                 m_downwardLine        = 0;
    int32_t                 m_windowedDevice      = 1;  // the render device always runs windowed
    int32_t                 m_roomStateValue      = 0;  // read by the room states and the notes
    uint8_t                 m_showLobbySelectHelp = 1;  // cleared by the server-selection state
    int32_t                 m_flowerEventValue    = 0;  // 3 once the hall's event message came
    std::string             m_eventText1;
    std::string             m_eventText2;
    int32_t                 m_reservedValue = 0;
    int32_t                 m_screenWidth   = 800;
    int32_t                 m_screenHeight  = 600;
    uint8_t                 m_webPageKind   = 0;  // which page the web state shows
    std::string             m_accountName;
    std::string             m_webPageArgument;
    std::string             m_extraText;
    std::array<uint8_t, 5>  m_stateBytes{0, 0, 255, 0, 0};  // lobby, hall, furthest lesson
    uint8_t                 m_tutorialLesson = 0;           // the lesson the tutorial plays
    // The player's own four-key layout while the tutorial's keys stand in for it.
    std::array<uint8_t, 8>  m_keysBeforeTutorial{};
    uint8_t                 m_tutorialKeysSet = 0;
    std::string             m_nickname;                     // up to 16 bytes
    uint8_t                 m_gender = 1;
    uint8_t                 m_firstEntryNotice = 0;  // from the login reply
    uint8_t                 m_hasCharacter     = 0;  // from the login reply
    std::string             m_replayName;  // a file in the replay folder, a plain name
    bool                    m_replayAsked = false;  // its state was requested once
    uint8_t                 m_extraByte1 = 0;
    uint8_t                 m_extraByte2 = 0;
    int32_t                 m_startState = 0;  // a developer state from the command line; 0: login
    std::string             m_startChart;      // the chart test's chart, the token after its state

private:
    static constexpr int FIRST_OPTION = 32;
    static constexpr int LAST_OPTION  = 66;

    uint8_t& Option(int number) { return m_options[static_cast<size_t>(number - FIRST_OPTION)]; }
    uint8_t  Option(int number) const {
         return m_options[static_cast<size_t>(number - FIRST_OPTION)];
    }
    template <int First, size_t Count>
    std::span<uint8_t, Count> Options() {
        return std::span<uint8_t, Count>(m_options.data() + (First - FIRST_OPTION), Count);
    }
    template <int First, size_t Count>
    std::span<const uint8_t, Count> Options() const {
        return std::span<const uint8_t, Count>(m_options.data() + (First - FIRST_OPTION), Count);
    }

    void Bind(int32_t physical, int32_t logical);
    void UnbindOptions(int first, int count);
    void BindToLanes(std::span<const uint8_t> codes);
    void ClearAll();
    void InstallMat();

    std::array<uint8_t, LAST_OPTION - FIRST_OPTION + 1> m_options{};
    std::array<uint8_t, 4>                              m_drumKeys{};
    ConfigBytes m_display{0, 0, 1, 1, 1, 1, 1, 1, 1, 1};  // byte 0 is the full-screen flag
    uint8_t     m_movieFlag  = 0;
    uint8_t     m_areaNumber = 0;
    std::string m_installDir;
    std::string m_serverAddress;
    int32_t     m_serverPort          = 0;
    bool        m_stickyKeysHotkeyOff = false;
    uint8_t     m_festiveKind         = 0;

    IKeyBindingSink*  m_keys  = nullptr;
    ISoundVolumeSink* m_sound = nullptr;
};

extern CGameConfig* g_pGameConfig;
