// The fastest run of each named measurement, for the summaries the benchmarks print beside
// their targets (Google Benchmark reports means, which a loaded machine inflates).
#pragma once

#include <algorithm>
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

} // namespace qz::bench
