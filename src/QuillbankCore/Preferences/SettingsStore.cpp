#include "SettingsStore.h"

#include "Platform/KeyCodeTable.h"
#include "Preferences/UserDefaults.h"

#include <QVariant>

#include <cmath>
#include <limits>
#include <utility>

namespace {

const QString historyLimitKey = QStringLiteral("historyLimit");
const QString launchAtLoginKey = QStringLiteral("launchAtLogin");
const QString languageKey = QStringLiteral("language");
const QString hotkeyKeyCodeKey = QStringLiteral("hotkeyKeyCode");
const QString hotkeyModifiersKey = QStringLiteral("hotkeyModifiers");
const QString hotkeyDisplayKey = QStringLiteral("hotkeyDisplay");
const QString panelWidthKey = QStringLiteral("panelWidth");
const QString panelHeightKey = QStringLiteral("panelHeight");
// Larger than any screen; a stored size beyond it was not the user's.
constexpr qint64 largestPanelSide = 16384;

// Command glyph, shift glyph, V.
const QString defaultHotkeyDisplay = QStringLiteral("\u2318\u21E7V");

// Cut without splitting a character made of two UTF-16 units.
QString cutDisplay(const QString& display) {
    if (display.size() <= SettingsStore::maxHotkeyDisplayLength)
        return display;
    qsizetype length = SettingsStore::maxHotkeyDisplayLength;
    if (display.at(length - 1).isHighSurrogate())
        --length;
    return display.left(length);
}

qint64 clampedHistoryLimit(qint64 limit) {
    return std::min(std::max(limit, SettingsStore::minimumHistoryLimit),
                    SettingsStore::maximumHistoryLimit);
}

} // namespace

SettingsStore::SettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults)) {
    m_historyLimit =
        clampedHistoryLimit(storedInteger(historyLimitKey).value_or(defaultHistoryLimit));
    m_launchAtLogin = m_defaults->boolean(launchAtLoginKey);
    m_language = AppLanguages::fromRawValue(m_defaults->string(languageKey))
                     .value_or(AppLanguage::portuguese);
    QStringList problems;
    m_hotkeyKeyCode = HotkeyCombo().keyCode;
    if (const std::optional<quint32> keyCode = storedUInt32(hotkeyKeyCodeKey)) {
        if (KeyCodeTable::entryForKeyCode(*keyCode))
            m_hotkeyKeyCode = *keyCode;
        else
            problems.append(QStringLiteral("the key code %1 names no key").arg(*keyCode));
    }
    m_hotkeyModifiers = HotkeyCombo().carbonModifiers;
    if (const std::optional<quint32> modifiers = storedUInt32(hotkeyModifiersKey)) {
        if ((*modifiers & ~KeyCodeTable::allModifiersMask) != 0)
            problems.append(QStringLiteral("the modifier mask 0x%1 holds bits that are none of "
                                           "Ctrl, Alt, Shift and Super")
                                .arg(*modifiers, 0, 16));
        else if (*modifiers == 0)
            problems.append(
                QStringLiteral("the modifier mask holds none of Ctrl, Alt, Shift and Super"));
        else
            m_hotkeyModifiers = *modifiers;
    }
    m_hotkeyProblem = problems.join(QStringLiteral("; "));
    const QString display = m_defaults->string(hotkeyDisplayKey);
    m_hotkeyDisplay = display.isNull() ? defaultHotkeyDisplay : cutDisplay(display);
    const std::optional<qint64> width = storedInteger(panelWidthKey);
    const std::optional<qint64> height = storedInteger(panelHeightKey);
    if (width && height && *width > 0 && *height > 0 && *width <= largestPanelSide &&
        *height <= largestPanelSide)
        m_panelSize = QSize(int(*width), int(*height));
}

// A number that converts to an integer without loss; texts and booleans do not count.
std::optional<qint64> SettingsStore::storedInteger(const QString& key) const {
    const QVariant value = m_defaults->object(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
        return qint64(value.toUInt());
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -0x1p63 ||
            number >= 0x1p63)
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

// An integer number that fits an unsigned 32-bit field; anything else reads as absent.
std::optional<quint32> SettingsStore::storedUInt32(const QString& key) const {
    const std::optional<qint64> number = storedInteger(key);
    if (!number || *number < 0 || *number > qint64(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return quint32(*number);
}

void SettingsStore::setHistoryLimit(qint64 limit) {
    emit objectWillChange();
    m_historyLimit = limit;

    const qint64 clamped = clampedHistoryLimit(m_historyLimit);
    if (clamped != m_historyLimit) {
        // A full assignment of its own: announced again, then written and reported once.
        setHistoryLimit(clamped);
        return;
    }
    m_defaults->setInteger(historyLimitKey, m_historyLimit);
    if (onHistoryLimitChange)
        onHistoryLimitChange(m_historyLimit);
    emit objectDidChange();
}

void SettingsStore::setLaunchAtLogin(bool enabled) {
    emit objectWillChange();
    m_launchAtLogin = enabled;
    m_defaults->setBoolean(launchAtLoginKey, m_launchAtLogin);
    if (onLaunchAtLoginChange)
        onLaunchAtLoginChange(m_launchAtLogin);
    emit objectDidChange();
}

void SettingsStore::setLanguage(AppLanguage language) {
    emit objectWillChange();
    m_language = language;
    m_defaults->setObject(languageKey, AppLanguages::rawValue(m_language));
    if (onLanguageChange)
        onLanguageChange(m_language);
    emit objectDidChange();
}

void SettingsStore::updateHotkey(quint32 keyCode, quint32 modifiers, const QString& display) {
    m_hotkeyKeyCode = keyCode;
    m_hotkeyModifiers = modifiers;
    m_hotkeyProblem.clear();
    emit objectWillChange();
    m_hotkeyDisplay = display;
    m_defaults->setInteger(hotkeyKeyCodeKey, m_hotkeyKeyCode);
    m_defaults->setInteger(hotkeyModifiersKey, m_hotkeyModifiers);
    m_defaults->setObject(hotkeyDisplayKey, m_hotkeyDisplay);
    if (onHotkeyChange)
        onHotkeyChange(HotkeyCombo{m_hotkeyKeyCode, m_hotkeyModifiers});
    emit objectDidChange();
}

void SettingsStore::setPanelSize(const QSize& size) {
    m_panelSize = size;
    m_defaults->setInteger(panelWidthKey, size.width());
    m_defaults->setInteger(panelHeightKey, size.height());
}
