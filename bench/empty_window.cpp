// The floor a Qt reader's launch stands on: an application object and one window of the
// reader's default size (80 % × 82 % of the primary screen, centred), filled with one colour on
// its first paint, and nothing else. Timed with the same tools as the reader, it tells how
// much of the reader's launch is the toolkit's own and how much is the reader's work. Takes
// (and ignores) a file argument so that the timing scripts can start it as they start a
// viewer. Run by hand:
//   ../shared/tools/viewer-timing.sh -n 3 PDF build/bench/empty_window
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class FilledWindow : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x1F, 0x1F, 0x24));
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    const int width = static_cast<int>(static_cast<float>(area.width()) * 0.8f);
    const int height = static_cast<int>(static_cast<float>(area.height()) * 0.82f);
    FilledWindow window;
    window.setGeometry(area.x() + (area.width() - width) / 2,
                       area.y() + (area.height() - height) / 2, width, height);
    window.show();
    return QApplication::exec();
}
