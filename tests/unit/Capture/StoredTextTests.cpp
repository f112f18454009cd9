// A copied text goes from the clipboard's bytes to the database without a UTF-16 copy; what lands
// in the database, and the hash that finds it again, must stay what they were while the text
// went through a QString: older histories de-duplicate against it.
#include "../Storage/RawDatabase.h"
#include "Capture/PasteboardClassifier.h"
#include "Platform/ClipboardText.h"
#include "TempHistoryStore.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

TEST(StoredText, IsStoredAndHashedAsTheDecodedTextWasBefore) {
    struct Case {
        const char* name;
        QByteArray offered;
        bool latin1;
    };
    const std::vector<Case> cases = {
        {"non-ASCII UTF-8", "olá, café ✓ \xF0\x9F\x98\x80\n", false},
        {"invalid UTF-8", "ol\xC3 \xFF caf\xE9 \xED\xA0\x80 end \xE2\x82", false},
        {"a byte order mark", "\xEF\xBB\xBFmarked \xEF\xBB\xBF inside", false},
        {"Latin-1", "caf\xE9 \xE0 la carte", true},
    };
    TempHistoryStore temp;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the reader handed on before: a QString, stored and hashed in its UTF-8 form.
        const QString before =
            c.latin1 ? QString::fromLatin1(c.offered) : QString::fromUtf8(c.offered);
        const QByteArray storedBefore = before.toUtf8();

        PasteboardSnapshot snapshot;
        snapshot.string =
            c.latin1 ? ClipboardText::fromLatin1(c.offered) : ClipboardText::fromUtf8(c.offered);
        const std::optional<NewClip> clip =
            PasteboardClassifier().classify(snapshot, QStringLiteral("org.example.editor"));
        ASSERT_TRUE(clip);
        const QString id = temp.store->addAndEnforceLimit(*clip, now, 500);

        RawDatabase raw(temp.folder.filePath("quillbank.sqlite"));
        EXPECT_EQ(raw.value(QStringLiteral("SELECT typeof(textContent), hex(textContent), "
                                           "contentHash, sizeBytes FROM clipboardItem "
                                           "WHERE id = '%1'")
                                .arg(id)),
                  QStringLiteral("text|%1|%2|%3")
                      .arg(QString::fromLatin1(storedBefore.toHex().toUpper()),
                           PasteboardClassifier::sha256Hex(storedBefore))
                      .arg(storedBefore.size()));
        EXPECT_EQ(temp.store->item(id)->textContent, before);
    }
}
