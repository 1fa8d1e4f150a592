// The bubble team mode's four columns: hits shoot bubbles that clear the same-coloured group
// they touch, misses and attacks drop bubbles, and a column of ten ends the bubble game.

#include "NewNote.h"
#include "net/Msg.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t BUBBLE_ROW_HEIGHT  = 57;
constexpr int32_t BUBBLE_START_Y     = 516;
constexpr int32_t BUBBLE_SHOT_Y      = 30;
// Caps the count stored in the shot, not the one ShootBubble returns.
constexpr uint8_t BUBBLE_CLEARED_MAX = 6;

}  // namespace

// The store owns the bubble, while the columns and shot lists hold plain pointers to it. Each
// bubble is allocated on its own, so its address holds when the store grows.
SBubble* CNewNote::NewBubble(uint8_t colour, uint32_t flags, int32_t y) {
    auto bubble    = std::make_unique<SBubble>();
    bubble->colour = colour;
    bubble->flags  = flags;
    bubble->y      = y;
    m_bubbleStore.push_back(std::move(bubble));
    return m_bubbleStore.back().get();
}

// Empties both pointer lists before the store frees the bubbles they point to. The game-over mark
// and the paired player's colours are left alone.
void CNewNote::ClearBubbles() {
    for (int32_t c = 0; c < NOTE_BUBBLE_COLUMNS; ++c) {
        m_bubbleColumns[static_cast<size_t>(c)].clear();
        m_bubbleShots[static_cast<size_t>(c)].clear();
    }
    m_bubbleStore.clear();
}

// A column out of range yields a shared empty list, so callers need no check of their own.
// Otherwise this is the live list, which later drops and shots change.
const std::vector<SBubble*>& CNewNote::GetBubbleColumn(int32_t column) const {
    static const std::vector<SBubble*> none;
    return column >= 0 && column < NOTE_BUBBLE_COLUMNS
               ? m_bubbleColumns[static_cast<size_t>(column)]
               : none;
}

const std::vector<SBubble*>& CNewNote::GetBubbleShots(int32_t column) const {
    static const std::vector<SBubble*> none;
    return column >= 0 && column < NOTE_BUBBLE_COLUMNS ? m_bubbleShots[static_cast<size_t>(column)]
                                                       : none;
}

const std::vector<uint8_t>& CNewNote::GetBubbleColours(int32_t column) const {
    static const std::vector<uint8_t> none;
    return column >= 0 && column < NOTE_BUBBLE_COLUMNS
               ? m_bubbleColours[static_cast<size_t>(column)]
               : none;
}

// Each column starts with one bubble, entered in both its column and its shot list. The remainder
// plus one gives colours 1 to 3: a draw of 5 gives 3.
void CNewNote::InitBubbleStacks() {
    ClearBubbles();
    for (int32_t c = 0; c < NOTE_BUBBLE_COLUMNS; ++c) {
        SBubble* const bubble =
            NewBubble(static_cast<uint8_t>(CrtRand() % 3 + 1), BUBBLE_FALLING, BUBBLE_START_Y);
        m_bubbleColumns[static_cast<size_t>(c)].push_back(bubble);
        m_bubbleShots[static_cast<size_t>(c)].push_back(bubble);
    }
}

// A bad column, a colour outside 0 to 3 or a full column is ignored without a word to the caller.
// The game-over mark is not tested here; AddBubbles does that.
void CNewNote::DropBubble(int32_t column, int32_t colour) {
    if (column < 0 || column >= NOTE_BUBBLE_COLUMNS || colour < 0 || colour >= 4) {
        return;
    }
    std::vector<SBubble*>& stack = m_bubbleColumns[static_cast<size_t>(column)];
    if (static_cast<int32_t>(stack.size()) >= NOTE_BUBBLE_MAX) {
        return;
    }
    int32_t y = 0;
    // Keeps bubbles dropped in quick succession one row apart. With the top one falling at y = 20
    // the new one starts at -37, and another dropped at once starts at -94. If the top one has
    // reached 57 or no longer falls, the start is 0.
    if (!stack.empty() && (stack.back()->flags & BUBBLE_FALLING) != 0 &&
        stack.back()->y < BUBBLE_ROW_HEIGHT) {
        y = stack.back()->y - BUBBLE_ROW_HEIGHT;  // just above a bubble still falling
    }
    SBubble* const bubble = NewBubble(static_cast<uint8_t>(colour), BUBBLE_FALLING, y);
    stack.push_back(bubble);
    m_bubbleShots[static_cast<size_t>(column)].push_back(bubble);
    // A full column returned early above, so this runs on the very drop that fills it. The mark is
    // set before the callback, which can therefore already see it.
    if (static_cast<int32_t>(stack.size()) == NOTE_BUBBLE_MAX) {
        m_bubbleOver = 1;
        m_onBubble.Invoke(-2);
    }
}

