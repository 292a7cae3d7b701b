#pragma once
// The process's own figures from /proc/self/status, in kibibytes: VmRSS the
// resident size now, VmHWM the peak since the last reset (writing "5" to
// /proc/self/clear_refs resets it).

#include <cstring>
#include <fstream>
#include <string>

inline long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
