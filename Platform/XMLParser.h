#pragma once

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Value.h"

namespace platform {

/// Where and why a document could not be read.
struct XMLParseError {
    /// expat's error number (XML_Error), or XMLParseError::Aborted when a
    /// delegate stopped the parse.
    long code = 0;
    std::string message;
    /// Both counted from 1; the column counts bytes, as expat does.
    long line = 0;
    long column = 0;

    static constexpr long Aborted = 10000;
};

/// Receives a document's events in order. Every method does nothing by
/// default, so a delegate overrides only what it reads.
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;

    virtual void parserDidStartDocument() { }
    /// Only after a document that was read to its end without error.
    virtual void parserDidEndDocument() { }
    /// Names are literal: a prefix stays part of the name and xmlns
    /// declarations arrive as ordinary attributes.
    virtual void didStartElement(const std::string& name, const std::map<std::string, std::string>& attributes)
    {
        (void)name;
        (void)attributes;
    }
    virtual void didEndElement(const std::string& name) { (void)name; }
    /// One call per run of text between two tags, entities and CDATA
    /// sections already resolved into it.
    virtual void foundCharacters(const std::string& text) { (void)text; }
    /// At most once per parse; nothing follows it.
    virtual void parseErrorOccurred(const XMLParseError& error) { (void)error; }
};

/// A SAX-style reader of one XML document, backed by expat.
///
/// Safe against hostile input: external entities and the external DTD
/// subset are never fetched, and expat's amplification limit stops
/// entity-expansion bombs. Documents in UTF-8, UTF-16, ISO-8859-1 or
/// US-ASCII are read; text reaches the delegate as UTF-8.
class XMLParser {
public:
    explicit XMLParser(std::string data);
    explicit XMLParser(const Bytes& data);
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    /// A parser over the file's contents, or null when it cannot be read.
    static std::shared_ptr<XMLParser> withContentsOfFile(const std::string& path);

    /// The delegate is not owned: parse() is synchronous, so a raw pointer
    /// lets a delegate live on the caller's stack, and it must stay alive
    /// only while parse() runs. Null means events go nowhere.
    void setDelegate(XMLParserDelegate* delegate) { m_delegate = delegate; }
    XMLParserDelegate* delegate() const { return m_delegate; }

    /// Reads the whole document, calling the delegate as it goes. Answers
    /// false at the first error, which the delegate and lastError() both
    /// get. An exception thrown by the delegate ends the parse and is
    /// rethrown from here once expat has been left. A nested call from a
    /// delegate answers false without effect.
    bool parse();

    /// From a delegate method: stops the parse after the current event;
    /// it then fails with XMLParseError::Aborted at the current position.
    void abortParsing();

    const std::optional<XMLParseError>& lastError() const { return m_error; }
    /// The position of the event being delivered (line and column from 1),
    /// for a delegate's own messages; 0 outside parse().
    long lineNumber() const;
    long columnNumber() const;

private:
    struct Callbacks;

    void flushCharacters();
    void fail(XMLParseError error);

    std::string m_data;
    XMLParserDelegate* m_delegate = nullptr;
    void* m_expat = nullptr; // XML_Parser while parse() runs
    std::string m_pendingText;
    std::optional<XMLParseError> m_error;
    std::exception_ptr m_delegateException;
    bool m_aborted = false;
};

} // namespace platform
