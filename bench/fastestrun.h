// The fastest run of each named measurement, for the summaries the benchmarks print beside
// their targets (Google Benchmark reports means, which a loaded machine inflates).
#pragma once

#include <algorithm>
#include <ctime>
#include <map>
#include <string>

namespace qz::bench {

inline std::map<std::string, double>& fastest()
{
    static std::map<std::string, double> ms;
    return ms;
}

inline void record(const std::string& name, double ms)
{
    auto [it, fresh] = fastest().emplace(name, ms);
    if (!fresh)
        it->second = std::min(it->second, ms);
}

// The fastest and the slowest run of each named measurement, for summaries that give the spread.
struct Spread {
    double fastest = 1e300;
    double slowest = 0;
};

inline std::map<std::string, Spread>& spreads()
{
    static std::map<std::string, Spread> m;
    return m;
}

inline void recordSpread(const std::string& name, double ms)
{
    Spread& s = spreads()[name];
    s.fastest = std::min(s.fastest, ms);
    s.slowest = std::max(s.slowest, ms);
}

// Milliseconds of processor time this process has used so far: on a machine shared with other
// work the wall clock measures the others too, this only what the measured code costs.
inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace qz::bench
