#include "gamedata/GameConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/SettingsStore.h"
#include "platform/UserDirs.h"

CGameConfig* g_pGameConfig = nullptr;

namespace {

constexpr const char* CONFIG_FILE_NAME = "config.dat";

constexpr size_t SERVER_ADDRESS_MAX = 1023;  // the record keeps 1024 bytes with the terminator

// The lane keys every layout binds to.
constexpr int32_t LANES[] = {KC_S, KC_D, KC_F, KC_SPACE, KC_J, KC_K, KC_L};

constexpr uint8_t DEFAULT_FOUR_KEYS[8]      = {KC_LEFT, KC_DOWN, KC_UP, KC_RIGHT,
                                               KC_A,    KC_S,    KC_W,  KC_D};
constexpr uint8_t DEFAULT_SIX_KEYS[6]       = {KC_S, KC_D, KC_F, KC_J, KC_K, KC_L};
constexpr uint8_t DEFAULT_SEVEN_KEYS[7]     = {KC_S, KC_D, KC_F, KC_SPACE, KC_J, KC_K, KC_L};
constexpr uint8_t DEFAULT_DRUM_KEYS[4]      = {KC_LEFT, KC_RIGHT, KC_LSHIFT, KC_RSHIFT};
constexpr uint8_t DEFAULT_ALT_SEVEN_KEYS[7] = {KC_S, KC_D, KC_F, KC_J, KC_K, KC_L, KC_SPACE};

// The launcher's numbers, read as the C run time's atoi reads them but without its overflow.
int32_t ParseNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX) {
            value = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Reads the option block field by field; past the end it yields zeros.
class CBlockReader {
public:
    explicit CBlockReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    void Read(std::span<uint8_t> out) {
        for (uint8_t& byte : out) {
            byte = m_at < m_bytes.size() ? m_bytes[m_at] : 0;
            ++m_at;
        }
    }
    uint8_t Byte() {
        uint8_t value = 0;
        Read(std::span<uint8_t>(&value, 1));
        return value;
    }
    void Skip(size_t count) { m_at += count; }

private:
    std::span<const uint8_t> m_bytes;
    size_t                   m_at = 0;
};

class CBlockWriter {
public:
    explicit CBlockWriter(std::span<uint8_t> out) : m_out(out) {}

    void Write(std::span<const uint8_t> bytes) {
        for (const uint8_t byte : bytes) {
            Byte(byte);
        }
    }
    void Byte(uint8_t value) { m_out[m_at++] = value; }
    void Zeros(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            Byte(0);
        }
    }

private:
    std::span<uint8_t> m_out;
    size_t             m_at = 0;
};

}  // namespace

CGameConfig::CGameConfig() : m_altSevenKeys(std::to_array(DEFAULT_ALT_SEVEN_KEYS)) {
    g_pGameConfig = this;
    std::copy(std::begin(DEFAULT_SEVEN_KEYS), std::end(DEFAULT_SEVEN_KEYS),
              Options<33, 7>().begin());
    std::error_code ec;
    m_installDir = std::filesystem::current_path(ec).string();
    LoadConfigFile();
    CSettingsStore settings;
    settings.Load();
    const std::string festive = settings.GetOr(FESTIVE_KIND_SETTING, "0");
    if (festive.size() == 1 && festive[0] >= '0' && festive[0] <= '3') {
        SetFestiveKind(static_cast<uint8_t>(festive[0] - '0'));
    } else {
        MRV_LOG_WARNING("settings: %s=%s is not 0 to 3; no festive activity", FESTIVE_KIND_SETTING,
                        festive.c_str());
    }
}

CGameConfig::~CGameConfig() {
    if (g_pGameConfig == this) {
        g_pGameConfig = nullptr;
    }
}

void CGameConfig::ApplyCommandToken(size_t index, std::string_view token) {
    switch (index) {
        case 0:
            m_serverAddress = std::string(token.substr(0, SERVER_ADDRESS_MAX));
            break;
        case 1:
            m_serverPort = ParseNumber(token);
            break;
        case 2:
            m_movieFlag = ParseNumber(token) == 1 ? 1 : 0;
            break;
        case 3:
            m_areaNumber = static_cast<uint8_t>(ParseNumber(token) & 0xFF);
            break;
        default:
            break;
    }
}

