// The yardstick for the converter's start-up: the same window and controls, opening centred,
// written straight against Qt with none of the program's own layers.
// The layout is copied on purpose: a fair baseline builds the same window without the program.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>

// Builds the window with plain Qt calls: four small lambdas create the labels, edits, buttons and
// check boxes as children of one fixed-size window, which is then centred, shown and run until it
// closes. The window is declared after the QApplication and so is destroyed before it, taking its
// children along.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // CustomizeWindowHint drops the default decorations, so only the hints listed here apply and
    // there is no maximize button.
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                Qt::WindowMinimizeButtonHint);
    window.setWindowTitle(QStringLiteral("QJ converter Mervax v1.2 (Demo)"));
    window.setFixedSize(317, 179);
    QFont font(QStringLiteral("Liberation Sans"));
    // Eleven pixels, to match the font height of -11 in the converter's table.
    font.setPixelSize(11);
    window.setFont(font);

    const auto label = [&](int x, int y, const char* text) {
        auto* widget = new QLabel(QString::fromUtf8(text), &window);
        widget->move(x, y);
        widget->resize(widget->sizeHint());
    };
    const auto edit = [&](int y) {
        auto* widget = new QLineEdit(&window);
        widget->setGeometry(8, y, 265, 21);
        widget->setEnabled(false);
    };
    const auto button = [&](int x, int y, int w, const char* text, bool enabled) {
        auto* widget = new QPushButton(QString::fromUtf8(text), &window);
        widget->setGeometry(x, y, w, 25);
        widget->setEnabled(enabled);
    };
    const auto check = [&](int y, const char* text) {
        auto* widget = new QCheckBox(QString::fromUtf8(text), &window);
        widget->setGeometry(8, y, 17, 17);
        widget->setChecked(true);
        widget->setEnabled(false);
    };
    // Qt's default tab order is the order of creation, so these calls follow the table's tabOrder:
    // the edits are 0 and 1, the exit button 2, and so on to the convert button at 8. Reordering
    // them changes keyboard navigation. The labels take no focus and come last.
    edit(80);
    edit(120);
    button(200, 144, 65, "ВЫХОД", true);
    button(280, 80, 25, "...", true);
    button(280, 120, 25, "...", false);
    auto* bar = new QProgressBar(&window);
    bar->setGeometry(176, 104, 105, 15);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    check(16, "CheckBox3");
    check(40, "CheckBox1");
    button(8, 144, 105, "конвертировать", true);
    label(8, 0, "1. Выбери режим сохранения файла");
    label(40, 16, "Удалить исходный файл");
    label(40, 40, "Создать имя файла автоматически");
    label(8, 64, "2. Выбери файл для конвертирования");
    label(8, 104, "3. Выбери файл для сохранения");

    // Opens centred, as the converter's window does.
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           window.screen()->availableGeometry()));
    window.show();
    return QApplication::exec();
}
