// WindowHost: the Qt widget behind the Window. Event handlers translate Qt's logical positions
// and sizes into physical pixels (× devicePixelRatioF) and call the Window's handlers in the
// order the window expects; the WindowServices calls map onto QWidget, QWindow, QTimer,
// QFileDialog, QMessageBox, QClipboard and QDesktopServices.
#include "window/WindowHost.h"

#include "base/Logger.h"
#include "base/PagePrefault.h"
#include "render/D2DContext.h"
#include "render/RenderCoordinator.h"
#include "render/ThreadPlatform.h"
#include "window/FrameTrace.h"
#include "window/NativePath_qt.h"
#include "window/PaletteHost_qt.h"
#include "window/PrintHost_qt.h"
#include "window/Window.h"
// Qt's headers after the program's: Qt defines `slots` and `signals` as macros.
#include "window/KeyTranslation_qt.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

namespace Quillmere {

namespace {

QString ToQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

Qt::Edges EdgesFor(FrameHit hit) {
    switch (hit) {
    case FrameHit::Left:
        return Qt::LeftEdge;
    case FrameHit::Right:
        return Qt::RightEdge;
    case FrameHit::Top:
        return Qt::TopEdge;
    case FrameHit::Bottom:
        return Qt::BottomEdge;
    case FrameHit::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case FrameHit::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case FrameHit::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case FrameHit::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

Qt::CursorShape QtCursor(CursorShape shape) {
    switch (shape) {
    case CursorShape::Hand:
        return Qt::PointingHandCursor;
    case CursorShape::IBeam:
        return Qt::IBeamCursor;
    case CursorShape::ResizeHorizontal:
        return Qt::SizeHorCursor;
    case CursorShape::ResizeVertical:
        return Qt::SizeVerCursor;
    case CursorShape::ResizeDiagonal:
        return Qt::SizeFDiagCursor;
    case CursorShape::ResizeAntiDiagonal:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

std::optional<CursorShape> ResizeCursorFor(FrameHit hit) {
    switch (hit) {
    case FrameHit::Left:
    case FrameHit::Right:
        return CursorShape::ResizeHorizontal;
    case FrameHit::Top:
    case FrameHit::Bottom:
        return CursorShape::ResizeVertical;
    case FrameHit::TopLeft:
    case FrameHit::BottomRight:
        return CursorShape::ResizeDiagonal;
    case FrameHit::TopRight:
    case FrameHit::BottomLeft:
        return CursorShape::ResizeAntiDiagonal;
    default:
        return std::nullopt;
    }
}

// The application icon: the installed theme icon, else the copies built into the program.
QIcon ApplicationIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("quillmere"));
    if (!icon.isNull()) return icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/quillmere.png").arg(size),
                     QSize(size, size));
    return icon;
}

} // namespace

// The widget proper. Everything the Window sees is in physical pixels.
class WindowHost::Widget final : public QWidget {
  public:
    Widget(Window& window, WindowHost& host) : window(window), host(host) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAutoFillBackground(false);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        setWindowTitle(ToQString(kProductName));
        // The icon is set a second after the first frame (see paintEvent): looking it up in
        // the icon theme and handing every size of it to the window system takes 30–60 ms of
        // the UI thread, which would otherwise stand between the first frame and the tiles
        // and thumbnails that arrive just after it.
        // Below this the chrome no longer fits beside a readable page.
        setMinimumSize(kMinimumWidth, kMinimumHeight);
        if (FrameTrace::EnabledByEnvironment()) StartTrace();
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, this,
                         [this](const QString&) { FileOrFolderChanged(); });
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
                         [this](const QString&) { FileOrFolderChanged(); });
    }

    ~Widget() override { JoinBufferPrefault(); }

    Window& window;
    WindowHost& host;
    std::map<int, std::unique_ptr<QTimer>> timers;
    float ratio = 1.0f;   // the ratio the Window was last told about
    bool iconSet = false; // the window's icon is set once the first frame is painted
    static constexpr int kIconDelayMs = 1000;
    bool closed = false;
    bool overFrame = false; // the pointer is over the resize border (resize cursor shown)
    // A press in the caption band not yet handed to the window manager as a move.
    bool captionPressed = false;
    QPointF captionPress;
    static constexpr qreal kDragThreshold = 4.0; // logical pixels
    QRect savedGeometry;                         // placement before fullscreen
    bool savedMaximized = false;
    // The open document's file and its folder. A file replaced by rename or deleted drops out
    // of the watch; the folder's change brings it back once it exists again.
    QFileSystemWatcher watcher;
    QString watchedFile;
    std::thread bufferPrefault; // faults the new window buffer's pages in (PrefaultBuffer)
    // The timing trace and its heartbeat, only while QUILLMERE_FRAME_TRACE is set.
    std::optional<FrameTrace> trace;
    QTimer heartbeat;

    void StartTrace() {
        trace.emplace();
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(FrameTrace::kHeartbeatMs);
        QObject::connect(&heartbeat, &QTimer::timeout, this, [this] { trace->Heartbeat(); });
        heartbeat.start();
        LogInfo("Trace: on, heartbeat every %d ms", FrameTrace::kHeartbeatMs);
    }

    void TraceInput(const char* kind, const QInputEvent* e) {
        if (trace) trace->Input(kind, e->timestamp());
    }

    void FileOrFolderChanged() {
        if (closed || watchedFile.isEmpty()) return;
        if (!watcher.files().contains(watchedFile) && QFileInfo::exists(watchedFile))
            watcher.addPath(watchedFile);
        window.OnFileChanged();
    }

    float Ratio() const { return static_cast<float>(devicePixelRatioF()); }
    void DestroyNative() {
        JoinBufferPrefault();
        destroy();
    }

    // The window's buffer is made at its size before the window is shown, and its pages are
    // faulted in on a thread of its own while the window maps. Otherwise the first frame pays
    // for them, a fault for every 4 KiB of the 5 MB a full-HD-sized window needs (10–15 ms of
    // the UI thread here). The contents are not changed: the first frame paints every pixel.
    // The thread is joined before the first paint writes to the buffer.
    void PrefaultBuffer() {
        QBackingStore* store = backingStore();
        if (!store || closed) return;
        if (store->size() != size()) store->resize(size());
        QPaintDevice* device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image) return;
        const auto* image = static_cast<const QImage*>(device);
        const unsigned char* bits = image->constBits();
        const auto bytes = static_cast<std::size_t>(image->sizeInBytes());
        if (!bits || bytes == 0) return;
        JoinBufferPrefault();
        try {
            bufferPrefault = std::thread([bits, bytes] {
                RunThreadStartHook();
                PrefaultPages(bits, bytes);
            });
        } catch (const std::system_error&) {
            // No thread to spare: the first frame faults the pages in as it paints.
        }
    }

    void JoinBufferPrefault() {
        if (bufferPrefault.joinable()) bufferPrefault.join();
    }

    PointF Physical(QPointF p) const {
        const float r = Ratio();
        return PointF{static_cast<float>(p.x()) * r, static_cast<float>(p.y()) * r};
    }

    std::uint32_t PhysicalWidth() const {
        return static_cast<std::uint32_t>(std::lround(width() * devicePixelRatioF()));
    }
    std::uint32_t PhysicalHeight() const {
        return static_cast<std::uint32_t>(std::lround(height() * devicePixelRatioF()));
    }

    // A change of screen or of its ratio runs the Window's DPI change.
    void CheckRatio() {
        const float r = Ratio();
        if (r == ratio || closed) return;
        ratio = r;
        window.OnDpiChanged(static_cast<std::uint32_t>(std::lround(r * 96.0f)), PhysicalWidth(),
                            PhysicalHeight());
    }

  protected:
    bool event(QEvent* e) override {
        const auto type = static_cast<std::uint32_t>(e->type());
        if (type == WM_TILES_READY || type == WM_THUMBNAIL_READY || type == WM_SEARCH_READY ||
            type == WM_DOCUMENT_PROGRESS || type == WM_TEXT_READY) {
            if (!closed) window.OnMessage(type);
            return true;
        }
        if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
            if (!closed) window.OnActivate();
        }
        return QWidget::event(e);
    }

    void paintEvent(QPaintEvent* e) override {
        if (closed) return;
        // Ended before the buffer is written (it almost always has: mapping the window takes
        // longer).
        JoinBufferPrefault();
        CheckRatio();
        const float r = Ratio();
        const QRect u = e->rect();
        SendQueuedRequests();
        if (trace) trace->FrameStarted();
        window.OnPaint(RectF{static_cast<float>(u.left()) * r, static_cast<float>(u.top()) * r,
                             static_cast<float>(u.right() + 1) * r,
                             static_cast<float>(u.bottom() + 1) * r});
        if (trace) trace->FrameEnded();
        if (!iconSet) {
            iconSet = true;
            QTimer::singleShot(kIconDelayMs, this, [this] { setWindowIcon(ApplicationIcon()); });
        }
    }

    // Requests the toolkit queued for the X server before this paint are sent now rather than
    // with the frame. When the window's buffer was just made (the first frame, a resize), they
    // include a window-sized pixmap that the server fills with zeros, some 30 ms on a slow
    // machine: sent now, that runs while the frame is drawn; sent with the frame, the frame
    // would be shown only after it.
    static void SendQueuedRequests() {
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            xcb_flush(x11->connection());
    }

    // The window draws every pixel in the reading mode's own colours; the application palette
    // (which follows the mode for the toolkit's dialogs) changes nothing in it. Qt would repaint
    // on that change, which would show a mode change before its pages are recoloured.
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::PaletteChange) return;
        QWidget::changeEvent(e);
    }

    void resizeEvent(QResizeEvent*) override {
        if (closed) return;
        CheckRatio();
        window.OnSize(PhysicalWidth(), PhysicalHeight());
    }

    void closeEvent(QCloseEvent* e) override {
        if (closed) {
            e->accept();
            return;
        }
        // Notes that could be saved nowhere make the window ask before it goes.
        if (!window.OnCloseRequest()) {
            e->ignore();
            return;
        }
        e->accept();
        closed = true;
        for (auto& [id, timer] : timers)
            timer->stop();
        window.OnDestroy();
    }

    void keyPressEvent(QKeyEvent* e) override {
        if (closed) return;
        TraceInput("key", e);
        const KeyModifiers mods = TranslateModifiers(e->modifiers());
        const int key = TranslateKey(e->key(), e->modifiers());
        // The key, then its text, routed together by the window.
        const bool taken = window.OnKeyPress(key, mods, e->text().toStdU16String());
        if (taken) {
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }

    // Releases matter only for keys held down (the peek at the original colours); a held key's
    // automatic repeats are not releases.
    void keyReleaseEvent(QKeyEvent* e) override {
        if (closed || e->isAutoRepeat()) return QWidget::keyReleaseEvent(e);
        window.OnKeyRelease(TranslateKey(e->key(), e->modifiers()));
        QWidget::keyReleaseEvent(e);
    }

    // A key held while the window loses the keyboard is never released here.
    void focusOutEvent(QFocusEvent* e) override {
        if (!closed) window.OnKeyboardLost();
        QWidget::focusOutEvent(e);
    }

    // Tab would otherwise move the focus; the window uses it to commit a note.
    bool focusNextPrevChild(bool) override { return false; }

    void wheelEvent(QWheelEvent* e) override {
        if (closed) return;
        TraceInput("wheel", e);
        const PointF p = Physical(e->position());
        const KeyModifiers mods = TranslateModifiers(e->modifiers());
        const QPoint delta = e->angleDelta();
        if (delta.y() != 0) window.OnMouseWheel(delta.y(), mods, p);
        if (delta.x() != 0) window.OnMouseHWheel(delta.x(), mods, p);
        e->accept();
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (closed) return;
        // The mouse's side buttons walk the places jumps left, as in a browser.
        if (e->button() == Qt::BackButton) return window.NavigateBack();
        if (e->button() == Qt::ForwardButton) return window.NavigateForward();
        if (e->button() != Qt::LeftButton) return;
        const PointF p = Physical(e->position());
        const FrameHit hit = window.OnNcHitTest(p);
        if (hit == FrameHit::Caption) {
            // The window manager gets the pointer only once it moves with the button held, so
            // that a double click in the band still arrives (it maximises and restores).
            captionPress = e->position();
            captionPressed = true;
            return;
        }
        if (hit != FrameHit::Client) {
            if (windowHandle()) windowHandle()->startSystemResize(EdgesFor(hit));
            return;
        }
        window.OnLButtonDown(p);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        if (closed) return;
        if (e->button() != Qt::LeftButton) return;
        if (captionPressed) {
            captionPressed = false;
            return;
        }
        window.OnLButtonUp(Physical(e->position()));
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (closed) return;
        if (e->button() != Qt::LeftButton) return;
        const PointF p = Physical(e->position());
        if (window.OnNcHitTest(p) == FrameHit::Caption) {
            captionPressed = false;
            host.ToggleMaximize();
            return;
        }
        mousePressEvent(e); // a second press, as far as the Window is concerned
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (closed) return;
        const PointF p = Physical(e->position());
        if (captionPressed) {
            if ((e->buttons() & Qt::LeftButton) == 0) {
                captionPressed = false;
            } else if ((e->position() - captionPress).manhattanLength() >= kDragThreshold) {
                captionPressed = false;
                if (windowHandle()) windowHandle()->startSystemMove();
            }
            return;
        }
        if (e->buttons() == Qt::NoButton) {
            const auto resize = ResizeCursorFor(window.OnNcHitTest(p));
            if (resize) {
                setCursor(QtCursor(*resize));
                overFrame = true;
            } else if (overFrame) {
                setCursor(Qt::ArrowCursor);
                overFrame = false;
            }
        }
        window.OnMouseMove(p);
    }

    void leaveEvent(QEvent*) override {
        if (!closed) window.OnMouseLeave();
    }

    void dragEnterEvent(QDragEnterEvent* e) override {
        const QMimeData* data = e->mimeData();
        if (!data || !data->hasUrls()) return;
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                e->acceptProposedAction();
                return;
            }
        }
    }

    void dropEvent(QDropEvent* e) override {
        if (closed) return;
        std::vector<std::filesystem::path> paths;
        if (const QMimeData* data = e->mimeData()) {
            for (const QUrl& url : data->urls())
                if (url.isLocalFile()) paths.push_back(LocalFileOfUrl(url));
        }
        e->acceptProposedAction();
        window.OnDropFiles(paths);
    }
};

