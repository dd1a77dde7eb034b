// The readers of a device's configurable parameters: [ParamClass], [Params] with its Param and
// Enum entries, [EnumPar] and [Groups].
#include "eds_parser.h"

#include "eds_numbers.h"
#include "eds_value.h"
#include "library_texts.h"

#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kDefaultPosition = 11;

// n of a numbered entry name such as "param12" (the characters after the prefix).
int32_t EntryNumber(const std::string& name, size_t prefix)
{
    return SaturateToInt32(ParseEdsNumber(std::string_view(name).substr(prefix)));
}

bool HasPrefix(const std::string& name, const char* prefix, size_t length)
{
    return name.size() > length && name.compare(0, length, prefix) == 0;
}

}  // namespace

EdsParam* CEDSPraser::FindParam(int32_t number) const
{
    for (const auto& p : paramClass.params) {
        if (p->number == number)
            return p.get();
    }
    return nullptr;
}

bool CEDSPraser::ParseAll()
{
    if (m_allRead)
        return true;
    paramClass.params.clear();
    paramClass.groups.clear();
    m_allRead = ParseParamClass() && ParseParams() && ParseEnumPar() && ParseGroups();
    return m_allRead;
}

bool CEDSPraser::ParseParamClass()
{
    paramClass.maxInst = paramClass.descriptor = paramClass.cfgAssembly = 0;
    static const char* const keys[] = {"maxinst", "descriptor", "cfgassembly"};
    return ReadEntries(
        kEdsSectionParamClass, druvon::texts::kEdsInParamClassSection, [](const std::string& n) { return FindKeyword(keys, 3, n); },
        [this](const std::string& name, int key) {
            if (!ReadValue(name, druvon::texts::kEdsKeywordWithoutValue))
                return EntryEnd::Failed;
            const int32_t v = SaturateToInt32(ParseEdsNumber(m_current->text));
            (key == 0 ? paramClass.maxInst : key == 1 ? paramClass.descriptor : paramClass.cfgAssembly) = v;
            return ExpectEntryEnd();
        });
}

bool CEDSPraser::ParseParams()
{
    enum { kParam = 0, kEnum = 1 };
    return ReadEntries(
        kEdsSectionParams, druvon::texts::kEdsInParamsSection,
        [](const std::string& n) { return HasPrefix(n, "param", 5) ? kParam : HasPrefix(n, "enum", 4) ? kEnum : -1; },
        [this](const std::string& name, int key) { return key == kParam ? ReadParamEntry(name) : ReadEnumEntry(name); });
}

// Param<n> = reserved, link path size, link path, descriptor, data type, data size, name, units,
// help, minimum, maximum, default, then optional scaling, links and decimal precision. A ','
// leaves a position empty; a ';' ends the entry, after a value or where a value would stand, so
// that trailing positions may be left empty (",,,,;"). The default's position must be reached,
// though it may be left empty itself (",0,9,,;"): makers leave it to the device.
CEDSPraser::EntryEnd CEDSPraser::ReadParamEntry(const std::string& name)
{
    const int32_t n = EntryNumber(name, 5);
    if (n == 0)
        return FailEntry(LibraryText(druvon::texts::kEdsParamNumberBelowOne));
    paramClass.params.push_back(std::make_unique<EdsParam>());
    EdsParam& param = *paramClass.params.back();
    param.number = n;
    int position = 0;
    const auto nextPosition = [&position] { position += position < INT_MAX ? 1 : 0; };
    for (;;) {
        if (!ReadValue(name, druvon::texts::kEdsIncompleteCatalog))
            return EntryEnd::Failed;
        if (CurrentIs(',')) {
            nextPosition();
            continue;
        }
        if (CurrentIs(';'))
            break;
        StoreParamValue(param, position, m_current->text);
        if (!NextSectionToken()) {
            // The value would be read as the name of an entry that never ends.
            return FailEntry(LibraryText(druvon::texts::kEdsInParamsSection) + QuotedEdsText(m_current->text) +
                             LibraryText(druvon::texts::kEdsIncompleteEntry));
        }
        if (CurrentIs(',')) {
            nextPosition();
            continue;
        }
        if (CurrentIs(';'))
            break;
        return EntryEnd::NextName;
    }
    if (position < kDefaultPosition)
        return FailEntry(QuotedEdsText(name) + LibraryText(druvon::texts::kEdsIncompleteCatalog));
    return EntryEnd::Done;
}

