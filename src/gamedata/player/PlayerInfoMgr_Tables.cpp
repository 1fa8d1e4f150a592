// The text tables that feed the player data: honour texts and series, the rainbow missions and
// their two reward tables, and the effect keys. Fields are separated by blanks; a line with
// fewer fields than its format keeps zeros and empty texts for the rest.

#include <string>

#include "PlayerInfoMgr.h"
#include "gamedata/TableScan_local.h"
#include "platform/Gbk.h"
#include "system/PackFile.h"

namespace {

constexpr std::string_view kTablePack         = "Datas.bin";
constexpr size_t           kRewardTextBytes   = 49;
constexpr size_t           kMissionTextBytes  = 259;

// Honours whose description is never shown, whatever the file says. The player panel's honour
// page hides two wider runs than the profile's texts do.
bool HonourTextBlanked(int32_t code, HonourBlanking blanking) {
    // The lower bounds are exclusive: the honour page blanks 100101 to 100127 and 100157 to
    // 100162, so 100156 keeps its text. Code 100120 is blank there but shown under the other
    // choice, which stops at 100111.
    if (blanking == HonourBlanking::HonourPage) {
        return (code > 100100 && code <= 100127) || (code > 100156 && code <= 100162);
    }
    return code >= 100101 && code <= 100111;
}

// The order of the pointers is the column order on the line, and N comes from the caller's array.
// The first column that fails to read ends the loop, so the fields after it keep what the row was
// built with.
template <size_t N>
void ReadInts(CTableLineScanner& scan, int32_t* (&fields)[N]) {
    for (int32_t* field : fields) {
        if (!scan.ReadInt(*field)) {
            return;
        }
    }
}

// "100G币+50M币", leaving out an amount that is not positive.
std::string MoneyText(int32_t gMoney, int32_t mMoney) {
    // With 0 and 50 this gives "50M币" with no leading plus, because the sign depends on text
    // already being there. Two amounts that are not positive give an empty string, which both
    // reward texts test before they add their own "+".
    std::string out;
    if (gMoney > 0) {
        out += std::to_string(gMoney) + Gbk("G币");
    }
    if (mMoney > 0) {
        out += (out.empty() ? "" : "+") + std::to_string(mMoney) + Gbk("M币");
    }
    return out;
}

// With no local player the answer is false, so the reward texts then fall back to the women's
// count and item.
bool IsMale(const CPlayerInfo* local) {
    return local != nullptr && local->gender == 1;
}

}  // namespace

// emplace keeps the first entry for a code. A series code named by several honours therefore shows
// the title and text of the first line that mentioned it.
void CPlayerInfoMgr::AddPairEntry(int32_t code, const std::string& title, const std::string& text) {
    m_honourTexts.emplace(code, HonourText{title, text});
}

// On an unknown code both outputs stay as the caller had them, so the return value must be checked
// before they are used.
bool CPlayerInfoMgr::GetHonourText(int32_t code, std::string& title, std::string& text) const {
    const auto at = m_honourTexts.find(code);
    if (at == m_honourTexts.end()) {
        return false;
    }
    title = at->second.title;
    text  = at->second.text;
    return true;
}

void CPlayerInfoMgr::AddHonourSeriesLink(int32_t honourCode, int32_t seriesCode) {
    m_seriesOfHonour.emplace(honourCode, seriesCode);
}

