// The entry loop that every section reader follows, and the readers of [File], [Device] and
// [IO_Info].
#include "eds_parser.h"

#include "druvon/texts.h"
#include "eds_numbers.h"
#include "library_texts.h"

#include <climits>

namespace {

// Reads "%d<sep>%d<sep>%d" as sscanf would: each number may have blanks and a sign before its
// digits; reading stops at the first character that does not fit, leaving the rest 0. Numbers
// beyond the int range are clamped.
void ScanNumbers(const std::string& text, char separator, int32_t* const* fields, int count)
{
    size_t i = 0;
    for (int f = 0; f < count; ++f) {
        if (f > 0) {
            if (i >= text.size() || text[i] != separator)
                return;
            ++i;
        }
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return;
        long long v = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (v <= INT_MAX)
                v = v * 10 + (text[i] - '0');
        }
        v = negative ? -v : v;
        *fields[f] = int32_t(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    }
}

void ReadDate(const std::string& text, EdsDate& date)
{
    date = EdsDate{};
    int32_t* fields[] = {&date.month, &date.day, &date.year};
    ScanNumbers(text, '-', fields, 3);
    if (date.year >= 0 && date.year <= 99)
        date.year += 1900;
}

void ReadTime(const std::string& text, EdsTime& time)
{
    time = EdsTime{};
    int32_t* fields[] = {&time.hour, &time.minute, &time.second};
    ScanNumbers(text, ':', fields, 3);
}

}  // namespace

std::string QuotedEdsText(std::string_view text)
{
    if (text.size() <= kEdsQuotedBytes)
        return std::string(text);
    return std::string(text.substr(0, kEdsQuotedBytes)) + "...";
}

// ---- Reader cursor and entry loop ----

bool CEDSPraser::CurrentIs(char separator) const
{
    return m_current && m_current->kind == kEdsSeparator && m_current->text.size() == 1 &&
           m_current->text[0] == separator;
}

bool CEDSPraser::Fail(const std::string& message)
{
    SetError(message, m_currentLine);
    return false;
}

CEDSPraser::EntryEnd CEDSPraser::FailEntry(const std::string& message)
{
    Fail(message);
    return EntryEnd::Failed;
}

// Runs over a section's entries. classify gives the reader's keyword number for an entry name
// (lower-cased), or -1 for a name the reader does not take, which is skipped up to its ';'. A
// taken name must be followed by '='; read then reads the rest of the entry.
bool CEDSPraser::ReadEntries(int section, int sectionMessage,
                             const std::function<int(const std::string&)>& classify,
                             const std::function<EntryEnd(const std::string&, int)>& read)
{
    BeginSection(section);
    bool haveName = NextSectionToken();
    while (haveName) {
        const std::string name = LowerCopy(m_current->text);
        const int keyword = classify(name);
        if (keyword < 0) {
            bool ended = false;
            while (!ended && NextSectionToken())
                ended = CurrentIs(';');
            if (!ended)
                return Fail(LibraryText(sectionMessage) + QuotedEdsText(m_current->text) +
                            LibraryText(druvon::texts::kEdsIncompleteEntry));
            haveName = NextSectionToken();
            continue;
        }
        if (!NextSectionToken() || !CurrentIs('='))
            return Fail(QuotedEdsText(name) + LibraryText(druvon::texts::kEdsKeywordWithoutValue));
        switch (read(name, keyword)) {
        case EntryEnd::Failed:
            return false;
        case EntryEnd::NextName:
            haveName = true;
            break;
        case EntryEnd::Done:
            haveName = NextSectionToken();
            break;
        }
    }
    return true;
}

// The next token as a value; when there is none, fails with the entry name and the message.
bool CEDSPraser::ReadValue(const std::string& name, int missingMessage)
{
    return NextSectionToken() || Fail(QuotedEdsText(name) + LibraryText(missingMessage));
}

// A ',' and a value after it; fails with the entry name and "did not constitute a complete
// catalog" when either is missing.
bool CEDSPraser::ReadCommaValue(const std::string& name)
{
    if (!NextSectionToken() || !CurrentIs(','))
        return Fail(QuotedEdsText(name) + LibraryText(druvon::texts::kEdsIncompleteCatalog));
    return ReadValue(name, druvon::texts::kEdsIncompleteCatalog);
}

