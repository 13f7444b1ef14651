/*
 * A header-only timing helper for benchmarks. Callers give each Contender a round; compare runs
 * the rounds interleaved, then prints each best time per unit and its ratio to the first
 * contender.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

/// Side-by-side timing: each contender runs in alternating rounds so that
/// machine noise hits both alike; the best round of each is compared.
struct Contender {
    std::string name;
    std::function<void()> round;
    // Starts huge so that the first measured round always replaces it.
    double best = 1e300;
};

inline void compare(const char* title, std::vector<Contender>& contenders, int rounds, double unitsPerRound, const char* unit)
{
    for (int r = 0; r < rounds; ++r) {
        for (auto& contender : contenders) {
            auto start = std::chrono::steady_clock::now();
            contender.round();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Only the fastest round is kept, so slow outliers caused by machine noise drop out.
            contender.best = std::min(contender.best, seconds);
        }
    }
    std::printf("%s\n", title);
    for (const auto& contender : contenders)
        std::printf("  %-28s %12.1f %s\n", contender.name.c_str(), contender.best / unitsPerRound * 1e9, unit);
    // Each ratio divides the first contender's time by another's, so a value above 1 means the
    // first contender is slower.
    for (size_t i = 1; i < contenders.size(); ++i)
        std::printf("  ratio %s / %s: %.2f\n", contenders[0].name.c_str(), contenders[i].name.c_str(),
            contenders[0].best / contenders[i].best);
}
