#include "SettingsView.h"

#include "Localization/LocalizationManager.h"
#include "UI/Settings/HistoryLimitStepper.h"
#include "UI/Settings/HotkeyRecorderView.h"
#include "UI/Panel/DesktopFont.h"
#include "Preferences/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The note's text size against a 13-point body text (see DesktopFont).
constexpr qreal captionFontSize = 10;

// A label and its control on one line, the control at the right edge.
QHBoxLayout* labelledRow(QLabel* label, QWidget* control) {
    auto* row = new QHBoxLayout();
    row->addWidget(label, 1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    label->setBuddy(control);
    return row;
}

void setText(QGroupBox* box, const QString& text) {
    box->setTitle(text);
    box->setAccessibleName(text);
}

template <typename Widget> void setText(Widget* widget, const QString& text) {
    widget->setText(text);
    widget->setAccessibleName(text);
}

} // namespace

SettingsView::SettingsView(std::shared_ptr<SettingsStore> settings, LocalizationManager& loc,
                           QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_loc(loc) {
    setFixedWidth(formWidth);
    auto* form = new QVBoxLayout(this);

    m_hotkeySection = new QGroupBox(this);
    m_hotkeyLabel = new QLabel(m_hotkeySection);
    m_recorder = new HotkeyRecorderView(m_hotkeySection);
    auto* hotkeyLayout = new QVBoxLayout(m_hotkeySection);
    hotkeyLayout->addLayout(labelledRow(m_hotkeyLabel, m_recorder));
    form->addWidget(m_hotkeySection);

    m_historySection = new QGroupBox(this);
    m_limitLabel = new QLabel(m_historySection);
    m_limitStepper = new HistoryLimitStepper(m_historySection);
    m_limitNote = new QLabel(m_historySection);
    m_limitNote->setWordWrap(true);
    m_limitNote->setFont(DesktopFont::scaled(m_limitNote->font(), captionFontSize));
    m_limitNote->setForegroundRole(QPalette::PlaceholderText);
    auto* historyLayout = new QVBoxLayout(m_historySection);
    historyLayout->addLayout(labelledRow(m_limitLabel, m_limitStepper));
    historyLayout->addWidget(m_limitNote);
    form->addWidget(m_historySection);

    m_generalSection = new QGroupBox(this);
    m_launchAtLogin = new QCheckBox(m_generalSection);
    m_languageLabel = new QLabel(m_generalSection);
    m_languagePicker = new QComboBox(m_generalSection);
    for (const AppLanguage language : AppLanguages::allCases)
        m_languagePicker->addItem(AppLanguages::displayName(language),
                                  AppLanguages::rawValue(language));
    auto* generalLayout = new QVBoxLayout(m_generalSection);
    generalLayout->addWidget(m_launchAtLogin);
    generalLayout->addLayout(labelledRow(m_languageLabel, m_languagePicker));
    form->addWidget(m_generalSection);

    // Only what the user does is assigned; the redraws below set the controls with their
    // signals blocked, so that showing a value never assigns it again.
    m_recorder->onRecord = [this](quint32 keyCode, quint32 modifiers, const QString& display) {
        m_settings->updateHotkey(keyCode, modifiers, display);
    };
    m_recorder->onRecordingChanged = [this](bool recording) {
        if (onRecordingChanged)
            onRecordingChanged(recording);
    };
    connect(m_limitStepper, &QSpinBox::valueChanged, this,
            [this](int limit) { m_settings->setHistoryLimit(limit); });
    connect(m_launchAtLogin, &QCheckBox::toggled, this,
            [this](bool enabled) { m_settings->setLaunchAtLogin(enabled); });
    connect(m_languagePicker, &QComboBox::activated, this, [this](int index) {
        m_settings->setLanguage(AppLanguages::allCases.at(size_t(index)));
    });

    connect(m_settings.get(), &SettingsStore::objectDidChange, this, &SettingsView::redraw);
    connect(&m_loc, &LocalizationManager::languageChanged, this, &SettingsView::redraw);
    redraw();
}

SettingsView::~SettingsView() {
    // A recorder that goes while recording reports the end; that report needs this form whole.
    delete m_recorder;
}

void SettingsView::redraw() {
    setText(m_hotkeySection, m_loc.string(QStringLiteral("settings.section.hotkey")));
    setText(m_hotkeyLabel, m_loc.string(QStringLiteral("settings.hotkey.label")));
    m_recorder->setCombination({m_settings->hotkeyKeyCode(), m_settings->hotkeyModifiers()});

    const qint64 limit = m_settings->historyLimit();
    setText(m_historySection, m_loc.string(QStringLiteral("settings.section.history")));
    setText(m_limitLabel, m_loc.string(QStringLiteral("settings.history.limit"), limit));
    m_limitStepper->setAccessibleName(m_limitLabel->text());
    {
        const QSignalBlocker blocker(m_limitStepper);
        m_limitStepper->setValue(int(limit));
    }
    setText(m_limitNote, m_loc.string(QStringLiteral("settings.history.note")));

    setText(m_generalSection, m_loc.string(QStringLiteral("settings.section.general")));
    setText(m_launchAtLogin, m_loc.string(QStringLiteral("settings.launchAtLogin")));
    {
        const QSignalBlocker blocker(m_launchAtLogin);
        m_launchAtLogin->setChecked(m_settings->launchAtLogin());
    }
    setText(m_languageLabel, m_loc.string(QStringLiteral("settings.language")));
    m_languagePicker->setAccessibleName(m_languageLabel->text());
    m_languagePicker->setCurrentIndex(
        m_languagePicker->findData(AppLanguages::rawValue(m_settings->language())));
}
