// A board in play drawn by the draw dispatch on the software rasterizer, for two key modes,
// compared with a reference composed on the CPU from the sample data's note pictures (made by
// the picture-set tool): the board and the receptors where the layout puts them, and the notes
// where the recording device saw the same frame place them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "TestPaths.h"
#include "2DControl/CtlSprite.h"
#include "2DControl/UISpriteBatch.h"
#include "CaptureDevice.h"
#include "NoteFixture.h"
#include "StagedPicSets.h"
#include "PlayFixture.h"
#include "TestSupport.h"
#include "note/NoteBoard.h"
#include "platform/ImageDecode.h"
#include "platform/LocalTime.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"

namespace {

// Draws the same board frame twice and compares the results pixel by pixel. The first pass runs on
// the recording device and yields a list of pictures with their corners, which is checked against
// the expected layout and composed on the CPU into a reference image. The second pass runs through
// the OpenGL device and is read back. Both passes build their engine from scratch on a clock held
// at the same time, so the notes stand at the same places. The fixture unpacks the picture set
// into a temporary directory and makes it the working directory before either pass loads a
// picture.
constexpr uint32_t IMAGE_W = 800, IMAGE_H = 600;

// One recorded quad: the name its texture was loaded under and its top-left corner in screen
// pixels, which may be negative.
struct SPlaced {
    std::string picture;
    int32_t     x = 0, y = 0;
};

// `room` and `lanes` drive the frame; `lineY` and `board` are what it must show, the receptors'
// top edge and the background picture. `name` only goes into the names of the images written out.
struct SBoardCase {
    const char*     name;
    SNoteRoomInputs room;
    int32_t         lanes;
    int32_t         lineY;
    const char*     board;
};

// Source-over onto BGRA pixels, clipped to the screen.
void ComposeClipped(std::vector<uint8_t>& image, const DecodedImage& picture, int32_t x0, int32_t y0) {
    for (int32_t y = 0; y < static_cast<int32_t>(picture.height); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(picture.width); ++x) {
            const int32_t sx = x0 + x, sy = y0 + y;
            // Lane 0 starts at x = -1 with four lanes and at -13 with six, so pixels left of the
            // screen do occur. A negative coordinate cast to size_t would index far outside the
            // image.
            if (sx < 0 || sy < 0 || sx >= static_cast<int32_t>(IMAGE_W) ||
                sy >= static_cast<int32_t>(IMAGE_H)) {
                continue;
            }
            const uint8_t* s = &picture.bgra[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 4];
            uint8_t*       d = &image[(static_cast<size_t>(sy) * IMAGE_W + static_cast<size_t>(sx)) * 4];
            const unsigned a = s[3];
            for (int ch = 0; ch < 3; ++ch) {
                // Adding 127 before the division rounds to the nearest value: 200 at alpha 128
                // over 100 gives (25600 + 12700 + 127) / 255 = 150. The destination's alpha byte
                // is left alone, so an opaque image stays opaque.
                d[ch] = static_cast<uint8_t>((s[ch] * a + d[ch] * (255 - a) + 127) / 255);
            }
        }
    }
}

// The note pictures' set read once for the suite: the files as the picture-set tool wrote
// them for the sample pack, and each picture decoded for the reference.
struct SNoteImageSet {
    std::map<std::string, std::string>  files;
    std::map<std::string, DecodedImage> pictures;
    std::string                         error;
};

const SNoteImageSet& NoteImageSet() {
    // The lambda runs on the first call only. A failure is kept in `error` with whatever was read
    // so far, so each later SetUp meets the same message instead of trying again.
    static const SNoteImageSet built = [] {
        SNoteImageSet set;
        if (!ReadStagedPicSet("Datas/NoteImage", &set.files, &set.error)) {
            return set;
        }
        for (const auto& [name, bytes] : set.files) {
            if (name.ends_with(".png") &&
                !DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             &set.pictures[name], &set.error)) {
                set.error = name + ": " + set.error;
                break;
            }
        }
        return set;
    }();
    return built;
}

