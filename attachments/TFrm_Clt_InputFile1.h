#pragma once

#include "attachments/AttachmentRowsWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "导入产品图文": attaches many files to many goods records in one run. Each row goes on
// its own to AA_InputFile/ with a key cut from its display name and the goods column to
// match it against; the server attaches the file to the goods record that matches, or to
// a new one named by the key.
class TFrm_Clt_InputFile1 : public AttachmentRowsWindow
{
    Q_OBJECT
public:
    explicit TFrm_Clt_InputFile1(QWidget *owner = nullptr);
    ~TFrm_Clt_InputFile1() override;

    QComboBox *BoxPrintStyle1; // 匹配方式
    QLineEdit *Edit1;          // 分隔符
    QLabel *Label3;
    QComboBox *BoxPrintStyle2; // 新增产品时图片名称作为

    // The match modes in the order of the list.
    static const QList<int> &MatchModes();
    // The goods column a mode matches: tablecode, name, goodsmodal or barcode.
    static QString MatchColumn(int mode);
    static bool UsesSeparator(int mode) { return mode >= 4; }
    // The key of a display name: in a separator mode the text before the separator's first
    // occurrence, then without its extension unless that leaves nothing.
    static QString MatchKey(const QString &userName, bool useSeparator, const QString &separator);
    // column='key', the key's single quotes doubled.
    static QString MatchCondition(int mode, const QString &key);

    void BitBtn4Click();

protected:
    void FormShow() override;
    RowReply postRow(int row) override;

private:
    struct Run
    {
        int mode = 0;
        QString separator;
        int addFlag = 1;
    };
    Run m_run; // read on the UI thread before the import worker starts
};
