#include "coreWindow.h"

#include "ViewTransparent.h"

#include <QCloseEvent>
#include <QPainter>

coreWindow::coreWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

void coreWindow::awakeFromNib() {
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    // No title bar and no zoom, minimise or close buttons; the window cannot be dragged.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void coreWindow::showWindow(QWidget* mainWindow) {
    if (!mainWindow) {
        show();
        return;
    }
    auto* overlay = new ViewTransparent(mainWindow);
    overlay->setGeometry(0, 0, mainWindow->width(), mainWindow->height());
    overlay->show();
    overlay->raise();
    overlay_ = overlay;
    // A child window of the main window, ordered above it at the normal level.
    const Qt::WindowFlags flags = windowFlags() & ~Qt::WindowStaysOnTopHint;
    if (parentWidget() != mainWindow) setParent(mainWindow, flags);
    adjustSize();
    const QRect frame = mainWindow->frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    setFocus();
}

void coreWindow::removeOverlay() {
    if (overlay_) {
        overlay_->hide();
        overlay_->deleteLater();
    }
    overlay_ = nullptr;
}

void coreWindow::performClose() {}

void coreWindow::orderOut() { hide(); }

void coreWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

// A hairline frame: the window has no title bar to set it apart.
void coreWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(0xC9, 0xCE, 0xD4));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
