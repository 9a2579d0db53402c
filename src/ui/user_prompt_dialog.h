#pragma once

#include <QDialog>

class QString;
class Ui_UserPromptDialog;

namespace fwup {

// A small fixed-size dialog titled "Action Required" with one message and an OK
// button that closes it. Showing it (modal or not) is the caller's choice; OK
// closes it, which a modal run reports as QDialog::Rejected.
class UserPromptDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UserPromptDialog(QWidget *parent = nullptr);
    ~UserPromptDialog() override;

    UserPromptDialog(const UserPromptDialog &) = delete;
    UserPromptDialog &operator=(const UserPromptDialog &) = delete;

    // Shows text as the dialog's message.
    void setText(const QString &text);

private:
    Ui_UserPromptDialog *ui;
};

} // namespace fwup
