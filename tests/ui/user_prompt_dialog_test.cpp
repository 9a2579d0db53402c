/*
 * Checks the user prompt dialog: its title, placeholder label text, OK button styling and cursor,
 * its fixed size, and that pressing OK closes it as Rejected, both when shown and when run
 * modally. The fixture builds one dialog per test and finds the label and OK button by object
 * name.
 */
#include "ui/user_prompt_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fwup {
namespace {

struct UserPromptDialogTest : ::testing::Test
{
    // Declared before the pointers below, so it exists when their lookups run.
    UserPromptDialog dialog;
    QLabel *label = dialog.findChild<QLabel *>("userPromptLabel");
    QPushButton *ok = dialog.findChild<QPushButton *>("userPromptDialogOkBtn");
};

TEST_F(UserPromptDialogTest, TitleTextAndButton)
{
    ASSERT_NE(label, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Action Required");
    EXPECT_EQ(label->text(), "%1");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->property("qyswBgColour").toString(), "midGrey");
    EXPECT_EQ(ok->cursor().shape(), Qt::PointingHandCursor);

    dialog.setText("Battery Low. Please charge your detector then retry.");
    EXPECT_EQ(label->text(), "Battery Low. Please charge your detector then retry.");
}

TEST_F(UserPromptDialogTest, SizeIsFixedWhateverTheText)
{
    // Twenty copies of a 34-character sentence, 680 characters, far more than 250 by 180 can show.
    dialog.setText(QString("A long message that does not fit. ").repeated(20));
    dialog.show();
    dialog.adjustSize();
    EXPECT_EQ(dialog.size(), QSize(250, 180));
    EXPECT_EQ(dialog.minimumSize(), QSize(250, 180));
    EXPECT_EQ(dialog.maximumSize(), QSize(250, 180));
}

TEST_F(UserPromptDialogTest, OkClosesTheDialogAsRejected)
{
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QTest::mouseClick(ok, Qt::LeftButton);

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().front().toInt(), QDialog::Rejected);
}

TEST_F(UserPromptDialogTest, ModalRunEndsRejectedOnOk)
{
    // A zero-delay timer fires only once exec() has entered its event loop, so the click reaches
    // the modal dialog; without it exec() would wait forever.
    QTimer::singleShot(0, ok, [this] { QTest::mouseClick(ok, Qt::LeftButton); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace fwup
