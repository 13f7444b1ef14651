#include "WindowSize.h"

#include <algorithm>

platform::Size defaultWindowSize(const std::vector<int>& orientations)
{
    // Portrait and upside-down portrait are the values 1 and 2.
    bool upright = std::any_of(orientations.begin(), orientations.end(), [](int value) { return value == 1 || value == 2; });
    return upright || orientations.empty() ? kPortraitWindowSize : kLandscapeWindowSize;
}
