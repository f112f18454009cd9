// Another X client for the end-to-end tests, in one of two roles:
//   target             a window with a text field that has the focus; prints "TEXT:<text>" on
//                      stdout whenever the field's text changes.
//   secret <text>      owns the clipboard with <text> and the password manager's "secret" hint
//                      (two targets, which xclip cannot offer); prints "OWNED" once it does.
// Either runs until it is killed.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString role = arguments.value(1);

    if (role == "secret" && arguments.size() == 3) {
        auto* mime = new QMimeData;
        mime->setText(arguments[2]);
        mime->setData("x-kde-passwordManagerHint", "secret");
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        say("OWNED");
        return app.exec();
    }

    if (role == "target") {
        // The class part of WM_CLASS, which the workspace reports as the identifier.
        QApplication::setApplicationName("QuillbankPasteTarget");
        QWidget window;
        window.setWindowTitle("Paste target");
        auto* field = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        QObject::connect(field, &QLineEdit::textChanged,
                         [](const QString& text) { say("TEXT:" + text); });
        window.resize(400, 80);
        window.show();
        window.activateWindow();
        field->setFocus();
        return app.exec();
    }

    std::fputs("usage: capture_e2e_helper target | secret <text>\n", stderr);
    return 2;
}
