/*
 * Edits a report template in a window: a scene shows its pages, bands and objects, between a tree
 * of fields to insert and a property editor. User edits become commands on one undo stack, which
 * also tells whether the template is modified. The commands are given modelChanged() as their
 * callback, which brings the scene, editor, actions and title up to date. The scene's selection
 * decides what an edit applies to. Saving writes the engine's template as XML and keeps a copy,
 * which is put back if later changes are dropped on closing.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/widgets/WindowPlacement.h"

#include "platform/report/DesignerBandCommand.h"
#include "platform/report/DesignerBandItem.h"
#include "platform/report/DesignerDataTree.h"
#include "platform/report/DesignerObjectCommand.h"
#include "platform/report/DesignerPropertyCommand.h"
#include "platform/report/DesignerPropertyEditor.h"
#include "platform/report/DesignerScene.h"
#include "platform/report/DesignerSnapshot.h"
#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportCheckBox.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportObjectFactory.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportUnits.h"
#include "platform/report/ReportXmlWriter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {
// A function-local static is built on first use, so a handler can be set at any time. All
// designers share it; while it is empty, message() shows real message boxes.
ReportDesigner::MessageHandler &messageHandler()
{
    static ReportDesigner::MessageHandler handler;
    return handler;
}

// Ten significant digits without trailing zeros: 12.50 reads 12.5, and 0.1 + 0.2 reads 0.3 without
// the binary rounding tail.
QString number(double v)
{
    return QString::number(v, 'g', 10);
}
} // namespace

void ReportDesigner::setMessageHandler(MessageHandler handler)
{
    messageHandler() = std::move(handler);
}

// m_saved is filled in the initialiser list, before the body adds a missing page, so it holds the
// template as the engine had it. reject() puts it back when the changes are dropped.
ReportDesigner::ReportDesigner(ReportEngine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_saved(engine.report())
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1280, 820);
    // An empty answer means the user cancelled; save() and the save-as action then write nothing.
    m_fileNameProvider = [](QWidget *p, const QString &suggestion) {
        return QFileDialog::getSaveFileName(p, QStringLiteral("另存为"), suggestion,
                                            QStringLiteral("报表模板 (*.fr3);;所有文件 (*)"));
    };
    // A template without pages still gets one to design on.
    ReportTemplate &report = m_engine.report();
    if (report.pages.empty()) {
        auto page = std::make_unique<ReportPage>();
        page->name = QStringLiteral("Page1");
        // Added past the undo stack, so the new page does not mark the template as modified and
        // undo cannot take it away.
        report.pages.push_back(std::move(page));
    }
    // The order matters: buildActions() takes its undo and redo actions from m_undo and puts its
    // toolbars into the window made by buildUi(). The calls after it touch the delete action, the
    // font boxes and the zoom box, which exist only once buildActions() has run.
    m_undo = new QUndoStack(this);
    buildUi();
    buildActions();
    m_scene->setReport(&report);
    m_dataTree->fill(m_engine);
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    selectionChanged();
    updateTitle();
    setZoomPercent(100);
}

// Qt deletes the child widgets only after this body has ended. A signal raised while they go would
// run a lambda on a designer that is already partly destroyed, so the connections are cut first.
ReportDesigner::~ReportDesigner()
{
    // The commands point into the template; they go before anything else does.
    disconnect(m_scene, nullptr, this, nullptr);
    disconnect(m_properties, nullptr, this, nullptr);
    disconnect(m_dataTree, nullptr, this, nullptr);
    // Deleting the shown designer takes the focus from the zoom box: no zoom on the way out.
    disconnect(m_zoomBox->lineEdit(), nullptr, this, nullptr);
    m_undo->clear();
}

// Puts a message or a question to the user, or to the handler if one is set; the handler's answer
// is returned as it is. An information box answers Ok. For a question, whatever is neither yes nor
// no counts as Cancel, which includes closing the box.
ReportDesigner::Answer ReportDesigner::message(MessageKind kind, const QString &text)
{
    if (const MessageHandler &h = messageHandler())
        return h(this, kind, text);
    if (kind == MessageKind::Information) {
        QMessageBox::information(this, QStringLiteral("提示"), text);
        return Answer::Ok;
    }
    const auto b =
        QMessageBox::question(this, QStringLiteral("询问"), text,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void ReportDesigner::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_window = new QMainWindow(this);
    m_window->setWindowFlags(Qt::Widget); // the constructor makes it a window of its own
    m_window->setObjectName(QStringLiteral("designerWindow"));
    layout->addWidget(m_window);

    m_scene = new DesignerScene(this);
    m_scene->setObjectName(QStringLiteral("designerScene"));
    m_view = new QGraphicsView(m_scene, m_window);
    m_view->setObjectName(QStringLiteral("designerView"));
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setRubberBandSelectionMode(Qt::IntersectsItemShape);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    m_view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view->setAcceptDrops(true);
    // Wheel events arrive at the viewport, not at the view, so eventFilter() has to watch the
    // viewport.
    m_view->viewport()->installEventFilter(this);
    m_window->setCentralWidget(m_view);

    m_properties = new DesignerPropertyEditor;
    // The leading empty choice lets a band go back to having no dataset; it then prints rowCount
    // rows without data.
    m_properties->setTextChoices(QStringLiteral("dataset"),
                                 QStringList{QString()} + DesignerDataTree::linkNames());
    auto *propDock = new QDockWidget(QStringLiteral("属性"), m_window);
    propDock->setObjectName(QStringLiteral("propertiesDock"));
    // Without the closable feature the dock has no close button, so the user cannot lose the
    // panel; the same goes for the data dock.
    propDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    propDock->setWidget(m_properties);
    propDock->setMinimumWidth(300);
    m_window->addDockWidget(Qt::RightDockWidgetArea, propDock);

    m_dataTree = new DesignerDataTree;
    auto *dataDock = new QDockWidget(QStringLiteral("数据与函数"), m_window);
    dataDock->setObjectName(QStringLiteral("dataDock"));
    dataDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dataDock->setWidget(m_dataTree);
    dataDock->setMinimumWidth(220);
    m_window->addDockWidget(Qt::LeftDockWidgetArea, dataDock);

    m_status = new QLabel(m_window);
    m_status->setObjectName(QStringLiteral("designerStatus"));
    m_window->statusBar()->addWidget(m_status, 1);

    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] { selectionChanged(); });
    connect(m_properties, &DesignerPropertyEditor::propertyEdited, this,
            [this](const QString &name, const QVariant &value) { setSelectionProperty(name, value); });
    connect(m_dataTree, &DesignerDataTree::insertRequested, this,
            [this](const QString &t) { insertExpression(t); });

    // A drag ends in one macro, so a single undo takes back both the change of band and the new
    // position. The change of band is pushed first; undo runs a macro backwards, so the old
    // position returns before the object goes back to its old band.
    connect(m_scene, &DesignerScene::objectsMoved, this,
            [this](const QVector<DesignerScene::ObjectMove> &moves) {
                const auto changed = [this] { modelChanged(); };
                m_undo->beginMacro(QStringLiteral("移动"));
                auto *reparent = new DesignerObjectCommand(QStringLiteral("移到另一区"), changed);
                for (const auto &m : moves)
                    if (m.from != m.to)
                        reparent->addMove(m.object, m.from, m.to);
                // The stack owns only what is pushed to it; an unused command has to be deleted
                // here.
                if (reparent->isEmpty())
                    delete reparent;
                else
                    m_undo->push(reparent);
                QVector<DesignerPropertyCommand::Change> changes;
                for (const auto &m : moves) {
                    // The pattern for property edits: take a snapshot, change the element, take
                    // another. The object therefore already has its new values when the command is
                    // pushed, and push() runs redo() at once, on top of them.
                    DesignerPropertyCommand::Change c{m.object, DesignerSnapshot::take(*m.object), {}};
                    m.object->left = m.left;
                    m.object->top = m.top;
                    c.after = DesignerSnapshot::take(*m.object);
                    changes << c;
                }
                m_undo->push(new DesignerPropertyCommand(changes, changed, QStringLiteral("移动")));
                m_undo->endMacro();
            });
    connect(m_scene, &DesignerScene::objectResized, this, [this](ReportObject *object, const QRectF &mm) {
        // A resize that ends where it began leaves no undo step and does not mark the template as
        // modified.
        if (QRectF(object->left, object->top, object->width, object->height) == mm)
            return;
        DesignerPropertyCommand::Change c{object, DesignerSnapshot::take(*object), {}};
        object->left = mm.left();
        object->top = mm.top();
        object->width = mm.width();
        object->height = mm.height();
        c.after = DesignerSnapshot::take(*object);
        m_undo->push(new DesignerPropertyCommand(
            {c}, [this] { modelChanged(); }, QStringLiteral("改变大小")));
    });
    connect(m_scene, &DesignerScene::bandResized, this, [this](ReportBand *band, double heightMm) {
        // Less than a thousandth of a millimetre is no change: 10 against 10.0004 pushes nothing.
        // The scene is then synced with the model, whose height was not touched.
        if (std::fabs(band->height - heightMm) < 0.001) {
            m_scene->sync();
            return;
        }
        DesignerPropertyCommand::Change c{band, DesignerSnapshot::take(*band), {}};
        band->height = heightMm;
        c.after = DesignerSnapshot::take(*band);
        m_undo->push(new DesignerPropertyCommand(
            {c}, [this] { modelChanged(); }, QStringLiteral("改变区高度")));
    });
    connect(m_scene, &DesignerScene::textDropped, this, [this](const QPointF &scenePos, const QString &text) {
        ReportBand *band = m_scene->bandAt(scenePos);
        if (!band)
            return;
        // addObject() puts the new object into the band of the selection, so the band under the
        // drop has to be selected first. Afterwards the new memo is the selection, and the
        // properties set below go to it.
        select({band});
        if (ReportObject *memo = addObject(QStringLiteral("Memo"))) {
            // An object's position counts from the top left corner of its band's body. The drop
            // point is therefore taken relative to that corner, turned from pixels into
            // millimetres and snapped before it is stored.
            const QRectF body = m_scene->bandBody(band);
            setSelectionProperties(
                {{QStringLiteral("text"), text},
                 {QStringLiteral("left"), m_scene->snapMm(ReportUnits::pxToMm(scenePos.x() - body.left()))},
                 {QStringLiteral("top"), m_scene->snapMm(ReportUnits::pxToMm(scenePos.y() - body.top()))}},
                QStringLiteral("插入字段"));
            Q_UNUSED(memo)
        }
    });
}

// Makes an action owned by the designer, with the shortcut in brackets after its tooltip. The
// action is not added to any widget here; the caller has to do that, or its shortcut will not
// respond.
QAction *ReportDesigner::makeAction(const char *objectName, const QString &text, const QString &tip,
                                    const QKeySequence &shortcut)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(objectName));
    a->setToolTip(shortcut.isEmpty()
                      ? tip
                      : tip + QStringLiteral("（") + shortcut.toString(QKeySequence::NativeText) +
                            QStringLiteral("）"));
    a->setStatusTip(tip);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

void ReportDesigner::buildActions()
{
    // File
    QToolBar *file = m_window->addToolBar(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("fileToolBar"));
    file->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *save = makeAction("actSave", QStringLiteral("保存"), QStringLiteral("把模板保存到样式文件"),
                               QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { this->save(); });
    QAction *saveAs =
        makeAction("actSaveAs", QStringLiteral("另存为"), QStringLiteral("把模板保存到另一个文件"));
    connect(saveAs, &QAction::triggered, this, [this] {
        // No provider counts as a cancelled dialog: the name stays empty and nothing is saved.
        const QString name = m_fileNameProvider ? m_fileNameProvider(this, m_engine.fileName()) : QString();
        if (!name.isEmpty())
            this->saveAs(name);
    });
    QAction *preview = makeAction("actPreview", QStringLiteral("预览"),
                                  QStringLiteral("用当前单据的数据预览"), QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(preview, &QAction::triggered, this, [this] { this->preview(); });
    QAction *close = makeAction("actClose", QStringLiteral("关闭"), QStringLiteral("关闭设计窗口"));
    connect(close, &QAction::triggered, this, [this] { reject(); });
    file->addActions({save, saveAs, preview, close});
    // The dialog holds these actions as well as the toolbar, so their shortcuts do not depend on
    // the toolbar being shown.
    addActions({save, preview});

    // Edit
    QToolBar *edit = m_window->addToolBar(QStringLiteral("编辑"));
    edit->setObjectName(QStringLiteral("editToolBar"));
    edit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The stack keeps the enabled state of these two actions in step with what can be undone or
    // redone.
    QAction *undo = m_undo->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setToolTip(QStringLiteral("撤销上一步修改（Ctrl+Z）"));
    QAction *redo = m_undo->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    redo->setToolTip(QStringLiteral("重做撤销的修改（Ctrl+Y）"));
    m_deleteAction = makeAction("actDelete", QStringLiteral("删除"), QStringLiteral("删除所选的对象或区"),
                                QKeySequence::Delete);
    // Limited to the widgets holding the action and their children, so that Delete pressed in a
    // property field edits the text there instead of removing the selected object.
    m_deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_deleteAction, &QAction::triggered, this, [this] { deleteSelection(); });
    QAction *insertField = makeAction("actInsertField", QStringLiteral("插入字段"),
                                      QStringLiteral("把左边选中的字段或函数插入到所选文本框"));
    connect(insertField, &QAction::triggered, this, [this] {
        const QString text = m_dataTree->currentInsertion();
        if (text.isEmpty())
            message(MessageKind::Information, QStringLiteral("请先在左边选择一个字段或函数！"));
        else
            insertExpression(text);
    });
    edit->addActions({undo, redo, m_deleteAction, insertField});
    addActions({undo, redo});
    // Gives the Delete key to the view, where the objects are selected.
    m_view->addAction(m_deleteAction);

    // Insert
    QToolBar *insert = m_window->addToolBar(QStringLiteral("插入"));
    insert->setObjectName(QStringLiteral("insertToolBar"));
    insert->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The type has to be a name that ReportObjectFactory knows: addObject() gets no object for an
    // unknown one and adds nothing. It is also the stem of the new object's name, as in Memo1.
    const struct
    {
        const char *name;
        const char *type;
        QString text;
        QString tip;
    } objects[] = {
        {"actAddMemo", "Memo", QStringLiteral("文本"), QStringLiteral("在所选的区里加一个文本框")},
        {"actAddLine", "Line", QStringLiteral("直线"), QStringLiteral("加一条横线；拖动端点改变方向")},
        {"actAddRectangle", "Shape", QStringLiteral("矩形"), QStringLiteral("加一个矩形框")},
        {"actAddPicture", "Picture", QStringLiteral("图片"),
         QStringLiteral("加一张图片（文件、字段或内嵌）")},
        {"actAddBarcode", "Barcode", QStringLiteral("条码"), QStringLiteral("加一个条码，可绑定字段")},
        {"actAddRichText", "RichText", QStringLiteral("富文本"), QStringLiteral("加一段带格式的文本")},
        {"actAddCheckBox", "CheckBox", QStringLiteral("复选框"), QStringLiteral("加一个按条件打勾的方框")},
    };
    for (const auto &o : objects) {
        QAction *a = makeAction(o.name, o.text, o.tip);
        // Copied into the lambda by value, because the table is gone when buildActions() returns.
        const QString type = QString::fromLatin1(o.type);
        connect(a, &QAction::triggered, this, [this, type] { addObject(type); });
        insert->addAction(a);
    }
    auto *bandMenu = new QMenu(this);
    bandMenu->setObjectName(QStringLiteral("bandMenu"));
    const QStringList kinds = ReportBand::kindNames();
    // The index is the Kind itself: kindNames() lists the kinds in enum order, so k = 3 adds a
    // MasterData band and names its action actAddBandMasterData.
    for (int k = 0; k < kinds.size(); ++k) {
        QAction *a = bandMenu->addAction(DesignerBandItem::kindCaption(k));
        a->setObjectName(QStringLiteral("actAddBand") + kinds[k]);
        connect(a, &QAction::triggered, this, [this, k] { addBand(ReportBand::Kind(k)); });
    }
    QAction *addBandAction = makeAction("actAddBand", QStringLiteral("添加区"),
                                        QStringLiteral("添加报表标题、列标题、主数据、页脚等区"));
    addBandAction->setMenu(bandMenu);
    insert->addAction(addBandAction);
    // The action does nothing of its own when triggered, so one click on its button has to open
    // the menu.
    if (auto *b = qobject_cast<QToolButton *>(insert->widgetForAction(addBandAction)))
        b->setPopupMode(QToolButton::InstantPopup);
    QAction *bandUp =
        makeAction("actBandUp", QStringLiteral("区上移"), QStringLiteral("把所选的区往上移一位"));
    connect(bandUp, &QAction::triggered, this, [this] { moveBand(-1); });
    QAction *bandDown =
        makeAction("actBandDown", QStringLiteral("区下移"), QStringLiteral("把所选的区往下移一位"));
    connect(bandDown, &QAction::triggered, this, [this] { moveBand(1); });
    insert->addActions({bandUp, bandDown});

    // Format
    m_window->addToolBarBreak();
    QToolBar *format = m_window->addToolBar(QStringLiteral("格式"));
    format->setObjectName(QStringLiteral("formatToolBar"));
    format->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_fontBox = new QFontComboBox(format);
    m_fontBox->setObjectName(QStringLiteral("fontFamilyBox"));
    m_fontBox->setToolTip(QStringLiteral("所选文本的字体"));
    // activated comes only from the user's choice. When updateActions() shows the font of another
    // memo in the box, nothing is written back to the template.
    connect(m_fontBox, &QFontComboBox::activated, this, [this] {
        setSelectionProperty(QStringLiteral("fontFamily"), m_fontBox->currentFont().family());
    });
    format->addWidget(m_fontBox);
    m_fontSizeBox = new QComboBox(format);
    m_fontSizeBox->setObjectName(QStringLiteral("fontSizeBox"));
    m_fontSizeBox->setEditable(true);
    m_fontSizeBox->setToolTip(QStringLiteral("所选文本的字号（像素）"));
    for (int s : {9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 32, 36, 48, 72})
        m_fontSizeBox->addItem(QString::number(s));
    // The text is passed on as typed; if the property does not take it, setSelectionProperties()
    // tells the user and refreshes the editor.
    connect(m_fontSizeBox, &QComboBox::activated, this,
            [this] { setSelectionProperty(QStringLiteral("fontSize"), m_fontSizeBox->currentText()); });
    format->addWidget(m_fontSizeBox);
    const struct
    {
        const char *name;
        QString text;
        QString tip;
        const char *property;
        QString value; // empty: toggles
    } formats[] = {
        {"actBold", QStringLiteral("粗体"), QStringLiteral("粗体"), "bold", {}},
        {"actItalic", QStringLiteral("斜体"), QStringLiteral("斜体"), "italic", {}},
        {"actUnderline", QStringLiteral("下划线"), QStringLiteral("下划线"), "underline", {}},
        {"actAlignLeft", QStringLiteral("左对齐"), QStringLiteral("文字靠左"), "hAlign",
         QStringLiteral("left")},
        {"actAlignCenter", QStringLiteral("居中"), QStringLiteral("文字居中"), "hAlign",
         QStringLiteral("center")},
        {"actAlignRight", QStringLiteral("右对齐"), QStringLiteral("文字靠右"), "hAlign",
         QStringLiteral("right")},
        {"actFrameAll", QStringLiteral("边框"), QStringLiteral("四边加框线"), "frame", QStringLiteral("all")},
        {"actFrameNone", QStringLiteral("无边框"), QStringLiteral("去掉框线"), "frame",
         QStringLiteral("none")},
    };
    for (const auto &f : formats) {
        QAction *a = makeAction(f.name, f.text, f.tip);
        const QString property = QString::fromLatin1(f.property);
        const QString value = f.value;
        // An entry without a value is a switch. triggered carries the new state and comes only
        // from a user's click or shortcut, not from the setChecked() in updateActions(), so
        // showing a memo's state does not edit it.
        if (value.isEmpty()) {
            a->setCheckable(true);
            connect(a, &QAction::triggered, this,
                    [this, property](bool on) { setSelectionProperty(property, on); });
        } else {
            connect(a, &QAction::triggered, this,
                    [this, property, value] { setSelectionProperty(property, value); });
        }
        format->addAction(a);
        // updateActions() tells the checkable actions apart by object name and takes any that is
        // neither actBold nor actItalic for underline. A further switch in the table needs its own
        // case there.
        m_formatActions << a;
    }
    QAction *font =
        makeAction("actFont", QStringLiteral("字体…"), QStringLiteral("在字体对话框里设置所选文本的字体"));
    connect(font, &QAction::triggered, this, [this] { fontDialog(); });
    format->addAction(font);

    // View
    QToolBar *view = m_window->addToolBar(QStringLiteral("查看"));
    view->setObjectName(QStringLiteral("viewToolBar"));
    view->setToolButtonStyle(Qt::ToolButtonTextOnly);
    view->addWidget(new QLabel(QStringLiteral(" 缩放："), view));
    m_zoomBox = new QComboBox(view);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    m_zoomBox->setToolTip(QStringLiteral("显示比例"));
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    m_zoomBox->setEditable(true);
    // A typed zoom such as 110% is applied without becoming an entry of the list.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int i) { setZoomPercent(m_zoomBox->itemData(i).toInt()); });
    // Runs on Enter and when the box loses the focus. 133% and 133 both give 133; text that is not
    // a whole number falls back to the current zoom, and setZoomPercent() writes that back into
    // the box.
    connect(m_zoomBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString t = m_zoomBox->currentText();
        t.remove(u'%');
        bool ok = false;
        const int z = t.trimmed().toInt(&ok);
        setZoomPercent(ok ? z : m_zoomPercent);
    });
    view->addWidget(m_zoomBox);
    QAction *zoomIn =
        makeAction("actZoomIn", QStringLiteral("放大"), QStringLiteral("放大显示"), QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, this, [this] { setZoomPercent(m_zoomPercent + 25); });
    QAction *zoomOut =
        makeAction("actZoomOut", QStringLiteral("缩小"), QStringLiteral("缩小显示"), QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [this] { setZoomPercent(m_zoomPercent - 25); });
    m_snapAction = makeAction("actSnapToGrid", QStringLiteral("对齐网格"),
                              QStringLiteral("移动和改变大小时对齐到 1 毫米网格"));
    m_snapAction->setCheckable(true);
    m_snapAction->setChecked(true);
    connect(m_snapAction, &QAction::toggled, this, [this](bool on) { m_scene->setSnapToGrid(on); });
    QAction *zoomFit =
        makeAction("actZoomFit", QStringLiteral("适合宽度"), QStringLiteral("按窗口宽度显示整页"));
    connect(zoomFit, &QAction::triggered, this, [this] { zoomToPageWidth(); });
    view->addActions({zoomIn, zoomOut, zoomFit, m_snapAction});
    addActions({zoomIn, zoomOut});

    // Arrow keys move the selection by one grid step (Ctrl: 0.1 mm); with Shift they resize it.
    const struct
    {
        const char *name;
        Qt::Key key;
        double dx, dy;
    } nudges[] = {{"Left", Qt::Key_Left, -1, 0},
                  {"Right", Qt::Key_Right, 1, 0},
                  {"Up", Qt::Key_Up, 0, -1},
                  {"Down", Qt::Key_Down, 0, 1}};
    // Four keys in three modes make twelve actions, named for instance actNudgeLeft,
    // actFineNudgeLeft and actResizeLeft.
    for (const auto &n : nudges) {
        for (int mode = 0; mode < 3; ++mode) {
            const Qt::KeyboardModifiers mods = mode == 0   ? Qt::NoModifier
                                               : mode == 1 ? Qt::ControlModifier
                                                           : Qt::ShiftModifier;
            const QString name = QLatin1String(mode == 2   ? "actResize"
                                               : mode == 1 ? "actFineNudge"
                                                           : "actNudge") +
                                 QLatin1String(n.name);
            auto *a = new QAction(this);
            a->setObjectName(name);
            a->setShortcut(QKeySequence(mods | n.key));
            // Works only while the view itself has the focus, so the arrow keys keep their usual
            // meaning in the text fields and lists around it.
            a->setShortcutContext(Qt::WidgetShortcut);
            const double dx = n.dx, dy = n.dy;
            connect(a, &QAction::triggered, this, [this, dx, dy, mode] {
                // Only Ctrl changes the step. With a grid of 1 mm, Right moves by 1, Ctrl+Right by
                // 0.1, and Shift+Right makes the object 1 mm wider.
                const double step = mode == 1 ? 0.1 : m_scene->gridMm();
                nudgeSelection(dx * step, dy * step, mode == 2);
            });
            m_view->addAction(a);
        }
    }
}

// The one place where the zoom changes. The value is kept within 25 to 400, so callers may pass
// anything: zooming in from 390 by 25 ends at 400. The scene is told the factor as well as the
// view, and the box shows the value that was really applied.
void ReportDesigner::setZoomPercent(int percent)
{
    m_zoomPercent = qBound(25, percent, 400);
    const double z = m_zoomPercent / 100.0;
    m_scene->setZoom(z);
    m_view->setTransform(QTransform::fromScale(z, z));
    const QSignalBlocker block(m_zoomBox);
    // Only the listed percentages have an entry. For 110 the index stays where it was and just the
    // text changes, which is why the text is set last and in either case.
    const int i = m_zoomBox->findData(m_zoomPercent);
    if (i >= 0)
        m_zoomBox->setCurrentIndex(i);
    m_zoomBox->setEditText(QStringLiteral("%1%").arg(m_zoomPercent));
    m_scene->update();
}

// Chooses the zoom at which the widest page fills the viewport between two page gaps, with the
// gaps taken at the current zoom. A room of 600 pixels for a page of 800 gives 75 percent.
// Rounding down keeps the page from growing past the room.
void ReportDesigner::zoomToPageWidth()
{
    double widest = 0;
    for (const auto &p : m_engine.report().pages)
        widest = qMax(widest, ReportUnits::mmToPx(p->sizeMm().width()));
    if (widest <= 0)
        return;
    // In a very narrow window the gaps can use up the whole width; the room then counts as 1
    // pixel, and setZoomPercent() raises the result to 25.
    const double room = m_view->viewport()->width() - 2 * DesignerScene::kPageGapPx * m_zoomPercent / 100.0;
    setZoomPercent(int(std::floor(100 * qMax(1.0, room) / widest)));
}

// Size and zoom are chosen on the first showing only; when the window is hidden and shown again,
// what the user has set since then stays.
void ReportDesigner::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Its designed size where the screen has room, centred on the window it belongs to.
    WindowPlacement::place(this, QSize(1280, 820), parentWidget() ? parentWidget()->window() : nullptr);
    // At first sight the whole width of the form, unless it fits at full size anyway.
    double widest = 0;
    for (const auto &p : m_engine.report().pages)
        widest = qMax(widest, ReportUnits::mmToPx(p->sizeMm().width()));
    // The zoom is still the constructor's 100 percent here, so page and gaps are compared at full
    // size. The window is placed before this, because the placing can change the viewport's width.
    if (widest + 2 * DesignerScene::kPageGapPx > m_view->viewport()->width())
        zoomToPageWidth();
}

// Ctrl with the wheel zooms by 10 points a step. Returning true swallows the event, or the view
// would scroll as well; a wheel without Ctrl passes on and scrolls as usual.
bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            setZoomPercent(m_zoomPercent + (wheel->angleDelta().y() > 0 ? 10 : -10));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The stack compares its position with the last setClean(), so undoing back to the saved state
// makes the template unmodified again. Changes made past the stack do not show here.
bool ReportDesigner::isModified() const
{
    return !m_undo->isClean();
}

void ReportDesigner::updateTitle()
{
    const QString file = m_engine.fileName().isEmpty() ? QStringLiteral("（未命名）")
                                                       : QFileInfo(m_engine.fileName()).fileName();
    setWindowTitle(QStringLiteral("报表设计 - ") + file + (isModified() ? QStringLiteral(" *") : QString()));
}

QVector<ReportElement *> ReportDesigner::selection() const
{
    return m_scene->selectedElements();
}

void ReportDesigner::select(const QVector<ReportElement *> &elements)
{
    m_scene->selectElements(elements);
}

// The callback handed to each command made here. The scene is synced first, because the question
// below is whether the element in the property editor still has an item; if it was removed, the
// editor moves on to the current selection. The report itself is exempt: it is what the editor
// shows when nothing is selected.
void ReportDesigner::modelChanged()
{
    m_scene->sync();
    ReportElement *shown = m_properties->element();
    if (shown && shown != &m_engine.report() && !m_scene->itemOf(shown))
        selectionChanged();
    else
        m_properties->refresh();
    updateActions();
    updateTitle();
}

// Shows the first selected element in the property editor, or the whole report when nothing is
// selected. An element already shown is only refreshed.
void ReportDesigner::selectionChanged()
{
    const QVector<ReportElement *> sel = selection();
    ReportElement *first = sel.isEmpty() ? &m_engine.report() : sel.first();
    if (first != m_properties->element())
        m_properties->setElement(first);
    else
        m_properties->refresh();
    updateActions();
}

// Brings the actions, font boxes and status line in step with the selection. The first selected
// element decides what they show, although an edit made through them goes to the whole selection.
void ReportDesigner::updateActions()
{
    const QVector<ReportElement *> sel = selection();
    // Pages cannot be deleted: deleteSelection() handles bands and objects only.
    m_deleteAction->setEnabled(!sel.isEmpty() && !dynamic_cast<ReportPage *>(sel.first()));
    const auto *memo = sel.isEmpty() ? nullptr : dynamic_cast<const ReportMemo *>(sel.first());
    // With no memo first in the selection, the switches show off. Signals are held back meanwhile,
    // so that showing a state is not taken for an edit.
    for (QAction *a : std::as_const(m_formatActions)) {
        const QSignalBlocker block(a);
        if (a->isCheckable())
            a->setChecked(memo &&
                          memo->property(a->objectName() == u"actBold"     ? QStringLiteral("bold")
                                         : a->objectName() == u"actItalic" ? QStringLiteral("italic")
                                                                           : QStringLiteral("underline"))
                              .toBool());
    }
    if (memo) {
        const QSignalBlocker b1(m_fontBox), b2(m_fontSizeBox);
        const ReportPage *page = m_scene->pageOf(m_scene->bandOf(memo));
        // A memo without a family or size of its own takes the page's, and the boxes show the
        // value in effect: a size of 0 on a page with 12 shows 12. Without a page the size shown
        // is 13.
        m_fontBox->setCurrentFont(
            QFont(memo->font.family.isEmpty() && page ? page->fontFamily : memo->font.family));
        m_fontSizeBox->setEditText(number(memo->font.size > 0 ? memo->font.size
                                          : page              ? page->fontSize
                                                              : 13));
    }
    QString status;
    // One object shows its place and size, a band its height, anything else its name. Several
    // elements show their count, and an empty selection clears the line.
    if (sel.size() == 1) {
        if (const auto *o = dynamic_cast<const ReportObject *>(sel.first()))
            status = QStringLiteral("%1　左 %2　上 %3　宽 %4　高 %5（毫米）")
                         .arg(o->name, number(o->left), number(o->top), number(o->width), number(o->height));
        else if (const auto *b = dynamic_cast<const ReportBand *>(sel.first()))
            status = QStringLiteral("%1　高 %2（毫米）").arg(b->name, number(b->height));
        else
            status = sel.first()->name;
    } else if (sel.size() > 1) {
        status = QStringLiteral("已选 %1 个对象").arg(sel.size());
    }
    m_status->setText(status);
}

// Finds the band a new object goes into. The first selected element that is a band or lies in one
// decides; otherwise it is the first data band of the report, and failing that its first band.
// Null means the report has no bands.
ReportBand *ReportDesigner::currentBand() const
{
    const QVector<ReportElement *> sel = selection();
    for (ReportElement *e : sel) {
        if (auto *b = dynamic_cast<ReportBand *>(e))
            return b;
        if (auto *o = dynamic_cast<ReportObject *>(e))
            if (ReportBand *b = m_scene->bandOf(o))
                return b;
    }
    ReportBand *first = nullptr;
    for (const auto &p : m_engine.report().pages)
        for (const auto &b : p->bands) {
            if (b->isDataBand())
                return b.get();
            if (!first)
                first = b.get();
        }
    return first;
}

// Names must be unique over pages, bands and objects together, ignoring case, since
// ReportBand::findObject() ignores it too. The excepted element is passed over, so that renaming
// total to Total does not collide with itself.
bool ReportDesigner::nameInUse(const QString &name, const ReportElement *except) const
{
    const ReportTemplate &r = m_engine.report();
    for (const auto &p : r.pages) {
        if (p.get() != except && p->name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        for (const auto &b : p->bands) {
            if (b.get() != except && b->name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
            for (const auto &o : b->objects)
                if (o.get() != except && o->name.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

// Counts from 1 and takes the first free number, so gaps are filled again: with Memo1 and Memo3
// present, the next is Memo2.
QString ReportDesigner::uniqueName(const QString &base) const
{
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!nameInUse(name, nullptr))
            return name;
    }
}

// Creates an object, gives it a free name and a starting content or size, and inserts it through
// the undo stack. The new object ends up selected, and callers rely on that when they set its
// properties next. Null means an unknown type or a report without pages, and nothing has been
// added then.
ReportObject *ReportDesigner::addObject(const QString &typeName)
{
    std::unique_ptr<ReportObject> object = ReportObjectFactory::create(typeName);
    if (!object)
        return nullptr;
    ReportBand *band = currentBand();
    // With no band in the report, a data band is made first, as an undo step of its own.
    if (!band)
        band = addBand(ReportBand::Kind::MasterData);
    if (!band)
        return nullptr;
    object->name = uniqueName(typeName);
    if (auto *memo = dynamic_cast<ReportMemo *>(object.get()))
        memo->text = QStringLiteral("文本");
    if (typeName == u"Shape") {
        object->width = 30;
        object->height = 10;
    }
    if (typeName == u"Line")
        object->width = 30;
    if (auto *rich = dynamic_cast<ReportRichText *>(object.get())) {
        rich->html = QStringLiteral("<b>富文本</b>");
        rich->width = 40;
        rich->height = 10;
    }
    if (auto *picture = dynamic_cast<ReportPicture *>(object.get())) {
        picture->width = 20;
        picture->height = 20;
    }
    // Kept before the object is moved into the command, which leaves the unique_ptr empty.
    ReportObject *raw = object.get();
    auto *cmd = new DesignerObjectCommand(QStringLiteral("添加") + typeName, [this] { modelChanged(); });
    cmd->addInsert(std::move(object), band);
    // push() runs the command at once, which puts the object into its band. Only after that can
    // the object be selected and scrolled into view.
    m_undo->push(cmd);
    select({raw});
    m_view->setFocus();
    if (QGraphicsItem *item = m_scene->itemOf(raw))
        m_view->ensureVisible(item);
    return raw;
}

// Inserts a band on the page of the first selected element, or on the first page when the
// selection leads to none. It fails only when the report has no pages. The new band is left
// selected.
ReportBand *ReportDesigner::addBand(ReportBand::Kind kind)
{
    ReportPage *page = nullptr;
    const QVector<ReportElement *> sel = selection();
    for (ReportElement *e : sel) {
        if (auto *p = dynamic_cast<ReportPage *>(e))
            page = p;
        else if (auto *b = dynamic_cast<ReportBand *>(e))
            page = m_scene->pageOf(b);
        else if (auto *o = dynamic_cast<ReportObject *>(e))
            page = m_scene->pageOf(m_scene->bandOf(o));
        if (page)
            break;
    }
    if (!page && !m_engine.report().pages.empty())
        page = m_engine.report().pages.front().get();
    if (!page)
        return nullptr;
    auto band = std::make_unique<ReportBand>();
    band->kind = kind;
    band->name = uniqueName(ReportBand::kindNames().value(int(kind)));
    if (kind == ReportBand::Kind::MasterData)
        band->dataset = QStringLiteral("frxDBDataset1");
    // Bands stand in the order of their kinds, as they print.
    int at = 0;
    // The place is after the last band whose kind is not later than the new one. With ReportTitle,
    // MasterData and PageFooter present (0, 3, 8), a ColumnHeader (2) gets place 1. A second
    // MasterData goes behind the first, since equal kinds count too.
    for (int i = 0; i < int(page->bands.size()); ++i)
        if (int(page->bands[i]->kind) <= int(kind))
            at = i + 1;
    ReportBand *raw = band.get();
    auto *cmd = new DesignerBandCommand(QStringLiteral("添加区"), [this] { modelChanged(); });
    cmd->addInsert(std::move(band), page, at);
    m_undo->push(cmd);
    select({raw});
    return raw;
}

// Moves the one selected band by delta places within its page. It refuses, without an undo step,
// when the selection is not exactly one band or the move would leave the page: of three bands the
// last stands at 2, and moving it down would need place 3.
bool ReportDesigner::moveBand(int delta)
{
    const QVector<ReportElement *> sel = selection();
    auto *band = sel.size() == 1 ? dynamic_cast<ReportBand *>(sel.first()) : nullptr;
    ReportPage *page = band ? m_scene->pageOf(band) : nullptr;
    if (!page)
        return false;
    int at = -1;
    for (int i = 0; i < int(page->bands.size()); ++i)
        if (page->bands[i].get() == band)
            at = i;
    const int to = at + delta;
    if (at < 0 || to < 0 || to >= int(page->bands.size()))
        return false;
    auto *cmd = new DesignerBandCommand(delta < 0 ? QStringLiteral("区上移") : QStringLiteral("区下移"),
                                        [this] { modelChanged(); });
    cmd->addMove(band, page, to);
    m_undo->push(cmd);
    select({band});
    return true;
}

// Removes the selected bands and objects as one undo step. The bands are collected first, because
// the second loop must know which objects go with their band and need no removal of their own.
// Selected pages are passed over.
void ReportDesigner::deleteSelection()
{
    const QVector<ReportElement *> sel = selection();
    auto *objects = new DesignerObjectCommand(QStringLiteral("删除"), [this] { modelChanged(); });
    auto *bands = new DesignerBandCommand(QStringLiteral("删除区"), [this] { modelChanged(); });
    QVector<ReportBand *> removedBands;
    for (ReportElement *e : sel)
        if (auto *b = dynamic_cast<ReportBand *>(e))
            if (ReportPage *p = m_scene->pageOf(b)) {
                bands->addRemove(b, p);
                removedBands << b;
            }
    for (ReportElement *e : sel)
        if (auto *o = dynamic_cast<ReportObject *>(e)) {
            ReportBand *b = m_scene->bandOf(o);
            if (b && !removedBands.contains(b)) // a band goes with its objects
                objects->addRemove(o, b);
        }
    if (objects->isEmpty() && bands->isEmpty()) {
        delete objects;
        delete bands;
        return;
    }
    // The selection is emptied before anything is removed, so it does not hold on to elements
    // leaving the template. From here on only the two commands are used.
    m_scene->clearSelection();
    m_undo->beginMacro(QStringLiteral("删除"));
    // An empty command is deleted rather than pushed, since the stack takes over only what it is
    // given. Objects go before bands, so undo brings the bands back first.
    if (objects->isEmpty())
        delete objects;
    else
        m_undo->push(objects);
    if (bands->isEmpty())
        delete bands;
    else
        m_undo->push(bands);
    m_undo->endMacro();
}

bool ReportDesigner::setSelectionProperty(const QString &name, const QVariant &value)
{
    return setSelectionProperties({{name, value}},
                                  QStringLiteral("修改") + DesignerPropertyEditor::caption(name));
}

// Sets the values on each target and puts all that really changed into one undo step. False means
// at least one value was refused; the values that were accepted stay, and can be undone. With
// several refusals only the last one is reported.
bool ReportDesigner::setSelectionProperties(const QVector<std::pair<QString, QVariant>> &values,
                                            const QString &undoText)
{
    QVector<ReportElement *> targets = selection();
    // With nothing selected the edit goes to the element in the property editor, which is normally
    // the report itself.
    if (targets.isEmpty())
        targets << (m_properties->element() ? m_properties->element() : &m_engine.report());
    QVector<DesignerPropertyCommand::Change> changes;
    QString refused;
    for (ReportElement *e : targets) {
        bool any = false;
        const QVector<QVariant> before = DesignerSnapshot::take(*e);
        for (const auto &[name, value] : values) {
            // In a mixed selection an element without the property is passed over and not counted
            // as a refusal: a font size set on a memo and a line reaches just the memo.
            if (!e->propertyList().find(name))
                continue;
            if (name.compare(u"name", Qt::CaseInsensitive) == 0) {
                const QString n = value.toString().trimmed();
                if (n.isEmpty()) {
                    refused = QStringLiteral("名称不能为空！");
                    continue;
                }
                // The earlier targets already carry their new names here. Naming two selected
                // memos Total renames the first and refuses the second.
                if (nameInUse(n, e)) {
                    refused = QStringLiteral("名称“%1”已被使用！").arg(n);
                    continue;
                }
            }
            if (e->setProperty(name, value))
                any = true;
            else
                refused = QStringLiteral("“%1”的值“%2”不正确！")
                              .arg(DesignerPropertyEditor::caption(name), value.toString());
        }
        if (!any)
            continue;
        const QVector<QVariant> after = DesignerSnapshot::take(*e);
        // Setting a value the element already had succeeds, but leaves no undo step.
        if (after != before)
            changes << DesignerPropertyCommand::Change{e, before, after};
    }
    if (!changes.isEmpty())
        m_undo->push(new DesignerPropertyCommand(
            changes, [this] { modelChanged(); }, undoText));
    else
        m_properties->refresh();
    // The editor may still show the refused text, so it is refreshed from the model before the
    // message appears.
    if (!refused.isEmpty()) {
        m_lastError = refused;
        m_properties->refresh();
        message(MessageKind::Information, refused);
        return false;
    }
    return true;
}

// Moves the selected objects, or changes their size, by the given millimetres as one undo step.
// Bands and pages in the selection stay as they are. A size stops at 0, while a position may
// become negative.
void ReportDesigner::nudgeSelection(double dxMm, double dyMm, bool resize)
{
    QVector<DesignerPropertyCommand::Change> changes;
    for (ReportElement *e : selection()) {
        auto *o = dynamic_cast<ReportObject *>(e);
        if (!o)
            continue;
        DesignerPropertyCommand::Change c{o, DesignerSnapshot::take(*o), {}};
        // Rounds to hundredths of a millimetre, so that repeated steps of 0.1 do not pile up
        // binary remainders: 0.30000000000000004 is stored as 0.3.
        const auto round = [](double v) { return std::round(v * 100) / 100; };
        if (resize) {
            o->width = round(qMax(0.0, o->width + dxMm));
            o->height = round(qMax(0.0, o->height + dyMm));
        } else {
            o->left = round(o->left + dxMm);
            o->top = round(o->top + dyMm);
        }
        c.after = DesignerSnapshot::take(*o);
        changes << c;
    }
    // Moves and resizes get different ids, one apart, so the two kinds of step can be told from
    // each other.
    if (!changes.isEmpty())
        m_undo->push(new DesignerPropertyCommand(
            changes, [this] { modelChanged(); }, resize ? QStringLiteral("改变大小") : QStringLiteral("移动"),
            DesignerPropertyCommand::kNudgeId + (resize ? 1 : 0)));
}

// Puts a field or function into the one selected object, in the property that suits its type. Text
// in a memo or rich text is added at the end; a bar code, check box or picture has its old
// expression replaced. For several objects, a band or a type that takes no text, a new memo is
// made.
bool ReportDesigner::insertExpression(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QVector<ReportElement *> sel = selection();
    auto *object = sel.isEmpty() ? nullptr : dynamic_cast<ReportObject *>(sel.first());
    if (object && sel.size() == 1) {
        if (auto *memo = dynamic_cast<ReportMemo *>(object))
            return setSelectionProperty(QStringLiteral("text"), memo->text + text);
        if (dynamic_cast<ReportBarcode *>(object))
            return setSelectionProperty(QStringLiteral("text"), text);
        if (dynamic_cast<ReportCheckBox *>(object))
            return setSelectionProperty(QStringLiteral("expression"), text);
        if (dynamic_cast<ReportPicture *>(object))
            return setSelectionProperty(QStringLiteral("field"), text);
        // The text becomes part of HTML and has to be escaped: the quotes in
        // [frxDBDataset2."barcode"] are stored as &quot; and a < as &lt;.
        if (auto *rich = dynamic_cast<ReportRichText *>(object))
            return setSelectionProperty(QStringLiteral("html"), rich->html + text.toHtmlEscaped());
    }
    if (!addObject(QStringLiteral("Memo")))
        return false;
    // addObject() has selected the new memo, so this replaces its sample text.
    return setSelectionProperty(QStringLiteral("text"), text);
}

void ReportDesigner::fontDialog()
{
    const QVector<ReportElement *> sel = selection();
    const auto *memo = sel.isEmpty() ? nullptr : dynamic_cast<const ReportMemo *>(sel.first());
    if (!memo) {
        message(MessageKind::Information, QStringLiteral("请先选择一个文本框！"));
        return;
    }
    const ReportPage *page = m_scene->pageOf(m_scene->bandOf(memo));
    QFont current =
        memo->font.toQFont(page ? page->fontFamily : QStringLiteral("Arial"), page ? page->fontSize : 13);
    // The dialog works in points and the template in pixels, at 96 to the inch: 16 px is offered
    // as 12 pt, 13 px as 9.75 pt.
    current.setPointSizeF(current.pixelSize() * 72.0 / 96.0);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, current, this, QStringLiteral("字体"));
    if (!ok)
        return;
    // Back to whole pixels: 12 pt gives 16, and 10 pt gives 13.33 and so 13. A font given in
    // pixels has no point size, and its pixel size is taken as it is.
    const double px = f.pointSizeF() > 0 ? std::round(f.pointSizeF() * 96.0 / 72.0) : f.pixelSize();
    // Goes to the whole selection as one undo step, although the dialog started from the first
    // memo's font.
    setSelectionProperties({{QStringLiteral("fontFamily"), f.family()},
                            {QStringLiteral("fontSize"), px},
                            {QStringLiteral("bold"), f.bold()},
                            {QStringLiteral("italic"), f.italic()},
                            {QStringLiteral("underline"), f.underline()},
                            {QStringLiteral("strikeOut"), f.strikeOut()}},
                           QStringLiteral("修改字体"));
}

// Writes the template as XML. Each step runs only if the one before it succeeded, and the first
// failure supplies the reason shown to the user. A short write counts as a failure too, so a
// truncated file is not committed.
bool ReportDesigner::writeFile(const QString &fileName)
{
    QSaveFile file(fileName);
    const QByteArray data = ReportXmlWriter::write(m_engine.report());
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (file.write(data) != data.size())
        why = file.errorString();
    else if (!file.commit())
        why = file.errorString();
    if (why.isEmpty())
        return true;
    file.cancelWriting();
    // The old file stays as it was: QSaveFile only replaces it once everything is written.
    m_lastError = QStringLiteral("保存失败！\n%1\n%2").arg(QDir::toNativeSeparators(fileName), why);
    message(MessageKind::Information, m_lastError);
    return false;
}

bool ReportDesigner::save()
{
    // Lets the property editor hand over an edit that is still pending, so that it gets into the
    // file.
    m_properties->commitPending();
    QString fileName = m_engine.fileName();
    if (fileName.isEmpty()) {
        // A template without a file name asks for one. Cancelling returns false without a message,
        // and reject() then keeps the window open.
        fileName = m_fileNameProvider ? m_fileNameProvider(this, QString()) : QString();
        if (fileName.isEmpty())
            return false;
    }
    return saveAs(fileName);
}

// Nothing but the error text changes unless the file was written: after a failure the engine keeps
// its old file name and the template still counts as modified.
bool ReportDesigner::saveAs(const QString &fileName)
{
    m_properties->commitPending();
    if (!writeFile(fileName))
        return false;
    m_engine.setFileName(fileName);
    // From now on this is the state reject() returns to when later changes are dropped.
    m_saved = m_engine.report();
    m_undo->setClean();
    m_everSaved = true;
    m_lastError.clear();
    // setClean() signals only when the stack was not clean before. Saving an unmodified template
    // under another name still has to change the title, hence the direct call.
    updateTitle();
    m_status->setText(QStringLiteral("已保存到 ") + QDir::toNativeSeparators(fileName));
    return true;
}

void ReportDesigner::preview()
{
    m_properties->commitPending();
    // Prepares the report from the template as it stands in the designer, saved or not.
    m_engine.prepare(true);
    auto *p = new ReportPreview(m_engine, this);
    // open() returns at once while the preview stays up, so the preview is created on the heap and
    // deletes itself when closed.
    p->setAttribute(Qt::WA_DeleteOnClose);
    p->open();
}

// Handles closing, including the close action and Escape. A modified template is asked about
// first; Cancel, a failed save or a cancelled file dialog leaves the window open.
void ReportDesigner::reject()
{
    m_properties->commitPending();
    if (isModified()) {
        const Answer a = message(MessageKind::Question, QStringLiteral("报表模板已修改，是否保存？"));
        if (a == Answer::Cancel)
            return;
        if (a == Answer::Yes && !save())
            return;
        if (a == Answer::No) {
            // Nothing of the dropped changes stays in the engine.
            m_undo->clear();
            m_scene->setReport(nullptr);
            m_properties->setElement(nullptr);
            m_engine.report() = m_saved;
        }
    }
    // The dialog's result tells whether the template was saved at least once in this session, even
    // if later changes were dropped.
    if (m_everSaved)
        QDialog::accept();
    else
        QDialog::reject();
}
