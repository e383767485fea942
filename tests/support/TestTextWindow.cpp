// A small window of another process for the X11 tests: one text field that has the focus.
// It prints "text:<content>" on every change, "key:Escape" when Escape reaches it and
// "key:<keys>" for every key pressed with Ctrl and for Shift+Insert ("key:Ctrl+C"). Commands on
// its standard input, one a line: "clipboard" prints what the clipboard offers
// ("clipboard-text:..." and "clipboard-image:WxH"); "own-clipboard" puts the text "held by another
// application" and a 9x4 image there, then prints "owned".
//
// Options: --title <window title> --text <initial text> --select (select all of it)
//          --icon <image file> (the window's icon)
//          --primary (offer the selection as the PRIMARY selection, as a user's selection is)
//          --class <name> (the WM_CLASS class name)
//          --terminal (keys as a terminal takes them: Ctrl+C interrupts and prints
//          "key:interrupt", Ctrl+V pastes nothing, Ctrl+Shift+C copies the selection,
//          Ctrl+Shift+V pastes the clipboard and Shift+Insert the PRIMARY selection)

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

class KeyReporter : public QObject {
public:
    KeyReporter(QLineEdit& field, QTextStream& out, bool terminal)
        : m_field(field)
        , m_out(out)
        , m_terminal(terminal) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            m_out << "key:Escape" << Qt::endl;
            return false;
        }
        const QKeyCombination keys = key->keyCombination();
        if (key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
            key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta)
            return false;
        const bool shiftInsert = keys == QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert);
        if (!(keys.keyboardModifiers() & Qt::ControlModifier) && !shiftInsert)
            return false;
        m_out << "key:" << QKeySequence(keys).toString(QKeySequence::PortableText) << Qt::endl;
        return m_terminal && terminalKey(keys);
    }

private:
    // What a terminal does with the keys; false for keys it leaves to the field.
    bool terminalKey(QKeyCombination keys) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (keys == QKeyCombination(Qt::ControlModifier, Qt::Key_C))
            m_out << "key:interrupt" << Qt::endl;
        else if (keys == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C) &&
                 m_field.hasSelectedText())
            clipboard->setText(m_field.selectedText());
        else if (keys == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V))
            m_field.insert(clipboard->text());
        else if (keys == QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert))
            m_field.insert(clipboard->text(QClipboard::Selection));
        return true;
    }

    QLineEdit& m_field;
    QTextStream& m_out;
    bool m_terminal;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption title(QStringLiteral("title"), {}, QStringLiteral("title"));
    const QCommandLineOption text(QStringLiteral("text"), {}, QStringLiteral("text"));
    const QCommandLineOption select(QStringLiteral("select"));
    const QCommandLineOption icon(QStringLiteral("icon"), {}, QStringLiteral("file"));
    const QCommandLineOption primary(QStringLiteral("primary"));
    const QCommandLineOption windowClass(QStringLiteral("class"), {}, QStringLiteral("name"));
    const QCommandLineOption terminal(QStringLiteral("terminal"));
    parser.addOptions({title, text, select, icon, primary, windowClass, terminal});
    parser.process(app);
    if (parser.isSet(windowClass))
        QCoreApplication::setApplicationName(parser.value(windowClass));

    QTextStream out(stdout);
    QLineEdit field;
    KeyReporter reporter(field, out, parser.isSet(terminal));
    field.installEventFilter(&reporter);
    field.setWindowTitle(parser.value(title));
    if (parser.isSet(icon))
        field.setWindowIcon(QIcon(parser.value(icon)));
    field.setText(parser.value(text));
    if (parser.isSet(select))
        field.selectAll();
    if (parser.isSet(primary))
        QGuiApplication::clipboard()->setText(field.selectedText(), QClipboard::Selection);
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