void CNewNote::DropBubbleOnLowest() {
    int32_t column = -1;
    size_t  fewest = 0;
    for (int32_t c = 0; c < NOTE_BUBBLE_COLUMNS; ++c) {
        const size_t height = m_bubbleColumns[static_cast<size_t>(c)].size();
        // The <= lets a later column win a tie: heights 3, 2, 2, 4 pick column 2. A full column
        // also passes, so when all are full DropBubble ignores the drop.
        if (height <= static_cast<size_t>(NOTE_BUBBLE_MAX) && (column < 0 || height <= fewest)) {
            column = c;
            fewest = height;
        }
    }
    if (column < 0) {
        column = CrtRand() % NOTE_BUBBLE_COLUMNS;
    }
    DropBubble(column, CrtRand() % 3 + 1);
}

// Deals whole rows first, then puts the remainder one by one on whichever column is lowest at that
// moment. With four columns, 10 gives two rows and two single bubbles. Game over is tested on
// entry alone, so a batch that fills a column still runs to its end.
void CNewNote::AddBubbles(int32_t count) {
    if (m_bubbleOver != 0 || count <= 0) {
        return;
    }
    for (int32_t row = 0; row < count / NOTE_BUBBLE_COLUMNS; ++row) {
        for (int32_t c = 0; c < NOTE_BUBBLE_COLUMNS; ++c) {
            DropBubble(c, CrtRand() % 3 + 1);
        }
    }
    for (int32_t i = 0; i < count % NOTE_BUBBLE_COLUMNS; ++i) {
        DropBubbleOnLowest();
    }
}

// Marks the connected bubbles of one colour, spreading from a starting place that is itself
// neither tested nor marked. ShootBubble passes the empty place above the column's top, so the top
// bubble and any side neighbours at that height are tried first.
void CNewNote::MarkBubbleGroup(int32_t column, int32_t height, int32_t colour) {
    struct SPlace {
        int32_t column;
        int32_t height;
    };
    // Depth first with our own stack: a column holds at most ten, but the search must not
    // depend on that.
    std::vector<SPlace> todo{{column, height}};
    while (!todo.empty()) {
        const SPlace place = todo.back();
        todo.pop_back();
        const SPlace neighbours[] = {{place.column, place.height + 1},
                                     {place.column, place.height - 1},
                                     {place.column - 1, place.height},
                                     {place.column + 1, place.height}};
        // Pushed in reverse so that they are visited above, below, left, right.
        for (int i = 3; i >= 0; --i) {
            const SPlace n = neighbours[i];
            if (n.column < 0 || n.column >= NOTE_BUBBLE_COLUMNS || n.height < 0) {
                continue;
            }
            const std::vector<SBubble*>& stack = m_bubbleColumns[static_cast<size_t>(n.column)];
            if (n.height >= static_cast<int32_t>(stack.size())) {
                continue;
            }
            SBubble* const bubble = stack[static_cast<size_t>(n.height)];
            // Marking before pushing lets each bubble enter the search once; otherwise two
            // touching bubbles would push each other forever.
            if (bubble->colour == colour && (bubble->flags & BUBBLE_MATCHED) == 0) {
                bubble->flags |= BUBBLE_MATCHED;
                todo.push_back(n);
            }
        }
    }
}

