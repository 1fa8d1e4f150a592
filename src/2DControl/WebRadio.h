#pragma once

// The web radio: the maker's radio page opened in the player's browser, with the game's
// background music lowered while it plays. The client cannot close the player's browser:
// stopping only gives the music its volume back. One object for the program, made by the game
// manager; its address is the player's setting "web_radio", opened only on a listed host.

#include <cstdint>
#include <functional>
#include <string>

class CWebRadio {
public:
    static constexpr int32_t     RADIO_VOLUME = 40;  // the background music while it plays
    static constexpr const char* SETTING_KEY  = "web_radio";

    // The background volume's getter and setter (the settings record's in the game).
    CWebRadio(std::function<int32_t()> getVolume, std::function<void(int32_t)> setVolume);
    ~CWebRadio();
    CWebRadio(const CWebRadio&)            = delete;
    CWebRadio& operator=(const CWebRadio&) = delete;

    void Init();  // reads the address from the settings
    void SetAddress(std::string address) { m_address = std::move(address); }
    // Opens the page once: a second Start while it runs does nothing. A refused or failed open
    // leaves the radio idle and the volume as it was; false then.
    bool Start();
    // Restores the volume; nothing when the radio was not started.
    void Stop();

    bool               IsRunning() const { return m_idle == 0; }
    const std::string& GetAddress() const { return m_address; }

private:
    std::function<int32_t()>     m_getVolume;
    std::function<void(int32_t)> m_setVolume;
    std::string                  m_address;
    uint8_t                      m_idle        = 1;
    int32_t                      m_savedVolume = 0;
};

extern CWebRadio* g_pWebRadio;
