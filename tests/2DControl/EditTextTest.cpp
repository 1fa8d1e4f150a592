/*
 * Drives edit boxes the way the desktop does: SDL text, composition and key events go through the
 * bridge to whichever box has the focus, and the tests read back text, caret, selection and draw
 * plan. Limits and caret positions count GBK bytes, while events and the clipboard carry UTF-8, so
 * many cases turn on a two-byte character that fits only in part. A box's text engine reports the
 * text with any open composition in it, its editor only what is committed. The last tests cover
 * boxes made on another thread and boxes read from a layout.
 */
#include "2DControl/CtlEditText.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "2DControl/CtlEdit.h"
#include "2DControl/EditInput.h"
#include "2DControl/XMLInterfacePharse.h"
#include "UITestSupport.h"
#include "platform/Clipboard.h"
#include "platform/Gbk.h"

namespace {

using Ctl2D::CCtlEdit;
using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlStatic;

// A clipboard in memory, UTF-8 like the desktop's.
class CMemClipboard final : public IClipboard {
public:
    std::optional<std::string> GetText() override { return text; }
    bool                       SetText(const std::string& utf8) override {
        text = utf8;
        return true;
    }
    // Empty until something is copied or a test fills it, which is different from holding an empty
    // string.
    std::optional<std::string> text;
};

// Edit boxes on a screen, text 6 pixels a byte, the first box focused; input arrives as SDL
// events through the bridge, as the desktop sends it.
class EditText : public ::testing::Test {
protected:
    // Boxes are 20 pixels high and stacked 30 apart: the first spans y 10 to 30, the second 40 to
    // 60. Creating a box can move the focus to it, so tests that care which box is focused call
    // SetEditFocus afterwards.
    CCtlEdit& AddBox(uint32_t style = 0, uint32_t limit = CCtlEditText::DEFAULT_LIMIT,
                     int32_t width = 200) {
        auto box = std::make_unique<CCtlEdit>();
        box->SetTextLimit(limit);
        const DevRect rect{10, 10 + 30 * static_cast<int32_t>(m_count), 10 + width,
                           30 + 30 * static_cast<int32_t>(m_count)};
        EXPECT_TRUE(box->CreateBox(nullptr, rect, &m_screen, style, 0xff000000u, 0));
        CCtlEditText* const engine = box->GetTextEngine();
        // A fixed width a byte keeps results independent of the fonts installed.
        engine->SetMeasure(
            [](std::string_view text) { return static_cast<int32_t>(text.size() * 6); });
        engine->GetEditor().SetClipboard(&m_clipboard);
        // All boxes of a test add to the same counter, so a test sets it to 0 just before the step
        // it measures.
        box->m_onChange.Add(NewDelegateFn<CCtlEventSink*>([this](CCtlEventSink*) { ++m_changes; }));
        ++m_count;
        return *box.release();  // the screen owns it
    }
    CCtlEdit& Focused(uint32_t style = 0, uint32_t limit = CCtlEditText::DEFAULT_LIMIT) {
        CCtlEdit& box = AddBox(style, limit);
        SetEditFocus(box);
        return box;
    }

    // Copies one byte less than the buffer holds; the zeroed event supplies the terminator. The
    // event must be reported as handled even when the box refuses the text.
    static void Type(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        EXPECT_TRUE(EditHandleSdlEvent(event));
    }
    static void Compose(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTEDITING;
        std::strncpy(event.edit.text, utf8, sizeof event.edit.text - 1);
        EXPECT_TRUE(EditHandleSdlEvent(event));
    }
    // Unlike text and composition events, a key is acted on by the box and still reported as not
    // handled.
    static void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event event{};
        event.type           = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        EXPECT_FALSE(EditHandleSdlEvent(event)) << "keys go on to the input manager";
    }
    // Includes an open composition; use GetEditor().GetText() for the committed text alone.
    static std::string Text(CCtlEdit& box) { return box.GetTextEngine()->GetText(); }

    CHandClock    m_clock;
    CCtlStatic    m_screen;
    CMemClipboard m_clipboard;
    int           m_changes = 0;
    size_t        m_count   = 0;
};

