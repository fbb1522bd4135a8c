#pragma once
// A white title-less window shown as a child of the main window over a ViewTransparent overlay.
#include "ViewTransparent.h"

#include <QPointer>
#include <QWidget>

class coreWindow : public QWidget {
    Q_OBJECT

public:
    explicit coreWindow(QWidget* parent = nullptr);
    // Run once the interface file has built the window.
    void awakeFromNib();
    // Shows the window over `mainWindow`, with a new overlay on the main window that swallows
    // its clicks. The overlay stays until the caller takes it away (removeOverlay).
    void showWindow(QWidget* mainWindow);
    ViewTransparent* overlay() const { return overlay_; }
    void removeOverlay();
    // The standard close command does nothing: the window's own buttons close it (orderOut).
    void performClose();
    void orderOut();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ViewTransparent> overlay_;
};