// A line holds honour code, series code, title and text. The texts are emptied first because
// AddPairEntry never overwrites, and old wording would otherwise survive a reload. A line that
// carries only its two numbers is still filed, with empty texts.
void CPlayerInfoMgr::ParseHonourInfo(std::string_view text, HonourBlanking blanking) {
    m_honourTexts.clear();
    m_honourSeries.clear();
    ForEachTableLine(text, [this, blanking](std::string_view line) {
        CTableLineScanner scan(line);
        int32_t           honour = 0;
        int32_t           series = 0;
        std::string       title;
        std::string       body;
        // The rest of a line longer than the line reader takes names no numbers: nothing to file.
        if (!scan.ReadInt(honour) || !scan.ReadInt(series)) {
            return;
        }
        if (scan.ReadToken(title)) {
            scan.ReadToken(body);
        }
        // The choice goes by the honour code alone and comes before both AddPairEntry calls, so
        // the series filed from the same line gets the blank text too.
        if (HonourTextBlanked(honour, blanking)) {
            body.clear();
        }
        AddPairEntry(honour, title, body);
        // A linked code of 0 links nothing: it would give every player a series 0.
        if (series != 0) {
            AddPairEntry(series, title, body);
            AddHonourSeriesLink(honour, series);
            // One entry is added per linked line, so three honours of one series put its code in
            // the list three times.
            m_honourSeries.push_back(series);
        }
    });
}

// When the pack yields no table, nothing is parsed and the honours loaded earlier stay in place.
void CPlayerInfoMgr::LoadHonourInfo(HonourBlanking blanking) {
    if (const auto text = ReadPackTable(kTablePack, "HonourInfo.txt")) {
        ParseHonourInfo(*text, blanking);
    }
}

// A mission's number is its place among the lines handed over, starting at 0 on each call.
void CPlayerInfoMgr::ParseRainbowMissions(std::string_view text) {
    int32_t number = 0;
    ForEachTableLine(text, [this, &number](std::string_view line) {
        CTableLineScanner scan(line);
        std::string       mission;
        // The result is not checked on purpose of numbering: a line without a token still stores
        // an empty mission and uses up its number, so later missions do not shift.
        scan.ReadToken(mission, kMissionTextBytes);
        m_rainbowMissions[number++] = mission;
    });
}

void CPlayerInfoMgr::LoadRainbowMissions() {
    // Emptied before the read, so a missing table leaves no missions, and a shorter one leaves no
    // tail of old entries.
    m_rainbowMissions.clear();
    if (const auto text = ReadPackTable(kTablePack, "RainbowMission.txt")) {
        ParseRainbowMissions(*text);
    }
    ResetCurrentPack();
}

// The output is always written; an unknown line number gives an empty text.
void CPlayerInfoMgr::GetRainbowMissionText(int32_t line, std::string& text) const {
    const auto at = m_rainbowMissions.find(line);
    text          = at != m_rainbowMissions.end() ? at->second : std::string();
}

// The columns are G money, M money, men's count, women's count, men's item and women's item. The
// key is not on the line: it counts lines from 0.
void CPlayerInfoMgr::ParseHortationSingle(std::string_view text) {
    uint8_t key = 0;
    ForEachTableLine(text, [this, &key](std::string_view line) {
        CTableLineScanner scan(line);
        SingleReward      row;
        int32_t*          ints[] = {&row.gMoney, &row.mMoney, &row.maleCount, &row.femaleCount};
        ReadInts(scan, ints);
        scan.ReadToken(row.maleItem, kRewardTextBytes);
        scan.ReadToken(row.femaleItem, kRewardTextBytes);
        m_hortationSingle.emplace(key++, std::move(row));  // line 256 wraps to key 0
    });
}

void CPlayerInfoMgr::LoadHortationSingle() {
    if (const auto text = ReadPackTable(kTablePack, "RainbowHortationSingle.txt")) {
        ParseHortationSingle(*text);
    }
    ResetCurrentPack();
}

// Ten numbers come before the two items, and their order in the pointer array must match the file.
// As emplace keeps what is there, a row whose byte key has wrapped round to a used one is dropped.
void CPlayerInfoMgr::ParseHortationColor(std::string_view text) {
    uint8_t key = 0;
    ForEachTableLine(text, [this, &key](std::string_view line) {
        CTableLineScanner scan(line);
        ColorReward       row;
        int32_t* ints[] = {&row.gMoney,     &row.mMoney,     &row.maleCount,  &row.femaleCount,
                           &row.bonus,      &row.valueMode0, &row.extraMode1, &row.valueMode1,
                           &row.extraMode2, &row.valueMode2};
        ReadInts(scan, ints);
        // The women's item comes first on the line.
        scan.ReadToken(row.femaleItem, kRewardTextBytes);
        scan.ReadToken(row.maleItem, kRewardTextBytes);
        m_hortationColor.emplace(key++, std::move(row));
    });
}