TEST_F(EditText, AFullBoxTakesNoMoreCharactersButBackspaceAndReplacements) {
    CCtlEdit& box = Focused(0, 4);
    Type("abcd");
    Type("e");
    EXPECT_EQ(Text(box), "abcd") << "at the limit";
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(Text(box), "abc");
    // Three of four bytes are used, so x goes in and y is refused.
    Type("xy");
    EXPECT_EQ(Text(box), "abcx");
    Key(SDLK_LEFT, KMOD_LSHIFT);  // selects the x
    Type("z");
    EXPECT_EQ(Text(box), "abcz") << "a character replaces a selection even when full";
}

TEST_F(EditText, CaretStepsOverLineBreaksAndDoubleByteCharactersWhole) {
    CCtlEdit&         box  = Focused();
    const std::string text = "a\r\n" + Gbk("中") + "b";
    box.GetTextEngine()->SetText(text.c_str());
    CEditLine&   editor     = box.GetTextEngine()->GetEditor();
    // Byte offsets: a at 0, the line break at 1 and 2, 中 at 3 and 4, b at 5. The caret must not
    // stop at 2 or 4, and the fifth Left stays at 0.
    const size_t expected[] = {5, 3, 1, 0, 0};  // from the end (6): b, 中, \r\n, a
    for (const size_t at : expected) {
        Key(SDLK_LEFT);
        EXPECT_EQ(editor.GetCaret(), at);
    }
    Key(SDLK_DELETE);
    EXPECT_EQ(editor.GetText(), "\r\n" + Gbk("中") + "b");
    Key(SDLK_DELETE);
    EXPECT_EQ(editor.GetText(), Gbk("中") + "b") << "a line break is one character";
    // 中b is left, three bytes. End goes to 3 and Left to 2, so Backspace has to remove bytes 0 and
    // 1 together.
    Key(SDLK_END);
    Key(SDLK_LEFT);
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(editor.GetText(), "b") << "Backspace takes both bytes";
}

TEST_F(EditText, ShiftSelectsAndHomeEndMove) {
    CCtlEdit& box = Focused();
    Type("hello");
    Key(SDLK_HOME, KMOD_LSHIFT);
    CEditLine& editor = box.GetTextEngine()->GetEditor();
    EXPECT_EQ(editor.GetAnchor(), 5u);
    EXPECT_EQ(editor.GetCaret(), 0u);
    // The anchor stays at 5 while the caret moves, so the selection shrinks from the left to bytes
    // 1 to 5.
    Key(SDLK_RIGHT, KMOD_LSHIFT);
    EXPECT_EQ(editor.GetCaret(), 1u);
    Key(SDLK_END);
    EXPECT_FALSE(editor.HasSelection()) << "a plain move drops the selection";
}

TEST_F(EditText, ClipboardRoundTripsThroughGbk) {
    CCtlEdit&         from = Focused();
    const std::string text = Gbk("中文") + "ab";
    // Leaves the whole text selected, which is what lets Ctrl+C copy it without a selecting key
    // first.
    from.GetTextEngine()->SetTextNoNotify(text.c_str());  // all selected
    m_changes = 0;
    Key(SDLK_c, KMOD_LCTRL);
    EXPECT_EQ(m_clipboard.text, std::optional<std::string>("中文ab")) << "UTF-8 on the desktop";
    EXPECT_EQ(m_changes, 1) << "Ctrl+C fires the change list too";

    CCtlEdit& to = AddBox();
    SetEditFocus(to);
    Key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(Text(to), text);

    Key(SDLK_x, KMOD_LCTRL);  // nothing selected: nothing cut
    EXPECT_EQ(Text(to), text);

    // The clipboard still holds text here, so an empty box means that the shortcut was refused.
    // The change list must stay silent as well.
    for (const uint32_t style : {EDIT_PASSWORD, EDIT_DIGITS}) {
        CCtlEdit& locked = AddBox(style);
        SetEditFocus(locked);
        m_changes = 0;
        Key(SDLK_v, KMOD_LCTRL);
        EXPECT_EQ(Text(locked), "") << "no shortcuts in a password or digits box";
        EXPECT_EQ(m_changes, 0);
    }
}

