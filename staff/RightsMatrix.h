#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>

class MemTable;

// The staff editor's rights matrix: row 0 the operation captions, column 0 the row
// numbers 1..28, column 1 the module names, and in columns 2..11 a "√" where the staff
// member holds the code "01" + module (the row, three digits) + operation (the column, two
// digits). Each operation cell keeps the mark it shows, the mark as read from the server or
// last applied to the rights table, and whether the two differ; ApplyRightChanges turns the
// differences into pending appends and deletes of the rights table (xt_authoritydetail),
// which travel with the record's save as its change set. UI thread only.
class RightsMatrix : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kModuleRows = 28;
    static constexpr int kFirstOperationColumn = 2; // operation 02 浏览
    static constexpr int kLastOperationColumn = 11; // operation 11 打印
    static constexpr int kRowCount = kModuleRows + 1;
    static constexpr int kColumnCount = kLastOperationColumn + 1;
    static inline const QString Granted = QStringLiteral("√");

    explicit RightsMatrix(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Loading: the two fixed columns with every mark cleared; the marks of the rights rows
    // read (codes outside group 01, modules 1..28 or operations 2..11 mark nothing); the
    // ten operation columns shown.
    void BuildRightsGrid();
    void MarkLoadedRights(const MemTable &rights);
    void FillRightsGrid();
    bool isFilled() const { return m_filled; }

    // The cell selected last; the toggle and the row and column setters work on it.
    int SelectedRightCol = 0;
    int SelectedRightRow = 0;
    void selectCell(int column, int row);

    // Flips the selected operation cell; nothing on the fixed columns, on a row without a
    // module name or a column without a caption.
    void ToggleRightCell();
    // The batch menu: every operation cell of every module row; the selected module row;
    // the selected operation column in every module row.
    void SetAllRights(const QString &mark);
    void SetRowRights(const QString &mark);
    void SetColumnRights(const QString &mark);

    QString text(int column, int row) const; // what the cell shows
    QString mark(int column, int row) const;
    QString savedMark(int column, int row) const;
    bool isChanged(int column, int row) const;

    // Whether any cell differs from its saved mark, as grants or revocations.
    bool CountRightChanges() const;
    int grantsPending() const;
    int revocationsPending() const;
    // Appends a row (tablecode only) for every changed grant the table lacks, deletes the
    // row of every changed revocation, and marks the cells saved. Stops at the first cell it
    // cannot apply (the table never opened): false, and the cells walked stay applied.
    bool ApplyRightChanges(MemTable &rights);

    // The code of an operation cell: "01" + module + operation ("0100302").
    static QString CellCode(int column, int row);

private:
    bool isOperationCell(int column, int row) const;
    bool hasModuleName(int row) const;
    void setMark(int column, int row, const QString &mark);
    void cellsChanged(int firstColumn, int firstRow, int lastColumn, int lastRow);

    struct Cell
    {
        QString mark;  // RightMarks
        QString saved; // RightMarksSaved
        bool changed = false;
    };
    std::array<std::array<Cell, kRowCount>, kColumnCount> m_cells{};
    bool m_filled = false;
};