CEDSPraser::EntryEnd CEDSPraser::ExpectEntryEnd()
{
    if (!NextSectionToken() || !CurrentIs(';'))
        return FailEntry(LibraryText(druvon::texts::kEdsEntryWithoutSemicolon));
    return EntryEnd::Done;
}

// ---- [File] ----

bool CEDSPraser::ParseFile()
{
    if (m_fileRead)
        return true;
    fileInfo = EdsFileInfo{};
    static const char* const keys[] = {"desctext", "createdate", "createtime", "moddate", "modtime", "revision"};
    const bool ok = ReadEntries(
        kEdsSectionFile, druvon::texts::kEdsInFileSection, [](const std::string& n) { return FindKeyword(keys, 6, n); },
        [this](const std::string& name, int key) {
            if (!ReadValue(name, druvon::texts::kEdsKeywordWithoutValue))
                return EntryEnd::Failed;
            const std::string& value = m_current->text;
            switch (key) {
            case 0:
                if (m_current->kind != kEdsString)
                    return FailEntry(LibraryText(druvon::texts::kEdsDescTextNotString));
                fileInfo.description = value;
                break;
            case 1: ReadDate(value, fileInfo.creationDate); break;
            case 2: ReadTime(value, fileInfo.creationTime); break;
            case 3: ReadDate(value, fileInfo.modificationDate); break;
            case 4: ReadTime(value, fileInfo.modificationTime); break;
            default: {
                int32_t* fields[] = {&fileInfo.majorRevision, &fileInfo.minorRevision};
                fileInfo.majorRevision = fileInfo.minorRevision = 0;
                ScanNumbers(value, '.', fields, 2);
                break;
            }
            }
            return ExpectEntryEnd();
        });
    m_fileRead = ok;
    return ok;
}

// ---- [Device] ----

bool CEDSPraser::ParseDevice()
{
    if (m_deviceRead)
        return true;
    deviceInfo = EdsDeviceInfo{};
    // Without a word in its [Device] section a text describes no device: the defaults below would
    // make one up.
    if (m_spans[kEdsSectionDevice].end == 0) {
        const int32_t header = m_headerLines[kEdsSectionDevice];
        SetError(LibraryText(header == 0 ? druvon::texts::kEdsNoDeviceSection : druvon::texts::kEdsDeviceSectionEmpty),
                 header);
        return false;
    }
    NodeIdentity& id = deviceInfo.identity;
    id.vendorId = id.deviceType = id.productCode = id.majorRevision = id.minorRevision = 1;
    static const char* const keys[] = {"vendcode", "vendname", "prodtype", "prodtypestr", "prodcode",
                                       "majrev", "minrev", "prodname", "catalog"};
    // Keywords whose value must be a string, with the message when it is not.
    static const int stringMessage[] = {0, druvon::texts::kEdsVendNameNotString, 0, druvon::texts::kEdsProdTypeStrNotString, 0, 0, 0, druvon::texts::kEdsProdNameNotString, druvon::texts::kEdsCatalogNotString};
    const bool ok = ReadEntries(
        kEdsSectionDevice, druvon::texts::kEdsInDeviceSection, [](const std::string& n) { return FindKeyword(keys, 9, n); },
        [this, &id](const std::string& name, int key) {
            if (!ReadValue(name, druvon::texts::kEdsKeywordWithoutValue))
                return EntryEnd::Failed;
            if (stringMessage[key] != 0 && m_current->kind != kEdsString)
                return FailEntry(LibraryText(stringMessage[key]));
            const std::string& value = m_current->text;
            const int32_t number = SaturateToInt32(ParseEdsNumber(value));
            switch (key) {
            case 0: id.vendorId = number; break;
            case 1: deviceInfo.vendorName = value; break;
            case 2: id.deviceType = number; break;
            case 3: deviceInfo.productTypeText = value; break;
            case 4: id.productCode = number; break;
            case 5: id.majorRevision = number; break;
            case 6: id.minorRevision = number; break;
            case 7: SetIdentityName(id.productName, value.c_str()); break;
            default: SetIdentityName(id.catalogName, value.c_str()); break;
            }
            return ExpectEntryEnd();
        });
    m_deviceRead = ok;
    return ok;
}

