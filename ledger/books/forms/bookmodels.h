#pragma once
#include <QAbstractTableModel>
#include <memory>

#include "ledger/books/books.h"

// The rows of a book for the shared grid. A book of a busy account runs to
// a hundred thousand lines: the view is handed them a screenful at a time
// (fetchMore), so opening and scrolling never touch every row at once. A
// detail ledger given as blocks is read from the database the same way, a
// block as the view reaches the end of the rows read so far.
class BookRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns in design order; the sub-account columns follow Qmje.
    enum Column { XMonth, XDay, Pztp, Pzno, Brief, Jstp, Jsl, Jprice, Jje, Dsl, Dprice, Dje, Fx, Qmsl, Qmprice, Qmje, FirstSub };

    explicit BookRowsModel(QObject* parent = nullptr);
    ~BookRowsModel() override;
    void setBook(Books::Book book);
    // The book's first block is read now (its errors reach the caller), the rest as the view asks.
    void setBlocks(std::unique_ptr<Books::DetailLedgerBlocks> blocks);
    // The book's rows read so far (every row once fetchAll has run).
    const Books::Book& book() const { return m_book; }
    // Hands over every row (printing and export read them all).
    void fetchAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int Batch = 500;

signals:
    // A block could not be read; no more are read. Delivered queued, never while painting.
    void loadFailed(const QString& message);

private:
    // Reads the next block (every line left when lines is 0) into the book's rows.
    void readBlock(int lines);

    Books::Book m_book;
    int m_shown = 0;
    std::unique_ptr<Books::DetailLedgerBlocks> m_blocks;
};

// The account balance report's rows; parents and the total painted.
class BalanceRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KmCode, KmName, Qcjje, Qcdje, Jje, Dje, Njje, Ndje, Qmjje, Qmdje, ColumnCount };

    explicit BalanceRowsModel(QObject* parent = nullptr);
    void setRows(QList<Books::BalanceRow> rows);
    const QList<Books::BalanceRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Books::BalanceRow> m_rows;
};
