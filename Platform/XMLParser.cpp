#include "Platform/XMLParser.h"

#include <algorithm>
#include <expat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>

namespace platform {

static_assert(std::is_same_v<XML_Char, char>, "expat must be built for UTF-8 (no XML_UNICODE)");

namespace {

// XML_Parse takes an int length; feeding in slices keeps any document size valid.
constexpr size_t kSliceSize = size_t(1) << 20;

XML_Parser expatOf(void* handle)
{
    return static_cast<XML_Parser>(handle);
}

} // namespace

// The expat handlers. Each one shields expat from exceptions: a throwing
// delegate stops the parser and its exception is rethrown by parse() after
// XML_Parse has returned.
struct XMLParser::Callbacks {
    template<typename Body>
    static void guarded(void* userData, Body&& body)
    {
        auto* self = static_cast<XMLParser*>(userData);
        // expat may still deliver an event or two after XML_StopParser.
        if (self->m_aborted || self->m_delegateException)
            return;
        try {
            body(*self);
        } catch (...) {
            self->m_delegateException = std::current_exception();
            XML_StopParser(expatOf(self->m_expat), XML_FALSE);
        }
    }

    static void startElement(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        guarded(userData, [&](XMLParser& self) {
            self.flushCharacters();
            if (self.m_aborted || !self.m_delegate)
                return;
            std::map<std::string, std::string> map;
            for (const XML_Char** pair = attributes; pair[0]; pair += 2)
                map.emplace(pair[0], pair[1]);
            self.m_delegate->didStartElement(name, map);
        });
    }

    static void endElement(void* userData, const XML_Char* name)
    {
        guarded(userData, [&](XMLParser& self) {
            self.flushCharacters();
            if (!self.m_aborted && self.m_delegate)
                self.m_delegate->didEndElement(name);
        });
    }

    static void characters(void* userData, const XML_Char* text, int length)
    {
        guarded(userData, [&](XMLParser& self) { self.m_pendingText.append(text, size_t(length)); });
    }
};

XMLParser::XMLParser(std::string data)
    : m_data(std::move(data))
{
}

XMLParser::XMLParser(const Bytes& data)
    : m_data(data.begin(), data.end())
{
}

XMLParser::~XMLParser() = default;

std::shared_ptr<XMLParser> XMLParser::withContentsOfFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::string data { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad())
        return nullptr;
    return std::make_shared<XMLParser>(std::move(data));
}

bool XMLParser::parse()
{
    if (m_expat)
        return false;
    m_error.reset();
    m_delegateException = nullptr;
    m_aborted = false;
    m_pendingText.clear();

    // Parameter entities stay off (expat's default), so the external DTD
    // subset is never read, and no external entity handler is installed, so
    // no entity is ever fetched. The amplification limit is left at expat's
    // default, which stops entity-expansion bombs.
    XML_Parser expat = XML_ParserCreate(nullptr);
    if (!expat) {
        fail({ XML_ERROR_NO_MEMORY, XML_ErrorString(XML_ERROR_NO_MEMORY), 0, 0 });
        return false;
    }
    m_expat = expat;
    struct Release {
        XMLParser& self;
        ~Release()
        {
            XML_ParserFree(expatOf(self.m_expat));
            self.m_expat = nullptr;
            self.m_pendingText.clear();
        }
    } release { *this };

    XML_SetUserData(expat, this);
    XML_SetElementHandler(expat, Callbacks::startElement, Callbacks::endElement);
    XML_SetCharacterDataHandler(expat, Callbacks::characters);

    if (m_delegate)
        m_delegate->parserDidStartDocument();

    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    while (!m_aborted) {
        size_t slice = std::min(m_data.size() - offset, kSliceSize);
        bool last = offset + slice == m_data.size();
        status = XML_Parse(expat, m_data.data() + offset, int(slice), last ? XML_TRUE : XML_FALSE);
        offset += slice;
        if (status != XML_STATUS_OK || last)
            break;
    }

    if (m_delegateException)
        std::rethrow_exception(m_delegateException);

    if (m_aborted) {
        // abortParsing recorded the position; report it like any other error.
        if (m_delegate)
            m_delegate->parseErrorOccurred(*m_error);
        return false;
    }
    if (status != XML_STATUS_OK) {
        XML_Error code = XML_GetErrorCode(expat);
        fail({ long(code), XML_ErrorString(code), long(XML_GetCurrentLineNumber(expat)),
            long(XML_GetCurrentColumnNumber(expat)) + 1 });
        return false;
    }

    flushCharacters();
    if (m_delegate)
        m_delegate->parserDidEndDocument();
    return true;
}

void XMLParser::abortParsing()
{
    if (!m_expat || m_aborted)
        return;
    m_error = XMLParseError { XMLParseError::Aborted, "parsing aborted", lineNumber(), columnNumber() };
    m_aborted = true;
    // Before XML_Parse starts (from parserDidStartDocument) expat refuses to
    // stop; the flag alone then keeps parse() from feeding it.
    XML_StopParser(expatOf(m_expat), XML_FALSE);
}

long XMLParser::lineNumber() const
{
    return m_expat ? long(XML_GetCurrentLineNumber(expatOf(m_expat))) : 0;
}

long XMLParser::columnNumber() const
{
    return m_expat ? long(XML_GetCurrentColumnNumber(expatOf(m_expat))) + 1 : 0;
}

void XMLParser::flushCharacters()
{
    if (m_pendingText.empty())
        return;
    std::string text;
    text.swap(m_pendingText);
    if (m_delegate)
        m_delegate->foundCharacters(text);
}

void XMLParser::fail(XMLParseError error)
{
    m_error = std::move(error);
    if (m_delegate)
        m_delegate->parseErrorOccurred(*m_error);
}

} // namespace platform
