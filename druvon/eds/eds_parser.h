// The EDS parser: reads one DeviceNet or EtherNet/IP electronic data sheet held in memory. The
// lexer files every token into one list per known section; the section readers turn those lists
// into the records of eds_records.h. A parser is built per use and never shared between threads.
//
// Use: Reset(); SetText(buffer); Tokenize(); then any of ParseFile(), ParseDevice(),
// ParseIoInfo(), ParseAll() in any order. On a false result GetError() holds the message and the
// line, which callers show as "Error: line %d Information: %s".
#pragma once

#include "eds_records.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The sections the lexer collects, by list number; the first seven have readers.
enum EdsSection {
    kEdsSectionFile = 0,
    kEdsSectionDevice = 1,
    kEdsSectionIoInfo = 2,
    kEdsSectionParamClass = 3,
    kEdsSectionParams = 4,
    kEdsSectionEnumPar = 5,
    kEdsSectionGroups = 6,
    kEdsSectionCount = 12,
};

// The section keywords, lower-case, by list number.
extern const char* const kEdsSectionKeywords[kEdsSectionCount];

// A NUL-terminated copy of the bytes for SetText (a NUL inside ends the text there).
std::unique_ptr<char[]> MakeEdsText(std::string_view bytes);

// How much of the file's text a message quotes at most: a word or a string may run to the end of
// a line of megabytes, and a message that quoted it whole would fill no window.
inline constexpr size_t kEdsQuotedBytes = 40;

// The file's text as a message quotes it: whole when short, else its first kEdsQuotedBytes bytes
// and "...". The texts are 8-bit, a character a byte, so a cut anywhere splits no character.
std::string QuotedEdsText(std::string_view text);

class CEDSPraser {
public:
    CEDSPraser();
    virtual ~CEDSPraser();
    CEDSPraser(const CEDSPraser&) = delete;
    CEDSPraser& operator=(const CEDSPraser&) = delete;

    // Frees the text, every token list and every record, and clears the read flags.
    void Reset();
    // Takes a NUL-terminated text; clears the read flags, not the token lists (Reset does that).
    void SetText(std::unique_ptr<char[]> text);

    // Runs the lexer over the whole text, filing the tokens by section. False on a lexical error
    // (an unterminated string or section header); the tokens filed so far stay.
    bool Tokenize();

    // Section readers; each reads once per text (a failure lets the next call read again).
    bool ParseFile();
    // Fails for a text without a [Device] section, or with one that holds nothing: such a text
    // names no device. A section that names a device leaves the keys it lacks at their defaults.
    bool ParseDevice();
    bool ParseIoInfo();
    // [ParamClass], [Params], [EnumPar] and [Groups], in this order.
    bool ParseAll();

    const EdsParseError& GetError() const { return m_error; }
    void SetError(const std::string& message, int32_t line);

    // The first parameter with this number, or null.
    EdsParam* FindParam(int32_t number) const;

    // A section's tokens in file order (a copy, made from the parser's compact store).
    std::vector<EdsToken> SectionTokens(int section) const;

    // The records, valid after their reader succeeded.
    EdsFileInfo fileInfo;
    EdsDeviceInfo deviceInfo;
    EdsIoInfo ioInfo;
    EdsParamClass paramClass;

private:
    enum class Scan { SkippedEntry, EndOfText, Error, Token, SectionHeader };
    // How a reader's entry ended: read whole, failed (error recorded), or ended at a token that
    // is the next entry's name and is the current token now.
    enum class EntryEnd { Done, Failed, NextName };
    // Where a list of items within an entry stands after an item.
    enum class ListStep { Next, End, Failed };

    // Lexer (eds_lexer.cpp).
    void CountLine();
    void TakeLineBreak();
    void SkipComment();
    void SkipBlanks();
    Scan NextToken(int16_t* kind, int* section);
    Scan ScanString();
    Scan ScanSectionHeader(int* section);
    Scan SkipEntry();
    void ScanWord();

    // Token store and reader cursor (eds_token_store.cpp).
    void ReserveTokenStore();
    void FileToken(int section, int16_t kind);
    void FlushPendingToken();
    void BeginSection(int section);
    bool NextSectionToken();
    // Tokens of the section being read from the reader's position up to the next ';' (included).
    size_t TokensBeforeEntryEnd() const;

    // The entry loop shared by all readers (eds_section_readers.cpp).
    bool CurrentIs(char separator) const;
    bool Fail(const std::string& message);
    EntryEnd FailEntry(const std::string& message);
    bool ReadEntries(int section, int sectionMessage, const std::function<int(const std::string&)>& classify,
                     const std::function<EntryEnd(const std::string& name, int keyword)>& read);
    bool ReadValue(const std::string& name, int missingMessage);
    bool ReadCommaValue(const std::string& name);
    EntryEnd ExpectEntryEnd();

    // Parameter readers (eds_param_readers.cpp).
    bool ParseParamClass();
    bool ParseParams();
    bool ParseEnumPar();
    bool ParseGroups();
    EntryEnd ReadParamEntry(const std::string& name);
    EntryEnd ReadEnumEntry(const std::string& name);
    EntryEnd ReadEnumParEntry(const std::string& name);
    EntryEnd ReadGroupEntry(const std::string& name);
    ListStep AfterListItem(const std::string& name);
    bool ReadNumberedEntries(int section, int sectionMessage, const char* prefix,
                             EntryEnd (CEDSPraser::*read)(const std::string&));
    void StoreParamValue(EdsParam& param, int position, const std::string& text);
    // A byte count read from the file, bounded by what the text can hold.
    int32_t BoundedSize(double number, std::string_view text) const;

    // Every filed token in file order, each a compact record tagged with its section (see
    // eds_token_store.cpp): the section lists are views of it. The last filed token waits in
    // m_pending, as a string after it is still joined to it.
    std::vector<uint8_t> m_tokens;
    EdsToken m_pending;
    int m_pendingSection = -1;
    int32_t m_storedLine = 0;  // the line of the last stored record
    // Where each section's records lie in the store: from the first (with the line of the record
    // before it) to the end of the last, so that a reader passes over the other sections' runs
    // only between its own.
    struct SectionSpan {
        size_t begin = 0;
        size_t end = 0;
        int32_t lineBefore = 0;
    };
    std::array<SectionSpan, kEdsSectionCount> m_spans{};
    // The line of each section's first header; 0 for a section without one.
    std::array<int32_t, kEdsSectionCount> m_headerLines{};

    std::unique_ptr<char[]> m_text;
    size_t m_length = 0;
    size_t m_pos = 0;
    int32_t m_line = 1;

    EdsParseError m_error;
    std::string m_token;

    bool m_fileRead = false;
    bool m_deviceRead = false;
    bool m_ioInfoRead = false;
    bool m_allRead = false;

    // Reader cursor: the section read, the position of the next record and the line of the last
    // record passed; the current token is decoded into m_currentToken.
    int m_readSection = -1;
    size_t m_readPos = 0;
    size_t m_readEnd = 0;
    int32_t m_readLine = 0;
    EdsToken m_currentToken;
    const EdsToken* m_current = nullptr;
    int32_t m_currentLine = 0;
};
