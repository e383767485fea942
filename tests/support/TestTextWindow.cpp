// A small window of another process for the X11 tests: one text field that has the focus.
// It prints "text:<content>" on every change and "key:Escape" when Escape reaches it. Commands on
// its standard input, one a line: "clipboard" prints what the clipboard offers
// ("clipboard-text:..." and "clipboard-image:WxH"); "own-clipboard" puts the text "held by another
// application" and a 9x4 image there, then prints "owned".
//
// Options: --title <window title> --text <initial text> --select (select all of it)
//          --icon <image file> (the window's icon)

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

class EscapeReporter : public QObject {
public:
    explicit EscapeReporter(QTextStream& out)
        : m_out(out) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_out << "key:Escape" << Qt::endl;
        return false;
    }

private:
    QTextStream& m_out;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption title(QStringLiteral("title"), {}, QStringLiteral("title"));
    const QCommandLineOption text(QStringLiteral("text"), {}, QStringLiteral("text"));
    const QCommandLineOption select(QStringLiteral("select"));
    const QCommandLineOption icon(QStringLiteral("icon"), {}, QStringLiteral("file"));
    parser.addOptions({title, text, select, icon});
    parser.process(app);

    QTextStream out(stdout);
    QLineEdit field;
    EscapeReporter reporter(out);
    field.installEventFilter(&reporter);
    field.setWindowTitle(parser.value(title));
    if (parser.isSet(icon))
        field.setWindowIcon(QIcon(parser.value(icon)));
    field.setText(parser.value(text));
    if (parser.isSet(select))
        field.selectAll();
    QObject::connect(&field, &QLineEdit::textChanged,
                     [&](const QString& value) { out << "text:" << value << Qt::endl; });
    field.resize(400, 60);
    field.show();
    field.activateWindow();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            app.quit();
            return;
        }
        if (QByteArray(buffer, count).startsWith("own-clipboard")) {
            QImage image(9, 4, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            auto* data = new QMimeData;
            data->setText(QStringLiteral("held by another application"));
            data->setImageData(image);
            QGuiApplication::clipboard()->setMimeData(data);
            out << "owned" << Qt::endl;
            return;
        }
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        out << "clipboard-text:" << (data ? data->text() : QString()) << Qt::endl;
        const QImage image =
            data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
        out << "clipboard-image:" << image.width() << "x" << image.height() << Qt::endl;
    });
    out << "ready" << Qt::endl;
    return app.exec();
}
