#pragma once

#include <string>

#include "Platform/View.h"

namespace platform::headless {

/// An image view that only remembers which file it shows.
class HeadlessImageView final : public View {
public:
    HeadlessImageView(Rect frame, std::string imagePath)
        : View(frame)
        , m_imagePath(std::move(imagePath))
    {
    }

    const std::string& imagePath() const { return m_imagePath; }

private:
    std::string m_imagePath;
};

} // namespace platform::headless
