// The web radio: its page opens once through the opener double, the music is lowered while it
// plays and given back by Stop; a refused or failed open leaves everything as it was.

#include "2DControl/WebRadio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlWebBrowse.h"

namespace {

// Records the address before returning the chosen result, so a failed launch still shows up as an
// attempt.
class CWebRadioOpener final : public IWebOpener {
public:
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return works;
    }
    std::vector<std::string> opened;
    bool                     works = true;
};

class WebRadio : public ::testing::Test {
protected:
    WebRadio() {
        Ctl2D::CCtlWebBrowse::SetOpener(&m_opener);
        Ctl2D::CCtlWebBrowse::SetAllowedHosts({"radio.example"});
        m_radio.SetAddress("https://radio.example/live");
    }
    // Both settings are static and would outlast this test: the opener would point to a destroyed
    // member, and the host list would carry over into other tests.
    ~WebRadio() override {
        Ctl2D::CCtlWebBrowse::SetOpener(nullptr);
        Ctl2D::CCtlWebBrowse::SetAllowedHosts({});
    }

    int32_t         m_volume = 200;
    CWebRadioOpener m_opener;
    // The radio reads and sets the volume only through these two callbacks. They use m_volume,
    // which is declared earlier and therefore outlives the radio.
    CWebRadio       m_radio{[this] { return m_volume; }, [this](int32_t v) { m_volume = v; }};
};

TEST_F(WebRadio, StartOpensOnceAndLowersTheMusicWhichStopGivesBack) {
    EXPECT_EQ(g_pWebRadio, &m_radio);
    m_radio.Stop();
    EXPECT_EQ(m_volume, 200) << "Stop without Start changes nothing";
    EXPECT_TRUE(m_radio.Start());
    // The second Start succeeds without opening again. It must not save the volume a second time
    // either, or Stop would give back the lowered value instead of 200.
    EXPECT_TRUE(m_radio.Start());
    EXPECT_EQ(m_opener.opened, std::vector<std::string>{"https://radio.example/live"});
    EXPECT_TRUE(m_radio.IsRunning());
    EXPECT_EQ(m_volume, CWebRadio::RADIO_VOLUME);
    m_radio.Stop();
    EXPECT_FALSE(m_radio.IsRunning());
    EXPECT_EQ(m_volume, 200);
    m_radio.Stop();
    EXPECT_EQ(m_volume, 200);
}

TEST_F(WebRadio, ARefusedOrFailedOpenStaysIdleWithTheVolumeUnchanged) {
    // The first four cases are refused although the opener would work; the last has a good address
    // but a failing opener. The long address is 22 + 2048 = 2070 bytes.
    const struct {
        const char* name;
        std::string address;
        bool        opens;
    } cases[] = {
        {"no address", "", true},
        {"an unlisted host", "https://other.example/live", true},
        {"not a web address", "file:///etc/passwd", true},
        {"an address over 2047 bytes", "https://radio.example/" + std::string(2048, 'a'), true},
        {"the browser does not start", "https://radio.example/live", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_opener.works = c.opens;
        m_radio.SetAddress(c.address);
        EXPECT_FALSE(m_radio.Start());
        EXPECT_FALSE(m_radio.IsRunning());
        // Checked after each case because the radio is reused, so a volume lowered by one failure
        // would show in the next.
        EXPECT_EQ(m_volume, 200);
    }
}

}  // namespace