TEST_F(EditText, APasteLongerThanTheRoomIsCutOnACharacterBoundary) {
    CCtlEdit& box    = Focused(0, 5);
    // Eight bytes as UTF-8 but six as GBK; the room is measured after conversion. ab and 中 take 4
    // of the 5 bytes, and 文 is dropped rather than halved.
    m_clipboard.text = "ab中文";  // six GBK bytes
    Key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(Text(box), "ab" + Gbk("中"));
}

TEST_F(EditText, ACompositionShowsInlineAtTheCaretUntilItIsCommitted) {
    CCtlEdit& box = Focused();
    Type("abcd");
    Key(SDLK_LEFT);
    Key(SDLK_LEFT);
    // Reset here so that the count at the end covers only the compositions and the commit.
    // Composing twice and dropping one composition fire nothing; the commit fires once.
    m_changes = 0;
    Compose("中文");
    EXPECT_EQ(Text(box), "ab" + Gbk("中文") + "cd");
    EXPECT_EQ(box.GetTextEngine()->GetEditor().GetText(), "abcd") << "not committed yet";
    const EditDrawPlan plan = box.GetTextEngine()->BuildDrawPlan(0);
    ASSERT_EQ(plan.lines.size(), 1u);
    EXPECT_EQ(plan.lines[0], "ab" + Gbk("中文") + "cd");
    // The caret is at 2 and the composition is four GBK bytes long, so it covers 2 up to 6 of the
    // line.
    EXPECT_EQ(plan.compFrom, 2u);
    EXPECT_EQ(plan.compTo, 6u);
    EXPECT_FALSE(plan.caretShown) << "the composition stands in for the caret";

    Compose("");  // the input method dropped it
    EXPECT_EQ(Text(box), "abcd");
    Compose("中");
    // The committed character takes the place of the composed one; otherwise 中 would appear twice.
    Type("中");
    EXPECT_EQ(Text(box), "ab" + Gbk("中") + "cd");
    EXPECT_TRUE(box.GetTextEngine()->GetEditor().GetComposition().empty());
    EXPECT_EQ(m_changes, 1);
    EXPECT_TRUE(box.GetTextEngine()->BuildDrawPlan(0).caretShown);
}

TEST_F(EditText, TextFromCodeAndCommittedResultsAreCutOnACharacterBoundary) {
    CCtlEdit&         box  = Focused(0, 5);
    const std::string text = "ab" + Gbk("中文");
    box.GetTextEngine()->SetText(text.c_str());
    EXPECT_EQ(Text(box), "ab" + Gbk("中")) << "five bytes would end inside 文";

    box.GetTextEngine()->SetText("ab");
    // ab leaves 3 bytes. 中 takes 2, and the one left cannot hold 文.
    Type("中文字");  // room for one and a half characters
    EXPECT_EQ(box.GetTextEngine()->GetEditor().GetText(), "ab" + Gbk("中"))
        << "the result is cut as it is committed, not left over the limit";
    EXPECT_EQ(Text(box), "ab" + Gbk("中"));
}

TEST_F(EditText, TheInputMethodReachesTheBoxOnlyWhileADoubleByteCharacterFits) {
    CCtlEdit& box = Focused(0, 4);
    Type("abc");
    Compose("中");
    EXPECT_EQ(Text(box), "abc") << "one byte of room";
    // Selecting c counts its byte as room: 4 - 3 + 1 = 2, just enough for 中.
    Key(SDLK_LEFT, KMOD_LSHIFT);
    Compose("中");
    EXPECT_EQ(Text(box), "ab" + Gbk("中")) << "the composition replaces the selection";

    CCtlEdit& plain = AddBox(EDIT_NO_IME);
    SetEditFocus(plain);
    Compose("中");
    // Only the double-byte character is filtered out; the a in the same event still goes in.
    Type("中a");
    EXPECT_EQ(Text(plain), "a");
}