void CEDSPraser::StoreParamValue(EdsParam& param, int position, const std::string& text)
{
    const auto number = [&text] { return SaturateToInt32(ParseEdsNumber(text)); };
    switch (position) {
    case 0: param.reserved = number(); break;
    case 1: param.linkPathSize = number(); break;
    case 2:
        param.linkPathSize = BoundedSize(param.linkPathSize, text);
        param.linkPath = HexTextToBytes(text, param.linkPathSize);
        break;
    case 3:
        param.descriptor = number();
        param.readOnly = (param.descriptor & 0x10) != 0;
        break;
    case 4: param.dataType = number(); break;
    case 5: param.dataSize = number(); break;
    case 6: param.name = text; break;
    case 7: param.units = text; break;
    case 8: param.help = text; break;
    case 9: ParseParamValue(param, text, param.minimum); break;
    case 10: ParseParamValue(param, text, param.maximum); break;
    case kDefaultPosition:
        ParseParamValue(param, text, param.defaultValue);
        param.currentValue = param.defaultValue;
        if (param.descriptor & 0x02) {
            switch (param.dataType) {
            case 4: case 0xC1: param.enumDefault = param.defaultValue.As<int16_t>(); break;
            case 5: case 0xC2: param.enumDefault = param.defaultValue.As<int8_t>(); break;
            case 8: case 0xC6: param.enumDefault = param.defaultValue.As<uint8_t>(); break;
            default: break;
            }
        }
        break;
    case 12: param.scalingMultiplier = number(); break;
    case 13: param.scalingDivisor = number(); break;
    case 14: param.scalingBase = number(); break;
    case 15: param.scalingOffset = number(); break;
    case 16: param.multiplierLink = number(); break;
    case 17: param.divisorLink = number(); break;
    case 18: param.baseLink = number(); break;
    case 19: param.offsetLink = number(); break;
    case 20: param.decimalPrecision = number(); break;
    default: break;
    }
}

// Enum<n> = value, "text", value, "text", ... ; for a parameter read before it.
CEDSPraser::EntryEnd CEDSPraser::ReadEnumEntry(const std::string& name)
{
    const int32_t n = EntryNumber(name, 4);
    if (n == 0)
        return FailEntry(LibraryText(druvon::texts::kEdsEnumNumberBelowOne));
    EdsParam* param = FindParam(n);
    if (!param)
        return FailEntry(LibraryTextWithNumber(druvon::texts::kEdsEnumBeforeParam, n));
    // Room for the pairs the entry holds at most (value, ',', text, ','), so that the list does
    // not grow by doubling.
    param->enumEntries.reserve(param->enumEntries.size() + TokensBeforeEntryEnd() / 4 + 1);
    for (;;) {
        if (!ReadValue(name, druvon::texts::kEdsIncompleteCatalog))
            return EntryEnd::Failed;
        param->enumEntries.emplace_back();
        ParseParamValue(*param, m_current->text, param->enumEntries.back().value);
        if (!ReadCommaValue(name))
            return EntryEnd::Failed;
        param->enumEntries.back().text = m_current->text;
        const ListStep step = AfterListItem(name);
        if (step != ListStep::Next)
            return step == ListStep::End ? EntryEnd::Done : EntryEnd::Failed;
    }
}

// After an item of a list: ';' ends the list and ',' goes on; no token fails with the entry name
// and "did not constitute a complete catalog", any other token with that text alone.
CEDSPraser::ListStep CEDSPraser::AfterListItem(const std::string& name)
{
    if (!ReadValue(name, druvon::texts::kEdsIncompleteCatalog))
        return ListStep::Failed;
    if (CurrentIs(';'))
        return ListStep::End;
    if (CurrentIs(','))
        return ListStep::Next;
    Fail(LibraryText(druvon::texts::kEdsIncompleteCatalog));
    return ListStep::Failed;
}

