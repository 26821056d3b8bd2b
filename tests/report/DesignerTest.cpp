/*
 * Drives the report designer with mouse drags, key presses and actions, then checks the template,
 * the undo stack, the saved file and the preview. Each test loads its own copy of a sample
 * delivery note into the fixture's engine. The designer edits that engine's report in place, so
 * object pointers taken from the engine show a change at once. Message boxes are answered from a
 * queue, so no test waits for a person. Rejecting a designer with unsaved changes asks a question,
 * so tests that do this queue an answer first.
 */
#include "ReportTestData.h"

#include "platform/report/DesignerDataTree.h"
#include "platform/report/DesignerObjectItem.h"
#include "platform/report/DesignerPropertyEditor.h"
#include "platform/report/DesignerScene.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportObjectFactory.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportUnits.h"
#include "platform/report/ReportXmlWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

using ReportUnits::mmToPx;

namespace {

// Answers the designer's message boxes and keeps their texts.
struct Boxes
{
    // The handler is set for the whole ReportDesigner class and captures this object, so one Boxes
    // at a time can be in force, and the destructor has to take the handler out again.
    Boxes()
    {
        ReportDesigner::setMessageHandler(
            [this](QWidget *, ReportDesigner::MessageKind kind, const QString &text) {
                texts << text;
                // Information boxes get Ok and leave the queue alone, so a test queues answers for
                // the other kinds only.
                if (kind == ReportDesigner::MessageKind::Information)
                    return ReportDesigner::Answer::Ok;
                // Answers are used in the order they were queued. With none left the reply is
                // Cancel, which keeps a closing designer open.
                return answers.isEmpty() ? ReportDesigner::Answer::Cancel : answers.takeFirst();
            });
    }
    ~Boxes() { ReportDesigner::setMessageHandler({}); }
    QStringList texts;
    QList<ReportDesigner::Answer> answers;
};

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sample delivery note copied into a fresh folder as a style's template, with a
// note's print data bound the way the print engine binds it.
class DesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("ss_sale1.fr3"));
        ASSERT_TRUE(QFile::copy(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")), file));
        // The copy takes over the sample's permissions, which may be read-only; the tests that
        // save need to write to it.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        header =
            ReportTestData::saleHeader(QStringLiteral("XS20240315001"), QStringLiteral("华东建材"), 1234.5);
        lines = ReportTestData::saleLines(ReportTestData::numberedLines(3));
        setUpEngine(engine);
        ASSERT_TRUE(engine.loadFromFile(file));
    }

    // Used for the fixture's engine and for a second one that rereads a saved file. The tables are
    // passed as plain pointers and stay owned by the fixture. The fixed clock keeps the current
    // time out of the results.
    void setUpEngine(ReportEngine &e)
    {
        ReportTestData::registerAmountFunctions(e);
        ReportTestData::bindDatasets(e, header.get(), lines.get());
        e.setClock(&ReportTestData::fixedNow);
    }

    // Shows a designer on the fixture's engine. Zoom 100 gives the view a scale of 1, so a
    // distance in the scene is the same number of pixels in the viewport. The events are processed
    // so that the window is laid out before a test maps any positions.
    std::unique_ptr<ReportDesigner> open()
    {
        auto d = std::make_unique<ReportDesigner>(engine);
        d->show();
        d->setZoomPercent(100);
        QApplication::processEvents();
        return d;
    }

    // The ASSERT macros need a function that returns void, so a missing action is recorded with
    // EXPECT and the null pointer still goes back to the caller.
    static QAction *action(ReportDesigner &d, const char *name)
    {
        auto *a = d.findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // A drag with the left button from one scene point to another, as the mouse does it.
    static void drag(QGraphicsView *view, const QPointF &from, const QPointF &to)
    {
        QWidget *vp = view->viewport();
        const QPoint a = view->mapFromScene(from), b = view->mapFromScene(to);
        QTest::mousePress(vp, Qt::LeftButton, {}, a);
        // Four moves at quarter distances lead to the target, so the view sees a drag and not one
        // jump. For 38 pixels the steps are 10, 19, 29 and 38, rounded to whole pixels.
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = a + (b - a) * i / 4;
            // A move event names no button as its cause; the held left button goes into the button
            // state, which is where the view can tell a drag from plain hovering.
            QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
        QApplication::processEvents();
    }

    // Scrolls the object into view with a margin of 50 pixels, so that a drag from its centre
    // starts inside the viewport. The result is in scene coordinates, which scrolling does not
    // change; drag maps them to the viewport afterwards.
    static QPointF centreOf(ReportDesigner &d, const ReportObject *o)
    {
        QGraphicsItem *item = d.scene()->itemOf(o);
        d.view()->ensureVisible(item, 50, 50);
        QApplication::processEvents();
        return item->mapToScene(item->boundingRect().center());
    }

    // Types into a property's editor and confirms with Enter.
    static void typeProperty(ReportDesigner &d, const QString &name, const QString &text)
    {
        // The property must have a line edit as its editor. If it has not, the ASSERT leaves just
        // this helper and the calling test goes on.
        auto *edit = qobject_cast<QLineEdit *>(d.propertyEditor()->editor(name));
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setFocus();
        edit->selectAll();
        edit->insert(text); // as typed, also where the text is not ASCII
        // For empty text the modified flag is set by hand, so that Enter finds an edited field
        // whatever insert did with an empty string.
        if (text.isEmpty())
            edit->setModified(true);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Writes the current state of the template as text, changes not yet saved included. Equal
    // bytes before and after are how the tests show that an undo or a refusal left nothing behind.
    QByteArray xml() const { return ReportXmlWriter::write(engine.report()); }

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<MemTable> header;
    std::unique_ptr<MemTable> lines;
    // Declared after the two tables it is bound to, so it is destroyed before them.
    ReportEngine engine;
    Boxes boxes;
};

// Gives the first memo command whose text starts with the prefix, or null. The pointer leads into
// the page's own commands and is good only as long as that prepared page exists.
const MemoCommand *memoWithText(const PreparedPage &page, const QString &prefix)
{
    for (const auto &c : page.commands)
        if (const auto *m = std::get_if<MemoCommand>(&c); m && m->text.startsWith(prefix))
            return m;
    return nullptr;
}

// Follows one set of edits through the whole chain: model, saved file, prepared page and drawn
// pixels. Later steps build on the selection left by earlier ones, so their order matters.
TEST_F(DesignerTest, MovedMemoNewFontAndBoundBarcodeAreSavedAndPreviewed)
{
    auto d = open();
    auto *memo = static_cast<ReportMemo *>(engine.findObject(QStringLiteral("CustomerName")));
    ASSERT_NE(memo, nullptr);

    // Move the customer line 10 mm right and 1 mm down with the mouse.
    const QPointF from = centreOf(*d, memo);
    drag(d->view(), from, from + QPointF(mmToPx(10), mmToPx(1)));
    // The mouse moves in whole pixels, so 10 mm is not hit exactly; the whole numbers here come
    // from the snap to the millimetre grid.
    EXPECT_DOUBLE_EQ(memo->left, 10);
    EXPECT_DOUBLE_EQ(memo->top, 13);
    // The press that began the drag also selected the memo. The font steps below act on the
    // selection, so the test stops if it is not the memo.
    ASSERT_EQ(d->selection().value(0), memo);

    // A bigger, bold font through the property editor and the toolbar.
    typeProperty(*d, QStringLiteral("fontSize"), QStringLiteral("18"));
    action(*d, "actBold")->trigger();
    EXPECT_EQ(memo->font.size, 18);
    EXPECT_TRUE(memo->font.bold);

    // A bar code in the same band, bound to the note's number from the data tree.
    action(*d, "actAddBarcode")->trigger();
    // An added object becomes the selection, which is how the test gets hold of it. The cast gives
    // null if something other than a bar code was made.
    auto *barcode = dynamic_cast<ReportBarcode *>(d->selection().value(0));
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(d->scene()->bandOf(barcode), d->scene()->bandOf(memo));
    const QString expr = QStringLiteral("[frxDBDataset1.\"单据编号\"]");
    QTreeWidgetItem *leaf = d->dataTree()->findLeaf(expr);
    ASSERT_NE(leaf, nullptr);
    // Inserting a field needs two things: a current leaf in the tree, which supplies the
    // expression, and a selected object, which receives it.
    d->dataTree()->setCurrentItem(leaf);
    action(*d, "actInsertField")->trigger();
    EXPECT_EQ(barcode->text, expr);
    // The name is kept because the pointer belongs to this engine; the engine that rereads the
    // file has an object of its own.
    const QString barcodeName = barcode->name;
    EXPECT_TRUE(d->isModified());

    action(*d, "actSave")->trigger();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
    EXPECT_FALSE(d->isModified());

    // The file holds the changes.
    ReportEngine reread;
    // A second engine knows nothing of the edits in memory, so what it finds must have come from
    // the file.
    setUpEngine(reread);
    ASSERT_TRUE(reread.loadFromFile(file));
    auto *savedMemo = dynamic_cast<ReportMemo *>(reread.findObject(QStringLiteral("CustomerName")));
    ASSERT_NE(savedMemo, nullptr);
    EXPECT_DOUBLE_EQ(savedMemo->left, 10);
    EXPECT_DOUBLE_EQ(savedMemo->top, 13);
    EXPECT_EQ(savedMemo->font.size, 18);
    EXPECT_TRUE(savedMemo->font.bold);
    auto *savedBarcode = dynamic_cast<ReportBarcode *>(reread.findObject(barcodeName));
    ASSERT_NE(savedBarcode, nullptr);
    EXPECT_EQ(savedBarcode->text, expr);

    // The preview shows them with the note's data.
    action(*d, "actPreview")->trigger();
    QApplication::processEvents();
    auto *preview = d->findChild<ReportPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // Stops here when nothing was prepared, because page(0) below needs at least one page.
    ASSERT_GE(engine.preparedReport().pageCount(), 1);
    const PreparedPage &page = engine.preparedReport().page(0);
    const MemoCommand *customer = memoWithText(page, QStringLiteral("客户名称：华东建材"));
    ASSERT_NE(customer, nullptr);
    // The command's rectangle counts from the page, the memo's left and top from its band. Offsets
    // of 8 and 6 mm are added to 10 and 13, giving 18 and 19 mm, here in pixels.
    EXPECT_NEAR(customer->rect.left(), mmToPx(8 + 10), 0.01);
    EXPECT_NEAR(customer->rect.top(), mmToPx(6 + 13), 0.01);
    EXPECT_EQ(customer->font.pixelSize(), 18);
    EXPECT_TRUE(customer->font.bold());
    // Both bar codes are found by the data they resolved to, the note number given in SetUp, and
    // not by the expression stored in the template.
    int bars = 0;
    for (const auto &c : page.commands)
        if (const auto *b = std::get_if<BarsCommand>(&c); b && b->data == u"XS20240315001")
            ++bars;
    EXPECT_EQ(bars, 2); // the sample's own and the new one
    // At 96 dpi the command's rectangle is used as image coordinates without scaling; another
    // resolution would need it converted first.
    const QImage image = PageRenderer::toImage(page, 96);
    // The cut with the image's own rectangle keeps pixelColor from being asked for a point
    // outside. One pixel that is not white is enough, and the loops stop there.
    const QRect where = customer->rect.toAlignedRect().intersected(image.rect());
    bool inked = false;
    for (int y = where.top(); y <= where.bottom() && !inked; ++y)
        for (int x = where.left(); x <= where.right() && !inked; ++x)
            inked = image.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(inked);
    preview->close();
}

TEST_F(DesignerTest, UndoPutsTheMemoBackAndRedoMovesItAgain)
{
    auto d = open();
    auto *memo = engine.findObject(QStringLiteral("BillCode"));
    const QByteArray original = xml();
    const QPointF from = centreOf(*d, memo);
    drag(d->view(), from, from + QPointF(mmToPx(-20), mmToPx(3)));
    // The memo starts at 167 and 12; 20 mm to the left and 3 mm down give 147 and 15.
    EXPECT_DOUBLE_EQ(memo->left, 147);
    EXPECT_DOUBLE_EQ(memo->top, 15);
    const QPointF moved = d->scene()->itemOf(memo)->pos();

    action(*d, "actUndo")->trigger();
    EXPECT_DOUBLE_EQ(memo->left, 167);
    EXPECT_DOUBLE_EQ(memo->top, 12);
    EXPECT_EQ(xml(), original);
    // The item on the scene has to follow the undo as well as the model. Its position is compared
    // with the one worked out from the model, and then with the place it was dragged to.
    EXPECT_EQ(d->scene()->itemOf(memo)->pos(),
              static_cast<DesignerObjectItem *>(d->scene()->itemOf(memo))->modelPos());
    EXPECT_NE(d->scene()->itemOf(memo)->pos(), moved);
    // Undoing back to the starting point clears the modified mark, so closing now would have
    // nothing to ask about.
    EXPECT_FALSE(d->isModified());

    action(*d, "actRedo")->trigger();
    EXPECT_DOUBLE_EQ(memo->left, 147);
    EXPECT_EQ(d->scene()->itemOf(memo)->pos(), moved);
}

// Each case runs one edit, undoes everything and redoes everything, comparing the template's XML
// at every stop. The check that the edit changed something matters: an edit without effect would
// pass the undo comparison for no reason.
TEST_F(DesignerTest, EveryEditIsUndoneToTheSameTemplate)
{
    struct Case
    {
        const char *what;
        std::function<void(ReportDesigner &, ReportEngine &)> edit;
    };
    // Names of objects and of bands are both accepted: a band is looked up when findObject gives
    // null.
    const auto selectNamed = [](ReportDesigner &d, ReportEngine &e, const char *name) {
        ReportElement *o = e.findObject(QString::fromLatin1(name));
        if (!o)
            o = e.report().findBand(QString::fromLatin1(name));
        d.select({o});
    };
    const Case cases[] = {
        {"arrow keys nudge",
         [&](ReportDesigner &d, ReportEngine &e) {
             selectNamed(d, e, "Address");
             d.view()->setFocus();
             // The actions are triggered directly here; ArrowKeysAndDeleteKeyWorkOnTheView sends
             // real key presses.
             d.findChild<QAction *>(QStringLiteral("actNudgeRight"))->trigger();
             d.findChild<QAction *>(QStringLiteral("actNudgeRight"))->trigger();
             d.findChild<QAction *>(QStringLiteral("actNudgeDown"))->trigger();
         }},
        {"shift arrow resizes",
         [&](ReportDesigner &d, ReportEngine &e) {
             selectNamed(d, e, "Remark");
             d.findChild<QAction *>(QStringLiteral("actResizeLeft"))->trigger();
         }},
        {"delete key removes two objects",
         [&](ReportDesigner &d, ReportEngine &e) {
             d.select({e.findObject(QStringLiteral("HeadNo")), e.findObject(QStringLiteral("SumCount"))});
             d.findChild<QAction *>(QStringLiteral("actDelete"))->trigger();
         }},
        {"delete a band with its objects",
         [&](ReportDesigner &d, ReportEngine &e) {
             selectNamed(d, e, "Footer1");
             d.deleteSelection();
         }},
        {"move a band up",
         [&](ReportDesigner &d, ReportEngine &e) {
             selectNamed(d, e, "Footer1");
             d.findChild<QAction *>(QStringLiteral("actBandUp"))->trigger();
             // One step up makes Footer1 the third band of the page, counted from 0 as index 2.
             EXPECT_EQ(e.report().pages.front()->bands[2]->name, QStringLiteral("Footer1"));
         }},
        {"add a page header",
         [&](ReportDesigner &d, ReportEngine &) { d.addBand(ReportBand::Kind::PageHeader); }},
        {"add one object of each kind",
         [&](ReportDesigner &d, ReportEngine &e) {
             for (const QString &type : ReportObjectFactory::typeNames()) {
                 // The object just added is now the selection, so the band is selected again to
                 // give every type the same starting point.
                 selectNamed(d, e, "ReportSummary1");
                 d.addObject(type);
             }
         }},
        {"frame and colour of two memos at once",
         [&](ReportDesigner &d, ReportEngine &e) {
             d.select({e.findObject(QStringLiteral("BoxUnit7")), e.findObject(QStringLiteral("BoxUnit6"))});
             // One call sets four properties on two memos, so undo has eight values to bring back.
             d.setSelectionProperties({{QStringLiteral("frame"), QStringLiteral("left,bottom")},
                                       {QStringLiteral("frameWidth"), 2},
                                       {QStringLiteral("frameLeftWidth"), 3},
                                       {QStringLiteral("background"), QStringLiteral("#ffeecc")}},
                                      QStringLiteral("边框"));
         }},
        {"page paper and margins",
         [&](ReportDesigner &d, ReportEngine &e) {
             d.select({e.report().pages.front().get()});
             d.setSelectionProperty(QStringLiteral("paper"), QStringLiteral("A5"));
             d.setSelectionProperty(QStringLiteral("leftMargin"), 15);
         }},
        {"band height by dragging its bottom edge",
         [&](ReportDesigner &d, ReportEngine &e) {
             ReportBand *b = e.report().findBand(QStringLiteral("ColumnHeader1"));
             const QRectF body = d.scene()->bandBody(b);
             // The edge is taken 3 units in from the left, on the bottom line of the band's body.
             // It is scrolled into view first, since the mouse press must land in the viewport.
             const QPointF edge(body.left() + 3, body.bottom());
             d.view()->ensureVisible(QRectF(edge, QSizeF(1, 1)));
             DesignerTest::drag(d.view(), edge, edge + QPointF(0, mmToPx(3)));
         }},
        {"resize by the bottom right handle",
         [&](ReportDesigner &d, ReportEngine &e) {
             ReportObject *o = e.findObject(QStringLiteral("Remark"));
             d.select({o});
             QGraphicsItem *item = d.scene()->itemOf(o);
             // The corner comes from the object's own width and height, not from boundingRect,
             // which may reach beyond the object.
             const QPointF corner = item->mapToScene(QPointF(mmToPx(o->width), mmToPx(o->height)));
             d.view()->ensureVisible(QRectF(corner, QSizeF(1, 1)), 80, 80);
             DesignerTest::drag(d.view(), corner, corner + QPointF(mmToPx(-20), mmToPx(2)));
         }},
        {"drag a memo into the next band",
         [&](ReportDesigner &d, ReportEngine &e) {
             ReportObject *o = e.findObject(QStringLiteral("AuditedLabel"));
             const QPointF c = DesignerTest::centreOf(d, o);
             const QRectF target = d.scene()->bandBody(e.report().findBand(QStringLiteral("ColumnHeader1")));
             // Only the height changes: the centre is dropped 2 units below the top edge of the
             // next band.
             DesignerTest::drag(d.view(), c, QPointF(c.x(), target.top() + 2));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one engine, so each starts from a fresh load. That replaces the objects,
        // which is why the cases look theirs up by name when they run.
        ASSERT_TRUE(engine.loadFromFile(file));
        auto d = open();
        const QByteArray before = xml();
        c.edit(*d, engine);
        const QByteArray after = xml();
        EXPECT_NE(after, before);
        // An edit may leave several undo steps, as paper and margin do, so the loop runs until
        // none is left.
        while (d->undoStack()->canUndo())
            d->undoStack()->undo();
        EXPECT_EQ(xml(), before);
        while (d->undoStack()->canRedo())
            d->undoStack()->redo();
        EXPECT_EQ(xml(), after);
        // After the redo the template is modified again and closing asks; No lets the window go
        // without writing to the file the next case loads.
        boxes.answers << ReportDesigner::Answer::No;
        d->reject();
    }
}

TEST_F(DesignerTest, DraggedMemoChangesBand)
{
    auto d = open();
    ReportObject *o = engine.findObject(QStringLiteral("AuditedLabel"));
    // Within this test header means the column header band and hides the fixture's table of the
    // same name.
    ReportBand *header = engine.report().findBand(QStringLiteral("ColumnHeader1"));
    const QPointF c = centreOf(*d, o);
    const QRectF target = d->scene()->bandBody(header);
    drag(d->view(), c, QPointF(c.x(), target.top() + mmToPx(2)));
    // The same pointer must turn up in the new band: the object is moved, not copied. The next
    // check makes sure that the old band has let it go.
    EXPECT_EQ(header->findObject(QStringLiteral("AuditedLabel")), o);
    EXPECT_EQ(
        engine.report().findBand(QStringLiteral("ReportTitle1"))->findObject(QStringLiteral("AuditedLabel")),
        nullptr);
    // The drop puts the memo's centre 2 mm below the top of the band, so its upper edge lies half
    // its height higher and may come out slightly negative.
    EXPECT_GE(o->top, -1);
    EXPECT_LE(o->top, 2);
    d->undoStack()->undo();
    EXPECT_EQ(
        engine.report().findBand(QStringLiteral("ReportTitle1"))->findObject(QStringLiteral("AuditedLabel")),
        o);
    // Undo restores the band and also the place in it; 18 mm is counted within ReportTitle1.
    EXPECT_DOUBLE_EQ(o->top, 18);
}

TEST_F(DesignerTest, SnapToGridRoundsMovesAndCanBeSwitchedOff)
{
    auto d = open();
    ReportObject *o = engine.findObject(QStringLiteral("Contact"));
    QPointF c = centreOf(*d, o);
    drag(d->view(), c, c + QPointF(mmToPx(4.3), 0));
    // 4.3 mm is rounded to the nearest whole millimetre, 4.
    EXPECT_DOUBLE_EQ(o->left, 4);
    action(*d, "actSnapToGrid")->trigger();
    // The memo has moved, so its centre is taken again; a press at the old point could miss it.
    c = centreOf(*d, o);
    drag(d->view(), c, c + QPointF(mmToPx(2.5), 0));
    // Off the grid, to the pixel the mouse reached.
    EXPECT_NEAR(o->left, 6.5, 0.3);
    // Rules out that snapping is still on: 4 and 2.5 make 6.5, which the grid would have turned
    // into a whole number.
    EXPECT_GT(std::fabs(o->left - std::round(o->left)), 0.05);
    // Ctrl+arrow moves by a tenth of a millimetre.
    const double left = o->left;
    d->select({o});
    action(*d, "actFineNudgeLeft")->trigger();
    EXPECT_NEAR(o->left, left - 0.1, 0.001);
}

TEST_F(DesignerTest, ArrowKeysAndDeleteKeyWorkOnTheView)
{
    auto d = open();
    d->activateWindow();
    // Key presses go to the widget with the focus, and that needs an active window, so the test
    // waits for the window system and checks the focus before it types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    ReportObject *o = engine.findObject(QStringLiteral("Address"));
    d->select({o});
    QApplication::setActiveWindow(d.get());
    d->view()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), d->view());
    QTest::keyClick(d->view(), Qt::Key_Left);
    QTest::keyClick(d->view(), Qt::Key_Up);
    // One press moves by 1 mm: the object goes from 112 and 18 to 111 and 17.
    EXPECT_DOUBLE_EQ(o->left, 111);
    EXPECT_DOUBLE_EQ(o->top, 17);
    // Nudges in a row are one undo step.
    EXPECT_EQ(d->undoStack()->count(), 1);
    QTest::keyClick(d->view(), Qt::Key_Delete);
    // Looked up by name, since o no longer stands for an object of the template once it is
    // deleted.
    EXPECT_EQ(engine.findObject(QStringLiteral("Address")), nullptr);

    // In the property editor the same keys edit text and leave the objects alone.
    ReportObject *remark = engine.findObject(QStringLiteral("Remark"));
    d->select({remark});
    auto *edit = qobject_cast<QLineEdit *>(d->propertyEditor()->editor(QStringLiteral("name")));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // With the cursor at the end, Delete has nothing to remove and Left just moves the cursor, so
    // the name stays Remark and the lookup below still works.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_NE(engine.findObject(QStringLiteral("Remark")), nullptr);
    EXPECT_DOUBLE_EQ(remark->left, 76);
}

// Each case makes writing fail in a different way. Afterwards the old file must be intact, the
// change still pending in the designer, one message shown and no partial file left.
TEST_F(DesignerTest, SaveToAnUnwritablePlaceKeepsTheOldFileAndSaysWhy)
{
    const QByteArray sample = readFile(file);
    struct Case
    {
        const char *what;
        QString target;
        bool skipAsRoot;
    };
    // A name so long that no temporary file can stand beside it, even for root.
    const QString longName = dir.filePath(QString(246, u'a') + QStringLiteral(".fr3"));
    // The name has 246 letters and four more characters, 250 in all. That fits the usual limit of
    // 255, but a temporary name more than five characters longer does not.
    ASSERT_TRUE(QFile::copy(file, longName));
    const QString lockedDir = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(lockedDir));
    const QString lockedFile = lockedDir + QStringLiteral("/ss_sale1.fr3");
    ASSERT_TRUE(QFile::copy(file, lockedFile));
    // The owner may still enter and read the folder but cannot create a file in it.
    QFile::setPermissions(lockedDir, QFile::ReadOwner | QFile::ExeOwner);
    const Case cases[] = {
        {"folder that does not exist", dir.filePath(QStringLiteral("missing/ss_sale1.fr3")), false},
        {"file name too long for the temporary copy", longName, false},
        {"read-only folder", lockedFile, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.skipAsRoot && geteuid() == 0)
            continue; // root writes anywhere
        // An existing target is loaded and saved in place; for a missing one the sample is loaded
        // and saveAs is pointed at the target.
        ASSERT_TRUE(engine.loadFromFile(QFile::exists(c.target) ? c.target : file));
        const QByteArray old = readFile(engine.fileName());
        auto d = open();
        d->select({engine.findObject(QStringLiteral("Title"))});
        ASSERT_TRUE(d->setSelectionProperty(QStringLiteral("text"), QStringLiteral("出库单")));
        boxes.texts.clear();
        if (QFile::exists(c.target))
            EXPECT_FALSE(d->save());
        else
            EXPECT_FALSE(d->saveAs(c.target));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("保存失败！"))) << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains(QDir::toNativeSeparators(c.target)));
        // The reason is the third line of the message. value gives an empty text if that line is
        // not there, so the check fails without reading past the list.
        EXPECT_GT(boxes.texts[0].split(u'\n').value(2).size(), 3) << "the reason";
        // Also shows that a failed saveAs did not make the engine take over the new name: a file
        // that does not exist would read as empty.
        EXPECT_EQ(readFile(engine.fileName()), old);
        EXPECT_EQ(readFile(file), sample);
        EXPECT_TRUE(d->isModified());
        EXPECT_FALSE(QFile::exists(c.target + QStringLiteral(".new")));
        boxes.answers << ReportDesigner::Answer::No;
        d->reject();
    }
    // Gives the write permission back so that the temporary folder can be removed with its
    // contents.
    QFile::setPermissions(lockedDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Goes through the three answers: Cancel keeps the window open, No drops the change and ends as
// Rejected, Yes saves and ends as Accepted.
TEST_F(DesignerTest, ClosingAsksToSaveChanges)
{
    const QByteArray original = xml();
    const QByteArray onDisk = readFile(file);
    {
        // The block ends the first designer before the engine is checked and before a second one
        // opens on the same report.
        auto d = open();
        d->select({engine.findObject(QStringLiteral("Title"))});
        d->setSelectionProperty(QStringLiteral("text"), QStringLiteral("出库单"));
        boxes.answers << ReportDesigner::Answer::Cancel;
        d->reject();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(boxes.texts.value(0), QStringLiteral("报表模板已修改，是否保存？"));
        // The change is still there after Cancel, so the second attempt to close asks again and
        // takes this answer.
        boxes.answers << ReportDesigner::Answer::No;
        d->reject();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_EQ(xml(), original); // the dropped change is gone from the engine
    EXPECT_EQ(readFile(file), onDisk);
    {
        auto d = open();
        d->select({engine.findObject(QStringLiteral("Title"))});
        d->setSelectionProperty(QStringLiteral("text"), QStringLiteral("出库单"));
        boxes.answers << ReportDesigner::Answer::Yes;
        d->reject();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    ReportEngine reread;
    // Just the stored text is read, so this engine needs no data or functions bound.
    ASSERT_TRUE(reread.loadFromFile(file));
    EXPECT_EQ(static_cast<ReportMemo *>(reread.findObject(QStringLiteral("Title")))->text,
              QStringLiteral("出库单"));
}

// Covers the template, a page, a band and one object of every type the factory names, so a type
// added to the factory is checked without a change here.
TEST_F(DesignerTest, PropertyEditorHasAnEditorForEveryProperty)
{
    auto d = open();
    ReportTemplate &r = engine.report();
    ReportBand *band = r.findBand(QStringLiteral("ReportSummary1"));
    QVector<ReportElement *> elements{&r, r.pages.front().get(), band};
    for (const QString &type : ReportObjectFactory::typeNames()) {
        d->select({band});
        elements << d->addObject(type);
    }
    for (ReportElement *e : elements) {
        SCOPED_TRACE(e->typeName().toStdString());
        // The template itself cannot be picked on the page; its properties are shown when nothing
        // is selected.
        if (e == &r)
            d->select({});
        else
            d->select({e});
        ASSERT_EQ(d->propertyEditor()->element(), e);
        EXPECT_EQ(d->propertyEditor()->rowCount(), e->propertyNames().size());
        for (const QString &name : e->propertyNames()) {
            QWidget *editor = d->propertyEditor()->editor(name);
            ASSERT_NE(editor, nullptr) << name.toStdString();
            // The widget's name is built from the property's, for instance property_fontSize.
            EXPECT_EQ(editor->objectName(), QStringLiteral("property_") + name);
        }
    }
}

// A refused value must bring its message, leave the XML as it was, put no step on the undo stack
// and return the editor to the object's own value.
TEST_F(DesignerTest, PropertyEditorRefusesBadValuesAndTakenNames)
{
    auto d = open();
    auto *memo = static_cast<ReportMemo *>(engine.findObject(QStringLiteral("BillDate")));
    d->select({memo});
    const QByteArray before = xml();
    struct Case
    {
        const char *property;
        const char *typed;
        const char *message;
    };
    const Case cases[] = {
        {"fontSize", "大", "“字号（像素）”的值“大”不正确！"},
        {"left", "1,5", "“左（毫米）”的值“1,5”不正确！"},
        {"name", "BillCode", "名称“BillCode”已被使用！"},
        {"name", "", "名称不能为空！"},
        {"background", "not a colour", "“背景色”的值“not a colour”不正确！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        // The check below reads the first text, so messages of the case before must be gone.
        boxes.texts.clear();
        typeProperty(*d, QString::fromLatin1(c.property), QString::fromUtf8(c.typed));
        // The empty name is also set through the designer itself. Whichever of the two ways
        // reports first supplies the text that is compared.
        if (*c.typed == 0) // an emptied line edit still counts as an edit
            d->setSelectionProperty(QStringLiteral("name"), QString());
        EXPECT_EQ(boxes.texts.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(xml(), before);
        // The editor shows the value the object kept.
        auto *edit = qobject_cast<QLineEdit *>(d->propertyEditor()->editor(QString::fromLatin1(c.property)));
        EXPECT_EQ(edit->text(), memo->property(QString::fromLatin1(c.property)).toString());
    }
    EXPECT_EQ(d->undoStack()->count(), 0);

    // A good value through the check box and the text editor.
    auto *wrap = qobject_cast<QCheckBox *>(d->propertyEditor()->editor(QStringLiteral("wordWrap")));
    ASSERT_NE(wrap, nullptr);
    // The click turns wrapping off and shows that the editor still takes good values after the
    // refusals.
    wrap->click();
    EXPECT_FALSE(memo->wordWrap);
    typeProperty(*d, QStringLiteral("name"), QStringLiteral("DeliveryDate"));
    EXPECT_EQ(memo->name, QStringLiteral("DeliveryDate"));
}

TEST_F(DesignerTest, WhatWasTypedWithoutEnterIsSavedToo)
{
    auto d = open();
    auto *title = static_cast<ReportMemo *>(engine.findObject(QStringLiteral("Title")));
    d->select({title});
    auto *edit = qobject_cast<QLineEdit *>(d->propertyEditor()->editor(QStringLiteral("text")));
    ASSERT_NE(edit, nullptr);
    // No Enter is sent after this, so the text is still waiting in the line edit when the save
    // starts and has to be taken over before the file is written.
    edit->setFocus();
    edit->selectAll();
    edit->insert(QStringLiteral("销售出库单"));
    action(*d, "actSave")->trigger(); // a tool button: the line edit keeps the focus
    EXPECT_EQ(title->text, QStringLiteral("销售出库单"));
    ReportEngine reread;
    ASSERT_TRUE(reread.loadFromFile(file));
    EXPECT_EQ(static_cast<ReportMemo *>(reread.findObject(QStringLiteral("Title")))->text,
              QStringLiteral("销售出库单"));
    EXPECT_FALSE(d->isModified());
}

TEST_F(DesignerTest, DataTreeListsTheFiveLinksAndTheFunctionsByCategory)
{
    auto d = open();
    DesignerDataTree *tree = d->dataTree();
    // The tree's first top-level item holds the data links and the second the functions.
    const QTreeWidgetItem *data = tree->topLevelItem(0);
    ASSERT_EQ(data->childCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(data->child(i)->text(0), QStringLiteral("frxDBDataset%1").arg(i + 1));
    // A bound link has one leaf for each column of its table; the links count from 1, so child 0
    // is frxDBDataset1.
    EXPECT_EQ(data->child(0)->childCount(), header->columnCount());
    EXPECT_EQ(data->child(1)->childCount(), lines->columnCount());
    EXPECT_EQ(data->child(2)->childCount(), 0); // nothing bound there
    EXPECT_NE(tree->findLeaf(QStringLiteral("[frxDBDataset2.\"qty\"]")), nullptr);

    const QTreeWidgetItem *functions = tree->topLevelItem(1);
    ASSERT_EQ(functions->text(0), QStringLiteral("函数"));
    // Pairs of a category and the one function expected in it, in the order the tree shows them.
    const std::pair<QString, QString> expected[] = {
        {QStringLiteral("小写金额转大写"), QStringLiteral("AmtToCN")},
        {QStringLiteral("数字转大写"), QStringLiteral("NumToCN")},
        {QStringLiteral("金额转数字"), QStringLiteral("AmtToNum")}};
    ASSERT_EQ(functions->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(functions->child(i)->text(0), expected[i].first);
        ASSERT_EQ(functions->child(i)->childCount(), 1);
        EXPECT_EQ(functions->child(i)->child(0)->text(0), expected[i].second);
    }
    EXPECT_TRUE(functions->child(0)->child(0)->toolTip(0).contains(QStringLiteral("小写金额转大写的函数")));

    // Double-click puts a field into the selected memo; with nothing selected it makes a memo.
    auto *memo = static_cast<ReportMemo *>(engine.findObject(QStringLiteral("SumBlank")));
    d->select({memo});
    // The signal is sent by hand in place of a real double click, so the leaf need not be visible
    // or its branch open.
    emit tree->itemDoubleClicked(tree->findLeaf(QStringLiteral("[frxDBDataset2.\"qty\"]")), 0);
    EXPECT_EQ(memo->text, QStringLiteral("[frxDBDataset2.\"qty\"]"));
    d->select({});
    emit tree->itemDoubleClicked(tree->findLeaf(QStringLiteral("[AmtToCN()]")), 0);
    auto *made = dynamic_cast<ReportMemo *>(d->selection().value(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text, QStringLiteral("[AmtToCN()]"));
    // Without a selection to show the way, the new memo ends up in MasterData1.
    EXPECT_EQ(d->scene()->bandOf(made)->name, QStringLiteral("MasterData1"));
}

// The object names are how findChild reaches these parts, so renaming one breaks the tests that
// use it; here the missing name is printed.
TEST_F(DesignerTest, ActionsAndPanelsHaveNamesAndChineseTips)
{
    auto d = open();
    for (const char *name :
         {"actSave",         "actSaveAs",     "actPreview",     "actClose",       "actUndo",
          "actRedo",         "actDelete",     "actInsertField", "actAddMemo",     "actAddLine",
          "actAddRectangle", "actAddPicture", "actAddBarcode",  "actAddRichText", "actAddCheckBox",
          "actAddBand",      "actBold",       "actFont",        "actZoomIn",      "actZoomOut",
          "actSnapToGrid"}) {
        QAction *a = action(*d, name);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text().isEmpty());
        EXPECT_FALSE(a->toolTip().isEmpty()) << name;
    }
    for (const char *name : {"designerView", "designerProperties", "designerDataTree", "propertiesDock",
                             "dataDock", "zoomBox", "fontFamilyBox", "fontSizeBox", "designerStatus"})
        EXPECT_NE(d->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    d->setZoomPercent(200);
    // m11 is the view's horizontal scale: 200 percent gives 2.0.
    EXPECT_DOUBLE_EQ(d->view()->transform().m11(), 2.0);
}

} // namespace
