/*
 * Turns a library listing into encoded motion files, one for each distinct output path.
 * BuildMotionLibrary first reads the whole kinds table into list places and ordered rules, then
 * walks the library and settles a skeleton, a folder and a motion source for each name. Fitted
 * rewrites that source for the skeleton and scales its turns, and the result goes through
 * ParseMotionSource and EncodeMot into the caller's map. Skeletons and source texts are read on
 * first use and kept for the rest of the call. The first statement that fails ends the run with
 * its reason in the error string.
 */
#include "MotionLibrary.h"

#include <cstdio>
#include <set>
#include <vector>

#include "ModelWriter.h"
#include "SourceText.h"

namespace {

struct ListPlace {
    std::string skeleton, folder, motion;
};
struct KindRule {
    std::string pattern, motion;
};

// FNV-1a: a name's own fraction, the same on every machine and every run.
float NameFraction(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    // Both ends can occur: a remainder of 0 gives 0.0 and a remainder of 1000 gives 1.0.
    return static_cast<float>(hash % 1001u) / 1000.0f;
}

// The source's statements for one skeleton and one name: keys of missing bones left out,
// turns scaled by `scale`.
std::string Fitted(std::string_view source, const SkeletonSource& skeleton, float scale) {
    std::string out;
    while (!source.empty()) {
        const size_t                   end   = source.find('\n');
        const std::vector<std::string> words = SourceWords(source.substr(0, end));
        // The test for npos matters on a last line without a newline: npos + 1 wraps to 0, so the
        // same line would be read again for ever.
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        if (words.empty()) {
            out += '\n';  // keeps the line numbers of errors
            continue;
        }
        // A `length` statement names no bone, so it must pass before the second word is looked up
        // in the skeleton.
        if (words[0] != "length" && (words.size() < 2 || skeleton.Find(words[1]) < 0)) {
            out += '\n';
            continue;
        }
        for (size_t i = 0; i < words.size(); ++i) {
            float value = 0;
            // Words 0 to 2 are the verb, the bone and the frame, so only the angles are scaled: at
            // 0.9, "rot Arm 10 20 0 -40" becomes "rot Arm 10 18 0 -36". `move` and `matrix` keys
            // keep their values, and a word that is no number is copied as it stands for
            // ParseMotionSource to judge.
            if (words[0] == "rot" && i >= 3 && SourceFloat(words[i], &value)) {
                char number[32];
                std::snprintf(number, sizeof number, "%g", value * scale);
                out += number;
            } else {
                out += words[i];
            }
            out += i + 1 < words.size() ? ' ' : '\n';
        }
    }
    return out;
}

}  // namespace

// Compares the text before the first star, then tries the rest of the pattern at each later
// position, calling itself for further stars. "a*c" on "abc" fails at "bc" and matches at "c".
bool MotionNameMatches(std::string_view pattern, std::string_view name) {
    const size_t star = pattern.find('*');
    if (star == std::string_view::npos) {
        return pattern == name;
    }
    // A name shorter than the prefix fails here, since substr clamps its length. The loop below
    // can therefore start at `star` without passing the end of the name.
    if (name.substr(0, star) != pattern.substr(0, star)) {
        return false;
    }
    const std::string_view rest = pattern.substr(star + 1);
    // The end position is tried too, so a star can stand for nothing: "walk*" matches "walk".
    for (size_t at = star; at <= name.size(); ++at) {
        if (MotionNameMatches(rest, name.substr(at))) {
            return true;
        }
    }
    return false;
}

