/*
 * Builds the customer window, fills it from the row read or with the defaults of a new customer,
 * and saves it as an insert or an update. FormShow starts the read, whose callback fills the
 * controls through ShowCompanyRecord. A save goes from ValidateCompany through SaveCompanyWorker,
 * which copies the controls into a field list, to SaveCompany and at last SaveFinished. FDM_Edit1
 * keeps the row as read, and an update is built by comparing the field list with it, so it must
 * not be emptied between load and save. Several lists pair controls with columns or numbers by
 * position alone.
 */
#include "masterdata/TFrm_AA_CompanyEdit1.h"

#include "core/session/AccountSettings.h"
#include "core/runtime/Clock.h"
#include "core/numbers/NumberFormats.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SyncProcedure.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "masterdata/RecordSaveLists.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <optional>

namespace {
constexpr int kCompanyRemarkLength = 500;

// Shared by the category and the area box, so that both carry the same hint: choose from the
// drop-down, or double-click to delete.
PopupEdit *companyBox(const char *name, QWidget *parent)
{
    PopupEdit *b = MasterRecordForm::PickerBox(name, parent);
    b->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));
    return b;
}

// The name's ASCII letters in capitals; every other character as it is.
QString companyUpperAscii(const QString &text)
{
    // The loop writes into a copy, so the caller's text stays as it was. Only a to z are shifted:
    // 'c' is 99, and 99 - 97 + 65 gives 67, 'C'. Chinese characters and accented letters lie
    // outside the range.
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return out;
}
} // namespace