bool CGameConfig::LoadConfigFile() {
    const std::filesystem::path path = UserDirPath(UserDir::Config) / CONFIG_FILE_NAME;
    std::ifstream               in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    ConfigBytes bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (got < bytes.size()) {
        MRV_LOG_WARNING("%s holds %zu of %zu bytes; the rest keep their start values", path.c_str(),
                        got, bytes.size());
    }
    LoadConfigBytes(std::span<const uint8_t>(bytes.data(), got));
    return true;
}

bool CGameConfig::SaveConfigFile() const {
    const std::filesystem::path path  = UserDirPath(UserDir::Config) / CONFIG_FILE_NAME;
    const ConfigBytes           bytes = GetConfigBytes();
    std::string                 error;
    if (!WriteFileAtomic(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            &error)) {
        MRV_LOG_ERROR("cannot save the display settings: %s", error.c_str());
        // The log may lie on the same full disk.
        std::fprintf(stderr,
                     "marivo: the display settings are not saved (the file keeps the "
                     "earlier ones): %s\n",
                     error.c_str());
        return false;
    }
    return true;
}

void CGameConfig::LoadConfigBytes(std::span<const uint8_t> bytes) {
    const size_t count = std::min(bytes.size(), m_display.size());
    std::copy_n(bytes.begin(), count, m_display.begin());
}

CGameConfig::ConfigBytes CGameConfig::GetConfigBytes() const {
    return m_display;
}

uint8_t CGameConfig::GetDisplayByte(int number) const {
    if (number < 2 || number > static_cast<int>(CONFIG_FILE_SIZE)) {
        return 0;
    }
    return m_display[static_cast<size_t>(number - 1)];
}

void CGameConfig::SetDisplayByte(int number, uint8_t value) {
    if (number >= 2 && number <= static_cast<int>(CONFIG_FILE_SIZE)) {
        m_display[static_cast<size_t>(number - 1)] = value;
    }
}

ServerOptionsResult CGameConfig::OnServerOptions(std::span<const uint8_t> body) {
    if (body.size() < 4) {
        MRV_LOG_WARNING("option block of %zu bytes has no result; ignored", body.size());
        return ServerOptionsResult::Ignored;
    }
    const uint32_t result = static_cast<uint32_t>(body[0]) | static_cast<uint32_t>(body[1]) << 8 |
                            static_cast<uint32_t>(body[2]) << 16 |
                            static_cast<uint32_t>(body[3]) << 24;
    if (result != 0) {
        return ServerOptionsResult::Ignored;
    }
    if (body.size() < SERVER_OPTION_SIZE) {
        MRV_LOG_WARNING("option block of %zu bytes is short of %zu; ignored", body.size(),
                        SERVER_OPTION_SIZE);
        return ServerOptionsResult::Ignored;
    }

    CBlockReader reader(body.subspan(4));
    reader.Read(Options<40, 6>());
    reader.Read(Options<46, 8>());
    reader.Read(Options<54, 5>());
    Option(61) = reader.Byte();
    Option(59) = reader.Byte();
    reader.Read(Options<62, 4>());
    const uint8_t serverFullScreen = reader.Byte();
    reader.Skip(6);
    reader.Read(m_drumKeys);
    reader.Read(Options<33, 7>());
    Option(66) = reader.Byte();

    std::array<uint8_t, 8> fourKeys{};
    std::ranges::copy(Options<46, 8>(), fourKeys.begin());
    SetKeyMap(fourKeys);
    if (m_sound != nullptr) {
        m_sound->SetBGMVolume(Option(54));
        m_sound->SetSEVolume(Option(55));
        m_sound->SetGameMusicVolume(Option(56));
    }
    // The local display setting wins over the one the server kept.
    return serverFullScreen != GetFullScreen() ? ServerOptionsResult::SendLocalBlock
                                               : ServerOptionsResult::Applied;
}

ServerOptionsResult CGameConfig::OnServerOptions(CMsg& msg) {
    msg.Clear();
    const ServerOptionsResult result =
        OnServerOptions(std::span<const uint8_t>(msg.GetBody(), msg.GetBodySize()));
    if (result == ServerOptionsResult::SendLocalBlock) {
        SendOptions();
    }
    return result;
}