WindowHost::WindowHost(Window& w) : window(w), widget(std::make_unique<Widget>(w, *this)) {
    window.Bind(this);
}

WindowHost::~WindowHost() = default;

bool WindowHost::Create(int x, int y, int width, int height) {
    widget->setGeometry(x, y, width, height);
    widget->winId(); // the native window exists from here on
    if (QWindow* handle = widget->windowHandle()) {
        Widget* w = widget.get();
        QObject::connect(handle, &QWindow::screenChanged, w, [w](QScreen*) { w->CheckRatio(); });
    }
    if (widget->window.OnCreate() != 0) return false;
    // A hidden widget is sent its size only when shown; the Window is told now, so that a
    // document handed over before the window shows is laid out (and its first screen asked
    // for) at once. The resize sent at show repeats the same size.
    widget->window.OnSize(widget->PhysicalWidth(), widget->PhysicalHeight());
    return true;
}

void WindowHost::Show() {
    widget->PrefaultBuffer();
    widget->show();
    widget->repaint();
}

WindowPlacement WindowHost::Placement() const {
    const bool fullscreen = widget->isFullScreen();
    const bool maximized = fullscreen ? widget->savedMaximized : widget->isMaximized();
    const QRect r = fullscreen && !maximized && widget->savedGeometry.isValid()
                        ? widget->savedGeometry
                        : (maximized ? widget->normalGeometry() : widget->geometry());
    return WindowPlacement{ScreenRect{r.x(), r.y(), r.width(), r.height()}, maximized};
}