TFrm_AA_CompanyEdit1::TFrm_AA_CompanyEdit1(QWidget *parent) : ListRecordForm(parent)
{
    setObjectName(QStringLiteral("Frm_AA_CompanyEdit1"));
    setWindowTitle(QStringLiteral("客户资料"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Edit1 = TextField("Edit1", 200, Panel2);
    Edit2 = TextField("Edit2", 200, Panel2);
    Edit3 = TextField("Edit3", 50, Panel2);
    Edit3->setPlaceholderText(QStringLiteral("客户编号为空，保存新增时系统自动编号"));
    Edit4 = TextField("Edit4", 100, Panel2);
    LabelName = FieldCaption(QStringLiteral("客户名称："), Panel2);
    LabelName->setObjectName(QStringLiteral("Label1"));
    LabelCode = FieldCaption(QStringLiteral("客户编号："), Panel2);
    LabelCode->setObjectName(QStringLiteral("Label3"));
    // Red marks the two captions whose fields NameAndCodeGiven looks at before a save.
    for (QLabel *l : {LabelName, LabelCode})
        l->setStyleSheet(QStringLiteral("color: red;"));
    layOutTitleRows(Panel2, {{LabelName, Edit1},
                             {FieldCaption(QStringLiteral("助记码："), Panel2), Edit2},
                             {LabelCode, Edit3},
                             {FieldCaption(QStringLiteral("联系电话："), Panel2), Edit4}});

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("基本信息"));

    Box_Goodstype = companyBox("Box_Goodstype", TabSheet1);
    Edit5 = TextField("Edit5", 50, TabSheet1);
    Edit6 = TextField("Edit6", 50, TabSheet1);
    Edit7 = TextField("Edit7", 10, TabSheet1);
    Edit8 = TextField("Edit8", 100, TabSheet1);
    Edit9 = TextField("Edit9", 50, TabSheet1);
    Edit10 = TextField("Edit10", 50, TabSheet1);
    Edit11 = TextField("Edit11", 50, TabSheet1);
    Box_Carea = companyBox("Box_Carea", TabSheet1);
    // A calculator edit: the ratio kind's display format, no rounding of what is typed.
    Edit12 = new CurrencyEdit(TabSheet1);
    Edit12->setObjectName(QStringLiteral("Edit12"));
    Edit12->setDecimalPlaces(-1);
    Edit12->setDisplayFormat(NumberDisplayFormat(NumberRatio));
    Box_Useprice = new QComboBox(TabSheet1);
    Box_Useprice->setObjectName(QStringLiteral("Box_Useprice"));
    Box_Useprice->setMaxVisibleItems(10);
    Edit13 = TextField("Edit13", 50, TabSheet1);
    Edit14 = TextField("Edit14", 50, TabSheet1);
    Edit15 = TextField("Edit15", 50, TabSheet1);
    Edit16 = TextField("Edit16", 100, TabSheet1);
    Memo1 = makeRemarkMemo(TabSheet1, kCompanyRemarkLength);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CheckBox1 = new QCheckBox(TabSheet1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // ShowCompanyRecord overwrites this text with the operator and time of the row read, or hides
    // the label for a new customer.
    LB_UpdateLog = new QLabel(QStringLiteral("管理员最后更新于2020-03-19 12:36:00"), TabSheet1);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    LB_UpdateLog->setStyleSheet(QStringLiteral("color: maroon;"));

    // The fields stand here in the same order as in the Enter chain further down; a field that is
    // added or moved needs the same change in both places.
    layOutRecordFields(TabSheet1,
                       {
                           {u"类别：", Box_Goodstype},
                           {u"联系人：", Edit5},
                           {u"微信：", Edit6},
                           {u"邮编：", Edit7},
                           {u"地址：", Edit8},
                           {u"网址：", Edit9},
                           {u"邮箱：", Edit10},
                           {u"QQ：", Edit11},
                           {u"客户区域：", Box_Carea},
                           {u"折扣：", Edit12},
                           {u"使用价格：", Box_Useprice},
                           {u"传真：", Edit13},
                           {u"税号：", Edit14},
                           {u"开户帐号：", Edit15},
                           {u"开户行：", Edit16},
                       },
                       Memo1, 80, CheckBox1, LB_UpdateLog);

    QFrame *side = makeSideColumn();

    // Edit5 is the field that follows the category box in the Enter chain.
    setupCategoryPicker(Box_Goodstype, Edit5);
    Frm_AA_OneQuery1 =
        makeQueryPanel<TFrm_AA_OneQuery>(PL_OneQuery, "PL_OneQuery", {300, 300}, "Frm_AA_OneQuery1");
    Box_Carea->setPopupControl(PL_OneQuery);
    // The panel is set up each time the drop-down opens, not once here. The area is saved by its
    // text, carea_name, so the box's tag plays no part in CollectFields.
    connect(Box_Carea, &PopupEdit::initPopup, this, [this] {
        SetupOneQuery(Frm_AA_OneQuery1, 0, nullptr, nullptr, nullptr, QString(), PL_OneQuery, Box_Carea,
                      QStringLiteral("aa_carea"), QStringLiteral("careaid"), QStringLiteral("*"),
                      QStringLiteral("careaid"), QString());
    });

    layOutBesideSideColumn(Panel2, PageControl1, side);
    setFixedSize(844, 420);

    setEnterChain({Edit1,  Edit2,  Edit3,     Edit4,  Box_Goodstype, Edit5,  Edit6,  Edit7,  Edit8,  Edit9,
                   Edit10, Edit11, Box_Carea, Edit12, Box_Useprice,  Edit13, Edit14, Edit15, Edit16, Memo1},
                  {});

    connectRecordHandlers();
}

const QStringList &TFrm_AA_CompanyEdit1::PriceLevelNames()
{
    // The position of a name is the number saved as useprice: 0 is 单价1, 6 is 最新历史价 and 8 is
    // 客户最新历史价. Moving a name or putting one in between would change the meaning of customers
    // already stored, so a new one can only go at the end. The list is built once and shared by
    // reference.
    static const QStringList names = {
        QStringLiteral("单价1"),      QStringLiteral("单价2"),        QStringLiteral("单价3"),
        QStringLiteral("单价4"),      QStringLiteral("单价5"),        QStringLiteral("单价6"),
        QStringLiteral("最新历史价"), QStringLiteral("客户产品价格"), QStringLiteral("客户最新历史价")};
    return names;
}

void TFrm_AA_CompanyEdit1::FormShow()
{
    // The list's code and key column are given before anything is read. The record comes after the
    // category tree has been started, and the captions are handled last, for the two panels that
    // hold them.
    startRecordForm(QStringLiteral("01006"), QStringLiteral("companyid"));
    startCategoryTree(QStringLiteral("aa_companytype"), QStringLiteral("companytypeid"));
    LoadCompanyRecord();
    startLabelCaptions(QStringLiteral("客户目录主项"), {Panel2, TabSheet1});
}

void TFrm_AA_CompanyEdit1::enterLeaving(QWidget *field)
{
    // The field after Edit4 in the chain stands on this tab, and a field on a page that is not in
    // front cannot take the focus.
    if (field == Edit4)
        PageControl1->setCurrentWidget(TabSheet1);
}

void TFrm_AA_CompanyEdit1::LoadCompanyRecord()
{
    // The flag is copied when the read starts, so the callback shows the record in the mode it was
    // asked for even if EditFlag has changed by then.
    const int loaded = EditFlag;
    loadRecord(QStringLiteral("v_aa_companylist a"), QStringLiteral("companyid"),
               [this, loaded] { ShowCompanyRecord(loaded); });
}

// Fills every field for a loaded flag of 0 with the defaults of a new customer and for any other
// flag from the row in FDM_Edit1. It runs after a read and again, with 0, for the blank customer
// that follows a save.
void TFrm_AA_CompanyEdit1::ShowCompanyRecord(int loaded)
{
    // The method can run more than once in a window, and without clear() the nine names would be
    // added again each time. Clearing also drops the choice, so both branches below set the index
    // anew.
    Box_Useprice->clear();
    Box_Useprice->addItems(PriceLevelNames());
    // Paired by position with the columns array below: texts[0] is Edit2 with namecode, texts[10]
    // is Edit13 with fax. Edit12 is left out because it holds a number, and Edit1 because a new
    // customer may start with a given name.
    const QList<QLineEdit *> texts = {Edit2, Edit3,  Edit4,  Edit5,  Edit6,  Edit7,  Edit8,
                                      Edit9, Edit10, Edit11, Edit13, Edit14, Edit15, Edit16};
    if (loaded == 0) {
        Edit1->setText(InitialName);
        // The opener's name is good for one record only; the next blank customer in the same
        // window starts without it.
        InitialName.clear();
        for (QLineEdit *e : texts)
            e->clear();
        Box_Carea->setText(QString());
        Box_Carea->setTag(0);
        // A new customer starts with the factor 1 as discount and, one line on, with price level
        // 0, 单价1.
        Edit12->setValue(1.0);
        Box_Useprice->setCurrentIndex(0);
        Memo1->clear();
        CheckBox1->setChecked(false);
        // The opener's default category is not cleared after use, so each further new customer in
        // this window starts in it too.
        Box_Goodstype->setTag(DefaultGroupID);
        Box_Goodstype->setText(DefaultGroupName);
        LB_UpdateLog->hide();
        return;
    }
    const MemTable &r = FDM_Edit1;
    const char *columns[] = {"namecode", "tablecode", "phone", "linkman", "wxcode", "zip",    "adr",
                             "url",      "e_mail",    "qq",    "fax",     "taxno",  "bankno", "bank"};
    Edit1->setText(CellText(r, QStringLiteral("name")));
    for (int i = 0; i < texts.size(); ++i)
        texts[i]->setText(CellText(r, QLatin1String(columns[i])));
    // The category is saved by the id in the tag; the text set next is for display. The area below
    // works the other way round, with its text saved and its tag at 0.
    Box_Goodstype->setTag(qint64(CellNumber(r, QStringLiteral("companytypeid"))));
    Box_Goodstype->setText(CellText(r, QStringLiteral("by_companytype")));
    Box_Carea->setText(CellText(r, QStringLiteral("carea_name")));
    Box_Carea->setTag(0);
    Edit12->setValue(CellNumber(r, QStringLiteral("disc")));
    Box_Useprice->setCurrentIndex(int(CellNumber(r, QStringLiteral("useprice"))));
    Memo1->setPlainText(CellText(r, QStringLiteral("remark")));
    // The flag comes as a number, and any value other than zero ticks the box.
    CheckBox1->setChecked(CellNumber(r, QStringLiteral("useflag")) != 0.0);
    LB_UpdateLog->setText(CellText(r, QStringLiteral("updateop")) + QStringLiteral("最后更新于") +
                          CellText(r, QStringLiteral("updatetime")));
    LB_UpdateLog->show();
}

void TFrm_AA_CompanyEdit1::Edit1Exit()
{
    // The capitals are set before the base handler runs, so that it works with the name in its
    // final form.
    if (accountSettings().lower2upper)
        Edit1->setText(companyUpperAscii(Edit1->text()));
    ListRecordForm::Edit1Exit();
}

QList<RecordField> TFrm_AA_CompanyEdit1::CollectFields() const
{
    using F = RecordField;
    // Column names and controls are paired here once for both insert and update. A combo box
    // without a choice reports index -1, which max() turns into 0, so useprice is never sent as a
    // negative number. The controls are read directly, which is why the list is collected before
    // the work step of a save begins.
    return {F::makeText(QStringLiteral("name"), Edit1->text()),
            F::makeText(QStringLiteral("namecode"), Edit2->text()),
            F::makeText(QStringLiteral("tablecode"), Edit3->text()),
            F::makeText(QStringLiteral("phone"), Edit4->text()),
            F::makeText(QStringLiteral("linkman"), Edit5->text()),
            F::makeCategory(QStringLiteral("companytypeid"), Box_Goodstype->tag(), true),
            F::makeText(QStringLiteral("wxcode"), Edit6->text()),
            F::makeText(QStringLiteral("zip"), Edit7->text()),
            F::makeText(QStringLiteral("adr"), Edit8->text()),
            F::makeText(QStringLiteral("url"), Edit9->text()),
            F::makeText(QStringLiteral("e_mail"), Edit10->text()),
            F::makeText(QStringLiteral("qq"), Edit11->text()),
            F::makeText(QStringLiteral("carea_name"), Box_Carea->text()),
            F::makeNumber(QStringLiteral("disc"), Edit12->value()),
            F::makeNumber(QStringLiteral("useprice"), std::max(0, Box_Useprice->currentIndex())),
            F::makeText(QStringLiteral("fax"), Edit13->text()),
            F::makeText(QStringLiteral("taxno"), Edit14->text()),
            F::makeText(QStringLiteral("bankno"), Edit15->text()),
            F::makeText(QStringLiteral("bank"), Edit16->text()),
            F::makeText(QStringLiteral("remark"), Memo1->toPlainText()),
            F::makeFlag(QStringLiteral("useflag"), CheckBox1->isChecked())};
}

void TFrm_AA_CompanyEdit1::ValidateCompany()
{
    // The test for whether a save may start comes first, and the name and code are looked at only
    // if it passes. Either refusal ends the save before anything is collected or sent.
    if (!saveMayStart() || !NameAndCodeGiven(Edit1, LabelName, Edit3, LabelCode, SaveMode))
        return;
    SaveCompanyWorker();
}

void TFrm_AA_CompanyEdit1::SaveCompanyWorker()
{
    // Mode and fields are copied before the work starts. The steps below use these copies, so a
    // later change to the controls or to SaveMode cannot mix into a running save.
    const int saveMode = SaveMode;
    const QList<RecordField> fields = CollectFields();
    runRecordSave(
        [this, fields, saveMode] {
            // Both an empty text and "no" count as saved, and only then does the row go to the
            // opener's grid. That touches widgets, so it passes through Synchronize. SaveFinished
            // makes the same test, and the two must stay alike.
            const QString result = SaveCompany(fields, saveMode);
            if (result.isEmpty() || result == u"no")
                Synchronize([this, saveMode] { putSavedRowInHost(saveMode, QStringLiteral("companyid")); });
            return result;
        },
        [this, saveMode](const QString &result) { SaveFinished(result, saveMode); });
}

// Updates for mode 2 and inserts for every other mode. The return value is the message of the
// request, or the general failure text when no update could be built.
QString TFrm_AA_CompanyEdit1::SaveCompany(const QList<RecordField> &fields, int saveMode)
{
    // The time is taken once and handed to whichever list is built.
    const QDateTime now = Clock::now();
    const QString code = RecordSaveLists::Code(fields);
    QString msg;
    if (saveMode != 2) {
        // The condition on tablecode looks for a customer who already has this code. An empty code
        // sends 1 as the numbering flag and a typed one sends 0, which fits the hint in Edit3 that
        // a blank code is numbered by the system.
        const RecordSaveLists::Insert lists = RecordSaveLists::InsertLists(fields, now, session().OpName);
        SrvInsert1(msg, 1, FDM_Edit1, NHP_Edit1, QStringLiteral("aa_company"), lists.fldname,
                   lists.fldcontent, QStringLiteral("tablecode=") + QuotedText(code),
                   QStringLiteral("客户编号"), QStringLiteral("companyid"), code.isEmpty() ? 1 : 0, 2, 0,
                   QStringLiteral("v_aa_companylist"));
        // The new id is taken over only after an empty message; with any other text RecordID is
        // not touched here.
        if (msg.isEmpty())
            takeInsertedID(QStringLiteral("companyid"));
        return msg;
    }
    // The SET list is built against the row in FDM_Edit1, so that table must still hold the
    // customer as it was read.
    const std::optional<QString> set = RecordSaveLists::UpdateSet(fields, FDM_Edit1, now, session().OpName);
    if (!set)
        return saveFailedText(); // the record was never read: nothing to compare with
    // For RecordID 42 this is companyid=42; the request takes it twice, before and after the check
    // condition.
    const QString id = QStringLiteral("companyid=") + QString::number(RecordID);
    // A changed code is looked up among the customers. With an unchanged code that search would
    // find the customer's own row, so companyid<0 is asked instead, which a stored customer with a
    // positive id does not meet.
    const QString check = RecordSaveLists::CodeChanged(fields, FDM_Edit1)
                              ? QStringLiteral("tablecode=") + QuotedText(code)
                              : QStringLiteral("companyid<0");
    SrvUpdate1(msg, 1, FDM_Edit1, NHP_Edit1, QStringLiteral("aa_company"), *set, id, check, id,
               QStringLiteral("v_aa_companylist"), QStringLiteral("companyid"));
    return msg;
}

void TFrm_AA_CompanyEdit1::SaveFinished(const QString &result, int saveMode)
{
    // The last argument prepares the window for a further customer. Resetting both members there
    // keeps the next save from aiming at the customer just stored.
    endSave(result.isEmpty() || result == u"no", result, saveMode, [this] {
        // Every later save inserts, also in a window opened to edit.
        EditFlag = 0;
        RecordID = 0;
        ShowCompanyRecord(0);
    });
}
