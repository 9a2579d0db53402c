#pragma once

#include <QWidget>

class QPixmap;
class QTimerEvent;
class Ui_ActivityIndicator;

namespace fwup {

// The busy indicator: a strip of three pictures that steps 1, 2, 3, 1, ... on
// every tick of its own timer, from construction to destruction (hiding it does
// not stop the timer).
class ActivityIndicator : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFrameIntervalMs = 400;
    static constexpr int kFrameCount = 3;

    explicit ActivityIndicator(QWidget *parent = nullptr);
    ~ActivityIndicator() override;

    ActivityIndicator(const ActivityIndicator &) = delete;
    ActivityIndicator &operator=(const ActivityIndicator &) = delete;

    // Index (0 to 2) of the picture shown last by a tick; -1 before the first.
    int frame() const;

    // The picture of frame index (0 to 2): ":/busy-1.png" to ":/busy-3.png",
    // loaded once for the process and shared by every indicator.
    static const QPixmap &framePixmap(int index);

protected:
    // Every timer event of the widget is a tick: the next picture is shown.
    void timerEvent(QTimerEvent *event) override;

private:
    Ui_ActivityIndicator *ui;
    int frame_ = -1;
};

} // namespace fwup