TEST_F(EditText, CaseAndDigitRulesApplyOnlyAlone) {
    struct Case {
        uint32_t    style;
        const char* typed;
        const char* kept;
    };
    // The last row combines two rules, and then neither works: a1 keeps its lower-case letter and
    // its non-digit. A box that needs a rule must not be given another of them.
    const Case cases[] = {
        {EDIT_UPPERCASE, "aB1", "AB1"},
        {EDIT_LOWERCASE, "aB1", "ab1"},
        {EDIT_DIGITS, "a1b2", "12"},
        {EDIT_UPPERCASE | EDIT_DIGITS, "a1", "a1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CCtlEdit& box = AddBox(c.style);
        SetEditFocus(box);
        Type(c.typed);
        EXPECT_EQ(Text(box), c.kept);
    }
}

TEST_F(EditText, TabCyclesThroughTheBoxesThatCanTakeTheFocus) {
    // Made first on purpose: the cycle follows the order of creation, so wrapping from last runs
    // into this box before it reaches first.
    CCtlEdit& hidden = AddBox(EDIT_NO_FOCUS_CYCLE);
    CCtlEdit& first  = AddBox();
    CCtlEdit& off    = AddBox();
    CCtlEdit& last   = AddBox();
    off.Enable(false);
    (void)hidden;
    SetEditFocus(first);
    Key(SDLK_TAB);
    EXPECT_EQ(g_pFocusedTextEngine, last.GetTextEngine()) << "a disabled box is passed by";
    Key(SDLK_TAB);
    EXPECT_EQ(g_pFocusedTextEngine, first.GetTextEngine()) << "wraps, past the hidden box";
    EXPECT_EQ(g_pKeyboardFocusSink, &first.GetSink());

    Compose("中");
    Key(SDLK_TAB);
    EXPECT_TRUE(first.GetTextEngine()->GetEditor().GetComposition().empty())
        << "the composition left behind ends with the focus";

    CCtlEdit& keeper = AddBox(EDIT_KEEP_FOCUS);
    SetEditFocus(keeper);
    Key(SDLK_TAB);
    EXPECT_EQ(g_pFocusedTextEngine, keeper.GetTextEngine());
}

TEST_F(EditText, UpAndDownMoveBetweenLinesOfAMultiLineBoxOnly) {
    CCtlEdit& single = Focused();
    Type("ab");
    Key(SDLK_UP);
    EXPECT_EQ(single.GetTextEngine()->GetEditor().GetCaret(), 2u);

    CCtlEdit& multi = AddBox();
    multi.SetSingleLine(false);
    SetEditFocus(multi);
    // Line starts are 0, 6 and 10, and the caret begins at 19. Up goes to xy, which ends at 6 + 2
    // = 8. The next Up uses column 2, where the caret now is, not the 9 it started from, which
    // would have given 4. Shift+Down goes back to 8 and leaves the anchor at 2.
    multi.GetTextEngine()->SetText("abcd\r\nxy\r\nlong line");
    Key(SDLK_UP);  // from the end of "long line" (column 9) to the end of "xy"
    EXPECT_EQ(multi.GetTextEngine()->GetEditor().GetCaret(), 8u);
    Key(SDLK_UP);
    EXPECT_EQ(multi.GetTextEngine()->GetEditor().GetCaret(), 2u) << "column 2 of abcd";
    Key(SDLK_UP);
    EXPECT_EQ(multi.GetTextEngine()->GetEditor().GetCaret(), 2u) << "no line above";
    Key(SDLK_DOWN, KMOD_LSHIFT);
    EXPECT_EQ(multi.GetTextEngine()->GetEditor().GetAnchor(), 2u) << "Shift extends";
    EXPECT_EQ(multi.GetTextEngine()->GetEditor().GetCaret(), 8u);
}

TEST_F(EditText, EnterFiresTheEnterListAndTypingNeedsTheKeyboardFocus) {
    CCtlEdit& box     = Focused();
    int       entered = 0;
    box.m_onEnter.Add(NewDelegateFn<CCtlEventSink*>([&](CCtlEventSink*) { ++entered; }));
    Key(SDLK_RETURN);
    EXPECT_EQ(entered, 1);

    // The text engine is still the box's, so this shows that typing needs both globals. Type still
    // expects the event to be reported as handled, though nothing is inserted.
    g_pKeyboardFocusSink = nullptr;  // another control has the keys
    Type("a");
    EXPECT_EQ(Text(box), "");
    // With one box the cycle comes back to that box, and the keyboard sink is set again on the
    // way.
    Key(SDLK_TAB);  // brings the keys back to the box
    Type("a");
    EXPECT_EQ(Text(box), "a");
}

TEST_F(EditText, TheFocusFallsBackToTheFirstBoxWhenTheFocusedOneGoes) {
    // Being left out of the Tab cycle does not stop a box from being the fallback.
    CCtlEdit&     first  = AddBox(EDIT_NO_FOCUS_CYCLE);
    auto          second = std::make_unique<CCtlEdit>();
    const DevRect rect{0, 0, 50, 20};
    // Without a parent the unique_ptr stays the owner, so reset destroys the box.
    second->CreateBox(nullptr, rect, nullptr, 0, 0, 0);
    EXPECT_EQ(g_pFocusedTextEngine, second->GetTextEngine()) << "a new box takes the focus";
    second.reset();
    EXPECT_EQ(g_pFocusedTextEngine, first.GetTextEngine());
}

// A state's loading thread drops the old screen's boxes and makes the next one's while the main
// thread hands each frame's typing to the focused box: the frame never reaches a dropped one.
TEST_F(EditText, BoxesMadeAndDroppedOnALoadingThreadAreNeverTypedIntoOnceGone) {
    AddBox(EDIT_NO_FOCUS_CYCLE);  // the UI manager's hidden box, which stays
    std::atomic<bool> done{false};
    std::thread       loader([&] {
        for (int i = 0; i < 3000; ++i) {
            auto          box = std::make_unique<CCtlEdit>();
            const DevRect rect{0, 0, 50, 20};
            // The box is destroyed at the end of this pass, while the main thread may be about to
            // type into it. Taking the focus each time is what makes the two threads meet.
            box->CreateBox(nullptr, rect, nullptr, 0, 0, 0);  // takes the focus
        }
        done = true;
    });
    SDL_Event         event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "a");
    // Which box receives an a depends on timing, so the results are ignored. The test is that the
    // loop ends without touching a destroyed box.
    while (!done) {
        EditUpdateTextInput();
        EditHandleSdlEvent(event);
    }
    // Joined before the registry is read, so the count cannot change underneath; only the box made
    // at the start is left in it.
    loader.join();
    EXPECT_EQ(CCtlEditText::GetRegistry().size(), 1u);
}

