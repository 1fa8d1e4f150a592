#include "MachineInfo.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string_view>

namespace {

std::string OsPrettyName() {
    std::ifstream in("/etc/os-release");
    std::string   line;
    while (std::getline(in, line)) {
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.compare(0, key.size(), key) == 0) {
            std::string value = line.substr(key.size());
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return "unknown";
}

// /proc/meminfo's MemAvailable counts reclaimable caches, which sysinfo's freeram does not.
uint64_t MemInfoBytes(std::string_view key) {
    std::ifstream in("/proc/meminfo");
    std::string   line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            line[key.size()] == ':') {
            return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10) * 1024;
        }
    }
    return 0;
}

// The kernel already knows the clock; measuring it with the time-stamp counter would cost
// half a second of every start.
uint32_t ClockMhzFromLinux() {
    std::ifstream max("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    uint64_t      khz = 0;
    if (max >> khz && khz > 0) {
        return static_cast<uint32_t>(khz / 1000);
    }
    std::ifstream in("/proc/cpuinfo");
    std::string   line;
    while (std::getline(in, line)) {
        if (line.compare(0, 7, "cpu MHz") == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                return static_cast<uint32_t>(std::strtod(line.c_str() + colon + 1, nullptr));
            }
        }
    }
    return 0;
}

CCpuInfo ReadCpuInfo() {
    CCpuInfo info;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0 || a < 1) {
        return info;
    }
    memcpy(info.vendor + 0, &b, 4);
    memcpy(info.vendor + 4, &d, 4);
    memcpy(info.vendor + 8, &c, 4);
    __get_cpuid(1, &a, &b, &c, &d);
    info.sse        = (d >> 25) & 1;
    info.mmx        = (d >> 23) & 1;
    info.tsc        = (d >> 4) & 1;
    info.sse2       = (d >> 26) & 1;
    info.brandIndex = static_cast<uint8_t>(b & 0xFF);
    info.htt        = ((d >> 28) & 1) && ((b >> 16) & 0xFF) > 1;
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) != 0 && a > 0x80000000) {
        __get_cpuid(0x80000001, &a, &b, &c, &d);
        info.mmx    = info.mmx || ((d >> 23) & 1);
        info.mmx2   = (d >> 24) & 1;
        info.now3d  = (d >> 31) & 1;
        info.enow3d = (d >> 30) & 1;
    }
    if (info.tsc) {
        info.clockMhz = ClockMhzFromLinux();
    }
    info.filled = true;
#endif
    return info;
}

}  // namespace

std::string FormatByteSize(uint64_t size) {
    std::string text;
    char        part[32];
    if (size > 0xFFFFF) {
        snprintf(part, sizeof(part), " %lluMB ", static_cast<unsigned long long>(size >> 20));
        text += part;
    }
    if (const uint64_t kb = (size / 1024) % 1024; kb != 0) {
        snprintf(part, sizeof(part), " %lluKB ", static_cast<unsigned long long>(kb));
        text += part;
    }
    if (const uint64_t bytes = size % 1024; bytes != 0) {
        snprintf(part, sizeof(part), " %lluByte ", static_cast<unsigned long long>(bytes));
        text += part;
    }
    return text;
}

std::string GetOsText() {
    utsname names{};
    if (uname(&names) != 0) {
        return "???";
    }
    return std::string(names.sysname) + " " + names.release + " (" + OsPrettyName() + ") [" +
           names.machine + "]";
}

std::string GetTotalMemoryText() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return FormatByteSize(0);
    }
    return FormatByteSize(static_cast<uint64_t>(info.totalram) * info.mem_unit);
}

std::string GetAvailableMemoryText() {
    return FormatByteSize(MemInfoBytes("MemAvailable"));
}

std::string GetStartTimeText() {
    const time_t now = time(nullptr);
    tm           local{};
    localtime_r(&now, &local);
    char text[64];
    return asctime_r(&local, text) != nullptr ? text : "\n";
}

const CCpuInfo& CCpuInfo::Get() {
    static const CCpuInfo info = ReadCpuInfo();
    return info;
}

std::string CCpuInfo::GetFamilyText() const {
    switch (brandIndex) {
        case 1:
        case 10:
            return "Intel Celeron";
        case 2:
        case 4:
            return "Intel Pentium III";
        case 3:
            return "Intel Pentium III Xeon";
        case 6:
            return "Intel Mobile Pentium III-M";
        case 7:
        case 15:
            return "Intel Mobile Celeron";
        case 8:
        case 9:
            return "Intel Pentium IV";
        case 11:
            return "Intel Xeon";
        case 12:
            return "Intel Xeon MP";
        case 14:
            return "Intel Mobile Pentium IV-M";
        default:
            return "Unknown";
    }
}

std::string CCpuInfo::GetFeatureText() const {
    std::string text;
    if (mmx)
        text += " MMX ";
    if (mmx2)
        text += " MMX2 ";
    if (sse)
        text += " SSE ";
    if (sse2)
        text += " SSE2 ";
    if (now3d)
        text += " 3DNow ";
    if (enow3d)
        text += " E3DNow ";
    if (htt)
        text += " HTT";
    return text;
}
