/*
 * Builds a Value from XML property list text by acting as the delegate of an event-driven
 * XMLParser. Each open element has a Frame on a stack: start events check that the element may
 * appear where it does and push a frame, character events collect leaf text, and end events pop
 * the frame, turn it into a Value and attach it to the parent (a plist's single value, a dict
 * entry under the pending key, or an array item). The first structural error is recorded with its
 * line and aborts the parse; read combines that with the parser's own errors into one message.
 */
#include "Platform/PropertyList.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "Platform/Base64.h"
#include "Platform/Log.h"
#include "Platform/XMLParser.h"

namespace platform {

namespace {

// Real property lists are a few levels deep; the limit only keeps hostile
// files from building absurd structures.
constexpr size_t kMaxDepth = 256;

bool isXMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isXMLSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXMLSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isBlank(std::string_view text)
{
    return trimmed(text).empty();
}

// Decimal or 0x-prefixed hexadecimal with an optional sign; values above
// the signed range stay exact as unsigned numbers.
std::optional<Value> parseInteger(std::string_view text)
{
    // The sign is removed by hand because from_chars for an unsigned type accepts none; a second
    // sign, as in "--5", therefore fails.
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Requiring more than two characters leaves a bare "0x" to the decimal path, where it fails at
    // the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (status != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto maxSigned = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // A negative magnitude may reach one past the signed maximum: "-9223372036854775808" gives
    // 2^63, which is mapped straight to the minimum because negating it as a signed value would
    // overflow. Anything larger is refused.
    if (negative) {
        if (magnitude > maxSigned + 1)
            return std::nullopt;
        return Value(magnitude == maxSigned + 1 ? std::numeric_limits<std::int64_t>::min()
                                                : -std::int64_t(magnitude));
    }
    if (magnitude <= maxSigned)
        return Value(std::int64_t(magnitude));
    // Positive values from 2^63 to 2^64 - 1, such as "18446744073709551615", are kept as unsigned;
    // larger ones already failed in from_chars.
    return Value(magnitude);
}

// Locale-independent decimal reading; "inf" and "nan" are accepted.
std::optional<Value> parseReal(std::string_view text)
{
    text = trimmed(text);
    // from_chars reads a leading "-" but not a "+", so the plus is removed here; it also never
    // consults the locale, so "1.5" reads the same everywhere.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return Value(value);
}

std::optional<Value> parseData(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    // Whitespace is removed before decoding because data elements are commonly wrapped and
    // indented over many lines.
    for (char c : text)
        if (!isXMLSpace(c))
            compact.push_back(c);
    auto bytes = base64Decode(compact);
    if (!bytes)
        return std::nullopt;
    return makeData(std::move(*bytes));
}

class PropertyListReader final : public XMLParserDelegate {
public:
    explicit PropertyListReader(XMLParser& parser)
        : m_parser(parser)
    {
    }

    // A value is handed out only when no error was recorded, even if a partial result exists.
    std::optional<Value> result() { return m_error.empty() ? std::move(m_result) : std::nullopt; }
    const std::string& error() const { return m_error; }

    void didStartElement(const std::string& name, const std::map<std::string, std::string>&) override
    {
        // Once an error is recorded, later events are ignored until the abort takes effect.
        if (!m_error.empty())
            return;
        if (!isKnown(name))
            return fail("unknown element <" + name + ">");
        // The 257th nested element is refused, so the stack never grows past kMaxDepth frames.
        if (m_stack.size() >= kMaxDepth)
            return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        if (m_stack.empty()) {
            // At the root any known element except key may appear, so a bare value without a plist
            // wrapper is allowed.
            if (name == "key")
                return fail("<key> outside a <dict>");
        } else {
            Frame& parent = m_stack.back();
            if (!isContainer(parent.element))
                return fail("<" + name + "> inside <" + parent.element + ">");
            if (name == "plist")
                return fail("<plist> inside <" + parent.element + ">");
            if (parent.element == "plist" && parent.hasValue)
                return fail("<plist> holds more than one value");
            // Inside a dict, elements must alternate key, value: a second key before a value and a
            // value without a key are both refused.
            if (parent.element == "dict") {
                if (name == "key" && parent.key)
                    return fail("key \"" + *parent.key + "\" has no value");
                if (name != "key" && !parent.key)
                    return fail("<" + name + "> in a <dict> without a <key>");
            } else if (name == "key") {
                return fail("<key> outside a <dict>");
            }
        }
        Frame frame;
        frame.element = name;
        // Containers start as an empty object or array so that children can be added as they end.
        if (name == "dict")
            frame.value = Value::object();
        else if (name == "array")
            frame.value = Value::array();
        m_stack.push_back(std::move(frame));
    }

    void foundCharacters(const std::string& text) override
    {
        if (!m_error.empty() || m_stack.empty())
            return;
        Frame& frame = m_stack.back();
        // Whitespace between a container's children is indentation and is dropped; any other text
        // there is an error. Leaf text may arrive in several pieces and is joined.
        if (isContainer(frame.element)) {
            if (!isBlank(text))
                fail("text inside <" + frame.element + ">");
            return;
        }
        frame.text += text;
    }

