/*
 * Turns font requests into handles and handles back into fonts. A request becomes a text key; a
 * known key returns its stored handle, while a new one has the factory build a font, which takes a
 * recycled or appended slot stamped with a fresh generation. Releasing empties the slots and
 * zeroes their generations, so a handle kept elsewhere no longer matches its slot. The mutex is
 * not recursive, so a method that locks may only be called while the lock is not held, as Shutdown
 * does with ReleaseFonts.
 */
#include "system/FontMgr.h"

#include <charconv>
#include <cstdio>

CFontMgr* g_pFontMgr = nullptr;

namespace {

uint32_t s_fontGeneration = 0;  // guarded by the manager's lock

// Counts 1 to 0xFFFF and then starts again at 1. Zero is skipped because it marks a free slot, and
// because slot 0 with generation 0 would give handle 0, the default font.
uint32_t NextFontGeneration() {
    s_fontGeneration = s_fontGeneration >= 0xFFFF ? 1 : s_fontGeneration + 1;
    return s_fontGeneration;
}

}  // namespace

CFontMgr::CFontMgr() : m_factory(std::make_unique<CFontFactoryD3DWin>()) {
    g_pFontMgr = this;
}

CFontMgr::~CFontMgr() {
    ReleaseFonts();
    if (g_pFontMgr == this) {
        g_pFontMgr = nullptr;
    }
}

void CFontMgr::SetFactory(std::unique_ptr<IFontFactory> factory) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_factory = std::move(factory);
}

// "SimSun", 0, 12, 400, 0 gives "SimSun_0_12_400"; any non-zero italic adds "_I", so 1 and 2 share
// a font.
std::string CFontMgr::MakeKey(const std::string& face, int32_t width, int32_t height,
                              int32_t weight, int32_t italic) {
    // Every label asks for its font by this key, often several times as a layout loads: the
    // numbers go in without a formatted print, which cost more than the lookup itself.
    char  numbers[3 * 12 + 2];  // "_-2147483648" three times, "_I"
    char* at = numbers;
    for (const int32_t number : {width, height, weight}) {
        *at++ = '_';
        at    = std::to_chars(at, numbers + sizeof numbers, number).ptr;
    }
    if (italic != 0) {
        *at++ = '_';
        *at++ = 'I';
    }
    std::string key = face;
    // to_chars writes no terminating zero, so the end pointer sets the length.
    key.append(numbers, at);
    return key;
}

// Returns 0 on failure, which GetFontByHandle then resolves to the default font.
uint32_t CFontMgr::GetFont(const std::string& face, int32_t width, int32_t height, int32_t weight,
                           int32_t italic) {
    const std::string           key = MakeKey(face, width, height, weight, italic);
    // Held while the font is built too, so two threads asking for the same new key cannot both
    // create it.
    std::lock_guard<std::mutex> guard(m_lock);
    const auto                  it = m_keys.find(key);
    if (it != m_keys.end()) {
        return it->second;
    }
    if (!m_factory) {
        return 0;
    }
    std::unique_ptr<CFontD3DWin> font = m_factory->NewFont();
    if (!font || !font->Create(face, width, height, weight, italic != 0)) {
        return 0;  // nothing is entered: the next request tries again
    }
    uint32_t index = 0;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        // The index must fit the handle's low 16 bits. On this return the font just built is
        // destroyed with its unique_ptr.
        if (m_fonts.size() >= 0xFFFF) {
            return 0;
        }
        index = static_cast<uint32_t>(m_fonts.size());
        m_fonts.emplace_back();
        m_generations.push_back(0);
    }
    const uint32_t generation = NextFontGeneration();
    m_fonts[index]            = std::move(font);
    m_generations[index]      = generation;
    // Slot 3 with generation 5 gives 0x00050003.
    const uint32_t handle     = index | generation << 16;
    m_keys.emplace(key, handle);
    return handle;
}

void CFontMgr::CreateDefaultFont() {
    m_defaultFont = GetFont("SimSun", 0, 12, 400, 0);
}

// The slots stay in m_fonts and go to the free list. m_defaultFont keeps its old handle, so handle
// 0 resolves to null until CreateDefaultFont runs again.
void CFontMgr::ReleaseFonts() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [key, handle] : m_keys) {
        const uint32_t index = handle & 0xFFFF;
        if (index < m_fonts.size() && m_generations[index] == handle >> 16) {
            m_fonts[index].reset();
            m_generations[index] = 0;
            m_free.push_back(index);
        }
    }
    m_keys.clear();
}

void CFontMgr::Shutdown() {
    ReleaseFonts();
    std::lock_guard<std::mutex> guard(m_lock);
    m_factory.reset();
}

// The pointer is borrowed: it is valid only until ReleaseFonts, since the lock is dropped on
// return.
CFontD3DWin* CFontMgr::GetFontByHandle(uint32_t handle) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (handle == 0) {
        handle = m_defaultFont;
    }
    const uint32_t index = handle & 0xFFFF;
    if (handle == 0 || index >= m_fonts.size() || m_generations[index] != handle >> 16) {
        return nullptr;
    }
    return m_fonts[index].get();
}

int32_t CFontMgr::DrawText(uint32_t handle, const char* text, int32_t count, DevRect* rect,
                           uint32_t flags, uint32_t colour, uint32_t outlineColour,
                           int32_t outline) {
    CFontD3DWin* const font = GetFontByHandle(handle);
    if (!font) {
        return 0;
    }
    return font->DrawText(text, count, rect, flags, colour, TEXT_PLACE_SCREEN, outlineColour,
                          outline);
}
