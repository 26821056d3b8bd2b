/*
 * Builds a small fixed-size dialog for failure text and offers one call that shows it.
 * ShowFailedRecords creates the dialog on the stack, fills it, places it and stays in exec until
 * the user closes it. The constructor creates the text box and the button, which setFailureText
 * and showEvent then use without a check.
 */
#include "core/frames/TFrm_Clt_ShowBillInfo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrm_Clt_ShowBillInfo::TFrm_Clt_ShowBillInfo(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TFrm_Clt_ShowBillInfo"));
    setWindowTitle(QStringLiteral("提示"));

    auto *heading = new QHBoxLayout;
    heading->setSpacing(0);
    const char *names[3] = {"Label1", "Label2", "Label3"};
    const QString texts[3] = {QStringLiteral("以下为"), QStringLiteral("失败"), QStringLiteral("的记录：")};
    for (int i = 0; i < 3; ++i) {
        m_heading[i] = new QLabel(texts[i], this);
        m_heading[i]->setObjectName(QLatin1String(names[i]));
        heading->addWidget(m_heading[i]);
    }
    // Font and palette are changed as copies, so they take effect only once set back on the label.
    QFont bold = m_heading[1]->font();
    bold.setBold(true);
    m_heading[1]->setFont(bold);
    QPalette red = m_heading[1]->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_heading[1]->setPalette(red);
    heading->addStretch();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Push buttons in a QDialog are auto-default unless told otherwise; switched off, the dialog
    // does not pick this one as the button for Enter.
    BitBtn3->setAutoDefault(false);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    setFixedSize(444, 288);
}

void TFrm_Clt_ShowBillInfo::setFailureText(const QString &text)
{
    QString lines = text;
    // SelectedRowsWalk::Run ends its lines with CR LF; each pair becomes one LF before the text
    // goes into the edit.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Memo1->setPlainText(lines);
}

void TFrm_Clt_ShowBillInfo::showEvent(QShowEvent *event)
{
    // After the base handling the focus goes to the close button, not to the read-only text.
    QDialog::showEvent(event);
    BitBtn3->setFocus();
}

void ShowFailedRecords(QWidget *owner, const QString &failureText)
{
    if (failureText.isEmpty())
        return;
    TFrm_Clt_ShowBillInfo dialog(owner);
    dialog.setFailureText(failureText);
    // Centred on the desktop, not on the owner.
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // The size is already fixed by the constructor, so the centre can be computed before the first
    // show. On a free area of 1920 by 1040 at 0,0 the move goes to 959-221=738 and 519-143=376.
    if (screen)
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
}
