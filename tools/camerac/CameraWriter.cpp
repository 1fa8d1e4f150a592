/*
 * Turns the camera text sources into records and the records into the bytes of the camera files.
 * Parsing and encoding are separate steps: a track source fills a CameraTrackRecord, which
 * EncodeCameraTrack lays out by its version, while a set goes through a plain list of entries. Eye
 * and target are first kept as a PathSource, because their points depend on the frame count, which
 * may stand on a later line. The parser may leave arrays with a single point, as PutPoints
 * stretches them to the count the layout asks for.
 */
#include "CameraWriter.h"

#include <cmath>
#include <cstring>

#include "SourceText.h"

namespace {

// The shifts give the low byte first on any host.
void PutU32(std::string* out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out->append(bytes, 4);
}

// Copies the float's memory as it stands, so its byte order is the host's and agrees with PutU32
// on a little-endian one.
void PutF32(std::string* out, float v) {
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out->append(bytes, 4);
}

// `count` entries of the array, padded with its last value; the fourth float of an eye or
// target is 1.
void PutPoints(std::string* out, const std::vector<Vec3>& points, uint32_t count, bool fourth) {
    for (uint32_t i = 0; i < count; ++i) {
        // With one point and a count of 3, i = 0, 1 and 2 all read entry 0. The empty test has to
        // come first, because size() - 1 would wrap around to a huge index.
        const Vec3 p = points.empty() ? Vec3{} : points[std::min<size_t>(i, points.size() - 1)];
        PutF32(out, p.x);
        PutF32(out, p.y);
        PutF32(out, p.z);
        if (fourth) {
            PutF32(out, 1.0f);
        }
    }
}

// One moving or fixed path of the source, turned into points once the frame count is known.
struct PathSource {
    // The kind fixes how many values there are, in source order: 3 for Fixed, 6 for Line, 7 for
    // Orbit. None has no values, and Points would treat it as an orbit, so the parser refuses it
    // before calling Points.
    enum class Kind { None, Fixed, Line, Orbit } kind = Kind::None;
    std::vector<float> values;

    std::vector<Vec3> Points(uint32_t frames) const {
        // One point whatever the frame count; the encoder repeats it where the layout wants one a
        // frame.
        if (kind == Kind::Fixed) {
            return {{values[0], values[1], values[2]}};
        }
        std::vector<Vec3> points;
        for (uint32_t i = 0; i < frames; ++i) {
            // Both ends are included: 5 frames give t = 0, 0.25, 0.5, 0.75 and 1. A single frame
            // stays at the start, which also avoids a division by zero.
            const float t = frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 0;
            if (kind == Kind::Line) {
                points.push_back(Vec3Lerp({values[0], values[1], values[2]},
                                          {values[3], values[4], values[5]}, t));
            } else {
                // Angles are interpolated without wrapping, so 0 to 720 makes two turns and 90 to
                // 0 runs backwards. With radius 10 and 0 to 180 over 3 frames, the middle angle is
                // 90, which puts the point at x + 10 and level with the centre in z; the first is
                // at z - 10.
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
    // Eleven fixed characters and one version digit; the remainder keeps the tag at 12 bytes for
    // any version.
    std::string out = "CV000000000" + std::to_string(track.version % 10);
    PutU32(&out, track.duration);
    const uint32_t n = track.frameCount;
    // Version 2 has a single flag byte, for the target, and a full set of eyes and ups. The other
    // layout puts an eye flag before it.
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
    // One up is enough only when neither end moves. A fixed eye with a moving target over 100
    // frames gives 1 eye, 100 ups and 100 targets.
    PutPoints(&out, track.ups, track.fixedEye && track.fixedTarget ? 1 : n, false);
    PutPoints(&out, track.targets, track.fixedTarget ? 1 : n, true);
    return out;
}

// The NUL marks the end of an entry, so an entry must not contain one itself.
std::string EncodeCameraSet(const std::vector<std::string>& entries) {
    std::string out;
    PutU32(&out, static_cast<uint32_t>(entries.size()));
    for (const std::string& entry : entries) {
        out.append(entry);
        out.push_back('\0');
    }
    return out;
}

// Statements may come in any order, and a repeated one replaces the earlier. On failure the record
// may be partly filled.
bool ParseCameraTrackSource(std::string_view text, CameraTrackRecord* track, std::string* error) {
    *track = {};
    PathSource eye, target;
    const bool ok = ForEachSourceStatement(text, error, [&](const auto& words, std::string* why) {
        const std::string& key = words[0];
        if (key == "version" || key == "duration" || key == "frames") {
            float number = 0;
            if (words.size() != 2 || !SourceFloat(words[1], &number) || number < 0) {
                *why = key + " wants one number";
                return false;
            }
            // The number is read as a float and its fraction is cut off: 2.9 becomes 2.
            const auto value = static_cast<uint32_t>(number);
            if (key == "version" && (value < 2 || value > 4)) {
                *why = "versions 2, 3 and 4 exist";
                return false;
            }
            (key == "version"    ? track->version
             : key == "duration" ? track->duration
                                 : track->frameCount) = value;
            return true;
        }
        if (key != "eye" && key != "target") {
            *why = "unknown statement " + key;
            return false;
        }
        PathSource&  path  = key == "eye" ? eye : target;
        // The count of numbers also selects the kind below, with 0 for a missing or unknown word,
        // so a new kind needs a count of its own or another way to be told apart.
        const size_t count = words.size() < 2      ? 0
                             : words[1] == "fixed" ? 3
                             : words[1] == "line"  ? 6
                             : words[1] == "orbit" ? 7
                                                   : 0;
        if (count == 0) {
            *why = key + " wants fixed, line or orbit";
            return false;
        }
        path.kind = count == 3   ? PathSource::Kind::Fixed
                    : count == 6 ? PathSource::Kind::Line
                                 : PathSource::Kind::Orbit;
        // Gives the array its full size before SourceFloats writes into it through the raw
        // pointer.
        path.values.assign(count, 0.0f);
        return SourceFloats(words, 2, count, path.values.data(), why);
    });
    if (!ok) {
        return false;
    }
    // Checked only after the whole source is read, since order is free. Points relies on it: it
    // must not see a path without values.
    if (track->frameCount == 0 || eye.kind == PathSource::Kind::None ||
        target.kind == PathSource::Kind::None) {
        *error = "a track needs frames, an eye and a target";
        return false;
    }
    // Version 2 has no flag for a fixed eye, so it stays false there and the single point from
    // Points is repeated for each frame on encoding.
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
    const bool ok = ForEachSourceStatement(text, error, [&](const auto& words, std::string* why) {
        if (words.size() > 1) {
            *why = "one entry a line";
            return false;
        }
        entries->push_back(words[0]);
        return true;
    });
    // A failed parse keeps the message it already has; this one is for a source that parsed but
    // held no entries.
    if (ok && entries->empty()) {
        *error = "a set needs at least one entry";
        return false;
    }
    return ok;
}