// A section whose only entries are those named prefix<n>.
bool CEDSPraser::ReadNumberedEntries(int section, int sectionMessage, const char* prefix,
                                     EntryEnd (CEDSPraser::*read)(const std::string&))
{
    const size_t length = std::strlen(prefix);
    return ReadEntries(
        section, sectionMessage, [&](const std::string& n) { return HasPrefix(n, prefix, length) ? 0 : -1; },
        [&](const std::string& name, int) { return (this->*read)(name); });
}

bool CEDSPraser::ParseEnumPar()
{
    return ReadNumberedEntries(kEdsSectionEnumPar, druvon::texts::kEdsInEnumParSection, "param", &CEDSPraser::ReadEnumParEntry);
}

// Param<n> = "text", "text", ... ; the texts of the parameter's values from its minimum upwards.
CEDSPraser::EntryEnd CEDSPraser::ReadEnumParEntry(const std::string& name)
{
    const int32_t n = EntryNumber(name, 5);
    EdsParam* param = FindParam(n);
    if (!param)
        return FailEntry(LibraryTextWithNumber(druvon::texts::kEdsEnumMissingForParam, n));
    param->enumEntries.reserve(param->enumEntries.size() + TokensBeforeEntryEnd() / 2 + 1);
    for (;;) {
        if (!ReadValue(name, druvon::texts::kEdsIncompleteCatalog))
            return EntryEnd::Failed;
        if (m_current->kind != kEdsString)
            return FailEntry(LibraryText(druvon::texts::kEdsEnumWithoutText));
        param->enumEntries.push_back(EdsEnumEntry{m_current->text, EdsValue{}});
        const ListStep step = AfterListItem(name);
        if (step == ListStep::Failed)
            return EntryEnd::Failed;
        if (step == ListStep::End)
            break;
    }
    // Every enumerated value of the parameter, however it was given, is numbered anew from the
    // minimum's whole number.
    const int64_t start = plat::NumberOfText(QByteArray::fromStdString(EnumValueText(param->minimum, nullptr)));
    const int count = int(param->enumEntries.size());
    for (int i = 0; i < count; ++i)
        SetEnumValue(param->enumEntries[size_t(i)], *param, count, start + i);
    return EntryEnd::Done;
}

bool CEDSPraser::ParseGroups()
{
    return ReadNumberedEntries(kEdsSectionGroups, druvon::texts::kEdsInGroupsSection, "group", &CEDSPraser::ReadGroupEntry);
}

// Group<n> = "name", count, member, member, ... ; a negative count cannot be read.
CEDSPraser::EntryEnd CEDSPraser::ReadGroupEntry(const std::string& name)
{
    const int32_t n = EntryNumber(name, 5);
    if (n == 0)
        return FailEntry(LibraryText(druvon::texts::kEdsParamNumberBelowOne));
    paramClass.groups.push_back(std::make_unique<EdsGroup>());
    EdsGroup& group = *paramClass.groups.back();
    group.number = n;
    if (!ReadValue(name, druvon::texts::kEdsIncompleteCatalog))
        return EntryEnd::Failed;
    group.name = m_current->text;
    if (!ReadCommaValue(name))
        return EntryEnd::Failed;
    const int32_t count = SaturateToInt32(ParseEdsNumber(m_current->text));
    if (count < 0)
        return FailEntry(QuotedEdsText(name) + LibraryText(druvon::texts::kEdsIncompleteCatalog));
    group.memberCount = count;
    // Room for the members the entry holds (',' and a number each), never for more: a count the
    // text cannot hold costs nothing.
    group.members.reserve(std::min(size_t(count), TokensBeforeEntryEnd() / 2));
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadCommaValue(name))
            return EntryEnd::Failed;
        group.members.push_back(SaturateToInt32(ParseEdsNumber(m_current->text)));
    }
    if (!NextSectionToken() || !CurrentIs(';'))
        return FailEntry(QuotedEdsText(name) + LibraryText(druvon::texts::kEdsIncompleteCatalog));
    return EntryEnd::Done;
}