void CGameConfig::SendOptions() const {
    INetHandler* const net = g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetNetHandler() : nullptr;
    if (net == nullptr) {
        MRV_LOG_WARNING("no connection to send the option block on");
        return;
    }
    const OptionBlock block = BuildOptionBlock();
    CMsg              msg(MSG_OPTIONS_SAVE);
    msg.WriteData(block.data(), block.size());
    net->Send(msg, 0);
}

CGameConfig::OptionBlock CGameConfig::BuildOptionBlock() const {
    OptionBlock  block{};
    CBlockWriter writer(block);
    writer.Write(Options<40, 6>());
    writer.Write(Options<46, 8>());
    writer.Write(Options<54, 5>());
    writer.Byte(Option(61));
    writer.Byte(Option(59));
    writer.Write(Options<62, 4>());
    writer.Byte(GetFullScreen());
    writer.Zeros(6);
    writer.Write(m_drumKeys);
    writer.Write(Options<33, 7>());
    writer.Byte(Option(66));
    return block;
}

void CGameConfig::ResetToDefaults() {
    UnbindOptions(46, 8);
    UnbindOptions(40, 6);
    UnbindOptions(33, 7);
    std::copy(std::begin(DEFAULT_FOUR_KEYS), std::end(DEFAULT_FOUR_KEYS), Options<46, 8>().begin());
    std::copy(std::begin(DEFAULT_DRUM_KEYS), std::end(DEFAULT_DRUM_KEYS), m_drumKeys.begin());
    std::copy(std::begin(DEFAULT_SIX_KEYS), std::end(DEFAULT_SIX_KEYS), Options<40, 6>().begin());
    std::copy(std::begin(DEFAULT_SEVEN_KEYS), std::end(DEFAULT_SEVEN_KEYS),
              Options<33, 7>().begin());
    SetKeyMap(DEFAULT_FOUR_KEYS);
    SetKeyMap6(DEFAULT_SIX_KEYS);
    SetKeyMap7(DEFAULT_SEVEN_KEYS);
    for (int option = 54; option <= 57; ++option) {
        Option(option) = 127;
    }
    Option(61) = 0;
    Option(62) = 1;
    Option(64) = 1;
    Option(63) = 1;
    Option(65) = 0;
    Option(59) = 255;
    Option(66) = 0;
}

void CGameConfig::Bind(int32_t physical, int32_t logical) {
    if (m_keys != nullptr) {
        m_keys->SetBinding(physical, logical);
    }
}

void CGameConfig::UnbindOptions(int first, int count) {
    for (int option = first; option < first + count; ++option) {
        Bind(Option(option), 0);
    }
}

void CGameConfig::BindToLanes(std::span<const uint8_t> codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
        Bind(codes[i], LANES[i]);
    }
}

void CGameConfig::ClearAll() {
    if (m_keys != nullptr) {
        m_keys->ClearBindings();
    }
}

void CGameConfig::InstallMat() {
    if (m_keys != nullptr) {
        m_keys->InstallMatDefaults();
    }
}

void CGameConfig::SetKeyMap(std::span<const uint8_t, 8> codes) {
    UnbindOptions(46, 8);
    InstallMat();
    BindToLanes(codes.first<4>());
    BindToLanes(codes.last<4>());
    std::copy(codes.begin(), codes.end(), Options<46, 8>().begin());
}

void CGameConfig::SetKeyMap6(std::span<const uint8_t, 6> codes) {
    UnbindOptions(40, 6);
    InstallMat();
    BindToLanes(codes);
    std::copy(codes.begin(), codes.end(), Options<40, 6>().begin());
}

void CGameConfig::SetKeyMap7(std::span<const uint8_t, 7> codes) {
    UnbindOptions(33, 7);
    InstallMat();
    BindToLanes(codes);
    std::copy(codes.begin(), codes.end(), Options<33, 7>().begin());
}

