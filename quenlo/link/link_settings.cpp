#include "link_settings.h"

#include "platform/core/profile.h"

#include <QSettings>
#include <QStringList>

#include <charconv>

namespace quenlo {
namespace {

constexpr char kKeyName[] = "Link/CipherKey";
constexpr char kIvName[] = "Link/CipherIv";
constexpr char kPortsName[] = "Link/SerialPorts";

}  // namespace

CipherKey DefaultCipherKey()
{
    CipherKey k;
    static const char kLetters[] = "KelvarotekBrevan";
    std::copy(kLetters, kLetters + 16, k.key.begin());
    k.iv = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};
    return k;
}

std::optional<std::array<uint8_t, 16>> ParseCipherBlock(const std::string& text)
{
    std::array<uint8_t, 16> b{};
    if (text.size() == 16) {
        std::copy(text.begin(), text.end(), b.begin());
        return b;
    }
    if (text.size() != 32)
        return std::nullopt;
    for (size_t i = 0; i < 16; ++i) {
        const char* digits = text.data() + 2 * i;
        if (std::from_chars(digits, digits + 2, b[i], 16).ptr != digits + 2)
            return std::nullopt;
    }
    return b;
}

std::vector<std::string> DefaultSerialPorts()
{
    std::vector<std::string> ports;
    for (const char* base : {"/dev/ttyS", "/dev/ttyUSB"}) {
        for (int i = 0; i < 8; ++i)
            ports.push_back(base + std::to_string(i));
    }
    return ports;
}

bool IsSerialDeviceName(const std::string& name)
{
    return name.size() > 5 && name.compare(0, 5, "/dev/") == 0 && name.find("..") == std::string::npos
        && name.find('\0') == std::string::npos;
}

void LinkSettings::addError(const std::string& text)
{
    m_error += (m_error.empty() ? "" : " ") + text;
}

LinkSettings LinkSettings::From(const std::vector<std::string>& ports, const std::optional<std::string>& keyText,
                                const std::optional<std::string>& ivText)
{
    LinkSettings s;
    for (const std::string& p : ports) {
        if (IsSerialDeviceName(p)) {
            s.m_ports.push_back(p);
        } else {
            s.m_ports.emplace_back();
            s.addError("The serial port setting " + std::string(kPortsName) + " names a device that is not under /dev/ (entry "
                       + std::to_string(s.m_ports.size() - 1) + ").");
        }
    }
    const CipherKey defaults = DefaultCipherKey();
    CipherKey k = defaults;
    bool ok = true;
    const std::pair<const std::optional<std::string>*, std::pair<const char*, std::array<uint8_t, 16>*>> parts[] = {
        {&keyText, {kKeyName, &k.key}}, {&ivText, {kIvName, &k.iv}}};
    for (const auto& [text, target] : parts) {
        if (*text && (*text)->empty())
            continue;  // not set: the default
        const auto b = *text ? ParseCipherBlock(**text) : std::nullopt;
        if (!b) {
            ok = false;
            s.addError("The setting " + std::string(target.first)
                       + " must be a text of 16 characters or 32 hexadecimal digits (in quotes when it holds a "
                         "comma); no gateway link can be opened until it is corrected.");
            continue;
        }
        *target.second = *b;
    }
    if (ok)
        s.m_cipher = k;
    return s;
}

LinkSettings LinkSettings::Load()
{
    // A settings file that cannot be read (a named pipe would hold every call that reads the
    // settings, a file far longer than any settings file would cost each call the time and memory
    // of reading it) gives the built-in settings, and the error says so.
    const plat::SettingsFileProblem problem =
        plat::SettingsFilesProblem(QStringLiteral("Quenlo"), QStringLiteral("Quenlo"));
    if (!problem.isEmpty()) {
        LinkSettings s = From(DefaultSerialPorts(), std::string(), std::string());
        s.addError("The settings file " + problem.file.toStdString() + " cannot be read ("
                   + problem.reason.toStdString()
                   + "). The built-in settings are used until it is replaced with a settings file that can be "
                     "read, or removed.");
        return s;
    }
    QSettings file(QSettings::UserScope, QStringLiteral("Quenlo"), QStringLiteral("Quenlo"));
    std::vector<std::string> ports = DefaultSerialPorts();
    if (file.contains(QLatin1String(kPortsName))) {
        ports.clear();
        for (const QString& p : file.value(QLatin1String(kPortsName)).toStringList())
            ports.push_back(p.trimmed().toStdString());
    }
    // Absent: empty (the built-in value). Anything but a text that is not empty is no setting to
    // use: another type (@Invalid(), @Variant(...), a number), or a list, which is what an unquoted
    // comma makes of it (and the spaces after its commas are lost, so its text cannot be had back).
    auto text = [&file](const char* name) -> std::optional<std::string> {
        if (!file.contains(QLatin1String(name)))
            return std::string();
        const QVariant v = file.value(QLatin1String(name));
        if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
            return std::nullopt;
        return v.toString().toStdString();
    };
    return From(ports, text(kKeyName), text(kIvName));
}

std::optional<std::string> LinkSettings::SerialPort(int index) const
{
    if (index < 0 || size_t(index) >= m_ports.size() || m_ports[size_t(index)].empty())
        return std::nullopt;
    return m_ports[size_t(index)];
}

}  // namespace quenlo
