/*
 * Checks the bridge between page scripts and native code. Posted messages arrive as Values, and
 * handlers can be added and removed on a live page. Evaluation returns a value or error text, user
 * scripts run at their injection times, and the user-agent and minimum-font-size settings reach
 * the page. WebViewTest's fixture is used unchanged: its "test" handler records into messages, and
 * nextMessage reads them in order.
 */
#include "gtk/GtkTestSupport.h"

namespace gtktest {
namespace {

using ScriptBridgeTest = WebViewTest;

TEST_F(ScriptBridgeTest, PageMessagesArriveAsValues)
{
    scheme->resources["/index.html"] = { 200, "text/html", R"(<script>
        window.webkit.messageHandlers.test.postMessage({ service: 'Echo', args: [1, 'two', null, { deep: true }], id: 'cb1' });
        window.webkit.messageHandlers.test.postMessage('plain text');
    </script>)", {} };
    loadAndWait("/index.html");
    // Nested objects, arrays and null keep their structure, and a plain string arrives as a string
    // value.
    EXPECT_EQ(nextMessage(), Value::parse(R"({"service":"Echo","args":[1,"two",null,{"deep":true}],"id":"cb1"})"));
    EXPECT_EQ(nextMessage(), Value("plain text"));
    // Each record also keeps the name of the handler the page posted to.
    EXPECT_EQ(messages->messages.at(0).name, "test");
}

TEST_F(ScriptBridgeTest, HandlersAddedAndRemovedLaterReachTheLivePage)
{
    auto late = std::make_shared<MessageRecorder>();
    loadAndWait("/nothing");
    // The handler is added after the load, and the live page sees it without a reload.
    configuration->userContentController->addScriptMessageHandler(late, "late");
    evaluate("window.webkit.messageHandlers.late.postMessage(7)");
    ASSERT_TRUE(waitFor([&] { return !late->messages.empty(); }));
    EXPECT_EQ(late->messages[0].body, Value(7));

    configuration->userContentController->removeScriptMessageHandler("late");
    // After removal, the name is gone from messageHandlers altogether.
    auto gone = evaluate("typeof window.webkit.messageHandlers.late");
    EXPECT_EQ(gone.value, Value("undefined"));
}

TEST_F(ScriptBridgeTest, EvaluationGivesValuesOrErrors)
{
    loadAndWait("/nothing");
    struct Case {
        const char* script;
        Value value;
        const char* errorFragment;
    };
    const Case cases[] = {
        { "1 + 1", 2, nullptr },
        { "({ a: [1, 'x', null], b: true })", Value::parse(R"({"a":[1,"x",null],"b":true})"), nullptr },
        { "'text'", "text", nullptr },
        { "undefined", Value(), nullptr },
        { "null", Value(), nullptr },
        { "throw new Error('boom')", Value(), "boom" },
        { "(function () {})", Value(), "nsupported" },
        { "this is not javascript", Value(), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto result = evaluate(c.script);
        EXPECT_EQ(result.value, c.value);
        if (c.errorFragment) {
            ASSERT_TRUE(result.error.has_value());
            EXPECT_NE(result.error->find(c.errorFragment), std::string::npos) << *result.error;
        } else {
            EXPECT_FALSE(result.error.has_value()) << *result.error;
        }
    }
}

TEST_F(ScriptBridgeTest, DocumentStartScriptRunsBeforeThePageScripts)
{
    configuration->userContentController->addUserScript(
        { "window.AMB_ASSETS_URL = 'app://localhost';", platform::UserScript::InjectionTime::AtDocumentStart, true });
    configuration->userContentController->addUserScript(
        { "window.endSeen = typeof window.pageRan;", platform::UserScript::InjectionTime::AtDocumentEnd, true });
    scheme->resources["/index.html"] = { 200, "text/html", R"(<script>
        window.pageRan = true;
        window.webkit.messageHandlers.test.postMessage(String(window.AMB_ASSETS_URL));
    </script>)", {} };
    loadAndWait("/index.html");
    EXPECT_EQ(nextMessage(), Value("app://localhost"));
    EXPECT_EQ(evaluate("window.endSeen").value, Value("boolean"));
}

TEST_F(ScriptBridgeTest, ApplicationNameIsAppendedToTheUserAgentAndAnOverrideReplacesIt)
{
    configuration->applicationNameForUserAgent = "Ambrel/1.0";
    loadAndWait("/nothing");
    auto agent = evaluate("navigator.userAgent").value.get<std::string>();
    EXPECT_NE(agent.find("AppleWebKit"), std::string::npos) << agent;
    // 11 is the length of " Ambrel/1.0" (a space and ten characters), so the name must end the
    // agent, with a space before it.
    EXPECT_EQ(agent.substr(agent.size() - 11), " Ambrel/1.0") << agent;

    // The custom agent replaces the whole string, application name included; a reload follows so
    // the page reads the new value.
    webView->setCustomUserAgent("Custom Agent");
    loadAndWait("/nothing");
    EXPECT_EQ(evaluate("navigator.userAgent").value, Value("Custom Agent"));
}

TEST_F(ScriptBridgeTest, TheMinimumFontSizeHoldsTinyTextUpAndFollowsLiveChanges)
{
    configuration->minimumFontSize = 20;
    scheme->resources["/index.html"] = { 200, "text/html", R"(<p id="tiny" style="font-size: 4px">tiny</p>)", {} };
    loadAndWait("/index.html");
    const char* measure = "parseFloat(getComputedStyle(document.getElementById('tiny')).fontSize)";
    // The 4px text is raised to the 20 minimum; with the minimum set to 0 and the page reloaded,
    // the text keeps its own 4px.
    EXPECT_EQ(evaluate(measure).value, Value(20));
    webView->setMinimumFontSize(0);
    loadAndWait("/index.html");
    EXPECT_EQ(evaluate(measure).value, Value(4));
}

} // namespace
} // namespace gtktest
