#pragma once
#include "WhiteLabelButton.h"

// Layer-styled buttons of the error-report pages: tag 111 is the primary look.
class ErrorPageBtn : public WhiteLabelButton {
    Q_OBJECT

public:
    explicit ErrorPageBtn(QWidget* parent = nullptr);
    void awakeFromNib() override;
    void createTrackingArea();
    int trackingOptions() const { return trackingOptions_; }
    void mouseEntered();
    void mouseExited();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int trackingOptions_ = 0;
};
