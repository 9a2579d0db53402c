// Draws the program's own pictures (background, logos, application icons,
// control pictures, busy frames, warning sign) at the sizes the forms and the
// style sheets expect, into the folder given as first argument. Run by hand when
// a picture changes; the build uses the committed PNG files, never this tool.
//
//   quu_resource_art <output folder> [<preview file>]
//
// The optional preview file shows every picture over the window background,
// at its own size and enlarged, for a look before committing.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGold(212, 175, 55);
const QColor kDeepGold(162, 134, 41);
const QColor kNavy(16, 27, 41);
const QColor kArrowGrey(60, 62, 66);

const char *const kParatypeFolder = "/usr/share/fonts/truetype/paratype/";

struct Picture
{
    QString name;
    QSize size;
    std::function<void(QPainter &, const QSizeF &)> draw;
};

QString sansFamily;

QFont sansFont(qreal pixelSize, QFont::Weight weight = QFont::Bold, qreal letterSpacingPercent = 100.0)
{
    QFont font(sansFamily);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setLetterSpacing(QFont::PercentageSpacing, letterSpacingPercent);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The largest font of the given weight and spacing whose rendering of text fits
// into box.
QFont fittedFont(const QString &text, const QSizeF &box, QFont::Weight weight, qreal spacing)
{
    qreal size = box.height();
    for (; size > 4; size -= 0.5) {
        const QFont font = sansFont(size, weight, spacing);
        const QRectF bounds = QFontMetricsF(font).tightBoundingRect(text);
        if (bounds.width() <= box.width() && bounds.height() <= box.height())
            return font;
    }
    return sansFont(size, weight, spacing);
}

// Draws text with its ink (not its line box) centred on centre.
void drawCentredText(QPainter &p, const QString &text, const QFont &font, const QPointF &centre, const QColor &colour)
{
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    QPainterPath path;
    path.addText(centre.x() - ink.center().x(), centre.y() - ink.center().y(), font, text);
    p.fillPath(path, colour);
}

// The maker's mark: a ring swept by a short arc, like the search coil of a
// detector, with a gold point at the centre.
void drawMark(QPainter &p, const QPointF &centre, qreal radius, const QColor &ringColour)
{
    p.save();
    const qreal stroke = qMax(1.2, radius * 0.16);
    p.setPen(QPen(ringColour, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal r = radius - stroke / 2;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 120 * 16, 300 * 16);
    const qreal inner = r * 0.52;
    p.setPen(QPen(ringColour, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), 300 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    const qreal dot = radius * 0.2;
    p.drawEllipse(centre, dot, dot);
    p.restore();
}

// Background of the window and of both dialogs: a calm, dark blue-grey with a
// soft light behind the middle of the page and faint rings below it, dark
// enough for white text and gold buttons everywhere.
void drawBackground(QPainter &p, const QSizeF &s)
{
    QLinearGradient base(0, 0, 0, s.height());
    base.setColorAt(0.0, QColor(27, 38, 52));
    base.setColorAt(0.55, QColor(17, 25, 36));
    base.setColorAt(1.0, QColor(10, 14, 21));
    p.fillRect(QRectF(QPointF(0, 0), s), base);

    QRadialGradient glow(QPointF(s.width() * 0.5, s.height() * 0.38), s.width() * 0.55);
    glow.setColorAt(0.0, QColor(62, 96, 128, 90));
    glow.setColorAt(0.6, QColor(40, 64, 90, 30));
    glow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(QPointF(0, 0), s), glow);

    const QPointF ringCentre(s.width() * 0.5, s.height() * 1.25);
    for (int i = 0; i < 9; ++i) {
        const qreal radius = s.height() * (0.55 + 0.14 * i);
        QColor ring(180, 205, 230, qMax(3, 14 - i));
        p.setPen(QPen(ring, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ringCentre, radius * 1.35, radius);
    }

    QRadialGradient vignette(QPointF(s.width() / 2, s.height() / 2), s.width() * 0.75);
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 110));
    p.fillRect(QRectF(QPointF(0, 0), s), vignette);
}

// The maker's logo: the mark above the word "QUENLAR".
void drawMakerLogo(QPainter &p, const QSizeF &s)
{
    const qreal markRadius = s.height() * 0.27;
    drawMark(p, QPointF(s.width() / 2, markRadius + s.height() * 0.02), markRadius, kWhite);
    const QSizeF textBox(s.width() * 0.96, s.height() * 0.30);
    const QFont font = fittedFont("QUENLAR", textBox, QFont::Bold, 112);
    drawCentredText(p, "QUENLAR", font, QPointF(s.width() / 2, s.height() * 0.80), kWhite);
}

// A brand's wordmark: the mark, a thin gold rule and the brand name in white,
// centred as one group.
void drawWordmark(QPainter &p, const QSizeF &s, const QString &name, const QString &suffix = {})
{
    const qreal markRadius = s.height() * 0.38;
    const qreal gap = s.height() * 0.22;
    const qreal textHeight = s.height() * 0.58;
    const qreal maxTextWidth = s.width() - 2 * markRadius - 2 * gap - s.height() * 0.1;
    const QFont font = fittedFont(name + suffix, QSizeF(maxTextWidth, textHeight), QFont::Bold, 112);
    const QFontMetricsF metrics(font);
    const qreal nameWidth = metrics.horizontalAdvance(name);
    QFont suffixFont = font;
    suffixFont.setWeight(QFont::Normal);
    const qreal suffixWidth = suffix.isEmpty() ? 0 : QFontMetricsF(suffixFont).horizontalAdvance(suffix);
    const qreal groupWidth = 2 * markRadius + 2 * gap + nameWidth + suffixWidth;
    const qreal left = (s.width() - groupWidth) / 2;
    const qreal midY = s.height() / 2;

    drawMark(p, QPointF(left + markRadius, midY), markRadius, kWhite);
    p.fillRect(QRectF(left + 2 * markRadius + gap * 0.9, midY - s.height() * 0.3, qMax(1.0, s.height() * 0.03),
                      s.height() * 0.6),
               kGold);

    const QRectF ink = metrics.tightBoundingRect(name + suffix);
    const qreal baseline = midY - ink.center().y();
    const qreal textLeft = left + 2 * markRadius + 2 * gap;
    QPainterPath path;
    path.addText(textLeft, baseline, font, name);
    p.fillPath(path, kWhite);
    if (!suffix.isEmpty()) {
        QPainterPath suffixPath;
        suffixPath.addText(textLeft + nameWidth, baseline, suffixFont, suffix);
        p.fillPath(suffixPath, kGold);
    }
}

// An application icon without background: a dark disc with a gold rim and a
// white upward arrow rising out of a device tray; the brand's short label sits
// below the arrow when given.
void drawAppIcon(QPainter &p, const QSizeF &s, const QString &label, const QColor &rim)
{
    const qreal w = s.width();
    const QPointF centre(w / 2, w / 2);
    const qreal radius = w * 0.46;

    p.setPen(Qt::NoPen);
    QRadialGradient shadow(centre + QPointF(0, w * 0.015), radius * 1.06);
    shadow.setColorAt(0.9, QColor(0, 0, 0, 90));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.drawEllipse(centre + QPointF(0, w * 0.015), radius * 1.06, radius * 1.06);

    QLinearGradient disc(0, centre.y() - radius, 0, centre.y() + radius);
    disc.setColorAt(0.0, QColor(44, 62, 84));
    disc.setColorAt(1.0, kNavy);
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rim, w * 0.035));
    p.drawEllipse(centre, radius - w * 0.018, radius - w * 0.018);

    const bool labelled = !label.isEmpty();
    const qreal arrowTop = centre.y() - radius * (labelled ? 0.62 : 0.58);
    const qreal arrowBottom = centre.y() + radius * (labelled ? 0.12 : 0.30);
    const qreal shaft = w * 0.075;
    const qreal head = w * 0.34;
    const qreal headHeight = head * 0.62;
    QPainterPath arrow;
    arrow.moveTo(centre.x(), arrowTop);
    arrow.lineTo(centre.x() + head / 2, arrowTop + headHeight);
    arrow.lineTo(centre.x() + shaft / 2, arrowTop + headHeight);
    arrow.lineTo(centre.x() + shaft / 2, arrowBottom);
    arrow.lineTo(centre.x() - shaft / 2, arrowBottom);
    arrow.lineTo(centre.x() - shaft / 2, arrowTop + headHeight);
    arrow.lineTo(centre.x() - head / 2, arrowTop + headHeight);
    arrow.closeSubpath();
    p.setPen(QPen(kWhite, w * 0.012, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kWhite);
    p.drawPath(arrow);

    // The tray the arrow rises from.
    const qreal trayWidth = w * 0.40;
    const qreal trayY = arrowBottom + w * 0.035;
    QPainterPath tray;
    tray.moveTo(centre.x() - trayWidth / 2, trayY - w * 0.06);
    tray.lineTo(centre.x() - trayWidth / 2, trayY);
    tray.lineTo(centre.x() + trayWidth / 2, trayY);
    tray.lineTo(centre.x() + trayWidth / 2, trayY - w * 0.06);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rim, w * 0.04, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tray);

    if (labelled) {
        const QFont font = fittedFont(label, QSizeF(radius * 1.1, w * 0.13), QFont::Bold, 108);
        drawCentredText(p, label, font, QPointF(centre.x(), centre.y() + radius * 0.55), kWhite);
    }
}

