#include <gtest/gtest.h>

#include <map>

#include "AMBWebViewEngine.h"
#include "gtk/GtkTestSupport.h"
#include "gtk/HostedBundle.h"

namespace gtktest {
namespace {

using platform::Value;

// A markup video played to its end and then seeked, and a video made by
// script that is never inserted, so only the runtime's src setter can route
// it. Reports may come before the test's handler is there: they wait for it.
constexpr const char* mediaPage = R"(<!doctype html><meta charset="utf-8"><title>media</title>
<script src="ambrel.js"></script>
<video id="clip" muted playsinline preload="auto" src="media/clip.webm"></video>
<script>
function report(message) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.test) handlers.test.postMessage(message);
    else setTimeout(function () { report(message); }, 50);
}
var video = document.getElementById('clip');
video.addEventListener('error', function () {
    report({ event: 'error', code: video.error ? video.error.code : 0, src: video.currentSrc });
});
video.addEventListener('ended', function () {
    report({ event: 'ended', src: video.currentSrc, duration: video.duration });
    video.addEventListener('seeked', function () {
        report({ event: 'seeked', time: video.currentTime });
    }, { once: true });
    video.currentTime = 1;
}, { once: true });
video.play().catch(function (e) { report({ event: 'play failed', reason: String(e) }); });

var scripted = document.createElement('video');
scripted.muted = true;
scripted.preload = 'metadata';
scripted.addEventListener('loadedmetadata', function () {
    report({ event: 'scripted metadata', src: scripted.currentSrc, duration: scripted.duration });
});
scripted.addEventListener('error', function () {
    report({ event: 'error', code: scripted.error ? scripted.error.code : 0, src: scripted.currentSrc });
});
scripted.src = 'media/clip.webm';
</script>)";

class MediaRouteTest : public testing::TestWithParam<const char*> { };

TEST_P(MediaRouteTest, MediaFromTheWebFolderPlaysToItsEndAndSeeks)
{
    HostedBundle bundle;
    // The navigation filter lets the app scheme's start page load, as in every app.
    bundle.writeConfig(std::string(GetParam())
        + R"(<feature name="IntentAndNavigationFilter"><param name="ios-package" value="AMBIntentAndNavigationFilter"/>
                 <param name="onload" value="true"/></feature>
             <preference name="MediaTypesRequiringUserActionForPlayback" value="none"/>
             <preference name="AllowInlineMediaPlayback" value="true"/>)");
    bundle.write("www/index.html", mediaPage);
    bundle.copyFromSource("js/ambrel.js", "www/ambrel.js");
    // 20 frames of 64x48 VP8 at 10 fps: frame times fall on whole milliseconds,
    // so the stream ends exactly at its 2 s duration. (At 15 fps it ends a
    // fraction short, and WebKit ignores an end of stream before the duration.)
    bundle.copyFromSource("tests/gtk/media/clip.webm", "www/media/clip.webm");
    bundle.start();
    ASSERT_TRUE(bundle.engine());
    auto mediaURL = bundle.engine()->mediaURL();
    ASSERT_TRUE(mediaURL);

    // Events arrive in any order between the two videos; an error ends the wait.
    std::map<std::string, Value> events;
    while (!(events.count("seeked") && events.count("scripted metadata"))) {
        Value message = bundle.nextMessage(60s);
        ASSERT_TRUE(message.is_object()) << "the page stopped reporting; so far: " << Value(events).dump();
        std::string event = message.value("event", "");
        ASSERT_NE(event, "error") << message.dump();
        ASSERT_NE(event, "play failed") << message.dump();
        events[event] = message;
    }
    const std::string clipURL = *mediaURL + "media/clip.webm";
    EXPECT_EQ(events["ended"]["src"], clipURL);
    EXPECT_GT(events["ended"]["duration"].get<double>(), 1.0);
    EXPECT_NEAR(events["seeked"]["time"].get<double>(), 1.0, 0.2);
    EXPECT_EQ(events["scripted metadata"]["src"], clipURL);
}

INSTANTIATE_TEST_SUITE_P(Modes, MediaRouteTest,
    testing::Values(R"(<preference name="scheme" value="app"/>)", ""),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(*info.param ? "AppScheme" : "FileMode"); });

} // namespace
} // namespace gtktest