std::vector<ScreenRect> WindowHost::ScreenAreas() {
    std::vector<ScreenRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        areas.push_back(ScreenRect{a.x(), a.y(), a.width(), a.height()});
    }
    return areas;
}

void* WindowHost::NativeHandle() const {
    return reinterpret_cast<void*>(widget->winId());
}

bool WindowHost::IsOpen() const {
    return !widget->closed;
}

void WindowHost::Destroy() {
    widget->closed = true;
    for (auto& [id, timer] : widget->timers)
        timer->stop();
    widget->hide();
    widget->DestroyNative();
}

// --- WindowServices ------------------------------------------------------------------------

HResult WindowHost::BindGraphics(D2DContext& context) {
    const HResult hr = context.Init(widget.get());
    widget->ratio = widget->Ratio();
    return hr;
}

void WindowHost::Invalidate() {
    widget->update();
}

void WindowHost::PaintNow() {
    widget->repaint();
}

void WindowHost::StartTimer(int id, int periodMs) {
    auto& timer = widget->timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        Widget* w = widget.get();
        QObject::connect(timer.get(), &QTimer::timeout, w, [w, id] {
            if (!w->closed) w->window.OnTimer(id);
        });
    }
    timer->start(periodMs);
}

void WindowHost::StopTimer(int id) {
    const auto it = widget->timers.find(id);
    if (it != widget->timers.end()) it->second->stop();
}