bool BuildMotionLibrary(std::string_view library, std::string_view kinds,
                        const MotionSourceReader& read, std::map<std::string, std::string>* files,
                        std::string* error) {
    std::map<std::string, ListPlace> places;
    std::vector<KindRule>            rules;
    if (!ForEachSourceStatement(kinds, error, [&](const auto& w, std::string* why) {
            if (w[0] == "list" && (w.size() == 4 || w.size() == 5)) {
                // A second line for the same list replaces the first.
                places[w[1]] = {w[2], w[3], w.size() == 5 ? w[4] : ""};
                return true;
            }
            if (w[0] == "make" && w.size() == 3) {
                // Table order is kept, because the search below takes the first rule that matches.
                rules.push_back({w[1], w[2]});
                return true;
            }
            *why = "expected \"list LIST SKELETON FOLDER [MOTION]\" or \"make PATTERN MOTION\"";
            return false;
        })) {
        *error = "kinds table: " + *error;
        return false;
    }

    std::map<std::string, SkeletonSource> skeletons;
    std::map<std::string, std::string>    sources;
    std::set<std::string>                 made;
    const auto skeletonOf = [&](const std::string& name, std::string* why) -> const SkeletonSource* {
        if (const auto at = skeletons.find(name); at != skeletons.end()) {
            return &at->second;
        }
        const std::optional<std::string> text = read(name + ".skel");
        SkeletonSource                   skeleton;
        std::string                      wrong;
        if (!text || !ParseSkeletonSource(*text, &skeleton, &wrong)) {
            *why = "skeleton " + name + (text ? ": " + wrong : " cannot be read");
            return nullptr;
        }
        // Map nodes stay put when others are added, so the returned pointer holds while later
        // skeletons are loaded.
        return &skeletons.emplace(name, std::move(skeleton)).first->second;
    };
    // The text is cached as read, not fitted, because fitting depends on the skeleton and on each
    // name.
    const auto sourceOf = [&](const std::string& name, std::string* why) -> const std::string* {
        if (const auto at = sources.find(name); at != sources.end()) {
            return &at->second;
        }
        std::optional<std::string> text = read(name + ".motion");
        if (!text) {
            *why = "motion " + name + " cannot be read";
            return nullptr;
        }
        return &sources.emplace(name, std::move(*text)).first->second;
    };

    const bool ok = ForEachSourceStatement(library, error, [&](const auto& w, std::string* why) {
        if (w[0] == "stem") {
            return true;  // pet-name stems name no motion
        }
        // cat CATEGORY SEX NAMES, or pet/baby/fairy SET ACTION NAMES
        if (w.size() < 4 || (w[0] != "cat" && w[0] != "pet" && w[0] != "baby" && w[0] != "fairy")) {
            *why = "expected a cat, pet, baby, fairy or stem line with names";
            return false;
        }
        // For `cat` lines the third word completes the list name, so "m" there gives "cat-m"; the
        // other kinds are list names themselves.
        const std::string list  = w[0] == "cat" ? "cat-" + w[2] : w[0];
        const auto        place = places.find(list);
        if (place == places.end()) {
            *why = "the kinds table places no list " + list;
            return false;
        }
        const SkeletonSource* const skeleton = skeletonOf(place->second.skeleton, why);
        if (skeleton == nullptr) {
            return false;
        }
        for (size_t i = 3; i < w.size(); ++i) {
            const std::string path = place->second.folder + "/" + w[i] + ".mot";
            // The path is the key, so a name repeated in one folder is made once, from the line
            // that lists it first. The same name in another folder is still made.
            if (!made.insert(path).second) {
                continue;
            }
            // A motion given by the list leaves the loop below nothing to do, so the rules apply
            // only to lists without one.
            std::string motion = place->second.motion;
            for (size_t r = 0; motion.empty() && r < rules.size(); ++r) {
                if (MotionNameMatches(rules[r].pattern, w[i])) {
                    motion = rules[r].motion;
                }
            }
            if (motion.empty()) {
                *why = w[i] + " matches no kind of the kinds table";
                return false;
            }
            const std::string* const source = sourceOf(motion, why);
            if (source == nullptr) {
                return false;
            }
            MotionSource built;
            std::string  wrong;
            // The scale runs from 0.85 to 1.15; a fraction of 0.5 leaves the angles at about their
            // written size.
            const float  scale = 0.85f + 0.3f * NameFraction(w[i]);
            if (!ParseMotionSource(Fitted(*source, *skeleton, scale), *skeleton, &built, &wrong)) {
                *why = motion + ".motion on " + place->second.skeleton + ": " + wrong;
                return false;
            }
            (*files)[path] = EncodeMot(built.tracks, built.length);
        }
        return true;
    });
    // On failure `files` still holds the motions encoded before the failing name, so callers
    // should use it only when the result is true.
    if (!ok) {
        *error = "motion library: " + *error;
    }
    return ok;
}
