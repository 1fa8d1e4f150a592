/*
 * Compiles the catalogue's line-based UTF-8 source into a Lua chunk that sets one table. Each line
 * is cut up by a CLineReader, its numbers are checked, its texts are converted to GBK and
 * measured, and the finished row is added to the string of its kind. The chunk is put together
 * after the last line, so the first bad line ends the build with its number in the error and
 * leaves the caller's lua as it was.
 */
#include "CatalogueBuilder.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/Gbk.h"

namespace {

// Counted in GBK bytes, not characters: a Chinese character takes two, so 24 of them fit a name
// and 10 fit a validity.
constexpr size_t NAME_LIMIT     = 49;
constexpr size_t VALIDITY_LIMIT = 20;

// A Lua string literal of GBK bytes: printable ASCII as it is, everything else escaped.
std::string LuaText(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Works byte by byte, because the second byte of a GBK character can be 0x5C, the
        // backslash. It leaves here as \092 and cannot start an escape by accident.
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            // Three digits always, so a digit after the escape is never read into it.
            char escape[5];
            // Five bytes are exactly a backslash, three digits and the NUL; the largest byte gives
            // \255.
            std::snprintf(escape, sizeof escape, "\\%03u", b);
            out += escape;
        }
    }
    return out + "\"";
}

// Takes one line apart from the front. The words it hands out are views into that line, so the
// text has to outlive them.
class CLineReader {
public:
    explicit CLineReader(std::string_view line) : m_rest(line) {}

    // Moves past the word it returns; nothing is returned once only blanks are left. A returned
    // word therefore has at least one character.
    std::optional<std::string_view> Word() {
        Skip();
        if (m_rest.empty()) {
            return std::nullopt;
        }
        size_t end = 0;
        while (end < m_rest.size() && m_rest[end] != ' ' && m_rest[end] != '\t') {
            ++end;
        }
        const std::string_view word = m_rest.substr(0, end);
        m_rest.remove_prefix(end);
        return word;
    }
    std::optional<int64_t> Number() {
        const std::optional<std::string_view> word = Word();
        int64_t                               value = 0;
        // The conversion must stop exactly at the word's end: 12 and -5 pass, 12x does not. The
        // word is used up either way.
        if (!word || std::from_chars(word->data(), word->data() + word->size(), value).ptr !=
                         word->data() + word->size()) {
            return std::nullopt;
        }
        return value;
    }
    // What is left without the blanks around it, and without the carriage return of a CRLF line;
    // blanks inside a name stay. Unlike Word it does not move past the text.
    std::string_view Rest() {
        Skip();
        while (!m_rest.empty() && (m_rest.back() == ' ' || m_rest.back() == '\r')) {
            m_rest.remove_suffix(1);
        }
        return m_rest;
    }

private:
    void Skip() {
        while (!m_rest.empty() && (m_rest.front() == ' ' || m_rest.front() == '\t')) {
            m_rest.remove_prefix(1);
        }
    }
    std::string_view m_rest;
};

}  // namespace

bool BuildSandboxCatalogue(std::string_view utf8, std::string& lua, std::string& error) {
    error.clear();
    std::string items, sets, owned;
    int64_t     stamp  = 0;
    int         number = 0;
    while (!utf8.empty()) {
        ++number;
        const size_t     end  = utf8.find('\n');
        std::string_view line = utf8.substr(0, end);
        // A last line without a newline leaves end at npos. Adding 1 to that would wrap to 0 and
        // remove nothing, so the loop would not end.
        utf8.remove_prefix(end == std::string_view::npos ? utf8.size() : end + 1);
        CLineReader                           reader(line);
        const std::optional<std::string_view> kind = reader.Word();
        if (!kind || kind->front() == '#') {
            continue;
        }
        // Returns false so that a caller can set the message and leave in one statement.
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        const auto text = [&](std::string_view source, size_t limit,
                              std::string& gbk) -> bool {
            const std::optional<std::string> converted = Utf8ToGbk(source);
            if (!converted) {
                return fail("GBK cannot hold the text");
            }
            // Measured after the conversion, since the limit is on the stored bytes.
            if (converted->empty() || converted->size() > limit) {
                return fail("a text of " + std::to_string(converted->size()) +
                            " GBK bytes; 1 to " + std::to_string(limit) + " fit");
            }
            gbk = *converted;
            return true;
        };
        std::vector<int64_t> values;
        // Replaces values with the next count numbers and stops at the first that is missing or
        // malformed.
        const auto           numbers = [&](size_t count) {
            values.clear();
            for (size_t i = 0; i < count; ++i) {
                const std::optional<int64_t> value = reader.Number();
                if (!value) {
                    return false;
                }
                values.push_back(*value);
            }
            return true;
        };
        std::string name, validity;
        if (*kind == "stamp") {
            if (!numbers(1)) {
                return fail("expected: stamp N");
            }
            // A later stamp line replaces an earlier one; without any the stamp is 0.
            stamp = values[0];
        } else if (*kind == "item") {
            if (!numbers(6) || !text(reader.Rest(), NAME_LIMIT, name)) {
                // When text() failed it has already set a more exact message. An empty error means
                // the numbers were at fault, so the expected form is shown. This works because
                // error is cleared at the start.
                return error.empty() ? fail("expected: item ID CODE CURRENCY PRICE DAYS FORSALE "
                                            "NAME")
                                     : false;
            }
            std::ostringstream row;
            row << "    {id = " << values[0] << ", code = " << values[1]
                << ", currency = " << values[2] << ", price = " << values[3]
                << ", days = " << values[4] << ", forSale = " << values[5]
                << ", name = " << LuaText(name) << "},\n";
            items += row.str();
        } else if (*kind == "set") {
            if (!numbers(7)) {
                return fail("expected: set CODE and six item codes");
            }
            std::ostringstream row;
            row << "    {code = " << values[0] << ", slots = {";
            // values[0] is the set's own code, so the six slots are values 1 to 6; the sixth
            // closes both tables instead of adding a comma.
            for (size_t i = 1; i < 7; ++i) {
                row << values[i] << (i < 6 ? ", " : "}},\n");
            }
            sets += row.str();
        } else if (*kind == "owned") {
            // The validity is read only after three good numbers, and the name is whatever follows
            // that word.
            const std::optional<std::string_view> word = numbers(3) ? reader.Word() : std::nullopt;
            if (!word || !text(*word, VALIDITY_LIMIT, validity) ||
                !text(reader.Rest(), NAME_LIMIT, name)) {
                return error.empty() ? fail("expected: owned CODE COUNT CURRENCY VALIDITY NAME")
                                     : false;
            }
            std::ostringstream row;
            row << "    {code = " << values[0] << ", count = " << values[1]
                << ", currency = " << values[2] << ", validity = " << LuaText(validity)
                << ", name = " << LuaText(name) << "},\n";
            owned += row.str();
        } else {
            return fail("unknown line kind '" + std::string(*kind) + "'");
        }
    }
    // The source may mix its kinds freely: rows were gathered by kind and keep their source order
    // within each table. A source with only comments gives stamp 0 and three empty tables, which
    // is still valid Lua.
    lua = "-- Made by catalogbuilder from content/catalogue.txt.\nCATALOGUE = {\n  stamp = " +
          std::to_string(stamp) + ",\n  items = {\n" + items + "  },\n  sets = {\n" + sets +
          "  },\n  owned = {\n" + owned + "  },\n}\n";
    return true;
}
