/*
 * Turns the text of a replay into the bytes of a replay file. One CCompiler lives for the whole
 * text: its constructor sets the header's defaults, Line applies one statement at a time to the
 * replay contents it holds, and Finish encodes what has gathered under the chosen tag and file
 * date. CompileReplay drives it and gives up at the first statement refused, putting the line
 * number before the reason. Statements write straight into the contents, so a refused line may
 * leave them half changed; they are then dropped and not encoded.
 */
#include "ReplayCompiler.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"

namespace {

// Splits at white space, which includes a carriage return, so CR LF text gives the same words as
// LF text.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream       in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Reads a decimal integer, or with the prefix "f:" a float whose bits become the value. An integer
// must fill the whole word: "12x" and "1.5" both fail, as the parse stops before the end. The
// result counts only when this returns true, because a partial parse may already have stored a
// number.
bool Number(const std::string& word, int64_t* out) {
    if (word.starts_with("f:")) {
        float value = 0;
        if (std::from_chars(word.data() + 2, word.data() + word.size(), value).ec != std::errc()) {
            return false;
        }
        *out = ReplayFloatBits(value);
        return true;
    }
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, *out);
    return ec == std::errc() && ptr == end;
}

bool Float(const std::string& word, float* out) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, *out);
    return ec == std::errc() && ptr == end;
}

class CCompiler {
public:
    // The defaults matter because a statement that is left out writes nothing: a round without
    // "music" keeps all ones and a couple entry without "couple" keeps REPLAY_NO_SEAT.
    explicit CCompiler(int32_t fileDate) : m_fileDate(fileDate) {
        for (size_t round = 0; round < REPLAY_ROUNDS; ++round) {
            ReplayPutU32(c.header.data(), REPLAY_AT_ROUND_MUSIC + 4 * round, 0xFFFFFFFFu);
        }
        std::fill_n(c.header.begin() + REPLAY_AT_COUPLES, REPLAY_SEATS, REPLAY_NO_SEAT);
        ReplayPutU32(c.header.data(), 0, REPLAY_GAME_INFO_BYTES);
        // Five bytes, so the four letters are followed by their terminating zero.
        std::memcpy(c.header.data() + 4, "ZUDI", 5);
    }

