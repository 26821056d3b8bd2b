#pragma once

#include "core/grid/BuildGridColumns.h"
#include "documents/FreshBillLine.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class ActivityIndicator;
class BillEditRequest;
class BillHeaderLayout;
class BillHeaderValues;
class CurrencyEdit;
class DataGrid;
class PopupEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
struct GridCellStyle;
struct GridDataCell;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

// What the delivery-note editor and the receipt editor are alike, whatever widget each is
// (the note's a frame its hosts embed, the receipt's a dialog): the controls, tables and
// clients both have, under the names both give them, and what both do with them. The
// header's title, indicator strip, date and customer rows; the footer's sum, discount and
// what is left, rounded as amounts are; the bottom bar; the lookup panels; the line grid
// with its lock, its fresh line and its delete and export commands; the header and lines
// workers; the save, the audit question and the header values it sends; the Enter walk.
//
// An editor derives from its widget class first and from this second, and passes itself.
class BillEditor
{
public:
    explicit BillEditor(QWidget *editor);
    virtual ~BillEditor();

    // Header
    QLabel *LB_BillTitle = nullptr;
    ActivityIndicator *AID_Label = nullptr;
    ActivityIndicator *AID_Cmmon = nullptr;
    QLabel *LB_Date = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLabel *LB_Code = nullptr;
    QLineEdit *Edit1 = nullptr; // number
    QLineEdit *EditOP = nullptr;
    PopupEdit *Box_Company = nullptr;
    QLineEdit *Edit5 = nullptr; // contact
    QLineEdit *Edit3 = nullptr; // phone
    QLineEdit *Edit4 = nullptr; // address
    PopupEdit *Box_ZG = nullptr;
    PopupEdit *Box_YWY = nullptr;
    PopupEdit *Box_Department = nullptr;
    QComboBox *Edit2 = nullptr; // remark

    // Lines
    DataGrid *cxGrid2 = nullptr;
    DataGrid *cxGDBTV_D1() const { return cxGrid2; }
    QMenu *DetailPop1 = nullptr;
    QAction *N5 = nullptr;  // 删除一行
    QAction *N13 = nullptr; // 删除全部行
    QAction *N7 = nullptr;  // 导出明细到文件
    QAction *N8 = nullptr;  // the bill's text to the clipboard

    // Footer: the line sum, the discount and what is left of the sum
    CurrencyEdit *Edit12 = nullptr;
    CurrencyEdit *Edit7 = nullptr;
    CurrencyEdit *Edit11 = nullptr;

    // Bottom bar
    QComboBox *BoxPrintStyle = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 打印单据
    QPushButton *BitBtn4 = nullptr; // the editor's own first button
    QPushButton *BitBtn1 = nullptr; // 保存
    QPushButton *BitBtn3 = nullptr; // 退出

    // Lookup panels, hidden until a box or a popup column drops them down
    QWidget *PL_OneQuery = nullptr;
    QWidget *PL_TwoQuery = nullptr;
    TFrm_AA_OneQuery *Frm_OneQuery = nullptr;
    TFrm_AA_TwoQuery *Frm_TwoQuery = nullptr;

    // Tables and clients
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    MemTable FDM_Detail1;
    HttpClient NHP_Detail1;
    MemTable FDM_DefaultData;
    HttpClient NHP_DefaultData;
    HttpClient NHP_Edit1;
    // The editor's own copies of its column and label settings.
    MemTable FDM_GridCfg;
    HttpClient NHP_GridCfg;
    MemTable FDM_LabelCfg;
    HttpClient NHP_LabelCfg;

    int PassFlag = 0; // 1: the save audits the bill too

    bool isLocked() const { return m_locked; }

    // The line commands both line menus have; none on a locked bill but the export.
    void N5Click();  // the current line, after a question
    void N13Click(); // every line, after a question
    void N7Click();  // the lines to a file
    void N8Click();  // the bill's text to the clipboard

    // The footer from the lines: the sum of their amounts, and the sum less the discount,
    // both rounded as amounts are shown.
    void RecalcBillTotals();
    // The line handlers of both editors: the footer follows the lines, the grid shows them.
    void FDM_Detail1AfterPost();
    void FDM_Detail1AfterDelete();

