#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringConverter>

class QResizeEvent;
class QSize;
class QString;
class Ui_AboutDialog;

// The modal "About" dialog: the brand's application icon, the application's
// display name and version, and the licence texts of the toolkit and of
// OpenSSL, one at a time, picked from a list of two buttons. The caller sets the
// window title.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    AboutDialog(const AboutDialog &) = delete;
    AboutDialog &operator=(const AboutDialog &) = delete;

    // Replaces the licence box's text by the file at path decoded with
    // encoding; a file that cannot be read leaves the box empty.
    void showLicenceText(const QString &path, QStringConverter::Encoding encoding);

protected:
    // Scales the icon to the icon label's new size, keeping its proportions.
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui_AboutDialog *ui;
    QPixmap iconPixmap;
};

// icon scaled down or up to fit box (in device-independent pixels), keeping its
// proportions, smoothly and with the pixels of a screen of devicePixelRatio, so
// that its small lettering stays legible; a null pixmap for a null icon.
QPixmap scaleIconToFit(const QPixmap &icon, const QSize &box, qreal devicePixelRatio);
