#include "net/FrameSplitter.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/Msg.h"

namespace {

std::vector<uint8_t> Frame(uint16_t id, size_t bodySize, size_t extra = 0) {
    std::vector<uint8_t> frame(MSG_HEADER_SIZE + bodySize + extra);
    const size_t         size = MSG_HEADER_SIZE + bodySize;
    frame[0]                  = static_cast<uint8_t>(size & 0xFF);
    frame[1]                  = static_cast<uint8_t>(size >> 8);
    frame[2]                  = static_cast<uint8_t>(id & 0xFF);
    frame[3]                  = static_cast<uint8_t>(id >> 8);
    for (size_t i = 4; i < frame.size(); ++i) {
        frame[i] = static_cast<uint8_t>(i * 7);
    }
    return frame;
}

// Feeds the stream in pieces of `step` bytes and collects whole frames.
std::vector<std::vector<uint8_t>> Split(CFrameSplitter&             splitter,
                                        const std::vector<uint8_t>& stream, size_t step,
                                        CFrameSplitter::Result* last) {
    std::vector<std::vector<uint8_t>> frames;
    *last = CFrameSplitter::Result::NeedMore;
    for (size_t at = 0; at < stream.size(); at += step) {
        splitter.Append(stream.data() + at, std::min(step, stream.size() - at));
        const uint8_t* frame = nullptr;
        size_t         size  = 0;
        while ((*last = splitter.Next(frame, size)) == CFrameSplitter::Result::Frame) {
            frames.emplace_back(frame, frame + size);
        }
        if (*last == CFrameSplitter::Result::Bad) {
            break;
        }
    }
    return frames;
}

TEST(FrameSplitter, WholeFramesComeOutHoweverTheStreamIsCut) {
    for (const size_t extra : {size_t{0}, size_t{16}}) {
        std::vector<std::vector<uint8_t>> sent = {Frame(1, 0, extra), Frame(2, 9, extra),
                                                  Frame(3, MSG_MAX_BODY, extra),
                                                  Frame(4, 1, extra)};
        std::vector<uint8_t>              stream;
        for (const auto& f : sent) {
            stream.insert(stream.end(), f.begin(), f.end());
        }
        for (const size_t step : {size_t{1}, size_t{3}, size_t{4096}, stream.size()}) {
            SCOPED_TRACE(testing::Message() << "extra " << extra << " step " << step);
            CFrameSplitter         splitter(extra);
            CFrameSplitter::Result last;
            EXPECT_EQ(Split(splitter, stream, step, &last), sent);
            EXPECT_EQ(last, CFrameSplitter::Result::NeedMore);
            EXPECT_EQ(splitter.GetBuffered(), 0u);
        }
    }
}

TEST(FrameSplitter, ASizeBelowTheHeaderMakesTheStreamBadForGood) {
    struct Case {
        const char*          name;
        std::vector<uint8_t> garbage;
    };
    const Case cases[] = {
        {"size 0", {0, 0}},
        {"size 3", {3, 0, 1}},
        {"size 1 and more", {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream = Frame(5, 3);
        stream.insert(stream.end(), c.garbage.begin(), c.garbage.end());
        CFrameSplitter         splitter;
        CFrameSplitter::Result last;
        const auto             frames = Split(splitter, stream, stream.size(), &last);
        ASSERT_EQ(frames.size(), 1u);  // the valid frame before the garbage still comes out
        EXPECT_EQ(last, CFrameSplitter::Result::Bad);
        EXPECT_NE(splitter.GetError().find("smaller than"), std::string::npos);

        const std::vector<uint8_t> good = Frame(6, 1);
        splitter.Append(good.data(), good.size());
        const uint8_t* frame = nullptr;
        size_t         size  = 0;
        EXPECT_EQ(splitter.Next(frame, size), CFrameSplitter::Result::Bad);
    }
}

}  // namespace