    // The window the exports name and the line commands ask over.
    virtual QWidget *hostWindow() const { return m_editor; }

    // --- Unsaved work
    // What the editor now holds is what it was loaded or started with.
    void markClean();
    // Something was typed, picked or deleted since markClean, and the bill can be saved.
    bool hasUnsavedChanges() const;
    // Before the editor's window closes: true when it may. With unsaved changes the operator
    // is asked: Yes starts the save, which closes the window once it succeeded; No closes
    // without saving; Cancel stays.
    bool confirmClose();

protected:
    // What differs between the two bills' title: the text, its font (made bold and
    // underlined), the captions of date and number, the customer label's object name.
    struct Title
    {
        QString text;
        QFont font;
        const char16_t *dateCaption;
        const char16_t *codeCaption;
        const char *customerLabelName;
    };

    // --- Construction
    // The clients with the usual time-outs, the editor's further ones too; the line reader
    // waits longer for its reply.
    void setupClients(std::initializer_list<HttpClient *> more = {});
    // The line grid (cxGrid2), its context menu the line menu; keys go to the editor first.
    void makeLineGrid();
    // The line menu (DetailPop1); an item of it, its shortcut working anywhere in the editor.
    void makeLineMenu();
    QAction *addLineAction(const char *name, const char16_t *text, const QKeySequence &keys = {});
    // The delete items N5 and N13, and the export items N7 and N8 (the latter's caption given).
    void addDeleteActions();
    void addExportActions(const char16_t *textCaption);
    // The title across the top, the indicator strip, the date row and the customer row; the
    // layout is returned for the editor's own rows. Every field takes the editor's Enter walk.
    BillHeaderLayout buildHeaderTop(QWidget *header, const Title &title, QLabel *&customerLabel);
    // The bottom bar (Panel_Bottom): the print style list with its label, the print box and
    // the three buttons, BitBtn4 with its own caption. No button presses itself on Enter.
    QWidget *buildBottomBar(const char *styleLabelName, const QString &firstCaption, QLabel *&styleLabel);
    // The lookup panels, hidden.
    void buildLookupPanels();
    // A header box whose value comes from its drop-down panel only.
    static void setupLookupBox(PopupEdit *box, QWidget *panel);
    // The lookups of the header's boxes, set up before each drop-down: a staff box lists the
    // staff of the flag ("ywy_flag=1"), a pick also filling the department box where one is
    // given and the contact fields where withContact; a dictionary box lists its table.
    void connectStaffBox(PopupEdit *box, const QString &flag, PopupEdit *department, bool withContact);
    void connectDictionaryBox(PopupEdit *box, const char *table, const char *key);
    // The line grid set up: the shared styles, row numbers, the cell colours, the lines, the
    // footer and its handlers, the fresh line, the formats of the footer's amounts.
    void setupLineGrid(const std::function<void(GridCellStyle &, const GridDataCell &)> &draw);
    // The label captions of the set on the panels named, read in a worker.
    void startLabelWorker(const QString &setName, std::initializer_list<const char *> panels);
    // The order Enter walks; the tab order follows it.
    void setEnterWalk(const QList<QWidget *> &walk);

    // --- The header
    // Date and number as the account settings allow: without editbilldate the picker is off
    // and its caption grey, without editbillcode the number is read-only and grey with its
    // caption.
    void applyDateCodeSettings();
    // The print style list filled by the query, its first style chosen.
    void fillPrintStyles(const QString &sql);
    // A new bill's header: today, the operator, the number text, no customer, the session's
    // supervisor, salesman and department, no remark, nothing in the footer.
    void applyHeaderDefaults(const QString &numberText);
    // The header of a loaded or copied row: the customer and his contact, the supervisor,
    // salesman, department, remark and the three amounts (in this order: the discount
    // recomputes the footer where the editor lets it).
    void showHeaderRow(const MemTable &row);
    // A saved bill's header from FDM_Master1: date, number, operator and the header row;
    // false when it could not be read.
    bool showSavedHeader();
    // A saved bill's bottom bar: saved only when saveable, no print choice.
    void showSavedBottomBar(bool saveable);
    // The values of the header controls both bills send.
    void takeHeader(BillHeaderValues &header) const;

