#pragma once

// A video file's pictures, one after another, through FFmpeg's libraries: each frame scaled to
// the size asked for, as 32-bit pixels (bytes B, G, R, A, rows top first), with the moment it
// is due. A file that cannot be read, or is not the game's kind of movie (an AVI file of MPEG-4
// pictures), is refused at Open, logged; a frame that cannot be decoded ends the video.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class CVideoReader {
public:
    CVideoReader();
    ~CVideoReader();
    CVideoReader(const CVideoReader&)            = delete;
    CVideoReader& operator=(const CVideoReader&) = delete;

    bool Open(const std::filesystem::path& path, uint32_t width, uint32_t height);
    // The next frame into `bgra` (width x height x 4 bytes) and its time from the start; false
    // at the end of the video.
    bool ReadFrame(std::vector<uint8_t>& bgra, uint32_t* dueMs);
    bool Rewind();  // back to the first frame
    bool IsOpen() const { return m_decoder != nullptr; }

private:
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
    uint32_t                 m_width = 0, m_height = 0;
};
