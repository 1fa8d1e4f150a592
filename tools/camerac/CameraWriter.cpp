#include "CameraWriter.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

void PutU32(std::string* out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out->append(bytes, 4);
}

void PutF32(std::string* out, float v) {
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out->append(bytes, 4);
}

// `count` entries of the array, padded with its last value; the fourth float of an eye or
// target is 1.
void PutPoints(std::string* out, const std::vector<Vec3>& points, uint32_t count, bool fourth) {
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 p = points.empty() ? Vec3{} : points[std::min<size_t>(i, points.size() - 1)];
        PutF32(out, p.x);
        PutF32(out, p.y);
        PutF32(out, p.z);
        if (fourth) {
            PutF32(out, 1.0f);
        }
    }
}

std::vector<std::string> SourceWords(std::string_view line) {
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    std::istringstream       in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

bool ToFloats(const std::vector<std::string>& words, size_t first, size_t count,
              std::vector<float>* out) {
    if (words.size() != first + count) {
        return false;
    }
    out->clear();
    for (size_t i = first; i < words.size(); ++i) {
        char*       end   = nullptr;
        const float value = std::strtof(words[i].c_str(), &end);
        if (end == words[i].c_str() || *end != '\0') {
            return false;
        }
        out->push_back(value);
    }
    return true;
}

// One moving or fixed path of the source, turned into points once the frame count is known.
struct PathSource {
    enum class Kind { None, Fixed, Line, Orbit } kind = Kind::None;
    std::vector<float> values;

    std::vector<Vec3> Points(uint32_t frames) const {
        if (kind == Kind::Fixed) {
            return {{values[0], values[1], values[2]}};
        }
        std::vector<Vec3> points;
        for (uint32_t i = 0; i < frames; ++i) {
            const float t = frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 0;
            if (kind == Kind::Line) {
                points.push_back(Vec3Lerp({values[0], values[1], values[2]},
                                          {values[3], values[4], values[5]}, t));
            } else {
                const float angle = ToRadian(values[5] + (values[6] - values[5]) * t);
                points.push_back({values[0] + values[3] * std::sin(angle), values[1] + values[4],
                                  values[2] - values[3] * std::cos(angle)});
            }
        }
        return points;
    }
};

}  // namespace

std::string EncodeCameraTrack(const CameraTrackRecord& track) {
    std::string out = "CV000000000" + std::to_string(track.version % 10);
    PutU32(&out, track.duration);
    const uint32_t n = track.frameCount;
    if (track.version == 2) {
        out.push_back(track.fixedTarget ? 1 : 0);
        PutU32(&out, n);
        PutPoints(&out, track.eyes, n, true);
        PutPoints(&out, track.ups, n, false);
        PutPoints(&out, track.targets, track.fixedTarget ? 1 : n, true);
        return out;
    }
    out.push_back(track.fixedEye ? 1 : 0);
    out.push_back(track.fixedTarget ? 1 : 0);
    PutU32(&out, n);
    PutPoints(&out, track.eyes, track.fixedEye ? 1 : n, true);
    PutPoints(&out, track.ups, track.fixedEye && track.fixedTarget ? 1 : n, false);
    PutPoints(&out, track.targets, track.fixedTarget ? 1 : n, true);
    return out;
}

std::string EncodeCameraSet(const std::vector<std::string>& entries) {
    std::string out;
    PutU32(&out, static_cast<uint32_t>(entries.size()));
    for (const std::string& entry : entries) {
        out.append(entry);
        out.push_back('\0');
    }
    return out;
}

bool ParseCameraTrackSource(std::string_view text, CameraTrackRecord* track, std::string* error) {
    *track = {};
    PathSource         eye, target;
    std::istringstream in{std::string(text)};
    int                lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        const std::vector<std::string> words = SourceWords(line);
        if (words.empty()) {
            continue;
        }
        const auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        const std::string& key = words[0];
        std::vector<float> values;
        if (key == "version" || key == "duration" || key == "frames") {
            if (!ToFloats(words, 1, 1, &values) || values[0] < 0) {
                return fail(key + " wants one number");
            }
            const auto number = static_cast<uint32_t>(values[0]);
            if (key == "version") {
                if (number < 2 || number > 4) {
                    return fail("versions 2, 3 and 4 exist");
                }
                track->version = number;
            } else if (key == "duration") {
                track->duration = number;
            } else {
                track->frameCount = number;
            }
        } else if (key == "eye" || key == "target") {
            PathSource& path = key == "eye" ? eye : target;
            if (words.size() < 2) {
                return fail(key + " wants fixed, line or orbit");
            }
            if (words[1] == "fixed" && ToFloats(words, 2, 3, &values)) {
                path.kind = PathSource::Kind::Fixed;
            } else if (words[1] == "line" && ToFloats(words, 2, 6, &values)) {
                path.kind = PathSource::Kind::Line;
            } else if (words[1] == "orbit" && ToFloats(words, 2, 7, &values)) {
                path.kind = PathSource::Kind::Orbit;
            } else {
                return fail("cannot read the " + key + " path");
            }
            path.values = values;
        } else {
            return fail("unknown statement " + key);
        }
    }
    if (track->frameCount == 0 || eye.kind == PathSource::Kind::None ||
        target.kind == PathSource::Kind::None) {
        *error = "a track needs frames, an eye and a target";
        return false;
    }
    track->fixedEye    = eye.kind == PathSource::Kind::Fixed && track->version != 2;
    track->fixedTarget = target.kind == PathSource::Kind::Fixed;
    track->eyes        = eye.Points(track->frameCount);
    track->targets     = target.Points(track->frameCount);
    track->ups         = {{0, 1, 0}};
    return true;
}

bool ParseCameraSetSource(std::string_view text, std::vector<std::string>* entries,
                          std::string* error) {
    entries->clear();
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = SourceWords(line);
        if (words.size() > 1) {
            *error = "one entry a line: " + line;
            return false;
        }
        if (!words.empty()) {
            entries->push_back(words[0]);
        }
    }
    if (entries->empty()) {
        *error = "a set needs at least one entry";
        return false;
    }
    return true;
}