// "i" in a ring: the about button.
void drawAbout(QPainter &p, const QSizeF &s)
{
    const qreal w = s.width();
    p.setPen(QPen(kWhite, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(0.65, 0.65, w - 1.3, w - 1.3));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(w / 2, w * 0.29), 1.1, 1.1);
    p.drawRoundedRect(QRectF(w / 2 - 1.0, w * 0.42, 2.0, w * 0.36), 0.6, 0.6);
}

// Three dots: the more-options button.
void drawMoreOptions(QPainter &p, const QSizeF &s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    const qreal d = s.height();
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(i * (s.width() - d) / 2, 0, d, d));
}

// A chevron pointing down (expand) or up (collapse), for the combo box's light
// face and the dialogs' scroll bars.
void drawChevron(QPainter &p, const QSizeF &s, bool down)
{
    const qreal pen = 2.2;
    const qreal top = pen / 2 + 0.6;
    const qreal bottom = s.height() - pen / 2 - 0.6;
    QPainterPath path;
    if (down) {
        path.moveTo(pen / 2 + 0.5, top);
        path.lineTo(s.width() / 2, bottom);
        path.lineTo(s.width() - pen / 2 - 0.5, top);
    } else {
        path.moveTo(pen / 2 + 0.5, bottom);
        path.lineTo(s.width() / 2, top);
        path.lineTo(s.width() - pen / 2 - 0.5, bottom);
    }
    p.setPen(QPen(kArrowGrey, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Busy frame n of 3: three bars; bar n is lit white, the one before it (the
// way the light came from) glows gold, the third is faint.
void drawBusyFrame(QPainter &p, const QSizeF &s, int lit)
{
    const int bars = 3;
    const qreal gap = 7;
    const qreal barWidth = (s.width() - gap * (bars - 1)) / bars;
    const qreal barHeight = 6;
    const qreal y = (s.height() - barHeight) / 2;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < bars; ++i) {
        QColor colour(255, 255, 255, 50);
        QRectF bar(i * (barWidth + gap), y, barWidth, barHeight);
        if (i == lit) {
            colour = kWhite;
            bar.adjust(0, -1.5, 0, 1.5);
        } else if (i == (lit + bars - 1) % bars) {
            colour = QColor(kGold.red(), kGold.green(), kGold.blue(), 170);
        }
        p.setBrush(colour);
        p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    }
}

// The warning sign set inline before the version warnings (red text on the
// dark page): an amber triangle with a dark exclamation mark.
void drawWarning(QPainter &p, const QSizeF &s)
{
    const qreal w = s.width();
    QPainterPath triangle;
    triangle.moveTo(w / 2, 1.2);
    triangle.lineTo(w - 0.8, w - 1.6);
    triangle.lineTo(0.8, w - 1.6);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(242, 176, 30), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(242, 176, 30));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawRoundedRect(QRectF(w / 2 - 1.1, w * 0.33, 2.2, w * 0.33), 0.9, 0.9);
    p.drawEllipse(QPointF(w / 2, w * 0.77), 1.25, 1.25);
}

std::vector<Picture> pictures()
{
    using namespace std::placeholders;
    const QColor blue(60, 140, 210);
    const QColor teal(40, 170, 160);
    return {
        {"QYE-Updater-BG-50pct.png", {1200, 800}, drawBackground},
        {"QYE-logo.png", {134, 67}, drawMakerLogo},
        {"QYE-logo-small.png", {95, 48}, drawMakerLogo},
        {"VTQ-logo.png", {482, 66}, [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "VORANTE"); }},
        {"KWL-logo.png", {482, 66}, [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "KELVARIN"); }},
        {"TF9-logo.png", {173, 66}, [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "TF9"); }},
        {"Spindrale-logo.png", {290, 66}, [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "SPINDRALE"); }},
        {"duskmere_saver_logo_white.png", {308, 46},
         [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "DUSKMERE", " SAVER"); }},
        {"K-BOLDA-PRO-logo.png", {290, 66},
         [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "K-BOLDA", " PRO"); }},
        {"QY-26-logo.png", {290, 66}, [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "QY26"); }},
        {"brimmet-logo.png", {400, 66}, [](QPainter &p, const QSizeF &s) { drawWordmark(p, s, "BRIMMET"); }},
        {"Quenlar-update-App-Icon-No-BG.png", {256, 256},
         [](QPainter &p, const QSizeF &s) { drawAppIcon(p, s, {}, kGold); }},
        {"Kelvarin-update-App-Icon-No-BG.png", {256, 256},
         [blue](QPainter &p, const QSizeF &s) { drawAppIcon(p, s, "KELVARIN", blue); }},
        {"Spindrale-update-App-Icon-No-BG.png", {1024, 1024},
         [teal](QPainter &p, const QSizeF &s) { drawAppIcon(p, s, "SPINDRALE", teal); }},
        {"QY26-update-App-Icon-No-BG.png", {1024, 1024},
         [](QPainter &p, const QSizeF &s) { drawAppIcon(p, s, "QY26", kGold); }},
        {"about.png", {15, 15}, drawAbout},
        {"more-options.png", {20, 4}, drawMoreOptions},
        {"expand-list-arrow.png", {14, 9}, [](QPainter &p, const QSizeF &s) { drawChevron(p, s, true); }},
        {"collapse-list-arrow.png", {14, 9}, [](QPainter &p, const QSizeF &s) { drawChevron(p, s, false); }},
        {"busy-1.png", {74, 9}, [](QPainter &p, const QSizeF &s) { drawBusyFrame(p, s, 0); }},
        {"busy-2.png", {74, 9}, [](QPainter &p, const QSizeF &s) { drawBusyFrame(p, s, 1); }},
        {"busy-3.png", {74, 9}, [](QPainter &p, const QSizeF &s) { drawBusyFrame(p, s, 2); }},
        {"Warning-19.png", {19, 19}, drawWarning},
    };
}

