// The parser's token store: every filed token in file order, as one compact record each, and the
// reader cursor that walks one section's tokens through it.
//
// A token object per token would cost some forty bytes for each one- or two-byte token of a file
// ("0,0,0,..."), so the store keeps records of a few bytes instead:
//   header byte   low four bits: the section (0 to 11); high four bits: the kind
//                 (0 word, 1 string, 2 ",", 3 ";", 4 "="), plus 5 when a line change follows
//   line change   (when flagged) the difference to the previous record's line, zigzag-encoded,
//                 as a base-128 number (seven bits a byte, low bits first)
//   text          (words and strings) its length as a base-128 number, then its bytes
// A separator takes one byte, a one-character word three: the store stays within a few times the
// text's length, and every reader walks it once at most, from its section's first record to its
// last.
//
// The store is sized from the text before the lexer fills it. A record takes at most two bytes
// for each byte of text it comes from: a one-character word three bytes, but only with the
// character that ends it (a blank, a line break or a separator of one byte); a line change one
// byte for each line break it passes and fewer for many; a longer word or string its own bytes
// and its length's few. Grown as it fills, the store of a dense line ("0,0,0,...", twice the text)
// would be copied into a block twice as large again and again, each a block of fresh memory the
// system must first hand over: that cost as much again as the lexing and reading of the line.
#include "eds_parser.h"

#include <algorithm>

namespace {

constexpr size_t kStoreBytesPerTextByte = 2;
// Beyond this the store grows as it fills: a text of a few hundred megabytes is no device
// description, and its store is not set aside before it proves to need it.
constexpr size_t kStoreReserveLimit = size_t(512) << 20;

constexpr int kCodeWord = 0;
constexpr int kCodeString = 1;
constexpr int kCodeComma = 2;
constexpr int kCodeSemicolon = 3;
constexpr int kCodeEquals = 4;
constexpr int kCodeCount = 5;  // codes from here on carry a line change

void PutNumber(std::vector<uint8_t>& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

// False at the end of the store (a record the store never writes).
bool GetNumber(const std::vector<uint8_t>& in, size_t& pos, uint64_t* v)
{
    *v = 0;
    for (int shift = 0; shift < 64 && pos < in.size(); shift += 7) {
        const uint8_t b = in[pos++];
        *v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

int CodeOf(const EdsToken& t)
{
    if (t.kind == kEdsWord)
        return kCodeWord;
    if (t.kind == kEdsString)
        return kCodeString;
    return t.text == "," ? kCodeComma : t.text == ";" ? kCodeSemicolon : kCodeEquals;
}

// One record: its section, its line (from the line of the record before) and, when out is given,
// its kind and text. Advances pos past it; false when the store ends inside it.
bool Decode(const std::vector<uint8_t>& store, size_t& pos, int32_t& line, int* section, EdsToken* out)
{
    if (pos >= store.size())
        return false;
    const uint8_t header = store[pos++];
    *section = header & 0x0F;
    int code = header >> 4;
    if (code >= kCodeCount) {
        code -= kCodeCount;
        uint64_t zigzag = 0;
        if (!GetNumber(store, pos, &zigzag))
            return false;
        const int64_t change = int64_t(zigzag >> 1) ^ -int64_t(zigzag & 1);
        line = int32_t(int64_t(line) + change);
    }
    if (code == kCodeWord || code == kCodeString) {
        uint64_t length = 0;
        if (!GetNumber(store, pos, &length) || length > store.size() - pos)
            return false;
        if (out) {
            out->kind = code == kCodeWord ? kEdsWord : kEdsString;
            out->text.assign(reinterpret_cast<const char*>(store.data() + pos), size_t(length));
        }
        pos += size_t(length);
    } else if (out) {
        out->kind = kEdsSeparator;
        out->text.assign(1, code == kCodeComma ? ',' : code == kCodeSemicolon ? ';' : '=');
    }
    if (out)
        out->line = line;
    return true;
}

}  // namespace

void CEDSPraser::ReserveTokenStore()
{
    // A few bytes more for the word that may end the text with no character after it.
    const size_t bound = std::min(m_length, kStoreReserveLimit / kStoreBytesPerTextByte) * kStoreBytesPerTextByte + 8;
    m_tokens.reserve(m_tokens.size() + bound);
}

// Files the token just scanned (m_token) under a section. Strings in a row make one string, as C's
// adjacent literals do: the last filed token stays open for that until the next one comes.
void CEDSPraser::FileToken(int section, int16_t kind)
{
    if (kind == kEdsString && m_pendingSection >= 0 && m_pending.kind == kEdsString) {
        m_pending.text += m_token;
        return;
    }
    FlushPendingToken();
    m_pendingSection = section;
    m_pending.kind = kind;
    m_pending.line = m_line;
    m_pending.text = m_token;
}

void CEDSPraser::FlushPendingToken()
{
    if (m_pendingSection < 0)
        return;
    SectionSpan& span = m_spans[size_t(m_pendingSection)];
    if (span.end == 0) {
        span.begin = m_tokens.size();
        span.lineBefore = m_storedLine;
    }
    const int code = CodeOf(m_pending);
    const int64_t change = int64_t(m_pending.line) - m_storedLine;
    m_tokens.push_back(uint8_t(m_pendingSection | (code + (change != 0 ? kCodeCount : 0)) << 4));
    if (change != 0)
        PutNumber(m_tokens, (uint64_t(change) << 1) ^ uint64_t(change >> 63));
    if (code == kCodeWord || code == kCodeString) {
        PutNumber(m_tokens, m_pending.text.size());
        m_tokens.insert(m_tokens.end(), m_pending.text.begin(), m_pending.text.end());
    }
    m_storedLine = m_pending.line;
    span.end = m_tokens.size();
    m_pendingSection = -1;
}

std::vector<EdsToken> CEDSPraser::SectionTokens(int section) const
{
    std::vector<EdsToken> tokens;
    size_t pos = 0;
    int32_t line = 0;
    int at = -1;
    EdsToken t;
    while (Decode(m_tokens, pos, line, &at, &t)) {
        if (at == section)
            tokens.push_back(t);
    }
    return tokens;
}

// ---- Reader cursor ----

void CEDSPraser::BeginSection(int section)
{
    const SectionSpan& span = m_spans[size_t(section)];
    m_readSection = section;
    m_readPos = span.begin;
    m_readEnd = span.end;
    m_readLine = span.lineBefore;
    m_current = nullptr;
    m_currentLine = 0;
}

bool CEDSPraser::NextSectionToken()
{
    while (m_readPos < m_readEnd) {
        const bool wanted = (m_tokens[m_readPos] & 0x0F) == m_readSection;
        int section = -1;
        if (!Decode(m_tokens, m_readPos, m_readLine, &section, wanted ? &m_currentToken : nullptr))
            return false;
        if (wanted) {
            m_current = &m_currentToken;
            m_currentLine = m_currentToken.line;
            return true;
        }
    }
    return false;  // the current token stays the last one read
}

size_t CEDSPraser::TokensBeforeEntryEnd() const
{
    size_t pos = m_readPos;
    int32_t line = m_readLine;
    int section = -1;
    size_t count = 0;
    while (pos < m_readEnd) {
        const bool semicolon = (m_tokens[pos] >> 4) % kCodeCount == kCodeSemicolon;
        if (!Decode(m_tokens, pos, line, &section, nullptr))
            break;
        if (section != m_readSection)
            continue;
        ++count;
        if (semicolon)
            break;
    }
    return count;
}