    // --- The workers
    // The header worker: the common indicator turning; `start` in its first UI step, `read`
    // (when given) on the worker and `show` with what it read in a UI step, `end` in its last
    // UI step. These run only while the editor exists; `release`, last, runs in any case.
    struct HeaderJob
    {
        std::function<void()> start;
        std::function<void(MemTable &row)> read;
        std::function<void(MemTable &row)> show;
        std::function<void()> end;
        std::function<void()> release;
    };
    void runHeaderWorker(HeaderJob job);
    // The lines worker, under the shared wait window: the column settings of `gridName` and
    // the remark lists, and `read` (the lines and whatever more the step shows) on the
    // worker; then one UI step builds the grid, fills the remark list, takes the lines,
    // runs `show` with the more and locks a locked bill's lines. `readAfter` and `showAfter`
    // make a second step; `end` runs last with the busy step gone and the customer box
    // focused. These run only while the editor exists; `release`, last, runs in any case.
    // With keepLines the lines stay as they are: neither read nor replaced.
    struct LinesJob
    {
        bool keepLines = false;
        QString gridName;
        QString windowClass;
        GridPopupBinder bindPopup;
        std::function<void(MemTable &lines, MemTable &more)> read;
        std::function<void(MemTable &more)> show;
        std::function<void(MemTable &rows)> readAfter;
        std::function<void(MemTable &rows)> showAfter;
        std::function<void()> end;
        std::function<void()> release;
    };
    void runLinesWorker(LinesJob job);
    // The busy step of the lines: on, the grid frozen under the shared wait window; off, the
    // grid shown again and the editor enabled and focused.
    void showLinesBusy(bool on, const QString &text);

    // --- The lines
    // A line being edited is stored.
    void postLine();
    // Before a save: what is being typed is stored, an untouched fresh line dropped.
    void postTypedLines();
    // A bill that cannot be saved: no line editing, no deletes.
    void lockLines();
    // Every line column read-only on a locked bill.
    void applyLineLock();

    // --- The save
    // A customer and lines are given; otherwise the message (the customer's from his label)
    // and false.
    bool customerAndLinesGiven(const QLabel *customerLabel, const QString &noLines) const;
    // PassFlag 1 when the operator has the audit right and says yes to the audit question.
    void askAudit(const QString &auditRight);
    // The save on a worker: busy(true), post, busy(false); then in a UI step a reply that is
    // neither empty nor "no" is shown, otherwise saved runs. Nothing runs once the editor is
    // gone.
    void runSave(std::function<void(bool on)> busy, std::function<QString()> post,
                 std::function<void()> saved);
    // Posts the bill (worker): its header's lists against FDM_Master1, the audit flag, the
    // number typed unless it is the default text, the lines' changes; "no" when a saved bill
    // has nothing to send. A new bill's key lands in id.
    QString postBill(BillEditRequest &request, const BillHeaderValues &header, const QString &defaultNumber,
                     int &id);

    // The save a close asked for: the window closes when it succeeds.
    virtual void saveThenClose() = 0;
    // The values the operator can change: the walked fields and every line but an
    // untouched fresh one.
    QStringList editorState() const;

    // --- Keys
    // The editor's event filter for the keys of the grid and the Enter walk: true when it
    // took the event. `extra` are fields outside the walk whose Enter moveFocusOn handles.
    bool billKeyPress(QObject *watched, QEvent *event, const QList<QWidget *> &extra = {});
    // Enter in a field: the next of the walk; after the last, the save button when it can be
    // pressed, else the exit.
    virtual void moveFocusOn(QWidget *from);
    // A key in the grid with no cell editor open; true when taken.
    virtual bool gridKey(QKeyEvent *event) = 0;
    // The bill's text for the clipboard.
    virtual QString clipboardText() const = 0;

    QWidget *const m_editor;
    bool m_locked = false;
    FreshBillLine m_freshLine;
    QList<QWidget *> m_enterOrder;
    QStringList m_cleanState;
    bool m_cleanKnown = false;     // markClean has run
    bool m_closeAfterSave = false; // the running save was asked for by a close
    bool m_closing = false;        // saved or discarded: the window closes without asking
};
