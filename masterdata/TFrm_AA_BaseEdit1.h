#pragma once

#include "masterdata/ListRecordForm.h"

class QCheckBox;
class QLabel;

// One entry of a dictionary: its name, name code, default and stop flags. The dictionary
// window and the one-level lookup panels open it; every save puts the saved row into the
// opener's grid.
class TFrm_AA_BaseEdit1 : public ListRecordForm
{
    Q_OBJECT
public:
    explicit TFrm_AA_BaseEdit1(QWidget *parent = nullptr);

    // Set by the opener, besides what every list's record form takes
    QString DictTable;
    QString DictNameField = QStringLiteral("name");
    QString DictKeyField;
    QString DictFieldCaption;
    QString DictKindCaption; // "单据备注" and "单据说明" pick the remark kind (typeflag 0 and 1)

    // Controls, besides Edit1 (name) and Edit2 (name code)
    QLabel *Label4;
    QLabel *Label1;
    QCheckBox *CheckBox2; // 默认标志
    QCheckBox *CheckBox1; // 停用标志

    void FormShow() override;
    void ValidateDictEntry();

    // The remark kind of a kind caption: 0 "单据备注", 1 "单据说明", -1 any other.
    static int RemarkKind(const QString &kindCaption);

protected:
    void validateRecord() override { ValidateDictEntry(); }

private:
    void LoadDictEntry();
    void ShowDictEntry(int loaded);
    QString SaveDictEntry(int saveMode, const QString &name, const QString &code, bool isDefault,
                          bool stopped);
    void SaveFinished(const QString &result, int saveMode);
};
