// The EDS lexer: blanks and '$' comments, quoted strings with their escapes, section headers,
// separators, the entries skipped whole, and words; and the filing of tokens by section.
//
// Every line break (CR, LF, CR LF or LF CR) counts one line wherever it stands, so that the line
// of an error is right for files with either kind of line end.
#include "eds_parser.h"

#include "druvon/texts.h"
#include "eds_numbers.h"
#include "library_texts.h"

#include <climits>
#include <cstring>

const char* const kEdsSectionKeywords[kEdsSectionCount] = {
    "file", "device", "io_info", "paramclass", "params", "enumpar", "groups",
    "device classification", "modular", "assembly", "connection manager",
    // Never matched, as headers are lower-cased before the look-up; kept for its list number.
    "controlNet physical layer",
};

std::unique_ptr<char[]> MakeEdsText(std::string_view bytes)
{
    std::unique_ptr<char[]> text(new char[bytes.size() + 1]);
    std::memcpy(text.get(), bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return text;
}

CEDSPraser::CEDSPraser() = default;

CEDSPraser::~CEDSPraser()
{
    Reset();
}

void CEDSPraser::Reset()
{
    m_text.reset();
    m_length = 0;
    m_pos = 0;
    std::vector<uint8_t>().swap(m_tokens);
    m_pendingSection = -1;
    m_storedLine = 0;
    m_spans = {};
    m_headerLines = {};
    fileInfo = EdsFileInfo{};
    deviceInfo = EdsDeviceInfo{};
    ioInfo = EdsIoInfo{};
    paramClass = EdsParamClass{};
    m_fileRead = m_deviceRead = m_ioInfoRead = m_allRead = false;
    m_readSection = -1;
    m_readPos = m_readEnd = 0;
    m_readLine = 0;
    m_current = nullptr;
}

void CEDSPraser::SetText(std::unique_ptr<char[]> text)
{
    m_text = std::move(text);
    m_length = m_text ? std::strlen(m_text.get()) : 0;
    m_pos = 0;
    m_fileRead = m_deviceRead = m_ioInfoRead = m_allRead = false;
}

void CEDSPraser::SetError(const std::string& message, int32_t line)
{
    m_error.message = message;
    m_error.line = line;
}

void CEDSPraser::CountLine()
{
    if (m_line < INT32_MAX)
        ++m_line;
}

// At a CR or LF: takes it and a directly following partner (LF after CR, CR after LF).
void CEDSPraser::TakeLineBreak()
{
    const char partner = m_text[m_pos] == '\r' ? '\n' : '\r';
    ++m_pos;
    if (m_text[m_pos] == partner)
        ++m_pos;
    CountLine();
}

// At a '$': the comment runs to the next LF (or CR LF), which it takes along.
void CEDSPraser::SkipComment()
{
    ++m_pos;
    while (m_pos < m_length) {
        const char c = m_text[m_pos];
        if (c == '\n' || (c == '\r' && m_text[m_pos + 1] == '\n')) {
            TakeLineBreak();
            return;
        }
        ++m_pos;
    }
}

void CEDSPraser::SkipBlanks()
{
    while (m_pos < m_length) {
        const char c = m_text[m_pos];
        if (c == ' ' || c == '\t')
            ++m_pos;
        else if (c == '\r' || c == '\n')
            TakeLineBreak();
        else if (c == '$')
            SkipComment();
        else
            return;
    }
}

CEDSPraser::Scan CEDSPraser::ScanString()
{
    ++m_pos;
    for (;;) {
        if (m_pos >= m_length) {
            SetError(LibraryText(druvon::texts::kEdsStringQuotesMissing), m_line);
            return Scan::Error;
        }
        const char c = m_text[m_pos];
        if (c == '"') {
            ++m_pos;
            return Scan::Token;
        }
        if (c == '\r' || c == '\n') {
            TakeLineBreak();  // line breaks inside a string are dropped
            continue;
        }
        if (c == '\\') {
            const char next = m_text[m_pos + 1];
            if (next == '\t' || next == '\n' || next == '"' || next == '\\') {
                m_token += next;
                m_pos += 2;
                if (next == '\n')
                    CountLine();
                continue;
            }
        }
        // A run of ordinary characters at once.
        size_t end = m_pos + 1;
        while (end < m_length) {
            const char e = m_text[end];
            if (e == '"' || e == '\r' || e == '\n' || e == '\\')
                break;
            ++end;
        }
        m_token.append(m_text.get() + m_pos, end - m_pos);
        m_pos = end;
    }
}

CEDSPraser::Scan CEDSPraser::ScanSectionHeader(int* section)
{
    const int32_t line = m_line;
    ++m_pos;
    for (;;) {
        if (m_pos >= m_length) {
            SetError(LibraryText(druvon::texts::kEdsSectionBracketsMissing), m_line);
            return Scan::Error;
        }
        const char c = m_text[m_pos];
        if (c == ']') {
            ++m_pos;
            break;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            while (m_pos < m_length) {
                const char w = m_text[m_pos];
                if (w == ' ' || w == '\t')
                    ++m_pos;
                else if (w == '\r' || w == '\n')
                    TakeLineBreak();
                else
                    break;
            }
            m_token += ' ';
            continue;
        }
        m_token += c;
        ++m_pos;
    }
    *section = FindKeyword(kEdsSectionKeywords, kEdsSectionCount, LowerCopy(m_token));
    if (*section >= 0 && m_headerLines[size_t(*section)] == 0)
        m_headerLines[size_t(*section)] = line;
    return Scan::SectionHeader;
}

// Entries that no reader takes and whose values may hold anything are skipped whole, up to a ';'
// that ends its line.
CEDSPraser::Scan CEDSPraser::SkipEntry()
{
    while (m_pos < m_length) {
        const char c = m_text[m_pos];
        if (c == ';') {
            const char next = m_text[m_pos + 1];
            if (next == '\n' || (next == '\r' && m_text[m_pos + 2] == '\n')) {
                ++m_pos;
                TakeLineBreak();
                return Scan::SkippedEntry;
            }
        }
        if (c == '\r' || c == '\n')
            TakeLineBreak();
        else
            ++m_pos;
    }
    return Scan::SkippedEntry;
}

// A word runs to the next '=', ',' or ';'; blanks, line breaks and comments inside are dropped.
void CEDSPraser::ScanWord()
{
    while (m_pos < m_length) {
        const char c = m_text[m_pos];
        switch (c) {
        case '=': case ',': case ';':
            return;
        case ' ': case '\t':
            ++m_pos;
            break;
        case '\r': case '\n':
            TakeLineBreak();
            break;
        case '$':
            SkipComment();
            break;
        default:
            m_token += c;
            ++m_pos;
            break;
        }
    }
}

CEDSPraser::Scan CEDSPraser::NextToken(int16_t* kind, int* section)
{
    m_token.clear();
    SkipBlanks();
    if (m_pos >= m_length)
        return Scan::EndOfText;
    const char* at = m_text.get() + m_pos;
    switch (*at) {
    case '"':
        *kind = kEdsString;
        return ScanString();
    case ',': case ';': case '=':
        *kind = kEdsSeparator;
        m_token = *at;
        ++m_pos;
        return Scan::Token;
    case '[':
        return ScanSectionHeader(section);
    default:
        break;
    }
    if (std::strncmp(at, "InputExa", 8) == 0 || std::strncmp(at, "OutputExa", 9) == 0 ||
        std::strncmp(at, "1_", 2) == 0)
        return SkipEntry();
    *kind = kEdsWord;
    ScanWord();
    return Scan::Token;
}

bool CEDSPraser::Tokenize()
{
    if (!m_text)
        return true;
    m_line = 1;
    m_pos = 0;
    ReserveTokenStore();
    int section = -1;
    for (;;) {
        int16_t kind = kEdsWord;
        int header = -1;
        switch (NextToken(&kind, &header)) {
        case Scan::EndOfText:
            FlushPendingToken();
            return true;
        case Scan::Error:
            FlushPendingToken();  // what was filed so far stays
            return false;
        case Scan::SkippedEntry:
            break;
        case Scan::SectionHeader:
            section = header;
            break;
        case Scan::Token:
            if (section >= 0)
                FileToken(section, kind);
            break;
        }
    }
}