// ---- [IO_Info] ----

bool CEDSPraser::ParseIoInfo()
{
    if (m_ioInfoRead)
        return true;
    ioInfo = EdsIoInfo{};
    enum { kDefault = 0, kFirstConnection = 1, kInput = 5, kOutput = 6 };
    static const char* const keys[] = {"default", "pollinfo", "strobeinfo", "cosinfo", "cyclicinfo"};
    const auto classify = [](const std::string& n) {
        const int k = FindKeyword(keys, 5, n);
        if (k >= 0)
            return k;
        if (n.size() > 5 && n.compare(0, 5, "input") == 0)
            return int(kInput);
        if (n.size() > 6 && n.compare(0, 6, "output") == 0)
            return int(kOutput);
        return -1;
    };
    const bool ok = ReadEntries(kEdsSectionIoInfo, druvon::texts::kEdsInIoInfoSection, classify, [this](const std::string& name, int key) {
        if (!ReadValue(name, druvon::texts::kEdsKeywordWithoutValue))
            return EntryEnd::Failed;
        const auto number = [this] { return ParseEdsNumber(m_current->text); };
        if (key == kDefault) {
            ioInfo.defaultConnections = SaturateToUInt16(number());
        } else if (key < kInput) {
            EdsConnectionInfo& c = ioInfo.connections[size_t(key - kFirstConnection)];
            c.present = 1;
            c.connectionBits = SaturateToUInt16(number());
            if (!ReadCommaValue(name))
                return EntryEnd::Failed;
            c.defaultInput = SaturateToInt32(number());
            if (!ReadCommaValue(name))
                return EntryEnd::Failed;
            c.defaultOutput = SaturateToInt32(number());
        } else {
            auto& list = key == kInput ? ioInfo.inputs : ioInfo.outputs;
            list.push_back(std::make_unique<EdsIoEntry>());
            EdsIoEntry& e = *list.back();
            e.number = SaturateToInt32(ParseEdsNumber(std::string_view(name).substr(key == kInput ? 5 : 6)));
            e.size = SaturateToInt32(number());
            for (int value = 2; value <= 7; ++value) {
                if (!ReadCommaValue(name))
                    return EntryEnd::Failed;
                const std::string& text = m_current->text;
                switch (value) {
                case 2: e.significantBits = SaturateToInt32(number()); break;
                case 3: e.connectionBits = SaturateToUInt16(number()); break;
                case 4: e.name = text; break;
                case 5: e.pathSize = SaturateToInt32(number()); break;
                case 6:
                    e.pathSize = BoundedSize(e.pathSize, text);
                    e.path = HexTextToBytes(text, e.pathSize);
                    break;
                default: e.help = text; break;
                }
            }
        }
        return ExpectEntryEnd();
    });
    if (!ok)
        return false;
    // Each connection's default entries by their numbers.
    const auto find = [](const std::vector<std::unique_ptr<EdsIoEntry>>& list, int32_t n) -> const EdsIoEntry* {
        for (const auto& e : list) {
            if (e->number == n)
                return e.get();
        }
        return nullptr;
    };
    for (EdsConnectionInfo& c : ioInfo.connections) {
        if (c.present) {
            c.inputEntry = find(ioInfo.inputs, c.defaultInput);
            c.outputEntry = find(ioInfo.outputs, c.defaultOutput);
        }
    }
    m_ioInfoRead = true;
    return true;
}

// A path of more bytes than its hex text can spell out would only be leading zero bytes; such a
// size is cut to what the text holds, but never below what a path can hold (255 bytes), so that
// the size a file gives is kept for any real path and no file can make the parser allocate more
// than its own length.
int32_t CEDSPraser::BoundedSize(double number, std::string_view text) const
{
    const int32_t size = SaturateToInt32(number);
    const int64_t textHolds = int64_t(text.size() + 1) / 2;
    const int64_t limit = textHolds > 255 ? textHolds : 255;
    return size > limit ? int32_t(limit) : size;
}