// Returns how many bubbles left the columns, 0 for bad input. The shot goes into the shot list but
// into no column, so it is not counted and does not raise the stack, even when it matches nothing.
// One matching neighbour is enough for a clear.
int32_t CNewNote::ShootBubble(int32_t column, int32_t colour) {
    if (column < 0 || column >= NOTE_BUBBLE_COLUMNS || colour < 0 || colour > BUBBLE_COLOUR_BOMB) {
        return 0;
    }
    std::vector<SBubble*>& stack = m_bubbleColumns[static_cast<size_t>(column)];
    SBubble* const shot = NewBubble(static_cast<uint8_t>(colour), BUBBLE_SHOT, BUBBLE_SHOT_Y);
    m_bubbleShots[static_cast<size_t>(column)].push_back(shot);

    if (colour == BUBBLE_COLOUR_BOMB) {
        // A bomb takes the colour of the column's top bubble and marks that colour in every
        // column, touching or not. Its flags are replaced here, not added to.
        shot->flags = BUBBLE_BOMB;
        if (!stack.empty()) {
            shot->colour = stack.back()->colour;
        }
        for (auto& other : m_bubbleColumns) {
            for (SBubble* const bubble : other) {
                if (bubble->colour == shot->colour) {
                    bubble->flags |= BUBBLE_MATCHED | BUBBLE_CLEAR_3;
                }
            }
        }
    } else {
        MarkBubbleGroup(column, static_cast<int32_t>(stack.size()), colour);
    }
    int32_t cleared = 0;
    // Runs after all marking, because erasing moves the bubbles above down and changes the heights
    // the search uses. The erased bubbles stay in the store and the shot lists, so those pointers
    // remain valid.
    for (auto& other : m_bubbleColumns) {
        cleared += static_cast<int32_t>(std::erase_if(
            other, [](const SBubble* bubble) { return (bubble->flags & BUBBLE_MATCHED) != 0; }));
    }
    if (cleared > 0) {
        for (auto& shots : m_bubbleShots) {
            for (SBubble* const bubble : shots) {
                if ((bubble->flags & (BUBBLE_MATCHED | BUBBLE_SHOT | 0x40u)) == 0) {
                    continue;
                }
                // The clear flags add up: two cleared bubbles set the first and second, three or
                // more set all three.
                bubble->flags |= BUBBLE_CLEAR_1;
                if (cleared >= 2) {
                    bubble->flags |= BUBBLE_CLEAR_2;
                }
                if (cleared >= 3) {
                    bubble->flags |= BUBBLE_CLEAR_3;
                }
            }
        }
    }
    // Eight cleared bubbles are stored as 6 but returned as 8.
    shot->cleared =
        static_cast<uint8_t>(cleared < BUBBLE_CLEARED_MAX ? cleared : BUBBLE_CLEARED_MAX);
    return cleared;
}

// The colours of the paired player's columns: per column a count, then four 2-bit codes a
// byte, lowest bits first. A count the message cannot hold refuses the whole message.
bool CNewNote::ReadBubbleColours(CMsg& msg) {
    // Decoded into a local array first, so a refused message leaves the previous colours in place.
    std::array<std::vector<uint8_t>, NOTE_BUBBLE_COLUMNS> read;
    for (int32_t c = 0; c < NOTE_BUBBLE_COLUMNS; ++c) {
        uint32_t count = 0;
        MsgReadDword(msg, count);
        // Rounds up to whole bytes, so 5 colours take 2. The sum is 64-bit because a count near
        // the 32-bit limit would wrap to a tiny size and pass the check below.
        const uint64_t bytes = (static_cast<uint64_t>(count) + 3) / 4;
        if (msg.IsBad() || bytes > msg.GetRemaining()) {
            const size_t left = msg.GetRemaining();
            for (uint8_t byte = 0; !msg.IsBad();) {
                MsgReadByte(msg, byte);  // reading past the end marks the message bad
            }
            MRV_LOG_WARNING(
                "bubble colours: column %d promises %u colours in %llu bytes, the "
                "message has %zu left; ignored",
                c, count, static_cast<unsigned long long>(bytes), left);
            return false;
        }
        std::vector<uint8_t>& colours = read[static_cast<size_t>(c)];
        // Comes after the size check, which limits the count to four per byte left in the message.
        colours.reserve(count);
        for (uint64_t b = 0; b < bytes; ++b) {
            uint8_t byte = 0;
            MsgReadByte(msg, byte);
            // Codes 0 to 3 become colours 1 to 4: byte 0xE4 gives 1, 2, 3, 4. The size test drops
            // the unused pairs of the last byte.
            for (int k = 0; k < 4 && colours.size() < count; ++k) {
                colours.push_back(static_cast<uint8_t>(((byte >> (2 * k)) & 3u) + 1));
            }
        }
    }
    m_bubbleColours = std::move(read);
    return true;
}
