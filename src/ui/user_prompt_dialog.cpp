/*
 * Builds the prompt dialog's widgets from its generated form, makes OK close it, and frees the
 * form object when the dialog is destroyed.
 */
#include "ui/user_prompt_dialog.h"

#include "ui_user_prompt_dialog.h"

namespace fwup {

UserPromptDialog::UserPromptDialog(QWidget *parent) : QDialog(parent), ui(new Ui_UserPromptDialog)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Action Required"));
    connect(ui->userPromptDialogOkBtn, &QPushButton::clicked, this, &QWidget::close);
}

UserPromptDialog::~UserPromptDialog()
{
    // Only the form object is deleted here; its widgets are children of the dialog.
    delete ui;
}

void UserPromptDialog::setText(const QString &text)
{
    ui->userPromptLabel->setText(text);
}

} // namespace fwup
