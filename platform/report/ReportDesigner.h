#pragma once

#include "platform/report/ReportBand.h"
#include "platform/report/ReportTemplate.h"

#include <QDialog>
#include <QVariant>
#include <QVector>

#include <functional>

class DesignerDataTree;
class DesignerPropertyEditor;
class DesignerScene;
class QAction;
class QComboBox;
class QFontComboBox;
class QGraphicsView;
class QLabel;
class QMainWindow;
class QUndoStack;
class ReportElement;
class ReportEngine;
class ReportObject;
class ReportPage;

// The template designer: pages and bands to scale, objects placed with the mouse or the
// arrow keys, a property editor for every property of the template format, the engine's
// dataset fields and report functions for insertion, undo and redo, a preview with the
// engine's current data. It edits the engine's loaded template in place and saves it to
// the engine's file; closing without saving puts back what was saved last. Opened modally
// with exec(), which returns Accepted when the template was saved.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    enum class Answer
    {
        Ok,
        Yes,
        No,
        Cancel
    };
    enum class MessageKind
    {
        Information, // "提示" with OK
        Question     // "询问" with Yes, No and Cancel
    };
    // Message boxes go through this handler when one is set (the client routes them to its
    // message sink, tests answer them); otherwise QMessageBox shows them.
    using MessageHandler = std::function<Answer(QWidget *parent, MessageKind kind, const QString &text)>;
    static void setMessageHandler(MessageHandler handler);
    // Asks for a file name when there is none yet, and for "另存为"; the default is a file dialog.
    using FileNameProvider = std::function<QString(QWidget *parent, const QString &suggestion)>;
    void setFileNameProvider(FileNameProvider provider) { m_fileNameProvider = std::move(provider); }

    explicit ReportDesigner(ReportEngine &engine, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    ReportEngine &engine() const { return m_engine; }
    DesignerScene *scene() const { return m_scene; }
    QGraphicsView *view() const { return m_view; }
    DesignerPropertyEditor *propertyEditor() const { return m_properties; }
    DesignerDataTree *dataTree() const { return m_dataTree; }
    QUndoStack *undoStack() const { return m_undo; }
    bool isModified() const;
    QString lastError() const { return m_lastError; }

    // Selection and edits, as the toolbars and the mouse do them.
    QVector<ReportElement *> selection() const;
    void select(const QVector<ReportElement *> &elements);
    ReportObject *addObject(const QString &typeName); // into the current band, selected
    ReportBand *addBand(ReportBand::Kind kind);
    bool moveBand(int delta); // the selected band one place up (-1) or down (1)
    void deleteSelection();
    // Sets a property on every selected element that has it, as one undo step; false when
    // the value was refused (a message says why).
    bool setSelectionProperty(const QString &name, const QVariant &value);
    bool setSelectionProperties(const QVector<std::pair<QString, QVariant>> &values, const QString &undoText);
    void nudgeSelection(double dxMm, double dyMm, bool resize = false);
    // An expression from the data tree: into the selected object (a memo's text, a bar
    // code's data, a check box's condition, a picture's field), else into a new memo.
    bool insertExpression(const QString &text);

    bool save();
    bool saveAs(const QString &fileName);
    void preview(); // prepares the pages afresh and opens the preview
    void setZoomPercent(int percent);
    int zoomPercent() const { return m_zoomPercent; }
    void zoomToPageWidth();

public slots:
    void reject() override; // asks to save when the template was changed

protected:
    bool eventFilter(QObject *watched, QEvent *event) override; // Ctrl+wheel zooms
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void buildActions();
    QAction *makeAction(const char *objectName, const QString &text, const QString &tip,
                        const QKeySequence &shortcut = {});
    void modelChanged();
    void selectionChanged();
    void updateTitle();
    void updateActions();
    ReportBand *currentBand() const;
    QString uniqueName(const QString &base) const;
    bool nameInUse(const QString &name, const ReportElement *except) const;
    bool writeFile(const QString &fileName);
    Answer message(MessageKind kind, const QString &text);
    void fontDialog();

    ReportEngine &m_engine;
    ReportTemplate m_saved; // the state to put back when changes are dropped
    QMainWindow *m_window = nullptr;
    DesignerScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    DesignerPropertyEditor *m_properties = nullptr;
    DesignerDataTree *m_dataTree = nullptr;
    QUndoStack *m_undo = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QFontComboBox *m_fontBox = nullptr;
    QComboBox *m_fontSizeBox = nullptr;
    QLabel *m_status = nullptr;
    QAction *m_snapAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QVector<QAction *> m_formatActions;
    FileNameProvider m_fileNameProvider;
    QString m_lastError;
    int m_zoomPercent = 100;
    bool m_everSaved = false;
    bool m_shown = false;
};
