#include "ui/activity_indicator.h"

#include "ui_activity_indicator.h"

#include <QCoreApplication>
#include <QPixmap>

#include <array>
#include <memory>

namespace fwup {
namespace {

// The three pictures, loaded on first use. They are released when the
// application object goes, not at static destruction, when pixmaps may no
// longer be destroyed safely.
std::unique_ptr<std::array<QPixmap, ActivityIndicator::kFrameCount>> &framePixmaps()
{
    static std::unique_ptr<std::array<QPixmap, ActivityIndicator::kFrameCount>> pixmaps;
    return pixmaps;
}

void releaseFramePixmaps()
{
    framePixmaps().reset();
}

} // namespace

ActivityIndicator::ActivityIndicator(QWidget *parent) : QWidget(parent), ui(new Ui_ActivityIndicator)
{
    ui->setupUi(this);
    startTimer(kFrameIntervalMs, Qt::CoarseTimer);
}

ActivityIndicator::~ActivityIndicator()
{
    delete ui;
}

int ActivityIndicator::frame() const
{
    return frame_;
}

const QPixmap &ActivityIndicator::framePixmap(int index)
{
    auto &pixmaps = framePixmaps();
    if (!pixmaps) {
        pixmaps = std::make_unique<std::array<QPixmap, kFrameCount>>();
        qAddPostRoutine(releaseFramePixmaps);
    }
    QPixmap &pixmap = (*pixmaps)[static_cast<std::size_t>(index)];
    if (pixmap.isNull())
        pixmap.load(QStringLiteral(":/busy-%1.png").arg(index + 1));
    return pixmap;
}

void ActivityIndicator::timerEvent(QTimerEvent *)
{
    frame_ = (frame_ + 1) % kFrameCount;
    ui->label->setPixmap(framePixmap(frame_));
}

} // namespace fwup
