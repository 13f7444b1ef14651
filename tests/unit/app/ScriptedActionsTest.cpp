/*
 * Checks how `parseAlertAnswer` splits a scripted alert answer into a button index and optional
 * text.
 */
#include <gtest/gtest.h>

#include "ScriptedActions.h"

namespace {

TEST(ScriptedActions, AlertAnswersAreAnIndexWithAnOptionalText)
{
    struct Case {
        const char* parameter;
        std::optional<size_t> index;
        std::optional<std::string> text;
    };
    // Digits before the first colon give the index, and everything after it, later colons
    // included, is the text. Without a colon the text is absent, and `2:` gives an empty text.
    // Empty, non-numeric or negative indices, or trailing non-digits, give no answer.
    const Case cases[] = {
        { "0", 0, std::nullopt },
        { "2:", 2, std::string() },
        { "1:Zed: the second", 1, std::string("Zed: the second") },
        { "", std::nullopt, std::nullopt },
        { "x", std::nullopt, std::nullopt },
        { "-1", std::nullopt, std::nullopt },
        { "1x:text", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        auto answer = parseAlertAnswer(c.parameter);
        ASSERT_EQ(answer.has_value(), c.index.has_value()) << c.parameter;
        if (answer) {
            EXPECT_EQ(answer->buttonIndex, *c.index) << c.parameter;
            EXPECT_EQ(answer->text, c.text) << c.parameter;
        }
    }
}

} // namespace
