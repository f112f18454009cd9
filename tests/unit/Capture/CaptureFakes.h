#pragma once

#include "Platform/AccessibilityTrust.h"
#include "Platform/PasteKeystrokeSender.h"
#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"

#include <QMap>
#include <QStringList>

// A clipboard in memory that logs every read and write in order. Its content changes only
// through change() (another application's copy) and through our own writes.
class FakePasteboard final : public Pasteboard {
public:
    struct Content {
        QList<QUrl> fileURLs{};
        std::optional<QString> string{};
        QMap<QString, QByteArray> data{};
    };

    // Another application puts `content` on the clipboard.
    void change(Content content) {
        m_content = std::move(content);
        ++m_changeCount;
    }
    const Content& content() const { return m_content; }

    QStringList reads;
    QStringList writes;

    qint64 changeCount() const override { return m_changeCount; }
    QList<QUrl> fileURLs() override {
        reads << "fileURLs";
        return m_content.fileURLs;
    }
    std::optional<QString> string() override {
        reads << "string";
        return m_content.string;
    }
    std::optional<QByteArray> data(const QString& type) override {
        reads << type;
        if (!m_content.data.contains(type))
            return std::nullopt;
        return m_content.data.value(type);
    }
    void clearContents() override {
        writes << "clear";
        m_content = {};
        ++m_changeCount;
    }
    void setString(const QString& text) override {
        writes << "string";
        m_content.string = text;
    }
    void setData(const QByteArray& bytes, const QString& type) override {
        writes << type;
        m_content.data.insert(type, bytes);
    }
    void writeFileURLs(const QList<QUrl>& urls) override {
        writes << "fileURLs";
        m_content.fileURLs = urls;
    }

private:
    Content m_content;
    qint64 m_changeCount = 41;
};

class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmost;
    QList<RunningApplication> activated;
    QList<QUrl> opened;

    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    void activate(const RunningApplication& application) override { activated << application; }
    void openURL(const QUrl& url) override { opened << url; }
};

class FakeKeystrokeSender final : public PasteKeystrokeSender {
public:
    int sent = 0;
    void sendPasteKeystroke() override { ++sent; }
};

class FakeTrust final : public AccessibilityTrust {
public:
    bool trusted = true;
    bool isTrusted() override { return trusted; }
};
