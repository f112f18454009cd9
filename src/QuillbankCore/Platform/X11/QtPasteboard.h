#pragma once

#include "Platform/Pasteboard.h"

#include <QMimeData>
#include <QObject>
#include <QPointer>

// The clipboard through QClipboard's Clipboard mode (the CLIPBOARD selection, not PRIMARY).
//
// The change count is raised by QClipboard::changed(Clipboard), which Qt emits on the X server's
// XFixes notice of another client's change and once, synchronously, for each QMimeData that we
// hand to the clipboard. clearContents() hands over one new, empty QMimeData; the writes after it
// fill that same object while the clipboard still holds it, so a clear and its writes raise the
// count once. Other clients ask for the content only when our event loop runs, after the writes are
// done.
class QtPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT

public:
    // Needs the QGuiApplication.
    explicit QtPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override;
    void setChangeHandler(std::function<void()> handler) override;
    void catchUp() override;
    void clearContents() override;
    void setString(const QString& text) override;
    void setData(const QByteArray& bytes, const QString& type) override;
    void writeFileURLs(const QList<QUrl>& urls) override;
    void copyToPrimarySelection() override;

private:
    // The content begun by the last clear while the clipboard still holds it, else a new one.
    QMimeData* writableContents();

    qint64 m_changeCount = 0;
    std::function<void()> m_changeHandler;
    QPointer<QMimeData> m_written;
};