void CGameConfig::ApplyKeyMap() {
    ClearAll();
    for (const uint8_t key : m_drumKeys) {
        Bind(key, 0);
    }
    InstallMat();
    BindToLanes(Options<46, 4>());
    BindToLanes(Options<50, 4>());
}

void CGameConfig::ApplyKeyMap6() {
    ClearAll();
    InstallMat();
    BindToLanes(Options<40, 6>());
}

void CGameConfig::ApplyWormKeyMap() {
    ApplyNumpadKeys();
}

void CGameConfig::ApplyKeyMap7() {
    ClearAll();
    InstallMat();
    BindToLanes(Options<33, 7>());
}

void CGameConfig::ApplyKeyMap7Alt() {
    ClearAll();
    BindToLanes(m_altSevenKeys);
}

void CGameConfig::ApplyNumpadKeys() {
    ClearAll();
    for (const uint8_t key :
         {KC_NUMPAD7, KC_NUMPAD4, KC_NUMPAD1, KC_NUMPAD9, KC_NUMPAD6, KC_NUMPAD3}) {
        Bind(key, key);
    }
}

void CGameConfig::ApplyDrumKeys() {
    ClearAll();
    Bind(m_drumKeys[0], KC_LSHIFT);
    Bind(m_drumKeys[1], KC_RSHIFT);
    Bind(m_drumKeys[2], KC_LSHIFT);
    Bind(m_drumKeys[3], KC_RSHIFT);
}

void CGameConfig::ApplyBeatBattleKeys() {
    struct Pair {
        int32_t physical, logical;
    };
    static constexpr Pair pairs[] = {
        // Space, and both Controls as Space.
        {KC_SPACE, KC_SPACE},
        {KC_LCONTROL, KC_SPACE},
        {KC_RCONTROL, KC_SPACE},
        // The keypad.
        {KC_NUMPAD1, KC_NUMPAD1},
        {KC_NUMPAD2, KC_NUMPAD2},
        {KC_NUMPAD3, KC_NUMPAD3},
        {KC_NUMPAD4, KC_NUMPAD4},
        {KC_NUMPAD6, KC_NUMPAD6},
        {KC_NUMPAD7, KC_NUMPAD7},
        {KC_NUMPAD8, KC_NUMPAD8},
        {KC_NUMPAD9, KC_NUMPAD9},
        // The arrows as the keypad's.
        {KC_DOWN, KC_NUMPAD2},
        {KC_LEFT, KC_NUMPAD4},
        {KC_RIGHT, KC_NUMPAD6},
        {KC_UP, KC_NUMPAD8},
        // Insert and Delete, with the keypad's 0 and . as them.
        {KC_INSERT, KC_INSERT},
        {KC_NUMPAD0, KC_INSERT},
        {KC_DELETE, KC_DELETE},
        {KC_DECIMAL, KC_DELETE},
        // The letters.
        {KC_A, KC_A},
        {KC_S, KC_S},
        {KC_W, KC_W},
        {KC_D, KC_D},
    };
    ClearAll();
    for (const Pair& pair : pairs) {
        Bind(pair.physical, pair.logical);
    }
}

uint32_t CGameConfig::GetDrumKeys() const {
    return static_cast<uint32_t>(m_drumKeys[0]) | static_cast<uint32_t>(m_drumKeys[1]) << 8 |
           static_cast<uint32_t>(m_drumKeys[2]) << 16 | static_cast<uint32_t>(m_drumKeys[3]) << 24;
}

void CGameConfig::SetDrumKeys(uint32_t codes) {
    for (size_t i = 0; i < m_drumKeys.size(); ++i) {
        m_drumKeys[i] = static_cast<uint8_t>(codes >> (8 * i));
    }
}

void CGameConfig::SetBgVolume(uint8_t volume) {
    if (m_sound != nullptr) {
        m_sound->SetBGMVolume(volume);
    }
    Option(54) = volume;
}

void CGameConfig::SetSeVolume(uint8_t volume) {
    if (m_sound != nullptr) {
        m_sound->SetSEVolume(volume);
    }
    Option(55) = volume;
}

void CGameConfig::SetGameMusicVolume(uint8_t volume) {
    if (m_sound != nullptr) {
        m_sound->SetGameMusicVolume(volume);
    }
    Option(56) = volume;
}
