#pragma once

#include <functional>

#include "Platform/URL.h"

namespace platform {

/// The running application as the runtime sees it.
class Application {
public:
    using URLOpener = std::function<void(const URL&)>;

    /// Hands the URL to the operating system: the desktop's default handler
    /// for its scheme (browser, mail, telephony...). Does not wait; failures
    /// are logged.
    static void openURL(const URL& url);

    /// Replaces how URLs are opened (tests record them instead); an empty
    /// opener restores the desktop's.
    static void setURLOpener(URLOpener opener);
};

} // namespace platform
