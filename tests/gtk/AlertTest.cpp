/*
 * Checks that scripted answers in the GTK alert helpers go to the most recently opened alert still
 * open, and that each alert's callback gets its answer.
 */
#include <gtest/gtest.h>

#include "Platform/Log.h"
#include "Platform/gtk/GtkAlert.h"
#include "GtkTestSupport.h"

namespace {

using platform::AlertAnswer;
using platform::AlertRequest;

TEST(GtkAlert, ScriptedAnswersReachTheLatestOpenAlert)
{
    platform::LogCapture log;
    std::vector<AlertAnswer> answers;
    platform::gtk::presentAlert(AlertRequest { "First", "one", { "OK" }, std::nullopt },
        [&](const AlertAnswer& answer) { answers.push_back(answer); });
    platform::gtk::presentAlert(AlertRequest { "Second", "two", { "OK", "Cancel" }, std::string("default") },
        [&](const AlertAnswer& answer) { answers.push_back(answer); });
    EXPECT_TRUE(log.contains("Showing alert \"Second\""));

    // The second alert has two buttons, so index 2 is refused and the alert stays open.
    EXPECT_FALSE(platform::gtk::answerLatestAlert(2, std::nullopt)) << "no third button";
    // This closes the second alert, which has a default text and so a field. The next answer goes
    // to the first.
    ASSERT_TRUE(platform::gtk::answerLatestAlert(0, std::string("typed")));
    // The first alert has no field, so this text is dropped, as answers[1] shows.
    ASSERT_TRUE(platform::gtk::answerLatestAlert(0, std::string("ignored without a field")));
    EXPECT_FALSE(platform::gtk::answerLatestAlert(0, std::nullopt)) << "nothing left open";

    ASSERT_EQ(answers.size(), 2u);
    // Answers arrive in closing order, so answers[0] belongs to the second alert.
    EXPECT_EQ(answers[0].buttonIndex, 0u);
    EXPECT_EQ(answers[0].text, std::optional<std::string>("typed"));
    EXPECT_EQ(answers[1].text, std::nullopt);
}

} // namespace
