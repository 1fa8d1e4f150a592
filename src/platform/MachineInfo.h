#pragma once

// Texts that describe the run and the machine, for the runtime log's header. Read from Linux.

#include <cstdint>
#include <string>

std::string GetOsText();               // "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm)) [x86_64]"
std::string GetTotalMemoryText();      // FormatByteSize of the physical memory
std::string GetAvailableMemoryText();  // FormatByteSize of the memory available to programs
std::string GetStartTimeText();        // the local time in asctime form, with its line break

// " %dMB " when the size is at least 1 MiB, then " %dKB " and " %dByte " for the non-zero
// remainders below it.
std::string FormatByteSize(uint64_t size);

// The processor record, filled once on first use.
struct CCpuInfo {
    bool     filled = false;
    bool     mmx = false, mmx2 = false, sse = false, sse2 = false;
    bool     now3d = false, enow3d = false, tsc = false, htt = false;
    uint8_t  brandIndex = 0;
    uint32_t clockMhz   = 0;
    char     vendor[13] = {};

    static const CCpuInfo& Get();

    std::string GetFamilyText() const;
    std::string GetFeatureText() const;
};
