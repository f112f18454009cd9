#include "ClearHistoryPrompt.h"

#include "Localization/LocalizationManager.h"

#include <QMessageBox>
#include <QPushButton>

QMessageBox* ClearHistoryPrompt::open(qint64 entryCount, std::function<void()> confirmed) {
    const LocalizationManager& loc = LocalizationManager::shared();
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quillbank"));
    box->setText(loc.string(QStringLiteral("clear.confirm.message"), entryCount));
    QPushButton* remove =
        box->addButton(loc.string(QStringLiteral("clear.confirm.remove")), QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(loc.string(QStringLiteral("clear.confirm.cancel")), QMessageBox::RejectRole);
    // What Return does without a look at the buttons keeps the history.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(remove, &QPushButton::clicked, box, [confirmed = std::move(confirmed)] {
        if (confirmed)
            confirmed();
    });
    // Opened from the tray, while another program is in front.
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