// The EditBox element of a layout.
TEST(EditBoxElement, ReadsItsFlagsLimitAndColours) {
    CFakeUIMgr                 ui;
    CCtlStatic                 screen;
    Ctl2D::CXMLInterfacePharse reader;
    const std::string          head = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Screen>";
    ASSERT_TRUE(reader.LoadScreenFromMemory(
        &screen,
        head + "<EditBox name=\"Pass\" x=\"10\" y=\"20\" w=\"100\" h=\"20\" ispassword=\"true\" "
               "alwaysfocus=\"true\" digitcase=\"true\" limittext=\"12\" "
               "color=\"ff102030\"/></Screen>",
        "a.xml"))
        << reader.GetError();
    // at throws if no control was registered as Pass, and the cast gives null if it is not an edit
    // box.
    auto* const box = dynamic_cast<CCtlEdit*>(ui.controls.at("Pass"));
    ASSERT_NE(box, nullptr);
    // ispassword, alwaysfocus and digitcase each add one flag. The equality also shows that no
    // other flag is set.
    EXPECT_EQ(box->GetTextEngine()->GetStyle(), EDIT_PASSWORD | EDIT_KEEP_FOCUS | EDIT_DIGITS);
    EXPECT_EQ(box->GetTextEngine()->GetLimit(), 12u);

    // A bad value must fail the load and be quoted with its attribute. Here yes is refused as a
    // flag value just as maybe is.
    const struct {
        const char* attribute;
        const char* error;
    } bad[] = {
        {"bold=\"maybe\"", "xml error at bold=\"maybe\""},
        {"limittext=\"many\"", "xml error at limittext=\"many\""},
        {"noneime=\"yes\"", "xml error at noneime=\"yes\""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.attribute);
        EXPECT_FALSE(reader.LoadScreenFromMemory(
            &screen,
            head + "<EditBox x=\"0\" y=\"0\" w=\"10\" h=\"10\" " + c.attribute + "/></Screen>",
            "b.xml"));
        // Looks for the message inside the error, which may hold more than this, such as where it
        // happened.
        EXPECT_NE(reader.GetError().find(c.error), std::string::npos) << reader.GetError();
    }
    screen.DeleteChildren();
}

}  // namespace
