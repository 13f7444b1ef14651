/*
 * Drives platform::XMLParser, an event reader that calls a delegate for document start and end,
 * element start and end, text, and errors. A Recorder registers itself as the parser's delegate
 * and logs each event as a short string, so a whole parse compares against one vector. The tests
 * cover event order, first-error positions, exceptions thrown by the delegate, refusal to fetch
 * external entities, expansion limits and opening files.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Platform/XMLParser.h"
#include "support/TemporaryFolder.h"

using platform::XMLParseError;
using platform::XMLParser;

namespace {

// Writes every event as one short text. An element named "stop" aborts the
// parse and one named "boom" throws, so both ways out can be checked.
class Recorder : public platform::XMLParserDelegate {
public:
    // Registers itself on construction, so it must be built after the parser and before parse().
    // It keeps a reference, so the parser has to outlive it.
    explicit Recorder(XMLParser& parser)
        : m_parser(parser)
    {
        m_parser.setDelegate(this);
    }

    void parserDidStartDocument() override { events.push_back("start"); }
    void parserDidEndDocument() override { events.push_back("end"); }
    void didStartElement(const std::string& name, const std::map<std::string, std::string>& attributes) override
    {
        // attributes is a std::map, so they print sorted by name whatever their order in the
        // document.
        std::string event = "<" + name;
        for (const auto& [key, value] : attributes)
            event += " " + key + "=" + value;
        events.push_back(event + ">");
        if (name == "stop")
            m_parser.abortParsing();
        if (name == "boom")
            throw std::runtime_error("boom");
    }
    void didEndElement(const std::string& name) override { events.push_back("</" + name + ">"); }
    void foundCharacters(const std::string& text) override
    {
        events.push_back("'" + text + "'");
        // Summed for the expansion test, which bounds the total text delivered.
        textSize += text.size();
    }
    void parseErrorOccurred(const XMLParseError& error) override
    {
        events.push_back("error " + std::to_string(error.line) + ":" + std::to_string(error.column));
    }

    std::vector<std::string> events;
    size_t textSize = 0;

private:
    XMLParser& m_parser;
};

using Events = std::vector<std::string>;

} // namespace

TEST(XMLParser, DeliversEventsInDocumentOrder)
{
    const struct {
        const char* name;
        std::string document;
        Events events;
    } cases[] = {
        { "elements, attributes, text with entities and CDATA in one run",
            "<?xml version=\"1.0\"?><a y=\"2\" x=\"1\"><b/>one &amp;\ntwo<![CDATA[<raw>]]></a>",
            { "start", "<a x=1 y=2>", "<b>", "</b>", "'one &\ntwo<raw>'", "</a>", "end" } },
        { "names are literal, namespace declarations are attributes",
            "<w xmlns:x=\"urn:x\"><x:feature x:name=\"n\"/><feature/></w>",
            { "start", "<w xmlns:x=urn:x>", "<x:feature x:name=n>", "</x:feature>", "<feature>", "</feature>", "</w>",
                "end" } },
        { "Latin-1 documents arrive as UTF-8", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9&#x263A;</a>",
            { "start", "<a>", "'\xc3\xa9\xe2\x98\xba'", "</a>", "end" } },
        { "comments and processing instructions are skipped", "<a><!-- c --><?pi x?></a>",
            { "start", "<a>", "</a>", "end" } },
        { "a delegate's abort stops at once, at its position", "<a>\n  <stop/><b/></a>",
            { "start", "<a>", "'\n  '", "<stop>", "error 2:3" } },
    };
    for (const auto& test : cases) {
        XMLParser parser(test.document);
        Recorder recorder(parser);
        // Only the abort case contains "<stop", so it alone expects false.
        bool aborts = test.document.find("<stop") != std::string::npos;
        EXPECT_EQ(parser.parse(), !aborts) << test.name;
        EXPECT_EQ(recorder.events, test.events) << test.name;
        if (aborts) {
            EXPECT_EQ(parser.lastError()->code, XMLParseError::Aborted);
        }
    }
}

// Positions are traced from the text. In "  <b></a>", column 8 is the "a" of the mismatched close
// tag. In "<a/><b/>" the second root starts at column 5, and in "<a x='1' x='2'/>" the repeated x
// is at column 10. No end event follows, and only the first error is reported.
TEST(XMLParser, ReportsTheFirstErrorWithLineAndColumnAndStops)
{
    const struct {
        std::string document;
        Events events; // before the error
        long line;
        long column;
    } cases[] = {
        { "", { "start" }, 1, 1 },
        { "<a>\n  <b></a><c/>", { "start", "<a>", "'\n  '", "<b>" }, 2, 8 },
        { "<a/><b/>", { "start", "<a>", "</a>" }, 1, 5 },
        { "<a>\n&undefined;</a>", { "start", "<a>" }, 2, 1 },
        { "<a x='1' x='2'/>", { "start" }, 1, 10 },
        { "<a>\n\n<b", { "start", "<a>" }, 3, 1 },
    };
    for (const auto& test : cases) {
        XMLParser parser(test.document);
        Recorder recorder(parser);
        EXPECT_FALSE(parser.parse()) << test.document;
        Events expected = test.events;
        expected.push_back("error " + std::to_string(test.line) + ":" + std::to_string(test.column));
        EXPECT_EQ(recorder.events, expected) << test.document;
        ASSERT_TRUE(parser.lastError()) << test.document;
        // lastError stays available after parse() returns, with a non-empty message.
        EXPECT_FALSE(parser.lastError()->message.empty()) << test.document;
    }
}

TEST(XMLParser, DelegateExceptionsLeaveThroughParseOnly)
{
    XMLParser parser(std::string("<a><boom/><after/></a>"));
    Recorder recorder(parser);
    // The delegate's exception leaves through parse() unchanged, and recording stops at the
    // element that threw.
    EXPECT_THROW(parser.parse(), std::runtime_error);
    EXPECT_EQ(recorder.events, (Events { "start", "<a>", "<boom>" }));

    // The parser is whole again afterwards.
    XMLParser next(std::string("<a/>"));
    Recorder quiet(next);
    EXPECT_TRUE(next.parse());
}

// The three documents reach the file through an internal entity, an external DTD, and a parameter
// entity that pulls in that DTD. The parse result is ignored; the file's text must simply never
// appear in any event.
TEST(XMLParser, NeverLoadsExternalEntitiesOrTheExternalSubset)
{
    TemporaryFolder folder;
    std::string secret = folder.write("secret.txt", "TOPSECRET");
    std::string dtd = folder.write("evil.dtd", "<!ENTITY fromdtd SYSTEM \"file://" + secret + "\">");
    const std::string documents[] = {
        "<!DOCTYPE a [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]><a>&xxe;</a>",
        "<!DOCTYPE a SYSTEM \"file://" + dtd + "\"><a>&fromdtd;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><a>&fromdtd;</a>",
    };
    for (const auto& document : documents) {
        XMLParser parser(document);
        Recorder recorder(parser);
        parser.parse();
        for (const auto& event : recorder.events)
            EXPECT_EQ(event.find("TOPSECRET"), std::string::npos) << document;
    }
}

// Each level l1 to l10 names the previous one ten times, so &l10; would expand to ten billion
// copies of "lol", about 30 GB.
TEST(XMLParser, StopsEntityExpansionBombs)
{
    std::string document = "<!DOCTYPE bomb [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 10; ++level) {
        std::string previous = "&l" + std::to_string(level - 1) + ";";
        std::string tenTimes;
        for (int i = 0; i < 10; ++i)
            tenTimes += previous;
        document += "<!ENTITY l" + std::to_string(level) + " \"" + tenTimes + "\">";
    }
    document += "]><bomb>&l10;</bomb>";
    XMLParser parser(document);
    Recorder recorder(parser);
    EXPECT_FALSE(parser.parse());
    // size_t(64) << 20 is 64 MiB, far below the full expansion.
    EXPECT_LT(recorder.textSize, size_t(64) << 20);
}

TEST(XMLParser, ReadsFilesAndAnswersNullForWhatCannotBeRead)
{
    TemporaryFolder folder;
    auto parser = XMLParser::withContentsOfFile(folder.write("doc.xml", "<a>text</a>"));
    ASSERT_TRUE(parser);
    Recorder recorder(*parser);
    EXPECT_TRUE(parser->parse());
    EXPECT_EQ(recorder.events, (Events { "start", "<a>", "'text'", "</a>", "end" }));

    // withContentsOfFile returns null both for a missing file and for a directory.
    EXPECT_FALSE(XMLParser::withContentsOfFile(folder.path() + "/missing.xml"));
    EXPECT_FALSE(XMLParser::withContentsOfFile(folder.path()));
}
