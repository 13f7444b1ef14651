#pragma once

#include <string>

namespace platform {

/// A failure reported by the platform (a load that failed, a file that
/// could not be read): where it comes from, a code, and a text for people.
struct Error {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
};

} // namespace platform