    // Applies one statement. Returns true for a blank or comment line as well; on false the reason
    // is in `why`, which must come in empty because later branches test it to see whether a reason
    // was already given.
    bool Line(const std::string& raw, std::string* why) {
        const std::string line = raw.substr(0, raw.find('#'));
        m_words                = Words(line);
        if (m_words.empty()) {
            return true;
        }
        // A reference into m_words, so the words must stay unchanged until the statement is done.
        const std::string& key = m_words[0];
        // The room name is free text that may hold spaces, so it is cut from the line itself,
        // before the words are read as numbers.
        if (key == "info" && m_words.size() >= 2 && m_words[1] == "room") {
            const size_t at   = line.find("room") + 4;
            // With nothing after "room" the search finds no position, and the min turns that into
            // the line's end: an empty name.
            std::string  name = line.substr(std::min(line.size(), line.find_first_not_of(' ', at)));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) {
                name.pop_back();
            }
            // The limit of 63 counts bytes, not characters.
            std::memcpy(c.header.data() + 44, name.data(), std::min<size_t>(name.size(), 63));
            return true;
        }
        // Value i comes from word i + 1, as the key has no value. A word that isn't a number is
        // marked INT64_MIN instead of being refused here, since it may be a name or a decimal
        // fraction, which only the statement's branch knows.
        std::vector<int64_t> n;
        for (size_t i = 1; i < m_words.size(); ++i) {
            int64_t v = 0;
            if (!Number(m_words[i], &v)) {
                n.push_back(INT64_MIN);
                continue;
            }
            n.push_back(v);
        }
        const auto u32  = [&n](size_t i) { return static_cast<uint32_t>(n[i]); };
        // Guards the indexing of `n`: a branch may read only as many values as it has asked for
        // here.
        const auto need = [&](size_t count) {
            if (n.size() < count) {
                *why = "\"" + key + "\" needs " + std::to_string(count) + " values";
                return false;
            }
            return true;
        };
        // Turns value i into a seat's player, creating the player at the first mention. So "worn"
        // or "trail" may come before "player" for the same seat.
        const auto seatOf = [&](size_t i) -> CPlayerInfo* {
            if (n[i] < 0 || n[i] >= static_cast<int64_t>(REPLAY_SEATS)) {
                *why = "seat " + m_words[i + 1] + " is not 0..5";
                return nullptr;
            }
            auto& player = c.players[static_cast<size_t>(n[i])];
            if (!player) {
                player = std::make_unique<CPlayerInfo>();
            }
            return player.get();
        };
        uint8_t* h = c.header.data();
        // A word that isn't a number arrives as the INT64_MIN mark, which narrows to 0 and so
        // fails the range test.
        if (key == "tag" && need(1)) {
            m_tag = static_cast<int>(n[0]);
            if (m_tag < 1 || m_tag > REPLAY_WRITE_TAG) {
                *why = "tag " + m_words[1] + " is not 1..13";
                return false;
            }
            return true;
        }
        if (key == "info" && m_words.size() >= 3) {
            const std::string& field = m_words[1];
            // Drops the mark left by the field's name, so that n[0] is the first value and need(6)
            // counts values alone. At least three words were required, so one value remains.
            n.erase(n.begin());
            if (field == "players") {
                ReplayPutU32(h, REPLAY_INFO_PLAYERS, u32(0));
            } else if (field == "seat") {
                h[REPLAY_INFO_OWN_SEAT] = static_cast<uint8_t>(n[0]);
            } else if (field == "scene") {
                ReplayPutU32(h, 16, u32(0));
            } else if (field == "song") {
                ReplayPutU32(h, 24, u32(0));
            } else if (field == "teammode") {
                h[REPLAY_INFO_TEAM_MODE] = static_cast<uint8_t>(n[0]);
            } else if (field == "playkind") {
                h[REPLAY_INFO_PLAY_KIND] = static_cast<uint8_t>(n[0]);
            } else if (field == "roommode") {
                h[145] = static_cast<uint8_t>(n[0]);  // 2: a pet show
            } else if (field == "beat") {
                ReplayPutU32(h, 140, u32(0));
            } else if (field == "seed") {
                ReplayPutU32(h, 152, u32(0));
            } else if (field == "layout") {
                h[43] = static_cast<uint8_t>(n[0]);
            } else if (field == "family" && need(6)) {
                for (size_t i = 0; i < 6; ++i) {
                    h[180 + i] = static_cast<uint8_t>(n[i]);
                }
            } else if (field == "time" && need(6)) {
                for (size_t i = 0; i < 6; ++i) {
                    ReplayPutU32(h, REPLAY_INFO_DATE + 4 * i, u32(i));
                }
            } else {
                *why = "unknown info field \"" + field + "\"";
                return false;
            }
            return true;
        }
        // The round is tested in the condition, so "music 5 1" matches no branch and ends as
        // "cannot read".
        if (key == "music" && need(2) && n[0] >= 0 && n[0] < 5) {
            ReplayPutU32(h, REPLAY_AT_ROUND_MUSIC + 4 * static_cast<size_t>(n[0]), u32(1));
        } else if (key == "rounds" && need(1)) {
            c.roundCount = u32(0);
        } else if (key == "position" && need(4) && n[0] >= 0 && n[0] < 6) {
            // Coordinates are read from the words because Number refuses "1.5". Each seat takes 12
            // bytes: the Y of seat 2 goes to 12 * 2 + 4 * 1 = 28 bytes past REPLAY_AT_POSITIONS.
            for (size_t i = 0; i < 3; ++i) {
                float v = 0;
                Float(m_words[2 + i], &v);
                ReplayPutFloat(h, REPLAY_AT_POSITIONS + 12 * static_cast<size_t>(n[0]) + 4 * i, v);
            }
        } else if (key == "couple" && need(2) && n[0] >= 0 && n[0] < 6) {
            h[REPLAY_AT_COUPLES + static_cast<size_t>(n[0])] = static_cast<uint8_t>(n[1]);
        } else if (key == "heart" && need(2) && n[0] >= 0 && n[0] < 6) {
            h[REPLAY_AT_HEARTS + static_cast<size_t>(n[0])] = static_cast<uint8_t>(n[1]);
        } else if (key == "timebase" && need(1)) {
            ReplayPutU32(h, REPLAY_AT_TIME_BASE, u32(0));
        } else if (key == "step" && need(7)) {
            ReplayStep step;
            step.seat  = static_cast<uint8_t>(n[0]);
            step.group = u32(1);
            step.tick  = u32(2);
            Float(m_words[4], &step.duration);
            step.param1 = static_cast<int32_t>(n[4]);
            step.param2 = static_cast<int32_t>(n[5]);
            step.round  = u32(6);
            if (step.seat >= REPLAY_SEATS || step.round >= REPLAY_ROUNDS) {
                *why = "a step names no list";
                return false;
            }
            // One list for each seat of each round, the rounds one after another: with six seats,
            // seat 3 of round 2 has list 2 * 6 + 3 = 15. The test above keeps the index in range.
            c.steps[step.round * REPLAY_SEATS + step.seat].push_back(step);
        } else if (key == "event" && need(3)) {
            // Only seat, kind and time are required; the nine optional values become 0 when left
            // out, and values past the twelfth are dropped.
            n.resize(12, 0);
            ReplayEvent e;
            e.seat = static_cast<uint8_t>(n[0]);
            e.kind = static_cast<int32_t>(n[1]);
            e.time = u32(2);
            e.p1 = static_cast<int32_t>(n[3]), e.p2 = static_cast<int32_t>(n[4]);
            e.p3 = static_cast<int32_t>(n[5]), e.p4 = static_cast<int32_t>(n[6]);
            e.b1 = static_cast<uint8_t>(n[7]), e.b2 = static_cast<uint8_t>(n[8]);
            e.b3 = static_cast<uint8_t>(n[9]);
            e.p5 = static_cast<int32_t>(n[10]), e.p6 = static_cast<int32_t>(n[11]);
            c.events.push_back(e);
            // The header repeats the number of events, so it is written again after each one to
            // stay equal to the list's size.
            ReplayPutU32(h, REPLAY_AT_EVENT_COUNT, static_cast<uint32_t>(c.events.size()));
        } else if (key == "pet" && need(2)) {
            c.petKind = u32(0);
            c.petByte = static_cast<uint8_t>(n[1]);
        } else if (key == "player" && need(4)) {
            CPlayerInfo* p = seatOf(0);
            if (p == nullptr) {
                return false;
            }
            SetText(p->nickname, m_words[2]);
            p->gender = static_cast<uint8_t>(n[2]);
            p->level  = static_cast<int16_t>(n[3]);
        } else if (key == "worn" && need(3)) {
            CPlayerInfo* p = seatOf(0);
            // A bad seat has already set its own reason, which is kept; otherwise the slot is at
            // fault.
            if (p == nullptr || n[1] < 0 || n[1] >= 21) {
                *why = why->empty() ? "worn slot " + m_words[2] + " is not 0..20" : *why;
                return false;
            }
            p->worn[n[1]] = static_cast<int32_t>(n[2]);
        } else if (key == "trail" && need(2)) {
            CPlayerInfo* p = seatOf(0);
            if (p == nullptr) {
                return false;
            }
            p->trailItemCode = static_cast<int32_t>(n[1]);
        } else if (key == "style" && need(3)) {
            CPlayerInfo* p = seatOf(0);
            if (p == nullptr) {
                return false;
            }
            p->state4 = static_cast<uint8_t>(n[1]);
            p->state5 = static_cast<uint8_t>(n[2]);
        } else if (key == "playerpet" && need(4)) {
            CPlayerInfo* p = seatOf(0);
            if (p == nullptr) {
                return false;
            }
            auto pet   = std::make_unique<CAvatarInfo>();
            pet->kind  = static_cast<int32_t>(n[1]);
            SetText(pet->name, m_words[3]);
            pet->stage = static_cast<uint8_t>(n[3]);
            p->SetPet(0, std::move(pet));
            p->SetCarriedPet(0);
        } else if (key == "baby" && need(3)) {
            CPlayerInfo* p = seatOf(0);
            if (p == nullptr) {
                return false;
            }
            // The id 1 is set both in the look and in the player who takes it over.
            auto baby    = std::make_unique<CAvatarLook>();
            baby->babyId = 1;
            baby->kind   = static_cast<int32_t>(n[1]);
            SetText(baby->name, m_words[3]);
            p->babyId = 1;
            p->SetBaby(std::move(baby));
        } else if (key == "snapshot" && need(1) && n[0] >= 0 && n[0] < 1000) {
            // Lists only grow: "snapshot 3" as the first one makes lists 0 to 2 empty. The
            // reference is taken after the resize, which may move the lists. The bound of 1000
            // limits what one statement can allocate.
            c.snapshots.resize(std::max(c.snapshots.size(), static_cast<size_t>(n[0]) + 1));
            auto&        list = c.snapshots[static_cast<size_t>(n[0])];
            ReplayKXMoveBytes record{};
            record.fill(static_cast<uint8_t>(list.size()));
            list.push_back(record);
        } else if ((key == "kxsnapshot" && need(2) && n[0] >= 0 && n[0] < 1000) ||
                   (key == "kxrecord" && need(1))) {
            // A move the rules showed: its song time and its keys.
            const bool   snapshot = key == "kxsnapshot";
            // Index of the first key: a list and a time come before it in "kxsnapshot", only a
            // time in "kxrecord". need() has made sure of those, so the subtraction below can't
            // wrap.
            const size_t first    = snapshot ? 2 : 1;
            if (n.size() - first > 22) {
                *why = "a move has at most 22 keys";
                return false;
            }
            ReplayKXMoveBytes record{};
            // Time in bytes 0 to 3, number of keys in byte 4, keys from byte 5. "kxrecord 1500 3
            // 7" stores 1500, a count of 2, then 3 and 7 in bytes 5 and 6; 22 keys would end at
            // byte 26.
            ReplayPutU32(record.data(), 0, u32(first - 1));
            record[4] = static_cast<uint8_t>(n.size() - first);
            for (size_t i = first; i < n.size(); ++i) {
                record[5 + i - first] = static_cast<uint8_t>(n[i]);
            }
            ReplayPutU32(record.data(), 116, 0xFFFFFFFFu);  // no spare key
            if (snapshot) {
                c.snapshots.resize(std::max(c.snapshots.size(), static_cast<size_t>(n[0]) + 1));
                c.snapshots[static_cast<size_t>(n[0])].push_back(record);
            } else {
                c.moveRecords.push_back(record);
            }
        } else if (key == "record") {
            ReplayKXMoveBytes record{};
            record.fill(static_cast<uint8_t>(c.moveRecords.size()));
            c.moveRecords.push_back(record);
        } else {
            // A statement whose need() failed also falls through to here, as no later branch takes
            // its key; the reason it gave is kept.
            if (why->empty()) {
                *why = "cannot read \"" + line + "\"";
            }
            return false;
        }
        // Names and the float values are read as text above.
        static const std::vector<std::pair<std::string, std::vector<size_t>>> kText = {
            {"player", {1}}, {"playerpet", {2}}, {"baby", {2}}, {"position", {1, 2, 3}},
            {"step", {3}}};
        // Clears the marks of values that were read as text, so the check below passes over them.
        // Places count values, not words: a player's name is value 1 but word 2.
        for (const auto& [name, places] : kText) {
            for (const size_t i : places) {
                if (key == name && i < n.size()) {
                    n[i] = 0;
                }
            }
        }
        // Marks still left are words that should have been numbers. The branch has already stored
        // them, so this false must end the compilation.
        for (const int64_t v : n) {
            if (v == INT64_MIN) {
                *why = "a value of \"" + line + "\" is not a number";
                return false;
            }
        }
        return true;
    }

    // The tag is used only here, so "tag" may stand anywhere in the text.
    std::string Finish() const { return EncodeReplayFile(ViewOfReplay(c), m_tag, m_fileDate); }

private:
    ReplayContents           c;
    int                      m_tag = REPLAY_WRITE_TAG;
    int32_t                  m_fileDate;
    std::vector<std::string> m_words;
};

}  // namespace

// `error` is written only on failure. An empty text is no failure: it gives a replay of the
// defaults.
std::optional<std::string> CompileReplay(std::string_view text, int32_t fileDate,
                                         std::string* error) {
    CCompiler          compiler(fileDate);
    std::istringstream in{std::string(text)};
    int                number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Fresh for each line, as Line relies on it being empty.
        std::string why;
        if (!compiler.Line(line, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
    }
    return compiler.Finish();
}