QImage render(const Picture &picture)
{
    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    picture.draw(painter, QSizeF(picture.size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Every picture at its own size over the background, then enlarged four times
// (small ones) so that edges can be judged; the big ones scaled down to fit.
QImage preview(const std::vector<Picture> &list, const std::vector<QImage> &images)
{
    QImage sheet(1400, 1500, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(sheet.rect(), images.front());
    int x = 10;
    int y = 10;
    int rowHeight = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const QImage &image = images[i];
        const int zoom = image.width() <= 80 ? 4 : 1;
        QSize shown = image.size() * zoom;
        if (shown.width() > 300)
            shown.scale(300, 300, Qt::KeepAspectRatio);
        const bool big = shown != image.size() * zoom;
        const int own = big ? 0 : image.width() + 10;
        const int need = own + shown.width();
        if (x + need > sheet.width() - 10) {
            x = 10;
            y += rowHeight + 16;
            rowHeight = 0;
        }
        if (!big)
            p.drawImage(QPoint(x, y), image);
        p.setRenderHint(QPainter::SmoothPixmapTransform, zoom == 1);
        if (zoom > 1 || big)
            p.drawImage(QRect(QPoint(x + own, y), shown), image);
        x += (zoom > 1 || big ? need : image.width()) + 24;
        rowHeight = qMax(rowHeight, qMax(image.height(), shown.height()));
    }
    p.end();
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [<preview file>]\n", argv[0]);
        return 2;
    }
    for (const char *file : {"PTS55F.ttf", "PTS75F.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString(kParatypeFolder) + file);
        if (id < 0) {
            std::fprintf(stderr, "cannot load %s%s (install fonts-paratype)\n", kParatypeFolder, file);
            return 1;
        }
        sansFamily = QFontDatabase::applicationFontFamilies(id).value(0);
    }

    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::vector<Picture> list = pictures();
    std::vector<QImage> images;
    for (const Picture &picture : list) {
        images.push_back(render(picture));
        if (!images.back().save(out.filePath(picture.name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(picture.name)));
            return 1;
        }
    }
    if (argc > 2 && !preview(list, images).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
