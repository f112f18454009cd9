// The question before the whole history goes: its wording for one entry and for several in both
// languages, and a window of fixed size without a maximise or minimise button.
#include "App/ClearHistoryPrompt.h"
#include "Localization/LocalizationManager.h"

#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

TEST(ClearHistoryPrompt, NamesTheCountInTheSingularOrPluralAndCannotBeResized) {
    struct Case {
        AppLanguage language;
        qint64 count;
        QString question;
    };
    const Case cases[] = {
        {AppLanguage::english, 1, "Remove 1 entry?"},
        {AppLanguage::english, 3, "Remove all 3 entries?"},
        {AppLanguage::portuguese, 1, "Remover 1 entrada?"},
        {AppLanguage::portuguese, 3, "Remover todas as 3 entradas?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        LocalizationManager::shared().setLanguage(c.language);
        QPointer<QMessageBox> box = ClearHistoryPrompt::open(c.count, {});
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_EQ(box->text(), c.question);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_EQ(box->minimumSize(), box->maximumSize());
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(box);
    }
}