void WindowHost::PostMessage(std::uint32_t message) {
    // Thread-safe: Qt queues the event for the widget's thread. The host outlives the Window,
    // so workers still running while the Window shuts its pool down post to a live object.
    QCoreApplication::postEvent(widget.get(), new QEvent(static_cast<QEvent::Type>(message)));
}

void WindowHost::SetTitle(const std::u16string& title) {
    widget->setWindowTitle(ToQString(title));
}

void WindowHost::SetCursor(CursorShape shape) {
    // On the resize border the frame's cursor wins over what the page view below asks for.
    if (widget->overFrame) return;
    widget->setCursor(QtCursor(shape));
}

void WindowHost::SetClipboardText(const std::u16string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(text));
}

std::filesystem::path WindowHost::ShowOpenDialog(const std::filesystem::path& folder) {
    const QString path =
        QFileDialog::getOpenFileName(widget.get(), QString(), PathToQString(folder),
                                     QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
    return PathOfQString(path);
}

std::filesystem::path WindowHost::ShowSaveDialog(const std::filesystem::path& folder,
                                                 const std::u16string& suggestedName) {
    QFileDialog dialog(widget.get(), QStringLiteral("Export Notes"));
    if (!folder.empty()) dialog.setDirectory(PathToQString(folder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (!suggestedName.empty()) dialog.selectFile(ToQString(suggestedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return PathOfQString(dialog.selectedFiles().front());
}

void WindowHost::SetInterfaceMode(ReadingMode mode) {
    ApplyApplicationPalette(mode);
}

void WindowHost::ShowWarning(const std::u16string& text, const std::u16string& caption) {
    QMessageBox::warning(widget.get(), ToQString(caption), ToQString(text), QMessageBox::Ok);
}

UnsavedNotesChoice WindowHost::AskAboutUnsavedNotes(const std::u16string& text) {
    QMessageBox box(QMessageBox::Warning, ToQString(kProductName), ToQString(text),
                    QMessageBox::NoButton, widget.get());
    QPushButton* save =
        box.addButton(QStringLiteral("Save Elsewhere\u2026"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("Close Without Notes"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save) return UnsavedNotesChoice::SaveElsewhere;
    if (box.clickedButton() == discard) return UnsavedNotesChoice::Discard;
    return UnsavedNotesChoice::Cancel;
}

std::filesystem::path WindowHost::ShowSaveNotesDialog(const std::u16string& suggestedName) {
    QFileDialog dialog(widget.get(), QStringLiteral("Save Notes"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("Notes Files (*.json)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (!suggestedName.empty()) dialog.selectFile(ToQString(suggestedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return PathOfQString(dialog.selectedFiles().front());
}

void WindowHost::CloseForSignal(int signo) {
    if (widget->closed) return;
    LogInfo("Signal %d received: closing as the close button does", signo);
    widget->closed = true;
    for (auto& [id, timer] : widget->timers)
        timer->stop();
    window.OnDestroy(); // commits the note being typed, saves, ends the loop
}

void WindowHost::WatchFile(const std::filesystem::path& path) {
    QFileSystemWatcher& watcher = widget->watcher;
    if (!watcher.files().isEmpty()) watcher.removePaths(watcher.files());
    if (!watcher.directories().isEmpty()) watcher.removePaths(watcher.directories());
    widget->watchedFile = PathToQString(path);
    if (path.empty()) return;
    if (!watcher.addPath(widget->watchedFile))
        LogWarn("Changes to %s cannot be watched", widget->watchedFile.toUtf8().constData());
    watcher.addPath(QFileInfo(widget->watchedFile).absolutePath());
}

bool WindowHost::OpenUri(const std::u16string& uri) {
    return QDesktopServices::openUrl(QUrl(ToQString(uri)));
}

PrintStart WindowHost::Print(const PrintRequest& request) {
    if (!printHost) printHost = std::make_unique<PrintHost>(widget.get());
    if (printHost->IsPrinting()) return PrintStart::Busy;
    Widget* w = widget.get();
    const bool started = printHost->AskAndPrint(request, [w](const PrintOutcome& outcome) {
        if (!w->closed) w->window.OnPrintFinished(outcome);
    });
    return started ? PrintStart::Started : PrintStart::Declined;
}

void WindowHost::EnterFullscreen() {
    widget->savedMaximized = widget->isMaximized();
    widget->savedGeometry = widget->savedMaximized ? widget->normalGeometry() : widget->geometry();
    widget->showFullScreen();
}

void WindowHost::LeaveFullscreen() {
    if (widget->savedMaximized) {
        widget->showMaximized();
        return;
    }
    widget->showNormal();
    if (widget->savedGeometry.isValid()) widget->setGeometry(widget->savedGeometry);
}

bool WindowHost::IsMaximized() const {
    return widget->isMaximized();
}

void WindowHost::Minimize() {
    widget->showMinimized();
}

void WindowHost::ToggleMaximize() {
    if (widget->isMaximized())
        widget->showNormal();
    else
        widget->showMaximized();
}

void WindowHost::Close() {
    widget->close();
}

void WindowHost::Quit(int exitCode) {
    QCoreApplication::exit(exitCode);
}

} // namespace Quillmere
