/*
 * Builds the About dialog: the brand icon, two radio buttons in the licence frame that each load
 * one licence file into the text box, and the application's display name and version. On every
 * resize, scaleIconToFit sizes the icon in device pixels for the label's current size.
 */
#include "ui/about_dialog.h"

#include "ui/branding.h"
#include "ui_about_dialog.h"

#include <QFile>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

constexpr char kQtLicencePath[] = ":/LICENSE-qt";
constexpr char kOpenSslLicencePath[] = ":/OpenSSL License.txt";

} // namespace

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent), ui(new Ui_AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    iconPixmap.load(QString::fromLatin1(fwup::currentBranding.appIcon));

    auto *licenceItems = new QVBoxLayout;

    // The radio buttons share the frame as parent, so picking one unpicks the other.
    auto *qtButton = new QRadioButton(QStringLiteral("Qt"));
    // The Qt licence is decoded as Latin-1 and OpenSSL's as UTF-8.
    connect(qtButton, &QRadioButton::clicked, this,
            [this] { showLicenceText(QString::fromLatin1(kQtLicencePath), QStringConverter::Latin1); });
    // click() checks the button and emits clicked, so the Qt licence is shown when the dialog
    // opens.
    qtButton->click();
    licenceItems->addWidget(qtButton);

    auto *openSslButton = new QRadioButton(QStringLiteral("OpenSSL"));
    connect(openSslButton, &QRadioButton::clicked, this,
            [this] { showLicenceText(QString::fromLatin1(kOpenSslLicencePath), QStringConverter::Utf8); });
    licenceItems->addWidget(openSslButton);

    // The vertically expanding spacer keeps both buttons at the top of the frame.
    licenceItems->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));
    ui->licenceItemsFrame->setLayout(licenceItems);

    ui->appNameLabel->setText(QGuiApplication::applicationDisplayName());
    ui->appVersionLabel->setText(QCoreApplication::applicationVersion());
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::showLicenceText(const QString &path, QStringConverter::Encoding encoding)
{
    // Cleared first, so that a file that fails to open leaves the box empty rather than showing
    // the previous licence.
    ui->selectedCreditsTextEdit->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringDecoder decode(encoding);
    ui->selectedCreditsTextEdit->setPlainText(decode(file.readAll()));
}

void AboutDialog::resizeEvent(QResizeEvent *event)
{
    ui->appIconLabel->setPixmap(scaleIconToFit(iconPixmap, ui->appIconLabel->size(), devicePixelRatioF()));
    QDialog::resizeEvent(event);
}

QPixmap scaleIconToFit(const QPixmap &icon, const QSize &box, qreal devicePixelRatio)
{
    if (icon.isNull())
        return {};
    // For example, a 100x50 box at ratio 2 scales the icon to fit within 200x100 device pixels;
    // with its ratio set to 2, the pixmap is drawn at 100x50.
    QPixmap scaled = icon.scaled(box * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}