    void didEndElement(const std::string&) override
    {
        if (!m_error.empty() || m_stack.empty())
            return;
        // The closing name is not compared; the popped frame is taken to be the element that ends.
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();

        if (frame.element == "key") {
            // The parent is always a dict here, because didStartElement accepts key nowhere else.
            m_stack.back().key = std::move(frame.text);
            return;
        }
        std::optional<Value> value = finish(frame);
        // finish has already recorded the error when it returns nothing.
        if (!value)
            return;
        // An empty stack means the root element ended, whether it was a plist or a bare value.
        if (m_stack.empty()) {
            m_result = std::move(*value);
            return;
        }
        Frame& parent = m_stack.back();
        if (parent.element == "plist") {
            parent.value = std::move(*value);
            parent.hasValue = true;
        } else if (parent.element == "dict") {
            // The key is present: a value is accepted inside a dict only after one. Resetting it
            // makes the next child a key again.
            parent.value[*parent.key] = std::move(*value);
            parent.key.reset();
        } else {
            parent.value.push_back(std::move(*value));
        }
    }

    void parseErrorOccurred(const XMLParseError& error) override
    {
        // Our own structural errors abort the parse and arrive here too.
        if (m_error.empty())
            m_error = format("line %ld, column %ld: %s", error.line, error.column, error.message.c_str());
    }

private:
    // element names the open element; value collects a container's children or a plist's single
    // value, and text collects a leaf's characters.
    struct Frame {
        std::string element;
        Value value;
        std::string text;
        std::optional<std::string> key; // a dict's key still waiting for its value
        bool hasValue = false; // a plist's one value has been read
    };

    static bool isKnown(const std::string& name)
    {
        static const std::set<std::string> known { "plist", "dict", "array", "key", "string", "integer", "real",
            "true", "false", "data", "date" };
        return known.count(name) != 0;
    }

    static bool isContainer(const std::string& name)
    {
        return name == "plist" || name == "dict" || name == "array";
    }

    std::optional<Value> finish(Frame& frame)
    {
        const std::string& name = frame.element;
        std::optional<Value> value;
        if (name == "plist") {
            // A plist with no value and a dict whose last key has no value are errors reported
            // only when they close.
            if (!frame.hasValue)
                fail("empty <plist>");
            else
                value = std::move(frame.value);
        } else if (name == "dict") {
            if (frame.key)
                fail("key \"" + *frame.key + "\" has no value");
            else
                value = std::move(frame.value);
        } else if (name == "array") {
            value = std::move(frame.value);
        } else if (name == "string") {
            // String text is kept exactly, whitespace included, while date text is trimmed and
            // otherwise left as written.
            value = Value(std::move(frame.text));
        } else if (name == "date") {
            value = Value(std::string(trimmed(frame.text)));
        } else if (name == "true" || name == "false") {
            // true and false must be empty elements; whitespace alone is allowed inside them.
            if (isBlank(frame.text))
                value = Value(name == "true");
            else
                fail("text inside <" + name + ">");
        } else if (name == "integer") {
            if (!(value = parseInteger(frame.text)))
                fail("invalid integer \"" + frame.text + "\"");
        } else if (name == "real") {
            if (!(value = parseReal(frame.text)))
                fail("invalid real \"" + frame.text + "\"");
        } else if (name == "data") {
            if (!(value = parseData(frame.text)))
                fail("invalid Base64 in <data>");
        }
        return value;
    }

    void fail(const std::string& message)
    {
        // Only the first message is kept; aborting the parser is what stops further events.
        if (!m_error.empty())
            return;
        m_error = format("line %ld: %s", m_parser.lineNumber(), message.c_str());
        m_parser.abortParsing();
    }

    XMLParser& m_parser;
    std::vector<Frame> m_stack;
    std::optional<Value> m_result;
    std::string m_error;
};

std::optional<Value> read(XMLParser& parser, std::string* error)
{
    PropertyListReader reader(parser);
    // The delegate is cleared again after the parse so the parser holds no pointer to the reader,
    // which goes out of scope when read returns.
    parser.setDelegate(&reader);
    bool parsed = parser.parse();
    parser.setDelegate(nullptr);
    std::optional<Value> result = parsed ? reader.result() : std::nullopt;
    if (!result && error)
        *error = reader.error().empty() ? "no value" : reader.error();
    return result;
}

} // namespace

std::optional<Value> propertyListFromXML(std::string_view text, std::string* error)
{
    XMLParser parser { std::string(text) };
    return read(parser, error);
}

std::optional<Value> propertyListFromFile(const std::string& path, std::string* error)
{
    auto parser = XMLParser::withContentsOfFile(path);
    if (!parser) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    return read(*parser, error);
}

} // namespace platform
