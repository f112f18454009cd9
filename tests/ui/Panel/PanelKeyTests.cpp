// The panel's keys as a user presses them: the key table acts before the search field, whatever
// the modifiers, except while an input method is composing.
#include "PanelUiFixture.h"

#include <QInputMethodEvent>

namespace {

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelKeys : public PanelUiTest {
protected:
    void SetUp() override {
        store.addText("alpha");
        store.addText("beta");
        store.addText("gamma");
        ASSERT_NO_FATAL_FAILURE(showPanel());
    }

    // Starts or continues a composition in the search field, as an input method does.
    void compose(const QString& preedit, const QString& commit = QString()) {
        QInputMethodEvent event(preedit, {});
        if (!commit.isEmpty())
            event.setCommitString(commit);
        QCoreApplication::sendEvent(searchField(), &event);
    }
};

class CommitKeys : public PanelKeys, public testing::WithParamInterface<KeyCase> {};

TEST_P(CommitKeys, CommitTheHighlightedEntryAfterHidingThePanel) {
    key(Qt::Key_Down);
    key(GetParam().key, GetParam().modifiers);

    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].textContent, "beta");
    EXPECT_FALSE(panelVisibleAtCommit[0]);
    EXPECT_FALSE(monitorInstalledAtCommit[0]);
    EXPECT_FALSE(controller.panel()->isVisible());
    // The key was the panel's: nothing of it reached the field.
    EXPECT_EQ(searchField()->text(), "");
}

INSTANTIATE_TEST_SUITE_P(PanelKeys, CommitKeys,
                         testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier},
                                         KeyCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier},
                                         KeyCase{"ControlReturn", Qt::Key_Return,
                                                 Qt::ControlModifier},
                                         KeyCase{"SuperReturn", Qt::Key_Return, Qt::MetaModifier},
                                         KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
                                         KeyCase{"ShiftKeypadEnter", Qt::Key_Enter,
                                                 Qt::KeypadModifier | Qt::ShiftModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelKeys, ReturnWithoutAMatchKeepsThePanelOpen) {
    QTest::keyClicks(searchField(), "zzz");
    ASSERT_TRUE(model()->items().isEmpty());

    key(Qt::Key_Return);
    key(Qt::Key_Enter, Qt::KeypadModifier);

    EXPECT_TRUE(committed.empty());
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(searchField()->text(), "zzz");
}

TEST_F(PanelKeys, TypedLettersFilterAndReturnCommitsTheFirstMatch) {
    type("ET");

    EXPECT_EQ(searchField()->text(), "ET");
    EXPECT_EQ(model()->query(), "ET");
    key(Qt::Key_Return);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].textContent, "beta");
}

TEST_F(PanelKeys, EscapeHidesWithoutCommittingAndKeepsTheQueryUntilTheNextShow) {
    QTest::keyClicks(searchField(), "al");
    key(Qt::Key_Escape, Qt::ShiftModifier);

    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_FALSE(controller.keyMonitorInstalled());
    EXPECT_TRUE(committed.empty());
    EXPECT_EQ(model()->query(), "al");

    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(model()->query(), "");
    EXPECT_EQ(searchField()->text(), "");
    EXPECT_EQ(model()->items().size(), 3);
}

TEST_F(PanelKeys, ArrowsMoveTheHighlightAndWrapWhateverTheModifiers) {
    const std::vector<std::pair<KeyCase, qint64>> steps = {
        {{"Down", Qt::Key_Down, Qt::NoModifier}, 1},
        {{"AltDown", Qt::Key_Down, Qt::AltModifier}, 2},
        {{"ShiftDown", Qt::Key_Down, Qt::ShiftModifier}, 0},
        {{"ControlUp", Qt::Key_Up, Qt::ControlModifier}, 2},
        {{"Up", Qt::Key_Up, Qt::NoModifier}, 1},
        // The keypad's arrows, with Num Lock off.
        {{"KeypadDown", Qt::Key_Down, Qt::KeypadModifier}, 2},
        {{"KeypadUp", Qt::Key_Up, Qt::KeypadModifier}, 1},
    };
    for (const auto& [step, expected] : steps) {
        key(step.key, step.modifiers);
        EXPECT_EQ(model()->selectedIndex(), expected) << step.name;
    }
    EXPECT_TRUE(controller.panel()->isVisible());
}

TEST_F(PanelKeys, OtherKeysReachTheSearchField) {
    QTest::keyClicks(searchField(), "gam ");
    key(Qt::Key_Backspace);
    key(Qt::Key_Left);
    key(Qt::Key_X);
    EXPECT_EQ(searchField()->text(), "gaxm");
}

TEST_F(PanelKeys, WhileAnInputMethodComposesEveryKeyGoesToTheField) {
    compose("g");
    ASSERT_TRUE(view()->hasMarkedText());

    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    key(Qt::Key_Down);

    EXPECT_TRUE(committed.empty());
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(model()->selectedIndex(), 0);

    // Once the composition is committed, the keys are the panel's again.
    compose(QString(), "gam");
    EXPECT_FALSE(view()->hasMarkedText());
    EXPECT_EQ(model()->query(), "gam");
    key(Qt::Key_Return);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].textContent, "gamma");
}

TEST_F(PanelKeys, KeysOfOtherWindowsAreLeftAlone) {
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_TRUE(controller.keyMonitorInstalled());
    QTest::keyClick(&other, Qt::Key_Return);
    QTest::keyClick(&other, Qt::Key_Down);
    QTest::keyClicks(&other, "ab");
    EXPECT_TRUE(committed.empty());
    EXPECT_EQ(model()->selectedIndex(), 0);
    EXPECT_EQ(other.text(), "ab");
}

} // namespace
