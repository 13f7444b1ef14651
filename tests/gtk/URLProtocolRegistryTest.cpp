/*
 * Checks that a protocol registered with the process-wide URL protocol registry serves "ambfile:"
 * URLs to a page in a GTK web view. The fixture serves the probe page from its own scheme and a
 * generated 7×3 PNG only from the `files` handler. TearDown unregisters that handler because the
 * registry outlives each test. Each test calls a probe function through run, which evaluates a
 * script and waits for the one message the page posts back, then compares sizes, statuses and
 * lengths with what the handler holds. The tests vary when registration happens relative to the
 * process pool and the page load, and the page's origin.
 */
#include "gtk/GtkTestSupport.h"

#include <gtk/gtk.h>

#include "Platform/URLProtocolRegistry.h"

namespace gtktest {
namespace {

// Each probe posts exactly one message. An image load reports its natural width and height, and a
// fetch reports its status and body length. Either failure reports an error field instead, so
// every run call has one reply to wait for.
const char* const probePage = R"(<!doctype html><title>probe</title><script>
function report(value) { window.webkit.messageHandlers.test.postMessage(value); }
function showImage(url) {
  const image = new Image();
  image.onload = () => report({ width: image.naturalWidth, height: image.naturalHeight });
  image.onerror = () => report({ error: 'image failed' });
  image.src = url;
  document.body.appendChild(image);
}
async function fetchStatus(url) {
  try {
    const response = await fetch(url);
    report({ status: response.status, length: (await response.arrayBuffer()).byteLength });
  } catch (error) {
    report({ error: String(error) });
  }
}
</script><body></body>)";

/// A PNG of the given size, encoded by GTK.
std::string pngOfSize(int width, int height)
{
    // Four bytes per pixel match the R8G8B8A8 format, with every byte set to the same value. A 7×3
    // image needs 84 bytes and a row stride of 28.
    std::vector<guchar> pixels(size_t(width * height * 4), 0x80);
    GBytes* data = g_bytes_new(pixels.data(), pixels.size());
    GdkTexture* texture = gdk_memory_texture_new(width, height, GDK_MEMORY_R8G8B8A8, data, gsize(width * 4));
    // The encoded bytes are copied into the returned string before the PNG, the texture and the
    // pixel bytes are released.
    GBytes* png = gdk_texture_save_to_png_bytes(texture);
    gsize size = 0;
    auto* bytes = static_cast<const char*>(g_bytes_get_data(png, &size));
    std::string encoded(bytes, size);
    g_bytes_unref(png);
    g_object_unref(texture);
    g_bytes_unref(data);
    return encoded;
}

/// A page on "app://localhost" loading "ambfile:" URLs that only a
/// process-wide protocol serves.
class URLProtocolRegistryTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        // The page comes from the fixture's scheme, while the image exists only on the ambfile
        // handler, so loading the page alone never serves it.
        scheme->resources["/index.html"] = { 200, "text/html", probePage, {} };
        files->resources["/persistent/a.png"] = { 200, "image/png", pngOfSize(7, 3), {} };
    }

    void TearDown() override
    {
        // The registry is shared by the whole process, so a registration left behind would carry
        // into the next test. The test that unregisters by itself reaches this call a second time.
        platform::URLProtocolRegistry::shared().unregisterProtocol("ambfile", *files);
        WebViewTest::TearDown();
    }

    // Works only because every probe posts one message; a script that posts nothing leaves
    // nextMessage with nothing to return.
    Value run(const std::string& script)
    {
        evaluate(script);
        return nextMessage();
    }

    /// The image shows at its size, fetch() sees the handler's status.
    void expectThePageLoadsAmbfileURLs()
    {
        Value image = run("showImage('ambfile://localhost/persistent/a.png')");
        EXPECT_EQ(image.value("width", 0), 7) << image.dump();
        EXPECT_EQ(image.value("height", 0), 3);
        Value found = run("fetchStatus('ambfile://localhost/persistent/a.png')");
        EXPECT_EQ(found.value("status", 0), 200) << found.dump();
        // The length must equal the encoded PNG's size, so the body reaches the page unchanged.
        EXPECT_EQ(found.value("length", 0), int(files->resources["/persistent/a.png"].body.size()));
        // An unknown path still reaches the handler, and the page must see the handler's 404 as a
        // status, not a network error.
        Value missing = run("fetchStatus('ambfile://localhost/persistent/missing.png')");
        EXPECT_EQ(missing.value("status", 0), 404) << missing.dump();
    }

    std::shared_ptr<TestSchemeHandler> files = std::make_shared<TestSchemeHandler>();
};

TEST_F(URLProtocolRegistryTest, AProtocolRegisteredBeforeThePoolServesItsPages)
{
    ASSERT_TRUE(platform::URLProtocolRegistry::shared().registerProtocol("ambfile", files));
    // Registering first and creating the process pool afterwards checks that a pool made after
    // registration carries the protocol.
    configuration->processPool = platform::Backend::current().createProcessPool();
    loadAndWait("/index.html");
    expectThePageLoadsAmbfileURLs();
}

TEST_F(URLProtocolRegistryTest, AProtocolRegisteredWhileThePageIsShownServesItUntilUnregistered)
{
    loadAndWait("/index.html");
    // The page is already shown here, so the registration has to reach a web process that is
    // already running.
    ASSERT_TRUE(platform::URLProtocolRegistry::shared().registerProtocol("ambfile", files));
    expectThePageLoadsAmbfileURLs();
    // Requests started so far; after unregistering this count must not grow.
    size_t served = files->started.size();

    ASSERT_TRUE(platform::URLProtocolRegistry::shared().unregisterProtocol("ambfile", *files));
    // A new query keeps WebKit's memory cache out of it.
    EXPECT_EQ(run("showImage('ambfile://localhost/persistent/a.png?again')").value("error", ""), "image failed");
    // fetch rejects rather than resolving with a status, so the reported error string is not
    // empty.
    EXPECT_NE(run("fetchStatus('ambfile://localhost/persistent/a.png?again')").value("error", ""), "");
    EXPECT_EQ(files->started.size(), served);
}

// A page with a remote origin may still display the served image at its width of 7, but fetch from
// that page must fail, so script cannot read the bytes.
TEST_F(URLProtocolRegistryTest, ARemotePageMayShowButNotReadWhatAProtocolServes)
{
    ASSERT_TRUE(platform::URLProtocolRegistry::shared().registerProtocol("ambfile", files));
    createWebView();
    // The probe page gets a remote base URL, and the test waits for the navigation to finish
    // before probing.
    webView->loadHTMLString(probePage, platform::URL::parse("https://example.invalid/"));
    ASSERT_TRUE(waitFor([&] { return navigation->count("finish") > 0; }));
    EXPECT_EQ(run("showImage('ambfile://localhost/persistent/a.png')").value("width", 0), 7);
    EXPECT_NE(run("fetchStatus('ambfile://localhost/persistent/a.png')").value("error", ""), "");
}

} // namespace
} // namespace gtktest