void CPlayerInfoMgr::LoadHortationColor() {
    if (const auto text = ReadPackTable(kTablePack, "RainbowHortationColor.txt")) {
        ParseHortationColor(*text);
    }
    ResetCurrentPack();
}

// A row of 100 G, 0 M and men's item "Hat" with count 1 reads "100G币+Hat" for a man. The count
// only decides whether the item appears; it is not printed. An unknown key gives an empty text.
std::string CPlayerInfoMgr::GetSingleRewardText(uint8_t key) const {
    const auto at = m_hortationSingle.find(key);
    if (at == m_hortationSingle.end()) {
        return {};
    }
    const SingleReward& row  = at->second;
    std::string         out  = MoneyText(row.gMoney, row.mMoney);
    const bool          male = IsMale(m_localPlayer);
    if (male ? row.maleCount > 0 : row.femaleCount > 0) {
        if (!out.empty()) {
            out += "+";
        }
        out += male ? row.maleItem : row.femaleItem;
    }
    return out;
}

std::string CPlayerInfoMgr::GetColorRewardText(uint8_t key) const {
    const auto at = m_hortationColor.find(key);
    if (at == m_hortationColor.end()) {
        return {};
    }
    // The colour text always ends its money with "+", an item following or not.
    const ColorReward& row = at->second;
    std::string        out = MoneyText(row.gMoney, row.mMoney);
    if (!out.empty()) {
        out += "+";
    }
    const bool male = IsMale(m_localPlayer);
    if (male ? row.maleCount > 0 : row.femaleCount > 0) {
        out += male ? row.maleItem : row.femaleItem;
    }
    return out;
}

// The row comes from the current rainbow colour and the column from its kind. With a rainbow bonus
// of 5, kind 1 and valueMode1 of 20, value becomes 25, while bonus is the row's own figure. For a
// kind outside 0 to 2 the call still returns true but leaves value as the caller set it.
bool CPlayerInfoMgr::GetColorRewardValues(int32_t& bonus, int32_t& value) const {
    const auto at = m_hortationColor.find(m_rainbow.colour);
    if (at == m_hortationColor.end()) {
        return false;
    }
    const ColorReward& row       = at->second;
    const int32_t      byMode[3] = {row.valueMode0, row.valueMode1, row.valueMode2};
    bonus                        = row.bonus;
    if (m_rainbow.kind >= 0 && m_rainbow.kind < 3) {
        value = m_rainbow.bonus + byMode[m_rainbow.kind];
    }
    return true;
}

bool CPlayerInfoMgr::GetColorRewardExtra(int32_t& extra) const {
    const auto at = m_hortationColor.find(m_rainbow.colour);
    if (at == m_hortationColor.end()) {
        return false;
    }
    // Kind 0 has no extra column in the table, so it yields 0. As above, a kind out of range
    // leaves the output alone and still returns true.
    const int32_t byMode[3] = {0, at->second.extraMode1, at->second.extraMode2};
    if (m_rainbow.kind >= 0 && m_rainbow.kind < 3) {
        extra = byMode[m_rainbow.kind];
    }
    return true;
}

void CPlayerInfoMgr::Parse3dEft(std::string_view text) {
    m_effectKeys.clear();
    ForEachTableLine(text, [this](std::string_view line) {
        CTableLineScanner scan(line);
        int32_t           key = 0;
        // Key 0 is skipped along with lines that start with no number. Only the key is taken from
        // a line; both maps get an empty EffectKey under it.
        if (!scan.ReadInt(key) || key == 0) {
            return;
        }
        m_effectKeys.emplace(key, EffectKey{});
        m_effectKeysB.emplace(key, EffectKey{});
    });
}

void CPlayerInfoMgr::Load3dEftTable() {
    if (const auto text = ReadPackTable(kTablePack, "3dEft.txt")) {
        Parse3dEft(*text);
    }
}