class NoteBoardImage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Without a context the whole test is skipped, the layout checks on the recording device
        // included.
        m_context = CreateHeadlessGLContext(&error);
        if (!m_context) {
            GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
        }
        const SNoteImageSet& set = NoteImageSet();
        ASSERT_EQ(set.error, "");
        const std::filesystem::path folder = m_dir.Path() / "Datas" / "NoteImage";
        for (const auto& [name, bytes] : set.files) {
            std::string file = name;
            // The set names its files with backslashes, which are ordinary characters in a POSIX
            // file name, so they must become slashes to give folders. The map keys keep the
            // backslashes, as the names passed to load() do.
            std::replace(file.begin(), file.end(), '\\', '/');
            std::filesystem::create_directories((folder / file).parent_path());
            WriteWholeFile(folder / file, bytes);
        }
        // Saved only once the set is written out, so an empty m_cwd tells TearDown that the
        // directory was never changed.
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.Path());
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp. The error_code overload keeps a
        // failed change of directory from throwing here.
        if (!m_cwd.empty()) {
            std::error_code ec;
            std::filesystem::current_path(m_cwd, ec);
        }
        ResetCurrentPack();
    }

    // One frame of the board on `device`; what each quad showed, in order, when `placed`.
    void DrawFrame(std::unique_ptr<CRenderDevice> device, const SBoardCase& c,
                   std::vector<SPlaced>* placed, std::vector<uint8_t>* pixels) {
        // The locals are destroyed in reverse order, so the batch and the textures go before the
        // render system they point to, and the note before its clock and sprite. Keep that order
        // when adding one.
        CRenderSysD3D render;
        // Taken before the device is moved into the render system; null means the OpenGL device,
        // which selects the read-back below. The caller must pass `placed` for the recording
        // device and `pixels` for the other.
        CCaptureDevice* const capture = dynamic_cast<CCaptureDevice*>(device.get());
        render.InitializeWithDevice(std::move(device));
        CTextureMgr    textures(&render);
        CUISpriteBatch batch(&render);
        batch.SetDeferred(false);
        SetSpriteBatch(&batch);
        SetCurrentPack("Datas\\NoteImage.bin");
        std::map<TextureId, std::string> names;
        const auto load = [&](const std::string& name) {
            const uint32_t handle = textures.Load(name);
            // Maps the device's texture back to the picture's name, since a recorded draw knows
            // only its texture. A picture drawn but not loaded through here would come out with an
            // empty name and fail the comparison.
            names[textures.GetD3DTexture(handle)] = name;
            return handle;
        };

        const std::unique_ptr<ILocalTime> time = CreateLocalTime();
        time->SetStep(0);
        time->SetTime(100000);
        CHudSprite sprite;
        CNewNote   note;
        note.SetLocalTime(time.get());
        STextChart chart = MakeChart(4, {});
        for (int32_t lane = 0; lane < c.lanes; ++lane) {
            std::vector<uint32_t> events(4, 0);
            // One note per lane, staggered over the package's four slots: lane 5 goes to slot 5 %
            // 4 = 1, level with lane 1, on channel 7.
            events[static_cast<size_t>(lane % 4)] = MakeNoteEvent(1);
            chart.levels[0].packages.push_back({1, static_cast<uint16_t>(lane + 2), events});
        }
        ASSERT_TRUE(LoadDance(note, chart, c.room));
        note.ResetPlayState();
        note.SetFieldSprite(&sprite);
        note.LoadBoardTextures();
        for (const char* board : {"notes_board1.png", "notes_board7.png", "notes_board6.png",
                                  "notes_board6_down.png"}) {
            load(board);  // the handles the board took: named for the reference
        }
        // Six lanes have keys of their own, as their lists name them.
        const std::string     keys = c.lanes == 6 ? "Six\\" : "";
        std::vector<uint32_t> idle, press, notes;
        // The lists are flat and in lane order, two idle handles and five press handles to a lane,
        // so lane 2's idle pair sits at 4 and 5.
        for (int32_t lane = 0; lane < (c.lanes == 6 ? 6 : NOTE_LANES); ++lane) {
            idle.push_back(load("Receptor\\" + keys + "Idle" + std::to_string(lane) + "a.png"));
            idle.push_back(load("Receptor\\" + keys + "Idle" + std::to_string(lane) + "b.png"));
            for (int f = 0; f < 5; ++f) press.push_back(load("Receptor\\" + keys + "Press" + std::to_string(lane) + ".png"));
        }
        // Fourteen blocks of four handles per lane, with the second block holding the bodies. With
        // six keys a block is 24, so i = 30 gives lane 30 % 24 / 4 = 1 and block 1: Body1.
        const int32_t block = 4 * (c.lanes == 6 ? 6 : 4);
        for (int32_t i = 0; i < 14 * block; ++i) {
            const int32_t lane = i % block / 4;
            notes.push_back(load("Notes\\" + keys + (i / block == 1 ? "Body" : "Note") + std::to_string(lane) + ".png"));
        }
        note.SetReceptorImages(idle, press);
        note.SetNoteImages(notes);
        note.StartPlay(192 + 96);  // half a measure into the song: the notes on their way
        ASSERT_EQ(note.GetPlayPhase(), 2);

        ASSERT_TRUE(render.BeginScene());
        // Opaque black, the same ground the reference is composed on.
        render.Clear(DevClear::Target | DevClear::ZBuffer, 0xFF000000u, 1.0f, 0);
        SetScreenOrthoProjection(800, 600);
        note.Draw(0);
        batch.Flush();
        render.EndScene();
        if (capture != nullptr) {
            for (const CapturedDraw& d : capture->draws) {
                // Vertex 0 is the quad's top-left corner. The batch shifts quads half a pixel up
                // and left, so a picture laid at x = 68 arrives as 67.5 and is put back here.
                VtxPosColorTex v = d.Vertex<VtxPosColorTex>(0);
                placed->push_back({names[d.texture], static_cast<int32_t>(std::lround(v.x + 0.5f)),
                                   static_cast<int32_t>(std::lround(v.y + 0.5f))});
            }
        } else {
            uint32_t w = 0, h = 0;
            ASSERT_EQ(render.GetDevice()->ReadPixels(SURFACE_BACKBUFFER, pixels, &w, &h), DevResult::Ok);
            ASSERT_EQ(w, IMAGE_W);
            ASSERT_EQ(h, IMAGE_H);
        }
        SetSpriteBatch(nullptr);
    }

    // `laneX` must hold `c.lanes` entries, the expected left edge of each lane.
    void ExpectReference(const SBoardCase& c, const int32_t* laneX) {
        std::vector<SPlaced> placed;
        {
            auto capture = std::make_unique<CCaptureDevice>();
            DrawFrame(std::move(capture), c, &placed, nullptr);
        }
        // The board, the receptors at the judgement line, then the notes in their lanes.
        const std::string keys = c.lanes == 6 ? "Six\\" : "";
        // Fatal, because the indexing below needs the board and the receptors to be there.
        ASSERT_GE(placed.size(), static_cast<size_t>(1 + 2 * c.lanes));
        EXPECT_EQ(placed[0].picture, c.board);
        EXPECT_EQ(placed[0].x, 0);
        EXPECT_EQ(placed[0].y, 0);
        for (int32_t lane = 0; lane < c.lanes; ++lane) {
            const SPlaced& r = placed[static_cast<size_t>(1 + lane)];
            // Only the start of the name is compared, so either idle picture, a or b, will do.
            EXPECT_TRUE(r.picture.starts_with("Receptor\\" + keys + "Idle" + std::to_string(lane))) << r.picture;
            EXPECT_EQ(r.x, laneX[lane]);
            EXPECT_EQ(r.y, c.lineY);
        }
        size_t notesSeen = 0;
        for (size_t i = 1 + static_cast<size_t>(c.lanes); i < placed.size(); ++i) {
            ASSERT_TRUE(placed[i].picture.starts_with("Notes\\" + keys + "Note")) << placed[i].picture;
            // "Notes\Note" is ten characters and "Six\" adds four, so the lane digit is at index
            // 10 or 14.
            const int32_t lane = placed[i].picture[10 + keys.size()] - '0';  // "Notes\[Six\]Note<k>.png"
            // Only x is checked for notes. Their y goes from the recorded frame straight into the
            // reference.
            EXPECT_EQ(placed[i].x, laneX[lane]) << placed[i].picture;
            ++notesSeen;
        }
        EXPECT_EQ(notesSeen, static_cast<size_t>(c.lanes));

        std::vector<uint8_t> expected(static_cast<size_t>(IMAGE_W) * IMAGE_H * 4, 0);
        for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 0xFF;
        // Composed in the order of drawing, since each picture covers those before it.
        for (const SPlaced& p : placed) {
            ComposeClipped(expected, NoteImageSet().pictures.at(p.picture), p.x, p.y);
        }
        std::string          error;
        auto                 device = CRenderDeviceGL::Create(*m_context, IMAGE_W, IMAGE_H, &error);
        ASSERT_NE(device, nullptr) << error;
        std::vector<uint8_t> drawn;
        DrawFrame(std::move(device), c, nullptr, &drawn);
        ASSERT_EQ(drawn.size(), expected.size());

        const size_t differing = CountPixelsOff(drawn, expected, 3);
        // 800 x 600 / 1000 allows 480 differing pixels.
        EXPECT_LE(differing, IMAGE_W * IMAGE_H / 1000) << "pixels off the reference";
        // Setting the variable to any value writes both images even when the test passes.
        if (differing > IMAGE_W * IMAGE_H / 1000 || std::getenv("MARIVO_KEEP_IMAGES") != nullptr) {
            const std::filesystem::path folder = std::filesystem::temp_directory_path();
            WritePpm(folder / (std::string("marivo_board_") + c.name + "_drawn.ppm"), drawn, IMAGE_W, IMAGE_H);
            WritePpm(folder / (std::string("marivo_board_") + c.name + "_expected.ppm"), expected, IMAGE_W, IMAGE_H);
        }
    }

    std::unique_ptr<IGLContext>         m_context;
    CTempDir                            m_dir;
    std::filesystem::path               m_cwd;
};

TEST_F(NoteBoardImage, FourLanesDownward) {
    // Lanes 69 pixels apart; the six-key lanes below are 46 apart, so both fields span 276 pixels.
    static constexpr int32_t LANES[] = {-1, 68, 137, 206};
    ExpectReference({"four", {.keyMode = 0, .noteDirection = 2}, 4, 484, "notes_board7.png"}, LANES);
}

TEST_F(NoteBoardImage, SixKeysDownward) {
    static constexpr int32_t LANES[] = {-13, 33, 79, 125, 171, 217};
    ExpectReference({"six", {.keyMode = 5, .noteDirection = 2}, 6, 502, "notes_board6_down.png"},
                    LANES);
}

}  // namespace
