#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>

class DataGrid;
class QLineEdit;
class QPushButton;

// The edit form of a record with a few fixed boxes (a department, a notice, a note): the
// record read on a worker, "保存新增(&S)" (always adds and stays open for the next one),
// "保存退出(&A)" (adds or changes, then closes) and "取消退出(&C)"; a change sends only the
// fields that differ and nothing when none does; every successful save puts the row read
// back into the caller's grid. Subclasses lay out the boxes and write the lists.
class FixedRecordEditor : public WorkerDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString table;       // written: "aa_department"
        QString view;        // read and read back: "aa_department", "v_oa_callboard"
        QString keyField;    // "departmentid"
        QString fields;      // the insert's column list
        QString uniqueField; // duplicate test: "name", "title"
        QString repeat;      // its caption: "名称", "标题"
        QString addRight;    // 保存新增
        QString editRight;   // 保存退出
    };

    FixedRecordEditor(const Setup &setup, QWidget *owner);
    ~FixedRecordEditor() override;

    // Set by the opener.
    int EditFlag = 0;
    QPointer<DataGrid> HostView;
    QString InitialName;

    qint64 RecordID = 0;
    int SaveMode = 0;
    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;

    QPushButton *BitBtn1 = nullptr; // 保存新增(&S)
    QPushButton *BitBtn2 = nullptr; // 保存退出(&A)
    QPushButton *BitBtn3 = nullptr; // 取消退出(&C)

    void BitBtn1Click();
    void BitBtn2Click();
    void ValidateRecord();
    void CopyToHostView();

    // The save's reply: "" saved, "no" nothing to save, any other text for the user.
    // Worker thread; the boxes' texts were taken before it.
    QString SaveRecord();

    const Setup &setup() const { return m_setup; }

protected:
    // The boxes, in their Enter order; the first is the one the focus goes back to.
    virtual QList<QWidget *> boxes() const = 0;
    // Edit: the boxes take the record of FDM_Edit1; add: they are emptied.
    virtual void ShowRecord(bool edit) = 0;
    // The message of the first box that may not stay empty, with the box; none: all fine.
    virtual QPair<QString, QWidget *> missingBox() const = 0;
    // Taken on the UI thread when a save starts: the insert's value list, the change's SET
    // list against FDM_Edit1 ("" when nothing differs) and the unique field's text.
    virtual QString insertValues() const = 0;
    virtual QString setList() const = 0;
    virtual QString uniqueText() const = 0;
    virtual bool uniqueChanged() const = 0;
    // Where Enter in the last box goes; none by default (a multi-line box takes Enter).
    virtual QWidget *afterLastBox() const { return nullptr; }

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Builds the buttons into a row and connects them; subclasses place the row.
    QWidget *makeButtonRow();
    void focusFirstBox();
    // The record's column as text ("yyyy-MM-dd hh:mm:ss" for a time), "" for null.
    QString recordText(const char *column) const;
    bool recordFlag(const char *column) const;
    bool hasRecord() const { return FDM_Edit1.isActive() && !FDM_Edit1.isEmpty(); }
    // Now by the program's clock, as the server stores times.
    static QString nowText();

    virtual void FormShow();

private:
    void startLoad();
    void startSave();
    void installEnterKeys();

    Setup m_setup;
    bool m_shown = false;
    QString m_values;
    QString m_set;
    QString m_unique;
    bool m_uniqueChanged = false;
};
